/*
 * Records a voice-over while the silenced project preview plays from the start time, then gives
 * the delegate the path of the recorded file. The preview must reach the start time before
 * recording is allowed, and its clock, not the recorder's, measures the take. The record button
 * switches between continueRecording and pauseRecording; the player's time reports drive
 * updateTimeLabel, which stops the take at the end of the project. The recorder's finish callback
 * then offers a restart. The audio session category is changed for recording and put back
 * afterwards, and m_closing lets either Done or Cancel run, once.
 */
#include "media/MNTAddVoiceViewController.hpp"

#include <algorithm>

#include "av/AudioMix.hpp"
#include "editor/MNTAppStyle.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/NRVUtilities.hpp"
#include "system/Permissions.hpp"
#include "ui/AlertController.hpp"
#include "ui/Animation.hpp"
#include "ui/Application.hpp"
#include "ui/Color.hpp"
#include "ui/Drawing.hpp"
#include "ui/ProgressOverlay.hpp"

using foundation::Time;

namespace {

std::string localized(const std::string& key) { return MNTConstants::getLocalizedString(key); }

std::shared_ptr<ui::Label> makeLabel(const std::string& text, const ui::Color& color) {
    auto label = ui::View::make<ui::Label>();
    label->setText(text);
    label->setFont(mntstyle::appFont(16));
    label->setTextColor(color);
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

// The radius of 30 is half the 60 x 60 frame set in viewDidLayoutSubviews, which makes the button
// a circle; insets of 15 leave a 30 x 30 area for the icon. A new button size needs all three
// changed.
std::shared_ptr<ui::Button> makeRoundButton(int colour, const std::string& image, const std::string& testId) {
    auto button = ui::View::make<ui::Button>();
    button->setCornerRadius(30);
    button->setBackgroundColor(mntstyle::appColor(colour));
    button->setImage(ui::imageNamed(image));
    button->setImageEdgeInsets({ 15, 15, 15, 15 });
    button->setImageFillsContent(true);
    button->setTestId(testId);
    return button;
}

constexpr int kSeekTries = 2000;  // 0.01 s apart: up to 20 s for the preview to become ready

}  // namespace

MNTAddVoiceViewController::MNTAddVoiceViewController(std::shared_ptr<MNTVideoProject> videoProject, const Time& startTime)
    : MNTBaseViewController(true), m_videoProject(std::move(videoProject)), m_startTime(startTime) {
    setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    // Reads the member because the parameter has been moved from and is empty by now.
    Time duration = m_videoProject ? m_videoProject->duration() : Time::zero();
    // The take may last as long as the project goes on after the start time: a 30 s project
    // entered at 12 s leaves 18 s.
    m_maximumRecordDuration = duration - m_startTime;
}

std::shared_ptr<MNTAddVoiceViewController> MNTAddVoiceViewController::initWithVideoProject(std::shared_ptr<MNTVideoProject> videoProject,
                                                                                           const Time& startTime) {
    // The controller has to live in a shared_ptr, since self() relies on shared_from_this.
    return std::make_shared<MNTAddVoiceViewController>(std::move(videoProject), startTime);
}

// Shuts the player down when the controller goes away without Done or Cancel; after either of them
// this is a repeated call.
MNTAddVoiceViewController::~MNTAddVoiceViewController() {
    if (m_videoPlayerView)
        m_videoPlayerView->invalidate();
}

// Not usable in the constructor, where no shared_ptr owns the object yet.
std::shared_ptr<MNTAddVoiceViewController> MNTAddVoiceViewController::self() {
    return std::static_pointer_cast<MNTAddVoiceViewController>(shared_from_this());
}

// Access is tested by really opening the default capture device; the opened device is released at
// once and only the outcome is kept.
bool MNTAddVoiceViewController::microphoneProbe() { return av::AudioCaptureDevice::openDefault().ok(); }

void MNTAddVoiceViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto v = view();
    mntstyle::styleCard(*v, mntstyle::appColor(2));
    createAndPlaceSubViews();
    // Depends on createAndPlaceSubViews having created the player, so the two steps cannot be
    // swapped.
    m_videoPlayerView->setMuted(true);
    std::weak_ptr<MNTAddVoiceViewController> weak = self();
    m_activeObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        kMNTApplicationDidBecomeActiveNotification, nullptr, foundation::dispatch::mainQueue(), [weak](const foundation::Notification&) {
            if (auto me = weak.lock())
                me->didBecomeActiveNotification();
        });
    // A failure does not close the screen. The recorder stays null, and continueRecording reports
    // an error when the record button is tapped.
    if (!setupRecorder())
        ui::ProgressOverlay::showError("Couldn't setup recorder");
}

