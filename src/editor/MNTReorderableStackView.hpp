#pragma once
// A horizontal row of items, 10 points apart and centred vertically, whose items can be lifted by
// a long press and dragged to another place: the lifted picture follows the finger, neighbours
// swap places as its centre passes theirs, and it lands in the item's new place.
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/GestureRecognizer.hpp"
#include "ui/ImageView.hpp"
#include "ui/View.hpp"

class MNTReorderableStackView;

class MNTStackViewReorderDelegate {
public:
    virtual ~MNTStackViewReorderDelegate() = default;
    virtual void reorderableStackViewBeganReorderingWithView(MNTReorderableStackView& row, ui::View& item, int32_t index) = 0;
    virtual void reorderableStackViewDraggedViewWithLocation(MNTReorderableStackView& row, ui::View& snapshot, ui::Point location) = 0;
    virtual void reorderableStackViewDidEndReorderingWithView(MNTReorderableStackView& row, ui::View& item, int32_t index) = 0;
};

class MNTReorderableStackView : public ui::View {
public:
    using ui::View::View;
    static constexpr double kSpacing = 10;

    static std::shared_ptr<MNTReorderableStackView> initWithFrame(const ui::Rect& frame);

    std::shared_ptr<MNTStackViewReorderDelegate> reorderDelegate() const { return m_reorderDelegate.lock(); }
    void setReorderDelegate(const std::shared_ptr<MNTStackViewReorderDelegate>& d) { m_reorderDelegate = d; }
    // The view the lifted picture moves in (the strip's container); none: this row's window.
    void setContainerView(const std::shared_ptr<ui::View>& container) { m_container = container; }
    ui::View* containerView() const;

    bool reorderingEnabled() const { return m_reorderingEnabled; }
    void setReorderingEnabled(bool e) { m_reorderingEnabled = e; }
    bool clipsToBoundsWhileReordering() const { return m_clipsWhileReordering; }
    void setClipsToBoundsWhileReordering(bool c) { m_clipsWhileReordering = c; }
    double temporaryViewScale() const { return m_temporaryViewScale; }
    void setTemporaryViewScale(double s) { m_temporaryViewScale = s; }
    double otherViewsScale() const { return m_otherViewsScale; }
    void setOtherViewsScale(double s) { m_otherViewsScale = s; }
    double temporaryViewAlpha() const { return m_temporaryViewAlpha; }
    void setTemporaryViewAlpha(double a) { m_temporaryViewAlpha = a; }
    double dragHintSpacing() const { return m_dragHintSpacing; }
    void setDragHintSpacing(double s) { m_dragHintSpacing = s; }
    double longPressMinimumPressDuration() const { return m_pressDuration; }
    void setLongPressMinimumPressDuration(double d);
    bool isReordering() const { return m_reordering; }
    ui::View* temporaryView() const { return m_temporaryView.get(); }
    ui::View* actualView() const { return m_actualView.get(); }

    const std::vector<std::shared_ptr<ui::View>>& arrangedSubviews() const { return m_arranged; }
    void addArrangedSubview(const std::shared_ptr<ui::View>& item);
    void removeAllArrangedSubviews();
    // Puts the items at their places in the row's order (inside an animation, they move there).
    void layoutArrangedSubviews();
    // The sum of the items' widths and the spaces between them.
    double arrangedWidth() const;
    int32_t indexOfArrangedSubview(const ui::View* view) const;
    std::shared_ptr<ui::View> getPreviousViewInStack(int32_t index) const;
    std::shared_ptr<ui::View> getNextViewInStack(int32_t index) const;
    // Moves an item to an index of the row.
    void moveArrangedSubview(const std::shared_ptr<ui::View>& item, int32_t index);
    void handleLongPress(ui::LongPressGestureRecognizer& press);
    void layoutSubviews() override { layoutArrangedSubviews(); }

private:
    void lift(ui::View& container);
    void drop(ui::View& container);
    ui::Point snapshotCenterInRow(ui::View& container, ui::Point finger) const;

    std::weak_ptr<MNTStackViewReorderDelegate> m_reorderDelegate;
    std::weak_ptr<ui::View> m_container;
    bool m_reorderingEnabled { false };
    bool m_clipsWhileReordering { false };
    double m_temporaryViewScale { 1.05 };
    double m_otherViewsScale { 0.97 };
    double m_temporaryViewAlpha { 0.9 };
    double m_dragHintSpacing { 0 };
    double m_pressDuration { 0.2 };
    std::vector<std::shared_ptr<ui::LongPressGestureRecognizer>> m_longPresses;
    std::vector<std::shared_ptr<ui::View>> m_arranged;
    std::shared_ptr<ui::ImageView> m_temporaryView;
    std::shared_ptr<ui::View> m_actualView;
    bool m_reordering { false };
    ui::Point m_originalPosition;
    ui::Point m_pointForReordering;
    ui::Rect m_finalReorderFrame;
};
