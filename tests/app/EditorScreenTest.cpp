/*
 * Drives the project editor screen headless with the engine installed, from opening a project
 * through layout, playback, full screen, export, window resizing and leaving. The fixture installs
 * the engine and creates the storage folders, and most tests then have it make numbered movies,
 * open them as a new project and put the editor on the window. UI progress comes from advancing
 * the simulator, while player, save and export work arrives on the main loop, so tests poll for a
 * condition instead of expecting results at once. The current project and the write-failure switch
 * are shared beyond a single test, which is why they are put back after use. One further test,
 * built only when the app binary is configured, runs the program itself and reads its screenshot.
 */
#include <gtest/gtest.h>

#include "app/MNTEditorLaunch.hpp"
#include "app/MNTProjectsViewController.hpp"
#include "app/MNTShareViewController.hpp"
#include "app/MNTVideoProjectEditViewController.hpp"
#include "av/MediaFixtures.hpp"
#include "draw/Image.hpp"
#include "engine/MNTEngine.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/KeyedArchive.hpp"
#include "foundation/NotificationCenter.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/TestSupport.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/UiFixture.hpp"

using foundation::Time;
using uitest::expectRectNear;
namespace dispatch = foundation::dispatch;

namespace {

// The editor uses 40/600 s, about 0.067 s, wherever a time of zero is asked for. Movies here have
// 30 frames a second, so this is two frames in.
const Time kInsteadOfZero = Time::make(40, 600);

// Setup order matters: the base fixture supplies the window, and the engine and folders must exist
// before a project is opened. The safe area insets of 47 at the top and 34 at the bottom feed the
// expected frames, so changing them shifts the numbers in the layout checks.
struct EditorTest : uitest::HeadlessTest {
    testsupport::TempDir media;
    std::shared_ptr<MNTVideoProjectEditViewController> editor;

    void SetUp() override {
        HeadlessTest::SetUp();
        MNTInstallEngine();
        ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
        window->setSafeAreaInsets({ 47, 0, 34, 0 });
    }
    void TearDown() override {
        // The fixture's hold on the editor goes before the base class takes the window down.
        // Pending saves are then waited for before the shared current project is cleared, so
        // neither reaches into the next test.
        editor.reset();
        HeadlessTest::TearDown();
        MNTVideoProjectHandler::waitUntilSavesFinish(30);
        MNTVideoProjectHandler::sharedManager().setVideoProject(nullptr);
    }
    // Uses EXPECT and not ASSERT because a fatal gtest assertion returns without a value, which
    // does not compile in a function returning a string. A failed movie therefore marks the test
    // as failed but still yields its path.
    std::string movie(const std::string& name, double seconds) {
        std::string path = media.file(name);
        EXPECT_TRUE(fixtures::makeNumberedMovie(path, 30, seconds));
        return path;
    }
    // A new project of the ratio holding the movies, opened in the editor on the window.
    void open(const std::string& ratio, const std::vector<std::string>& files) {
        MNTEditorLaunchOptions options;
        options.newProjectRatio = ratio;
        options.addFiles = files;
        auto opened = MNTEditorLaunch::openProject(options, { 390, 844 });
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        // The streamed message is evaluated only when the assertion fails, so front() is never
        // called on an empty list.
        ASSERT_TRUE(opened->addErrors.empty()) << opened->addErrors.front();
        editor = MNTVideoProjectEditViewController::initWithVideoProject(opened->project);
        window->setRootViewController(editor);
        // Gives the screen simulated time to lay itself out before a test reads frames or taps.
        sim->advance(0.3);
    }
    // The player view does not have to exist when open() returns, so the null check comes first
    // and guards the second call. Waiting for the time observer as well means a test starts only
    // when the player reports its time to the editor.
    bool playerReady() {
        return dispatch::runMainLoopUntil([&] { return editor->videoPlayerView() && editor->videoPlayerView()->hasTimeObserver(); }, 20);
    }
};

}  // namespace

