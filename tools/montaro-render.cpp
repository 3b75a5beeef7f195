// montaro-render: renders a named screen, or a scripted session, to PNG files without a display.
//
//   montaro-render --list
//   montaro-render --screen NAME --out FILE.png [--scale S]
//   montaro-render --script FILE [--out-dir DIR] [--scale S]
//   montaro-render --window --screen NAME [--quit-after S] [--out FILE.png]
//     shows the screen in a real window instead (needs a display); --out then holds what the
//     window showed when it quit.
//
// The "player" screen builds a small project with ffmpeg's generated sources and shows it paused
// in the preview player (MONTARO_RENDER_PLAY=1 starts it, so a script's waits play it; a window
// run always plays, with sound).
//
// A script has one command a line ('#' starts a comment):
//   screen NAME            show a named screen (starts the session)
//   tap X Y | tapid ID     tap a point in points, or the view with a test identifier
//   drag X1 Y1 X2 Y2 [S]   drag over S seconds (default 0.3)
//   down X Y | move X Y [S] | up
//                          put a finger down, move it there over S seconds (default 0.3) while
//                          it stays down, lift it
//   pinch X Y SCALE        two-finger pinch about a point
//   rotate X Y DEGREES     two-finger turn about a point (clockwise on screen)
//   select ID              on the "elements" screen: select the element of that clip
//   wheel X Y DY [ctrl|shift]
//   type TEXT              text input to the focused field
//   compose TEXT           input-method text being composed (marked, not yet typed)
//   paste TEXT             puts the text on the clipboard and pastes it (Ctrl+V)
//   key NAME               return, escape, backspace, left, right, home, end
//   wait S                 let S seconds of simulated time pass (frame by frame, with a
//                          millisecond of real time after each, for answers from other threads)
//   settle S               let background work (saves, preview frames) run for up to S real
//                          seconds, until no progress overlay shows and no web page is loading
//   shot FILE.png          render the window (relative to --out-dir)
#include <cmath>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <fcntl.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/wait.h>

// Builds a named screen inside a Session and renders it once, drives it from a script, or shows it
// in a real window. main reads the options and startScreen looks the name up in the table of
// screens(), makes a fresh window and simulator, and runs that entry's builder. Builders mix two
// clocks: Simulator::advance passes simulated time for layout and animation, while
// runMainLoopUntil and short sleeps give real time to work on other threads. The data folder
// variable, the test overrides and the progress overlay belong to the whole process, so one screen
// of a script can affect the next.
extern char** environ;

#include "app/MNTShareViewController.hpp"
#include "media/MNTAssetPickerController.hpp"
#include "system/PhotoLibrary.hpp"
#include "clipscreens/MNTVideoClipEditViewController.hpp"
#include "av/AudioCapture.hpp"
#include "media/MNTAddVoiceViewController.hpp"
#include "system/Permissions.hpp"
#include "system/Reachability.hpp"
#include "av/Asset.hpp"
#include "av/AssetWriter.hpp"
#include "EditorScreen.hpp"
#include "ElementsScreen.hpp"
#include "editor/MNTBaseViewController.hpp"
#include "editor/MNTClipListView.hpp"
#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "editor/MNTGridView.hpp"
#include "editor/MNTMenuButton.hpp"
#include "editor/MNTScrubberThumbnails.hpp"
#include "editor/MNTVideoPlayerControlsView.hpp"
#include "editor/MNTVideoScrubberView.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "editor/MNTVideoPlayerView.hpp"
#include "engine/MNTEngine.hpp"
#include "foundation/Files.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "AlbumScreens.hpp"
#include "BrowserScreens.hpp"
#include "media/MNTMediaServices.hpp"
#include "MenuScreen.hpp"
#include "TrimScreens.hpp"
#include "TextEditScreen.hpp"
#include "WebScreens.hpp"
#include "ShellScreens.hpp"
#include "system/Permissions.hpp"
#include "ui/AlertController.hpp"
#include "ui/Application.hpp"
#include "ui/Label.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/SegmentedControl.hpp"
#include "ui/Simulator.hpp"
#include "ui/TextField.hpp"

using namespace ui;

