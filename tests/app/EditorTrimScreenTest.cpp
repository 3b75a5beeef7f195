// The editor's TRIM opens the trim screen on the clip, and what the user marks there on a clip at
// speed 2 is what the project keeps, through the real engine.
#include <gtest/gtest.h>

#include "app/MNTEditorLaunch.hpp"
#include "app/MNTVideoProjectEditViewController.hpp"
#include "av/ImageGenerator.hpp"
#include "av/MediaFixtures.hpp"
#include "clipscreens/MNTVideoClipTrimViewController.hpp"
#include "engine/MNTEngine.hpp"
#include "foundation/Dispatch.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/TestSupport.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/UiFixture.hpp"

using foundation::Time;
namespace dispatch = foundation::dispatch;

namespace {

Time sec(double s) { return Time::makeWithSeconds(s, 600); }

// Keeps the project beside the editor so that the test can watch its clips change after the trim
// screen is done.
struct EditorTrimScreenTest : uitest::HeadlessTest {
    testsupport::TempDir media;
    std::shared_ptr<MNTVideoProjectEditViewController> editor;
    std::shared_ptr<MNTVideoProject> project;
    void SetUp() override {
        HeadlessTest::SetUp();
        MNTInstallEngine();
        ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
    }
    void TearDown() override {
        // Removes an overlay that a test ending early may have left up, before the window goes
        // down.
        ui::ProgressOverlay::dismiss();
        editor.reset();
        HeadlessTest::TearDown();
        MNTVideoProjectHandler::waitUntilSavesFinish(30);
        MNTVideoProjectHandler::sharedManager().setVideoProject(nullptr);
    }
    // Alternates simulated UI time with short runs of the main loop, because the trim needs both
    // and either alone could stall. The limit is measured on the real clock, and the condition
    // gets one last look after it has passed.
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
};

}  // namespace

TEST_F(EditorTrimScreenTest, ATrimAtSpeedTwoKeepsTheMarkedFrames) {
    std::string path = media.file("numbered.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(path, 30, 4));
    MNTEditorLaunchOptions options;
    options.newProjectRatio = "16:9";
    options.addFiles = { path };
    auto opened = MNTEditorLaunch::openProject(options, { 390, 844 });
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    project = opened->project;
    editor = MNTVideoProjectEditViewController::initWithVideoProject(project);
    window->setRootViewController(editor);
    sim->advance(0.3);
    auto clip = project->videoClips()[0];
    // The factor stretches time: the 4 s movie now plays for 8 s, so times marked on the trim
    // screen are twice those in the file.
    clip->setVideoTimeScaleFactor(2);

    // Calls the menu's delegate method directly with index 7, the option that presents the trim
    // screen.
    editor->mainMenuViewVideoClipTappedOptionAtIndex(*editor->mainMenuView(), clip, 7);
    auto screen = std::dynamic_pointer_cast<MNTVideoClipTrimViewController>(editor->presentedViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->videoClip(), clip);
    // The trim end reflects the clip's length only after the trimmer has loaded, so it is neither
    // read nor set earlier.
    ASSERT_TRUE(settle([&] { return screen->videoTrimmer()->isLoaded(); }, 20));
    // At half speed the preview lasts 8 s; its [2 s, 6 s] is the movie's [1 s, 3 s].
    EXPECT_NEAR(screen->videoTrimmer()->trimEndTime().seconds(), 8, 0.05);
    screen->videoTrimmer()->setTrimStartTime(sec(2));
    screen->videoTrimmer()->setTrimEndTime(sec(6));
    screen->doneButtonTapped();
    // The trim puts a new clip object in place of the old one, so the count alone proves nothing;
    // the pointer must differ too, and the overlay must be gone.
    ASSERT_TRUE(settle([&] { return project->videoClips().size() == 1 && project->videoClips()[0] != clip && !ui::ProgressOverlay::isVisible(); }, 120));
    EXPECT_TRUE(settle([&] { return !editor->presentedViewController(); }, 5));
    auto kept = project->videoClips()[0];
    // The marked 4 s are 2 s of the movie, and the kept clip still counts them at factor 2.
    EXPECT_NEAR(kept->duration().seconds(), 4, 0.05);
    auto generator = av::ImageGenerator::make(av::URLAsset::make(kept->assetURLString()));
    // With no tolerance the generator must return the frame at the requested time and not a nearby
    // one.
    generator->setRequestedTimeToleranceBefore(Time::zero());
    generator->setRequestedTimeToleranceAfter(Time::zero());
    auto first = generator->copyImage(Time::zero());
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(fixtures::frameNumber(*first.value()), 30);
    auto last = generator->copyImage(sec(1.98));
    ASSERT_TRUE(last.ok());
    // The kept file starts at movie frame 30 (1 s at 30 frames a second). At 1.98 s it shows its
    // frame 59, since 1.98 * 30 = 59.4, and 30 + 59 = 89. Frame 90 begins at 3 s, where the marked
    // range ends.
    EXPECT_EQ(fixtures::frameNumber(*last.value()), 89);
}
