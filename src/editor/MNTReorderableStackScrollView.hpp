/*
 * Declares the scroll view that is both owner and reorder delegate of its row, and the interface
 * through which it reports selection and reordering outward. Instances are meant to come from
 * initWithFrame, since the row and the display link exist only after it has run, and most methods
 * use them without a check. The drag fields are written by the three reorder callbacks and read by
 * the display link callback.
 */
#pragma once
// The clip strip's scroll view: the reorderable row, the add button after it, and the 3-points-
// a-frame scroll while a dragged item is held near either edge.
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/MNTReorderableStackView.hpp"
#include "ui/ScrollView.hpp"
#include "ui/Ticker.hpp"

class MNTReorderableStackScrollView;

class MNTReorderableStackScrollViewDelegate {
public:
    virtual ~MNTReorderableStackScrollViewDelegate() = default;
    virtual void reorderableStackScrollViewDidSelectViewAtIndex(MNTReorderableStackScrollView& scrollView, ui::View& item, int32_t index) = 0;
    // The views argument is always none, as the row already holds the new order.
    virtual void reorderableStackScrollViewReOrderedViewsInitialIndexOfDraggedView(MNTReorderableStackScrollView& scrollView,
                                                                                    const std::vector<std::shared_ptr<ui::View>>* views,
                                                                                    int32_t initialIndex) = 0;
};

class MNTReorderableStackScrollView : public ui::ScrollView, public MNTStackViewReorderDelegate {
public:
    using ui::ScrollView::ScrollView;
    // Serves twice: as the width of the left scrolling zone, and as the distance past either end
    // of the content at which the ticks stop scrolling.
    static constexpr double kEdgeZone = 25;
    static constexpr double kAutoScrollStep = 3;

    static std::shared_ptr<MNTReorderableStackScrollView> initWithFrame(const ui::Rect& frame,
                                                                        const std::vector<std::shared_ptr<ui::View>>& items,
                                                                        const std::shared_ptr<ui::View>& footerView);
    ~MNTReorderableStackScrollView() override;

    std::shared_ptr<MNTReorderableStackScrollViewDelegate> stackScrollViewDelegate() const { return m_delegate.lock(); }
    void setStackScrollViewDelegate(const std::shared_ptr<MNTReorderableStackScrollViewDelegate>& d) { m_delegate = d; }
    MNTReorderableStackView* stackView() const { return m_stackView.get(); }
    ui::View* footerView() const { return m_footerView.get(); }
    ui::View* draggedView() const { return m_draggedView.get(); }
    int32_t initialIndexOfDraggedView() const { return m_initialIndex; }
    int32_t finalIndexOfDraggedView() const { return m_finalIndex; }
    ui::Point dragLocation() const { return m_dragLocation; }
    ui::DisplayLink* displayLink() const { return m_displayLink.get(); }
    // The view the dragged picture moves in.
    void setContainerView(const std::shared_ptr<ui::View>& container) { m_stackView->setContainerView(container); }

    std::vector<std::shared_ptr<ui::View>> arrangedSubViews() const { return m_stackView->arrangedSubviews(); }
    void setArrangedSubViews(const std::vector<std::shared_ptr<ui::View>>& items);
    // Needed again whenever an item's or the footer's width changes, since the content size is
    // worked out only here.
    void readjustContentSize();
    void deselectAllArrangedSubViews();
    void selectArrangedSubView(ui::View& item);
    void invalidate();
    void tappedArrangedSubView(ui::GestureRecognizer& tap);
    void displayLinkCallback(ui::DisplayLink& link);

    void reorderableStackViewBeganReorderingWithView(MNTReorderableStackView& row, ui::View& item, int32_t index) override;
    void reorderableStackViewDraggedViewWithLocation(MNTReorderableStackView& row, ui::View& snapshot, ui::Point location) override;
    void reorderableStackViewDidEndReorderingWithView(MNTReorderableStackView& row, ui::View& item, int32_t index) override;

private:
    // Held weakly, so the delegate's lifetime is its owner's concern; once it has gone, taps and
    // reorders are reported to nobody.
    std::weak_ptr<MNTReorderableStackScrollViewDelegate> m_delegate;
    std::shared_ptr<MNTReorderableStackView> m_stackView;
    std::shared_ptr<ui::View> m_footerView;
    // The item itself when a drag begins, then its floating picture from the first movement on,
    // and null after landing. A null here makes the ticks do nothing.
    std::shared_ptr<ui::View> m_draggedView;
    std::shared_ptr<ui::DisplayLink> m_displayLink;
    // Where the drag began; a refused transition is sent back to this index.
    int32_t m_initialIndex { 0 };
    // Set before the delegate hears of a reorder, so it can be read from inside that call.
    int32_t m_finalIndex { 0 };
    // The starting x of 25 is not below kEdgeZone, so it lies just outside the left zone.
    ui::Point m_dragLocation { 25, 25 };
};
