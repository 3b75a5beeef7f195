// The clip trim screen and the asset trim screen, headless, on generated movies.
#include "TrimmerFixture.hpp"
#include "av/ImageGenerator.hpp"
#include "av/MediaFixtures.hpp"
#include "clipscreens/MNTVideoClipTrimViewController.hpp"
#include "clipscreens/MNTVideoTrimViewController.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTClipRegistry.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "ui/NavigationController.hpp"
#include "ui/ProgressOverlay.hpp"

using namespace trimtest;
using foundation::Time;

namespace {

// Stands in as delegate for both screens and turns each message into a line of text with its times
// in 600ths of a second. A test can then compare kind, order and number of messages in one go.
// t600 rounds toward zero, so a mark between two units is written as the lower one.
class ScreenRecorder : public MNTVideoClipTrimViewControllerDelegate, public MNTVideoTrimViewControllerDelegate {
public:
    std::vector<std::string> events;
    // Set by the trim message alone; the speed test hands them on to MNTVideoHandler as the range
    // to cut out.
    Time start, end;
    void videoClipTrimViewControllerVideoClipTrimStartTimeTrimEndTime(MNTVideoClipTrimViewController&, const std::shared_ptr<MNTVideoClip>&,
                                                                     const Time& s, const Time& e) override {
        events.push_back("trim " + t600(s) + " " + t600(e));
        start = s, end = e;
    }
    void videoClipTrimViewControllerVideoClipCutStartTimeCutEndTime(MNTVideoClipTrimViewController&, const std::shared_ptr<MNTVideoClip>&,
                                                                   const Time& s, const Time& e) override {
        events.push_back("cut " + t600(s) + " " + t600(e));
    }
    void videoClipTrimViewControllerVideoClipSplitAtTime(MNTVideoClipTrimViewController&, const std::shared_ptr<MNTVideoClip>&, const Time& t) override {
        events.push_back("split " + t600(t));
    }
    void videoTrimViewControllerAssetTrimStartTimeTrimEndTime(MNTVideoTrimViewController&, const av::AssetPtr&, const Time& s, const Time& e) override {
        events.push_back("asset " + t600(s) + " " + t600(e));
    }
};

class TrimScreenTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        MNTRegisterClipClasses();
        auto ratio = std::make_shared<MNTCanvasRatio>();
        ratio->setRatioUnitsArray({ 16, 9 });
        project = MNTVideoProject::initWithVideoID("p1", ratio);
        recorder = std::make_shared<ScreenRecorder>();
    }
    void TearDown() override {
        // The overlay is reached through static calls, so an error left showing by a refused Done
        // would still be there for the next test.
        ui::ProgressOverlay::dismiss();
        HeadlessTest::TearDown();
    }
    // Makes a clip that covers its whole movie and puts it in the project as the sole clip,
    // replacing what was there. The factor stretches playing time: a 4 s movie with factor 2 gives
    // an 8 s preview.
    std::shared_ptr<MNTVideoClip> clipOf(const std::string& path, double factor = 1) {
        auto clip = std::make_shared<MNTVideoClip>();
        clip->setProjectID("p1");
        clip->setAsset(av::URLAsset::make(path));
        clip->setVideoTimeScaleFactor(factor);
        // The range is in the movie's own time, so the factor plays no part here.
        clip->setTrimTimeRange(foundation::TimeRange::make(Time::zero(), clip->asset()->duration()));
        project->setVideoClips({ clip });
        return clip;
    }
    // The screen presented over the root, its strip built.
    std::shared_ptr<MNTVideoClipTrimViewController> open(const std::shared_ptr<MNTVideoClip>& clip) {
        // The strip is built asynchronously, so the manual clock alone does not finish it: the
        // main loop has to run as well, here for 20 s at most. The wait is checked with EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        auto screen = MNTVideoClipTrimViewController::initWithVideoClip(clip, project);
        screen->setDelegate(recorder);
        root->presentViewController(screen, false);
        sim->advance(0.1);
        EXPECT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return screen->videoTrimmer()->isLoaded(); }, 20));
        sim->advance(0.3);
        return screen;
    }
    // Sets the segment and then calls the handler itself, so the change does not depend on the
    // control reporting a selection made from code. Segments count from 0 (trim, cut, split),
    // while the trimmer numbers the same modes 1, 2 and 3.
    void selectMode(MNTVideoClipTrimViewController& screen, int index) {
        screen.segmentedControl()->setSelectedSegmentIndex(index);
        screen.segmentedControlChangedValue(*screen.segmentedControl());
    }

    std::shared_ptr<MNTVideoProject> project;
    std::shared_ptr<ScreenRecorder> recorder;
};

}  // namespace

