#pragma once
// A window: the root of a view tree, showing its root view controller's view, holding the first
// responder and routing input to the tree. The same window runs on screen (Application with SDL)
// or headless (tests and the render tool feed it events and render it to pictures).
#include <map>
#include <vector>
#include <memory>

#include "ui/Event.hpp"
#include "ui/View.hpp"

namespace ui {

class ViewController;
class Timer;

// The main screen's size in points and its scale (pixels per point for pictures and renders).
struct Screen {
    enum class Idiom { Phone = 0, Pad = 1 };
    Size size { 390, 844 };
    double scale { 2 };
    // The window is phone-sized by default; a tablet-sized setting makes the screens act as on
    // a tablet.
    Idiom idiom { Idiom::Phone };
    static Screen& main();
    // Reads "screen.width", "screen.height" (points), "screen.scale" and "screen.idiom"
    // ("phone" or "pad") from the app settings, keeping the defaults for what is not set.
    static void loadFromSettings();
    Rect bounds() const { return Rect::make(0, 0, size.width, size.height); }
};

class Window : public View {
public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    void setRootViewController(const std::shared_ptr<ViewController>& vc);
    std::shared_ptr<ViewController> rootViewController() const { return m_root; }
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    EdgeInsets windowSafeAreaInsets() const { return m_safeArea; }
    void setSafeAreaInsets(const EdgeInsets& insets);

    View* firstResponder() const { return m_firstResponder; }
    void setFirstResponder(View* view);

    // Input, in window points. Touch identifiers tell fingers apart (the mouse is touch 0).
    void touchDown(long id, Point location, double timestamp);
    void touchMove(long id, Point location, double timestamp);
    void touchUp(long id, Point location, double timestamp);
    void touchCancel(long id, double timestamp);
    // A wheel step at a location: plain scrolls, Ctrl pinches, Shift rotates.
    void wheel(Point location, double dx, double dy, unsigned modifiers);
    // Touchpad pinch and rotation steps (relative factor / radians).
    void magnify(Point location, double factor);
    void rotate(Point location, double radians);
    void key(Key key, unsigned modifiers);
    void text(const std::string& text);
    void editing(const std::string& text, int cursor);
    // The topmost view under a window point, through transforms.
    View* viewAt(Point location);

    // Redraw bookkeeping.
    // A whole redraw, or only a rectangle (window points) whose content changed in place.
    void markDirty() { m_dirty = true; }
    void markDirtyRect(const Rect& r, const View* source = nullptr);
    bool isDirty() const { return m_dirty; }
    const Rect& dirtyRect() const { return m_dirtyRect; }
    // The views whose content changed in place since the last redraw.
    const std::vector<const View*>& dirtySources() const { return m_dirtySources; }
    void clearDirty() {
        m_dirty = false;
        m_dirtyRect = Rect {};
        m_dirtySources.clear();
    }
    // Lays out the whole tree (constraint hooks, then layoutSubviews top-down).
    void layoutTree();

    // The window takes a new size in points: the root screen and the screens presented over it
    // hear it first (viewWillTransitionToSize), then their views follow.
    void resize(const Size& size);

    // Views that stay above everything else (the progress overlay).
    void keepOnTop(const std::shared_ptr<View>& view);

    // Called by a view leaving the tree (touches and first responder let go).
    void viewWillLeave(View* view);

private:
    struct ActiveTouch {
        std::unique_ptr<Touch> touch;
        std::shared_ptr<View> view;
    };
    void setup() override;
    void deliverMagnify(Point location, double factor, bool ended);
    void deliverRotate(Point location, double radians, bool ended);

    std::shared_ptr<ViewController> m_root;
    EdgeInsets m_safeArea;
    View* m_firstResponder { nullptr };
    bool m_dirty { true };
    Rect m_dirtyRect;
    std::vector<const View*> m_dirtySources;
    std::map<long, ActiveTouch> m_touches;
    Point m_lastTapLocation;
    double m_lastTapTime { -1 };
    int m_lastTapCount { 0 };
    // Wheel pinch and rotation end after a quiet moment.
    std::shared_ptr<Timer> m_magnifyEnd, m_rotateEnd;
    std::vector<std::weak_ptr<GestureRecognizer>> m_magnifyTargets, m_rotateTargets;
    std::vector<std::weak_ptr<View>> m_topmost;
};

using WindowPtr = std::shared_ptr<Window>;

}  // namespace ui
