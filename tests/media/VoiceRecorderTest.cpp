// The voice-over recorder over a generated project with the preview player, on the synthetic
// microphone paced by the interface's clock: limits, pauses, the end, restart, cancel, the
// microphone permission, a preview that becomes ready late, and failures to set up or start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "av/AudioCapture.hpp"
#include "av/AudioSession.hpp"
#include "av/MediaFixtures.hpp"
#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "engine/MNTEngine.hpp"
#include "foundation/Clock.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "media/MNTAddVoiceViewController.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/TestSupport.hpp"
#include "system/Permissions.hpp"
#include "ui/AlertController.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/UiFixture.hpp"

using foundation::Time;
namespace dispatch = foundation::dispatch;

namespace {

// Keeps the callbacks in order so that a test can compare the whole list, which shows a missing,
// doubled or wrong callback alike. The flag starts as true so that a check for a closed screen
// cannot pass unless a callback has really run and cleared it.
struct Receiver : MNTAddVoiceViewControllerDelegate {
    std::vector<std::string> messages;
    std::string path;
    bool presentedAtDelivery { true };
    void addVoiceViewControllerDidFinishWithAudioAtPath(MNTAddVoiceViewController& vc, const std::string& p) override {
        messages.push_back("finish");
        path = p;
        presentedAtDelivery = vc.presentingViewController() != nullptr;
    }
    void addVoiceViewControllerDidCancel(MNTAddVoiceViewController& vc) override {
        messages.push_back("cancel");
        presentedAtDelivery = vc.presentingViewController() != nullptr;
    }
};

// A file without an audio track gives -1, which no expected length in these tests comes near, so
// the comparison fails with a readable number.
double audioSeconds(const std::string& path) {
    auto asset = av::URLAsset::make(path);
    auto track = asset->firstTrackWithMediaType(av::MediaType::Audio);
    return track ? track->timeRange().duration.seconds() : -1;
}

// Two kinds of time run here. Interface time moves when a test advances `sim`, while the workers
// need real time, given by running the main loop. The helpers below differ in which of the two
// they let pass, so choosing the wrong one can leave a wait without an end.
struct VoiceRecorderTest : uitest::HeadlessTest {
    testsupport::TempDir media;
    std::shared_ptr<MNTVideoProject> project;
    std::shared_ptr<MNTAddVoiceViewController> screen;
    std::shared_ptr<Receiver> receiver { std::make_shared<Receiver>() };
    std::shared_ptr<MNTCustomTransitioningDelegate> transitions { std::make_shared<MNTCustomTransitioningDelegate>() };

