/*
 * Builds a complete sample project and opens the editor on it. Media files made with ffmpeg become
 * clips, which are added one at a time because the project answers through callbacks on the main
 * queue; a small wait helper turns each callback into a plain error text. The project is then
 * prepared, saved and opened through the gallery, and the simulator is stepped until the preview
 * is ready and the fade-in is over. An error text stops the work early and reaches the caller in
 * the returned struct, whose keepAlive holds the gallery.
 */
#include "EditorScreen.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/MNTProjectsViewController.hpp"
#include "app/MNTVideoProjectEditViewController.hpp"
#include "draw/Context.hpp"
#include "draw/Image.hpp"
#include "draw/Path.hpp"
#include "engine/MNTEngine.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/MNTVoiceClip.hpp"

extern char** environ;

// Blocks until ffmpeg ends and returns true only when it started, ended by itself and gave exit
// code 0.
bool runFfmpeg(std::vector<std::string> args) {
    // The program name must come first as argv[0]. The -y flag overwrites existing files, so
    // ffmpeg does not stop to ask.
    args.insert(args.begin(), { "ffmpeg", "-y", "-loglevel", "error" });
    // Filled only after the insertion above, which may move the strings these pointers lead to.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output and error streams go to /dev/null, so a failure shows only in the return value.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: there is a process to wait for only when rc is 0, and the exit code has a
    // meaning only after a normal exit.
    return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

using foundation::Time;
namespace dispatch = foundation::dispatch;

// A timescale of 600 holds whole frames at 24, 25 and 30 per second: 1.5 seconds are 900 units,
// one frame at 30 is 20.
Time sec(double s) { return Time::makeWithSeconds(s, 600); }

// Neither the picture nor the tone source ends by itself. The -t after both inputs limits the
// output, so both tracks get the same length.
bool movie(const std::string& path, const std::string& source, double seconds, double tone) {
    return runFfmpeg({ "-f", "lavfi", "-i", source + "=size=640x360:rate=30", "-f", "lavfi", "-i", "sine=frequency=" + std::to_string(tone), "-t",
                    std::to_string(seconds), "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", path });
}

bool sound(const std::string& path, double seconds, double tone) {
    return runFfmpeg({ "-f", "lavfi", "-i", "sine=frequency=" + std::to_string(tone) + ":duration=" + std::to_string(seconds), "-c:a", "aac", path });
}

// Waits for an operation that completes on the main queue; its error, or none.
std::optional<std::string> wait(const std::function<void(std::function<void(const std::optional<foundation::Error>&)>)>& start) {
    // A plain bool is enough, as the completion runs on the main queue, which this thread itself
    // drives below.
    bool done = false;
    std::optional<std::string> failure;
    start([&](const std::optional<foundation::Error>& error) {
        if (error)
            failure = error->message;
        done = true;
    });
    // Gives up after 120 seconds and reports that as an error too, so callers have a single kind
    // of failure to handle.
    if (!dispatch::runMainLoopUntil([&] { return done; }, 120))
        return std::string("no answer in time");
    return failure;
}

draw::ImagePtr badge() {
    // A 120-point square at scale 2. Both circles share the centre (60, 60): 4 + 112 / 2 and 24 +
    // 72 / 2.
    auto ctx = draw::BitmapContext::createForSize({ 120, 120 }, 2);
    ctx->setFillColor(draw::Color { 0.95, 0.95, 0.97, 1 });
    ctx->fillPath(draw::Path::ellipse(foundation::Rect::make(4, 4, 112, 112)));
    ctx->setFillColor(draw::Color { 0.86, 0.12, 0.21, 1 });
    ctx->fillPath(draw::Path::ellipse(foundation::Rect::make(24, 24, 72, 72)));
    return ctx->makeImage();
}

// Holds the gallery, which in turn leads to the editor, behind the keepAlive handle.
struct Fixture {
    std::shared_ptr<MNTProjectsViewController> gallery;
};

// Returns an empty text on success and a message otherwise. The out parameter is set only on
// success, so it stays null after a failure.
std::string makeProject(std::shared_ptr<MNTVideoProject>& out) {
    std::shared_ptr<MNTCanvasRatio> landscape;
    for (auto& ratio : MNTContentManager::canvasRatios())
        if (ratio->name() == "16:9")
            landscape = ratio;
    if (!landscape)
        return "the built-in canvas ratios cannot be read";
    const ui::Size screen = ui::Screen::main().size;
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(landscape, { screen.width, screen.height - 320 });
    if (!project)
        return "a project cannot be made in " + foundation::paths::dataFolder();
    project->setName(std::string("Coast trip"));
    const std::string media = foundation::paths::dataFolder() + "/fixture-media";
    (void)foundation::files::createDirectory(media);
    auto file = [&](const std::string& name) { return media + "/" + name; };
    // The chain stops at the first file that fails, and one message covers them all.
    if (!movie(file("a.mov"), "testsrc2", 5, 440) || !movie(file("b.mov"), "smptehdbars", 4, 660) || !sound(file("boom.m4a"), 1.5, 880) ||
        !sound(file("song.m4a"), 8, 330) || !sound(file("voice.m4a"), 2, 550) || !movie(file("sparkles.mov"), "mandelbrot", 3, 220))
        return "the fixture media cannot be made (is ffmpeg installed?)";

    // Each clip is waited for before the next, which fixes the order: a.mov is first and b.mov
    // second.
    for (const char* name : { "a.mov", "b.mov" }) {
        auto clip = std::make_shared<MNTVideoClip>(file(name), project->projectID());
        if (auto error = wait([&](auto done) { project->addClip(clip, MNTAddClipOperationAppendCopy, done); }))
            return std::string(name) + ": " + *error;
    }
    auto dissolve = std::make_shared<MNTTransition>();
    dissolve->setName("Dissolve");
    dissolve->setImageName("FadeTransitionIcon");
    dissolve->setNeedsToBeBetweenTwoVideoClips(true);
    auto transition = std::make_shared<MNTTransitionClip>();
    transition->setTransition(dissolve);
    transition->setDuration(sec(1));
    // Has to follow the loop above, because the transition needs a video clip on both sides. Index
    // 0 is the joint after the first clip.
    if (auto error = wait([&](auto done) { project->insertTransitionClip(transition, 0, done); }))
        return "transition: " + *error;

    // By the lengths of their files, boom covers seconds 1 to 2.5, the song 0 to 8, the voice 5 to
    // 7 and the sparkles 2 to 5, so the overlays share parts of the timeline.
    auto boom = std::make_shared<MNTSoundClip>(file("boom.m4a"), project->projectID());
    boom->setName("Boom");
    boom->setStartTime(sec(1));
    boom->setVolume(1);
    auto song = std::make_shared<MNTMusicClip>(file("song.m4a"), project->projectID());
    song->setName("Song");
    song->setMusicClipSourceType(1);
    song->setStartTime(sec(0));
    song->setVolume(1);
    song->setFadeIn(true);
    song->setFadeOut(true);
    auto voice = std::make_shared<MNTVoiceClip>(file("voice.m4a"), project->projectID());
    voice->setName("Voice");
    voice->setStartTime(sec(5));
    voice->setVolume(1);
    auto sparkles = std::make_shared<MNTVideoEffectClip>(file("sparkles.mov"), project->projectID());
    sparkles->setStartTime(sec(2));
    sparkles->setContentMode(2);
    // The vector of base pointers lets one loop add four different clip types.
    for (std::shared_ptr<MNTClip> clip : std::vector<std::shared_ptr<MNTClip>> { boom, song, voice, sparkles })
        if (auto error = wait([&](auto done) { project->addClip(clip, MNTAddClipOperationAppendCopy, done); }))
            return "overlaid clip: " + *error;

    // Positions are taken as fractions of the player's size, so the elements keep their places on
    // another screen size.
    const auto player = project->videoPlayerSize();
    auto title = std::make_shared<MNTTextClip>();
    title->setText("COAST TRIP");
    title->setFontName("BebasNeueBold");
    title->setTextColor(foundation::Color { 1, 1, 1, 1 });
    title->setHasShadow(true);
    title->setScale(1.4);
    title->setPosition({ player.width / 2, player.height / 3 });
    title->setOpacity(1);
    title->setStartTime(sec(0));
    title->setDuration(sec(4));
    auto picture = std::make_shared<MNTImageClip>();
    picture->setImage(badge());
    picture->setSize({ 80, 80 });
    picture->setScale(0.8);
    picture->setPosition({ player.width * 0.8, player.height * 0.7 });
    picture->setOpacity(1);
    // The picture runs from 3 to 6 and the title from 0 to 4, so both are visible for one second.
    picture->setStartTime(sec(3));
    picture->setDuration(sec(3));
    for (std::shared_ptr<MNTClip> clip : std::vector<std::shared_ptr<MNTClip>> { title, picture })
        if (auto error = wait([&](auto done) { project->addClip(clip, MNTAddClipOperationInsertAfter, done); }))
            return "element: " + *error;
    // The filter is optional: when no entry has this name, the project goes on without one and no
    // error is returned.
    for (auto& filter : MNTContentManager::getFilters()) {
        if (filter->filterName() != "CIPhotoEffectInstant")
            continue;
        auto clip = std::make_shared<MNTVideoFilterClip>();
        clip->setVideoFilter(filter);
        clip->setStrength(0.6);
        project->setVideoFilterClip(clip);
    }
    // Comes after all clips are in, so that the preparation covers the whole project.
    if (auto error = wait([&](auto done) { project->prepareWithCompletionBlock(done); }))
        return "preparation: " + *error;
    bool saved = false;
    // The flag only says that the save has answered. The project is handed out from memory,
    // whatever the answer was.
    MNTVideoProjectHandler::saveVideoProject(project, [&](bool) { saved = true; });
    dispatch::runMainLoopUntil([&] { return saved; }, 60);
    out = project;
    return "";
}

}  // namespace

