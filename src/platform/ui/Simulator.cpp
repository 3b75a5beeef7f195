/*
 * Drives a window without a display, feeding it synthetic touches, wheel, text and keys and moving
 * time on through the shared Application. Gestures stamp their touches with now() and call advance
 * between them. Single-finger gestures use touch 0, two-finger ones touches 1 and 2, and each
 * gesture lifts what it put down before it returns.
 */
#include "ui/Simulator.hpp"

#include <cmath>

#include "ui/Application.hpp"
#include "ui/Render.hpp"

namespace ui {

Simulator::Simulator(std::shared_ptr<Window> window) : m_window(std::move(window)) {
    // The mode is set on the shared Application, so it reaches beyond this object.
    Application::shared().setHeadless(true);
    m_window->makeKeyAndVisible();
    Application::shared().step();
}

std::shared_ptr<Window> Simulator::makeWindow() { return View::make<Window>(Screen::main().bounds()); }

void Simulator::advance(double seconds) { Application::shared().advance(seconds); }

View* Simulator::find(const std::string& testId) {
    m_window->layoutTree();
    return m_window->viewWithTestId(testId);
}

Point Simulator::centerOf(const View* view) {
    Rect b = view->presentationBounds();
    // Follow presentation geometry up to the window.
    Point p { b.midX(), b.midY() };
    // The walk stops at the view without a superview, so for a view in the window the result is in
    // window coordinates, as touchDown takes them. Presentation geometry puts the point where a
    // moving view is shown now.
    for (const View* v = view; v && v->superview(); v = v->superview())
        p = applyTransform(p, v->presentationTransformToSuperview());
    return p;
}

void Simulator::tap(Point p, int count) {
    for (int i = 0; i < count; ++i) {
        m_window->touchDown(0, p, now());
        advance(0.05);
        m_window->touchUp(0, p, now());
        // A double tap goes down at 0, up at 0.05, down at 0.15 and up at 0.20 seconds; no time is
        // added after the last tap.
        advance(i + 1 < count ? 0.1 : 0.0);
    }
}

// True means the tap was sent, not that this view took it: the window is given only a point.
bool Simulator::tapView(const View* view) {
    if (!view || view->isHidden() || !view->window())
        return false;
    tap(centerOf(view));
    return true;
}

bool Simulator::tapId(const std::string& testId) { return tapView(find(testId)); }

void Simulator::press(Point p, double seconds) {
    m_window->touchDown(0, p, now());
    advance(seconds);
    m_window->touchUp(0, p, now());
    advance(0);
}

void Simulator::drag(Point from, Point to, double seconds, int steps) {
    steps = std::max(1, steps);
    m_window->touchDown(0, from, now());
    for (int i = 1; i <= steps; ++i) {
        advance(seconds / steps);
        // A drag from x = 0 to 100 in four steps moves to 25, 50, 75 and 100; the last move is
        // already at the end point, so the lift adds no movement.
        double k = double(i) / steps;
        m_window->touchMove(0, { from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k }, now());
    }
    m_window->touchUp(0, to, now());
    advance(0);
}

void Simulator::pinch(Point c, double scale, double seconds, int steps, double d0) {
    steps = std::max(1, steps);
    auto at = [&](double d, int finger) { return Point { c.x + (finger ? d / 2 : -d / 2), c.y }; };
    m_window->touchDown(1, at(d0, 0), now());
    m_window->touchDown(2, at(d0, 1), now());
    for (int i = 1; i <= steps; ++i) {
        advance(seconds / steps);
        double d = d0 * (1 + (scale - 1) * double(i) / steps);
        m_window->touchMove(1, at(d, 0), now());
        m_window->touchMove(2, at(d, 1), now());
    }
    double d = d0 * scale;
    m_window->touchUp(1, at(d, 0), now());
    m_window->touchUp(2, at(d, 1), now());
    advance(0);
}

void Simulator::rotate(Point c, double radians, double seconds, int steps, double dist) {
    steps = std::max(1, steps);
    auto at = [&](double a, int finger) {
        // The fingers sit on opposite sides of c, so their distance stays dist and only the angle
        // changes.
        double s = finger ? 1 : -1;
        return Point { c.x + s * std::cos(a) * dist / 2, c.y + s * std::sin(a) * dist / 2 };
    };
    m_window->touchDown(1, at(0, 0), now());
    m_window->touchDown(2, at(0, 1), now());
    for (int i = 1; i <= steps; ++i) {
        advance(seconds / steps);
        double a = radians * double(i) / steps;
        m_window->touchMove(1, at(a, 0), now());
        m_window->touchMove(2, at(a, 1), now());
    }
    m_window->touchUp(1, at(radians, 0), now());
    m_window->touchUp(2, at(radians, 1), now());
    advance(0);
}

void Simulator::wheel(Point p, double dx, double dy, unsigned modifiers) {
    m_window->wheel(p, dx, dy, modifiers);
    advance(0);
}

void Simulator::typeText(const std::string& text) {
    m_window->text(text);
    advance(0);
}

void Simulator::key(Key k, unsigned modifiers) {
    m_window->key(k, modifiers);
    advance(0);
}

Image Simulator::render(double scale) {
    // Stepping first lets the application do its due work before the picture is taken. A scale of
    // 0 or less selects the main screen's scale.
    Application::shared().step();
    return snapshotView(*m_window, scale > 0 ? scale : Screen::main().scale);
}

foundation::Status Simulator::renderPNG(const std::string& path, double scale) {
    Application::shared().step();
    return writeSnapshotPNG(*m_window, path, scale > 0 ? scale : Screen::main().scale);
}

}  // namespace ui
