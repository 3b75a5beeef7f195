#pragma once
// A colour with components in 0..1, not premultiplied.
#include <optional>
#include <string>

namespace draw {

struct Color {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
    double alpha { 1 };

    static Color rgba(double r, double g, double b, double a = 1) { return { r, g, b, a }; }
    static Color white(double a = 1) { return { 1, 1, 1, a }; }
    static Color black(double a = 1) { return { 0, 0, 0, a }; }
    static Color clear() { return { 0, 0, 0, 0 }; }
    Color withAlpha(double a) const { return { red, green, blue, a }; }
    bool operator==(const Color&) const = default;
};

}  // namespace draw