// The vertical numbers add up on a 390 by 844 window: the timeline starts 50 below the top inset,
// at 97, and ends at 147; after a gap of 50 the preview area starts at 197. From the bottom, the
// menu takes 104 (740 to 844) and the clip band 100 (640 to 740), which leaves 443 for the preview
// area.
TEST_F(EditorTest, LaysOutTheScreenOnceAsFramesForThePhone) {
    open("16:9", { movie("a.mov", 2) });
    ASSERT_TRUE(playerReady());
    auto& root = *editor->view();
    // Converts to root coordinates so that views with different parents can be compared with the
    // same set of screen numbers.
    auto inRoot = [&](ui::View* v) { return v->convertRectTo(v->bounds(), &root); };
    expectRectNear(inRoot(editor->videoScrubberView()), ui::Rect::make(10, 97, 380, 50));
    expectRectNear(inRoot(editor->videoPlayerMaxAreaView()), ui::Rect::make(0, 197, 390, 640 - 197));
    expectRectNear(inRoot(editor->clipsCollectionViewContainer()), ui::Rect::make(0, 640, 390, 100));
    expectRectNear(inRoot(editor->mainMenuView()), ui::Rect::make(0, 740, 390, 104));
    expectRectNear(inRoot(editor->backButton()), ui::Rect::make(10, 47, 30, 30));
    expectRectNear(inRoot(editor->saveVideoButton()), ui::Rect::make(390 - 10 - 28, 47, 28, 28));
    EXPECT_EQ(editor->videoScrubberView()->alpha(), 1);
    EXPECT_EQ(editor->titleLabel()->text(), "Untitled");

    // The preview: the project's player size, centred in the area, the player filling it with the
    // overlay and the buttons in front.
    auto size = editor->videoProject()->videoPlayerSize();
    auto container = inRoot(editor->videoPlayerContainerView());
    EXPECT_NEAR(container.size.width, size.width, 1e-6);
    EXPECT_NEAR(container.size.height, size.height, 1e-6);
    // The middle of the area is (197 + 640) / 2 = 418.5.
    EXPECT_NEAR(container.origin.y + container.size.height / 2, (197 + 640) / 2.0, 1e-6);
    auto& subs = editor->videoPlayerContainerView()->subviews();
    // Guards the indexing below: size() is unsigned, so subtracting 3 from a shorter list would
    // wrap around. Later subviews are drawn in front, so the last three entries are the frontmost,
    // with the full screen button on top.
    ASSERT_GE(subs.size(), 4u);
    EXPECT_EQ(subs[subs.size() - 3].get(), editor->videoPlayerElementsView());
    EXPECT_EQ(subs[subs.size() - 2].get(), editor->bigPlayButton());
    EXPECT_EQ(subs[subs.size() - 1].get(), editor->fullScreenPreviewButton());
    // A frame is given in the parent's coordinates, so equality with the parent's bounds means the
    // player fills the container exactly.
    expectRectNear(editor->videoPlayerView()->frame(), editor->videoPlayerContainerView()->bounds());

    // The player got the whole build and starts at 40/600 s, not at 0.
    auto project = editor->videoProject();
    // Compares object identity, not content: the player must hold the very composition the project
    // built. The cast only brings both pointers to the same type.
    EXPECT_EQ(editor->videoPlayerView()->asset(), std::static_pointer_cast<av::Asset>(project->composition()));
    EXPECT_EQ(editor->videoPlayerView()->videoComposition(), project->videoComposition());
    EXPECT_EQ(editor->videoPlayerView()->totalVideoLength(), project->duration());
    // (The timeline keeps its time to its point grid.)
    EXPECT_NEAR(editor->videoScrubberView()->currentTime().seconds(), kInsteadOfZero.seconds(), 0.01);
    // Polls because the seek may finish after the player is ready. Unlike the timeline, the player
    // must land on exactly 40/600.
    EXPECT_TRUE(dispatch::runMainLoopUntil([&] { return editor->videoPlayerView()->currentTime() == kInsteadOfZero; }, 10));

    // A later layout pass does not move anything.
    editor->view()->setNeedsUpdateConstraints();
    sim->advance(0.1);
    expectRectNear(inRoot(editor->videoPlayerMaxAreaView()), ui::Rect::make(0, 197, 390, 640 - 197));
}

