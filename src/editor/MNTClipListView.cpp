/*
 * Shows a project's video and transition clips as a strip of reorderable items with an add button
 * as its footer. Data runs both ways: the builder makes one item per clip in project order, and
 * after a drag the order of the items is written back to the project. Selections, reorders,
 * deletions and taps on the add button go on to the delegate. Selection by index relies on the
 * strip and the project having the same order, and m_selectedClip is shared by the selection,
 * reload and thumbnail methods.
 */
#include "editor/MNTClipListView.hpp"

#include <algorithm>

#include "editor/MNTAppStyle.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"

std::shared_ptr<MNTClipListView> MNTClipListView::initWithVideoProject(const std::shared_ptr<MNTVideoProject>& project, const ui::Rect& frame) {
    auto view = ui::View::make<MNTClipListView>(frame);
    // Must come before the items are built, since the builder returns an empty list without a
    // project.
    view->m_videoProject = project;
    auto items = view->buildArrangedSubViewsFromVideoAndTransitionClipsArray();

    auto button = ui::View::make<ui::Button>(ui::Rect::make(0, 0, 60, 60));
    button->setCornerRadius(8);
    button->setClipsToBounds(false);
    button->setBackgroundColor(ui::withAlpha(mntstyle::appColor(3), 0.25));
    button->setBackgroundImage(ui::imageNamed("5"));
    button->titleLabel()->setFont(mntstyle::appFont(14));
    button->titleLabel()->setNumberOfLines(0);
    button->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
    button->setTitleColor(mntstyle::appColor(1));
    button->setTestId("clipStrip.add");
    // The view owns the button and the button owns this handler, so a strong capture would form a
    // cycle and neither would be freed.
    std::weak_ptr<View> weak = view;
    button->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control& c) {
        auto me = std::static_pointer_cast<MNTClipListView>(weak.lock());
        if (!me)
            return;
        if (auto d = me->delegate(); d && d->respondsToTappedAddVideoClipButton())
            d->clipListViewTappedAddVideoClipButton(*me, static_cast<ui::Button&>(c));
    });
    view->m_addButton = button;

    view->m_stackScrollView =
        MNTReorderableStackScrollView::initWithFrame(ui::Rect::make(0, 0, frame.size.width, frame.size.height), items, button);
    // The pointer shares ownership with the view but points at its delegate base, so no separate
    // delegate object is needed. This requires a view already held by a shared_ptr, one reason for
    // building it in a factory and not in the constructor.
    view->m_stackScrollView->setStackScrollViewDelegate(
        std::shared_ptr<MNTReorderableStackScrollViewDelegate>(view, static_cast<MNTReorderableStackScrollViewDelegate*>(view.get())));
    view->addSubview(view->m_stackScrollView);
    return view;
}

void MNTClipListView::setContainerView(const std::shared_ptr<ui::View>& container) { m_stackScrollView->setContainerView(container); }

std::vector<std::shared_ptr<ui::View>> MNTClipListView::buildArrangedSubViewsFromVideoAndTransitionClipsArray() {
    std::vector<std::shared_ptr<ui::View>> out;
    if (!m_videoProject)
        return out;
    auto me = std::static_pointer_cast<MNTClipListView>(shared());
    auto itemDelegate = std::shared_ptr<MNTStackItemViewDelegate>(me, static_cast<MNTStackItemViewDelegate*>(this));
    for (auto& clip : m_videoProject->videoAndTransitionClips()) {
        auto item = MNTStackItemView::init();
        item->setDataObject(clip);
        item->setDelegate(itemDelegate);
        item->setTestId("clipStrip.item");
        // Transitions get a 40 by 40 item with a 20 by 20 image, all other clips a 60 by 60 item
        // filled by its image.
        if (clip->type() == MNTClipTypeTransition) {
            item->setSize(40, 40);
            item->setImageSize(20, 20);
            // The static cast rests on the type test above, so a clip reporting the transition
            // type has to be an MNTTransitionClip.
            auto transition = std::static_pointer_cast<MNTTransitionClip>(clip)->transition();
            item->setBounds(ui::Rect::make(0, 0, 40, 40));
            item->setImage(transition ? ui::imageNamed(transition->imageName()) : nullptr);
        } else {
            item->setSize(60, 60);
            item->setImageSize(60, 60);
            item->setBounds(ui::Rect::make(0, 0, 60, 60));
            // Checked at run time because a clip that is not a transition need not be a video
            // clip; such a clip gets a null image.
            auto video = std::dynamic_pointer_cast<MNTVideoClip>(clip);
            item->setImage(video ? video->thumbnailImage() : nullptr);
        }
        item->setSelected(false);
        out.push_back(item);
    }
    return out;
}

std::vector<std::shared_ptr<MNTStackItemView>> MNTClipListView::items() const {
    std::vector<std::shared_ptr<MNTStackItemView>> out;
    for (auto& v : m_stackScrollView->arrangedSubViews())
        if (auto item = std::dynamic_pointer_cast<MNTStackItemView>(v))
            out.push_back(item);
    return out;
}

void MNTClipListView::reloadData() {
    // Replaces the items with new, unselected ones, so pointers to earlier items no longer belong
    // to the strip.
    m_stackScrollView->setArrangedSubViews(buildArrangedSubViewsFromVideoAndTransitionClipsArray());
    // A selection whose clip left the main track would point at a deleted clip.
    if (m_selectedClip && m_videoProject) {
        auto clips = m_videoProject->videoAndTransitionClips();
        if (std::find(clips.begin(), clips.end(), std::static_pointer_cast<MNTClip>(m_selectedClip)) == clips.end())
            m_selectedClip.reset();
    }
}

