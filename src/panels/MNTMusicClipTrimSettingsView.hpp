#pragma once
// The music clip's trim and fade panel.
// For now the panel holds what the menu gives it and its controls are still to come.
#include <cstdint>
#include <memory>
#include <optional>

#include "panels/MNTMenuToolView.hpp"
#include "ui/Color.hpp"

class MNTMusicClip;
class MNTMusicClipTrimSettingsView;

class MNTMusicClipTrimSettingsViewDelegate {
public:
    virtual ~MNTMusicClipTrimSettingsViewDelegate() = default;
    virtual void musicClipTrimSettingsViewAppliedWithClip(MNTMusicClipTrimSettingsView& panel, const std::shared_ptr<MNTMusicClip>& clip) = 0;
};

class MNTMusicClipTrimSettingsView : public MNTMenuToolView {
public:
    static std::shared_ptr<MNTMusicClipTrimSettingsView> init() { return ui::View::make<MNTMusicClipTrimSettingsView>(); }

    std::shared_ptr<MNTMusicClipTrimSettingsViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTMusicClipTrimSettingsViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTMusicClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTMusicClip>& clip) { m_clip = clip; }
    void pausePlaying() {}
    void invalidate() {}

private:
    std::weak_ptr<MNTMusicClipTrimSettingsViewDelegate> m_delegate;
    std::shared_ptr<MNTMusicClip> m_clip;
};