    void SetUp() override {
        HeadlessTest::SetUp();
        MNTInstallEngine();
        ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
        av::AudioCaptureDevice::setFactoryForTesting(
            []() -> foundation::Result<av::AudioCaptureDevicePtr> { return av::AudioCaptureDevicePtr(std::make_shared<av::SyntheticAudioCaptureDevice>()); });
        sys::permissions::setMicrophoneGrantedForTesting(true);
        // Starts from a category that no test expects to find later. The Playback that the tests
        // read as the old category must therefore have been set after this line, not left over
        // from an earlier test.
        av::AudioSession::shared().setCategory(av::AudioSessionCategory::Ambient);
        makeProject(2.0);
    }
    // The screen is dismissed and given a second of interface time before its last reference here
    // is dropped. The device factory and the permission answer are process-wide, so they go back
    // to their defaults for the next test, and pending saves get time to finish before the
    // fixture's members are destroyed.
    void TearDown() override {
        if (screen && screen->presentingViewController())
            screen->dismissViewController();
        sim->advance(1);
        screen.reset();
        ui::ProgressOverlay::dismiss();
        HeadlessTest::TearDown();
        av::AudioCaptureDevice::setFactoryForTesting(nullptr);
        sys::permissions::setMicrophoneGrantedForTesting(std::nullopt);
        MNTVideoProjectHandler::waitUntilSavesFinish(30);
    }
    // A failed ASSERT leaves just this helper, but as it runs inside SetUp the fatal failure also
    // keeps the test body from running, so the tests can rely on a project with a composition.
    void makeProject(double seconds) {
        std::string path = media.file("clip.mov");
        ASSERT_TRUE(fixtures::makeNumberedMovie(path, 30, seconds));
        project = MNTVideoProjectHandler::createVideoProjectWithRatio(MNTContentManager::canvasRatios().front(), { 390, 524 });
        ASSERT_TRUE(project);
        // The outer optional tells whether the completion block has run and the inner one whether
        // it brought an error. Waiting on the outer value ends the loop on success and on failure
        // alike.
        std::optional<std::optional<foundation::Error>> prepared, added;
        project->prepareWithCompletionBlock([&](std::optional<foundation::Error> e) { prepared = e; });
        ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return prepared.has_value(); }, 20));
        auto clip = std::make_shared<MNTVideoClip>(path, project->projectID());
        project->addClip(clip, MNTAddClipOperationAppendCopy, [&](std::optional<foundation::Error> e) { added = e; });
        ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return added.has_value(); }, 20));
        ASSERT_FALSE(added->has_value()) << (*added)->message;
        ASSERT_TRUE(project->composition());
    }
    // The presentation is animated, so 0.6 s of interface time pass before a test touches the
    // screen. The preview and the permission answer may still be outstanding on return, and tests
    // that record call readyToRecord() first.
    void open(double startSeconds) {
        screen = MNTAddVoiceViewController::initWithVideoProject(project, Time::makeWithSeconds(startSeconds, 600));
        screen->setDelegate(receiver);
        screen->setTransitioningDelegate(transitions);
        root->presentViewController(screen, true);
        sim->advance(0.6);
    }
    // Lets the workers and the permission answer run while the interface's time stands still.
    bool settle(const std::function<bool()>& done) { return dispatch::runMainLoopUntil(done, 20); }
    // The same, with interface time moving frame by frame (seeks and dismissals finish on frames).
    bool settleFrames(const std::function<bool()>& done) {
        return dispatch::runMainLoopUntil([&] {
            sim->advance(1.0 / 60);
            return done();
        }, 20);
    }
    // Both conditions are needed: the button appears once the permission is answered, and the
    // preview reaches the start through a seek that finishes on frames. That is why this wait
    // moves interface time instead of using settle().
    bool readyToRecord() {
        return settleFrames([&] { return screen->isPreviewAtStart() && !screen->recordButton()->isHidden(); });
    }
    // Plays interface time in ticks, giving the workers real time to compose.
    void play(double seconds) {
        // The predicate never holds, so each 0.01 s tick also spends about a millisecond of real
        // time in the main loop. Adding 0.01 repeatedly rounds, which can cost or add a tick, so a
        // test that needs the exact span reads the clock instead.
        for (double t = 0; t < seconds; t += 0.01) {
            sim->advance(0.01);
            dispatch::runMainLoopUntil([] { return false; }, 0.001);
        }
    }
    bool finished() { return settle([&] { return !screen->restartButton()->isHidden(); }); }
};

}  // namespace

TEST_F(VoiceRecorderTest, AStartAtOrPastTheEndRecordsNothing) {
    // The project lasts 2 s, so a start at 2.0 leaves nothing to record and a start at 3.0 lies a
    // full second past the end.
    for (double start : { 2.0, 3.0 }) {
        open(start);
        EXPECT_LE(screen->maximumRecordDuration().seconds(), 0);
        // The result is ignored on purpose: whether or not the button has appeared, the tap that
        // follows must not start a take.
        settle([&] { return !screen->recordButton()->isHidden(); });
        sim->tapView(screen->recordButton());
        sim->advance(0.5);
        EXPECT_FALSE(screen->audioRecorder()->isRecording());
        EXPECT_FALSE(screen->doneButton()->isEnabled());
        EXPECT_EQ(screen->doneButton()->alpha(), 0.5);
        screen->dismissViewController();
        sim->advance(1);
    }
}

