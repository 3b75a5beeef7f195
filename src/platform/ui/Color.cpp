/*
 * Blends two colours per component, alpha included, without clamping k.
 */
#include "ui/Color.hpp"

namespace ui {

Color lerp(const Color& f, const Color& t, double k) {
    return { f.r + (t.r - f.r) * k, f.g + (t.g - f.g) * k, f.b + (t.b - f.b) * k, f.a + (t.a - f.a) * k };
}

}  // namespace ui
