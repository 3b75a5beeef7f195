/*
 * Places content inside a rectangle according to a content mode, and does the matrix arithmetic of
 * the 3-D layer transform. Matrices act on row vectors, so in a product the left factor applies
 * first; concat, makeRotation and rotated all depend on that order.
 */
#include "ui/Types.hpp"

#include <algorithm>
#include <cmath>

namespace ui {

Rect contentRect(ContentMode mode, const Size& c, const Rect& b) {
    double bw = b.size.width, bh = b.size.height;
    double w = c.width, h = c.height;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // Empty content would divide by zero below, so it takes the whole bounds.
        if (w <= 0 || h <= 0)
            return b;
        // Content of 200 x 100 in bounds of 100 x 100 has ratios 0.5 and 1. Fit takes 0.5 and
        // gives 100 x 50 at y 25; fill takes 1 and gives 200 x 100 at x -50, overflowing both
        // sides.
        double s = mode == ContentMode::ScaleAspectFit ? std::min(bw / w, bh / h) : std::max(bw / w, bh / h);
        double sw = w * s, sh = h * s;
        return Rect::make(b.origin.x + (bw - sw) / 2, b.origin.y + (bh - sh) / 2, sw, sh);
    }
    // From here on the content keeps its size; when it is larger than the bounds, the centred
    // offsets turn negative.
    case ContentMode::Center:
        return Rect::make(b.origin.x + (bw - w) / 2, b.origin.y + (bh - h) / 2, w, h);
    case ContentMode::Top:
        return Rect::make(b.origin.x + (bw - w) / 2, b.origin.y, w, h);
    case ContentMode::Bottom:
        return Rect::make(b.origin.x + (bw - w) / 2, b.origin.y + bh - h, w, h);
    case ContentMode::Left:
        return Rect::make(b.origin.x, b.origin.y + (bh - h) / 2, w, h);
    case ContentMode::Right:
        return Rect::make(b.origin.x + bw - w, b.origin.y + (bh - h) / 2, w, h);
    }
    return b;
}

Transform3D Transform3D::concat(const Transform3D& o) const {
    Transform3D r;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            double s = 0;
            for (int k = 1; k <= 4; ++k)
                s += at(i, k) * o.at(k, j);
            r.at(i, j) = s;
        }
    return r;
}

Transform3D Transform3D::makeRotation(double angle, double x, double y, double z) {
    Transform3D r;
    double len = std::sqrt(x * x + y * y + z * z);
    // A zero axis has no direction, so the result is the identity.
    if (len == 0)
        return r;
    // The formula needs a unit axis; any other length would also scale.
    x /= len, y /= len, z /= len;
    double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // Row-vector convention: p' = p * M.
    r.at(1, 1) = t * x * x + c;
    r.at(1, 2) = t * x * y + s * z;
    r.at(1, 3) = t * x * z - s * y;
    r.at(2, 1) = t * x * y - s * z;
    r.at(2, 2) = t * y * y + c;
    r.at(2, 3) = t * y * z + s * x;
    r.at(3, 1) = t * x * z + s * y;
    r.at(3, 2) = t * y * z - s * x;
    r.at(3, 3) = t * z * z + c;
    return r;
}

Transform3D Transform3D::rotated(double angle, double x, double y, double z) const {
    // The rotation is the left factor, so it acts before this transform.
    return makeRotation(angle, x, y, z).concat(*this);
}

AffineTransform Transform3D::affine() const {
    // Drops the z row and column. A turn of 60 degrees about y leaves 0.5 in the first entry, so
    // the view is drawn half as wide.
    return { at(1, 1), at(1, 2), at(2, 1), at(2, 2), at(4, 1), at(4, 2) };
}

}  // namespace ui