TEST_F(VoiceRecorderTest, RecordingToTheEndStopsOnTheFirstTickPastTheLimit) {
    // Starting at 1.0 in a project of 2 s leaves a limit of 1 s. The test plays 0.5 and then 0.7
    // s, 1.2 s in all, and never taps to stop, so the recorder has to end the take itself.
    open(1.0);
    ASSERT_TRUE(readyToRecord());
    EXPECT_EQ(av::AudioSession::shared().category(), av::AudioSessionCategory::PlayAndRecord);
    // Opening the screen changes the shared session, and the category found before is kept so that
    // the end of the take can put it back, as checked further down.
    EXPECT_EQ(screen->oldSessionCategory(), av::AudioSessionCategory::Playback);
    sim->tapView(screen->recordButton());
    EXPECT_TRUE(screen->audioRecorder()->isRecording());
    EXPECT_EQ(screen->recordButtonImageName(), "PauseIcon");
    EXPECT_TRUE(screen->videoPlayerView()->isPlaying());
    play(0.5);
    EXPECT_FALSE(screen->recordingLabel()->isHidden());
    play(0.7);
    ASSERT_TRUE(finished());
    EXPECT_EQ(screen->recordLabel()->text(), MNTConstants::getLocalizedString("Tap to Restart"));
    EXPECT_TRUE(screen->recordButton()->isHidden());
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    EXPECT_EQ(av::AudioSession::shared().category(), av::AudioSessionCategory::Playback);
    EXPECT_NEAR(audioSeconds(screen->recordingFilePath()), 1.0, 0.03 + 0.03);
}

TEST_F(VoiceRecorderTest, PausedTakesAreDeliveredAsTheSumOfTheirSpansAfterTheClose) {
    open(0);
    ASSERT_TRUE(readyToRecord());
    auto now = [] { return foundation::currentClock().now(); };
    sim->tapView(screen->recordButton());
    // Subtracting the clock at each start and adding it at each stop sums the spans. Starts at
    // 10.0 and 11.4 with stops at 10.4 and 11.7 give 0.4 + 0.3 = 0.7 s, without the second of
    // pause between them.
    double recorded = -now();
    play(0.4);
    sim->tapView(screen->recordButton());
    recorded += now();
    EXPECT_EQ(screen->recordLabel()->text(), MNTConstants::getLocalizedString("Tap to Continue"));
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    EXPECT_FALSE(screen->videoPlayerView()->isPlaying());
    sim->advance(1.0);  // heard while paused: not part of the take
    sim->tapView(screen->recordButton());
    recorded -= now();
    play(0.3);
    sim->tapView(screen->recordButton());
    recorded += now();
    sim->tapView(screen->doneButton());
    ASSERT_TRUE(settleFrames([&] { return !receiver->messages.empty(); }));
    // A further second gives a second callback the chance to arrive, so the exact comparison of
    // the list also rules out a double delivery.
    sim->advance(1);
    EXPECT_EQ(receiver->messages, (std::vector<std::string> { "finish" }));
    EXPECT_FALSE(receiver->presentedAtDelivery);
    // The callback may come before the file is in place, so the test waits for it to exist before
    // opening it.
    ASSERT_TRUE(settle([&] { return foundation::files::exists(receiver->path); }));
    EXPECT_NEAR(audioSeconds(receiver->path), recorded, 0.03);
}

TEST_F(VoiceRecorderTest, RestartReplacesTheTakeAndCancelDeletesItAndRestoresTheCategory) {
    open(1.0);
    ASSERT_TRUE(readyToRecord());
    sim->tapView(screen->recordButton());
    play(1.2);
    ASSERT_TRUE(finished());
    std::string path = screen->recordingFilePath();
    ASSERT_TRUE(foundation::files::exists(path));

    sim->tapView(screen->restartButton());
    sim->advance(0.5);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), MNTConstants::getLocalizedString("Are you sure you want to restart recording?"));
    // The last action is the one that confirms the restart. The checks after it show the old take
    // deleted, the time label back at zero and the session switched to recording again.
    alert->triggerAction(*alert->actions().back());
    sim->advance(0.5);
    EXPECT_FALSE(foundation::files::exists(path));
    EXPECT_EQ(screen->timeLabel()->text(), "00:00");
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    EXPECT_EQ(av::AudioSession::shared().category(), av::AudioSessionCategory::PlayAndRecord);
    // The finished take had already put Playback back, so the restart must remember Playback
    // again. If it kept PlayAndRecord as the old category, the cancel below would restore the
    // wrong one.
    EXPECT_EQ(screen->oldSessionCategory(), av::AudioSessionCategory::Playback);
    ASSERT_TRUE(readyToRecord());
    EXPECT_EQ(screen->videoPlayerView()->currentTime(), screen->startTime());
    // Records a second, short take so that the cancel has a file to delete. It lands on the same
    // path as the first, which lets one path serve both existence checks.
    sim->tapView(screen->recordButton());
    play(0.3);
    sim->tapView(screen->recordButton());
    EXPECT_EQ(screen->recordingFilePath(), path);

    sim->tapView(screen->cancelButton());
    ASSERT_TRUE(settleFrames([&] { return !receiver->messages.empty(); }));
    EXPECT_EQ(receiver->messages, (std::vector<std::string> { "cancel" }));
    sim->advance(1);
    EXPECT_FALSE(foundation::files::exists(path));
    EXPECT_EQ(av::AudioSession::shared().category(), av::AudioSessionCategory::Playback);
}

