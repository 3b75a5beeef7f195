/*
 * Turns raw touches, wheel steps, keys and text into calls on gesture recognizers and views, and
 * keeps the tree's layout and redraw state. A touch is hit-tested once, when it goes down, and the
 * view found then stays its target wherever the finger moves. Layout is settled before each hit
 * test, so input meets current positions. Wheel pinches and rotations go to target lists gathered
 * at the first step and dropped by a timed last step. Handlers may change the tree or the touch
 * map while they run, so dispatch works on copied lists and owning pointers.
 */
#include "ui/Window.hpp"

#include <algorithm>
#include <cmath>

#include "draw/Screen.hpp"
#include "foundation/Settings.hpp"
#include "ui/Application.hpp"
#include "ui/Clock.hpp"
#include "ui/GestureRecognizer.hpp"
#include "ui/Ticker.hpp"
#include "ui/ViewController.hpp"

namespace ui {

// Built on the first call, which is when the drawing layer is asked for its scale. Callers share
// one mutable object, so what loadFromSettings() changes shows through references taken earlier.
Screen& Screen::main() {
    static Screen s = [] {
        Screen m;
        m.scale = draw::mainScreenScale();
        return m;
    }();
    return s;
}

void Screen::loadFromSettings() {
    auto& settings = foundation::Settings::shared();
    Screen& s = main();
    double w = settings.doubleValue("screen.width", s.size.width);
    double h = settings.doubleValue("screen.height", s.size.height);
    // Width and height are accepted only as a pair: a width of 50 with a height of 800 leaves both
    // as they were.
    if (w >= 100 && h >= 100 && w <= 10000 && h <= 10000)
        s.size = { w, h };
    double scale = settings.doubleValue("screen.scale", s.scale);
    // An accepted scale is also handed to the drawing layer, so that pictures and this struct
    // agree. A scale outside the range changes neither.
    if (scale > 0 && scale <= 8) {
        s.scale = scale;
        draw::setMainScreenScale(scale);
    }
    // Unlike the size and scale, an unknown word does not keep the current idiom: anything but
    // "pad" gives Phone.
    s.idiom = settings.stringValue("screen.idiom", "phone") == "pad" ? Idiom::Pad : Idiom::Phone;
}

// The screen size is copied here, so settings must be loaded before the window is made; a later
// load does not resize it.
Window::Window() : View(Screen::main().bounds()) {}
Window::Window(const Rect& frame) : View(frame) {}

Window::~Window() = default;

void Window::setup() {
    m_window = this;
    setBackgroundColor(Color::black());
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& vc) {
    if (m_root == vc)
        return;
    // An old controller whose view was never loaded is not asked for it just to remove it.
    if (m_root && m_root->isViewLoaded())
        m_root->view()->removeFromSuperview();
    m_root = vc;
    if (!vc)
        return;
    auto v = vc->view();
    v->setFrame(bounds());
    v->setAutoresizingMask(AutoresizingFlexibleSize);
    // The appearance calls bracket addSubview, so the controller hears of the appearance before
    // its view enters the tree and of its end once it is in. The view already has the window's
    // size by then.
    vc->beginAppearance(true, false);
    addSubview(v);
    vc->endAppearance();
    markDirty();
}

void Window::resize(const Size& size) {
    if (size.width <= 0 || size.height <= 0 || size == bounds().size)
        return;
    // Follows the chain of presented controllers: if A presents B and B presents C, all three hear
    // the new size while the window still has its old bounds.
    for (auto vc = m_root; vc; vc = vc->presentedViewController())
        vc->viewWillTransitionToSize(size, nullptr);
    setFrame(Rect::make(frame().origin.x, frame().origin.y, size.width, size.height));
    layoutTree();
    markDirty();
}

void Window::makeKeyAndVisible() {
    // shared_from_this() needs a window already owned by a shared_ptr; on one that is not, it
    // throws.
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
    setHidden(false);
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

// Marks the whole tree, since a view at any depth may lay itself out by the insets. Nothing is
// laid out here; that waits for the next layout pass.
void Window::setSafeAreaInsets(const EdgeInsets& insets) {
    m_safeArea = insets;
    std::function<void(View*)> walk = [&](View* v) {
        v->setNeedsLayout();
        for (auto& s : v->subviews())
            walk(s.get());
    };
    walk(this);
}

void Window::setFirstResponder(View* view) {
    if (m_firstResponder == view)
        return;
    View* old = m_firstResponder;
    // The new responder is stored before either callback runs, so a view that asks the window
    // during its callback sees the new state.
    m_firstResponder = view;
    if (old) {
        old->setNeedsDisplay();
        old->didResignFirstResponder();
    }
    if (view) {
        view->setNeedsDisplay();
        view->didBecomeFirstResponder();
    }
    // Reported even when the responder becomes null, which counts as wanting no text input.
    Application::shared().textInputChanged(view && view->wantsTextInput());
}

void Window::viewWillLeave(View* view) {
    // A touch being ended has already been moved out of its entry.
    for (auto& [id, t] : m_touches)
        if (t.touch && t.touch->view && t.touch->view->isDescendantOf(view))
            t.touch->deliveredToView = false;
}

View* Window::viewAt(Point location) {
    layoutTree();
    View* v = hitTest(location, nullptr);
    return v;
}

// Only a weak reference is kept, so the window does not prolong the view's life through this list;
// layoutTree() skips entries that are gone or sit under another parent.
void Window::keepOnTop(const std::shared_ptr<View>& view) {
    m_topmost.push_back(view);
    bringSubviewToFront(view.get());
}

void Window::layoutTree() {
    // Views added since may cover the topmost ones, so they are raised again here. With A and then
    // B registered, A is raised first and B after it, so the one registered last ends in front.
    for (auto& w : m_topmost)
        if (auto v = w.lock(); v && v->superview() == this && subviews().back() != v)
            bringSubviewToFront(v.get());
    // Laying out one view can invalidate another, so the tree is checked again after each pass.
    // The limit of four stops views that keep asking for layout from looping forever; what is
    // still pending waits for the next call.
    for (int pass = 0; pass < 4; ++pass) {
        bool any = false;
        std::function<void(View*)> check = [&](View* v) {
            any = any || v->needsLayout() || v->needsUpdateConstraints();
            for (auto& s : v->subviews())
                check(s.get());
        };
        check(this);
        if (!any)
            break;
        layoutIfNeeded();
    }
}

// Touches --------------------------------------------------------------------------------------

namespace {
Event touchEvent(double timestamp) {
    Event e;
    e.type = Event::Type::Touches;
    e.timestamp = timestamp;
    return e;
}

// A touch event that lists every touch on the screen.
template <class ActiveTouches>
Event touchEventWithAll(double timestamp, const ActiveTouches& touches) {
    Event e = touchEvent(timestamp);
    for (auto& [id, active] : touches)
        e.allTouches.push_back(active.touch.get());
    return e;
}

// True while a recognizer can still take touches: enabled, attached to a view, and undecided or in
// progress. One that has finished is passed over until it is Possible again.
bool alive(GestureRecognizer& r) {
    return r.isEnabled() && r.view() && (r.state() == GestureState::Possible || r.isActive());
}

// A touch's list can name recognizers that were never given that touch (see the end of touchDown),
// so moves, ends and cancels are filtered by this.
bool holds(GestureRecognizer& r, Touch* t) {
    return std::find(r.touches().begin(), r.touches().end(), t) != r.touches().end();
}
}  // namespace

void Window::touchDown(long id, Point location, double timestamp) {
    // A second down for a finger that is still down ends the earlier touch first, so its view and
    // recognizers are not left waiting.
    if (m_touches.count(id))
        touchUp(id, location, timestamp);
    layoutTree();
    auto touch = std::make_unique<Touch>();
    Touch* t = touch.get();
    t->id = id;
    t->phase = TouchPhase::Began;
    t->location = t->previousLocation = location;
    t->timestamp = timestamp;
    t->window = this;
    View* hit = hitTest(location, nullptr);
    t->view = hit ? hit : this;
    // Counts on from the last touch that ended, if this one starts soon enough and near enough:
    // three quick taps in one spot count 1, 2, 3. A last tap time of -1 means none has ended yet.
    if (m_lastTapTime >= 0 && timestamp - m_lastTapTime <= TapGestureRecognizer::kMaximumTapInterval &&
        std::hypot(location.x - m_lastTapLocation.x, location.y - m_lastTapLocation.y) <= TapGestureRecognizer::kAllowableMovement)
        t->tapCount = m_lastTapCount + 1;
    else
        t->tapCount = 1;
    // Recognizers from the hit view outwards, plus those already tracking other touches.
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    for (View* v = t->view; v; v = v->superview())
        for (auto& r : v->gestureRecognizers())
            if (alive(*r) && (!r->shouldReceiveTouch || r->shouldReceiveTouch(*r, *t)))
                recognizers.push_back(r);
    // Lets a second finger that lands outside a view join a gesture begun there. These recognizers
    // are not asked shouldReceiveTouch for the new touch.
    for (auto& [otherId, other] : m_touches)
        for (auto& w : other.touch->recognizers)
            if (auto r = w.lock(); r && alive(*r) && std::find(recognizers.begin(), recognizers.end(), r) == recognizers.end())
                recognizers.push_back(r);
    for (auto& r : recognizers)
        t->recognizers.push_back(r);
    // Owning the view keeps it alive until the touch is over, even if it leaves the tree. The
    // touch is stored before the event is built, so the event lists it too.
    ActiveTouch active { std::move(touch), t->view->shared() };
    m_touches[id] = std::move(active);

    Event e = touchEventWithAll(timestamp, m_touches);
    for (auto& r : recognizers) {
        // Checked again because a recognizer called earlier in this loop may have changed the
        // state of this one.
        if (!alive(*r))
            continue;
        r->addTouch(t);
        r->touchesBegan({ t }, e);
    }
    // Other touches' recognizers also see the new one.
    for (auto& [oid, ot] : m_touches) {
        if (ot.touch.get() == t)
            continue;
        // Added without addTouch, so holds() keeps the older touch's moves and end from a
        // recognizer that never received it.
        for (auto& r : recognizers)
            if (std::find_if(ot.touch->recognizers.begin(), ot.touch->recognizers.end(), [&](auto& w) { return w.lock() == r; }) ==
                ot.touch->recognizers.end())
                ot.touch->recognizers.push_back(r);
    }
    if (t->deliveredToView && m_touches.count(id))
        m_touches[id].view->touchesBegan({ t }, e);
}

void Window::touchMove(long id, Point location, double timestamp) {
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    Touch* t = it->second.touch.get();
    auto view = it->second.view;
    t->previousLocation = t->location;
    t->location = location;
    t->timestamp = timestamp;
    t->phase = TouchPhase::Moved;
    Event e = touchEventWithAll(timestamp, m_touches);
    auto recognizers = t->recognizers;
    for (auto& w : recognizers)
        if (auto r = w.lock(); r && alive(*r) && holds(*r, t))
            r->touchesMoved({ t }, e);
    // Read after the recognizers have run: if one of them caused the view to leave the tree,
    // viewWillLeave() has cleared the flag and the view gets nothing more.
    if (t->deliveredToView)
        view->touchesMoved({ t }, e);
}

void Window::touchUp(long id, Point location, double timestamp) {
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    // A finger lifted at a new place sends a move first. Down at (10, 10) and up at (30, 10) gives
    // Moved and then Ended, both at (30, 10).
    if (!(it->second.touch->location == location))
        touchMove(id, location, timestamp);
    // Looked up again because handlers of that move may have removed the touch.
    it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    ActiveTouch active = std::move(it->second);
    Touch* t = active.touch.get();
    t->phase = TouchPhase::Ended;
    t->timestamp = timestamp;
    Event e = touchEventWithAll(timestamp, m_touches);
    auto recognizers = t->recognizers;
    for (auto& w : recognizers)
        if (auto r = w.lock(); r && alive(*r) && holds(*r, t))
            r->touchesEnded({ t }, e);
    if (t->deliveredToView)
        active.view->touchesEnded({ t }, e);
    // Removed only after every handler has run, so that the touch is still listed in the
    // recognizers during touchesEnded. Finished recognizers let go of it here too.
    for (auto& w : recognizers)
        if (auto r = w.lock())
            r->removeTouch(t);
    m_lastTapTime = timestamp;
    m_lastTapLocation = location;
    m_lastTapCount = t->tapCount;
    m_touches.erase(id);
}

// Unlike touchUp, this drops the entry before any handler runs, sends an event without a list of
// touches, and also tells recognizers that are no longer alive but still hold the touch. The tap
// count memory is left alone.
void Window::touchCancel(long id, double timestamp) {
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    ActiveTouch active = std::move(it->second);
    m_touches.erase(it);
    Touch* t = active.touch.get();
    t->phase = TouchPhase::Cancelled;
    Event e = touchEvent(timestamp);
    auto recognizers = t->recognizers;
    for (auto& w : recognizers)
        if (auto r = w.lock(); r && holds(*r, t))
            r->touchesCancelled({ t }, e);
    if (t->deliveredToView)
        active.view->touchesCancelled({ t }, e);
    for (auto& w : recognizers)
        if (auto r = w.lock())
            r->removeTouch(t);
}

// Wheel, pinch and rotation steps ----------------------------------------------------------------

void Window::wheel(Point location, double dx, double dy, unsigned modifiers) {
    if (modifiers & ModifierControl) {
        // The exponential makes opposite steps cancel: a dy of 1 scales by about 1.105 and a dy of
        // -1 by about 0.905. Control wins when Shift is held as well.
        magnify(location, std::exp(dy * 0.1));
        return;
    }
    if (modifiers & ModifierShift) {
        // One unit of dy turns by 5 degrees.
        rotate(location, dy * M_PI / 36);
        return;
    }
    layoutTree();
    // The step climbs from the innermost view until one accepts it, so an inner view that declines
    // passes it to its parents.
    for (View* v = hitTest(location, nullptr); v; v = v->superview())
        if (v->scrollWheel(dx, dy))
            return;
}

namespace {

using Targets = std::vector<std::weak_ptr<GestureRecognizer>>;

// The enabled, possible recognizers of type R from `hit` up to the window.
template <class R>
void collectPossible(View* hit, Targets& targets) {
    for (View* v = hit; v; v = v->superview())
        for (auto& r : v->gestureRecognizers())
            if (auto* p = dynamic_cast<R*>(r.get()); p && p->isEnabled() && p->state() == GestureState::Possible)
                targets.push_back(r);
}

// Feeds one step to the targets of the current gesture; the last step forgets them.
template <class Step>
void feedTargets(Targets& targets, bool ended, Step step) {
    // Works on a copy because a recognizer's action may come back into the window and change the
    // list.
    auto copy = targets;
    for (auto& w : copy)
        if (auto r = w.lock())
            step(*r);
    if (ended)
        targets.clear();
}

// Wheel steps have no end of their own: a pause of 0.3 s ends the gesture.
void scheduleEnd(std::shared_ptr<Timer>& timer, std::weak_ptr<View> weak, std::function<void(Window&)> end) {
    // Each step restarts the wait: steps at 0, 0.2 and 0.4 s end the gesture at 0.7 s. The weak
    // reference lets the window go while a timer is pending. The cast holds because callers pass
    // the window itself.
    if (timer)
        timer->invalidate();
    timer = Timer::scheduled(0.3, false, [weak = std::move(weak), end = std::move(end)](Timer&) {
        if (auto self = std::static_pointer_cast<Window>(weak.lock()))
            end(*self);
    });
}

}  // namespace

void Window::deliverMagnify(Point location, double factor, bool ended) {
    // Targets are chosen once per gesture, so later steps reach the same recognizers even if the
    // pointer drifts off their view. If none was found, the next step searches again.
    if (!ended && m_magnifyTargets.empty()) {
        layoutTree();
        collectPossible<PinchGestureRecognizer>(hitTest(location, nullptr), m_magnifyTargets);
    }
    feedTargets(m_magnifyTargets, ended, [&](GestureRecognizer& r) { r.magnify(location, factor, ended); });
}

void Window::deliverRotate(Point location, double radians, bool ended) {
    if (!ended && m_rotateTargets.empty()) {
        layoutTree();
        collectPossible<RotationGestureRecognizer>(hitTest(location, nullptr), m_rotateTargets);
    }
    feedTargets(m_rotateTargets, ended, [&](GestureRecognizer& r) { r.rotate(location, radians, ended); });
}

void Window::magnify(Point location, double factor) {
    deliverMagnify(location, factor, false);
    // The closing step carries a factor of 1, which changes nothing and only marks the end.
    scheduleEnd(m_magnifyEnd, weak_from_this(), [location](Window& w) { w.deliverMagnify(location, 1, true); });
}

void Window::rotate(Point location, double radians) {
    deliverRotate(location, radians, false);
    scheduleEnd(m_rotateEnd, weak_from_this(), [location](Window& w) { w.deliverRotate(location, 0, true); });
}

// Keys and text --------------------------------------------------------------------------------

void Window::key(Key k, unsigned modifiers) {
    if (!m_firstResponder)
        return;
    Event e;
    e.type = Event::Type::Key;
    e.key = k;
    e.modifiers = modifiers;
    e.timestamp = now();
    // Keeps the view alive through the call, since handling the key may remove it from the tree.
    auto keep = m_firstResponder->shared();
    m_firstResponder->keyDown(e);
}

void Window::text(const std::string& s) {
    if (!m_firstResponder || s.empty())
        return;
    auto keep = m_firstResponder->shared();
    m_firstResponder->insertText(s);
}

void Window::editing(const std::string& s, int cursor) {
    // Unlike text(), this passes an empty string on to the responder.
    if (!m_firstResponder)
        return;
    auto keep = m_firstResponder->shared();
    m_firstResponder->setMarkedText(s, cursor);
}

void Window::markDirtyRect(const Rect& r, const View* source) {
    if (r.isEmpty() || r.size.width < 0 || r.size.height < 0)
        return;
    // A null source adds its area without naming a view. The pointers are only compared here and
    // own nothing.
    if (source && std::find(m_dirtySources.begin(), m_dirtySources.end(), source) == m_dirtySources.end())
        m_dirtySources.push_back(source);
    // Grows one bounding rectangle: 10 by 10 areas at x = 0 and x = 20 become one 30 wide, gap
    // included.
    m_dirtyRect = m_dirtyRect.isEmpty() ? r : foundation::unionRect(m_dirtyRect, r);
}

}  // namespace ui
