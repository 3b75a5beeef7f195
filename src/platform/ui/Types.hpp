#pragma once
// Small value types shared by the views: insets, corners, content modes, a 3-D layer transform.
#include <array>

#include "foundation/Geometry.hpp"

namespace ui {

using foundation::AffineTransform;
using foundation::Point;
using foundation::Rect;
using foundation::Size;

struct EdgeInsets {
    double top { 0 }, left { 0 }, bottom { 0 }, right { 0 };
    bool operator==(const EdgeInsets&) const = default;
};

inline Rect insetRect(const Rect& r, const EdgeInsets& e) {
    return Rect::make(r.origin.x + e.left, r.origin.y + e.top, r.size.width - e.left - e.right, r.size.height - e.top - e.bottom);
}

// Corners of a rounded rectangle (bit set).
enum Corner : unsigned {
    CornerTopLeft = 1,
    CornerTopRight = 2,
    CornerBottomLeft = 4,
    CornerBottomRight = 8,
    CornerAll = 15,
};

// How a view's subviews follow its size changes (the platform's autoresizing mask values).
enum Autoresizing : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1,
    AutoresizingFlexibleWidth = 2,
    AutoresizingFlexibleRightMargin = 4,
    AutoresizingFlexibleTopMargin = 8,
    AutoresizingFlexibleHeight = 16,
    AutoresizingFlexibleBottomMargin = 32,
    AutoresizingFlexibleSize = 2 | 16,
};

// The platform's content-mode numbers.
enum class ContentMode {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
};

enum class TextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

// Where a picture of `content` size lands inside `bounds` for a content mode.
Rect contentRect(ContentMode mode, const Size& content, const Rect& bounds);

// A 4x4 layer transform in the platform's row-vector layout (m41, m42 translate). Views draw its
// 2-D part; perspective only changes how a turned view is foreshortened, which is left out.
struct Transform3D {
    std::array<double, 16> m { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

    static Transform3D identity() { return {}; }
    double& at(int row, int col) { return m[(row - 1) * 4 + (col - 1)]; }
    double at(int row, int col) const { return m[(row - 1) * 4 + (col - 1)]; }
    bool isIdentity() const { return *this == Transform3D {}; }
    bool operator==(const Transform3D&) const = default;
    // this followed by other.
    Transform3D concat(const Transform3D& other) const;
    // Rotation about an axis, applied before this transform (the platform's "rotate").
    Transform3D rotated(double radians, double x, double y, double z) const;
    static Transform3D makeRotation(double radians, double x, double y, double z);
    // The 2-D affine part (x and y rows and the translation).
    AffineTransform affine() const;
};

}  // namespace ui
