#pragma once
// The filters panel: chooses the project's colour filter from the built-in catalogue and its
// strength. Each button shows the project's first frame through its filter. It changes nothing
// itself; every choice goes to its delegate.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "editor/MNTMenuButton.hpp"
#include "editor/MNTSlider.hpp"
#include "panels/MNTButton.hpp"
#include "panels/MNTMenuToolView.hpp"
#include "panels/MNTPanelControls.hpp"
#include "ui/Color.hpp"

class MNTVideoFilter;
class MNTVideoFilterClip;
class MNTVideoProject;
class MNTFiltersView;
namespace ui {
class Label;
class ScrollView;
}

class MNTFiltersViewDelegate {
public:
    virtual ~MNTFiltersViewDelegate() = default;
    virtual void filtersViewSelectedFilterStrength(MNTFiltersView& panel, const std::shared_ptr<MNTVideoFilter>& filter, double strength) = 0;
    virtual void filtersViewChangedStrength(MNTFiltersView& panel, double strength) = 0;
    virtual void filtersViewClosed(MNTFiltersView& panel) = 0;
};

class MNTFiltersView : public MNTMenuToolView, public MNTMenuButtonDelegate {
public:
    using MNTMenuToolView::MNTMenuToolView;
    static std::shared_ptr<MNTFiltersView> initWithVideoFilterClip(const std::shared_ptr<MNTVideoFilterClip>& filterClip,
                                                                   const std::shared_ptr<MNTVideoProject>& project);

    std::shared_ptr<MNTFiltersViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTFiltersViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTVideoFilterClip> videoFilterClip() const { return m_filterClip; }
    std::shared_ptr<MNTVideoProject> videoProject() const { return m_videoProject; }
    const std::vector<std::shared_ptr<MNTVideoFilter>>& filters() const { return m_filters; }
    std::shared_ptr<MNTVideoFilter> selectedFilter() const { return m_selectedFilter; }

    ui::ScrollView* listScrollView() const { return m_listScrollView.get(); }
    ui::Label* strengthLabel() const { return m_strength.label.get(); }
    ui::Slider* strengthSlider() const { return m_strength.slider.get(); }
    ui::Label* strengthValueLabel() const { return m_strength.valueLabel.get(); }
    const std::vector<std::shared_ptr<MNTMenuButton>>& filterButtons() const { return m_buttons; }
    // Thumbnail tasks of the latest build still running or waiting for the main queue.
    int pendingThumbnails() const { return m_pendingThumbnails; }

    void reloadFilterButtons();
    void menuButtonTappedWithTag(MNTMenuButton& button, int tag) override;
    void strengthSliderValueChanged();
    void closeButtonTapped();
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    void startThumbnails();

    std::weak_ptr<MNTFiltersViewDelegate> m_delegate;
    std::shared_ptr<MNTVideoFilterClip> m_filterClip;
    std::shared_ptr<MNTVideoProject> m_videoProject;
    std::vector<std::shared_ptr<MNTVideoFilter>> m_filters;
    std::shared_ptr<MNTVideoFilter> m_selectedFilter;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<MNTButton> m_closeButton;
    std::shared_ptr<ui::ScrollView> m_listScrollView;
    mntpanels::StrengthControls m_strength;
    std::vector<std::shared_ptr<MNTMenuButton>> m_buttons;
    // Bumped by every build: a thumbnail of an earlier build is dropped when it arrives.
    uint64_t m_generation { 0 };
    int m_pendingThumbnails { 0 };
};
