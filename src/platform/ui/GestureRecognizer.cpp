/*
 * Runs the state machine shared by the gesture recognizers and the tap, long press, pan, pinch and
 * rotation built on it. Subclasses turn touches into requests to setState, which asks the delegate
 * and views, waits for dependencies and settles conflicts before applyState stores the state,
 * fires actions and notifies waiters. A recognizer that has to wait stays Possible with its wish
 * in m_pending until dependencyResolved retries or fails it. Once a final state is reached and no
 * touches remain, reset returns it to Possible. Recognizers have to be owned by a shared_ptr,
 * since applyState calls shared_from_this.
 */
#include "ui/GestureRecognizer.hpp"

#include <algorithm>
#include <cmath>

#include "ui/Clock.hpp"
#include "ui/Ticker.hpp"
#include "ui/View.hpp"

namespace ui {

namespace {
double dist(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool terminal(GestureState s) { return s == GestureState::Ended || s == GestureState::Cancelled || s == GestureState::Failed; }
}  // namespace

Point Touch::locationInView(const View* v) const {
    if (!v)
        return location;
    // The null view stands for the window, whose points the location is stored in.
    return v->convertPointFrom(location, nullptr);
}

Point Touch::previousLocationInView(const View* v) const {
    if (!v)
        return previousLocation;
    return v->convertPointFrom(previousLocation, nullptr);
}

GestureRecognizer::GestureRecognizer(Action action) {
    if (action)
        m_actions.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) {
        // Uses applyState because setState ignores requests once m_enabled is false. An active
        // recognizer's actions thus still hear Cancelled before the reset.
        if (isActive())
            applyState(GestureState::Cancelled);
        reset();
    }
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    if (!other || other.get() == this)
        return;
    // The link is stored on both sides: this one checks m_requireToFail when it wants to begin,
    // and the other notifies m_waiters when it settles. Both are weak, so neither keeps the other
    // alive.
    m_requireToFail.push_back(other);
    other->m_waiters.push_back(weak_from_this());
}

Point GestureRecognizer::locationInView(const View* view) const {
    // Without touches the last known location is used; otherwise it is the average, so (10, 20)
    // and (30, 40) give (20, 30).
    Point p = m_lastLocation;
    if (!m_touches.empty()) {
        double x = 0, y = 0;
        for (auto* t : m_touches)
            x += t->location.x, y += t->location.y;
        p = { x / m_touches.size(), y / m_touches.size() };
    }
    return view ? view->convertPointFrom(p, nullptr) : p;
}

void GestureRecognizer::addTouch(Touch* t) {
    if (std::find(m_touches.begin(), m_touches.end(), t) == m_touches.end())
        m_touches.push_back(t);
    m_lastLocation = t->location;
}

void GestureRecognizer::removeTouch(Touch* t) {
    auto it = std::find(m_touches.begin(), m_touches.end(), t);
    if (it == m_touches.end())
        return;
    m_lastLocation = t->location;
    m_touches.erase(it);
    // The reset waits for the last touch to leave. applyState makes the same check, so it happens
    // whichever comes last, the final state or the last lift. A tap between two taps is still
    // Possible and keeps its count.
    if (m_touches.empty() && terminal(m_state) && !isPending())
        reset();
}

void GestureRecognizer::reset() {
    // Assigned directly, so neither actions nor waiters hear about a reset.
    m_state = GestureState::Possible;
    m_pending = GestureState::Possible;
    m_touches.clear();
    didReset();
}

void GestureRecognizer::touchesCancelled(const std::vector<Touch*>&, const Event&) {
    // An active recognizer reports Cancelled to its actions; one that has not begun fails without
    // firing them.
    if (isActive())
        setState(GestureState::Cancelled);
    else if (m_state == GestureState::Possible)
        setState(GestureState::Failed);
}

bool GestureRecognizer::canPreventOrBePrevented(GestureRecognizer& other) {
    if (&other == this)
        return false;
    // Consent from either side is enough, and each delegate is called with its own recognizer
    // first.
    bool simultaneous = (shouldRecognizeSimultaneously && shouldRecognizeSimultaneously(*this, other)) ||
                        (other.shouldRecognizeSimultaneously && other.shouldRecognizeSimultaneously(other, *this));
    return !simultaneous;
}

bool GestureRecognizer::waitingForDependencies() const {
    // A dependency holds this one back only while it is alive, enabled, undecided and tracking. An
    // idle one does not block.
    for (auto& w : m_requireToFail)
        if (auto d = w.lock(); d && d->m_enabled && d->m_state == GestureState::Possible && d->isTracking())
            return true;
    return false;
}

void GestureRecognizer::forceFail() {
    if (m_state == GestureState::Possible) {
        // Dropping the parked wish first keeps a later dependencyResolved from reviving it.
        // Recognizers that have already left Possible are not touched.
        m_pending = GestureState::Possible;
        applyState(GestureState::Failed);
    }
}

void GestureRecognizer::dependencyResolved(GestureRecognizer& dependency) {
    // Only a recognizer with a parked wish has anything to settle here.
    if (m_state != GestureState::Possible || m_pending == GestureState::Possible)
        return;
    if (dependency.state() == GestureState::Failed) {
        // Another dependency may still be undecided, in which case the wish stays parked.
        if (waitingForDependencies())
            return;
        // The wish goes back through setState, so every check runs again. For example, a single
        // tap that requires a double tap to fail parks Ended at the first lift and fires when the
        // double tap's timer fails it.
        GestureState want = m_pending;
        m_pending = GestureState::Possible;
        setState(want);
    } else {
        m_pending = GestureState::Possible;
        applyState(GestureState::Failed);
    }
}

void GestureRecognizer::setState(GestureState s) {
    // The checks below apply only when leaving Possible for Began or Ended; other changes go
    // straight to applyState.
    if (!m_enabled)
        return;
    if (m_state == GestureState::Possible && (s == GestureState::Began || s == GestureState::Ended)) {
        // Starting to recognize: ask the delegate and the touched views, wait for dependencies,
        // and settle with the other recognizers that see these touches.
        if (shouldBegin && !shouldBegin(*this)) {
            applyState(GestureState::Failed);
            return;
        }
        // Climbs from each touched view and stops before m_view, which is asked once afterwards
        // instead of once per touch.
        for (auto* t : m_touches)
            for (View* v = t->view; v && v != m_view; v = v->superview())
                if (!v->gestureRecognizerShouldBegin(*this)) {
                    applyState(GestureState::Failed);
                    return;
                }
        if (m_view && !m_view->gestureRecognizerShouldBegin(*this)) {
            applyState(GestureState::Failed);
            return;
        }
        if (waitingForDependencies()) {
            // m_state remains Possible while the wish is parked, so actions do not fire yet.
            m_pending = s;
            return;
        }
        // One this recognizer waits for has already recognized: this one fails, even when it was
        // not yet ready to begin when that happened.
        for (auto& w : m_requireToFail)
            if (auto d = w.lock(); d && d->m_enabled && (d->isActive() || d->m_state == GestureState::Ended)) {
                applyState(GestureState::Failed);
                return;
            }
        // Strong references keep these recognizers alive while the callbacks below run. Duplicates
        // are skipped because two touches can share a recognizer.
        std::vector<std::shared_ptr<GestureRecognizer>> others;
        for (auto* t : m_touches)
            for (auto& w : t->recognizers)
                if (auto o = w.lock(); o && o.get() != this && std::find(others.begin(), others.end(), o) == others.end())
                    others.push_back(o);
        // The first to become active wins, unless one of the two delegates allows both. This has
        // to come before the loop that fails others, so that a recognizer about to lose does not
        // take them down with it.
        for (auto& o : others)
            if (o->isActive() && canPreventOrBePrevented(*o)) {
                applyState(GestureState::Failed);
                return;
            }
        auto self = shared_from_this();
        for (auto& o : others) {
            if (o->m_state != GestureState::Possible || !canPreventOrBePrevented(*o))
                continue;
            // A recognizer that waits for this one is settled by the dependency rule.
            bool waitsForMe = false;
            for (auto& w : o->m_requireToFail)
                waitsForMe = waitsForMe || w.lock() == self;
            if (!waitsForMe)
                o->forceFail();
        }
        // Views lose their touches before applyState fires the actions, so they have dropped their
        // own tracking by then.
        if (m_cancelsTouches) {
            Event cancel;
            cancel.timestamp = now();
            for (auto* t : m_touches)
                if (t->deliveredToView && t->view) {
                    // Cleared before the call so that the same touch is not cancelled twice for
                    // its view.
                    t->deliveredToView = false;
                    t->view->touchesCancelled({ t }, cancel);
                }
        }
    }
    applyState(s);
}

void GestureRecognizer::applyState(GestureState s) {
    // Keeps the recognizer alive if an action or a waiter releases the last outside reference.
    auto self = shared_from_this();
    // Stored before the callbacks, which read the new state.
    m_state = s;
    if (s == GestureState::Failed || s == GestureState::Cancelled)
        m_pending = GestureState::Possible;
    if (s != GestureState::Failed && s != GestureState::Possible)
        fireActions();
    // Cancelled is not announced: in this file it is requested only for an active recognizer,
    // whose waiters were already told at Began.
    if (s == GestureState::Failed || s == GestureState::Ended || s == GestureState::Began) {
        // A copy, because a callback may add to the list while it is being walked.
        auto waiters = m_waiters;
        for (auto& w : waiters)
            if (auto r = w.lock())
                r->dependencyResolved(*this);
    }
    // Tests m_state and not s, as a callback may have changed it. This covers results that arrive
    // after the touches have gone, such as a timer's or a parked tap's.
    if (terminal(m_state) && m_touches.empty() && !isPending())
        reset();
}

void GestureRecognizer::fireActions() {
    // Copied so that an action can change the list without disturbing this loop.
    auto actions = m_actions;
    for (auto& a : actions)
        if (a)
            a(*this);
}

// Tap ------------------------------------------------------------------------------------------

void TapGestureRecognizer::didReset() {
    m_count = 0;
    m_maxTouches = 0;
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

void TapGestureRecognizer::touchesBegan(const std::vector<Touch*>& touches, const Event&) {
    // A new touch ends the wait between taps, so the timer cannot fail a tap sequence that is
    // continuing.
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    // Equal counts mean that no earlier touch is still down, so a second finger landing later does
    // not move the start point.
    if (m_touches.size() == touches.size())
        m_start = touches.front()->location;
    m_maxTouches = std::max<int>(m_maxTouches, int(m_touches.size()));
    if (m_maxTouches > m_touchesRequired)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesMoved(const std::vector<Touch*>& touches, const Event&) {
    for (auto* t : touches)
        if (dist(t->location, m_start) > kAllowableMovement) {
            setState(GestureState::Failed);
            return;
        }
}

void TapGestureRecognizer::touchesEnded(const std::vector<Touch*>& touches, const Event&) {
    // The tap completes when the last of its touches lifts.
    if (m_touches.size() > touches.size())
        return;
    if (m_maxTouches < m_touchesRequired) {
        setState(GestureState::Failed);
        return;
    }
    // With m_taps at 2, the first lift gives 1 and starts the timer; the second gives 2 and ends
    // in recognition. The finger count starts afresh for each tap.
    m_count++;
    m_maxTouches = 0;
    if (m_count >= m_taps) {
        setState(GestureState::Ended);
        return;
    }
    // The weak pointer lets the recognizer be destroyed while the timer is still running.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    m_timer = Timer::scheduled(kMaximumTapInterval, false, [weak](Timer&) {
        if (auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock()); self && self->state() == GestureState::Possible)
            self->setState(GestureState::Failed);
    });
}

