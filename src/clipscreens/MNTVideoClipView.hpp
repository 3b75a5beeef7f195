#pragma once
// The clip edit screen's canvas pieces: the transparent crop frame the user pinches and drags
// (its bounds stay the crop size of the opening; gestures change its transform and centre), and
// the canvas that holds it over the preview and hands it every touch.
#include "editor/MNTBaseView.hpp"

class MNTVideoClipView : public MNTBaseView {
public:
    using MNTBaseView::MNTBaseView;
};

class MNTVideoPlayerContainerView : public MNTBaseView {
public:
    using MNTBaseView::MNTBaseView;
    // The top-most crop frame among the subviews, wherever the touch is; none while the
    // container clips, is hidden or is transparent.
    ui::View* hitTest(const ui::Point& point, const ui::Event* event) override;
};