// Makes the strip's order the project's order: items dragged from A, T, B to B, A, T are stored as
// B, A, T. Items without a clip are left out.
void MNTClipListView::reBuildVideoAndTransitionClipsArrayBasedOnTheStackViewSubViews() {
    if (!m_videoProject)
        return;
    std::vector<std::shared_ptr<MNTClip>> clips;
    for (auto& item : items())
        if (item->dataObject())
            clips.push_back(item->dataObject());
    m_videoProject->setVideoAndTransitionClips(std::move(clips));
}

// Compares pointers, not contents, so two clips with equal settings remain distinct. Returns null
// when the strip has no item for the clip.
std::shared_ptr<MNTStackItemView> MNTClipListView::getStackItemViewOfClip(const std::shared_ptr<MNTClip>& clip) const {
    for (auto& item : items())
        if (item->dataObject() == clip)
            return item;
    return nullptr;
}

void MNTClipListView::selectItemForClip(const std::shared_ptr<MNTAssetClip>& clip) {
    deselectAllItems();
    // Kept even when no item is found, for instance if the clip is not in the strip until the next
    // reload.
    m_selectedClip = clip;
    if (auto item = getStackItemViewOfClip(clip))
        m_stackScrollView->selectArrangedSubView(*item);
}

void MNTClipListView::deselectAllItems() { m_stackScrollView->deselectAllArrangedSubViews(); }
void MNTClipListView::readjustContentSize() { m_stackScrollView->readjustContentSize(); }
void MNTClipListView::invalidate() { m_stackScrollView->invalidate(); }

// Resizes the inner scroll view only, then its content; setFrame instead changes this view too and
// leaves the content size to a separate readjustContentSize call.
void MNTClipListView::setWidth(double width) {
    ui::Rect f = m_stackScrollView->frame();
    f.size.width = width;
    m_stackScrollView->setFrame(f);
    readjustContentSize();
}

void MNTClipListView::setFrame(const ui::Rect& frame) {
    MNTBaseView::setFrame(frame);
    // The scroll view exists only once the factory has made it, so a frame set earlier must stop
    // here.
    if (!m_stackScrollView)
        return;
    ui::Rect f = m_stackScrollView->frame();
    f.size.width = frame.size.width;
    m_stackScrollView->setFrame(f);
}

void MNTClipListView::setTransitionClipThumbnailImage(const ui::Image& image) {
    // The target is the item of m_selectedClip, so the transition has to be selected before its
    // image is set. With no selection the lookup finds none of the items built here.
    if (auto item = getStackItemViewOfClip(m_selectedClip))
        item->setImage(image);
}

void MNTClipListView::showInstructionLabelForClip(const std::shared_ptr<MNTClip>& clip) {
    for (auto& item : items())
        if (item->dataObject() && item->dataObject()->type() == MNTClipTypeVideo)
            item->setShowsInstructionText(item->dataObject() == clip);
}

void MNTClipListView::showInstructionLabelForFirstClip() {
    // For a transition, V1 and V2 in that order, V1 gets true and V2 false, while the transition
    // is passed over.
    bool first = true;
    for (auto& item : items())
        if (item->dataObject() && item->dataObject()->type() == MNTClipTypeVideo) {
            item->setShowsInstructionText(first);
            first = false;
        }
}

void MNTClipListView::scrollToFooterView() { m_stackScrollView->scrollRectToVisible(m_addButton->frame(), true); }

void MNTClipListView::reorderableStackScrollViewDidSelectViewAtIndex(MNTReorderableStackScrollView&, ui::View&, int32_t index) {
    if (!m_videoProject)
        return;
    auto clips = m_videoProject->videoAndTransitionClips();
    // The index comes from the strip but is used on the project's list, so it is checked against
    // that list's size.
    if (index < 0 || static_cast<size_t>(index) >= clips.size())
        return;
    // Becomes null for a clip that is not an MNTAssetClip, and the delegate is then called with
    // null.
    m_selectedClip = std::dynamic_pointer_cast<MNTAssetClip>(clips[static_cast<size_t>(index)]);
    if (auto d = delegate())
        d->clipListViewSelectedClip(*this, m_selectedClip);
}

void MNTClipListView::reorderableStackScrollViewReOrderedViewsInitialIndexOfDraggedView(MNTReorderableStackScrollView&,
                                                                                         const std::vector<std::shared_ptr<ui::View>>*,
                                                                                         int32_t initialIndex) {
    // Written back first, so the delegate already finds the new order in the project; the index it
    // receives is the dragged view's place before the move.
    reBuildVideoAndTransitionClipsArrayBasedOnTheStackViewSubViews();
    if (auto d = delegate())
        d->clipListViewReorderedInitialIndexOfDraggedView(*this, initialIndex);
}

void MNTClipListView::stackItemViewTappedDeleteButton(MNTStackItemView& item) {
    // The item is not removed here: the delegate decides, and the strip drops the clip at a
    // reloadData after it has left the project.
    if (auto d = delegate())
        d->clipListViewTappedDeleteButtonOfClip(*this, std::dynamic_pointer_cast<MNTAssetClip>(item.dataObject()));
}
