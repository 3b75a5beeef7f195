#pragma once
// Points, sizes, rectangles and affine transforms in doubles, with the platform's conventions:
// a transform maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty); rectangles may have negative sizes
// until standardized.
#include <string>

namespace foundation {

struct Point {
    double x { 0 };
    double y { 0 };
    bool operator==(const Point&) const = default;
};

struct Size {
    double width { 0 };
    double height { 0 };
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    static Rect make(double x, double y, double w, double h) { return { { x, y }, { w, h } }; }
    static Rect null();      // the platform's "null rect": infinite origin, zero size
    static Rect infinite();  // covers every point
    bool operator==(const Rect&) const = default;

    double minX() const;
    double minY() const;
    double maxX() const;
    double maxY() const;
    double midX() const { return (minX() + maxX()) / 2; }
    double midY() const { return (minY() + maxY()) / 2; }
    double width() const;
    double height() const;
    bool isNull() const;
    bool isInfinite() const;
    bool isEmpty() const;
    Rect standardized() const;
    Rect integral() const;  // smallest integer rectangle containing this one
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;
    bool containsPoint(const Point& p) const;
    bool containsRect(const Rect& r) const;
    bool intersects(const Rect& r) const;
    std::string description() const;
};

Rect intersection(const Rect& a, const Rect& b);
Rect unionRect(const Rect& a, const Rect& b);

struct AffineTransform {
    double a { 1 }, b { 0 }, c { 0 }, d { 1 }, tx { 0 }, ty { 0 };

    static AffineTransform identity() { return {}; }
    static AffineTransform makeTranslation(double tx, double ty) { return { 1, 0, 0, 1, tx, ty }; }
    static AffineTransform makeScale(double sx, double sy) { return { sx, 0, 0, sy, 0, 0 }; }
    static AffineTransform makeRotation(double radians);
    bool operator==(const AffineTransform&) const = default;
    bool isIdentity() const { return *this == AffineTransform {}; }

    // The platform's order: translate/scale/rotate apply the new step before this transform.
    AffineTransform translatedBy(double tx, double ty) const;
    AffineTransform scaledBy(double sx, double sy) const;
    AffineTransform rotatedBy(double radians) const;
    // this followed by other.
    AffineTransform concat(const AffineTransform& other) const;
    AffineTransform inverted() const;  // returns itself when not invertible
    double determinant() const { return a * d - b * c; }
};

Point applyTransform(const Point& p, const AffineTransform& t);
Size applyTransform(const Size& s, const AffineTransform& t);
// The bounding box of the transformed rectangle.
Rect applyTransform(const Rect& r, const AffineTransform& t);

}  // namespace foundation