void MNTAddVoiceViewController::createAndPlaceSubViews() {
    auto v = view();
    std::weak_ptr<MNTAddVoiceViewController> weak = self();
    // Wraps a member function as a button handler with a weak reference. The controller owns the
    // buttons, so a strong capture would form a cycle and keep it alive.
    auto on = [weak](void (MNTAddVoiceViewController::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto me = weak.lock())
                ((*me).*action)();
        };
    };

    m_topBarContainerView = ui::View::make();
    m_topBarContainerView->setBackgroundColor(ui::rgba(0, 0, 0, 0.3));
    m_topBarContainerView->setShadowColor(ui::Color::black());
    m_topBarContainerView->setShadowOpacity(1);
    m_topBarContainerView->setShadowOffset({ 0, 2 });
    m_topBarContainerView->setShadowRadius(2);

    m_titleLabel = ui::View::make<ui::Label>();
    m_titleLabel->setText(localized("ADD VOICE OVER"));
    m_titleLabel->setFont(mntstyle::appFont(20));
    m_titleLabel->setTextColor(mntstyle::appColor(0));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_topBarContainerView->addSubview(m_titleLabel);

    m_cancelButton = ui::View::make<ui::Button>();
    m_cancelButton->setTestId("cancelButton");
    m_cancelButton->setTitle(localized("CANCEL"));
    m_cancelButton->titleLabel()->setFont(mntstyle::appFont(16));
    m_cancelButton->setTitleColor(mntstyle::appColor(1));
    m_cancelButton->titleLabel()->setTextAlignment(ui::TextAlignment::Left);
    m_cancelButton->addTarget(ui::ControlEventTouchUpInside, on(&MNTAddVoiceViewController::cancelButtonTapped));
    m_topBarContainerView->addSubview(m_cancelButton);

    m_doneButton = ui::View::make<ui::Button>();
    m_doneButton->setTestId("doneButton");
    m_doneButton->setTitle(localized("DONE"));
    m_doneButton->titleLabel()->setFont(mntstyle::appFont(16));
    m_doneButton->setTitleColor(mntstyle::appColor(1));
    m_doneButton->titleLabel()->setTextAlignment(ui::TextAlignment::Right);
    m_doneButton->addTarget(ui::ControlEventTouchUpInside, on(&MNTAddVoiceViewController::doneButtonTapped));
    m_topBarContainerView->addSubview(m_doneButton);
    // Nothing has been recorded yet; the first pause or a completed take enables the button.
    setDoneEnabled(false);

    m_bottomControlsView = ui::View::make();
    m_bottomControlsView->setBackgroundColor(ui::withAlpha(mntstyle::appColor(3), 0.2));

    m_recordLabel = makeLabel(localized("Tap to Record"), mntstyle::appColor(0));
    m_recordingLabel = makeLabel(localized("Recording"), ui::colorFromHex("ff0000").value_or(ui::Color::black()));
    m_recordingLabel->setHidden(true);
    m_timeLabel = makeLabel("00:00", mntstyle::appColor(0));

    m_recordButton = makeRoundButton(4, "MicIcon", "recordButton");
    m_recordButtonImageName = "MicIcon";
    m_recordButton->setHidden(true);  // until the microphone permission is known
    // Enabled once the preview stands at the start time (the first take lines up with it).
    m_recordButton->setEnabled(false);
    m_recordButton->addTarget(ui::ControlEventTouchUpInside, on(&MNTAddVoiceViewController::recordButtonTapped));
    m_restartButton = makeRoundButton(2, "RestartIcon", "restartButton");
    m_restartButton->setHidden(true);
    m_restartButton->addTarget(ui::ControlEventTouchUpInside, on(&MNTAddVoiceViewController::restartButtonTapped));
    m_recordDeniedButton = makeRoundButton(4, "MicDeniedIcon", "recordDeniedButton");
    m_recordDeniedButton->setHidden(true);
    m_recordDeniedButton->addTarget(ui::ControlEventTouchUpInside, on(&MNTAddVoiceViewController::recordDeniedButtonTapped));
    for (const auto& sub : std::initializer_list<std::shared_ptr<ui::View>> { m_recordLabel, m_recordingLabel, m_recordButton, m_restartButton,
                                                                             m_recordDeniedButton, m_timeLabel })
        m_bottomControlsView->addSubview(sub);

    // Both bars must be in the view before setupPlayerView runs, because it inserts the player
    // directly below the bottom controls.
    v->addSubview(m_bottomControlsView);
    v->addSubview(m_topBarContainerView);
    setupPlayerView();
}

