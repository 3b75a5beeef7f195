/*
 * Picks the touch target by type instead of position, searching backwards from the last subview,
 * which lies in front.
 */
#include "clipscreens/MNTVideoClipView.hpp"

ui::View* MNTVideoPlayerContainerView::hitTest(const ui::Point&, const ui::Event*) {
    if (clipsToBounds() || isHidden() || alpha() <= 0)
        return nullptr;
    for (auto it = subviews().rbegin(); it != subviews().rend(); ++it)
        if (auto* frame = dynamic_cast<MNTVideoClipView*>(it->get()))
            return frame;
    return nullptr;
}