// Runs Done in the three modes on a 1 s movie, around the limit of half a second. A trim must keep
// 0.5 s, a cut must leave 0.5 s in total, and a split must leave 0.5 s on both sides.
TEST_F(TrimScreenTest, DoneChecksWhatIsLeftAndSendsOneMessage) {
    auto clip = clipOf(movieOfSeconds(1));
    struct Case {
        const char* what;
        int mode;
        double a, b;  // trim or cut marks (b < 0: the trimmer's own end); a alone is the split time
        std::string event;  // empty: refused, or nothing to send for a whole trim
        bool closes;
    };
    // The limit itself is allowed: 0.5 to 1 keeps exactly 0.5 s. A cut from 0.33 to 0.66 leaves
    // 0.67 s and is sent as 0.33 * 600 = 198 and 0.66 * 600 = 396. On 1 s a split has a single
    // valid place: 0.45 makes the first part too short, 0.55 the second.
    const Case cases[] = {
        { "whole trim", 0, 0, -1, "", true },
        { "trim of half a second", 0, 0.5, 1, "trim 300 600", true },
        { "trim under half a second", 0, 0.5, 0.9, "", false },
        { "cut leaving 0.67 s", 1, 0.33, 0.66, "cut 198 396", true },
        { "cut leaving 0.3 s", 1, 0.2, 0.9, "", false },
        { "split at 0.5 s", 2, 0.5, 0, "split 300", true },
        { "split too near the start", 2, 0.45, 0, "", false },
        { "split too near the end", 2, 0.55, 0, "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Recorder and overlay outlive a case, so both are emptied before the next one.
        recorder->events.clear();
        ui::ProgressOverlay::dismiss();
        auto screen = open(clip);
        EXPECT_DOUBLE_EQ(screen->segmentedControl()->alpha(), 1);
        selectMode(*screen, c.mode);
        auto* trimmer = screen->videoTrimmer();
        if (c.mode == 2) {
            trimmer->setSplitTime(sec(c.a));
        } else {
            trimmer->setTrimStartTime(sec(c.a));
            if (c.b >= 0)
                trimmer->setTrimEndTime(sec(c.b));
            // Gives the screen the message that the trimmer sends when a finger lifts in cut mode,
            // since no finger moves here.
            if (c.mode == 1)
                screen->videoTrimmerUpdatedCutStartTimeCutEndTime(*trimmer, sec(c.a), sec(c.b));
        }
        // The 0.6 s after the tap lets the closing animation end; before that the root could still
        // have a presented screen.
        ASSERT_TRUE(sim->tapId("trim.done"));
        sim->advance(0.6);
        // An empty event stands for no message at all, not for a message with empty text. The
        // whole trim is the case that closes without one, as nothing changed.
        EXPECT_EQ(recorder->events, c.event.empty() ? std::vector<std::string> {} : std::vector<std::string> { c.event });
        EXPECT_EQ(root->presentedViewController() == nullptr, c.closes);
        if (!c.closes) {
            EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
            EXPECT_EQ(ui::ProgressOverlay::status(), "Your Final Video Can't Be Less Than 0.5 Seconds");
            // A refused screen stays up, so it is taken down by hand; the next case presents a new
            // one over the same root.
            root->dismissViewControllerAnimated(false);
            sim->advance(0.1);
        } else {
            // The local pointer still holds the closed screen, so its trimmer can be asked whether
            // it dropped its thumbnails.
            EXPECT_TRUE(trimmer->thumbnailViews().empty());
        }
    }
}

// Follows the range to be played through the modes, then leaves with Back and checks that neither
// the delegate nor the clip got any of it.
TEST_F(TrimScreenTest, BackSendsNothingAndPlayRangesFollowTheMode) {
    auto clip = clipOf(movieOfSeconds(10));
    auto screen = open(clip);
    EXPECT_EQ(screen->videoPlayEndTime(), sec(10));
    selectMode(*screen, 2);
    EXPECT_EQ(screen->videoPlayStartTime(), Time::zero());
    // Split mode starts with its mark in the middle and the first part chosen, so 10 s plays from
    // 0 to 5.
    EXPECT_EQ(screen->videoPlayEndTime(), sec(5));
    EXPECT_EQ(screen->videoPlayerControlsView()->totalVideoTimeLabel()->text(), "05.0");
    // The false chooses the second part, which moves the range to 5 to 10 s with the mark
    // unchanged.
    screen->videoTrimmerUpdatedSplitTimeSelectedFirstPart(*screen->videoTrimmer(), sec(5), false);
    EXPECT_EQ(screen->videoPlayStartTime(), sec(5));
    EXPECT_EQ(screen->videoPlayEndTime(), sec(10));
    selectMode(*screen, 1);
    // The expected mark goes through the same multiplication, so rounding cannot make the two
    // differ. The end stays at 10 s, because in cut mode playback spans the whole clip and skips
    // the middle.
    EXPECT_EQ(screen->videoPlayCutStartTime(), foundation::multiplyByFloat64(sec(10), 0.33));
    EXPECT_EQ(screen->videoPlayEndTime(), sec(10));
    selectMode(*screen, 0);
    // With the start at 2 s the label shows the 8 s that remain, while the slider keeps the clip's
    // time and begins at 2, not at 0.
    screen->videoTrimmerUpdatedTrimStartTime(*screen->videoTrimmer(), sec(2));
    EXPECT_EQ(screen->videoPlayerControlsView()->totalVideoTimeLabel()->text(), "08.0");
    EXPECT_DOUBLE_EQ(screen->videoPlayerControlsView()->videoTimeSlider()->minimumValue(), 2);

    ASSERT_TRUE(sim->tapId("trim.back"));
    sim->advance(0.6);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(root->presentedViewController());
    // Marks made on the screen must not reach the clip unless Done sends them.
    EXPECT_EQ(clip->trimTimeRange(), foundation::TimeRange::make(Time::zero(), clip->asset()->duration()));
}

TEST_F(TrimScreenTest, CutModePlaysOnFromJustAfterTheCut) {
    auto clip = clipOf(movieOfSeconds(3));
    auto screen = open(clip);
    selectMode(*screen, 1);
    // Marks at 0.99 s and 1.98 s; playback from 0.
    auto* player = screen->videoPlayerView();
    // The player gets its time observer some time after the screen opens, so the main loop runs
    // until it is there; playback starts only then.
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return player->hasTimeObserver(); }, 20));
    screen->videoPlayButtonTapped();
    double seen = 0;
    bool jumped = false;
    // At most 600 frames of 1/60 s, which is 10 s on the manual clock for a 3 s movie. The main
    // loop gets a turn in each frame so that queued work can run between the steps.
    for (int i = 0; i < 600 && !jumped; ++i) {
        sim->advance(1.0 / 60);
        foundation::dispatch::runMainLoopOnce(0.005);
        const double t = player->currentTime().seconds();
        // The jump goes to 0.1 s after the cut's end, 1.98 + 0.1 = 2.08, less a millisecond for
        // rounding, and playback must go on from there. Until then a time between 1.1 and 2.079
        // fails, which leaves 0.11 s past the cut's start for a late report.
        jumped = t >= 1.98 + 0.1 - 1e-3 && player->isPlaying();
        // Never shows the part that is cut away (a report may land just inside it before the jump).
        if (!jumped && t > 1.1)
            EXPECT_GE(t, 2.08 - 1e-3) << "played inside the cut";
        seen = t;
    }
    EXPECT_TRUE(jumped) << "last time " << seen;
}