// Calls the timeline's delegate methods directly, so the editor's reaction is tested without
// depending on drag gestures.
TEST_F(EditorTest, ScrubbingToZeroAndPlayingFromTheEndUseFortySixHundredths) {
    open("1:1", { movie("a.mov", 1) });
    ASSERT_TRUE(playerReady());
    auto* player = editor->videoPlayerView();

    editor->videoScrubberViewScrubbedToTime(*editor->videoScrubberView(), Time::zero());
    // The editor, the elements overlay and the player each report a time, and the three must agree
    // on the replacement value. If only one of them kept zero, the overlay and the picture would
    // be out of step.
    EXPECT_EQ(editor->currentTime(), kInsteadOfZero);
    EXPECT_EQ(editor->videoPlayerElementsView()->currentTime(), kInsteadOfZero);
    EXPECT_EQ(player->currentTime(), kInsteadOfZero);

    // At the end: play goes back to 40/600 s first and plays; a second tap pauses.
    editor->videoScrubberViewScrubbedToTime(*editor->videoScrubberView(), editor->videoProject()->duration());
    editor->bigPlayButtonTapped();
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return editor->isVideoPlaying(); }, 10));
    // The movie lasts 1 s, so a position below 0.5 s just after playback begins shows that the
    // player jumped back and did not carry on from the end.
    EXPECT_LT(player->currentTime().seconds(), 0.5);
    EXPECT_EQ(editor->bigPlayButtonImageName(), "");
    editor->bigPlayButtonTapped();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(editor->bigPlayButtonImageName(), "New Play");

    // Dragging the timeline pauses and dims the play button; the end of the drag restores it.
    editor->videoScrubberViewBeganDragging(*editor->videoScrubberView());
    EXPECT_EQ(editor->bigPlayButton()->alpha(), 0.4);
    editor->videoScrubberViewEndedDragging(*editor->videoScrubberView());
    EXPECT_EQ(editor->bigPlayButton()->alpha(), 1);
}

// After a clip is added, the composition, video composition and audio mix on the player must all
// be the ones the project holds now. A mix of old and new parts would describe timelines of
// different lengths.
TEST_F(EditorTest, AnAddedClipReachesThePlayerAsOneBuild) {
    open("16:9", { movie("a.mov", 1) });
    ASSERT_TRUE(playerReady());
    auto project = editor->videoProject();
    bool done = false;
    std::optional<foundation::Error> error;
    auto clip = std::make_shared<MNTVideoClip>(movie("b.mov", 2), project->projectID());
    // Adding completes through the callback, so nothing about the new build is checked until done
    // is set. The error is copied out and asserted afterwards in the test body, where a fatal
    // assertion ends the test itself.
    project->addClip(clip, MNTAddClipOperationAppendCopy, [&](const std::optional<foundation::Error>& e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return done; }, 30));
    ASSERT_FALSE(error) << error->message;
    // The time is passed as a variable because the call writes back the time it used: zero goes in
    // and 40/600 comes out.
    Time t = Time::zero();
    editor->refreshScrubberAndPlayerWithTime(t, false, true);
    EXPECT_EQ(t, kInsteadOfZero);
    auto* player = editor->videoPlayerView();
    EXPECT_EQ(player->asset(), std::static_pointer_cast<av::Asset>(project->composition()));
    EXPECT_EQ(player->videoComposition(), project->videoComposition());
    EXPECT_EQ(player->audioMix(), project->audioMix());
    // The 1 s movie plus the appended 2 s movie make 3 s. The tolerance of 0.05 s is one and a
    // half frames at 30 frames a second.
    EXPECT_NEAR(player->totalVideoLength().seconds(), 3, 0.05);
    EXPECT_NEAR(editor->videoScrubberView()->currentTime().seconds(), kInsteadOfZero.seconds(), 0.01);
}

