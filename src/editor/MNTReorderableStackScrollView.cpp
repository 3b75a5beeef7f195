/*
 * Joins a scroll view to a reorderable row and an optional footer, and turns taps and drags on the
 * row's items into delegate calls. Building sets up the row first, then the display link, then the
 * items, and setting the items ends by measuring the content again. A drag arrives from the row as
 * began, dragged and ended calls that record the dragged view, its location and its first index.
 * The display link reads the view and location to scroll at the edges, and the ended call decides
 * whether the new order stands.
 */
#include "editor/MNTReorderableStackScrollView.hpp"

#include "editor/MNTStackItemView.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "ui/Animation.hpp"

std::shared_ptr<MNTReorderableStackScrollView> MNTReorderableStackScrollView::initWithFrame(const ui::Rect& frame,
                                                                                          const std::vector<std::shared_ptr<ui::View>>& items,
                                                                                          const std::shared_ptr<ui::View>& footerView) {
    auto sv = ui::View::make<MNTReorderableStackScrollView>(frame);
    sv->setBackgroundColor(ui::Color::clear());
    sv->setClipsToBounds(false);
    sv->setUserInteractionEnabled(true);
    sv->setAlwaysBounceHorizontal(true);
    sv->m_stackView = MNTReorderableStackView::initWithFrame(ui::Rect::make(5, 0, frame.size.width, frame.size.height));
    // This pointer shares sv's ownership count under the delegate type. The row stores it weakly,
    // so the row and the scroll view that owns it do not keep each other alive.
    sv->m_stackView->setReorderDelegate(std::shared_ptr<MNTStackViewReorderDelegate>(sv, static_cast<MNTStackViewReorderDelegate*>(sv.get())));
    // Has to be on before the items are added, because the row attaches a long press only inside
    // addArrangedSubview and only while this is set.
    sv->m_stackView->setReorderingEnabled(true);
    sv->m_stackView->setClipsToBounds(false);
    sv->addSubview(sv->m_stackView);
    sv->m_footerView = footerView;
    if (footerView) {
        ui::Rect f = footerView->frame();
        f.origin.y = (frame.size.height - f.size.height) / 2;
        footerView->setFrame(f);
        sv->addSubview(footerView);
    }
    std::weak_ptr<View> weak = sv;
    // Ticks while an item is dragged.
    sv->m_displayLink = ui::DisplayLink::make([weak](ui::DisplayLink& link) {
        if (auto me = std::static_pointer_cast<MNTReorderableStackScrollView>(weak.lock()))
            me->displayLinkCallback(link);
    });
    sv->setArrangedSubViews(items);
    return sv;
}

MNTReorderableStackScrollView::~MNTReorderableStackScrollView() {
    if (m_displayLink)
        m_displayLink->invalidate();
}

// Strips every recognizer from the outgoing items, not just the taps added here, so an item that
// is passed in again does not end up reporting one tap twice. The entries of items must not be
// null, since they are used before the row's own null check.
void MNTReorderableStackScrollView::setArrangedSubViews(const std::vector<std::shared_ptr<ui::View>>& items) {
    for (auto& old : m_stackView->arrangedSubviews())
        while (!old->gestureRecognizers().empty())
            old->removeGestureRecognizer(old->gestureRecognizers().front().get());
    m_stackView->removeAllArrangedSubviews();
    std::weak_ptr<View> weak = weak_from_this();
    for (auto& item : items) {
        item->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            if (auto me = std::static_pointer_cast<MNTReorderableStackScrollView>(weak.lock()))
                me->tappedArrangedSubView(g);
        }));
        m_stackView->addArrangedSubview(item);
    }
    readjustContentSize();
}

// Widths are read afresh from the items. With a row 300 wide and a footer 40 wide, the footer goes
// to x 320 and the content becomes 300 + 40 + 20 = 360, ending exactly at the footer's right edge.
// Without a footer the content is 320.
void MNTReorderableStackScrollView::readjustContentSize() {
    double w = m_stackView->arrangedWidth();
    double spacing = MNTReorderableStackView::kSpacing;
    ui::Rect row = m_stackView->frame();
    row.size.width = w;
    m_stackView->setFrame(row);
    m_stackView->layoutArrangedSubviews();
    double footerWidth = 0;
    if (m_footerView) {
        ui::Rect f = m_footerView->frame();
        f.origin.x = w + spacing + spacing;
        m_footerView->setFrame(f);
        footerWidth = f.size.width;
    }
    setContentSize({ w + footerWidth + 2 * spacing, bounds().size.height });
}

