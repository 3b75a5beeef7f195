/*
 * Scrolls by moving the bounds origin. Drags, wheel steps, flings and animated moves all end in
 * setContentOffset, which tells the subclass hook and then the delegate. Flings and animated moves
 * share one set of animation fields: they store start, target and duration, and tick interpolates
 * between them while the display link runs. stopMotion ends either kind, so a new drag or wheel
 * step starts from where the content is at that moment.
 */
#include "ui/ScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "ui/Animation.hpp"
#include "ui/Clock.hpp"
#include "ui/Ticker.hpp"

namespace ui {

void ScrollView::setup() {
    setClipsToBounds(true);
    // The view owns the recognizer and so its closures; a strong pointer here would keep the view
    // alive forever. The view must already be held by a shared_ptr for the weak one to work.
    std::weak_ptr<View> weak = weak_from_this();
    m_pan = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
            self->handlePan(static_cast<PanGestureRecognizer&>(g));
    });
    m_pan->shouldBegin = [weak](GestureRecognizer&) {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        return self && self->m_scrollEnabled && (self->canScrollHorizontally() || self->canScrollVertically());
    };
    addGestureRecognizer(m_pan);
}

void ScrollView::setScrollEnabled(bool e) {
    m_scrollEnabled = e;
    if (!e)
        stopMotion();
}

void ScrollView::setContentSize(const Size& size) {
    m_contentSize = size;
    setNeedsLayout();
}

Point ScrollView::minimumOffset() const { return { -m_inset.left, -m_inset.top }; }

// Content 1000 high in a 400-point view with insets of 10 above and 20 below scrolls from -10 to
// 620. Content that fits gets the minimum as its maximum, which keeps the range valid for
// std::clamp.
Point ScrollView::maximumOffset() const {
    Size b = bounds().size;
    Point lo = minimumOffset();
    return { std::max(lo.x, m_contentSize.width + m_inset.right - b.width), std::max(lo.y, m_contentSize.height + m_inset.bottom - b.height) };
}

bool ScrollView::canScrollHorizontally() const { return m_alwaysHorizontal || maximumOffset().x > minimumOffset().x; }
bool ScrollView::canScrollVertically() const { return m_alwaysVertical || maximumOffset().y > minimumOffset().y; }

Point ScrollView::clampOffset(Point p) const {
    Point lo = minimumOffset(), hi = maximumOffset();
    return { std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y) };
}

Point ScrollView::rubberBand(Point p) const {
    Point c = clampOffset(p);
    if (!m_bounces)
        return c;
    // Beyond the edges the content follows the finger at half the distance.
    return { c.x + (p.x - c.x) * 0.5, c.y + (p.y - c.y) * 0.5 };
}

void ScrollView::notifyScroll() {
    didScroll();
    if (auto d = delegate())
        d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(const Point& offset) {
    // An unchanged offset sends no message, which also ends the recursion when a delegate sets the
    // same offset again from its callback.
    if (offset == bounds().origin)
        return;
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    setNeedsLayout();
    notifyScroll();
}

// Stops a running move even when not animated, or the next tick would overwrite the new offset.
// The target is used as given, without clamping to the content.
void ScrollView::setContentOffset(const Point& offset, bool animated) {
    stopMotion();
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    m_animating = true;
    m_animIsBounce = false;
    m_animFrom = contentOffset();
    m_animTo = offset;
    m_animStart = now();
    m_animDuration = 0.3;
    ensureLink();
}

// Moves each axis by the least that is needed: a view showing 100 to 500 goes to offset 200 for a
// rectangle from 550 to 600. If the rectangle sticks out on both sides, its leading edge wins.
void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Rect b = bounds();
    Point o = b.origin;
    if (rect.minX() < b.minX())
        o.x = rect.minX();
    else if (rect.maxX() > b.maxX())
        o.x = rect.maxX() - b.size.width;
    if (rect.minY() < b.minY())
        o.y = rect.minY();
    else if (rect.maxY() > b.maxY())
        o.y = rect.maxY() - b.size.height;
    setContentOffset(clampOffset(o), animated);
}

// The result says whether this view took the step. It is true even at an edge, where clamping
// leaves the offset unchanged.
bool ScrollView::scrollWheel(double dx, double dy) {
    if (!m_scrollEnabled)
        return false;
    // A wheel step moves 40 points; a vertical wheel scrolls a horizontal-only view sideways.
    double sx = -dx * 40, sy = -dy * 40;
    if (!canScrollVertically() && canScrollHorizontally() && sx == 0) {
        sx = sy;
        sy = 0;
    }
    if (!canScrollHorizontally())
        sx = 0;
    if (!canScrollVertically())
        sy = 0;
    if (sx == 0 && sy == 0)
        return false;
    stopMotion();
    Point o = contentOffset();
    setContentOffset(clampOffset({ o.x + sx, o.y + sy }));
    return true;
}

void ScrollView::stopMotion() {
    // A touch that stops a fling ends it without the end-of-deceleration message.
    m_decelerating = false;
    m_animating = false;
    if (m_link)
        m_link->setPaused(true);
}