namespace {

// A backdrop with colour and text, so that blurs and cards over it can be judged.
std::shared_ptr<ViewController> colourfulRoot() {
    // This must stay an MNTBaseViewController although the return type says only ViewController:
    // the "alert" entry in screens() casts the root back with an unchecked static_cast.
    auto root = std::make_shared<MNTBaseViewController>();
    auto v = root->view();
    v->setBackgroundColor(rgba(0.08, 0.09, 0.12));
    const Color colours[] = { rgba(0.86, 0.12, 0.21), rgba(1, 0.62, 0.11), rgba(0.29, 0.87, 0.81), rgba(0.3, 0.4, 0.95) };
    for (int i = 0; i < 8; ++i) {
        // Two columns at x 20 and 200, four rows 180 points apart: i = 5 lands at x 200, y 440.
        // The colours repeat after four tiles.
        auto tile = View::make(Rect::make(20 + (i % 2) * 180, 80 + (i / 2) * 180, 170, 170));
        tile->setBackgroundColor(colours[i % 4]);
        tile->setCornerRadius(16);
        v->addSubview(tile);
        auto label = View::make<Label>(Rect::make(0, 60, 170, 50));
        label->setText("Clip " + std::to_string(i + 1));
        label->setFont(systemFont(28));
        label->setTextColor(Color::white());
        label->setTextAlignment(TextAlignment::Center);
        tile->addSubview(label);
    }
    return root;
}

// Plain content for the "card" screen. The custom presentation style goes with the transitioning
// delegate that the "card" entry sets on it and stores in Session::keep.
class Card : public MNTBaseViewController {
public:
    Card() : MNTBaseViewController(false) { setModalPresentationStyle(ModalPresentationStyle::Custom); }
    void viewDidLoad() override {
        MNTBaseViewController::viewDidLoad();
        view()->setBackgroundColor(rgba(0.12, 0.12, 0.14));
        view()->setCornerRadius(14);
        view()->setClipsToBounds(true);
        auto title = View::make<Label>(Rect::make(0, 24, view()->bounds().size.width, 30));
        title->setText("Add Video Effect");
        title->setFont(systemFont(20));
        title->setTextColor(rgba(0.92, 0.94, 1));
        title->setTextAlignment(TextAlignment::Center);
        // The label's width is taken from the bounds at load time; the flexible width lets it
        // follow when the card is resized afterwards.
        title->setAutoresizingMask(AutoresizingFlexibleWidth);
        view()->addSubview(title);
    }
};

// The timeline and clip-strip screens' project: three generated clips (a colour each, with a
// light bar that sweeps across, so the thumbnails differ), a transition between the first two,
// a music clip and text, sound and effect clips over the track.
std::string writeSweepMovie(const std::string& path, double hue, double seconds) {
    // Returns the path once the movie is completely written, and an empty string after any
    // failure. timelineProject takes the empty string to mean a clip without an asset.
    auto made = av::AssetWriter::make(path);
    if (!made)
        return {};
    auto writer = made.value();
    av::VideoOutputSettings settings;
    settings.width = 160;
    settings.height = 90;
    settings.frameRate = 10;
    auto input = av::AssetWriterInput::makeVideo(settings);
    auto adaptor = av::AssetWriterInputPixelBufferAdaptor::make(input);
    writer->addInput(input);
    if (!writer->startWriting())
        return {};
    writer->startSessionAtSourceTime(foundation::Time::zero());
    // Ten frames a second, matching the writer's frame rate above: 6 seconds give 60 frames.
    int frames = static_cast<int>(seconds * 10);
    for (int n = 0; n < frames; ++n) {
        auto frame = av::PixelBuffer::create(av::PixelFormat::RGBA32, 160, 90);
        // The brightness climbs from 0.35 to just under 0.75, so a channel reaches at most about
        // 190 and the bar at 235 stands out in every frame.
        double shade = 0.35 + 0.4 * n / frames;
        // Three cosines a third of a turn apart turn the hue into red, green and blue. Hue 0 gives
        // the factors 1, 0.25 and 0.25, a red; the shade then scales all three alike.
        auto channel = [&](double phase) { return static_cast<uint8_t>(255 * shade * (0.5 + 0.5 * std::cos(2 * M_PI * (hue - phase)))); };
        frame->fill(channel(0), channel(1.0 / 3), channel(2.0 / 3));
        // The bar's left edge crosses the whole width during the clip: frame 30 of 60 starts at x
        // 80. At frame 59 it starts at 157, and the inner loop's limit cuts it to three columns so
        // it stays inside the row.
        int bar = 160 * n / frames;
        for (int y = 0; y < 90; ++y)
            for (int x = bar; x < std::min(160, bar + 12); ++x) {
                // Rows are addressed through the stride, as a row in memory may be longer than 160
                // * 4 bytes. The fourth byte of each pixel, its alpha, stays as fill left it.
                uint8_t* p = frame->plane(0) + frame->stride(0) * static_cast<size_t>(y) + 4 * static_cast<size_t>(x);
                p[0] = p[1] = p[2] = 235;
            }
        if (!adaptor->appendPixelBuffer(frame, foundation::Time::make(n, 10)))
            return {};
    }
    input->markAsFinished();
    // The session ends one frame step after the last frame's time, so the last frame also lasts a
    // tenth of a second and 60 frames make exactly 6 seconds.
    writer->endSessionAtSourceTime(foundation::Time::make(frames, 10));
    // Waits for the writer to finish; only a completed file counts, so callers never get the path
    // of one that failed here.
    return writer->finishWritingAndWait() == av::AssetWriterStatus::Completed ? path : std::string();
}

// The project together with its text clip, the same object that the project holds, so that the
// "timeline" entry can select it without searching for it.
struct TimelineFixture {
    std::shared_ptr<MNTVideoProject> project;
    std::shared_ptr<MNTTextClip> text;
};

// Builds the project afresh on each call, but the movies behind it are written once and reused, so
// a script that shows both the timeline and the clip strip pays for them only once.
TimelineFixture timelineProject() {
    static std::string folder;
    if (folder.empty()) {
        // mkdtemp replaces the X characters in place, which is why the pattern is a writable array
        // and not a string literal.
        char pattern[] = "/tmp/montaro-render-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            folder = made;
        // Registered once, when the folder is made. The static string was constructed before this
        // registration, so at exit the handler runs before the string is destroyed and can still
        // read it.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
    }
    auto sec = [](double s) { return foundation::Time::makeWithSeconds(s, 600); };
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setName("16:9");
    ratio->setRatioUnitsArray({ 16, 9 });
    auto project = MNTVideoProject::initWithVideoID("render", ratio);
    MNTVideoProject::VideoClips clips;
    // Laid end to end the clips start at 0, 6 and 11 seconds, and the track ends at 15.
    const double lengths[] = { 6, 5, 4 }, hues[] = { 0.55, 0.08, 0.8 };
    double start = 0;
    for (int i = 0; i < 3; ++i) {
        std::string path = folder + "/clip" + std::to_string(i) + ".mov";
        // A file left by an earlier call is taken as it is. If writing fails, the path becomes
        // empty and the clip keeps its time range but gets no asset or thumbnail.
        if (!std::filesystem::exists(path))
            path = writeSweepMovie(path, hues[i], lengths[i]);
        auto clip = std::make_shared<MNTVideoClip>();
        clip->setProjectID("render");
        clip->setTrimTimeRange(foundation::TimeRange::make(sec(0), sec(lengths[i])));
        clip->setStartTime(sec(start));
        if (!path.empty()) {
            auto asset = av::URLAsset::make(path);
            clip->setAsset(asset);
            clip->setAssetURLString(path);
            clip->setThumbnailImage(MNTVideoHandler::getUIImageOfVideoAsset(asset, sec(0.5), { 190, 190 }));
        }
        clips.push_back(clip);
        start += lengths[i];
    }
    project->setVideoClips(clips);
    auto item = std::make_shared<MNTTransition>();
    item->setName("Dissolve");
    item->setImageName("FadeTransitionIcon");
    item->setNeedsToBeBetweenTwoVideoClips(true);
    auto transition = std::make_shared<MNTTransitionClip>();
    transition->setTransition(item);
    transition->setDuration(sec(1));
    // Starts half its length before the cut at 6 seconds, so the one-second transition is centred
    // on the cut.
    transition->setStartTime(sec(5.5));
    project->setTransitionClips({ { "0", transition } });
    // The combined array is rebuilt after both the clips and the transition are set; the
    // "clip-strip" entry picks its selected clip out of that array.
    project->rebuildVideoAndTransitionClipsArray();
    auto music = std::make_shared<MNTMusicClip>();
    music->setName("Music");
    music->setStartTime(sec(4.4));
    // Runs from 4.4 to 16.4 seconds, past the end of the video track at 15. Neither the music nor
    // the sound clip gets an asset, only times and, for the music, a name.
    music->setTrimTimeRange(foundation::TimeRange::make(sec(0), sec(12)));
    project->setMusicClips({ music });
    auto text = std::make_shared<MNTTextClip>();
    text->setStartTime(sec(2));
    text->setDuration(sec(3));
    project->setTextClips({ text });
    auto sound = std::make_shared<MNTSoundClip>();
    sound->setStartTime(sec(3.2));
    sound->setTrimTimeRange(foundation::TimeRange::make(sec(0), sec(1)));
    project->setSoundFXClips({ sound });
    auto effect = std::make_shared<MNTVideoEffectClip>();
    effect->setStartTime(sec(0.6));
    effect->setTrimTimeRange(foundation::TimeRange::make(sec(0), sec(2)));
    project->setVideoFXclips({ effect });
    return { project, text };
}

// Keeps the timeline's and strip's delegates alive for the session.
struct NoTimelineAnswers : MNTVideoScrubberViewDelegate {
    void videoScrubberViewScrubbedToTime(MNTVideoScrubberView&, const foundation::Time&) override {}
    void videoScrubberViewBeganDragging(MNTVideoScrubberView&) override {}
    void videoScrubberViewEndedDragging(MNTVideoScrubberView&) override {}
    void videoScrubberViewEndedDecelerating(MNTVideoScrubberView&) override {}
    void videoScrubberViewTappedIconOfClip(MNTVideoScrubberView& v, const std::shared_ptr<MNTClip>& c) override {}
    void videoScrubberViewIconWithClipDragBeganAtTime(MNTVideoScrubberView&, const std::shared_ptr<MNTClip>&, const foundation::Time&) override {}
    void videoScrubberViewIconWithClipDraggedToTime(MNTVideoScrubberView&, const std::shared_ptr<MNTClip>&, const foundation::Time&) override {}
    // The clip moves where its icon was dropped, as the editor does.
    void videoScrubberViewIconWithClipDragEndedAtTime(MNTVideoScrubberView&, const std::shared_ptr<MNTClip>& c, const foundation::Time& t) override {
        c->setStartTime(t);
    }
    void videoScrubberViewSelectedVideoClip(MNTVideoScrubberView&, const std::shared_ptr<MNTAssetClip>&) override {}
};

// Runs the main loop in real time until no thumbnail generator is left, for 20 seconds at most. A
// timeout is not reported; the screen then shows with the thumbnails it has by then.
void waitForThumbnails(MNTVideoScrubberView& timeline) {
    foundation::dispatch::runMainLoopUntil([&] { return timeline.thumbnails().generatorCount() == 0; }, 20);
}

// Everything one shown screen needs to stay alive. startScreen replaces the window, simulator and
// select function; the keep fields hold what the last builder stored in them until another builder
// overwrites them, so a builder must store here whatever its screen uses but does not own.
struct Session {
    std::shared_ptr<Window> window;
    std::unique_ptr<Simulator> sim;
    // The transitioning delegate of the presented screen, held for as long as the session so that
    // it outlives the builder that made it.
    std::shared_ptr<TransitioningDelegate> keep;
    // Type-erased, so that any builder can hand over its own fixture, be it a delegate, a project
    // or a whole screen.
    std::shared_ptr<void> keepAlive;
    // Set only by showPlayer in a window run, where it polls until the application is no longer
    // headless.
    std::shared_ptr<foundation::dispatch::Timer> keepTimer;
    // Behind the script's "select ID". It stays empty except on the "elements" screen, and
    // runScript checks for that before it calls it.
    std::function<bool(const std::string&)> select;
};

using ScreenBuilder = std::function<void(Session&)>;

// main sets this before it starts the screen, because showPlayer reads it while building. It stays
// false for scripts, which main hands over earlier.
bool g_windowRun = false;

// ---- The player screen: a generated project (two clips and a dissolve) in the preview player ----

bool runQuietly(std::vector<std::string> args) {
    // Runs args[0], looked up through PATH, and blocks until it ends. No shell is involved, so
    // ffmpeg's filter strings need no quoting. The list must hold at least the program name.
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not be changed or resized until the
    // program has been spawned.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // When the program cannot be started, posix_spawnp either reports it here or lets the child
    // exit with 127; both end as false.
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status, so it counts as failed as well.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The media import screen over a generated library in its own data folder: a few movies (one
// taken today, the others days ago) and pictures; empty leaves the folders empty.
void showImportScreen(Session& s, bool empty, bool denied) {
    // The process number keeps two runs at the same time out of each other's folder.
    static std::string home = "/tmp/montaro-render-import-" + std::to_string(getpid());
    setenv("MONTARO_HOME", home.c_str(), 1);
    // Starts from nothing each time: otherwise "import-empty" after "import" in one script would
    // find the movies of the first.
    std::filesystem::remove_all(home);
    // Each call registers another handler; the later ones find the folder gone and do nothing.
    std::atexit([] { std::filesystem::remove_all(home); });
    const std::string pictures = home + "/Pictures", videos = home + "/Videos";
    foundation::files::createDirectory(pictures).ok();
    foundation::files::createDirectory(videos).ok();
    if (!empty) {
        // Each row is an ffmpeg source, a file name and a length in seconds, which is a string
        // because it goes straight onto the command line. The lengths include one over a minute,
        // and one movie is in portrait format.
        const char* movies[][3] = { { "testsrc2=size=320x180:rate=30", "beach.mov", "3" },
                                    { "smptehdbars=size=320x180:rate=30", "city.mov", "12" },
                                    { "mandelbrot=size=180x320:rate=30", "night.mov", "5" },
                                    { "rgbtestsrc=size=320x180:rate=30", "garden.mov", "65" } };
        int age = 0;
        for (auto& m : movies) {
            std::string path = videos + "/" + m[1];
            runQuietly({ "ffmpeg", "-y", "-f", "lavfi", "-i", m[0], "-t", m[2], "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                         "yuv420p", path });
            auto t = std::filesystem::last_write_time(path);
            // Moves the file's date back a day more for each movie: beach.mov stays today,
            // city.mov becomes one day old, night.mov two and garden.mov three.
            std::filesystem::last_write_time(path, t - std::chrono::hours(24 * age++));
        }
        const char* pics[][2] = { { "color=c=0xff8844:size=400x300,drawbox=x=40:y=40:w=120:h=120:color=white:t=fill", "sunset.jpg" },
                                  { "testsrc=size=300x400", "tower.png" },
                                  { "color=c=0x2266aa:size=300x300,drawgrid=w=50:h=50:color=white", "tiles.png" },
                                  { "smptebars=size=400x300", "bars.jpg" },
                                  { "color=c=0x33aa55:size=400x400", "leaf.jpg" } };
        for (auto& p : pics)
            runQuietly({ "ffmpeg", "-y", "-f", "lavfi", "-i", p[0], "-frames:v", "1", pictures + "/" + p[1] });
    }
    // Installed before the picker is created below, so that the picker lists the generated folders
    // and not the user's own.
    MNTAssetListViewController::setPhotoLibraryForTesting(std::make_shared<sys::PhotoLibrary>(pictures, videos));
    if (denied)
        sys::permissions::setPhotoLibraryStatusForTesting(sys::permissions::AuthorizationStatus::Denied);
    auto root = colourfulRoot();
    s.window->setRootViewController(root);
    s.sim->advance(0);
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setRatioUnitsArray({ 16, 9 });
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio, { 390, 219 });
    auto delegate = std::make_shared<MNTCustomTransitioningDelegate>();
    auto picker = MNTAssetPickerController::initWithVideoProject(project, "video");
    picker->setTransitioningDelegate(delegate);
    // Both objects go into the session, since this function's own pointers end when it returns
    // while the screen is still to be rendered.
    s.keep = delegate;
    s.keepAlive = picker;
    root->presentViewController(picker, true);
    auto list = picker->assetListViewController();
    // Runs at least 60 frames, a simulated second for the presentation, then goes on until the
    // list has loaded and finished listing. The limit of 3000 frames is 50 simulated seconds but
    // only about 6 real ones. The listing state is asked for only once the view is loaded.
    for (int i = 0; i < 3000 && (!list->isViewLoaded() || list->isListing() || i < 60); ++i) {
        s.sim->advance(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Let the thumbnails arrive.
    for (int i = 0; i < 120; ++i) {
        // Two simulated seconds, with at least 0.6 real seconds for the threads that make the
        // thumbnails. Nothing is checked here, so slow thumbnails may still be absent.
        s.sim->advance(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The access alert of the denied state is the base screen's; the label is what is shown here.
    if (denied)
        if (auto alert = list->presentedViewController())
            list->dismissViewControllerAnimated(false);
    s.sim->advance(0.5);
}

// A project in its own data folder, built by the engine for the preview (render mode 0).
std::shared_ptr<MNTVideoProject> generatedProject() {
    // The folder is the same for every call and is not emptied, so repeated calls add projects
    // side by side; the "gallery" entry relies on this to get two. Any failed step returns null,
    // which most callers turn into a message or an early return.
    static std::string home = "/tmp/montaro-render-player-" + std::to_string(getpid());
    setenv("MONTARO_HOME", home.c_str(), 1);
    foundation::files::createDirectory(home).ok();
    std::atexit([] { std::filesystem::remove_all(home); });
    // Must come before MNTVideoProject::engine() is used further down to build the composition.
    MNTInstallEngine();
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setRatioUnitsArray({ 16, 9 });
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio, { 390, 219 });
    if (!project)
        return nullptr;
    project->setRenderMode(0);
    // 390 points across at 16:9 is 219.375, cut to 219. The same size serves as the canvas, as
    // each clip's crop and as the player's frame in showPlayer, so the picture fills all three.
    project->setVideoPlayerSize({ 390, 219 });
    project->setFps(30);
    MNTVideoProject::VideoClips clips;
    // Two pictures that look quite different, 4 seconds each at 30 frames a second, so that a
    // dissolve between them is easy to see.
    for (const char* source : { "testsrc2=size=640x360:rate=30:duration=4", "smptehdbars=size=640x360:rate=30:duration=4" }) {
        auto clip = std::make_shared<MNTVideoClip>();
        clip->setProjectID(project->projectID());
        // The project decides where a clip's file belongs. The path is asked for first, then its
        // folder is created, and ffmpeg writes the movie right there instead of importing it.
        auto path = MNTConstants::getAssetPathWithProjectID(project->projectID(), *clip);
        if (!path)
            return nullptr;
        foundation::files::createDirectory(foundation::files::parentPath(*path)).ok();
        if (!runQuietly({ "ffmpeg", "-y", "-f", "lavfi", "-i", source, "-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-c:v", "libx264",
                          "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", *path }))
            return nullptr;
        clip->setAssetURLString(*path);
        bool done = false;
        bool failed = false;
        clip->prepareAssetWithCompletionBlock([&](const std::optional<foundation::Error>& e) {
            failed = e.has_value();
            done = true;
        });
        // The main loop runs while waiting, so a completion delivered on the main queue can
        // arrive. A timeout after 60 seconds and a reported error are treated alike.
        if (!foundation::dispatch::runMainLoopUntil([&] { return done; }, 60) || failed)
            return nullptr;
        clip->setCropPosition({ 0, 0 });
        clip->setCropSize({ 390, 219 });
        clip->setBackgroundCanvasColor(foundation::Color { 0, 0, 0, 1 });
        clips.push_back(clip);
    }
    project->setVideoClips(clips);
    auto kind = std::make_shared<MNTTransition>();
    kind->setName("Dissolve");
    auto transition = std::make_shared<MNTTransitionClip>();
    transition->setTransition(kind);
    // One second. showPlayer seeks to 3.5 seconds for the middle of this dissolve, so changing the
    // length here, or that of the clips, moves that point.
    transition->setDuration(foundation::Time::make(1, 1));
    project->setTransitionClips({ { "0", transition } });
    bool built = false;
    bool failed = false;
    // The last step: showPlayer takes its composition, video composition, audio mix and duration
    // from the project afterwards, so the project is returned only once this has succeeded.
    MNTVideoProject::engine().createClipsComposition(project, [&](const std::optional<foundation::Error>& e) {
        failed = e.has_value();
        built = true;
    });
    if (!foundation::dispatch::runMainLoopUntil([&] { return built; }, 60) || failed)
        return nullptr;
    return project;
}

// Connects the player to the controls row as the player's delegate. The callbacks use controls
// without checking it, so it must be set before the first of them can run.
struct PlayerScreen : MNTVideoPlayerViewDelegate {
    std::shared_ptr<MNTVideoPlayerView> player;
    std::shared_ptr<MNTVideoPlayerControlsView> controls;
    std::shared_ptr<MNTVideoProject> project;
    std::shared_ptr<foundation::dispatch::Timer> starter;
    // Keeps the button in step with the real playing state, whoever started or stopped the
    // playback.
    void videoPlayerChangedStatusPlaying(bool playing) override { controls->videoPlayButton()->setSelected(playing); }
    void videoPlayerPlayingAtTime(MNTVideoPlayerView&, const foundation::Time& t) override {
        // Cut to whole seconds and shown as minutes and two-digit seconds: 65.9 becomes "1:05".
        // The slider gets the exact time.
        int sec = int(t.seconds());
        controls->currentVideoTimeLabel()->setText(std::to_string(sec / 60) + ":" + (sec % 60 < 10 ? "0" : "") + std::to_string(sec % 60));
        controls->videoTimeSlider()->setValue(float(t.seconds()));
    }
    void videoPlayerReachedEnd(MNTVideoPlayerView& view) override {
        // Makes the playback loop. Playing waits for the rewind to complete; otherwise it would
        // start at the end again.
        view.rewindWithCompletionBlock([&view] { view.play(); });
    }
};

void showPlayer(Session& s) {
    auto root = std::make_shared<ViewController>();
    root->view()->setBackgroundColor(Color::black());
    s.window->setRootViewController(root);
    auto screen = std::make_shared<PlayerScreen>();
    // The session owns the screen object from here on. The timers of a window run hold it only
    // weakly, so they stop acting once the session lets go of it.
    s.keepAlive = screen;
    screen->project = generatedProject();
    // Without a project the black root stays up and is still rendered; the message on stderr is
    // the only sign of the failure.
    if (!screen->project) {
        std::fprintf(stderr, "montaro-render: the generated project could not be built (is ffmpeg installed?)\n");
        return;
    }
    auto& p = *screen->project;
    screen->player = MNTVideoPlayerView::initWithAsset(p.composition(), p.videoComposition(), p.audioMix(), p.duration());
    screen->player->setFrame(Rect::make(0, 120, 390, 219));
    screen->player->setDelegate(screen);
    root->view()->addSubview(screen->player);
    screen->controls = MNTVideoPlayerControlsView::init();
    screen->controls->setFrame(Rect::make(0, 350, 390, 40));
    int total = int(std::lround(p.duration().seconds()));
    // The fixed "0:0" works for totals under ten seconds, which two clips of 4 seconds guarantee:
    // 7 gives "0:07". Longer generated clips would need real formatting here.
    screen->controls->totalVideoTimeLabel()->setText("0:0" + std::to_string(total));
    screen->controls->videoTimeSlider()->setMaximumValue(float(p.duration().seconds()));
    root->view()->addSubview(screen->controls);
    // Shown in the middle of the dissolve; a window run plays on from there.
    foundation::dispatch::runMainLoopUntil([&] { return screen->player->hasTimeObserver(); }, 30);
    // The wait above treats the time observer as the sign that the player is ready, and the seek
    // comes only after it. Both waits give up after 30 seconds and carry on with whatever the
    // player shows.
    bool done = false;
    screen->player->setCurrentTime(foundation::Time::makeWithSeconds(3.5, 600), [&](bool) { done = true; });
    foundation::dispatch::runMainLoopUntil([&] { return done; }, 30);
    s.sim->advance(0.05);
    if (g_windowRun) {
        // Once the window runs, a player on its clock and the sound device takes over (the first
        // one was made headless), and plays on from the same time.
        std::weak_ptr<PlayerScreen> weak = screen;
        // Weak pointers, because the session owns the timer: strong ones would keep the screen and
        // root alive for as long as the timer exists.
        std::weak_ptr<ViewController> weakRoot = root;
        s.keepTimer = foundation::dispatch::Timer::scheduled(0.02, true, [weak, weakRoot](foundation::dispatch::Timer& t) {
            auto screen = weak.lock();
            auto root = weakRoot.lock();
            // main turns headless off only after this screen is built, so the ticks before that
            // change nothing and simply wait for the next one.
            if (!screen || !root || Application::shared().isHeadless())
                return;
            // Ends the polling before the exchange, so that the player is replaced exactly once.
            t.invalidate();
            auto& p = *screen->project;
            auto live = MNTVideoPlayerView::initWithAsset(p.composition(), p.videoComposition(), p.audioMix(), p.duration());
            live->setFrame(screen->player->frame());
            // The same delegate serves the new player, so the controls row follows it without
            // being rebuilt.
            live->setDelegate(screen);
            // The new view goes in before the old one leaves, so the player area always has a view
            // in it.
            root->view()->addSubview(live);
            screen->player->invalidate();
            screen->player->removeFromSuperview();
            screen->player = live;
            std::weak_ptr<MNTVideoPlayerView> weakLive = live;
            // A second poll every 20 ms, because the new player is not ready at once either. The
            // screen owns this timer and the timer knows the view only weakly, so they form no
            // ownership cycle.
            screen->starter = foundation::dispatch::Timer::scheduled(0.02, true, [weakLive](foundation::dispatch::Timer& ready) {
                auto view = weakLive.lock();
                if (!view || !view->hasTimeObserver())
                    return;
                ready.invalidate();
                // Plays from within the seek's completion, so the playback starts at 3.5 seconds
                // and not at the beginning.
                view->setCurrentTime(foundation::Time::makeWithSeconds(3.5, 600), [weakLive](bool) {
                    if (auto v = weakLive.lock())
                        v->play();
                });
            });
        });
    } else if (std::getenv("MONTARO_RENDER_PLAY")) {
        // Only the variable's presence counts, not its value: set to "0" it still plays. Without
        // it the player stays paused on the dissolve.
        screen->player->play();
    }
}

// The clip edit screen over the generated project's first clip, its preview on the first frame.
void showClipEdit(Session& s) {
    auto root = colourfulRoot();
    s.window->setRootViewController(root);
    auto project = generatedProject();
    if (!project) {
        std::fprintf(stderr, "montaro-render: the generated project could not be built (is ffmpeg installed?)\n");
        return;
    }
    auto clip = project->videoClips().front();
    // Placed on the left of the canvas, so that the background shows beside it.
    clip->setCrop({ 20, 30 }, { 250, 140 });
    clip->setVolume(1);
    auto screen = MNTVideoClipEditViewController::initWithVideoProject(project, clip);
    // Presented without animation, so the short step below is enough to bring it in place.
    root->presentViewController(screen, false);
    s.keepAlive = screen;
    s.sim->advance(0.05);
    // Waits for the first decoded frame, for 30 seconds at most; the step after it lets that frame
    // reach the window before a picture is taken.
    foundation::dispatch::runMainLoopUntil([&] { return screen->videoPlayerView()->playerLayer()->frameImage() != nullptr; }, 30);
    s.sim->advance(0.05);
}

// The share screen presented over a generated project; none when the project cannot be made.
std::shared_ptr<MNTShareViewController> presentShareScreen(Session& s) {
    auto root = colourfulRoot();
    s.window->setRootViewController(root);
    s.sim->advance(0);
    auto project = generatedProject();
    if (!project)
        return nullptr;
    // generatedProject built the composition in mode 0, the preview; the share screen gets the
    // project in mode 1.
    project->setRenderMode(1);
    auto delegate = std::make_shared<MNTCustomTransitioningDelegate>();
    auto screen = MNTShareViewController::initWithVideoProject(project);
    // The delegate and the project go into the session, and the screen goes to the caller: the two
    // YouTube entries act on it further and must check for null.
    s.keep = delegate;
    s.keepAlive = project;
    screen->setTransitioningDelegate(delegate);
    root->presentViewController(screen, true);
    s.sim->advance(0.6);
    return screen;
}

// Maps each name to its description and builder. The table is made anew for every call, and being
// a std::map it lists the names in alphabetical order whatever their order here. A builder finds
// the session's window and simulator ready and has to set a root controller. One that returns
// early is not reported as an error: startScreen succeeds with whatever is shown by then.
std::map<std::string, std::pair<std::string, ScreenBuilder>> screens() {
    return {
        { "root", { "the app's empty root screen", [](Session& s) {
              auto root = std::make_shared<ViewController>();
              root->view()->setBackgroundColor(Color::black());
              s.window->setRootViewController(root);
          } } },
        { "controls", { "labels, buttons, slider, switch, segments, page dots, text field, activity", [](Session& s) {
              auto root = std::make_shared<ViewController>();
              auto v = root->view();
              v->setBackgroundColor(Color::black());
              s.window->setRootViewController(root);
              auto title = View::make<Label>(Rect::make(20, 60, 350, 40));
              title->setText("Controls");
              title->setFont(systemFont(32));
              title->setTextColor(Color::white());
              v->addSubview(title);
              auto button = View::make<Button>(Rect::make(20, 120, 160, 44));
              button->setTitle("Button");
              button->setBackgroundColor(rgba(0.29, 0.87, 0.81));
              button->setTitleColor(Color::black());
              button->setCornerRadius(8);
              v->addSubview(button);
              auto slider = View::make<Slider>(Rect::make(20, 190, 350, 40));
              slider->setValue(0.4);
              v->addSubview(slider);
              auto sw = View::make<Switch>(Rect::make(20, 250, 51, 31));
              sw->setOn(true);
              v->addSubview(sw);
              auto seg = View::make<SegmentedControl>(Rect::make(20, 300, 350, 32));
              seg->setItems({ "16:9", "1:1", "9:16" });
              seg->setSelectedSegmentIndex(1);
              seg->setBackgroundColor(gray(0.25));
              seg->setCornerRadius(8);
              v->addSubview(seg);
              auto pages = View::make<PageControl>(Rect::make(20, 350, 350, 26));
              pages->setNumberOfPages(4);
              pages->setCurrentPage(1);
              v->addSubview(pages);
              auto field = View::make<TextField>(Rect::make(20, 400, 350, 44));
              field->setText("Hello Montaro");
              field->setTextColor(Color::white());
              field->setBackgroundColor(gray(0.18));
              field->setCornerRadius(8);
              field->setTestId("field");
              v->addSubview(field);
              auto spinner = View::make<ActivityIndicatorView>(ActivityIndicatorView::Style::Large);
              spinner->setCenter({ 195, 500 });
              spinner->startAnimating();
              v->addSubview(spinner);
              auto wrapped = View::make<Label>(Rect::make(20, 540, 350, 80));
              // Zero lines means no limit, which lets the text wrap.
              wrapped->setNumberOfLines(0);
              wrapped->setText("A label over several lines wraps at word boundaries and is centred vertically.");
              wrapped->setTextColor(gray(0.8));
              wrapped->setFont(systemFont(17));
              v->addSubview(wrapped);
          } } },
        { "card", { "a screen presented as the card over the dark blur", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              // A step without simulated time between installing the root and presenting over it;
              // the other entries that present a screen do the same.
              s.sim->advance(0);
              auto delegate = std::make_shared<MNTCustomTransitioningDelegate>();
              s.keep = delegate;
              auto card = std::make_shared<Card>();
              card->setTransitioningDelegate(delegate);
              root->presentViewController(card, true);
              // Long enough for the animated arrival, so the picture shows the card at rest.
              s.sim->advance(0.6);
          } } },
        { "alert", { "the photo-library denied alert", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              // The denied status is forced only around the check and cleared right after it, so
              // later screens of a script are not affected by it.
              sys::permissions::setPhotoLibraryStatusForTesting(sys::permissions::AuthorizationStatus::Denied);
              static_cast<MNTBaseViewController&>(*root).checkPhotoLibraryAccess();
              sys::permissions::setPhotoLibraryStatusForTesting(std::nullopt);
              s.sim->advance(0.3);
          } } },
        { "progress", { "the progress overlay with a status text", [](Session& s) {
              s.window->setRootViewController(colourfulRoot());
              s.sim->advance(0);
              // The overlay is shown through static calls and does not belong to this session,
              // which is why startScreen dismisses it before it builds the next screen.
              ProgressOverlay::showWithStatus("Downloading\n42%");
              s.sim->advance(0.2);
          } } },
        { "player", { "the preview player on a generated project, in the middle of a dissolve", showPlayer } },
        { "clip-edit", { "the clip edit screen on a generated clip (clipedit.* test identifiers)", showClipEdit } },
        { "import", { "the media import screen over a generated library (tabs import.videos, .photos, .colors; grid import.grid)", [](Session& s) {
              showImportScreen(s, false, false);
          } } },
        { "import-empty", { "the media import screen over an empty library", [](Session& s) { showImportScreen(s, true, false); } } },
        { "import-denied", { "the media import screen with photo access denied", [](Session& s) { showImportScreen(s, true, true); } } },
        { "image-picker", { "the image picker over the fake backend: stock results in the grid; ALBUMS opens the photo chooser over a generated library", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              // Sets up what ALBUMS opens, so it is done before the picker can be tapped.
              MNTInstallAlbumChooser(renderPhotoLibrary());
              s.keepAlive = buildImagePicker(*s.sim, root);
          } } },
        { "albums", { "the photo chooser over a generated library: its folders, then a folder's photos and movies (tap a row)", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              s.keepAlive = buildAlbumChooser(*s.sim, root, false);
          } } },
        { "albums-images", { "the photo chooser in its pictures-only mode, as the image picker's ALBUMS opens it", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              s.keepAlive = buildAlbumChooser(*s.sim, root, true);
          } } },
        { "voice", { "the voice-over recorder over a generated project, a synthetic microphone (record with tapid recordButton)", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              // Replaces the real microphone before the recorder is created, so that recording
              // works on a machine without one and gives the same picture each time.
              av::AudioCaptureDevice::setFactoryForTesting([]() -> foundation::Result<av::AudioCaptureDevicePtr> {
                  return av::AudioCaptureDevicePtr(std::make_shared<av::SyntheticAudioCaptureDevice>());
              });
              sys::permissions::setMicrophoneGrantedForTesting(true);
              auto project = generatedProject();
              if (!project)
                  return;
              auto delegate = std::make_shared<MNTCustomTransitioningDelegate>();
              // The recorder is to start half a second into the project.
              auto screen = MNTAddVoiceViewController::initWithVideoProject(project, foundation::Time::makeWithSeconds(0.5, 600));
              s.keep = delegate;
              s.keepAlive = project;
              screen->setTransitioningDelegate(delegate);
              root->presentViewController(screen, true);
              s.sim->advance(0.6);  // the card's arrival
              // Up to 600 frames, 10 simulated seconds, with 5 ms of real time after each so that
              // the player's threads can bring the preview to its start. On a timeout the screen
              // is still shown, with a message on stderr.
              for (int i = 0; i < 600 && !screen->isPreviewAtStart(); ++i) {
                  s.sim->advance(1.0 / 60);
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
              if (!screen->isPreviewAtStart())
                  std::fprintf(stderr, "montaro-render: the recorder's preview did not become ready\n");
          } } },
        { "share", { "the export and share screen over a generated project (PHOTOS saves into $MONTARO_HOME's Videos)",
                     [](Session& s) { presentShareScreen(s); } } },
        { "youtube-sign-in", { "the share screen after YOUTUBE: the overlay waits for the sign-in in the browser (a tap gives it up)",
                               [](Session& s) {
                                   auto screen = presentShareScreen(s);
                                   if (!screen)
                                       return;
                                   // The provider's page is not opened from the render tool.
                                   ui::Application::shared().openURLHandler = [](const std::string&) {};
                                   // Makes the result independent of the network of the machine
                                   // that renders. It is set before the sharing starts.
                                   sys::Reachability::shared().setStatusForTesting(sys::Reachability::ReachableViaWiFi);
                                   screen->shareToYouTube();
                                   s.sim->advance(1);
                               } } },
        { "youtube-details", { "the share screen's YouTube details dialog, its privacy field focused with the picker open",
                               [](Session& s) {
                                   auto screen = presentShareScreen(s);
                                   if (!screen)
                                       return;
                                   // The movie path is only handed on to the dialog; nothing here
                                   // writes such a file. The completion does nothing, because the
                                   // entry stops at the open dialog.
                                   screen->showEditYoutubeInfoDialog(MNTConstants::getApplicationExportDirectory() + "/export.mov",
                                                                     [](const std::optional<foundation::Error>&) {});
                                   s.sim->advance(0.5);
                                   // The dialog needs the half second above to be in place, since
                                   // the tap has to find the field by its identifier.
                                   s.sim->tapId("alert.field.2");
                                   s.sim->advance(0.2);
                               } } },
        { "timeline", { "the timeline: clip blocks with thumbnails, a transition, a music row, clip icons (text selected)", [](Session& s) {
              auto root = std::make_shared<ViewController>();
              root->view()->setBackgroundColor(Color::black());
              s.window->setRootViewController(root);
              auto fixture = timelineProject();
              double w = root->view()->bounds().size.width;
              auto timeline = MNTVideoScrubberView::initWithFrame(Rect::make(0, 320, w, 100), fixture.project);
              auto answers = std::make_shared<NoTimelineAnswers>();
              // The session keeps this delegate, as the local pointer ends with the builder.
              timeline->setDelegate(answers);
              s.keepAlive = answers;
              timeline->setTestId("timeline");
              root->view()->addSubview(timeline);
              // The text clip must be the very object that the project holds, which is why the
              // fixture hands it out.
              timeline->makeIconWithClip(fixture.text, true);
              // Within the text clip, which runs from 2 to 5 seconds.
              timeline->setCurrentTime(foundation::Time::makeWithSeconds(2.5, 600));
              waitForThumbnails(*timeline);
          } } },
        { "clip-strip", { "the clip strip: three clips and a transition, the add button, a selected clip with its delete button", [](Session& s) {
              auto root = std::make_shared<ViewController>();
              root->view()->setBackgroundColor(Color::black());
              s.window->setRootViewController(root);
              auto fixture = timelineProject();
              double w = root->view()->bounds().size.width;
              auto strip = MNTClipListView::initWithVideoProject(fixture.project, Rect::make(0, 640, w, 80));
              strip->setContainerView(root->view());
              strip->setTestId("clip-strip");
              root->view()->addSubview(strip);
              // at() throws when the array holds fewer than three entries, so the fixture has to
              // provide them. An entry that is not an asset clip would make the cast give null.
              strip->selectItemForClip(std::dynamic_pointer_cast<MNTAssetClip>(fixture.project->videoAndTransitionClips().at(2)));
              strip->showInstructionLabelForFirstClip();
          } } },
        { "editor", { "the editor on a stored project holding every clip kind (scripts of the editor start here)", [](Session& s) {
              auto screen = showEditorScreen(*s.window, *s.sim);
              // An error is only printed. The session still takes over what was made, and the
              // picture is rendered all the same.
              if (!screen.error.empty())
                  std::fprintf(stderr, "montaro-render: the editor's project could not be made: %s\n", screen.error.c_str());
              s.keepAlive = screen.keepAlive;
          } } },
        { "elements", { "text, picture and effect boxes over a preview frame, one selected, grid up", [](Session& s) {
              auto screen = makeElementsScreen();
              s.window->setRootViewController(screen.root);
              s.keepAlive = screen.keepAlive;
              // Makes the script's "select ID" work on this screen.
              s.select = screen.select;
          } } },
        { "editor-widgets", { "the alignment grid, menu buttons and player controls", [](Session& s) {
              auto root = std::make_shared<ViewController>();
              auto v = root->view();
              v->setBackgroundColor(Color::black());
              s.window->setRootViewController(root);
              auto preview = View::make(Rect::make(0, 100, 390, 219));
              preview->setBackgroundColor(rgba(0.2, 0.35, 0.5));
              v->addSubview(preview);
              // Uses the preview's bounds, not its frame, because the grid is a subview and its
              // origin has to be 0, 0 there.
              preview->addSubview(MNTGridView::initWithFrame(preview->bounds()));
              auto controls = MNTVideoPlayerControlsView::init();
              controls->setFrame(Rect::make(0, 330, 390, 40));
              controls->totalVideoTimeLabel()->setText("0:12");
              controls->videoTimeSlider()->setMaximumValue(12);
              controls->videoTimeSlider()->setValue(4);
              v->addSubview(controls);
              const char* names[] = { "add text", "image", "voice", "video fx", "sound fx", "music" };
              for (int i = 0; i < 6; ++i) {
                  auto b = MNTMenuButton::initWithImage(draw::Image::filled(50, 50, rgba(0.29, 0.87, 0.81)), { 50, 50 }, 6, names[i], 8,
                                                        gray(0.2));
                  // Six buttons 62 points apart: the first starts at x 12 and the last ends at
                  // 372, inside the width of 390.
                  b->setFrame(Rect::make(12 + i * 62, 420, 50, 71));
                  v->addSubview(b);
              }
          } } },
        { "menu", { "the bottom menu bar over a two-clip project; fixture.* buttons select clips", [](Session& s) {
              auto root = std::make_shared<ViewController>();
              root->view()->setBackgroundColor(rgba(0.05, 0.06, 0.09));
              s.window->setRootViewController(root);
              // A song for the music panels.
              static std::string song = "/tmp/montaro-render-song-" + std::to_string(getpid()) + ".m4a";
              // Made once per process and reused when the script shows this screen again. The
              // removal at exit is registered together with it.
              if (!std::filesystem::exists(song)) {
                  runQuietly({ "ffmpeg", "-y", "-f", "lavfi", "-i", "sine=frequency=330:duration=90", "-c:a", "aac", song });
                  std::atexit([] { std::filesystem::remove(song); });
              }
              // If ffmpeg could not make the song, an empty string is passed instead of the path
              // of a file that does not exist.
              s.keepAlive = buildMenuScreen(*root->view(), std::filesystem::exists(song) ? song : std::string());
          } } },
        { "trim", { "the trim, cut and split screen on the first clip of a generated project", [](Session& s) {
              s.keepAlive = showClipTrimScreen(*s.window, generatedProject());
              s.sim->advance(0.3);
          } } },
        { "asset-trim", { "the asset trim screen on a navigation stack, on a generated movie", [](Session& s) {
              auto project = generatedProject();
              // The emptiness check protects front() below. On this early return no root
              // controller has been set at all.
              if (!project || project->videoClips().empty())
                  return;
              // This screen works from the movie's path, where the "trim" entry gets the project
              // itself.
              s.keepAlive = showAssetTrimScreen(*s.window, project->videoClips().front()->assetURLString());
              s.sim->advance(0.3);
          } } },
        { "text-edit", { "the text entry screen over a backdrop for a new text clip; the backdrop shows the stored text", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              s.keepAlive = buildTextEditScreen(root);
          } } },
        { "web-page", { "the web page screen on a FAQ page from a local server (style sheet, list, link; its script never shows)", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              s.keepAlive = showWebPageScreen(*s.sim, root);
          } } },
        { "terms", { "the terms and privacy screen on the privacy page from a local server", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              s.keepAlive = showTermsScreen(*s.sim, root);
          } } },
        { "info", { "the info screen: rows, social icons, the companion-app banner, version", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              s.keepAlive = showInfoScreen(*s.sim, root);
          } } },
        { "onboarding", { "the first launch on a fresh data folder: the onboarding pager", [](Session& s) {
              s.keepAlive = buildOnboardingScreen(*s.sim, s.window);
          } } },
        { "gallery", { "the project gallery over two generated projects, with the terms notice", [](Session& s) {
              // Passes the function itself and not a project, so the gallery's builder can call it
              // once for each project it needs. The "gallery-empty" entry passes an empty function
              // instead.
              s.keepAlive = buildGalleryScreen(*s.sim, s.window, generatedProject, true);
          } } },
        { "gallery-empty", { "the project gallery without projects", [](Session& s) {
              s.keepAlive = buildGalleryScreen(*s.sim, s.window, {}, false);
          } } },
        { "sound-fx", { "the sound-effect browser with two backend packs and the built-in ones", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              s.keepAlive = buildSoundEffectBrowser(*s.sim, root);
          } } },
        { "music", { "the music picker with the built-in pack, two backend packs and the music library", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              s.keepAlive = buildMusicBrowser(*s.sim, root);
          } } },
        { "video-fx", { "the video-effect browser with two backend packs, nothing downloaded", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              s.keepAlive = buildVideoEffectBrowser(*s.sim, root);
          } } },
        { "stock-video", { "the stock-video search with a page of results (the import screen's PIXABAY tab opens it)", [](Session& s) {
              auto root = colourfulRoot();
              s.window->setRootViewController(root);
              s.sim->advance(0);
              s.keepAlive = buildStockVideoScreen(*s.sim, root);
          } } },
    };
}