void MNTReorderableStackScrollView::deselectAllArrangedSubViews() {
    for (auto& item : m_stackView->arrangedSubviews())
        if (auto* s = dynamic_cast<MNTStackItemView*>(item.get()))
            s->setSelected(false);
}

// Adds to the selection without clearing it and without telling the delegate, unlike a tap. The
// negative inset widens the target so that 10 points beside the item scroll into view with it.
void MNTReorderableStackScrollView::selectArrangedSubView(ui::View& item) {
    if (auto* s = dynamic_cast<MNTStackItemView*>(&item))
        s->setSelected(true);
    ui::Rect f = m_stackView->convertRectTo(item.frame(), this);
    scrollRectToVisible(f.insetBy(-10, 0), true);
}

void MNTReorderableStackScrollView::invalidate() { m_displayLink->invalidate(); }

void MNTReorderableStackScrollView::tappedArrangedSubView(ui::GestureRecognizer& tap) {
    if (tap.state() != ui::GestureState::Ended || !tap.view())
        return;
    ui::View& item = *tap.view();
    deselectAllArrangedSubViews();
    if (auto* s = dynamic_cast<MNTStackItemView*>(&item))
        s->setSelected(true);
    // Called after the selection has changed, so the delegate already sees the tapped item as the
    // selected one.
    if (auto d = stackScrollViewDelegate())
        d->reorderableStackScrollViewDidSelectViewAtIndex(*this, item, m_stackView->indexOfArrangedSubview(&item));
}

// Moves the offset one step per tick, and the limits let it run slightly past the content. Going
// left from 0 it reaches -24, which is still above -25, so one more step stops it at -27. Going
// right, the zone is as wide as the dragged view rather than kEdgeZone.
void MNTReorderableStackScrollView::displayLinkCallback(ui::DisplayLink&) {
    if (!m_draggedView)
        return;
    double x = m_dragLocation.x;
    ui::Point o = contentOffset();
    if (x < kEdgeZone && o.x > -kEdgeZone) {
        setContentOffset({ o.x - kAutoScrollStep, 0 });
    } else if (x > bounds().size.width - m_draggedView->frame().size.width &&
               o.x + bounds().size.width < contentSize().width + kEdgeZone) {
        setContentOffset({ o.x + kAutoScrollStep, 0 });
    }
}

void MNTReorderableStackScrollView::reorderableStackViewBeganReorderingWithView(MNTReorderableStackView&, ui::View& item, int32_t index) {
    deselectAllArrangedSubViews();
    m_draggedView = item.shared();
    m_initialIndex = index;
    m_displayLink->setPaused(false);
}

void MNTReorderableStackScrollView::reorderableStackViewDraggedViewWithLocation(MNTReorderableStackView&, ui::View& snapshot, ui::Point location) {
    m_draggedView = snapshot.shared();
    m_dragLocation = location;
}

// Arrives once the picture has landed, with the row already in its new order. Items that carry no
// transition clip may rest anywhere; in a row of five, a transition that needs two neighbours is
// refused at index 0 and at index 4.
void MNTReorderableStackScrollView::reorderableStackViewDidEndReorderingWithView(MNTReorderableStackView& row, ui::View& item, int32_t index) {
    m_draggedView.reset();
    m_displayLink->setPaused(true);
    m_finalIndex = index;
    std::shared_ptr<MNTTransition> transition;
    if (auto* s = dynamic_cast<MNTStackItemView*>(&item))
        if (auto clip = std::dynamic_pointer_cast<MNTTransitionClip>(s->dataObject()))
            transition = clip->transition();
    int32_t last = static_cast<int32_t>(row.arrangedSubviews().size()) - 1;
    if (transition && transition->needsToBeBetweenTwoVideoClips() && (index == 0 || index == last)) {
        // A transition needs a clip on each side: it goes back, and nobody is told.
        auto shared = item.shared();
        int32_t back = m_initialIndex;
        std::weak_ptr<View> weakRow = row.shared();
        ui::Animator::animate(0.2, 0.4, ui::AnimationOptionCurveLinear, [weakRow, shared, back] {
            if (auto r = std::static_pointer_cast<MNTReorderableStackView>(weakRow.lock()))
                r->moveArrangedSubview(shared, back);
        });
    } else if (index != m_initialIndex) {
        if (auto d = stackScrollViewDelegate())
            d->reorderableStackScrollViewReOrderedViewsInitialIndexOfDraggedView(*this, nullptr, m_initialIndex);
    }
    // Edge scrolling can leave the offset below zero, so the strip glides back to its start.
    if (contentOffset().x < 0)
        setContentOffset({ 0, 0 }, true);
}
