#pragma once
// An RGBA colour in doubles (0...1, sRGB), and colours from hex text.
#include <optional>
#include <string>

namespace foundation {

struct Color {
    double r { 0 };
    double g { 0 };
    double b { 0 };
    double a { 1 };
    bool operator==(const Color&) const = default;

    static Color black() { return { 0, 0, 0, 1 }; }
    static Color white() { return { 1, 1, 1, 1 }; }
    static Color clear() { return { 0, 0, 0, 0 }; }
};

// "9c9c9c", "#9C9C9C", "abc" (each digit doubled) or "9c9c9cff" (the last pair is alpha).
// Surrounding white space is ignored; anything else gives none.
std::optional<Color> colorFromHexString(const std::string& text);

}  // namespace foundation
