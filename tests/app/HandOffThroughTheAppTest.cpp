// Files handed to the running app become projects in its editor: named on the command line,
// dropped on the window, passed on by a second start of the program; on generated media.
#include "ShellFixture.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/MNTHandOffImport.hpp"
#include "app/MNTInstallSourceReporter.hpp"
#include "app/MNTOnboardingViewController.hpp"
#include "app/MNTVideoProjectEditViewController.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Settings.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "support/LocalHttpServer.hpp"
#include "support/TestSupport.hpp"
#include "system/SingleInstance.hpp"
#include "ui/AlertController.hpp"

namespace dispatch = foundation::dispatch;
namespace files = foundation::files;

namespace {

// Hands files to a launched app by URL, by drop or from a second process, and checks that they
// become projects in the gallery's editor. Tests start with showGallery, or with a bare launch
// when the pager should be up, then pass a file on and call editedAfterHandOffs, which runs the
// app until no hand-off is pending and the gallery presents its editor. Tests with a second start
// also need the runtime folder set up by SecondInstanceTest, and the app must listen there before
// the other process begins. Those that run the program itself are built only when
// MONTARO_APP_BINARY is defined.
testsupport::MovieOptions shape(int width, int height, int rotation = 0) {
    testsupport::MovieOptions o;
    o.width = width;
    o.height = height;
    o.rotation = rotation;
    o.seconds = 1;
    return o;
}

struct HandOffAppTest : ShellTest {
    testsupport::TempDir media { "montaro-handoff-media-" };

    // The app is told that it ends before the base class takes the rest down. The check covers a
    // test that ends without a delegate.
    void TearDown() override {
        if (delegate)
            delegate->applicationWillTerminate();
        ShellTest::TearDown();
    }
    void showGallery() {
        // Has to come before launch, or the app starts in the onboarding pager, where hand-offs
        // wait instead of opening.
        foundation::UserDefaults::standard().setBool(MNTOnboardingViewController::kFirstOpenKey, true);
        launch(nullptr, [] {});
        sim->advance(3.5);
    }
    std::string movie(const std::string& name, const testsupport::MovieOptions& options = shape(1920, 1080)) {
        std::string path = media.file(name);
        EXPECT_TRUE(testsupport::makeMovie(path, options));
        return path;
    }
    // Runs the app until every hand-off has ended; the project of the editor then up.
    std::shared_ptr<MNTVideoProject> editedAfterHandOffs(double seconds = 60) {
        auto g = gallery();
        // An editor alone does not end the wait: when files follow each other, the editor of the
        // previous one can still be up while the next is pending. The editor must also be the
        // screen the gallery presents, not one that is still on its way.
        bool done = dispatch::runMainLoopUntil([&] {
            sim->advance(0.05);
            return !delegate->hasPendingHandOffs() && g->editor() &&
                   g->presentedViewController() == std::static_pointer_cast<ui::ViewController>(g->editor());
        }, seconds);
        EXPECT_TRUE(done) << (ui::ProgressOverlay::isShowingError() ? "an error shows" : "no editor");
        return g->editor() ? g->editor()->videoProject() : nullptr;
    }
    std::vector<std::string> projectFolders() {
        auto names = files::listDirectory(MNTConstants::getApplicationProjectsDirectory());
        return names ? *names : std::vector<std::string> {};
    }
};

TEST_F(HandOffAppTest, EachFileOpensANewProjectOnItsShapeAndTheOriginalStays) {
    showGallery();
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
        const char* ratio;
        double seconds;  // the clip's length
    };
    // The options are captured by value because the returned function is called later, from the
    // loop, when the parameter is gone.
    auto movieOf = [](testsupport::MovieOptions o) { return [o](const std::string& path) { return testsupport::makeMovie(path, o); }; };
    // Shapes that match no ratio exactly still go by their orientation: 640 by 480 is 4:3 and gets
    // 16:9, 300 by 600 is 1:2 and gets 9:16. The turned movie counts as 180 by 320. Movies keep
    // their one second, while pictures become clips of ten.
    const Case cases[] = {
        { "a.mp4", movieOf(shape(1920, 1080)), "16:9", 1 },
        { "portrait.mov", movieOf(shape(320, 180, 90)), "9:16", 1 },
        { "square.mp4", movieOf(shape(200, 200)), "1:1", 1 },
        { "IMG.JPG", [](const std::string& path) { return testsupport::makeImage(path, 640, 480, "orange"); }, "16:9", 10 },
        { "tall.png", [](const std::string& path) { return testsupport::makeImage(path, 300, 600, "blue"); }, "9:16", 10 },
    };
    std::set<std::string> projects;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = media.file(c.name);
        ASSERT_TRUE(c.make(path));
        auto size = std::filesystem::file_size(path);
        // Each later file leaves the editor of the one before, which saves it.
        ASSERT_TRUE(delegate->applicationOpenURL(MNTHandOffImport::fileURLForPath(path)));
        auto project = editedAfterHandOffs();
        ASSERT_TRUE(project);
        // insert reports false for an identifier that is already in the set, so a file added to
        // the project before it would fail here.
        EXPECT_TRUE(projects.insert(project->projectID()).second) << "a new project each time";
        EXPECT_EQ(project->canvasRatio()->name(), c.ratio);
        ASSERT_EQ(project->videoClips().size(), 1u);
        EXPECT_NEAR(project->videoClips()[0]->trimTimeRange().duration.seconds(), c.seconds, 0.1);
        EXPECT_TRUE(files::isRegularFile(path)) << "the user's file is copied, never moved";
        EXPECT_EQ(std::filesystem::file_size(path), size);
    }
    // The projects left behind were saved with their clip.
    ASSERT_TRUE(gallery()->leaveEditor());
    dispatch::runMainLoopUntil([&] {
        sim->advance(0.05);
        return !gallery()->editor();
    }, 30);
    // Only identifiers were kept, so this loads each project from disk and does not look at
    // objects still in memory.
    for (const auto& id : projects) {
        auto stored = MNTVideoProjectHandler::loadVideoProjectWithProjectID(id);
        ASSERT_TRUE(stored) << id;
        EXPECT_EQ(stored->videoClips().size(), 1u) << id;
    }
}

