#pragma once
// The music clip's trim and fade panel: the whole song as a strip with two knobs marking the used
// part, a preview of that part with a play head (always from the marked start, stopping at the
// marked end), the fade-in and fade-out toggles (written into the clip at once) and DONE, which
// writes the marked range into the clip. Fades are not previewed.
//
// The play head runs on a display link at every second refresh. The menu's cancel of all
// operations only pauses the preview: a later play makes a new link when the old one is gone.
#include <cstdint>
#include <memory>
#include <optional>

#include "av/AudioPlayer.hpp"
#include "panels/MNTAudioTrimmerView.hpp"
#include "panels/MNTButton.hpp"
#include "panels/MNTMenuToolView.hpp"
#include "ui/Color.hpp"
#include "ui/Label.hpp"
#include "ui/Ticker.hpp"

class MNTMusicClip;
class MNTMusicClipTrimSettingsView;

class MNTMusicClipTrimSettingsViewDelegate {
public:
    virtual ~MNTMusicClipTrimSettingsViewDelegate() = default;
    virtual void musicClipTrimSettingsViewAppliedWithClip(MNTMusicClipTrimSettingsView& panel, const std::shared_ptr<MNTMusicClip>& clip) = 0;
};

class MNTMusicClipTrimSettingsView : public MNTMenuToolView, public MNTAudioTrimmerViewDelegate {
public:
    static std::shared_ptr<MNTMusicClipTrimSettingsView> init() { return ui::View::make<MNTMusicClipTrimSettingsView>(); }
    ~MNTMusicClipTrimSettingsView() override;
    // Options of the preview players (output and clock) for every panel; tests pass the null
    // output and a manual clock.
    static void setPlayerOptions(av::AudioPlayer::Options options);

    std::shared_ptr<MNTMusicClipTrimSettingsViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTMusicClipTrimSettingsViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTMusicClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTMusicClip>& clip);

    void play();
    void pause();
    void pausePlaying() { pause(); }
    // The menu's cancel of all operations: the preview pauses (the link is kept for later plays).
    void invalidate();

    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    MNTButton* closeButton() const { return m_closeButton.get(); }
    MNTButton* playPauseButton() const { return m_playPauseButton.get(); }
    MNTAudioTrimmerView* audioTrimmer() const { return m_audioTrimmer.get(); }
    MNTButton* fadeInToggleButton() const { return m_fadeInToggleButton.get(); }
    MNTButton* fadeOutToggleButton() const { return m_fadeOutToggleButton.get(); }
    const std::shared_ptr<ui::DisplayLink>& displayLink() const { return m_displayLink; }
    const std::shared_ptr<av::AudioPlayer>& audioPlayer() const { return m_audioPlayer; }

    void closeButtonTapped();
    void playPauseButtonTapped();
    void fadeInToggleButtonTapped();
    void fadeOutToggleButtonTapped();
    void displayLinkCallback(ui::DisplayLink& link);
    void audioPlayerDidFinishPlaying(bool successfully);
    void audioTrimmerChangedTrimStartTime(MNTAudioTrimmerView& trimmer, const foundation::Time& time) override;
    void audioTrimmerChangedTrimEndTime(MNTAudioTrimmerView& trimmer, const foundation::Time& time) override;
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    void makeDisplayLink();
    void setToggle(MNTButton& button, bool on);

    std::weak_ptr<MNTMusicClipTrimSettingsViewDelegate> m_delegate;
    std::shared_ptr<MNTMusicClip> m_clip;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<MNTButton> m_closeButton, m_playPauseButton, m_fadeInToggleButton, m_fadeOutToggleButton;
    std::shared_ptr<MNTAudioTrimmerView> m_audioTrimmer;
    std::shared_ptr<ui::DisplayLink> m_displayLink;
    std::shared_ptr<av::AudioPlayer> m_audioPlayer;
    unsigned m_refreshes { 0 };
};
