/*
 * Implements the arithmetic of rectangles and affine transforms. Edges are read through minX,
 * minY, maxX and maxY, which put negative sizes in order, so the set operations can compare them
 * directly. Two special values travel through the code: a null rectangle, recognised by an
 * infinite origin, and an infinite one made of huge but finite numbers; intersection and unionRect
 * test for both before computing edges. Transforms are composed through concat, and a rectangle is
 * transformed by way of its corners.
 */
#include "foundation/Geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace foundation {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
// Half the largest double, so the width 2 * kHuge and the far edge -kHuge + 2 * kHuge stay finite;
// an infinite origin would read as null.
constexpr double kHuge = std::numeric_limits<double>::max() / 2;
}

Rect Rect::null() { return { { kInf, kInf }, { 0, 0 } }; }
Rect Rect::infinite() { return { { -kHuge, -kHuge }, { 2 * kHuge, 2 * kHuge } }; }

double Rect::minX() const { return std::min(origin.x, origin.x + size.width); }
double Rect::minY() const { return std::min(origin.y, origin.y + size.height); }
double Rect::maxX() const { return std::max(origin.x, origin.x + size.width); }
double Rect::maxY() const { return std::max(origin.y, origin.y + size.height); }
double Rect::width() const { return std::fabs(size.width); }
double Rect::height() const { return std::fabs(size.height); }
bool Rect::isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
bool Rect::isInfinite() const { return !isNull() && origin.x <= -kHuge && origin.y <= -kHuge && size.width >= 2 * kHuge && size.height >= 2 * kHuge; }
bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

Rect Rect::standardized() const {
    if (isNull())
        return *this;
    return make(minX(), minY(), width(), height());
}

Rect Rect::integral() const {
    if (isNull() || isInfinite())
        return *this;
    Rect s = standardized();
    // Near edges go down and far edges up: x 0.5 with width 1.2 ends at 1.7 and becomes x 0 with
    // width 2.
    double x0 = std::floor(s.origin.x), y0 = std::floor(s.origin.y);
    double x1 = std::ceil(s.maxX()), y1 = std::ceil(s.maxY());
    return make(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull())
        return *this;
    Rect s = standardized();
    Rect r = make(s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy);
    // The size shrinks by twice the inset. A width of 10 inset by 5 leaves width 0, which is kept;
    // inset by 6 it would be -2, which gives null.
    return (r.size.width < 0 || r.size.height < 0) ? null() : r;
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull() || isInfinite())
        return *this;
    return make(origin.x + dx, origin.y + dy, size.width, size.height);
}

bool Rect::containsPoint(const Point& p) const {
    if (isNull())
        return false;
    // Near edges belong to the rectangle and far edges do not: one from 0 to 10 holds 0 but not
    // 10.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::containsRect(const Rect& r) const {
    if (isNull() || r.isNull())
        return false;
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
}

bool Rect::intersects(const Rect& r) const { return !intersection(*this, r).isNull(); }

std::string Rect::description() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, "{{%g, %g}, {%g, %g}}", origin.x, origin.y, size.width, size.height);
    return buf;
}

Rect intersection(const Rect& a, const Rect& b) {
    if (a.isNull() || b.isNull())
        return Rect::null();
    if (a.isInfinite())
        return b.standardized();
    if (b.isInfinite())
        return a.standardized();
    double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    // The comparison is strict, so rectangles that merely touch give a result of zero width or
    // height, not null, and intersects is true for them.
    if (x1 < x0 || y1 < y0)
        return Rect::null();
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

Rect unionRect(const Rect& a, const Rect& b) {
    if (a.isNull())
        return b.standardized();
    if (b.isNull())
        return a.standardized();
    if (a.isInfinite() || b.isInfinite())
        return Rect::infinite();
    double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

AffineTransform AffineTransform::makeRotation(double radians) {
    double c = std::cos(radians), s = std::sin(radians);
    return { c, s, -s, c, 0, 0 };
}

// A point goes through this transform first, then through o: scaling by 2 and then translating by
// 3 sends x = 1 to 5.
AffineTransform AffineTransform::concat(const AffineTransform& o) const {
    return { a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d,
             tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty };
}

// The new step is the left operand, so translatedBy(3, 0) on a scale of 2 sends x = 1 to 8.
AffineTransform AffineTransform::translatedBy(double x, double y) const { return makeTranslation(x, y).concat(*this); }
AffineTransform AffineTransform::scaledBy(double sx, double sy) const { return makeScale(sx, sy).concat(*this); }
AffineTransform AffineTransform::rotatedBy(double r) const { return makeRotation(r).concat(*this); }

AffineTransform AffineTransform::inverted() const {
    double det = determinant();
    if (det == 0)
        return *this;
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The new translation is the old one mapped through the inverted linear part and negated,
    // which cancels it when the two are concatenated.
    return { ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id) };
}

Point applyTransform(const Point& p, const AffineTransform& t) {
    return { t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty };
}

// A size has no position, so tx and ty are left out; mirroring or rotation can make the result
// negative.
Size applyTransform(const Size& s, const AffineTransform& t) {
    return { t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height };
}

Rect applyTransform(const Rect& r, const AffineTransform& t) {
    if (r.isNull() || r.isInfinite())
        return r;
    // Rotation can turn any corner into an extreme, so all four are mapped before taking the
    // bounds.
    Point p[4] = { applyTransform(Point { r.minX(), r.minY() }, t), applyTransform(Point { r.maxX(), r.minY() }, t),
                   applyTransform(Point { r.minX(), r.maxY() }, t), applyTransform(Point { r.maxX(), r.maxY() }, t) };
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace foundation
