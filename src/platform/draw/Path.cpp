/*
 * Builds vector outlines as a list of move, line, curve and close elements and replays them into a
 * cairo context. Ellipses, quadratic curves and arcs become cubic curves when added, so just those
 * four kinds are stored. m_current and m_start track the last point and the start of the subpath,
 * and methods that add or transform elements keep them in step. The ready-made shapes run
 * clockwise on screen.
 */
#include "draw/Path.hpp"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <limits>

namespace draw {

using foundation::Point;
using foundation::Rect;

Path Path::rect(const Rect& r) {
    Path p;
    p.addRect(r);
    return p;
}

Path Path::ellipse(const Rect& r0) {
    Rect r = r0.standardized();
    Path p;
    const double k = 0.5522847498307936;  // cubic approximation of a quarter circle
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    p.moveTo(cx + rx, cy);
    p.curveTo(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    p.curveTo(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    p.curveTo(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    p.curveTo(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
    p.close();
    return p;
}

Path Path::roundedRect(const Rect& r0, double radius, unsigned corners) {
    Rect r = r0.standardized();
    // A 100 x 40 rectangle with radius 30 gets 20. std::clamp needs an upper bound of at least 0,
    // hence the standardized rectangle.
    double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    auto rc = [&](unsigned c) { return (corners & c) ? rad : 0.0; };
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    Path p;
    double tl = rc(CornerTopLeft), tr = rc(CornerTopRight), br = rc(CornerBottomRight), bl = rc(CornerBottomLeft);
    p.moveTo(x0 + tl, y0);
    p.lineTo(x1 - tr, y0);
    if (tr > 0)
        p.arc(x1 - tr, y0 + tr, tr, -M_PI / 2, 0);
    p.lineTo(x1, y1 - br);
    if (br > 0)
        p.arc(x1 - br, y1 - br, br, 0, M_PI / 2);
    p.lineTo(x0 + bl, y1);
    if (bl > 0)
        p.arc(x0 + bl, y1 - bl, bl, M_PI / 2, M_PI);
    p.lineTo(x0, y0 + tl);
    if (tl > 0)
        p.arc(x0 + tl, y0 + tl, tl, M_PI, 3 * M_PI / 2);
    p.close();
    return p;
}

void Path::moveTo(double x, double y) {
    m_ops.push_back({ Op::Move, { { x, y } } });
    m_current = m_start = { x, y };
}

void Path::lineTo(double x, double y) {
    // Without a current point a line acts as a move, as in cairo.
    if (m_ops.empty()) {
        moveTo(x, y);
        return;
    }
    m_ops.push_back({ Op::Line, { { x, y } } });
    m_current = { x, y };
}

void Path::curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    if (m_ops.empty())
        moveTo(c1x, c1y);
    m_ops.push_back({ Op::Curve, { { c1x, c1y }, { c2x, c2y }, { x, y } } });
    m_current = { x, y };
}

// Raises the quadratic to the equal cubic, whose control points lie two thirds of the way to (cx,
// cy): from (0, 0) by (3, 3) to (6, 0) they are (2, 2) and (4, 2).
void Path::quadTo(double cx, double cy, double x, double y) {
    Point p0 = m_current;
    curveTo(p0.x + 2.0 / 3 * (cx - p0.x), p0.y + 2.0 / 3 * (cy - p0.y), x + 2.0 / 3 * (cx - x),
            y + 2.0 / 3 * (cy - y), x, y);
}

void Path::arc(double cx, double cy, double radius, double a0, double a1, bool clockwise) {
    // Clockwise on screen (y down) means increasing angle.
    double sweep = a1 - a0;
    // Whole turns are added until the sweep has the wanted sign: clockwise from 3 pi / 2 to 0
    // gives -3 pi / 2 + 2 pi = pi / 2. A sweep with the right sign stays, even beyond a full turn.
    if (clockwise) {
        while (sweep < 0)
            sweep += 2 * M_PI;
    } else {
        while (sweep > 0)
            sweep -= 2 * M_PI;
    }
    Point start { cx + radius * std::cos(a0), cy + radius * std::sin(a0) };
    if (m_ops.empty())
        moveTo(start.x, start.y);
    else
        lineTo(start.x, start.y);
    // One cubic covers at most a quarter turn; 3 radians make 2 segments. The 1e-9 keeps rounding
    // error from splitting an exact quarter turn in two, and a zero sweep still gets one.
    int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9)));
    double step = sweep / segments;
    double a = a0;
    for (int i = 0; i < segments; ++i) {
        double b = a + step;
        // Distance of the control points along the tangents, in radii: about 0.5523 for a quarter
        // turn. It is negative for a counter-clockwise step, which turns both tangents around.
        double k = 4.0 / 3.0 * std::tan((b - a) / 4);
        Point p0 { cx + radius * std::cos(a), cy + radius * std::sin(a) };
        Point p3 { cx + radius * std::cos(b), cy + radius * std::sin(b) };
        Point c1 { p0.x - k * radius * std::sin(a), p0.y + k * radius * std::cos(a) };
        Point c2 { p3.x + k * radius * std::sin(b), p3.y - k * radius * std::cos(b) };
        curveTo(c1.x, c1.y, c2.x, c2.y, p3.x, p3.y);
        a = b;
    }
}

void Path::close() {
    if (m_ops.empty())
        return;
    m_ops.push_back({ Op::Close, {} });
    // After a close, drawing continues from the start of the subpath, as in cairo.
    m_current = m_start;
}

void Path::addRect(const Rect& r0) {
    Rect r = r0.standardized();
    moveTo(r.minX(), r.minY());
    lineTo(r.maxX(), r.minY());
    lineTo(r.maxX(), r.maxY());
    lineTo(r.minX(), r.maxY());
    close();
}

void Path::addPath(const Path& other) {
    m_ops.insert(m_ops.end(), other.m_ops.begin(), other.m_ops.end());
    if (!other.m_ops.empty()) {
        m_current = other.m_current;
        m_start = other.m_start;
    }
}

void Path::transform(const foundation::AffineTransform& t) {
    for (auto& e : m_ops)
        for (auto& p : e.p)
            p = foundation::applyTransform(p, t);
    // Moved with the elements so that a later curve or close continues from the transformed
    // points.
    m_current = foundation::applyTransform(m_current, t);
    m_start = foundation::applyTransform(m_start, t);
}

Rect Path::bounds() const {
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    bool any = false;
    for (const auto& e : m_ops) {
        // A close element has no points of its own; counting its unused ones would add points that
        // are not on the path.
        int n = e.op == Op::Curve ? 3 : (e.op == Op::Close ? 0 : 1);
        for (int i = 0; i < n; ++i) {
            any = true;
            minX = std::min(minX, e.p[i].x);
            maxX = std::max(maxX, e.p[i].x);
            minY = std::min(minY, e.p[i].y);
            maxY = std::max(maxY, e.p[i].y);
        }
    }
    if (!any)
        return Rect::null();
    return Rect::make(minX, minY, maxX - minX, maxY - minY);
}

void Path::apply(cairo_t* cr) const {
    // The points pass through cr's current matrix as they are added, so it must be set before this
    // call.
    cairo_new_path(cr);
    for (const auto& e : m_ops) {
        switch (e.op) {
        case Op::Move: cairo_move_to(cr, e.p[0].x, e.p[0].y); break;
        case Op::Line: cairo_line_to(cr, e.p[0].x, e.p[0].y); break;
        case Op::Curve: cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y); break;
        case Op::Close: cairo_close_path(cr); break;
        }
    }
}

}  // namespace draw
