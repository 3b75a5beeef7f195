/*
 * Previews one clip and lets the user keep a range, cut a range out or split at a point, and hands
 * the chosen times to the delegate. initWithVideoClip must come first, because viewDidLoad builds
 * the player and the trimmer strip from the composition made there. Moves on the strip set the
 * play range and seek the player; the player's time reports in turn move the slider and label,
 * stop at the range's end and jump over a cut. Done reads the strip's times, refuses results that
 * are too short and otherwise closes through the same path as Cancel.
 */
#include "clipscreens/MNTVideoClipTrimViewController.hpp"

#include "engine/MNTVideoClipComposition.hpp"
#include "foundation/Dispatch.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/NRVUtilities.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "ui/Animation.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/Window.hpp"

using foundation::Time;
using namespace mntpanels;

namespace {
// Shown through localized(), so the wording is also the text handed to the translation lookup;
// edit both together.
constexpr const char* kTooShort = "Your final video can't be less than 0.5 seconds";
// 300 ticks of 1/600 s make 0.5 s.
const Time kHalfSecond = Time::make(300, 600);
}  // namespace

std::shared_ptr<MNTVideoClipTrimViewController> MNTVideoClipTrimViewController::initWithVideoClip(const std::shared_ptr<MNTVideoClip>& clip,
                                                                                                const std::shared_ptr<MNTVideoProject>& project) {
    // Must be owned by a shared_ptr before the view loads, since viewDidLoad calls
    // shared_from_this and weak_from_this.
    auto screen = std::make_shared<MNTVideoClipTrimViewController>();
    screen->m_videoClip = clip;
    screen->m_videoProject = project;
    screen->m_videoClipComposition = MNTVideoClipComposition::initWithVideoClip(clip, project);
    screen->m_playStart = Time::zero();
    // Comes after the composition is set: read earlier, the duration would be zero and so would
    // the play range.
    screen->m_playEnd = screen->compositionDuration();
    return screen;
}

// Falls back to zero when there is no composition or its duration is not a number, for example
// indefinite, so callers can subtract and compare without a test of their own.
Time MNTVideoClipTrimViewController::compositionDuration() const {
    auto composition = m_videoClipComposition ? m_videoClipComposition->composition() : nullptr;
    Time d = composition ? composition->duration() : Time::zero();
    return d.isNumeric() ? d : Time::zero();
}

void MNTVideoClipTrimViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto root = view();
    // The controls are owned by the screen and keep these handlers, so a strong capture would be a
    // cycle that never frees the screen. Once the screen is gone the lock gives null and the
    // handler does nothing.
    std::weak_ptr<ui::ViewController> weakVC = weak_from_this();
    auto self = [weakVC] { return std::static_pointer_cast<MNTVideoClipTrimViewController>(weakVC.lock()); };

    m_topBar = mntclipscreens::TrimTopBar::add(*root, "TRIM VIDEO", "trim", std::static_pointer_cast<MNTVideoClipTrimViewController>(shared_from_this()));

    const Time duration = compositionDuration();
    auto composition = m_videoClipComposition ? m_videoClipComposition->composition() : nullptr;
    m_videoPlayerView = MNTVideoPlayerView::initWithAsset(composition, m_videoClipComposition ? m_videoClipComposition->videoComposition() : nullptr,
                                                          m_videoClipComposition ? m_videoClipComposition->audioMix() : nullptr, duration);
    m_videoPlayerView->setDelegate(std::static_pointer_cast<MNTVideoClipTrimViewController>(shared_from_this()));
    m_videoPlayerView->setTestId("trim.player");
    root->addSubview(m_videoPlayerView);

    m_videoPlayerControlsView = MNTVideoPlayerControlsView::init();
    m_videoPlayerControlsView->setBackgroundColor(ui::withAlpha(appColor(3), 0.4));
    m_videoPlayerControlsView->videoPlayButton()->addTarget(ui::ControlEventTouchUpInside, [self](ui::Control&) {
        if (auto s = self())
            s->videoPlayButtonTapped();
    });
    m_videoPlayerControlsView->videoTimeSlider()->addTarget(ui::ControlEventValueChanged, [self](ui::Control& c) {
        if (auto s = self())
            s->videoTimeSliderValueChanged(static_cast<ui::Slider&>(c));
    });
    // The slider runs in seconds of composition time, so its value can be turned straight into a
    // seek time.
    m_videoPlayerControlsView->videoTimeSlider()->setMaximumValue(duration.seconds());
    m_videoPlayerControlsView->totalVideoTimeLabel()->setText(stringFromCMTime(duration, true));
    root->addSubview(m_videoPlayerControlsView);

    m_bottomControlsView = ui::View::make();
    m_bottomControlsView->setBackgroundColor(ui::rgba(0, 0, 0, 0.6));
    root->addSubview(m_bottomControlsView);

    m_segmentedControl = ui::View::make<ui::SegmentedControl>();
    m_segmentedControl->setItems({ localized("TRIM"), localized("CUT"), localized("SPLIT") });
    m_segmentedControl->setFont(appFont(15));
    m_segmentedControl->setTextColor(appColor(1), appColor(3));
    m_segmentedControl->setSelectedTintColor(appColor(1));
    m_segmentedControl->setTintColor(appColor(1));
    m_segmentedControl->setSelectedSegmentIndex(0);
    // Stays invisible until videoTrimmerLoadedAsset fades it in.
    m_segmentedControl->setAlpha(0);
    m_segmentedControl->setTestId("trim.modes");
    m_segmentedControl->addTarget(ui::ControlEventValueChanged, [self](ui::Control& c) {
        if (auto s = self())
            s->segmentedControlChangedValue(static_cast<ui::SegmentedControl&>(c));
    });
    m_bottomControlsView->addSubview(m_segmentedControl);

    // The strip's width is fixed here from the screen, not from the view: a 390 point wide screen
    // gives a strip of 290.
    const double screenWidth = ui::Screen::main().size.width;
    m_videoTrimmer = MNTVideoTrimmer::initWithFrame(ui::Rect::make(50, 0, screenWidth - 100, 60), composition,
                                                    m_videoClipComposition ? m_videoClipComposition->videoTrackTransform() : foundation::AffineTransform {});
    m_videoTrimmer->setTextColor(appColor(1));
    m_videoTrimmer->setDelegate(std::static_pointer_cast<MNTVideoClipTrimViewController>(shared_from_this()));
    // The strip starts with the whole clip selected, so Done in TRIM without a move finds nothing
    // to report.
    m_videoTrimmer->setTrimStartTime(Time::zero());
    m_videoTrimmer->setTrimEndTime(duration);
    m_videoTrimmer->setTestId("trim.trimmer");
    m_bottomControlsView->addSubview(m_videoTrimmer);
    root->setNeedsLayout();
}