// Exact, lower-case names only. Any other name gives Key::Unknown, which runScript reports as an
// error with the line number.
Key keyNamed(const std::string& name) {
    static const std::map<std::string, Key> keys { { "return", Key::Return }, { "escape", Key::Escape }, { "backspace", Key::Backspace },
                                                   { "left", Key::Left },     { "right", Key::Right },   { "home", Key::Home },
                                                   { "end", Key::End } };
    auto it = keys.find(name);
    return it == keys.end() ? Key::Unknown : it->second;
}

// Prints the message and returns the exit code 1, so that callers can write "return fail(...)".
// Wrong usage has its own code, 64.
int fail(const std::string& message) {
    std::fprintf(stderr, "montaro-render: %s\n", message.c_str());
    return 1;
}

// Replaces the session's window and simulator by new ones and runs the builder of the named
// screen. False means only that the name is unknown, and in that case the running session is left
// as it was.
bool startScreen(Session& s, const std::string& name) {
    auto all = screens();
    auto it = all.find(name);
    if (it == all.end())
        return false;
    // An overlay left by the previous screen would otherwise still be up over the new one, and
    // would also hold up the next "settle".
    ProgressOverlay::dismiss();
    s.window = View::make<Window>(Screen::main().bounds());
    s.sim = std::make_unique<Simulator>(s.window);
    // Cleared before the builder runs, so a select function of an earlier "elements" screen cannot
    // act on this one.
    s.select = {};
    it->second.second(s);
    // A short step after the builder, so that its last changes are taken in before the first tap
    // or picture.
    s.sim->advance(0.05);
    return true;
}

