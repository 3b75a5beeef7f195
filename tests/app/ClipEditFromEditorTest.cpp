// The clip edit screen opened from a main-track clip's options in the editor, and its result
// applied to the timeline and saved.
#include <gtest/gtest.h>

#include <chrono>

#include "app/MNTEditorLaunch.hpp"
#include "app/MNTVideoProjectEditViewController.hpp"
#include "av/MediaFixtures.hpp"
#include "clipscreens/MNTVideoClipEditViewController.hpp"
#include "engine/MNTEngine.hpp"
#include "foundation/Dispatch.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/TestSupport.hpp"
#include "ui/AlertController.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/UiFixture.hpp"

using foundation::Time;
using foundation::TimeRange;
namespace dispatch = foundation::dispatch;

namespace {

// With 600 units a second the times used here are whole numbers of units, for example 1.5 s = 900,
// so the tests can compare them for equality without a tolerance.
Time sec(double s) { return Time::makeWithSeconds(s, 600); }

// Runs the real editor on a project made from generated movies. Simulated time moves the
// interface, while queued work needs the main loop to run, so the helpers serve both.
struct ClipEditFromEditorTest : uitest::HeadlessTest {
    testsupport::TempDir media;
    std::shared_ptr<MNTVideoProjectEditViewController> editor;
    std::shared_ptr<MNTVideoProject> project;

    void SetUp() override {
        HeadlessTest::SetUp();
        MNTInstallEngine();
        ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
        window->setSafeAreaInsets({ 47, 0, 34, 0 });
    }
    // The order matters: the editor is released before the window fixture goes, and pending saves
    // are awaited before the shared handler lets go of the project and clip. That handler outlives
    // the test, so anything left in it would reach the next one.
    void TearDown() override {
        ui::ProgressOverlay::dismiss();
        editor.reset();
        HeadlessTest::TearDown();
        MNTVideoProjectHandler::waitUntilSavesFinish(30);
        MNTVideoProjectHandler::sharedManager().setVideoProject(nullptr);
        MNTVideoProjectHandler::sharedManager().setVideoClip(nullptr);
    }
    // Creates one movie for each length given, so { 3, 3, 3 } yields main-track clips at 0, 3 and
    // 6 seconds. Returns once the player has its time observer, which is set up asynchronously
    // after the editor appears.
    void open(const std::vector<double>& seconds) {
        std::vector<std::string> files;
        for (size_t i = 0; i < seconds.size(); ++i) {
            files.push_back(media.file("clip" + std::to_string(i) + ".mov"));
            ASSERT_TRUE(fixtures::makeNumberedMovie(files.back(), 30, seconds[i]));
        }
        MNTEditorLaunchOptions options;
        options.newProjectRatio = "16:9";
        options.addFiles = files;
        auto opened = MNTEditorLaunch::openProject(options, { 390, 844 });
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        project = opened->project;
        editor = MNTVideoProjectEditViewController::initWithVideoProject(project);
        window->setRootViewController(editor);
        sim->advance(0.3);
        ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return editor->videoPlayerView() && editor->videoPlayerView()->hasTimeObserver(); }, 20));
    }
    // Alternates short steps of simulated time with short runs of the main loop, because a result
    // may need both: an animation to end and a queued completion to arrive. The limit is measured
    // in real time, and the last check catches a condition met by the final step.
    bool settle(const std::function<bool()>& done, double seconds = 60) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (done())
                return true;
            sim->advance(0.05);
            dispatch::runMainLoopUntil(done, 0.05);
        }
        return done();
    }
    // Adds a text overlay of one second and waits for the completion, so that the timeline already
    // contains it when the next step starts.
    std::shared_ptr<MNTTextClip> addTextAt(double s) {
        auto text = std::make_shared<MNTTextClip>();
        text->setStartTime(sec(s));
        text->setDuration(Time::make(1, 1));
        bool done = false;
        project->addClip(text, MNTAddClipOperationInsertAfter, [&](const auto&) { done = true; });
        EXPECT_TRUE(settle([&] { return done; }));
        return text;
    }
    // Picks the option with index 1 in the clip's menu, then gives the presentation half a
    // simulated second. The result is null if some other screen, or none, came up, so callers
    // check it first.
    std::shared_ptr<MNTVideoClipEditViewController> editClip(const std::shared_ptr<MNTVideoClip>& clip) {
        editor->mainMenuViewVideoClipTappedOptionAtIndex(*editor->mainMenuView(), clip, 1);
        sim->advance(0.5);
        return std::dynamic_pointer_cast<MNTVideoClipEditViewController>(editor->presentedViewController());
    }
};

}  // namespace

