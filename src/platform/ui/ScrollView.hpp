/*
 * The view keeps no separate offset: contentOffset reads the bounds origin, so moving the bounds
 * is what scrolls the subviews. Settings are plain fields read when a drag, wheel step or fling
 * needs them. The dragging and decelerating flags describe user-driven motion, while an animated
 * setContentOffset sets neither.
 */
#pragma once
// A scroll view: content size, offset (its bounds origin), insets, dragging with rubber-band
// edges, deceleration after a fling, paging, animated offsets and wheel scrolling. Offsets move
// frame by frame on display-link ticks, so the delegate hears every step.
#include <memory>

#include "ui/GestureRecognizer.hpp"
#include "ui/View.hpp"

namespace ui {

// Declared by name only; a shared_ptr member does not need the full type here.
class DisplayLink;
class ScrollView;

// Receives the scroll messages; each has an empty default, so override just those needed. A drag
// sends will-begin, scroll steps, will-end and did-end; if the content still has to move, the two
// deceleration messages follow. A new touch can stop a fling, and then its final message does not
// come.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& scrollView) {}
    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) {}
    // The target offset may be changed to choose where a fling stops.
    virtual void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity, Point* targetContentOffset) {}
    // willDecelerate is false when the content already rests at its target.
    virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView) {}
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) {}
    // Sent at the end of an animated setContentOffset, not of a fling.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) {}
};

class ScrollView : public View {
public:
    using View::View;
    // Share of the speed kept per millisecond; it must stay between 0 and 1, both excluded,
    // because the fling formulas divide by 1 - rate and by its logarithm.
    static constexpr double kDecelerationRateNormal = 0.998;
    static constexpr double kDecelerationRateFast = 0.99;

    Size contentSize() const { return m_contentSize; }
    void setContentSize(const Size& size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(const Point& offset);
    void setContentOffset(const Point& offset, bool animated);
    EdgeInsets contentInset() const { return m_inset; }
    void setContentInset(const EdgeInsets& inset) { m_inset = inset; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool b) { m_bounces = b; }
    void setAlwaysBounceVertical(bool b) { m_alwaysVertical = b; }
    void setAlwaysBounceHorizontal(bool b) { m_alwaysHorizontal = b; }
    bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool p) { m_paging = p; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool e);
    double decelerationRate() const { return m_rate; }
    void setDecelerationRate(double r) { m_rate = r; }
    void setShowsHorizontalScrollIndicator(bool) {}
    void setShowsVerticalScrollIndicator(bool) {}
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    bool isTracking() const { return m_dragging; }
    void setDelegate(const std::shared_ptr<ScrollViewDelegate>& d) { m_delegate = d; }
    // Held weakly, so someone else must keep the delegate alive; null once it is gone.
    std::shared_ptr<ScrollViewDelegate> delegate() const { return m_delegate.lock(); }
    PanGestureRecognizer* panGestureRecognizer() const { return m_pan.get(); }

    // The offsets the content may rest at.
    Point minimumOffset() const;
    // Not below minimumOffset, even for content smaller than the view.
    Point maximumOffset() const;
    void scrollRectToVisible(const Rect& rect, bool animated);
    bool scrollWheel(double dx, double dy) override;

protected:
    void setup() override;
    // Hook for subclasses, called on each offset change before the delegate.
    virtual void didScroll() {}

private:
    void handlePan(PanGestureRecognizer& pan);
    void startDeceleration(Point velocity);
    void tick();
    void stopMotion();
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    Point clampOffset(Point p) const;
    Point rubberBand(Point p) const;
    void ensureLink();
    void notifyScroll();

    Size m_contentSize;
    EdgeInsets m_inset;
    bool m_bounces { true };
    bool m_alwaysVertical { false };
    bool m_alwaysHorizontal { false };
    bool m_paging { false };
    bool m_scrollEnabled { true };
    double m_rate { kDecelerationRateNormal };
    bool m_dragging { false };
    bool m_decelerating { false };
    // Offset at the start of the drag, from which the finger's translation is subtracted.
    Point m_dragStart;
    Point m_velocity;
    double m_lastTick { 0 };
    // An animated move to a target offset.
    bool m_animating { false };
    Point m_animFrom, m_animTo;
    double m_animStart { 0 }, m_animDuration { 0 };
    // Set for flings and unset for animated offsets; tick picks the slow-down curve by it.
    bool m_animIsBounce { false };
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::shared_ptr<DisplayLink> m_link;
    std::weak_ptr<ScrollViewDelegate> m_delegate;
};

}  // namespace ui