// The link is made on the first move and then only paused and resumed. Its closure holds the view
// weakly because the view owns the link.
void ScrollView::ensureLink() {
    if (!m_link) {
        std::weak_ptr<View> weak = weak_from_this();
        m_link = DisplayLink::make([weak](DisplayLink&) {
            if (auto self = std::static_pointer_cast<ScrollView>(weak.lock()))
                self->tick();
        });
    }
    m_lastTick = now();
    m_link->setPaused(false);
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    switch (pan.state()) {
    case GestureState::Began: {
        stopMotion();
        m_dragging = true;
        // Later changes are measured from this offset, not added step by step, so the rubber band
        // is applied once to the whole distance.
        m_dragStart = contentOffset();
        if (auto d = delegate())
            d->scrollViewWillBeginDragging(*this);
        // The translation already made when the gesture is recognised is applied right away.
        [[fallthrough]];
    }
    case GestureState::Changed: {
        Point t = pan.translationInView(this);
        // Translation in the view's own coordinates moves with the offset; use the window's.
        Point tw = pan.translationInView(nullptr);
        (void)t;
        // The offset moves against the finger, and an axis that cannot scroll keeps its starting
        // value.
        Point p { m_dragStart.x - (canScrollHorizontally() ? tw.x : 0), m_dragStart.y - (canScrollVertically() ? tw.y : 0) };
        setContentOffset(rubberBand(p));
        break;
    }
    case GestureState::Ended:
    // A cancelled drag also goes through the deceleration, which brings content pulled past an
    // edge back into range.
    case GestureState::Cancelled: {
        m_dragging = false;
        Point v = pan.velocityInView(nullptr);
        Point velocity { canScrollHorizontally() ? -v.x : 0, canScrollVertically() ? -v.y : 0 };
        startDeceleration(velocity);
        break;
    }
    default:
        break;
    }
}

// Chooses where the content comes to rest, lets the delegate change that, and starts the move
// there. A release with no distance left to go ends after the drag messages.
void ScrollView::startDeceleration(Point velocity) {
    Point o = contentOffset();
    Point target;
    if (m_paging) {
        Size page = bounds().size;
        auto pick = [](double offset, double v, double size, double lo, double hi) {
            if (size <= 0)
                return offset;
            double index = offset / size;
            // Above 300 points a second the page in that direction is taken, otherwise the
            // nearest. With 320-point pages and offset 400 the index is 1.25: a slow release gives
            // 320, a velocity of 500 gives 640.
            double k = v > 300 ? std::ceil(index) : v < -300 ? std::floor(index) : std::round(index);
            return std::clamp(k * size, lo, hi);
        };
        Point lo = minimumOffset(), hi = maximumOffset();
        target = { pick(o.x, velocity.x, page.width, lo.x, hi.x), pick(o.y, velocity.y, page.height, lo.y, hi.y) };
    } else {
        // Where an exponential slow-down from this velocity comes to rest.
        double k = m_rate / (1 - m_rate) / 1000;
        target = clampOffset({ o.x + velocity.x * k, o.y + velocity.y * k });
    }
    Point proposed = target;
    // The delegate's choice is used as it is, without another clamp.
    if (auto d = delegate())
        d->scrollViewWillEndDragging(*this, velocity, &proposed);
    bool moves = !(proposed == o);
    if (auto d = delegate())
        d->scrollViewDidEndDragging(*this, moves);
    if (!moves)
        return;
    if (auto d = delegate())
        d->scrollViewWillBeginDecelerating(*this);
    m_decelerating = true;
    m_animating = true;
    m_animIsBounce = true;
    m_animFrom = o;
    m_animTo = proposed;
    m_animStart = now();
    // Paging settles quickly; a free fling takes as long as the slow-down needs.
    double speed = std::hypot(velocity.x, velocity.y);
    // The time until the speed has dropped to 5 points a second: about 2.3 seconds from 500. From
    // 1000 it would be about 2.65, which the clamp below cuts to 2.5.
    double free = speed > 1 ? std::log(5 / speed) / (1000 * std::log(m_rate)) : 0.3;
    bool outside = !(clampOffset(o) == o);
    m_animDuration = (m_paging || outside) ? 0.35 : std::clamp(free, 0.25, 2.5);
    ensureLink();
}

void ScrollView::tick() {
    if (!m_animating) {
        if (m_link)
            m_link->setPaused(true);
        return;
    }
    // Progress comes from the clock, not from counting ticks, so late frames do not lengthen the
    // move.
    double t = m_animDuration > 0 ? (now() - m_animStart) / m_animDuration : 1;
    double k = curveProgress(AnimationCurve::EaseOut, t);
    // A free fling uses a cubic slow-down: halfway through the time it has covered 87.5 percent of
    // the way.
    if (m_animIsBounce && !m_paging)
        k = 1 - std::pow(1 - std::clamp(t, 0.0, 1.0), 3);
    Point p { m_animFrom.x + (m_animTo.x - m_animFrom.x) * k, m_animFrom.y + (m_animTo.y - m_animFrom.y) * k };
    // Lands exactly on the target, free of rounding, so a later comparison with it holds.
    if (t >= 1)
        p = m_animTo;
    setContentOffset(p);
    if (t >= 1) {
        // The move is closed before the delegate hears of it, so a new animated offset started
        // from the callback is not paused again here.
        m_animating = false;
        if (m_link)
            m_link->setPaused(true);
        if (m_decelerating) {
            m_decelerating = false;
            if (auto d = delegate())
                d->scrollViewDidEndDecelerating(*this);
        } else if (auto d = delegate()) {
            d->scrollViewDidEndScrollingAnimation(*this);
        }
    }
}

}  // namespace ui