// Long press -----------------------------------------------------------------------------------

void LongPressGestureRecognizer::didReset() {
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

void LongPressGestureRecognizer::touchesBegan(const std::vector<Touch*>& touches, const Event&) {
    // Another finger does not restart a hold that is already being timed.
    if (state() != GestureState::Possible || m_timer)
        return;
    m_start = touches.front()->location;
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    m_timer = Timer::scheduled(m_duration, false, [weak](Timer&) {
        auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
        if (!self)
            return;
        self->m_timer.reset();
        if (self->state() == GestureState::Possible && !self->m_touches.empty())
            self->setState(GestureState::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const std::vector<Touch*>& touches, const Event&) {
    // The movement limit applies only before the press is recognized; afterwards each move is
    // reported as Changed.
    if (state() == GestureState::Possible) {
        for (auto* t : touches)
            if (dist(t->location, m_start) > m_movement) {
                setState(GestureState::Failed);
                return;
            }
    } else if (isActive()) {
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const std::vector<Touch*>& touches, const Event&) {
    if (m_touches.size() > touches.size())
        return;
    // Lifting before the timer fires is a failure, and the state check in the timer's callback
    // then keeps it from beginning.
    if (isActive())
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

// Pan ------------------------------------------------------------------------------------------

void PanGestureRecognizer::didReset() {
    m_translation = {};
    m_velocity = {};
}

Point PanGestureRecognizer::centroid() const {
    double x = 0, y = 0;
    for (auto* t : m_touches)
        x += t->location.x, y += t->location.y;
    // Falls back to the last point, which avoids dividing by zero when no touch is held.
    return m_touches.empty() ? m_lastPoint : Point { x / m_touches.size(), y / m_touches.size() };
}

void PanGestureRecognizer::touchesBegan(const std::vector<Touch*>&, const Event& event) {
    // A new touch re-bases the translation so that the centroid's jump is not a movement.
    Point c = centroid();
    // With a translation of 30, a centroid jumping from 130 to 180 moves the start from 100 to
    // 150, and the translation stays 30.
    m_start = { c.x - m_translation.x, c.y - m_translation.y };
    m_lastPoint = c;
    m_lastTime = event.timestamp;
    // Extra fingers fail the pan only before it begins; a running one carries on.
    if (int(m_touches.size()) > m_maxTouches && state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void PanGestureRecognizer::touchesMoved(const std::vector<Touch*>&, const Event& event) {
    Point c = centroid();
    double dt = event.timestamp - m_lastTime;
    if (dt > 0) {
        Point v { (c.x - m_lastPoint.x) / dt, (c.y - m_lastPoint.y) / dt };
        // Smooth a little so that one uneven step does not decide the fling.
        m_velocity = { 0.6 * v.x + 0.4 * m_velocity.x, 0.6 * v.y + 0.4 * m_velocity.y };
        m_lastTime = event.timestamp;
    }
    m_lastPoint = c;
    m_translation = { c.x - m_start.x, c.y - m_start.y };
    if (state() == GestureState::Possible) {
        if (int(m_touches.size()) < m_minTouches)
            return;
        // The start is not moved at Began, so the first translation reported already includes the
        // threshold distance.
        if (std::hypot(m_translation.x, m_translation.y) >= kHysteresis)
            setState(GestureState::Began);
    } else if (isActive()) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const std::vector<Touch*>& touches, const Event& event) {
    if (m_touches.size() > touches.size()) {
        // Re-base for the touches that stay.
        std::vector<Touch*> rest;
        for (auto* t : m_touches)
            if (std::find(touches.begin(), touches.end(), t) == touches.end())
                rest.push_back(t);
        double x = 0, y = 0;
        for (auto* t : rest)
            x += t->location.x, y += t->location.y;
        // rest cannot be empty, since m_touches holds more touches than are lifting.
        Point c { x / rest.size(), y / rest.size() };
        m_start = { c.x - m_translation.x, c.y - m_translation.y };
        m_lastPoint = c;
        return;
    }
    // A finger that rests before lifting leaves no fling.
    if (event.timestamp - m_lastTime > 0.1)
        m_velocity = {};
    // Comes after the velocity is settled, because the actions run inside setState and may read
    // it.
    if (isActive())
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

Point PanGestureRecognizer::translationInView(const View* view) const {
    if (!view)
        return m_translation;
    // Converting both ends of the vector and subtracting removes the view's position but keeps its
    // scale. In a view at 100 scaled by 2, a translation of 40 gives -30 - (-50) = 20.
    Point a = view->convertPointFrom({ 0, 0 }, nullptr);
    Point b = view->convertPointFrom(m_translation, nullptr);
    return { b.x - a.x, b.y - a.y };
}

void PanGestureRecognizer::setTranslation(const Point& t, const View* view) {
    Point w = t;
    if (view) {
        Point a = view->convertPointTo({ 0, 0 }, nullptr);
        Point b = view->convertPointTo(t, nullptr);
        w = { b.x - a.x, b.y - a.y };
    }
    Point c = centroid();
    m_translation = w;
    // Moves the start so that later moves continue from the given value. Setting zero after each
    // change therefore yields steps instead of a running total.
    m_start = { c.x - w.x, c.y - w.y };
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
    if (!view)
        return m_velocity;
    Point a = view->convertPointFrom({ 0, 0 }, nullptr);
    Point b = view->convertPointFrom(m_velocity, nullptr);
    return { b.x - a.x, b.y - a.y };
}

// Pinch and rotation ---------------------------------------------------------------------------

TwoTouchGestureRecognizer::TwoTouchGestureRecognizer(Action action, double identity)
    : GestureRecognizer(std::move(action)), m_value(identity), m_baseValue(identity) {}

void TwoTouchGestureRecognizer::resetValue(double identity) {
    // The identity is the value that means no change: 1 for a pinch, 0 for a rotation.
    m_value = identity;
    m_baseValue = identity;
    m_velocity = 0;
}

void TwoTouchGestureRecognizer::touchValueChanged(double value, double timestamp, bool farEnough) {
    double dt = timestamp - m_lastTime;
    if (dt > 0) {
        // Has to precede the assignment to m_value, which still holds the previous value here. The
        // dt check avoids a division by zero.
        m_velocity = (value - m_value) / dt;
        m_lastTime = timestamp;
    }
    m_value = value;
    if (state() == GestureState::Possible) {
        if (farEnough)
            setState(GestureState::Began);
    } else if (isActive()) {
        setState(GestureState::Changed);
    }
}

void TwoTouchGestureRecognizer::touchesEnded(const std::vector<Touch*>& touches, const Event&) {
    // One lifted finger ends an active gesture, but before it begins, failure waits until all
    // fingers are up.
    if (isActive())
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible && m_touches.size() <= touches.size())
        setState(GestureState::Failed);
}

void TwoTouchGestureRecognizer::stepValue(double first, double next, bool ended) {
    // This path takes ready-made steps from magnify and rotate instead of touches. An end without
    // an active gesture is ignored.
    if (ended) {
        if (isActive())
            setState(GestureState::Ended);
        return;
    }
    double t = now();
    if (state() == GestureState::Possible) {
        // Set before Began so that the first action sees it. Pinch factors of 1.1 and then 1.2
        // give 1.1 and then 1.32.
        m_value = first;
        m_lastTime = t;
        setState(GestureState::Began);
        return;
    }
    if (!isActive())
        return;
    if (t > m_lastTime)
        m_velocity = (next - m_value) / (t - m_lastTime);
    m_lastTime = t;
    m_value = next;
    setState(GestureState::Changed);
}

void PinchGestureRecognizer::didReset() {
    resetValue(1);
    m_startDistance = 0;
}

void PinchGestureRecognizer::setScale(double s) {
    m_value = s;
    m_baseValue = s;
    // Rebasing on the current distance makes later moves scale from s without a jump.
    m_startDistance = distance();
}

double PinchGestureRecognizer::distance() const {
    if (m_touches.size() < 2)
        return 0;
    return dist(m_touches[0]->location, m_touches[1]->location);
}

void PinchGestureRecognizer::touchesBegan(const std::vector<Touch*>&, const Event& event) {
    if (m_touches.size() >= 2) {
        // Runs for each added finger too, so the scale reached so far becomes the new base.
        m_startDistance = distance();
        m_baseValue = m_value;
        m_lastTime = event.timestamp;
    }
}

void PinchGestureRecognizer::touchesMoved(const std::vector<Touch*>&, const Event& event) {
    if (m_touches.size() < 2 || m_startDistance <= 0)
        return;
    // From a base of 1, going from 100 to 150 points apart gives 1.5. The early return above rules
    // out a zero divisor.
    double s = m_baseValue * distance() / m_startDistance;
    touchValueChanged(s, event.timestamp, std::fabs(s - 1) > 0.02);
}

void PinchGestureRecognizer::magnify(Point, double factor, bool ended) {
    stepValue(factor, m_value * factor, ended);
}

void RotationGestureRecognizer::didReset() {
    resetValue(0);
}

void RotationGestureRecognizer::setRotation(double r) {
    m_value = r;
    m_baseValue = r;
    m_startAngle = angle();
}

double RotationGestureRecognizer::angle() const {
    if (m_touches.size() < 2)
        return 0;
    Point a = m_touches[0]->location, b = m_touches[1]->location;
    return std::atan2(b.y - a.y, b.x - a.x);
}

void RotationGestureRecognizer::touchesBegan(const std::vector<Touch*>&, const Event& event) {
    if (m_touches.size() >= 2) {
        m_startAngle = angle();
        m_baseValue = m_value;
        m_lastTime = event.timestamp;
    }
}

void RotationGestureRecognizer::touchesMoved(const std::vector<Touch*>&, const Event& event) {
    if (m_touches.size() < 2)
        return;
    // atan2 jumps at half a turn, so the difference is brought back within -pi to pi. Going from
    // 3.1 to -3.1 gives -6.2, which becomes about 0.08.
    double d = angle() - m_startAngle;
    while (d > M_PI)
        d -= 2 * M_PI;
    while (d < -M_PI)
        d += 2 * M_PI;
    touchValueChanged(m_baseValue + d, event.timestamp, std::fabs(d) > 0.03);
}

void RotationGestureRecognizer::rotate(Point, double radians, bool ended) {
    // Angles add up where pinch factors multiply, so the first step is the rotation itself.
    stepValue(radians, m_value + radians, ended);
}

}  // namespace ui
