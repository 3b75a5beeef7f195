#include "panels/MNTOverlaysView.hpp"

std::shared_ptr<MNTOverlaysView> MNTOverlaysView::initWithOverlayClip(const std::shared_ptr<MNTOverlayClip>& overlayClip) {
    auto panel = ui::View::make<MNTOverlaysView>();
    panel->m_initialOverlayClip = overlayClip;
    return panel;
}