// The steps build on each other: the first project stays empty, the second gets a clip, and the
// later launches look for that second one. Reordering them changes which project counts as the
// newest.
TEST_F(EditorTest, LaunchOpensTheNewestProjectOrMakesOneAndReportsBadFiles) {
    // None stored: a new 16:9 project sized as the gallery sizes it.
    auto first = MNTEditorLaunch::openProject({}, { 390, 844 });
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_EQ(first->project->canvasRatio()->name(), "16:9");
    EXPECT_NEAR(first->project->videoPlayerSize().width, 390, 1e-6);

    // A file that is not a movie is refused with its name; the source file stays where it was.
    std::string good = movie("good.mov", 1);
    std::string bad = media.file("bad.mov");
    // The name ends in .mov but the content is text, so the refusal cannot rest on the extension
    // alone.
    ASSERT_TRUE(foundation::files::writeFileAtomically(bad, "not a movie").ok());
    MNTEditorLaunchOptions options;
    options.newProjectRatio = "9:16";
    // One usable file, one unreadable as a movie and one that does not exist. The bad ones do not
    // fail the launch: it succeeds with one clip and two errors, listed in the order the files
    // were given.
    options.addFiles = { good, bad, media.file("missing.mov") };
    auto added = MNTEditorLaunch::openProject(options, { 390, 844 });
    ASSERT_TRUE(added.ok());
    ASSERT_EQ(added->addErrors.size(), 2u);
    EXPECT_NE(added->addErrors[0].find("bad.mov"), std::string::npos);
    EXPECT_NE(added->addErrors[1].find("missing.mov"), std::string::npos);
    EXPECT_TRUE(foundation::files::isRegularFile(good));
    ASSERT_EQ(added->project->videoClips().size(), 1u);
    // The clip refers to a path other than the source, so the project does not depend on the
    // user's file staying in place.
    EXPECT_NE(added->project->videoClips()[0]->assetURLString(), good);
    // The launches below look at stored projects, so the saves started by the previous one must
    // have finished.
    MNTVideoProjectHandler::waitUntilSavesFinish(30);

    // The project with a clip is the newest stored one and opens by default and by identifier.
    auto newest = MNTEditorLaunch::openProject({}, { 390, 844 });
    ASSERT_TRUE(newest.ok());
    EXPECT_EQ(newest->project->projectID(), added->project->projectID());
    MNTEditorLaunchOptions byID;
    byID.projectID = added->project->projectID();
    auto named = MNTEditorLaunch::openProject(byID, { 390, 844 });
    ASSERT_TRUE(named.ok());
    EXPECT_EQ(named->project->videoClips().size(), 1u);

    // An unsupported ratio and an unknown identifier both make the launch itself fail, in contrast
    // to a bad file, which is only listed in addErrors.
    MNTEditorLaunchOptions unknown;
    unknown.newProjectRatio = "4:3";
    EXPECT_FALSE(MNTEditorLaunch::openProject(unknown, { 390, 844 }).ok());
    // Clears the ratio so that the second failure is caused by the identifier alone.
    unknown = {};
    unknown.projectID = "no-such-project";
    EXPECT_FALSE(MNTEditorLaunch::openProject(unknown, { 390, 844 }).ok());
}