void MNTVideoClipTrimViewController::viewDidLayoutSubviews() {
    MNTBaseViewController::viewDidLayoutSubviews();
    // The trimmer is the last view viewDidLoad makes, so its presence proves the others exist; an
    // earlier layout pass is skipped.
    if (!m_videoTrimmer)
        return;
    const auto b = view()->bounds();
    const double w = b.size.width, top = topInset();
    m_topBar.layout(w, top);
    // The layout is stacked from the bottom. With height 800, insets 47 and 34: the panel starts
    // at 566, the controls at 526, and the player fills 97 to 526, which is 429 high. In a very
    // low window the player's height stops at 0.
    const double bottomTop = b.size.height - bottomInset() - 200;
    m_bottomControlsView->setFrame(ui::Rect::make(0, bottomTop, w, 200));
    m_videoPlayerControlsView->setFrame(ui::Rect::make(0, bottomTop - 40, w, 40));
    m_videoPlayerView->setFrame(ui::Rect::make(0, top + 50, w, std::max(0.0, bottomTop - 40 - (top + 50))));
    m_segmentedControl->setFrame(ui::Rect::make((w - 200) / 2, 20, 200, 35));
    // The strip keeps the width it was built with; only its place follows the screen.
    const auto tf = m_videoTrimmer->frame();
    m_videoTrimmer->setFrame(ui::Rect::make((w - tf.size.width) / 2, 20 + 35 + 45, tf.size.width, 60));
}

void MNTVideoClipTrimViewController::pauseAndDeselect() {
    m_videoPlayerView->pause();
    m_videoPlayerControlsView->videoPlayButton()->setSelected(false);
}

void MNTVideoClipTrimViewController::seekTo(const Time& t) { m_videoPlayerView->setCurrentTime(t); }

// The label shows the length of the play range while the slider keeps absolute times: a range from
// 2 to 5 s reads as 3 s, with slider limits 2 and 5.
void MNTVideoClipTrimViewController::updateTotalVideoDurationLabel() {
    m_videoPlayerControlsView->totalVideoTimeLabel()->setText(stringFromCMTime(m_playEnd - m_playStart, true));
    auto* slider = m_videoPlayerControlsView->videoTimeSlider();
    slider->setMinimumValue(m_playStart.seconds());
    slider->setMaximumValue(m_playEnd.seconds());
}

