#pragma once
// Vector paths in user space: lines, curves, arcs, rectangles, rounded rectangles, ellipses.
#include <vector>

#include "foundation/Geometry.hpp"

typedef struct _cairo cairo_t;

namespace draw {

// Corners of a rectangle in the top-left origin convention.
enum Corner : unsigned {
    CornerTopLeft = 1,
    CornerTopRight = 2,
    CornerBottomLeft = 4,
    CornerBottomRight = 8,
    CornerAll = 15,
};

class Path {
public:
    static Path rect(const foundation::Rect& r);
    static Path ellipse(const foundation::Rect& r);
    // A rectangle whose chosen corners are rounded by radius (clamped to half the shorter side).
    static Path roundedRect(const foundation::Rect& r, double radius, unsigned corners = CornerAll);

    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void quadTo(double cx, double cy, double x, double y);
    // Arc around a centre from angle a0 to a1 (radians), clockwise in top-left coordinates when
    // clockwise is true.
    void arc(double cx, double cy, double radius, double a0, double a1, bool clockwise = true);
    void close();
    void addRect(const foundation::Rect& r);
    void addPath(const Path& other);
    void transform(const foundation::AffineTransform& t);

    bool isEmpty() const { return m_ops.empty(); }
    // The bounds of all points and control points.
    foundation::Rect bounds() const;
    // Replaces cairo's current path with this one.
    void apply(cairo_t* cr) const;

private:
    enum class Op { Move, Line, Curve, Close };
    struct Element {
        Op op;
        foundation::Point p[3];
    };
    std::vector<Element> m_ops;
    foundation::Point m_current;
    foundation::Point m_start;
};

}  // namespace draw