// Leaving has three outcomes: a project with a clip is saved and kept, one without a clip loses
// its folder, and a failed save leaves the editor open with its project still current.
TEST_F(EditorTest, BackSavesAndLeavesAndTheGalleryDropsAProjectWithoutVideo) {
    struct Case {
        const char* name;
        bool withVideo;
        bool failWrites;
        bool byCloseButton;
    };
    const Case cases[] = {
        { "with a clip, by the back button", true, false, false },
        { "without a clip, by the window's close button", false, false, true },
        { "a failed save keeps the editor", true, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MNTEditorLaunchOptions options;
        options.newProjectRatio = "16:9";
        if (c.withVideo)
            options.addFiles = { movie("a.mov", 1) };
        auto opened = MNTEditorLaunch::openProject(options, { 390, 844 });
        ASSERT_TRUE(opened.ok());
        auto project = opened->project;
        // Saves begun by opening must end before the name changes, so they cannot have stored
        // "Trip". Finding that name after the reload then shows that a later save wrote it.
        MNTVideoProjectHandler::waitUntilSavesFinish(30);
        project->setName(std::string("Trip"));
        bool finished = false;
        auto gallery = std::make_shared<MNTProjectsViewController>();
        window->setRootViewController(gallery);
        sim->advance(0.1);
        gallery->openEditorWithProject(project);
        sim->advance(0.5);
        auto shown = gallery->editor();
        ASSERT_TRUE(shown);
        ASSERT_EQ(gallery->presentedViewController(), std::static_pointer_cast<ui::ViewController>(shown));
        const std::string folder = foundation::files::parentPath(MNTVideoProjectHandler::projectFilePath(project->projectID()));

        // Switched on only after the project is created and the editor shown, so that the failure
        // hits the save made on leaving and not the setup.
        MNTVideoProjectHandler::setFailWritesForTesting(c.failWrites);
        if (c.byCloseButton)
            ASSERT_TRUE(gallery->leaveEditor([&] { finished = true; }));
        else
            ASSERT_TRUE(sim->tapId("editor.back"));
        // The close button route reports through its callback, while the back button route is
        // recognised by the gallery letting go of its editor. A visible error also ends the wait,
        // so the failing case does not run into the timeout.
        bool left = dispatch::runMainLoopUntil([&] {
            sim->advance(0.05);
            finished = finished || (!c.byCloseButton && !gallery->editor());
            return finished || ui::ProgressOverlay::isShowingError();
        }, 20);
        // The switch is static, so it is turned off before the next fatal assertion; otherwise a
        // failure here would make saves fail in later tests too.
        MNTVideoProjectHandler::setFailWritesForTesting(false);
        ASSERT_TRUE(left);
        if (c.failWrites) {
            EXPECT_FALSE(finished);
            EXPECT_EQ(gallery->presentedViewController(), std::static_pointer_cast<ui::ViewController>(shown));
            // The project must remain the current one after a failed save, since the user goes on
            // editing it.
            EXPECT_EQ(MNTVideoProjectHandler::sharedManager().getVideoProject(), project);
            ui::ProgressOverlay::dismiss();
        } else {
            EXPECT_FALSE(gallery->presentedViewController());
            EXPECT_FALSE(MNTVideoProjectHandler::sharedManager().getVideoProject());
            // The folder must exist exactly when the project has a video: expected true for the
            // first case and false for the second.
            EXPECT_EQ(foundation::files::isDirectory(folder), c.withVideo);
            if (c.withVideo) {
                auto reloaded = MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID());
                ASSERT_TRUE(reloaded);
                EXPECT_EQ(reloaded->name(), std::optional<std::string>("Trip"));
                EXPECT_EQ(reloaded->videoClips().size(), 1u);
                // The whole project came back: it archives to the same bytes as the one edited.
                auto stored = foundation::KeyedArchiver::archivedData(*reloaded), edited = foundation::KeyedArchiver::archivedData(*project);
                ASSERT_TRUE(stored.ok() && edited.ok());
                EXPECT_EQ(stored.value(), edited.value());
            }
        }
        // Takes the gallery off the window so that the next case starts with its own gallery and
        // editor.
        window->setRootViewController(nullptr);
        sim->advance(0.5);
    }
}

