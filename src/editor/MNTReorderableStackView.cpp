/*
 * Lays items out in a line and runs the long-press drag that reorders them. A press hides the real
 * item and floats a picture of it in the container; as the finger moves, the hidden item is moved
 * through m_arranged one neighbour at a time, so the order is already final when the finger lifts.
 * The picture then springs to the item's frame, and only after that does the delegate hear that
 * the drag ended. m_reordering admits one drag at a time, while m_actualView and m_temporaryView
 * pair the hidden item with its picture.
 */
#include "editor/MNTReorderableStackView.hpp"

#include <algorithm>

#include "ui/Animation.hpp"
#include "ui/Render.hpp"
#include "ui/Window.hpp"

std::shared_ptr<MNTReorderableStackView> MNTReorderableStackView::initWithFrame(const ui::Rect& frame) {
    return ui::View::make<MNTReorderableStackView>(frame);
}

// Falls back to the window when no container was set or it has gone. The result is null when the
// row is in no window either, and handleLongPress then ignores the press.
ui::View* MNTReorderableStackView::containerView() const {
    if (auto c = m_container.lock())
        return c.get();
    return window();
}

// Reaches the recognizers already attached, and is remembered for items added later.
void MNTReorderableStackView::setLongPressMinimumPressDuration(double d) {
    m_pressDuration = d;
    for (auto& r : m_longPresses)
        r->setMinimumPressDuration(d);
}

// Null items are skipped. The long press depends on the setting at this moment: turning reordering
// on later does not make items already in the row draggable.
void MNTReorderableStackView::addArrangedSubview(const std::shared_ptr<ui::View>& item) {
    if (!item)
        return;
    m_arranged.push_back(item);
    addSubview(item);
    if (m_reorderingEnabled) {
        std::weak_ptr<View> weak = weak_from_this();
        auto press = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            if (auto me = std::static_pointer_cast<MNTReorderableStackView>(weak.lock()))
                me->handleLongPress(static_cast<ui::LongPressGestureRecognizer&>(g));
        });
        press->setMinimumPressDuration(m_pressDuration);
        // Only one drag at a time.
        press->shouldBegin = [weak](ui::GestureRecognizer&) {
            auto me = std::static_pointer_cast<MNTReorderableStackView>(weak.lock());
            return me && !me->m_reordering;
        };
        item->addGestureRecognizer(press);
        m_longPresses.push_back(press);
    }
    layoutArrangedSubviews();
}

// Takes off only the long presses this row attached; recognizers added by others stay on the
// items.
void MNTReorderableStackView::removeAllArrangedSubviews() {
    for (auto& item : m_arranged) {
        for (auto& r : m_longPresses)
            if (r->view() == item.get())
                item->removeGestureRecognizer(r.get());
        item->removeFromSuperview();
    }
    m_arranged.clear();
    m_longPresses.clear();
}

// Spaces count only between items: three items 60 wide give 180 + 2 * 10 = 200, and an empty row
// gives 0.
double MNTReorderableStackView::arrangedWidth() const {
    double w = 0;
    for (auto& item : m_arranged)
        w += item->sizeThatFits({}).width;
    if (m_arranged.size() > 1)
        w += kSpacing * static_cast<double>(m_arranged.size() - 1);
    return w;
}

void MNTReorderableStackView::layoutArrangedSubviews() {
    double x = 0, h = bounds().size.height;
    for (auto& item : m_arranged) {
        ui::Size s = item->sizeThatFits({});
        // Bounds and centre, so that a scale on the item stays about its centre.
        item->setBounds(ui::Rect::make(0, 0, s.width, s.height));
        item->setCenter({ x + s.width / 2, h / 2 });
        x += s.width + kSpacing;
    }
}

// Gives the row's size, not -1, for a view that is not in it, so callers have to compare with the
// size to detect a miss.
int32_t MNTReorderableStackView::indexOfArrangedSubview(const ui::View* view) const {
    for (size_t i = 0; i < m_arranged.size(); ++i)
        if (m_arranged[i].get() == view)
            return static_cast<int32_t>(i);
    return static_cast<int32_t>(m_arranged.size());
}

