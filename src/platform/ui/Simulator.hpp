#pragma once
// Drives a window headless, as a user would: taps, presses, drags, pinches, rotations, wheel
// steps, keys and text, with simulated time between the steps; finds views by test identifier and
// renders the window to pictures. Used by the tests and the render tool.
#include <string>

#include "foundation/Error.hpp"
#include "ui/Drawing.hpp"
#include "ui/Window.hpp"

namespace ui {

class Simulator {
public:
    // Puts the application in headless mode; makes the window key.
    explicit Simulator(std::shared_ptr<Window> window);
    static std::shared_ptr<Window> makeWindow();

    Window& window() { return *m_window; }
    void advance(double seconds);
    // The first view with the test identifier, or null.
    View* find(const std::string& testId);
    // A view's centre (presentation) in window points.
    Point centerOf(const View* view);

    void tap(Point p, int count = 1);
    // Taps the view's centre; false when there is no such view or it is hidden.
    bool tapView(const View* view);
    bool tapId(const std::string& testId);
    void press(Point p, double seconds);
    void drag(Point from, Point to, double seconds = 0.3, int steps = 12);
    // Two fingers about a centre: the distance between them scales by the factor.
    void pinch(Point center, double scale, double seconds = 0.3, int steps = 12, double startDistance = 100);
    void rotate(Point center, double radians, double seconds = 0.3, int steps = 12, double distance = 100);
    void wheel(Point p, double dx, double dy, unsigned modifiers = 0);
    void typeText(const std::string& text);
    void key(Key key, unsigned modifiers = 0);

    Image render(double scale = 0);
    foundation::Status renderPNG(const std::string& path, double scale = 0);

private:
    std::shared_ptr<Window> m_window;
};

}  // namespace ui