TEST_F(VoiceRecorderTest, ARefusedMicrophoneSwapsInTheDeniedButtonOnTheNextActivation) {
    open(0);
    ASSERT_TRUE(readyToRecord());
    EXPECT_TRUE(screen->recordDeniedButton()->isHidden());
    sys::permissions::setMicrophoneGrantedForTesting(false);
    // The screen was opened with permission granted, and the changed answer takes effect when the
    // application becomes active again, so the test posts that notification itself.
    foundation::NotificationCenter::defaultCenter().post(kMNTApplicationDidBecomeActiveNotification);
    ASSERT_TRUE(settle([&] { return !screen->recordDeniedButton()->isHidden(); }));
    EXPECT_TRUE(screen->recordButton()->isHidden());
    sim->tapView(screen->recordDeniedButton());
    sim->advance(0.5);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), MNTConstants::getLocalizedString("Microphone Access Denied"));
}

TEST_F(VoiceRecorderTest, TheFirstTakeWaitsForThePreviewToStandAtTheStart) {
    open(0.5);
    // Before the preview stands at the start time the button does nothing.
    if (!screen->isPreviewAtStart()) {
        // Holding interface time still lets the permission answer arrive while a seek that needs
        // frames stays unfinished. The preview may already be at the start even so, hence the
        // second check before trying the early tap.
        settle([&] { return !screen->recordButton()->isHidden(); });
        if (!screen->isPreviewAtStart()) {
            screen->recordButtonTapped();
            EXPECT_FALSE(screen->audioRecorder()->isRecording());
        }
    }
    ASSERT_TRUE(readyToRecord());
    EXPECT_EQ(screen->videoPlayerView()->currentTime(), Time::makeWithSeconds(0.5, 600));
    sim->tapView(screen->recordButton());
    EXPECT_TRUE(screen->audioRecorder()->isRecording());
}

TEST_F(VoiceRecorderTest, SetUpAndStartFailuresShowTheirTexts) {
    std::string temp = MNTConstants::getApplicationTempDirectory();
    // Without write permission on the temporary folder the recorder cannot create its file there.
    // The mode is put back right after opening, because the rest of the test needs the folder.
    chmod(temp.c_str(), 0500);
    open(0);
    chmod(temp.c_str(), 0700);
    // The superuser is not bound by the mode bits, so the set-up would succeed for it and there
    // would be no error to look for.
    if (geteuid() != 0) {
        EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
        EXPECT_EQ(ui::ProgressOverlay::status(), "Couldn't setup recorder");
    }
    // Clears the first error from the shared overlay, so that the error checked below can come
    // from the failed start alone.
    screen->dismissViewController();
    sim->advance(3);
    ui::ProgressOverlay::dismiss();

    // With a device that cannot be made, the screen still becomes ready and the error appears on
    // the tap. The button must then keep its microphone icon, since no take is running.
    av::AudioCaptureDevice::setFactoryForTesting([]() -> foundation::Result<av::AudioCaptureDevicePtr> { return foundation::Error("av", 1, "no microphone"); });
    open(0);
    ASSERT_TRUE(readyToRecord());
    sim->tapView(screen->recordButton());
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(ui::ProgressOverlay::status(), "Couldn't start recording");
    EXPECT_FALSE(screen->audioRecorder()->isRecording());
    EXPECT_EQ(screen->recordButtonImageName(), "MicIcon");
}