TEST_F(HandOffAppTest, AMovieWithoutAPictureGetsASquareProjectAndItsErrorShows) {
    showGallery();
    // The sound is made as .m4a and then renamed, so the file passes as a movie by its extension
    // and the lack of a picture comes out only during the import.
    std::string sound = media.file("voice.m4a"), path = media.file("voice.mp4");
    ASSERT_TRUE(testsupport::makeAudio(sound, 1));
    std::filesystem::rename(sound, path);
    // A plain absolute path is taken here, where other tests pass a file URL.
    ASSERT_TRUE(delegate->applicationOpenURL(path));
    // editedAfterHandOffs would wait for an editor that must not come, so this waits only for the
    // hand-off to end.
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] {
        sim->advance(0.05);
        return !delegate->hasPendingHandOffs();
    }, 60));
    auto folders = projectFolders();
    // The project is stored although its clip could not be added, so one folder without clips is
    // the expected result.
    ASSERT_EQ(folders.size(), 1u);
    auto stored = MNTVideoProjectHandler::loadVideoProjectWithProjectID(folders[0]);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->canvasRatio()->name(), "1:1");
    // Nothing in it can be shown: the add's error shows and no editor opens.
    EXPECT_TRUE(stored->videoClips().empty());
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_FALSE(gallery()->editor());
    EXPECT_TRUE(files::isRegularFile(path));
}

TEST_F(HandOffAppTest, OnlyExistingPicturesAndMoviesAreTaken) {
    showGallery();
    std::string notes = media.file("notes.txt");
    std::ofstream(notes) << "x";
    // In turn: a file of another kind, an absolute path to nothing, a relative name, a web address
    // and a folder.
    for (const std::string& url : { notes, media.file("missing.mp4"), std::string("clip.mp4"), std::string("https://x.test/a.mp4"), media.path() + "/" })
        EXPECT_FALSE(delegate->applicationOpenURL(url)) << url;
    // Leaves a second in which a hand-off started by mistake would become visible.
    sim->advance(1);
    EXPECT_FALSE(delegate->hasPendingHandOffs());
    EXPECT_TRUE(projectFolders().empty());
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
}

TEST_F(HandOffAppTest, ADroppedFileOpensAsAHandOff) {
    showGallery();
    // The space and the "#" would have to be escaped in a URL; a dropped path must reach the
    // import whole all the same.
    std::string path = movie("My Clip #1.mov");
    ui::Application::shared().dropFile(path);
    auto project = editedAfterHandOffs();
    ASSERT_TRUE(project);
    EXPECT_EQ(project->canvasRatio()->name(), "16:9");
    EXPECT_TRUE(files::isRegularFile(path));
}

