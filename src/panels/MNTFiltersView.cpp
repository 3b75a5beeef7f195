#include "panels/MNTFiltersView.hpp"

std::shared_ptr<MNTFiltersView> MNTFiltersView::initWithVideoFilterClip(const std::shared_ptr<MNTVideoFilterClip>& filterClip,
                                                                const std::shared_ptr<MNTVideoProject>& project) {
    auto panel = ui::View::make<MNTFiltersView>();
    panel->m_filterClip = filterClip;
    panel->m_videoProject = project;
    return panel;
}
