#pragma once
// The filters panel: chooses the project's colour filter and its strength.
// For now the panel holds what the menu gives it and its controls are still to come.
#include <cstdint>
#include <memory>
#include <optional>

#include "panels/MNTMenuToolView.hpp"
#include "ui/Color.hpp"

class MNTVideoFilter;
class MNTVideoFilterClip;
class MNTVideoProject;
class MNTFiltersView;

class MNTFiltersViewDelegate {
public:
    virtual ~MNTFiltersViewDelegate() = default;
    virtual void filtersViewSelectedFilterStrength(MNTFiltersView& panel, const std::shared_ptr<MNTVideoFilter>& filter, double strength) = 0;
    virtual void filtersViewChangedStrength(MNTFiltersView& panel, double strength) = 0;
    virtual void filtersViewClosed(MNTFiltersView& panel) = 0;
};

class MNTFiltersView : public MNTMenuToolView {
public:
    static std::shared_ptr<MNTFiltersView> initWithVideoFilterClip(const std::shared_ptr<MNTVideoFilterClip>& filterClip,
                                                           const std::shared_ptr<MNTVideoProject>& project);

    std::shared_ptr<MNTFiltersViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTFiltersViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTVideoFilterClip> videoFilterClip() const { return m_filterClip; }
    std::shared_ptr<MNTVideoProject> videoProject() const { return m_videoProject; }
    void reloadFilterButtons() {}

private:
    std::weak_ptr<MNTFiltersViewDelegate> m_delegate;
    std::shared_ptr<MNTVideoFilterClip> m_filterClip;
    std::shared_ptr<MNTVideoProject> m_videoProject;
};