// Runs the commands in order in one session and stops at the first that fails, with the file name
// and line number in the message. Pictures taken before that stay on disk. Returns the exit code
// for main.
int runScript(const std::string& path, const std::string& outDir, double scale) {
    std::ifstream in(path);
    if (!in)
        return fail("cannot read the script " + path);
    Session s;
    std::string line;
    int lineNo = 0, shots = 0;
    // The finger's last position, carried from "down" through "move" to "up", so that a move
    // starts where the previous one ended and "up" needs no coordinates.
    Point finger;
    bool fingerDown = false;
    while (std::getline(in, line)) {
        ++lineNo;
        // Cuts at the first '#' wherever it stands, also within the text of "type", "compose" or
        // "paste", so these cannot enter that character.
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string cmd;
        // Blank lines and lines that held only a comment end here.
        if (!(words >> cmd))
            continue;
        auto where = [&] { return path + ":" + std::to_string(lineNo) + ": "; };
        if (cmd == "screen") {
            std::string name;
            words >> name;
            if (!startScreen(s, name))
                return fail(where() + "no screen called '" + name + "' (see --list)");
            // The new window has not received any touch, so a finger held down on the old screen
            // must not carry over.
            fingerDown = false;
            continue;
        }
        if (!s.sim)
            return fail(where() + "the script must start with 'screen NAME'");
        if (cmd == "tap") {
            double x, y;
            if (!(words >> x >> y))
                return fail(where() + "tap X Y");
            s.sim->tap({ x, y });
        } else if (cmd == "tapid") {
            std::string id;
            words >> id;
            if (!s.sim->tapId(id))
                return fail(where() + "no visible view with the test identifier '" + id + "'");
        } else if (cmd == "drag") {
            double x1, y1, x2, y2, secs = 0.3;
            if (!(words >> x1 >> y1 >> x2 >> y2))
                return fail(where() + "drag X1 Y1 X2 Y2 [SECONDS]");
            // Without a fifth number the read finds the end of the line and leaves 0.3 in place. A
            // word that is not a number sets the time to 0.
            words >> secs;
            s.sim->drag({ x1, y1 }, { x2, y2 }, secs);
        } else if (cmd == "down") {
            if (!(words >> finger.x >> finger.y))
                return fail(where() + "down X Y");
            // The script's single finger has the number 0 in all three touch calls, so that the
            // window sees one continuous touch.
            s.window->touchDown(0, finger, now());
            fingerDown = true;
            s.sim->advance(0);
        } else if (cmd == "move") {
            double x, y, secs = 0.3;
            if (!(words >> x >> y) || !fingerDown)
                return fail(where() + "move X Y [SECONDS] (after down)");
            words >> secs;
            // One step for each sixtieth of a second, and at least one: the default 0.3 seconds
            // makes 18 steps, and 0 still makes the single step to the target.
            int steps = std::max(1, static_cast<int>(std::ceil(secs * 60)));
            // A copy, because finger itself changes with every step while the interpolation needs
            // the fixed start.
            Point from = finger;
            for (int k = 1; k <= steps; ++k) {
                // Time passes before each touch, so the moves carry different times. From x 100 to
                // 190 in 18 steps, the finger goes 5 points a step and ends on the target.
                s.sim->advance(secs / steps);
                finger = { from.x + (x - from.x) * k / steps, from.y + (y - from.y) * k / steps };
                s.window->touchMove(0, finger, now());
            }
        } else if (cmd == "up") {
            if (!fingerDown)
                return fail(where() + "up without down");
            s.window->touchUp(0, finger, now());
            fingerDown = false;
            s.sim->advance(0);
        } else if (cmd == "pinch") {
            double x, y, k;
            // A scale of zero or less has no meaning for a pinch, so it is turned down like a
            // missing number.
            if (!(words >> x >> y >> k) || k <= 0)
                return fail(where() + "pinch X Y SCALE");
            s.sim->pinch({ x, y }, k);
        } else if (cmd == "rotate") {
            double x, y, degrees;
            if (!(words >> x >> y >> degrees))
                return fail(where() + "rotate X Y DEGREES");
            // The script gives degrees and the simulator takes radians: 90 becomes about 1.571.
            s.sim->rotate({ x, y }, degrees * M_PI / 180);
        } else if (cmd == "select") {
            std::string id;
            words >> id;
            if (!s.select || !s.select(id))
                return fail(where() + "no element of the clip '" + id + "' on this screen");
        } else if (cmd == "wheel") {
            double x, y, dy;
            std::string mod;
            if (!(words >> x >> y >> dy))
                return fail(where() + "wheel X Y DY [ctrl|shift]");
            words >> mod;
            // Any word other than "ctrl" or "shift" counts as no modifier and is not reported.
            s.sim->wheel({ x, y }, 0, dy, mod == "ctrl" ? unsigned(ModifierControl) : mod == "shift" ? unsigned(ModifierShift) : 0u);
        } else if (cmd == "type") {
            std::string rest;
            // Takes the rest of the line instead of single words, so spaces inside the text are
            // kept. Only the one space after the command is removed: with two spaces, the text
            // starts with a space.
            std::getline(words, rest);
            if (!rest.empty() && rest[0] == ' ')
                rest.erase(0, 1);
            s.sim->typeText(rest);
        } else if (cmd == "compose" || cmd == "paste") {
            std::string rest;
            std::getline(words, rest);
            if (!rest.empty() && rest[0] == ' ')
                rest.erase(0, 1);
            if (cmd == "compose") {
                // Goes to the window as text still being composed, not through typeText, so the
                // field does not take it as finally typed.
                s.window->editing(rest, 0);
                s.sim->advance(0);
            } else {
                // Puts the text on the application's clipboard first and then presses Ctrl+V, so
                // the field's own paste handling is what runs.
                Application::shared().setClipboardText(rest);
                s.sim->key(Key::V, ModifierControl);
            }
        } else if (cmd == "key") {
            std::string name;
            words >> name;
            Key k = keyNamed(name);
            if (k == Key::Unknown)
                return fail(where() + "unknown key '" + name + "'");
            s.sim->key(k);
        } else if (cmd == "wait") {
            double secs;
            if (!(words >> secs) || secs < 0 || secs > 600)
                return fail(where() + "wait SECONDS (0 to 600)");
            // In frames with a little real time between them, so answers from other threads
            // (the backend, file scans) arrive within the wait as they would on screen.
            for (double left = secs; left > 0; left -= 1.0 / 60) {
                // The last step takes only what is left: a wait of 0.04 seconds runs two full
                // frames and then about 0.007 seconds.
                s.sim->advance(std::min(left, 1.0 / 60));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Runs once more without passing time, so that answers from the last pause are still
            // handled. This also gives "wait 0" an effect.
            s.sim->advance(0);
        } else if (cmd == "settle") {
            double secs;
            if (!(words >> secs) || secs < 0 || secs > 60)
                return fail(where() + "settle SECONDS (0 to 60)");
            // Ends as soon as no progress overlay is visible. The limit applies to this wait and
            // to the one for web pages below separately.
            foundation::dispatch::runMainLoopUntil([] { return !ProgressOverlay::isVisible(); }, secs);
            // The preview's workers compose the frame asked for last.
            foundation::dispatch::runMainLoopUntil([] { return false; }, std::min(secs, 0.3));
            // This comes after the fixed pause above, whose condition is never true and which
            // therefore runs its full length of 0.3 seconds, or less when S is smaller.
            settleWebScreens(*s.sim, secs);
            s.sim->advance(0.05);
        } else if (cmd == "shot") {
            std::string file;
            words >> file;
            if (file.empty())
                return fail(where() + "shot FILE.png");
            // An absolute file name ignores the output folder: with "--out-dir shots", "a.png"
            // goes to "shots/a.png" and "/tmp/a.png" stays as it is.
            std::string out = file[0] == '/' || outDir.empty() ? file : outDir + "/" + file;
            auto status = s.sim->renderPNG(out, scale);
            if (!status.ok())
                return fail(where() + status.error().message);
            // Only the paths of finished pictures go to stdout, one a line, while errors go to
            // stderr, so that a calling program can read the list.
            std::printf("%s\n", out.c_str());
            shots++;
        } else {
            return fail(where() + "unknown command '" + cmd + "'");
        }
    }
    // A script that ran through without taking a picture counts as failed, so that a forgotten
    // "shot" does not pass for success.
    if (shots == 0)
        return fail("the script took no shot");
    return 0;
}

void usage() {
    std::puts("Usage: montaro-render --list\n"
              "       montaro-render --screen NAME --out FILE.png [--scale S]\n"
              "       montaro-render --script FILE [--out-dir DIR] [--scale S]\n"
              "       montaro-render --window --screen NAME [--quit-after S] [--out FILE.png]");
}

}  // namespace