#ifdef MONTARO_APP_BINARY
// Runs the built program as a separate process, so it covers the command line handling and the
// screenshot that the in-process tests bypass. An exit code other than 0 prints the collected log.
TEST(MontaroApp, HeadlessWithAnAddedMovieShowsTheEditor) {
    testsupport::TempDir dir;
    std::string movie = dir.file("m.mov"), shot = dir.file("shot.png"), log;
    ASSERT_TRUE(fixtures::makeNumberedMovie(movie, 30, 1));
    ASSERT_EQ(testsupport::run({ MONTARO_APP_BINARY, "--headless", "--new-project", "16:9", "--add", movie, "--screenshot", shot }, &log), 0)
        << log;
    auto image = draw::loadImageFile(shot);
    ASSERT_TRUE(image.ok());
    auto& png = *image.value();
    // Layout positions are in points while the image is in pixels. For a screenshot 780 pixels
    // wide the scale is 2, and the point (2, 300) is read at pixel (4, 600).
    const double scale = png.pixelWidth() / 390.0;
    auto at = [&](double x, double y) { return png.pixelAt(int(x * scale), int(y * scale)).value(); };
    // The editor's dark blue beside the preview, and a picture in the preview.
    auto background = at(2, 300);
    EXPECT_NEAR(background.r, 9 / 255.0, 0.02);
    EXPECT_NEAR(background.g, 18 / 255.0, 0.02);
    EXPECT_NEAR(background.b, 39 / 255.0, 0.02);
    // By the layout checked above, a 16:9 preview is about 219 high and centred at 418.5, so it
    // spans roughly 309 to 528. The point (100, 418) is well inside it, and the background sample
    // at 300 is just above.
    auto preview = at(100, 418);
    // Sums the differences of the three channels instead of naming a colour, so the check holds
    // for whatever the movie shows as long as it is not the background.
    EXPECT_GT(std::abs(preview.r - background.r) + std::abs(preview.g - background.g) + std::abs(preview.b - background.b), 0.1);
    EXPECT_TRUE(foundation::files::isRegularFile(movie));
}
#endif

