// Files handed over to the app become projects opened in the editor, on generated media.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/MNTHandOffImport.hpp"
#include "app/MNTVideoProjectEditViewController.hpp"
#include "engine/MNTEngine.hpp"
#include "foundation/Dispatch.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/TestSupport.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/UiFixture.hpp"

namespace {

// Opens files through MNTHandOffImport with a presenter of its own, so imports run without the app
// delegate, while the rules for file kinds, URLs and ratios are tested as plain functions. The
// fixture installs the engine and creates the app's folders, then openAndWait starts an import and
// runs the main loop until an editor is handed over or an error shows. The editor arrives in
// opened, which the presenter sets and the wait reads. It must be cleared before a further import
// in the same test, or the wait ends at once with the editor before.
struct HandOffTest : uitest::HeadlessTest {
    testsupport::TempDir media;
    std::shared_ptr<ui::ViewController> opened;

    void SetUp() override {
        HeadlessTest::SetUp();
        MNTInstallEngine();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no import
        // starts without the folders.
        ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
    }
    // The order matters: the editor goes while the base fixture is still up, then the saves are
    // waited for, and only then is the shared current project cleared for the next test.
    void TearDown() override {
        ui::ProgressOverlay::dismiss();
        // Nothing may have been opened, or the test may already have dismissed the editor, as the
        // movie test does.
        if (opened && opened->presentingViewController())
            opened->dismissViewControllerAnimated(false);
        opened.reset();
        HeadlessTest::TearDown();
        MNTVideoProjectHandler::waitUntilSavesFinish(30);
        MNTVideoProjectHandler::sharedManager().setVideoProject(nullptr);
    }
    // Both callbacks hold the fixture's this pointer, so the fixture has to outlive the import.
    MNTHandOffImport::Presenter presenter() {
        MNTHandOffImport::Presenter p;
        p.gallery = [this] { return root; };
        p.presented = [this](const std::shared_ptr<ui::ViewController>& editor) { opened = editor; };
        return p;
    }
    std::shared_ptr<MNTVideoProject> openAndWait(const std::string& path) {
        EXPECT_TRUE(MNTHandOffImport::openFile(path, presenter()));
        bool done = foundation::dispatch::runMainLoopUntil(
            [&] {
                sim->advance(0.02);
                // An error ends the wait too, so a failed import gives null soon and does not use
                // up the 60 seconds.
                return opened != nullptr || ui::ProgressOverlay::isShowingError();
            },
            60);
        EXPECT_TRUE(done);
        auto editor = std::dynamic_pointer_cast<MNTVideoProjectEditViewController>(opened);
        return editor ? editor->videoProject() : nullptr;
    }
};

TEST(HandOffImport, KindsAndAddresses) {
    struct Case {
        const char* path;
        MNTHandOffImport::Kind kind;
    };
    // The extension decides, in any mix of letter cases, and the files need not exist. "/a/mp4"
    // has no dot, so its name does not count as an extension.
    const Case cases[] = {
        { "/a/IMG.JPG", MNTHandOffImport::Kind::Image }, { "/a/b.jpeg", MNTHandOffImport::Kind::Image },
        { "/a/b.Png", MNTHandOffImport::Kind::Image },   { "/a/CLIP.MOV", MNTHandOffImport::Kind::Movie },
        { "/a/b.mp4", MNTHandOffImport::Kind::Movie },   { "/a/b.gif", MNTHandOffImport::Kind::None },
        { "/a/mp4", MNTHandOffImport::Kind::None },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MNTHandOffImport::kindOfFile(c.path), c.kind) << c.path;
    // Escapes are decoded, and an empty host and localhost both mean this machine. Another host,
    // another scheme or a bare relative path gives an empty string.
    EXPECT_EQ(MNTHandOffImport::pathOfFileURL("file:///home/u/My%20Clip.mov"), "/home/u/My Clip.mov");
    EXPECT_EQ(MNTHandOffImport::pathOfFileURL("file://localhost/tmp/a.mp4"), "/tmp/a.mp4");
    EXPECT_EQ(MNTHandOffImport::pathOfFileURL("file://otherhost/tmp/a.mp4"), "");
    EXPECT_EQ(MNTHandOffImport::pathOfFileURL("relative/a.mp4"), "");
    EXPECT_EQ(MNTHandOffImport::pathOfFileURL("https://x.test/a.mp4"), "");
    // The names hold a space, "#", "%", "?" and letters outside ASCII. A bare "%" would be read
    // back as the start of an escape, so it has to be escaped as well for the path to return
    // unchanged.
    for (const std::string path : { "/home/u/My Clip #1 (100%).mov", "/tmp/été/a.mp4", "/a/b?c.png" }) {
        // Nothing a URL reads as a query or fragment stays bare.
        EXPECT_EQ(MNTHandOffImport::fileURLForPath(path).find_first_of(" #?"), std::string::npos) << path;
        EXPECT_EQ(MNTHandOffImport::pathOfFileURL(MNTHandOffImport::fileURLForPath(path)), path);
    }
}

TEST(HandOffImport, CanvasRatioFollowsTheShape) {
    using Units = std::vector<double>;
    EXPECT_EQ(MNTHandOffImport::getCanvasRatioForSize({ 1920, 1080 })->ratioUnitsArray(), (Units { 16, 9 }));
    EXPECT_EQ(MNTHandOffImport::getCanvasRatioForSize({ 1080, 1920 })->ratioUnitsArray(), (Units { 9, 16 }));
    EXPECT_EQ(MNTHandOffImport::getCanvasRatioForSize({ 500, 500 })->ratioUnitsArray(), (Units { 1, 1 }));
    // A size of zero has no proportions, and the answer must still be a usable ratio: the square
    // one.
    EXPECT_EQ(MNTHandOffImport::getCanvasRatioForSize({ 0, 0 })->ratioUnitsArray(), (Units { 1, 1 }));
}

TEST_F(HandOffTest, MoviesOpenOnTheirShapeAndTheOriginalStays) {
    struct Case {
        const char* name;
        testsupport::MovieOptions options;
        const char* ratio;
    };
    auto options = [](int w, int h, int rotation) {
        testsupport::MovieOptions o;
        o.width = w;
        o.height = h;
        o.rotation = rotation;
        o.seconds = 1;
        return o;
    };
    // The second movie is stored as 320 by 180 but turned by 90 degrees, so it is seen as 180 by
    // 320 and must give 9:16. Its name also covers an upper-case extension.
    const Case cases[] = {
        { "wide.mp4", options(1920, 1080, 0), "16:9" },
        { "TURNED.MOV", options(320, 180, 90), "9:16" },
        { "square.mov", options(200, 200, 0), "1:1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = media.file(c.name);
        ASSERT_TRUE(testsupport::makeMovie(path, c.options));
        auto size = std::filesystem::file_size(path);
        opened.reset();
        auto project = openAndWait(path);
        ASSERT_TRUE(project);
        EXPECT_EQ(project->canvasRatio()->name(), c.ratio);
        ASSERT_EQ(project->videoClips().size(), 1u);
        // The clip has to refer to a file other than the one handed over; the checks below then
        // make sure that the original is still there with its size unchanged.
        EXPECT_NE(project->videoClips()[0]->assetURLString(), path);
        EXPECT_TRUE(project->videoClips()[0]->thumbnailImage());
        EXPECT_TRUE(std::filesystem::exists(path)) << "the user's file is never moved";
        EXPECT_EQ(std::filesystem::file_size(path), size);
        opened->dismissViewControllerAnimated(false);
        sim->advance(0.5);
    }
}

TEST_F(HandOffTest, AnUpperCaseJpegBecomesATenSecondMovieProject) {
    std::string path = media.file("IMG.JPG");
    ASSERT_TRUE(testsupport::makeImage(path, 640, 480, "orange"));
    auto project = openAndWait(path);
    ASSERT_TRUE(project);
    // 640 by 480 is 4:3, which is neither of the wide or square ratios exactly; a picture wider
    // than high goes to 16:9.
    EXPECT_EQ(project->canvasRatio()->name(), "16:9");
    ASSERT_EQ(project->videoClips().size(), 1u);
    EXPECT_NEAR(project->videoClips()[0]->trimTimeRange().duration.seconds(), 10, 0.05);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(HandOffTest, OtherFilesAreNotHandOffs) {
    std::string path = media.file("notes.txt");
    std::ofstream(path) << "x";
    // The refusal is the return value itself, given before any progress or error is shown.
    EXPECT_FALSE(MNTHandOffImport::openFile(path, presenter()));
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
}

}  // namespace