TEST_F(HandOffAppTest, AHandOffDuringThePagerWaitsForTheGallery) {
    launch(nullptr, [] {});
    auto pager = std::dynamic_pointer_cast<MNTOnboardingViewController>(window->rootViewController());
    ASSERT_TRUE(pager);
    std::string path = movie("wide.mp4");
    // The file is accepted at once even though no gallery exists yet; only the opening is put off.
    ASSERT_TRUE(delegate->applicationOpenURL(MNTHandOffImport::fileURLForPath(path)));
    // There is nothing to wait for, so the loop runs its full 1.5 seconds. In that time the pager
    // must stay, with no overlay and no project folder.
    dispatch::runMainLoopUntil([&] {
        sim->advance(0.05);
        return false;
    }, 1.5);
    EXPECT_EQ(window->rootViewController(), std::static_pointer_cast<ui::ViewController>(pager));
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    EXPECT_TRUE(projectFolders().empty());
    // One tap on the continue button for each page image; the last leads to the gallery, which
    // lets the waiting file go on.
    for (size_t i = 0; i < pager->images().size(); ++i) {
        ASSERT_TRUE(sim->tapId("onboarding.continue"));
        sim->advance(0.8);
    }
    ASSERT_TRUE(galleryIsRoot());
    auto project = editedAfterHandOffs();
    ASSERT_TRUE(project);
    EXPECT_EQ(project->canvasRatio()->name(), "16:9");
}

TEST_F(HandOffAppTest, PushMessagesShowOverTheTopScreenAndTheInstallReportIsSent) {
    testsupport::LocalHttpServer backend;
    backend.setDefaultReply({ 200, "{}" });
    testsupport::TempDir dir;
    std::string settings = dir.file("settings.json");
    std::ofstream(settings) << R"({"appBackend.baseURL": ")" << backend.baseURL() << R"("})";
    // The variable has to be set before the reload, since the settings object is shared and reads
    // the file named at that moment. From here on the app's backend address is the local server.
    setenv("MONTARO_SETTINGS_FILE", settings.c_str(), 1);
    foundation::Settings::shared().reload();
    showGallery();

    std::vector<std::string> opened;
    // The handler refers to the local vector, so it is taken off again before the test ends.
    ui::Application::shared().openURLHandler = [&](const std::string& url) { opened.push_back(url); };
    // The title and text are nested under "aps" and "alert", while the link stands beside "aps" at
    // the top level.
    delegate->handleNotification({ { "aps", { { "alert", { { "title", "Sale" }, { "body", "Half off" } } } } },
                                   { "url", "https://apps.montaro.invalid/app/id1" } });
    sim->advance(0.5);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(gallery()->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Sale");
    // The last button is the one that opens the link; what it opened is read from the handler's
    // list.
    alert->triggerAction(*alert->actions().back());
    sim->advance(0.5);
    EXPECT_EQ(opened, (std::vector<std::string> { "https://apps.montaro.invalid/app/id1" }));
    ui::Application::shared().openURLHandler = nullptr;

    // Delivers its result from within start, before start returns, so the report must cope with an
    // answer that comes at once. The failure callback is left unused.
    struct Source : MNTInstallConversionSource {
        void start(std::function<void(const nlohmann::json&)> delivered, std::function<void(const std::string&)>) override {
            delivered({ { "status", "Organic" } });
        }
    };
    delegate->startInstallSourceReport(std::make_shared<Source>());
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return backend.requestCount() > 0; }, 10));
    auto requests = backend.requests();
    EXPECT_EQ(requests[0].target, "/api/installations");
    EXPECT_EQ(nlohmann::json::parse(requests[0].body)["source"], "Organic");
    // Settings outlive the test, so they are pointed away from the server's address, which is of
    // no use once the server is gone.
    setenv("MONTARO_SETTINGS_FILE", "/nonexistent/montaro-settings.json", 1);
    foundation::Settings::shared().reload();
}

// A later start of the program, in a real second process, hands its files over and ends.
struct SecondInstanceTest : HandOffAppTest {
    testsupport::TempDir runtime { "montaro-runtime-" };
    std::string savedRuntime;
    bool hadRuntime { false };
    std::string folder;