// Only the wide ratio turns. Its width is then scaled to the long side of the screen: for a
// preview 390 wide that is 844 / 390, about 2.16. The other two stay upright and are scaled to the
// screen's width of 390.
TEST_F(EditorTest, FullScreenTurnsAWidePreviewAndComesBackToTheSameLayout) {
    struct Case {
        const char* ratio;
        bool turns;
        double screenSide;  // the side the preview's width is scaled to
    };
    const Case cases[] = { { "16:9", true, 844 }, { "1:1", false, 390 }, { "9:16", false, 390 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        open(c.ratio, { movie("a.mov", 1) });
        ASSERT_TRUE(playerReady());
        auto& root = *editor->view();
        auto inRoot = [&](ui::View* v) { return v->convertRectTo(v->bounds(), &root); };
        // Stored before full screen is entered, since the last part of the loop compares the
        // restored container with it.
        const auto container = inRoot(editor->videoPlayerContainerView());
        const double width = editor->videoProject()->videoPlayerSize().width;
        if (std::string(c.ratio) == "9:16") {
            // A portrait preview taller than the area stays between the timeline's gap and the clip band.
            ASSERT_GT(editor->videoProject()->videoPlayerSize().height, 640 - 197);
            expectRectNear(container, ui::Rect::make((390 - width) / 2, 197, width, 640 - 197));
        }

        ASSERT_TRUE(sim->tapId("editor.fullScreen"));
        // A second toggle while the preview grows is ignored.
        editor->toggleFullScreenPreview();
        sim->advance(0.5);
        ASSERT_TRUE(editor->fullScreenPreviewActive());
        EXPECT_EQ(editor->rotatesPlayerViewOnFullScreenPreview(), c.turns);
        EXPECT_NEAR(editor->fullScreenPreviewScaleRatio(), c.screenSide / width, 1e-9);
        // In full screen the area starts right at the timeline's lower edge, 147, and reaches the
        // bottom of the screen, over the places of the clip band and the menu.
        expectRectNear(inRoot(editor->videoPlayerMaxAreaView()), ui::Rect::make(0, 147, 390, 844 - 147));
        auto t = editor->videoPlayerContainerView()->transform();
        const double s = c.screenSide / width;
        if (c.turns) {
            // Scale then -90 degrees: x goes to -y.
            EXPECT_NEAR(t.a, 0, 1e-9);
            EXPECT_NEAR(t.b, -s, 1e-9);
            EXPECT_NEAR(t.c, s, 1e-9);
            EXPECT_NEAR(t.d, 0, 1e-9);
        } else {
            EXPECT_NEAR(t.a, s, 1e-9);
            EXPECT_NEAR(t.d, s, 1e-9);
            EXPECT_NEAR(t.b, 0, 1e-9);
        }
        EXPECT_TRUE(editor->fullScreenPreviewButton()->isHidden());
        // The play button sits inside the scaled container, so it is shrunk by the inverse to keep
        // its size on screen: s times 1/s is 1.
        EXPECT_NEAR(editor->bigPlayButton()->transform().a, 1 / s, 1e-9);

        // A tap on the preview area leaves full screen, which lays out as before.
        editor->calledVideoPlayerMaxAreaViewTapGestureRecognizer();
        sim->advance(0.5);
        EXPECT_FALSE(editor->fullScreenPreviewActive());
        EXPECT_TRUE(editor->videoPlayerContainerView()->transform().isIdentity());
        expectRectNear(inRoot(editor->videoPlayerMaxAreaView()), ui::Rect::make(0, 197, 390, 640 - 197));
        expectRectNear(inRoot(editor->videoPlayerContainerView()), container);
        EXPECT_FALSE(editor->fullScreenPreviewButton()->isHidden());
        // Outside full screen a tap on the area does nothing.
        editor->calledVideoPlayerMaxAreaViewTapGestureRecognizer();
        sim->advance(0.5);
        EXPECT_FALSE(editor->fullScreenPreviewActive());
        // Both the window and the fixture hold the editor, so both let go before the next ratio
        // opens a new one.
        window->setRootViewController(nullptr);
        editor.reset();
        sim->advance(0.3);
    }
}

// Runs the hand-over twice, with saving working and failing. In both the share screen must appear,
// the editor must give up its player, and the project must be in render mode 1 until the share
// screen closes.
TEST_F(EditorTest, ExportHandsTheProjectToTheShareScreenWithoutAPlayerAndComesBack) {
    for (bool failWrites : { false, true }) {
        SCOPED_TRACE(failWrites ? "a save that fails is reported and the export goes on" : "saved");
        open("16:9", { movie("a.mov", 1.5) });
        ASSERT_TRUE(playerReady());
        auto project = editor->videoProject();
        project->setName(std::string("Export"));
        MNTVideoProjectHandler::setFailWritesForTesting(failWrites);
        ASSERT_TRUE(sim->tapId("editor.export"));
        bool errorShown = false;
        bool presented = dispatch::runMainLoopUntil([&] {
            sim->advance(0.05);
            // Remembers the error once seen, because the overlay may be gone again by the time the
            // share screen is up.
            errorShown = errorShown || ui::ProgressOverlay::isShowingError();
            return std::dynamic_pointer_cast<MNTShareViewController>(editor->presentedViewController()) && !editor->videoPlayerView();
        }, 20);
        MNTVideoProjectHandler::setFailWritesForTesting(false);
        ASSERT_TRUE(presented);
        EXPECT_EQ(errorShown, failWrites);
        ui::ProgressOverlay::dismiss();
        EXPECT_EQ(project->renderMode(), 1);
        auto share = std::dynamic_pointer_cast<MNTShareViewController>(editor->presentedViewController());

        // The real export runs only in the pass where saving works; the failing pass is about
        // reaching the share screen.
        if (!failWrites) {
            // The share screen's export writes the whole project.
            std::optional<std::string> written;
            bool done = false;
            share->exportVideoWithVideoProject(project, project->duration(), media.file("out.mov"),
                                               [&](const std::optional<std::string>& url, const std::optional<foundation::Error>& error) {
                                                   EXPECT_FALSE(error) << error->message;
                                                   written = url;
                                                   done = true;
                                               });
            ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return done; }, 120));
            ASSERT_TRUE(written);
            auto movie = av::URLAsset::make(*written);
            EXPECT_NEAR(movie->duration().seconds(), project->duration().seconds(), 0.1);
            // The share screen's targets put their progress away themselves.
            ui::ProgressOverlay::dismiss();
        }

        // Closing it puts render mode 0 back and the editor makes a new player.
        share->dismissViewController();
        // Three things must come together: the share screen is gone, a player view exists, and it
        // has its time observer. The null check again protects the last call.
        ASSERT_TRUE(dispatch::runMainLoopUntil([&] {
            sim->advance(0.05);
            return !editor->presentedViewController() && editor->videoPlayerView() && editor->videoPlayerView()->hasTimeObserver();
        }, 20));
        EXPECT_EQ(project->renderMode(), 0);
        EXPECT_EQ(editor->videoPlayerView()->asset(), std::static_pointer_cast<av::Asset>(project->composition()));
        // A second notice while a player exists changes nothing.
        auto* player = editor->videoPlayerView();
        // Posts the dismissal notice by hand. The editor must recognise that it already has a
        // player, so the pointer taken before has to stay the same.
        foundation::NotificationCenter::defaultCenter().post(std::string(kModalViewControllerDismissedNotification));
        sim->advance(0.2);
        EXPECT_EQ(editor->videoPlayerView(), player);
        window->setRootViewController(nullptr);
        editor.reset();
        sim->advance(0.3);
    }
}

