#pragma once
// The overlays panel: chooses the project's looping overlay and its strength.
// For now the panel holds what the menu gives it and its controls are still to come.
#include <cstdint>
#include <memory>
#include <optional>

#include "panels/MNTMenuToolView.hpp"
#include "ui/Color.hpp"

class MNTOverlay;
class MNTOverlayClip;
class MNTOverlaysView;

class MNTOverlaysViewDelegate {
public:
    virtual ~MNTOverlaysViewDelegate() = default;
    virtual void overlaysViewSelectedOverlayStrength(MNTOverlaysView& panel, const std::shared_ptr<MNTOverlay>& overlay, double strength) = 0;
    virtual void overlaysViewChangedStrength(MNTOverlaysView& panel, double strength) = 0;
    virtual void overlaysViewClosed(MNTOverlaysView& panel) = 0;
    virtual void overlaysViewOverlayDownloadStarted(MNTOverlaysView& panel) = 0;
};

class MNTOverlaysView : public MNTMenuToolView {
public:
    static std::shared_ptr<MNTOverlaysView> initWithOverlayClip(const std::shared_ptr<MNTOverlayClip>& overlayClip);

    std::shared_ptr<MNTOverlaysViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTOverlaysViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTOverlayClip> initialOverlayClip() const { return m_initialOverlayClip; }
    void loadOverlayButtons() {}
    void invalidate() {}

private:
    std::weak_ptr<MNTOverlaysViewDelegate> m_delegate;
    std::shared_ptr<MNTOverlayClip> m_initialOverlayClip;
};