void MNTVideoClipTrimViewController::segmentedControlChangedValue(ui::SegmentedControl& control) {
    // Segments count from 0, trimmer modes from 1. The mode is set before the strip's times are
    // read below.
    const int mode = control.selectedSegmentIndex() + 1;
    m_videoTrimmer->setMode(mode);
    pauseAndDeselect();
    switch (mode) {
    case 1:
        m_playStart = m_videoTrimmer->trimStartTime();
        m_playEnd = m_videoTrimmer->trimEndTime();
        break;
    case 2:
        // In CUT the play range is the whole composition, and the cut is skipped during playback.
        // Its limits are read anew because the handles may have moved in TRIM.
        m_playStart = Time::zero();
        m_playEnd = compositionDuration();
        m_cutStart = m_videoTrimmer->trimStartTime();
        m_cutEnd = m_videoTrimmer->trimEndTime();
        break;
    case 3:
        m_playStart = Time::zero();
        m_playEnd = m_videoTrimmer->splitTime();
        break;
    default:
        break;
    }
    // The limits must be updated before the slider is set, because its new value is taken from the
    // new minimum.
    seekTo(m_playStart);
    updateTotalVideoDurationLabel();
    auto* slider = m_videoPlayerControlsView->videoTimeSlider();
    slider->setValue(slider->minimumValue());
}

void MNTVideoClipTrimViewController::videoTrimmerUpdatedTrimStartTime(MNTVideoTrimmer&, const Time& t) {
    m_playStart = t;
    pauseAndDeselect();
    seekTo(t);
    updateTotalVideoDurationLabel();
    auto* slider = m_videoPlayerControlsView->videoTimeSlider();
    slider->setValue(slider->minimumValue());
}

// Seeks to the end so the preview shows where the clip will stop; the next Play finds the position
// at the end of the range and starts over.
void MNTVideoClipTrimViewController::videoTrimmerUpdatedTrimEndTime(MNTVideoTrimmer&, const Time& t) {
    m_playEnd = t;
    pauseAndDeselect();
    seekTo(t);
    updateTotalVideoDurationLabel();
    auto* slider = m_videoPlayerControlsView->videoTimeSlider();
    slider->setValue(slider->maximumValue());
}

void MNTVideoClipTrimViewController::videoTrimmerUpdatedCutStartTimeCutEndTime(MNTVideoTrimmer&, const Time& s, const Time& e) {
    m_cutStart = s;
    m_cutEnd = e;
    pauseAndDeselect();
    // Must read the position before the seek changes it. With a cut from 4 to 6 s, a player at 3 s
    // restarts from 0 and one at 5 s from 6.
    m_playStart = m_videoPlayerView->currentTime() < s ? Time::zero() : e;
    seekTo(m_playStart);
    auto* slider = m_videoPlayerControlsView->videoTimeSlider();
    slider->setValue(slider->minimumValue());
}

// Selects which side of the split is previewed: at 4 s in a 10 s clip, the first part plays 0 to 4
// and the second 4 to 10.
void MNTVideoClipTrimViewController::videoTrimmerUpdatedSplitTimeSelectedFirstPart(MNTVideoTrimmer&, const Time& t, bool firstPart) {
    if (firstPart) {
        m_playStart = Time::zero();
        m_playEnd = t;
    } else {
        m_playStart = t;
        m_playEnd = compositionDuration();
    }
    m_videoPlayerView->pause();
    seekTo(m_playStart);
    m_videoPlayerControlsView->videoPlayButton()->setSelected(false);
    auto* slider = m_videoPlayerControlsView->videoTimeSlider();
    updateTotalVideoDurationLabel();
    slider->setValue(m_playStart.seconds());
}

void MNTVideoClipTrimViewController::videoTrimmerLoadedAsset(MNTVideoTrimmer&) {
    // Captures the control itself, so the animation needs no reference to the screen.
    auto control = m_segmentedControl;
    ui::Animator::animate(0.2, [control] { control->setAlpha(1); });
}

void MNTVideoClipTrimViewController::videoPlayButtonTapped() {
    if (m_isVideoPlaying) {
        pauseAndDeselect();
        return;
    }
    const double length = (m_playEnd - m_playStart).seconds();
    // Within the last hundredth of the range, Play starts over: for 2 to 12 s, any position past
    // 11.9 goes back to 2. Without this, playback would stop again almost at once.
    if (m_videoPlayerView->currentTime().seconds() > m_playEnd.seconds() - length / 100)
        seekTo(m_playStart);
    m_videoPlayerView->play();
    m_videoPlayerControlsView->videoPlayButton()->setSelected(true);
}

void MNTVideoClipTrimViewController::videoTimeSliderValueChanged(ui::Slider& slider) {
    pauseAndDeselect();
    // Cuts the value down to whole 1/600 s: 1.2345 s becomes 740 ticks, about 1.2333 s.
    seekTo(Time::make(static_cast<int64_t>(slider.value() * 600), 600));
}