TEST_F(EditorTest, ANewWindowSizeReachesTheScreen) {
    open("16:9", { movie("a.mov", 1) });
    ASSERT_TRUE(playerReady());
    // Moves to 600/600 = 1 s first, so that the timeline standing near 0 after the resize is a
    // visible change and not the starting state.
    editor->videoScrubberViewScrubbedToTime(*editor->videoScrubberView(), Time::make(600, 600));
    window->resize({ 600, 900 });
    sim->advance(0.3);
    auto& root = *editor->view();
    auto inRoot = [&](ui::View* v) { return v->convertRectTo(v->bounds(), &root); };
    // The timeline spans the new width from 0; the preview is sized for the width by height - 320.
    auto timeline = inRoot(editor->videoScrubberView());
    EXPECT_NEAR(timeline.origin.x, 0, 1e-6);
    EXPECT_NEAR(timeline.size.width, 600, 1e-6);
    EXPECT_NEAR(editor->videoScrubberView()->currentTime().seconds(), 0, 0.01);
    auto container = inRoot(editor->videoPlayerContainerView());
    // The width is the limit here: 600 wide gives 337.5 high, which fits in the 900 - 320 = 580
    // available.
    EXPECT_NEAR(container.size.width, 600, 1e-6);
    EXPECT_NEAR(container.size.height, 600 * 9.0 / 16, 1e-6);
    // Centred in the area between the timeline's gap and the clip band.
    EXPECT_NEAR(container.origin.x, 0, 1e-6);
    // The clip band now starts at 900 - 104 - 100 = 696, so the centre is (197 + 696) / 2 = 446.5.
    // The menu and the band keep their heights and move with the bottom edge.
    EXPECT_NEAR(container.origin.y + container.size.height / 2, (197 + 900 - 204) / 2.0, 1e-6);
    expectRectNear(inRoot(editor->mainMenuView()), ui::Rect::make(0, 900 - 104, 600, 104));
    expectRectNear(inRoot(editor->clipsCollectionViewContainer()), ui::Rect::make(0, 900 - 204, 600, 100));
    expectRectNear(inRoot(editor->saveVideoButton()), ui::Rect::make(600 - 38, 47, 28, 28));
    expectRectNear(editor->videoPlayerView()->frame(), editor->videoPlayerContainerView()->bounds());
}