// Accepts an index equal to the size, which yields the last item. Index 0 has no predecessor and
// gives null.
std::shared_ptr<ui::View> MNTReorderableStackView::getPreviousViewInStack(int32_t index) const {
    return index > 0 && index <= static_cast<int32_t>(m_arranged.size()) ? m_arranged[static_cast<size_t>(index - 1)] : nullptr;
}

std::shared_ptr<ui::View> MNTReorderableStackView::getNextViewInStack(int32_t index) const {
    return index >= 0 && index + 1 < static_cast<int32_t>(m_arranged.size()) ? m_arranged[static_cast<size_t>(index + 1)] : nullptr;
}

// The index counts places after the item has been taken out: in A B C D, moving A to 2 gives B C A
// D, and an index of 9 is clamped to 3, the end. An item that is not in the row changes nothing.
void MNTReorderableStackView::moveArrangedSubview(const std::shared_ptr<ui::View>& item, int32_t index) {
    auto it = std::find(m_arranged.begin(), m_arranged.end(), item);
    if (it == m_arranged.end())
        return;
    m_arranged.erase(it);
    index = std::clamp<int32_t>(index, 0, static_cast<int32_t>(m_arranged.size()));
    m_arranged.insert(m_arranged.begin() + index, item);
    layoutArrangedSubviews();
}

// Dragging moves the picture by its transform and leaves center() where it was lifted, so the
// finger's travel is added here before converting to the row's coordinates.
ui::Point MNTReorderableStackView::snapshotCenterInRow(ui::View& container, ui::Point finger) const {
    ui::Point c = m_temporaryView->center();
    c.x += finger.x - m_originalPosition.x;
    c.y += finger.y - m_originalPosition.y;
    return convertPointFrom(c, &container);
}

void MNTReorderableStackView::handleLongPress(ui::LongPressGestureRecognizer& press) {
    ui::View* container = containerView();
    if (!container)
        return;
    auto state = press.state();
    if (state == ui::GestureState::Began) {
        ui::View* pressed = press.view();
        auto it = std::find_if(m_arranged.begin(), m_arranged.end(), [&](auto& v) { return v.get() == pressed; });
        if (it == m_arranged.end())
            return;
        m_reordering = true;
        m_actualView = *it;
        m_originalPosition = press.locationInView(container);
        // Shifting the origin up builds the hint offset into later movement. With a spacing of 20
        // and a press at y 300 the origin is 280, so a finger still at 300 gives a translation of
        // 20, the same as in lift, and the picture does not jump.
        m_originalPosition.y -= m_dragHintSpacing;
        m_pointForReordering = press.locationInView(this);
        m_pointForReordering.y -= m_dragHintSpacing;
        lift(*container);
        if (auto d = reorderDelegate())
            d->reorderableStackViewBeganReorderingWithView(*this, *m_actualView, indexOfArrangedSubview(m_actualView.get()));
        return;
    }
    if (!m_reordering || !m_actualView || !m_temporaryView)
        return;
    if (state == ui::GestureState::Changed) {
        ui::Point p = press.locationInView(container);
        m_temporaryView->setTransform(ui::AffineTransform::makeScale(m_temporaryViewScale, m_temporaryViewScale)
                                          .concat(ui::AffineTransform::makeTranslation(p.x - m_originalPosition.x, p.y - m_originalPosition.y)));
        double m = snapshotCenterInRow(*container, p).x;
        int32_t i = indexOfArrangedSubview(m_actualView.get());
        if (auto d = reorderDelegate())
            d->reorderableStackViewDraggedViewWithLocation(*this, *m_temporaryView, p);
        std::shared_ptr<ui::View> neighbour;
        int32_t to = i;
        // With items 60 wide, the centres are 30, 100 and 170. Dragging the first one swaps it
        // once the picture's centre passes 100; its neighbour then sits at 30, so swapping back
        // takes a move below 30 and the two do not flicker around one point. One event moves the
        // item by one place at most.
        if (m > m_pointForReordering.x) {
            if (auto next = getNextViewInStack(i); next && m > next->center().x) {
                neighbour = next;
                to = i + 1;
            }
        } else if (auto previous = getPreviousViewInStack(i); previous && m < previous->center().x) {
            neighbour = previous;
            to = i - 1;
        }
        if (!neighbour)
            return;
        auto item = m_actualView;
        std::weak_ptr<View> weak = weak_from_this();
        ui::Animator::animate(0.2, [weak, item, to] {
            if (auto me = std::static_pointer_cast<MNTReorderableStackView>(weak.lock()))
                me->moveArrangedSubview(item, to);
        });
        // From here on, left and right are judged from the item's new centre instead of the point
        // first pressed.
        m_pointForReordering.x = m_actualView->center().x;
        return;
    }
    // A cancelled or failed press lands just like a finished one: the item keeps the place it has
    // reached. The frame is measured again because swaps have moved the item since lift.
    if (state == ui::GestureState::Ended || state == ui::GestureState::Cancelled || state == ui::GestureState::Failed) {
        m_finalReorderFrame = convertRectTo(m_actualView->frame(), container);
        drop(*container);
        m_reordering = false;
    }
}