// Checks by the numbers drawn in the frames that marks set in preview time pick the right part of
// the movie when the two run at different speeds.
TEST_F(TrimScreenTest, ATrimAtSpeedTwoKeepsTheMarkedFrames) {
    testsupport::TempDir dir;
    std::string path = dir.file("numbered.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(path, 10, 4, false));
    // Played at half speed: the preview lasts 8 s, and its [2 s, 6 s] is the movie's [1 s, 3 s].
    auto clip = clipOf(path, 2);
    auto screen = open(clip);
    EXPECT_EQ(screen->videoTrimmer()->trimEndTime(), sec(8));
    screen->videoTrimmer()->setTrimStartTime(sec(2));
    screen->videoTrimmer()->setTrimEndTime(sec(6));
    ASSERT_TRUE(sim->tapId("trim.done"));
    // The message carries preview times, 2 * 600 and 6 * 600. They are not divided by the factor
    // here; trimVideoClip gets them as they are, along with the clip.
    ASSERT_EQ(recorder->events, std::vector<std::string>({ "trim 1200 3600" }));

    std::shared_ptr<MNTVideoClip> trimmed;
    bool done = false;
    std::optional<foundation::Error> error;
    MNTVideoHandler::trimVideoClip(clip, recorder->start, recorder->end, [&](const std::shared_ptr<MNTVideoClip>& made, const std::optional<foundation::Error>& e) {
        trimmed = made;
        error = e;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 60));
    ASSERT_TRUE(trimmed) << (error ? error->message : "");
    av::AssetPtr asset = av::URLAsset::make(trimmed->assetURLString());
    // The allowance is a little more than one frame of 0.1 s.
    EXPECT_NEAR(asset->duration().seconds(), 2, 0.11);
    auto generator = av::ImageGenerator::make(asset);
    // Without zero tolerance the generator may return a neighbouring frame, and the frame number
    // would prove nothing.
    generator->setRequestedTimeToleranceBefore(Time::zero());
    generator->setRequestedTimeToleranceAfter(Time::zero());
    auto first = generator->copyImage(Time::zero());
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(fixtures::frameNumber(*first.value()), 10);
    // The result holds frames 10 to 29 of the movie. 1.95 s lies in the middle of the last one,
    // which runs from 1.9 to 2 s, so rounding at an edge cannot pick another.
    auto last = generator->copyImage(sec(1.95));
    ASSERT_TRUE(last.ok());
    EXPECT_EQ(fixtures::frameNumber(*last.value()), 29);
}

TEST_F(TrimScreenTest, TheAssetScreenReportsItsRangeAndBackPopsIt) {
    auto below = std::make_shared<ui::ViewController>();
    auto nav = ui::NavigationController::initWithRootViewController(below);
    window->setRootViewController(nav);
    sim->advance(0.1);
    // Done leaves the screen on the stack for its delegate to remove, while Back pops it without a
    // message. The rounds share one navigation controller, so each must end with the lower screen
    // on top.
    for (bool done : { true, false }) {
        SCOPED_TRACE(done ? "done" : "back");
        recorder->events.clear();
        auto screen = MNTVideoTrimViewController::initWithAssetURL(movieOfSeconds(3));
        screen->setDelegate(recorder);
        nav->pushViewController(screen, true);
        sim->advance(0.5);
        ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return screen->videoTrimmer()->isLoaded(); }, 20));
        EXPECT_EQ(nav->topViewController(), screen);
        auto url = std::dynamic_pointer_cast<av::URLAsset>(screen->videoAsset());
        ASSERT_TRUE(url);
        ASSERT_TRUE(sim->tapId(done ? "assettrim.done" : "assettrim.back"));
        sim->advance(0.5);
        if (done) {
            // An untouched range is reported here too, 3 s as 1800, unlike the clip screen, which
            // sends nothing for a whole trim.
            EXPECT_EQ(recorder->events, std::vector<std::string>({ "asset 0 1800" }));
            // The delegate removes the screen; until then its strip is empty.
            EXPECT_EQ(nav->topViewController(), screen);
            EXPECT_TRUE(screen->videoTrimmer()->thumbnailViews().empty());
            // Does the delegate's part, so that the second round starts from the lower screen
            // again.
            nav->popViewControllerAnimated(false);
        } else {
            EXPECT_TRUE(recorder->events.empty());
            EXPECT_EQ(nav->topViewController(), below);
            EXPECT_FALSE(screen->view()->superview());
        }
    }
    // Gives the window back the root it had before the navigation controller replaced it.
    window->setRootViewController(root);
}