void MNTAddVoiceViewController::viewDidLayoutSubviews() {
    MNTBaseViewController::viewDidLayoutSubviews();
    ui::Rect b = view()->bounds();
    double w = b.width();
    m_topBarContainerView->setFrame(ui::Rect::make(0, 0, w, kTopBarHeight));
    m_titleLabel->setFrame(m_topBarContainerView->bounds());
    m_cancelButton->setFrame(ui::Rect::make(10, 2.5, 70, 50));
    m_doneButton->setFrame(ui::Rect::make(w - 80, 2.5, 70, 50));
    // In a view too short for both bars the controls start right under the top bar, and the
    // player's height becomes 0 instead of negative.
    double controlsY = std::max(kTopBarHeight, b.height() - kControlsHeight);
    m_bottomControlsView->setFrame(ui::Rect::make(0, controlsY, w, kControlsHeight));
    if (m_videoPlayerView)
        m_videoPlayerView->setFrame(ui::Rect::make(0, kTopBarHeight, w, std::max(0.0, controlsY - kTopBarHeight)));
    double cx = w / 2, cy = kControlsHeight / 2;
    // Positions are relative to the centre of the controls: this label covers cy - 65 to cy - 45
    // and the time label cy + 45 to cy + 65. The button reaches from cy - 30 to cy + 30, which
    // leaves a gap of 15 on both sides.
    m_recordLabel->setFrame(ui::Rect::make(cx - 150, cy - 55 - 10, 300, 20));
    m_recordingLabel->setFrame(m_recordLabel->frame());
    // The three buttons lie on the same spot, and their hidden flags decide what the user sees and
    // can tap.
    for (auto* button : { m_recordButton.get(), m_restartButton.get(), m_recordDeniedButton.get() })
        button->setFrame(ui::Rect::make(cx - 30, cy - 30, 60, 60));
    m_timeLabel->setFrame(ui::Rect::make(cx - 150, cy + 55 - 10, 300, 20));
}

// Runs at each appearance, so the permission is asked again and the preview is put back on the
// start time.
void MNTAddVoiceViewController::viewWillAppear(bool animated) {
    MNTBaseViewController::viewWillAppear(animated);
    validateMicrophoneAccess();
    seekPreviewToStart(kSeekTries);
}