EditorScreen showEditorScreen(ui::Window& window, ui::Simulator& sim) {
    EditorScreen screen;
    // A folder chosen by the caller is used as it is and not removed at exit; only the folder
    // named here is.
    if (!std::getenv("MONTARO_HOME")) {
        // Static, because the exit handler runs long after this function has returned. It is built
        // before the handler is registered, so it is destroyed only after the handler has run.
        static std::string home = "/tmp/montaro-render-editor-" + std::to_string(getpid());
        setenv("MONTARO_HOME", home.c_str(), 1);
        std::atexit([] {
            // The error code form keeps a failed removal from throwing during exit.
            std::error_code ec;
            std::filesystem::remove_all(home, ec);
        });
    }
    // The engine and the application folders must be ready before makeProject creates and fills a
    // project.
    MNTInstallEngine();
    (void)MNTVideoProjectHandler::createApplicationFolders();
    window.setSafeAreaInsets({ 47, 0, 34, 0 });
    std::shared_ptr<MNTVideoProject> project;
    screen.error = makeProject(project);
    if (!screen.error.empty())
        return screen;
    MNTVideoProjectHandler::sharedManager().setVideoProject(project);
    auto fixture = std::make_shared<Fixture>();
    fixture->gallery = std::make_shared<MNTProjectsViewController>();
    window.setRootViewController(fixture->gallery);
    // Lets the gallery appear before it is asked to open the editor; the step after that does the
    // same for the editor, which is fetched only then.
    sim.advance(0.1);
    fixture->gallery->openEditorWithProject(project);
    sim.advance(0.1);
    auto editor = fixture->gallery->editor();
    // Waits up to 30 real seconds for the preview. The 40 steps after it make 2 simulated seconds.
    dispatch::runMainLoopUntil([&] { return editor->isPreviewReady(); }, 30);
    // The timeline's thumbnails and the fade-in.
    for (int i = 0; i < 40; ++i)
        sim.advance(0.05);
    screen.keepAlive = fixture;
    return screen;
}
