/*
 * Declares a tool panel that acts as delegate for its own menu buttons and reports to an outer
 * delegate it holds only weakly. The catalogue is a set of three replaceable functions installed
 * through a static call, so it is not handed to each panel separately. The accessors return raw
 * pointers to views the panel owns and a reference to its own lists, so what they return must not
 * outlive the panel.
 */
#pragma once
// The overlays panel: chooses the project's looping overlay from the catalogue's list, downloads
// one the first time it is chosen, and sets its strength. It changes nothing itself; every choice
// goes to its delegate.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "editor/MNTMenuButton.hpp"
#include "editor/MNTSlider.hpp"
#include "foundation/NotificationCenter.hpp"
#include "model/MNTContentManager.hpp"
#include "panels/MNTButton.hpp"
#include "panels/MNTMenuToolView.hpp"
#include "panels/MNTPanelControls.hpp"
#include "ui/Color.hpp"

class MNTOverlay;
class MNTOverlayClip;
class MNTOverlaysView;
namespace ui {
class Label;
class ScrollView;
}

// All four calls are pure virtual, so a delegate must implement each of them even when it has no
// use for one. Each call passes the panel, which lets one object serve several panels and tell
// them apart.
class MNTOverlaysViewDelegate {
public:
    virtual ~MNTOverlaysViewDelegate() = default;
    virtual void overlaysViewSelectedOverlayStrength(MNTOverlaysView& panel, const std::shared_ptr<MNTOverlay>& overlay, double strength) = 0;
    virtual void overlaysViewChangedStrength(MNTOverlaysView& panel, double strength) = 0;
    virtual void overlaysViewClosed(MNTOverlaysView& panel) = 0;
    virtual void overlaysViewOverlayDownloadStarted(MNTOverlaysView& panel) = 0;
};

// The catalogue's overlay list, download and cancel. The media subsystem, which sits above the
// panels, installs its content library here; without one the list fails.
struct MNTOverlayCatalogue {
    // Empty until installed. Calling an empty std::function throws std::bad_function_call, so each
    // of these three has to be tested before it is called.
    std::function<void(MNTOverlaysCompletion)> list;
    std::function<void(const std::shared_ptr<MNTOverlay>&, MNTDownloadProgress, MNTDownloadCompletion)> download;
    // Takes no argument, so it cannot name one download among several; this matches the panel's
    // single downloading flag.
    std::function<void()> cancelDownload;
};

class MNTOverlaysView : public MNTMenuToolView, public MNTMenuButtonDelegate {
public:
    using MNTMenuToolView::MNTMenuToolView;
    static std::shared_ptr<MNTOverlaysView> initWithOverlayClip(const std::shared_ptr<MNTOverlayClip>& overlayClip);
    // Where panels made afterwards fetch and download overlays.
    static void setCatalogue(MNTOverlayCatalogue catalogue);

    // Null once the delegate is gone or when none was set, so callers test the result. The
    // returned shared pointer keeps the delegate alive for the length of the call made through it.
    std::shared_ptr<MNTOverlaysViewDelegate> delegate() const { return m_delegate.lock(); }
    // Does not keep the delegate alive; somebody else must own it, or delegate() starts to return
    // null.
    void setDelegate(const std::shared_ptr<MNTOverlaysViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTOverlayClip> initialOverlayClip() const { return m_initialOverlayClip; }
    // A reference to the panel's own list, not a copy. Copy it before doing anything that may
    // replace the list during a walk.
    const std::vector<std::shared_ptr<MNTOverlay>>& overlays() const { return m_overlays; }
    std::shared_ptr<MNTOverlay> selectedOverlay() const { return m_selectedOverlay; }
    bool isDownloadCanceled() const { return m_isDownloadCanceled; }
    bool isDownloading() const { return m_downloading; }
    double lastOverlayButtonXPosition() const { return m_lastX; }
    double previousLastOverlayButtonXPosition() const { return m_previousLastX; }

    ui::ScrollView* listScrollView() const { return m_listScrollView.get(); }
    ui::Label* errorLabel() const { return m_errorLabel.get(); }
    ui::Label* strengthLabel() const { return m_strength.label.get(); }
    ui::Slider* strengthSlider() const { return m_strength.slider.get(); }
    ui::Label* strengthValueLabel() const { return m_strength.valueLabel.get(); }
    const std::vector<std::shared_ptr<MNTMenuButton>>& overlayButtons() const { return m_buttons; }

    void getOverlayList();
    void loadOverlayButtons();
    void setOverlaySelection();
    void menuButtonTappedWithTag(MNTMenuButton& button, int tag) override;
    void strengthSliderValueChanged();
    void closeButtonTapped();
    // Stops observing the progress overlay's touches.
    void invalidate();
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    void progressOverlayTouched();
    void select(MNTMenuButton& button);
    void download(const std::shared_ptr<MNTOverlay>& overlay, int tag);

    // Weak, so that an owner which holds the panel and is also its delegate does not form a
    // reference cycle with it.
    std::weak_ptr<MNTOverlaysViewDelegate> m_delegate;
    std::shared_ptr<MNTOverlayClip> m_initialOverlayClip;
    std::vector<std::shared_ptr<MNTOverlay>> m_overlays;
    std::shared_ptr<MNTOverlay> m_selectedOverlay;
    bool m_isDownloadCanceled { false };
    bool m_downloading { false };
    double m_lastX { 0 };
    double m_previousLastX { 0 };
    std::shared_ptr<ui::Label> m_titleLabel, m_errorLabel;
    std::shared_ptr<MNTButton> m_closeButton;
    std::shared_ptr<ui::ScrollView> m_listScrollView;
    // Its three pointers are null until StrengthControls::add has filled them, and the strength
    // accessors above return null until then.
    mntpanels::StrengthControls m_strength;
    std::vector<std::shared_ptr<MNTMenuButton>> m_buttons;
    foundation::NotificationObserverToken m_touchObserver;
};