// Can be called again: the old player is invalidated and removed before a new one is made from the
// project's current composition.
void MNTAddVoiceViewController::setupPlayerView() {
    if (m_videoPlayerView) {
        m_videoPlayerView->invalidate();
        m_videoPlayerView->removeFromSuperview();
    }
    if (!m_videoProject)
        return;
    m_videoPlayerView = MNTVideoPlayerView::initWithAsset(m_videoProject->composition(), m_videoProject->videoComposition(), av::AudioMix::make(),
                                                          m_videoProject->duration());
    m_videoPlayerView->setDelegate(std::shared_ptr<MNTVideoPlayerViewDelegate>(self(), this));
    // The project's sound is kept out of the preview, which gets an empty audio mix as well;
    // otherwise the speaker's output could end up in the microphone recording.
    m_videoPlayerView->setVolume(0);
    // Over the blurred background, under the bars.
    if (m_bottomControlsView && m_bottomControlsView->superview())
        view()->insertSubviewBelow(m_videoPlayerView, m_bottomControlsView.get());
    else
        view()->addSubview(m_videoPlayerView);
    // The new player has no frame yet; viewDidLayoutSubviews gives it one.
    view()->setNeedsLayout();
}

// The player drops seeks asked for before it is ready: the seek waits for that, then the record
// button becomes usable.
void MNTAddVoiceViewController::seekPreviewToStart(int triesLeft) {
    if (!m_videoPlayerView || m_closing)
        return;
    // Each call takes a new number, and callbacks that carry an older one give up. Without this, a
    // restart during a pending wait would leave two chains of retries, and the older one could
    // enable the record button too early.
    uint64_t generation = ++m_seekGeneration;
    std::weak_ptr<MNTAddVoiceViewController> weak = self();
    // The presence of the time observer is taken as the sign that the player is ready to seek.
    if (m_videoPlayerView->hasTimeObserver()) {
        m_videoPlayerView->setCurrentTime(m_startTime, [weak, generation](bool finished) {
            auto me = weak.lock();
            if (!me || generation != me->m_seekGeneration)
                return;
            if (finished) {
                me->m_previewAtStart = true;
                me->m_recordButton->setEnabled(true);
            } else {
                // An interrupted seek is tried again. The count of 1 matters only if the player is
                // no longer ready: it then allows one more wait of 0.01 s before giving up.
                me->seekPreviewToStart(1);
            }
        });
        return;
    }
    // When the tries run out, the record button stays disabled until a later appearance or restart
    // begins a new seek.
    if (triesLeft <= 0)
        return;
    foundation::dispatch::after(0.01, foundation::dispatch::mainQueue(), [weak, triesLeft, generation] {
        if (auto me = weak.lock(); me && generation == me->m_seekGeneration)
            me->seekPreviewToStart(triesLeft - 1);
    });
}

// Prepares a recorder on one fixed temporary file. A file left from an earlier take is deleted
// first, so calling this discards that recording. On failure m_audioRecorder stays null, which the
// other methods check for.
bool MNTAddVoiceViewController::makeRecorder() {
    m_recordingFilePath = foundation::format("%s/%s%s", MNTConstants::getApplicationTempDirectory().c_str(), "voiceTempFile", ".m4a");
    if (foundation::files::exists(m_recordingFilePath))
        (void)foundation::files::removeItem(m_recordingFilePath);
    m_audioRecorder.reset();
    auto made = av::AudioRecorder::make(m_recordingFilePath);
    if (!made.ok()) {
        foundation::logFormat("Voice-over recorder: %s", made.error().message.c_str());
        return false;
    }
    m_audioRecorder = made.value();
    std::weak_ptr<MNTAddVoiceViewController> weak = self();
    // The raw pointer is used for comparison and is not dereferenced. A finish or error report
    // from a recorder that has since been replaced fails the test and cannot change the state of
    // the new take; capturing the shared_ptr instead would make the recorder own itself.
    auto* recorder = m_audioRecorder.get();
    m_audioRecorder->didFinishRecording = [weak, recorder](av::AudioRecorder&, bool ok) {
        if (auto me = weak.lock(); me && me->m_audioRecorder.get() == recorder)
            me->audioRecorderDidFinishRecording(ok);
    };
    m_audioRecorder->encodeErrorDidOccur = [weak, recorder](av::AudioRecorder&, const foundation::Error& error) {
        if (auto me = weak.lock(); me && me->m_audioRecorder.get() == recorder)
            me->audioRecorderEncodeErrorDidOccur(error);
    };
    return true;
}