// The clips lie at 0-3, 3-6 and 6-9 seconds. At double speed the middle one ends at 4.5, which
// frees 4.5-6: the text at 5 lies there and is removed, while the one at 7 moves back by 1.5 to
// 5.5.
TEST_F(ClipEditFromEditorTest, ASpedUpClipRemovesTheOverlayOnItsFreedTailAndPullsTheLaterOneBack) {
    open({ 3, 3, 3 });
    auto onTail = addTextAt(5);
    auto later = addTextAt(7);
    auto b = project->videoClips()[1];
    auto screen = editClip(b);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->videoClip(), b);
    // The slider holds the speed, the model the factor on the duration, its inverse: speed 2 is
    // stored as 0.5. The control event is sent explicitly to act as the user letting go.
    screen->speedSlider()->setValue(2);
    screen->speedSlider()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    screen->doneButtonTapped();
    ASSERT_TRUE(settle([&] { return !editor->presentedViewController() && !ui::ProgressOverlay::isVisible(); }));
    EXPECT_EQ(b->duration(), sec(1.5));
    EXPECT_EQ(project->textClips(), (std::vector<std::shared_ptr<MNTTextClip>> { later }));
    EXPECT_EQ(later->startTime(), sec(5.5));
    ASSERT_TRUE(MNTVideoProjectHandler::waitUntilSavesFinish(30));
    // Loads the project again from disk, after the saves are done, so the checks below concern the
    // saved file and not the objects in memory.
    auto file = MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID());
    ASSERT_TRUE(file);
    ASSERT_EQ(file->textClips().size(), 1u);
    EXPECT_EQ(file->textClips()[0]->startTime(), sec(5.5));
    EXPECT_DOUBLE_EQ(file->videoClips()[1]->videoTimeScaleFactor(), 0.5);
}

// Two stills shortened at once ("Yes" to the duration question): both freed stretches are
// judged on the timeline as it was.
TEST_F(ClipEditFromEditorTest, TwoShortenedStillsRemoveTheirOverlaysAndMoveTheLastOneByBoth) {
    open({ 3, 3, 3 });
    auto clips = project->videoClips();
    // Turns the first two movies into stills by flag and gives them a trim range of 3 seconds. The
    // third stays a movie and carries the text that has to move.
    for (int i : { 0, 1 }) {
        clips[size_t(i)]->setIsCreatedFromImage(true);
        clips[size_t(i)]->setTrimTimeRange(TimeRange::make(Time::zero(), sec(3)));
    }
    // Once both stills last 2 seconds, the freed stretches are 2-3 and 5-6 on the old timeline.
    // The texts at 2.5 and 5.5 begin inside them and go, even though each runs on past the end of
    // its stretch. The text at 7 moves by 1 + 1 to 5.
    auto onFirst = addTextAt(2.5);
    auto onSecond = addTextAt(5.5);
    auto later = addTextAt(7);
    auto screen = editClip(clips[0]);
    ASSERT_TRUE(screen);
    // The slider moves continuously but durations are whole seconds here: 2.4 becomes 2.
    screen->durationSlider()->setValue(2.4);
    screen->durationSlider()->sendActionsForControlEvents(ui::ControlEventValueChanged);
    // Done does not close the screen yet. It first asks whether the duration should apply to the
    // other stills too, and the edit goes on after an answer.
    screen->doneButtonTapped();
    sim->advance(0.5);
    auto question = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
    ASSERT_TRUE(question);
    // The first action is the "Yes" that extends the new duration to the second still.
    question->triggerAction(*question->actions()[0]);
    ASSERT_TRUE(settle([&] { return !editor->presentedViewController() && !ui::ProgressOverlay::isVisible(); }));
    EXPECT_EQ(clips[0]->duration(), sec(2));
    EXPECT_EQ(clips[1]->duration(), sec(2));
    EXPECT_EQ(project->textClips(), (std::vector<std::shared_ptr<MNTTextClip>> { later }));
    EXPECT_EQ(later->startTime(), sec(5));
    ASSERT_TRUE(MNTVideoProjectHandler::waitUntilSavesFinish(30));
    auto file = MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID());
    ASSERT_TRUE(file);
    ASSERT_EQ(file->textClips().size(), 1u);
    EXPECT_EQ(file->textClips()[0]->startTime(), sec(5));
}

TEST_F(ClipEditFromEditorTest, CancelLeavesTheTimelineAsItWas) {
    open({ 2, 2 });
    auto text = addTextAt(3);
    auto a = project->videoClips()[0];
    auto screen = editClip(a);
    ASSERT_TRUE(screen);
    // Applied, speed 4 would shorten the clip from 2 to 0.5 seconds and pull the text from 3 to
    // 1.5. After cancelling, the factor, the number of texts and the start time must all be
    // unchanged.
    screen->speedSlider()->setValue(4);
    screen->speedSlider()->sendActionsForControlEvents(ui::ControlEventTouchUpOutside);
    screen->cancelButtonTapped();
    ASSERT_TRUE(settle([&] { return !editor->presentedViewController(); }));
    EXPECT_EQ(a->videoTimeScaleFactor(), 1);
    EXPECT_EQ(project->textClips().size(), 1u);
    EXPECT_EQ(text->startTime(), sec(3));
}