void MNTReorderableStackView::lift(ui::View& container) {
    setClipsToBounds(m_clipsWhileReordering);
    // The picture has to be taken before the item's alpha drops to 0. Alpha is used rather than
    // removal so that the item still holds its gap in the row.
    auto picture = ui::snapshotView(*m_actualView, ui::Screen::main().scale);
    m_temporaryView = ui::View::make<ui::ImageView>();
    m_temporaryView->setImage(picture);
    m_temporaryView->setCornerRadius(m_actualView->cornerRadius());
    m_finalReorderFrame = convertRectTo(m_actualView->frame(), &container);
    m_temporaryView->setFrame(m_finalReorderFrame);
    container.addSubview(m_temporaryView);
    m_actualView->setAlpha(0);
    auto snapshot = m_temporaryView;
    auto actual = m_actualView;
    auto items = m_arranged;
    // Copied into locals so that the animation block holds values and shared views rather than
    // this row. The lifted item is left out of the scaling, which keeps its frame at full size for
    // the landing.
    double scale = m_temporaryViewScale, lift = m_dragHintSpacing, alpha = m_temporaryViewAlpha, others = m_otherViewsScale;
    ui::Animator::animateSpring(0.4, 0, 0.8, 0, ui::AnimationOptionAllowUserInteraction | ui::AnimationOptionBeginFromCurrentState,
                                [=] {
                                    snapshot->setTransform(ui::AffineTransform::makeScale(scale, scale)
                                                               .concat(ui::AffineTransform::makeTranslation(0, lift)));
                                    snapshot->setAlpha(alpha);
                                    snapshot->setClipsToBounds(true);
                                    for (auto& item : items)
                                        if (item != actual)
                                            item->setTransform(ui::AffineTransform::makeScale(others, others));
                                });
}

// Returns at once; the work that ends the drag waits in the completion block. The caller clears
// m_reordering straight after, so a new press can begin while this picture is still landing.
void MNTReorderableStackView::drop(ui::View&) {
    auto snapshot = m_temporaryView;
    auto actual = m_actualView;
    auto items = m_arranged;
    ui::Rect target = m_finalReorderFrame;
    std::weak_ptr<View> weak = weak_from_this();
    ui::Animator::animateSpring(
        0.3, 0, 0.8, 0, ui::AnimationOptionAllowUserInteraction | ui::AnimationOptionBeginFromCurrentState,
        [=] {
            snapshot->setTransform(ui::AffineTransform::identity());
            snapshot->setFrame(target);
            snapshot->setAlpha(1);
            ui::Animator::animate(0.3, [items] {
                for (auto& item : items)
                    item->setTransform(ui::AffineTransform::identity());
            });
        },
        [weak, snapshot, actual](bool) {
            auto me = std::static_pointer_cast<MNTReorderableStackView>(weak.lock());
            if (!me)
                return;
            if (auto d = me->reorderDelegate())
                d->reorderableStackViewDidEndReorderingWithView(*me, *actual, me->indexOfArrangedSubview(actual.get()));
            snapshot->removeFromSuperview();
            // A newer drag may have put its own picture here during the landing, and that one must
            // not be cleared.
            if (me->m_temporaryView == snapshot)
                me->m_temporaryView.reset();
            actual->setAlpha(1);
            me->setClipsToBounds(!me->m_clipsWhileReordering);
        });
}