// The exit code is 0 for success and help, 1 for a run that failed and 64 for wrong arguments.
int main(int argc, char** argv) {
    // Comes first because the builders wait on the main loop, which has to belong to this thread.
    foundation::dispatch::bindMainThread();
    std::string screen, out, script, outDir;
    // Zero stands for "not given": the scale is handed on to renderPNG as it is, and quitAfter to
    // the application.
    double scale = 0, quitAfter = 0;
    bool list = false, windowed = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and moves i past it. At the end of the list it gives an
        // empty string, so a trailing "--out" acts as if it had not been given. For the numeric
        // options, an empty or unreadable value becomes 0.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--list")
            list = true;
        else if (a == "--screen")
            screen = next();
        else if (a == "--out")
            out = next();
        else if (a == "--script")
            script = next();
        else if (a == "--out-dir")
            outDir = next();
        else if (a == "--scale")
            scale = std::atof(next().c_str());
        else if (a == "--window")
            windowed = true;
        else if (a == "--quit-after")
            quitAfter = std::atof(next().c_str());
        else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 64;
        }
    }
    // Comes before any window is made, since startScreen takes the window's size from the main
    // screen.
    Screen::loadFromSettings();
    if (list) {
        // The names are padded to 16 characters so that the descriptions line up.
        for (auto& [name, entry] : screens())
            std::printf("%-16s %s\n", name.c_str(), entry.first.c_str());
        return 0;
    }
    if (scale < 0 || scale > 8)
        return fail("the scale must be between 0 and 8");
    // A script wins over "--screen" and "--window": both are ignored once a script is given.
    if (!script.empty())
        return runScript(script, outDir, scale);
    // A window run may go without "--out", because there the picture is an extra.
    if (screen.empty() || (out.empty() && !windowed)) {
        usage();
        return 64;
    }
    Session s;
    // Must be set before startScreen, whose builder for the player decides by it whether to
    // arrange the change to a live player.
    g_windowRun = windowed;
    if (!startScreen(s, screen))
        return fail("no screen called '" + screen + "' (see --list)");
    if (windowed) {
        auto& app = Application::shared();
        // Done after the screen is built, as the builders work headless; the timer that showPlayer
        // left behind waits for exactly this change.
        app.setHeadless(false);
        app.setQuitAfter(quitAfter);
        // Without "--out" the path is empty.
        app.setScreenshotPath(out);
        // Does not return until the window run is over. The session is a local of main, so the
        // screen stays alive the whole time.
        auto status = app.runWindowed("montaro-render: " + screen);
        return status.ok() ? 0 : fail(status.error().message);
    }
    auto status = s.sim->renderPNG(out, scale);
    if (!status.ok())
        return fail(status.error().message);
    std::printf("%s\n", out.c_str());
    return 0;
}