bool MNTAddVoiceViewController::setupRecorder() {
    auto& session = av::AudioSession::shared();
    // Saved before the switch to PlayAndRecord; in the other order the value to restore would be
    // lost.
    m_oldSessionCategory = session.category();
    session.setCategory(av::AudioSessionCategory::PlayAndRecord, true);
    return makeRecorder();
}

void MNTAddVoiceViewController::validateMicrophoneAccess() {
    std::weak_ptr<MNTAddVoiceViewController> weak = self();
    // The answer may come after the screen is gone, hence the weak reference. It shows the record
    // button or the denied button and hides the other.
    sys::permissions::requestRecordPermission(&MNTAddVoiceViewController::microphoneProbe, [weak](bool granted) {
        auto me = weak.lock();
        if (!me)
            return;
        me->m_recordButton->setHidden(!granted);
        me->m_recordDeniedButton->setHidden(granted);
    });
}

// The user may have changed the permission in Settings while the app was in the background, so the
// buttons are brought up to date on return.
void MNTAddVoiceViewController::didBecomeActiveNotification() { validateMicrophoneAccess(); }

// Position of the preview relative to the start time: with a start of 12 s and the player at 15 s,
// 3 s have been recorded. Without a player the result is zero.
Time MNTAddVoiceViewController::elapsed() const {
    return (m_videoPlayerView ? m_videoPlayerView->currentTime() : m_startTime) - m_startTime;
}

// Called on the player's time reports and once more when the recorder has finished. While nothing
// is being recorded it just hides the recording label, so the time label keeps its last value.
void MNTAddVoiceViewController::updateTimeLabel() {
    if (!m_audioRecorder || !m_audioRecorder->isRecording()) {
        m_recordingLabel->setHidden(true);
        return;
    }
    m_recordingLabel->setHidden(false);
    blinkRecordingLabel();
    Time e = elapsed();
    m_timeLabel->setText(stringFromCMTime(e, true));
    // End of the project reached, for example 18 s into a take that began at 12 s of 30 s. The
    // recorder is stopped, not paused, which completes the file, and the preview halts with it.
    if (foundation::compare(e, m_maximumRecordDuration) >= 0) {
        m_audioRecorder->stop();
        m_recordButton->setHidden(true);
        m_recordLabel->setHidden(true);
        m_restartButton->setHidden(true);
        if (m_videoPlayerView)
            m_videoPlayerView->pause();
    }
}

// Fades the label over half a second towards full or half opacity in turn. Time reports arrive
// during a running fade, so m_blinkCompleted turns them away until it ends; otherwise each report
// would start a new one.
void MNTAddVoiceViewController::blinkRecordingLabel() {
    if (!m_blinkCompleted)
        return;
    m_blinkCompleted = false;
    double target = m_blinkStatus ? 1.0 : 0.5;
    std::weak_ptr<MNTAddVoiceViewController> weak = self();
    auto label = m_recordingLabel;
    ui::Animator::animate(0.5, [label, target] { label->setAlpha(target); }, [weak](bool) {
        if (auto me = weak.lock())
            me->m_blinkCompleted = true;
    });
    m_blinkStatus = !m_blinkStatus;
}

void MNTAddVoiceViewController::recordButtonTapped() {
    // The take has to line up with the start time, so taps are ignored until the seek has
    // finished.
    if (!m_previewAtStart)
        return;
    // No time is left to record; with a maximum of 18 s this holds from 18 s onwards.
    if (foundation::compare(elapsed(), m_maximumRecordDuration) >= 0)
        return;
    // The paused flag also stands for a take that has not begun: resetRecording sets it to true,
    // so the first tap starts recording.
    if (m_isRecordingPaused)
        continueRecording();
    else
        pauseRecording();
}

