#pragma once
// The music clip's panel: its volume, the trim and fade tool, REMOVE and DONE.
// For now the panel holds what the menu gives it and its controls are still to come.
#include <cstdint>
#include <memory>
#include <optional>

#include "panels/MNTMenuToolView.hpp"
#include "ui/Color.hpp"

class MNTMusicClip;
class MNTMusicClipSettingsView;

class MNTMusicClipSettingsViewDelegate {
public:
    virtual ~MNTMusicClipSettingsViewDelegate() = default;
    virtual void musicClipSettingsViewAppliedWithClip(MNTMusicClipSettingsView& panel, const std::shared_ptr<MNTMusicClip>& clip) = 0;
    virtual void musicClipSettingsViewRemovedClip(MNTMusicClipSettingsView& panel, const std::shared_ptr<MNTMusicClip>& clip) = 0;
    virtual void musicClipSettingsViewTappedButtonAtIndex(MNTMusicClipSettingsView& panel, int32_t index) = 0;
};

class MNTMusicClipSettingsView : public MNTMenuToolView {
public:
    static std::shared_ptr<MNTMusicClipSettingsView> init() { return ui::View::make<MNTMusicClipSettingsView>(); }

    std::shared_ptr<MNTMusicClipSettingsViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTMusicClipSettingsViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTMusicClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTMusicClip>& clip) { m_clip = clip; }
    void pausePlaying() {}
    void invalidate() {}

private:
    std::weak_ptr<MNTMusicClipSettingsViewDelegate> m_delegate;
    std::shared_ptr<MNTMusicClip> m_clip;
};
