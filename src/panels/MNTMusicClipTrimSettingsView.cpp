/*
 * Lets a part of a song be marked, heard and faded by tying together a trimmer view, an audio
 * player and a display link. setClip() loads the trimmer and builds a new player; play() and
 * pause() then switch the link, the player and the button as one. While the link runs, its
 * callback reads the player's position, moves the play head and stops at the marked end. The
 * marked range lives in the trimmer until closeButtonTapped() writes it to the clip, whereas the
 * fade toggles write at once.
 */
#include "panels/MNTMusicClipTrimSettingsView.hpp"

#include "model/MNTMusicClip.hpp"
#include "model/UIImageExtras.hpp"
#include "panels/MNTAssetClipVolumeSettingsView.hpp"
#include "panels/MNTPanelControls.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "ui/Window.hpp"

using foundation::Time;
using namespace mntpanels;

namespace {
// One set of options is shared by all panels. It is read when setClip() makes a player, so a
// change reaches a panel at its next setClip().
av::AudioPlayer::Options& playerOptions() {
    static av::AudioPlayer::Options options;
    return options;
}
const ui::Color kToggleOn() { return ui::withAlpha(appColor(2), 0.5); }
const ui::Color kToggleOff() { return ui::withAlpha(appColor(1), 0.05); }
}  // namespace

void MNTMusicClipTrimSettingsView::setPlayerOptions(av::AudioPlayer::Options options) { playerOptions() = std::move(options); }

// The accessors hand out shared pointers, so the link and the player can outlive the panel and
// have to be stopped here. The finish handler is removed before the pause so that it can't run
// during destruction.
MNTMusicClipTrimSettingsView::~MNTMusicClipTrimSettingsView() {
    if (m_displayLink)
        m_displayLink->invalidate();
    if (m_audioPlayer) {
        m_audioPlayer->didFinishPlaying = nullptr;
        m_audioPlayer->pause();
    }
}

void MNTMusicClipTrimSettingsView::setup() {
    MNTMenuToolView::setup();
    m_titleLabel = label(localized("TRIM MUSIC"), 14, appColor(0), ui::TextAlignment::Center);
    m_titleLabel->setTestId("musictrim.title");
    addSubview(m_titleLabel);
    m_closeButton = makeDoneButton(appColor(1), weakAction(this, &MNTMusicClipTrimSettingsView::closeButtonTapped));
    m_closeButton->setTestId("musictrim.done");
    addSubview(m_closeButton);
    m_playPauseButton = ui::View::make<MNTButton>();
    // The tinted copy is for the selected state, which play() sets and pause() clears. Without the
    // icon the button simply stays without a picture.
    if (auto icon = ui::imageNamed("SmallPlayIcon")) {
        m_playPauseButton->setImage(icon);
        m_playPauseButton->setImage(UIImageExtras::nrv_maskWithColor(*icon, appColor(2)), ui::ControlStateSelected);
    }
    m_playPauseButton->setTestId("musictrim.play");
    m_playPauseButton->addTarget(ui::ControlEventTouchUpInside, [action = weakAction(this, &MNTMusicClipTrimSettingsView::playPauseButtonTapped)](ui::Control&) {
        action();
    });
    addSubview(m_playPauseButton);

    // The trimmer keeps this frame, because layoutSubviews() only reads its bottom edge: a screen
    // 320 wide gives a strip of 240 with 40 on each side. It starts with no asset and an empty
    // range until setClip() fills it.
    m_audioTrimmer = MNTAudioTrimmerView::initWithFrame(ui::Rect::make(40, 70, ui::Screen::main().size.width - 80, 45), nullptr, Time::zero(), Time::zero());
    m_audioTrimmer->setTestId("musictrim.trimmer");
    // shared_from_this() works only once a shared pointer owns the panel, so this setup can't be
    // moved into a constructor.
    m_audioTrimmer->setDelegate(std::static_pointer_cast<MNTMusicClipTrimSettingsView>(shared_from_this()));
    addSubview(m_audioTrimmer);

    auto toggle = [&](const std::string& title, const char* icon, void (MNTMusicClipTrimSettingsView::*method)(), const char* id) {
        auto b = ui::View::make<MNTButton>();
        b->setTitle(localized(title));
        b->titleLabel()->setFont(appFont(14));
        b->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        b->titleLabel()->setMinimumScaleFactor(0.5);
        b->setTitleColor(appColor(1));
        if (auto image = ui::imageNamed(icon))
            b->setImage(image);
        b->setImageEdgeInsets({ 0, 2, 0, 10 });
        b->setCornerRadius(3);
        b->setBackgroundColor(kToggleOff());
        b->setTestId(id);
        b->addTarget(ui::ControlEventTouchUpInside, [action = weakAction(this, method)](ui::Control&) { action(); });
        addSubview(b);
        return b;
    };
    m_fadeInToggleButton = toggle("FADE IN", "MusicFadeInIcon", &MNTMusicClipTrimSettingsView::fadeInToggleButtonTapped, "musictrim.fadein");
    m_fadeOutToggleButton = toggle("FADE OUT", "MusicFadeOutIcon", &MNTMusicClipTrimSettingsView::fadeOutToggleButtonTapped, "musictrim.fadeout");
    makeDisplayLink();
    setNeedsLayout();
}