void MNTVideoClipTrimViewController::videoPlayerChangedStatusPlaying(bool playing) {
    // The flag follows the player's own report, so videoPlayButtonTapped decides by what the
    // player does and not by the last tap.
    m_isVideoPlaying = playing;
    m_videoPlayerControlsView->videoPlayButton()->setSelected(playing);
}

void MNTVideoClipTrimViewController::videoPlayerPlayingAtTime(MNTVideoPlayerView&, const Time& t) {
    if (t > m_playEnd) {
        pauseAndDeselect();
        return;
    }
    // Time counts from the start of the range: 3.5 s in a range from 2 s shows 1.5 s. Before the
    // start the plain time is used, which avoids a negative one.
    m_videoPlayerControlsView->currentVideoTimeLabel()->setText(stringFromCMTime(t >= m_playStart ? t - m_playStart : t, true));
    // A report that comes while paused updates the label but leaves the slider where the user or a
    // handler put it.
    if (!m_videoPlayerView->isPlaying())
        return;
    // Both comparisons are strict and the jump lands 0.1 s past the cut, so arriving there does
    // not trigger another jump: for a cut from 4 to 6 s, a report at 4.02 s seeks to 6.1.
    if (m_segmentedControl->selectedSegmentIndex() == 1 && m_cutStart < t && t < m_cutEnd) {
        m_videoPlayerView->pause();
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        m_videoPlayerView->setCurrentTime(m_cutEnd + Time::make(60, 600), [weak](bool) {
            foundation::dispatch::asyncMain([weak] {
                // Playback resumes only after the seek has completed, on the main queue, and not
                // if the screen is gone or closing by then.
                if (auto s = std::static_pointer_cast<MNTVideoClipTrimViewController>(weak.lock()); s && !s->m_closing)
                    s->m_videoPlayerView->play();
            });
        });
    }
    m_videoPlayerControlsView->videoTimeSlider()->setValue(t.seconds());
}

void MNTVideoClipTrimViewController::doneButtonTapped() {
    m_videoPlayerView->pause();
    const Time duration = compositionDuration();
    auto d = delegate();
    switch (m_segmentedControl->selectedSegmentIndex()) {
    case 0: {
        const Time start = m_videoTrimmer->trimStartTime(), end = m_videoTrimmer->trimEndTime();
        // An error returns without closing, so the selection stays and can be corrected.
        if ((end - start).seconds() < 0.5) {
            ui::ProgressOverlay::showError(localized(kTooShort));
            return;
        }
        // An unchanged range is not reported to the delegate; the screen just closes.
        if (!(end - start == duration) && d)
            d->videoClipTrimViewControllerVideoClipTrimStartTimeTrimEndTime(*this, m_videoClip, start, end);
        close();
        break;
    }
    case 1: {
        // What is left counts, not the cut: 10 s with 4 to 6 s removed leaves 8 s.
        const Time remaining = duration - (m_cutEnd - m_cutStart);
        if (remaining.seconds() < 0.5) {
            ui::ProgressOverlay::showError(localized(kTooShort));
            return;
        }
        if (d)
            d->videoClipTrimViewControllerVideoClipCutStartTimeCutEndTime(*this, m_videoClip, m_videoTrimmer->trimStartTime(), m_videoTrimmer->trimEndTime());
        close();
        break;
    }
    case 2: {
        const Time split = m_videoTrimmer->splitTime();
        // The limit is the clip's own length (trimmed length x speed), not the preview's.
        const Time clipDuration = m_videoClip ? m_videoClip->duration() : duration;
        // Both parts must last at least half a second: a 5 s clip can be split from 0.5 up to 4.5
        // s, both included.
        if (split.seconds() < 0.5 || split.seconds() > (clipDuration - kHalfSecond).seconds()) {
            ui::ProgressOverlay::showError(localized(kTooShort));
            return;
        }
        if (d)
            d->videoClipTrimViewControllerVideoClipSplitAtTime(*this, m_videoClip, split);
        close();
        break;
    }
    default:
        break;
    }
}

// Leaves without a call to the delegate, so the presenter gets no message.
void MNTVideoClipTrimViewController::cancelButtonTapped() { close(); }

void MNTVideoClipTrimViewController::close() {
    if (m_closing)
        return;
    // Makes a second call harmless, and also keeps a cut jump still in progress from restarting
    // the player.
    m_closing = true;
    m_videoPlayerView->pause();
    // The copies keep the player and the trimmer alive until the dismissal has ended, even if the
    // screen is released first. A screen that was not presented has no dismissal to wait for and
    // shuts them down at once.
    auto player = m_videoPlayerView;
    auto trimmer = m_videoTrimmer;
    auto finish = [player, trimmer] {
        player->invalidate();
        trimmer->invalidate();
    };
    if (presentingViewController())
        dismissViewControllerAnimated(true, finish);
    else
        finish();
}
