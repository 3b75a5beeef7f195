/*
 * Declares the screen and the interface through which it reports its end. The controller is itself
 * the delegate of its preview player, so playback times arrive in the same object that holds the
 * recorder and the recording state. It shares ownership of its views, the recorder and the
 * project, while the link back to its own delegate is weak. Handlers for button, recorder and
 * player events are public; the helpers for seeking, the recorder and the button states stay
 * private.
 */
#pragma once
// The voice-over recorder: the project's picture, muted, plays from the start time only while
// the microphone records, so each recorded moment lines up with the moment shown. Recording
// pauses and continues, stops by itself at the project's end and can be restarted; DONE hands
// the recorded file's path to the delegate, CANCEL deletes it. Main thread only.
#include <memory>
#include <string>

#include "av/AudioRecorder.hpp"
#include "av/AudioSession.hpp"
#include "editor/MNTBaseViewController.hpp"
#include "editor/MNTVideoPlayerView.hpp"
#include "foundation/NotificationCenter.hpp"
#include "foundation/Time.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"

class MNTAddVoiceViewController;
class MNTVideoProject;

// An implementer has to provide the finish call, while the cancel call has an empty body and can
// be left out. The path arrives as a reference, so a receiver that needs it after the call should
// keep its own copy.
class MNTAddVoiceViewControllerDelegate {
public:
    virtual ~MNTAddVoiceViewControllerDelegate() = default;
    virtual void addVoiceViewControllerDidFinishWithAudioAtPath(MNTAddVoiceViewController& vc, const std::string& path) = 0;
    virtual void addVoiceViewControllerDidCancel(MNTAddVoiceViewController& vc) {}
};

// The app's activation, posted by the application when it comes to the front.
inline constexpr const char* kMNTApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

class MNTAddVoiceViewController : public MNTBaseViewController, public MNTVideoPlayerViewDelegate {
public:
    static constexpr double kControlsHeight = 150;
    static constexpr double kTopBarHeight = 55;

    MNTAddVoiceViewController(std::shared_ptr<MNTVideoProject> videoProject, const foundation::Time& startTime);
    static std::shared_ptr<MNTAddVoiceViewController> initWithVideoProject(std::shared_ptr<MNTVideoProject> videoProject,
                                                                           const foundation::Time& startTime);
    ~MNTAddVoiceViewController() override;

    // Null when no delegate was set or the one that was set is gone. The returned shared pointer
    // keeps the delegate alive while the caller uses it.
    std::shared_ptr<MNTAddVoiceViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    // Stores a weak reference, so someone else must keep the delegate alive: one whose last shared
    // pointer goes away right after this call reads back as null.
    void setDelegate(const std::shared_ptr<MNTAddVoiceViewControllerDelegate>& d) { m_delegate = d; }
    // Accessors that return references expose the member itself: what is read through them follows
    // later changes and must not be used after the controller is destroyed. Copy the path or the
    // recorder pointer to keep the present one.
    const foundation::Time& startTime() const { return m_startTime; }
    const foundation::Time& maximumRecordDuration() const { return m_maximumRecordDuration; }
    const std::string& recordingFilePath() const { return m_recordingFilePath; }
    const av::AudioRecorderPtr& audioRecorder() const { return m_audioRecorder; }
    av::AudioSessionCategory oldSessionCategory() const { return m_oldSessionCategory; }
    bool isRecordingPaused() const { return m_isRecordingPaused; }
    bool firstLaunch() const { return m_firstLaunch; }
    void setFirstLaunch(bool v) { m_firstLaunch = v; }
    // True once the preview stands at the start time, so a first take lines up with it.
    bool isPreviewAtStart() const { return m_previewAtStart; }

    // The view accessors return plain pointers without ownership. They are null until the view has
    // been made, and valid only while something, such as this controller, still holds the view.
    MNTVideoPlayerView* videoPlayerView() const { return m_videoPlayerView.get(); }
    ui::Button* cancelButton() const { return m_cancelButton.get(); }
    ui::Button* doneButton() const { return m_doneButton.get(); }
    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::View* bottomControlsView() const { return m_bottomControlsView.get(); }
    ui::Label* recordLabel() const { return m_recordLabel.get(); }
    ui::Label* recordingLabel() const { return m_recordingLabel.get(); }
    ui::Button* recordButton() const { return m_recordButton.get(); }
    ui::Button* restartButton() const { return m_restartButton.get(); }
    ui::Button* recordDeniedButton() const { return m_recordDeniedButton.get(); }
    ui::Label* timeLabel() const { return m_timeLabel.get(); }
    const std::string& recordButtonImageName() const { return m_recordButtonImageName; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void createAndPlaceSubViews();
    bool setupRecorder();
    void setupPlayerView();
    void validateMicrophoneAccess();
    void didBecomeActiveNotification();
    void updateTimeLabel();
    void blinkRecordingLabel();
    void recordButtonTapped();
    void continueRecording();
    void pauseRecording();
    void restartButtonTapped();
    void resetRecording();
    void finishRecording();
    void recordDeniedButtonTapped();
    void doneButtonTapped();
    void cancelButtonTapped();
    void dismissViewController() override;

    void audioRecorderDidFinishRecording(bool successfully);
    void audioRecorderEncodeErrorDidOccur(const foundation::Error& error);
    void videoPlayerPlayingAtTime(MNTVideoPlayerView& view, const foundation::Time& time) override;
    void videoPlayerChangedStatusPlaying(bool playing) override {}

    // The probe that decides the microphone permission (an input device opens).
    static bool microphoneProbe();

private:
    std::shared_ptr<MNTAddVoiceViewController> self();
    // Forms the path, deletes what is there and makes the recorder; false on failure.
    bool makeRecorder();
    // The tries left travel as an argument, with no field for them, so a chain of attempts carries
    // its own count.
    void seekPreviewToStart(int triesLeft);
    void setDoneEnabled(bool enabled);
    void setRecordButtonImage(const std::string& name);
    foundation::Time elapsed() const;

    // Weak so that a delegate which owns this screen does not form a cycle that would keep both
    // alive.
    std::weak_ptr<MNTAddVoiceViewControllerDelegate> m_delegate;
    std::shared_ptr<MNTVideoProject> m_videoProject;
    foundation::Time m_startTime;
    foundation::Time m_maximumRecordDuration;
    av::AudioRecorderPtr m_audioRecorder;
    std::string m_recordingFilePath;
    av::AudioSessionCategory m_oldSessionCategory { av::AudioSessionCategory::Ambient };
    // Starts true: a new controller counts as paused although no take has begun, so this flag
    // alone does not tell a pause from a recording not yet started.
    bool m_isRecordingPaused { true };
    bool m_blinkStatus { true };
    bool m_blinkCompleted { true };
    bool m_firstLaunch { true };
    bool m_previewAtStart { false };
    bool m_closing { false };
    uint64_t m_seekGeneration { 0 };
    std::string m_recordButtonImageName;
    foundation::NotificationObserverToken m_activeObserver;

    std::shared_ptr<ui::View> m_topBarContainerView;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Button> m_doneButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<MNTVideoPlayerView> m_videoPlayerView;
    std::shared_ptr<ui::View> m_bottomControlsView;
    std::shared_ptr<ui::Label> m_recordLabel;
    std::shared_ptr<ui::Label> m_recordingLabel;
    std::shared_ptr<ui::Button> m_recordButton;
    std::shared_ptr<ui::Button> m_restartButton;
    std::shared_ptr<ui::Button> m_recordDeniedButton;
    std::shared_ptr<ui::Label> m_timeLabel;
};
