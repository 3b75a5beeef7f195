#pragma once
// The clip strip: the project's main track (video clips and the transitions between them) as a
// row of items with an add button after it. A tap selects an item, a long press lifts it to be
// dragged to another place, and a selected video clip offers a delete button. The strip reports;
// the editor decides what the reports mean for the project.
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/MNTBaseView.hpp"
#include "editor/MNTReorderableStackScrollView.hpp"
#include "editor/MNTStackItemView.hpp"
#include "ui/Control.hpp"

class MNTAssetClip;
class MNTClip;
class MNTVideoProject;
class MNTClipListView;

class MNTClipListViewDelegate {
public:
    virtual ~MNTClipListViewDelegate() = default;
    virtual void clipListViewSelectedClip(MNTClipListView& view, const std::shared_ptr<MNTAssetClip>& clip) {}
    virtual void clipListViewTappedAddVideoClipButton(MNTClipListView& view, ui::Button& button) {}
    virtual void clipListViewTappedDeleteButtonOfClip(MNTClipListView& view, const std::shared_ptr<MNTAssetClip>& clip) {}
    virtual void clipListViewReorderedInitialIndexOfDraggedView(MNTClipListView& view, int32_t initialIndex) {}
    // Whether the add-button message is answered (the only message sent after asking).
    virtual bool respondsToTappedAddVideoClipButton() const { return true; }
};

class MNTClipListView : public MNTBaseView, public MNTReorderableStackScrollViewDelegate, public MNTStackItemViewDelegate {
public:
    using MNTBaseView::MNTBaseView;

    static std::shared_ptr<MNTClipListView> initWithVideoProject(const std::shared_ptr<MNTVideoProject>& project, const ui::Rect& frame);

    std::shared_ptr<MNTClipListViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTClipListViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTAssetClip> selectedClip() const { return m_selectedClip; }
    std::shared_ptr<MNTVideoProject> videoProject() const { return m_videoProject; }
    void setVideoProject(std::shared_ptr<MNTVideoProject> p) { m_videoProject = std::move(p); }
    MNTReorderableStackScrollView* stackScrollView() const { return m_stackScrollView.get(); }
    ui::Button* addButton() const { return m_addButton.get(); }
    // The view a dragged item moves in (the editor's view); none: the strip's window.
    void setContainerView(const std::shared_ptr<ui::View>& container);

    void reloadData();
    std::vector<std::shared_ptr<ui::View>> buildArrangedSubViewsFromVideoAndTransitionClipsArray();
    void reBuildVideoAndTransitionClipsArrayBasedOnTheStackViewSubViews();
    std::shared_ptr<MNTStackItemView> getStackItemViewOfClip(const std::shared_ptr<MNTClip>& clip) const;
    void selectItemForClip(const std::shared_ptr<MNTAssetClip>& clip);
    void deselectAllItems();
    void readjustContentSize();
    void invalidate();
    void setWidth(double width);
    void setFrame(const ui::Rect& frame) override;
    void setTransitionClipThumbnailImage(const ui::Image& image);
    void showInstructionLabelForClip(const std::shared_ptr<MNTClip>& clip);
    void showInstructionLabelForFirstClip();
    void scrollToFooterView();

    void reorderableStackScrollViewDidSelectViewAtIndex(MNTReorderableStackScrollView& scrollView, ui::View& item, int32_t index) override;
    void reorderableStackScrollViewReOrderedViewsInitialIndexOfDraggedView(MNTReorderableStackScrollView& scrollView,
                                                                            const std::vector<std::shared_ptr<ui::View>>* views,
                                                                            int32_t initialIndex) override;
    void stackItemViewTappedDeleteButton(MNTStackItemView& item) override;

private:
    std::vector<std::shared_ptr<MNTStackItemView>> items() const;

    std::weak_ptr<MNTClipListViewDelegate> m_delegate;
    std::shared_ptr<MNTAssetClip> m_selectedClip;
    std::shared_ptr<MNTVideoProject> m_videoProject;
    std::shared_ptr<MNTReorderableStackScrollView> m_stackScrollView;
    std::shared_ptr<ui::Button> m_addButton;
};