// The new link starts paused and its counter at zero, so the first refresh after a start is
// skipped and the second one is handled.
void MNTMusicClipTrimSettingsView::makeDisplayLink() {
    std::weak_ptr<ui::View> weak = weak_from_this();
    m_displayLink = ui::DisplayLink::make([weak](ui::DisplayLink& link) {
        if (auto self = std::static_pointer_cast<MNTMusicClipTrimSettingsView>(weak.lock()))
            self->displayLinkCallback(link);
    });
    m_displayLink->setPaused(true);
    m_refreshes = 0;
}

void MNTMusicClipTrimSettingsView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width;
    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, 40));
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    m_playPauseButton->setFrame(ui::Rect::make(0, 0, 50, 50));
    // The toggles hang below the trimmer: with its top at 70 and a height of 45 they start at 70 +
    // 45 + 17 = 132.
    const double below = m_audioTrimmer->frame().maxY() + 17;
    m_fadeInToggleButton->setFrame(ui::Rect::make(7, below, 100, 30));
    m_fadeOutToggleButton->setFrame(ui::Rect::make(w - 7 - 100, below, 100, 30));
}

// The old player is paused and its handler detached before it is dropped, so a late finish of the
// old song can't pause the preview of the new one. With a null clip the work ends there, and the
// trimmer and toggles keep what they showed.
void MNTMusicClipTrimSettingsView::setClip(const std::shared_ptr<MNTMusicClip>& clip) {
    pause();
    if (m_audioPlayer) {
        m_audioPlayer->didFinishPlaying = nullptr;
        m_audioPlayer.reset();
    }
    m_clip = clip;
    if (!clip)
        return;
    m_audioTrimmer->setBarSeed(clip->clipID());
    m_audioTrimmer->setAsset(clip->asset());
    const foundation::TimeRange range = clip->trimTimeRange();
    m_audioTrimmer->setTrimStartTime(range.start);
    // The clip stores a start and a duration, the trimmer a start and an end: a start of 5 s and a
    // duration of 10 s put the end knob at 15 s. closeButtonTapped() converts back.
    m_audioTrimmer->setTrimEndTime(range.start + range.duration);
    // If no player can be made, m_audioPlayer stays null, which is why its uses are guarded; the
    // range and the fades can still be edited.
    auto made = av::AudioPlayer::make(MNTAssetClipVolumeSettingsView::mediaPath(*clip), playerOptions());
    if (made.ok()) {
        m_audioPlayer = made.value();
        // This class sets the preview volume only here, so a later change of the clip's volume is
        // heard after the next setClip().
        m_audioPlayer->setVolume(static_cast<float>(clip->volume()));
        std::weak_ptr<ui::View> weak = weak_from_this();
        m_audioPlayer->didFinishPlaying = [weak](av::AudioPlayer&, bool successfully) {
            if (auto self = std::static_pointer_cast<MNTMusicClipTrimSettingsView>(weak.lock()))
                self->audioPlayerDidFinishPlaying(successfully);
        };
    }
    // The tap handlers invert the button's selected state rather than the clip's value, so both
    // buttons must match the clip before the first tap.
    setToggle(*m_fadeInToggleButton, clip->fadeIn());
    setToggle(*m_fadeOutToggleButton, clip->fadeOut());
}