    void SetUp() override {
        HandOffAppTest::SetUp();
        // getenv gives null only for a variable that is not set. An empty one is remembered as
        // set, so TearDown can restore either state exactly.
        if (const char* r = std::getenv("XDG_RUNTIME_DIR")) {
            hadRuntime = true;
            savedRuntime = r;
        }
        // Must come before socketFolder is asked. It gives the test a socket folder of its own,
        // apart from that of an app the user may have running.
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        auto made = sys::instance::socketFolder(foundation::paths::dataFolder());
        ASSERT_TRUE(made.ok());
        folder = *made;
    }
    void TearDown() override {
        // The app is taken down while the variable still names the test's folder; only then does
        // the old value return.
        HandOffAppTest::TearDown();
        if (hadRuntime)
            setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
};

#ifdef MONTARO_APP_BINARY
TEST_F(SecondInstanceTest, ASecondStartHandsItsFilesToTheRunningAppAndEnds) {
    showGallery();
    // The app has to listen before the second program starts, or that program would find no one to
    // hand its file to.
    ASSERT_TRUE(delegate->listenForOtherInstances(folder).ok());
    std::string path = movie("a.mp4");
    std::string log;
    // A name relative to the second start's working folder.
    ASSERT_EQ(testsupport::run({ "sh", "-c", "cd \"$0\" && exec \"$1\" --headless a.mp4", media.path(), MONTARO_APP_BINARY }, &log), 0) << log;
    EXPECT_NE(log.find("handed"), std::string::npos) << log;
    auto project = editedAfterHandOffs();
    ASSERT_TRUE(project);
    EXPECT_EQ(project->canvasRatio()->name(), "16:9");
    EXPECT_TRUE(files::isRegularFile(path));
}

TEST_F(SecondInstanceTest, MissingAndRelativePathsAreRefused) {
    showGallery();
    ASSERT_TRUE(delegate->listenForOtherInstances(folder).ok());
    std::string log;
    // The second start ends with an error code and a message for a file that does not exist.
    EXPECT_NE(testsupport::run({ MONTARO_APP_BINARY, "--headless", media.file("missing.mp4") }, &log), 0) << log;
    EXPECT_NE(log.find("not an existing file"), std::string::npos) << log;
    // Only absolute names of existing files travel: a relative one that exists here is refused.
    std::string path = movie("b.mp4");
    // The working folder is changed so that "b.mp4" does exist relative to this process, which
    // makes its relative form the only reason to refuse it. The old folder is restored before the
    // assert, since a failing ASSERT leaves the test at once.
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(media.path());
    bool sent = sys::instance::sendToRunningInstance(folder, { "b.mp4", media.file("gone.mov") });
    std::filesystem::current_path(cwd);
    // Sending succeeds although both names are refused: delivery and acceptance are separate, so
    // the refusal shows only in the absence of hand-offs and projects.
    ASSERT_TRUE(sent);
    dispatch::runMainLoopUntil([&] {
        sim->advance(0.05);
        return false;
    }, 1.5);
    EXPECT_FALSE(delegate->hasPendingHandOffs());
    EXPECT_TRUE(projectFolders().empty());
    // Options that open a project are not passed on.
    EXPECT_NE(testsupport::run({ MONTARO_APP_BINARY, "--headless", "--new-project", "16:9" }, &log), 0) << log;
    EXPECT_NE(log.find("already runs"), std::string::npos) << log;
    EXPECT_TRUE(projectFolders().empty());
}

TEST(MontaroApp, HeadlessWithAFileShowsItsProjectInTheEditor) {
    // The program gets a home and a runtime folder of its own, so it starts with no projects and
    // does not meet another running instance.
    testsupport::TempDir home("montaro-home-"), dir;
    std::string movie = dir.file("a.mp4"), shot = dir.file("shot.png"), log;
    ASSERT_TRUE(testsupport::makeMovie(movie, shape(1920, 1080)));
    {
        // Past the onboarding pager of a first run.
        std::string defaults = foundation::UserDefaults::standardFilePath();
        // Cutting off the data folder's length leaves the path of the defaults file below it,
        // which is then appended to the new home. The file so lands where the program looks when
        // MONTARO_HOME is set.
        std::string relative = defaults.substr(foundation::paths::dataFolder().size());
        std::filesystem::create_directories(std::filesystem::path(home.path() + relative).parent_path());
        foundation::UserDefaults stored(home.path() + relative);
        stored.setBool(MNTOnboardingViewController::kFirstOpenKey, true);
        // The flag must be on disk before the program starts, because another process cannot see
        // what this object holds in memory.
        ASSERT_TRUE(stored.synchronize().ok());
    }
    // env sets the variables for the started program alone and leaves this process as it is.
    ASSERT_EQ(testsupport::run({ "env", "MONTARO_HOME=" + home.path(), "XDG_RUNTIME_DIR=" + dir.path(), MONTARO_APP_BINARY, "--headless",
                                 "--screenshot", shot, movie },
                               &log),
              0)
        << log;
    EXPECT_NE(log.find("the editor was shown"), std::string::npos) << log;
    EXPECT_TRUE(files::isRegularFile(shot));
    EXPECT_TRUE(files::isRegularFile(movie));
    // The projects directory is carried over to the new home in the same way, and exactly one
    // project must have been saved there.
    auto names = files::listDirectory(home.path() + MNTConstants::getApplicationProjectsDirectory().substr(foundation::paths::dataFolder().size()));
    ASSERT_TRUE(names);
    EXPECT_EQ(names->size(), 1u);
}
#endif

}  // namespace
