#pragma once
// The view layer uses the foundation's colour (components in 0..1, not premultiplied).
#include <optional>
#include <string>

#include "foundation/Color.hpp"

namespace ui {

using Color = foundation::Color;

inline Color rgba(double r, double g, double b, double a = 1) { return { r, g, b, a }; }
inline Color gray(double white, double a = 1) { return { white, white, white, a }; }
inline Color withAlpha(const Color& c, double a) { return { c.r, c.g, c.b, a }; }
inline std::optional<Color> colorFromHex(const std::string& hex) { return foundation::colorFromHexString(hex); }
Color lerp(const Color& from, const Color& to, double t);

}  // namespace ui