void MNTMusicClipTrimSettingsView::setToggle(MNTButton& button, bool on) {
    button.setSelected(on);
    button.setBackgroundColor(on ? kToggleOn() : kToggleOff());
}

void MNTMusicClipTrimSettingsView::play() {
    // An invalidated link can't be started again, and unpausing it would leave the play head
    // still.
    if (!m_displayLink || !m_displayLink->isValid())
        makeDisplayLink();
    m_displayLink->setPaused(false);
    if (m_audioPlayer) {
        m_audioPlayer->prepareToPlay();
        m_audioPlayer->setCurrentTime(m_audioTrimmer->trimStartTime().seconds());
        m_audioPlayer->play();
    }
    m_playPauseButton->setSelected(true);
}

// May be called at any time and repeatedly, since each part is checked first; setClip() and the
// finish handler rely on this.
void MNTMusicClipTrimSettingsView::pause() {
    if (m_displayLink)
        m_displayLink->setPaused(true);
    if (m_audioPlayer)
        m_audioPlayer->pause();
    if (m_playPauseButton)
        m_playPauseButton->setSelected(false);
}

void MNTMusicClipTrimSettingsView::invalidate() { pause(); }

void MNTMusicClipTrimSettingsView::displayLinkCallback(ui::DisplayLink&) {
    // The play head moves at every second refresh.
    if (++m_refreshes % 2 != 0)
        return;
    if (!m_audioPlayer)
        return;
    // The position counts from the start of the song, not of the marked part, so it compares
    // directly with the trim end: with an end at 15 s, 14.9 moves the head and 15.0 pauses.
    const double position = m_audioPlayer->currentTime();
    if (position >= m_audioTrimmer->trimEndTime().seconds())
        pause();
    else
        m_audioTrimmer->setCurrentPlayTime(position);
}

void MNTMusicClipTrimSettingsView::playPauseButtonTapped() {
    // The player decides whether this tap pauses, not the look of the button.
    if (m_audioPlayer && m_audioPlayer->isPlaying()) {
        pause();
        return;
    }
    if (m_audioPlayer)
        m_audioPlayer->setCurrentTime(m_audioTrimmer->trimStartTime().seconds());
    play();
}

void MNTMusicClipTrimSettingsView::fadeInToggleButtonTapped() {
    const bool on = !m_fadeInToggleButton->isSelected();
    setToggle(*m_fadeInToggleButton, on);
    if (m_clip)
        m_clip->setFadeIn(on);
}

void MNTMusicClipTrimSettingsView::fadeOutToggleButtonTapped() {
    const bool on = !m_fadeOutToggleButton->isSelected();
    setToggle(*m_fadeOutToggleButton, on);
    if (m_clip)
        m_clip->setFadeOut(on);
}

// Covers a marked part that reaches the end of the song, where the player may stop before the link
// callback sees the trim end. Pausing then also resets the link and the button.
void MNTMusicClipTrimSettingsView::audioPlayerDidFinishPlaying(bool successfully) {
    if (successfully)
        pause();
}

// Moving the start knob seeks at once, so a running preview jumps to the new start.
void MNTMusicClipTrimSettingsView::audioTrimmerChangedTrimStartTime(MNTAudioTrimmerView&, const Time& time) {
    if (m_audioPlayer)
        m_audioPlayer->setCurrentTime(time.seconds());
}

// Nothing to pass on: displayLinkCallback() reads the trimmer's end anew at each check, so a moved
// end knob takes effect during playback.
void MNTMusicClipTrimSettingsView::audioTrimmerChangedTrimEndTime(MNTAudioTrimmerView&, const Time&) {}

void MNTMusicClipTrimSettingsView::closeButtonTapped() {
    pause();
    if (m_clip) {
        const Time start = m_audioTrimmer->trimStartTime();
        // The range takes a duration, hence end minus start. It is written before the delegate is
        // called, so the delegate already sees the new range in the clip.
        m_clip->setTrimTimeRange(foundation::TimeRange::make(start, m_audioTrimmer->trimEndTime() - start));
    }
    if (auto d = delegate())
        d->musicClipTrimSettingsViewAppliedWithClip(*this, m_clip);
}