void MNTAddVoiceViewController::continueRecording() {
    // The recorder goes first, and the preview plays only if it accepted. After a failure the
    // button, labels and paused flag are unchanged, so the user can tap again. The same call
    // starts a take and resumes a paused one.
    if (!m_audioRecorder || !m_audioRecorder->record()) {
        ui::ProgressOverlay::showError("Couldn't start recording");
        return;
    }
    setRecordButtonImage("PauseIcon");
    m_recordLabel->setHidden(true);
    m_recordingLabel->setHidden(false);
    m_isRecordingPaused = false;
    if (m_videoPlayerView)
        m_videoPlayerView->play();
}

void MNTAddVoiceViewController::pauseRecording() {
    m_recordLabel->setText(localized("Tap to Continue"));
    m_recordLabel->setHidden(false);
    setRecordButtonImage("MicIcon");
    m_recordingLabel->setHidden(true);
    m_isRecordingPaused = true;
    if (m_audioRecorder)
        m_audioRecorder->pause();
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    // A paused take can already be used; doneButtonTapped stops the recorder to complete the file.
    setDoneEnabled(true);
}

void MNTAddVoiceViewController::audioRecorderDidFinishRecording(bool successfully) {
    if (successfully) {
        // Done is offered only if the file is really there, even though the recorder reported
        // success.
        setDoneEnabled(foundation::files::exists(m_recordingFilePath));
    } else {
        setDoneEnabled(false);
        (void)foundation::files::removeItem(m_recordingFilePath);
        ui::ProgressOverlay::showError("Can't finalize voice recording");
    }
    updateTimeLabel();
    finishRecording();
}

void MNTAddVoiceViewController::audioRecorderEncodeErrorDidOccur(const foundation::Error& error) { ui::ProgressOverlay::showError(error.message); }

void MNTAddVoiceViewController::finishRecording() {
    // Restored before the closing check, so the category also goes back when Done has stopped the
    // recorder. The restart controls below are skipped then, as the screen is on its way out.
    av::AudioSession::shared().setCategory(m_oldSessionCategory);
    m_recordingLabel->setHidden(true);
    if (m_closing)
        return;
    m_recordLabel->setText(localized("Tap to Restart"));
    m_recordLabel->setHidden(false);
    m_restartButton->setHidden(false);
}

// Asks first, because a restart deletes the current recording.
void MNTAddVoiceViewController::restartButtonTapped() {
    auto alert = ui::AlertController::make("", localized("Are you sure you want to restart recording?"));
    alert->addAction(ui::AlertAction::make(localized("Cancel"), ui::AlertActionStyle::Cancel));
    std::weak_ptr<MNTAddVoiceViewController> weak = self();
    alert->addAction(ui::AlertAction::make(localized("Restart"), ui::AlertActionStyle::Default, [weak](const ui::AlertAction&) {
        if (auto me = weak.lock())
            me->resetRecording();
    }));
    presentViewController(alert, true);
}

void MNTAddVoiceViewController::resetRecording() {
    auto& session = av::AudioSession::shared();
    // The category is noted before the switch and becomes the value to restore only after
    // makeRecorder succeeds. If it fails, the session is put back at once and the restart button
    // is still there for another try.
    auto before = session.category();
    session.setCategory(av::AudioSessionCategory::PlayAndRecord, true);
    if (!makeRecorder()) {
        session.setCategory(before);
        ui::ProgressOverlay::showError("Couldn't restart recording");
        return;
    }
    m_oldSessionCategory = before;
    m_timeLabel->setText("00:00");
    m_recordLabel->setText(localized("Tap to Record"));
    m_recordLabel->setHidden(false);
    m_recordingLabel->setHidden(true);
    setRecordButtonImage("MicIcon");
    m_recordButton->setHidden(false);
    m_restartButton->setHidden(true);
    setDoneEnabled(false);
    m_isRecordingPaused = true;
    m_blinkStatus = true;
    m_blinkCompleted = true;
    // The preview stands where the last take ended, so recording is blocked again until the seek
    // back to the start time has finished.
    m_previewAtStart = false;
    m_recordButton->setEnabled(false);
    seekPreviewToStart(kSeekTries);
}

void MNTAddVoiceViewController::recordDeniedButtonTapped() {
    auto alert = ui::AlertController::make(localized("Microphone Access Denied"),
                                           localized("Montaro needs to access your microphone to function properly. Please enable microphone access in Settings."));
    alert->addAction(ui::AlertAction::make(localized("Dismiss"), ui::AlertActionStyle::Cancel));
    // Coming back from Settings makes the app active again, and didBecomeActiveNotification then
    // updates the buttons.
    alert->addAction(ui::AlertAction::make(localized("Open Settings"), ui::AlertActionStyle::Default,
                                           [](const ui::AlertAction&) { ui::Application::shared().openURL(ui::Application::kOpenSettingsURL); }));
    presentViewController(alert, true);
}

void MNTAddVoiceViewController::doneButtonTapped() {
    if (m_closing)
        return;
    // Set before the recorder is stopped, so that its finish callback finds the screen closing and
    // does not bring up the restart controls.
    m_closing = true;
    m_isRecordingPaused = false;
    if (m_audioRecorder)
        m_audioRecorder->stop();
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    m_activeObserver = foundation::NotificationObserverToken {};
    auto keep = self();
    // The strong capture keeps the controller alive until the dismissal is complete. The delegate
    // is told last and receives a path in the temporary folder; the next makeRecorder deletes that
    // file, so the delegate must take over the recording before another voice-over is set up.
    dismissViewControllerAnimated(true, [keep] {
        if (keep->m_videoPlayerView)
            keep->m_videoPlayerView->invalidate();
        if (auto d = keep->m_delegate.lock())
            d->addVoiceViewControllerDidFinishWithAudioAtPath(*keep, keep->m_recordingFilePath);
    });
}

void MNTAddVoiceViewController::cancelButtonTapped() { dismissViewController(); }

void MNTAddVoiceViewController::dismissViewController() {
    if (m_closing)
        return;
    m_closing = true;
    m_isRecordingPaused = false;
    if (m_audioRecorder) {
        // The recorder's finish must not bring the file back: it is dropped with the take.
        m_audioRecorder->didFinishRecording = nullptr;
        m_audioRecorder->stop();
    }
    // With the finish callback removed, finishRecording does not run for this stop, so the session
    // category has to be restored here.
    av::AudioSession::shared().setCategory(m_oldSessionCategory);
    m_activeObserver = foundation::NotificationObserverToken {};
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    auto keep = self();
    auto recorder = m_audioRecorder;
    std::string path = m_recordingFilePath;
    (void)foundation::files::removeItem(path);
    // The delegate hears of the cancel after the dismissal, through the same strong capture that
    // Done uses, but gets no path because the file has been deleted.
    dismissViewControllerAnimated(true, [keep] {
        if (keep->m_videoPlayerView)
            keep->m_videoPlayerView->invalidate();
        if (auto d = keep->m_delegate.lock())
            d->addVoiceViewControllerDidCancel(*keep);
    });
}

// This is the clock of the screen: the time label, the blinking and the stop at maximum length all
// depend on these reports.
void MNTAddVoiceViewController::videoPlayerPlayingAtTime(MNTVideoPlayerView&, const Time&) { updateTimeLabel(); }

void MNTAddVoiceViewController::setDoneEnabled(bool enabled) {
    m_doneButton->setEnabled(enabled);
    // Half opacity makes the disabled state visible, so change the button through this method and
    // not by setEnabled alone.
    m_doneButton->setAlpha(enabled ? 1.0 : 0.5);
}

void MNTAddVoiceViewController::setRecordButtonImage(const std::string& name) {
    // The name is stored next to the image so that the icon on show can be told by name; both must
    // change together.
    m_recordButtonImageName = name;
    m_recordButton->setImage(ui::imageNamed(name));
}
