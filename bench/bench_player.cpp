// The preview player on the reference project (real builder, preview mode, real time, SDL's
// dummy audio driver unless another is asked for): frames dropped at rate 1; exact-seek latency
// to 20 fixed times beside ffmpeg's accurate seek of the same source; a frame step and a paused
// redraw; A/V drift on a generated 60 s 1080p movie with a flash and a beep each second; and the
// UI thread's work per frame in a window (SDL's dummy video driver) with a playing preview, a
// panel blur and a modal backdrop. Sources are generated into bench/data when missing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "av/Player.hpp"
#include "editor/MNTVideoPlayerView.hpp"
#include "engine/MNTEngine.hpp"
#include "foundation/Dispatch.hpp"
#include "ui/Application.hpp"
#include "ui/BlurView.hpp"
#include "ui/Label.hpp"
#include "ui/ViewController.hpp"
#include "ui/Window.hpp"

namespace fs = std::filesystem;
using foundation::Time;
namespace dispatch = foundation::dispatch;

namespace {

// In 600ths of a second a frame at 30 fps is exactly 20 units, and 0.35 s is 210.
Time sec(double s) { return Time::makeWithSeconds(s, 600); }

// Picks the nearest rank without interpolating. For 20 values, p = 0.5 gives index 10, the upper
// of the two middle ones, and p = 0.95 gives 18.55, cut to index 18; p = 1 is clamped to the
// largest. The vector is taken by value, so sorting leaves the caller's order alone, and an empty
// one yields 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(std::clamp(p * double(v.size() - 1) + 0.5, 0.0, double(v.size() - 1)));
    return v[i];
}

struct Preview {
    av::PlayerPtr player;
    av::PlayerItemPtr item;
};

// The project's composition in a player with the view's display conversion (390 x 219 at 2x).
Preview openPreview(const MNTVideoProject& project) {
    Preview p;
    p.item = av::PlayerItem::make(project.composition());
    p.item->setVideoComposition(project.videoComposition());
    p.item->setAudioMix(project.audioMix());
    av::Player::Options o;
    o.displayFormat = av::PixelFormat::BGRA32;
    o.displaySize = { 780, 438 };
    p.player = av::Player::make(p.item, o);
    // Waiting for the first frame keeps the cost of opening out of what callers measure next. The
    // wait gives up after 60 s and the player is returned either way.
    dispatch::runMainLoopUntil([&] { return p.player->currentFrame() != nullptr; }, 60);
    return p;
}

// Turns an asynchronous seek into a timed call by running the main loop until the completion
// arrives. The default zero tolerances before and after ask for the exact time. The completion's
// flag is ignored, and a seek that never completes counts as about 30 s.
double seekSeconds(av::Player& player, Time t, Time before = Time::zero(), Time after = Time::zero()) {
    auto t0 = std::chrono::steady_clock::now();
    bool done = false;
    player.seekToTime(t, before, after, [&](bool) { done = true; });
    dispatch::runMainLoopUntil([&] { return done; }, 30);
    return bench::secondsSince(t0);
}

void droppedFrames(const MNTVideoProject& project) {
    auto p = openPreview(project);
    p.player->play();
    // The end of playback shows as a rate of 0. The limit is the project's length plus 30 s, so a
    // stalled player cannot hang the run.
    dispatch::runMainLoopUntil([&] { return p.player->rate() == 0; }, project.duration().seconds() + 30);
    auto st = p.player->stats();
    // The share is taken of shown and dropped frames together: 297 shown and 3 dropped give 1.00
    // %.
    double total = double(st.framesPresented + st.framesDropped);
    std::printf("rate 1: %lld frames shown, %lld dropped (%.2f %%; goal under 1 %%)\n", (long long)st.framesPresented,
                (long long)st.framesDropped, total > 0 ? 100.0 * double(st.framesDropped) / total : 0.0);
}

void seekLatency(const MNTVideoProject& project, const fs::path& data) {
    auto p = openPreview(project);
    std::vector<double> times, ours, theirs;
    // The times run from 0.35 s to 8.52 s in steps of 0.43 s.
    for (int k = 0; k < 20; ++k)
        times.push_back(0.35 + 0.43 * k);  // inside the first clip (a.mp4), away from the dissolve
    for (double t : times) {
        // This seek is not recorded. It puts the player 3 s away from the target, so the timed
        // seek always has to move: 0.35 s is reached from 3.35 s, 8.52 s from 5.52 s.
        seekSeconds(*p.player, sec(t > 4 ? t - 3 : t + 3));  // from somewhere else
        ours.push_back(seekSeconds(*p.player, sec(t)));
        // Covers a whole ffmpeg process: start, opening the file, seeking and decoding one frame,
        // which the null output discards.
        theirs.push_back(bench::runProgram({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-ss", std::to_string(t), "-i", (data / "a.mp4").string(),
                                             "-frames:v", "1", "-f", "null", "-" })
                             .seconds);
    }
    double mo = percentile(ours, 0.5), mt = percentile(theirs, 0.5);
    std::printf("exact seek: median %.0f ms, p95 %.0f ms; ffmpeg -ss: median %.0f ms, p95 %.0f ms; ratio %.2f (goal at most 1.5)\n", mo * 1000,
                percentile(ours, 0.95) * 1000, mt * 1000, percentile(theirs, 0.95) * 1000, mt > 0 ? mo / mt : 0);
    // A frame step forward and a paused redraw (1 ms away and back), from a shown frame.
    std::vector<double> steps, redraws;
    // Ten steps of 1/30 s lead from 5 s to about 5.33 s, each timed as an exact seek. The redraws
    // then stay at that last position, and each of their samples covers two seeks.
    Time fd = Time::make(1, 30);
    Time at = sec(5);
    seekSeconds(*p.player, at);
    for (int k = 0; k < 10; ++k) {
        at = at + fd;
        steps.push_back(seekSeconds(*p.player, at));
    }
    for (int k = 0; k < 10; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        seekSeconds(*p.player, at + Time::make(1, 1000));
        seekSeconds(*p.player, at);
        redraws.push_back(bench::secondsSince(t0));
    }
    std::printf("frame step: median %.1f ms, max %.1f ms; paused redraw: median %.1f ms, max %.1f ms (goal within 33 ms)\n",
                percentile(steps, 0.5) * 1000, percentile(steps, 1) * 1000, percentile(redraws, 0.5) * 1000, percentile(redraws, 1) * 1000);
}

void avDrift(const fs::path& data) {
    fs::path movie = data / "flashbeep.mp4";
    // The movie is kept between runs and only its existence is checked, so delete it after
    // changing the command below. White fills the picture for the first 0.03 s of each second,
    // which at 30 fps is one frame, and the tone is muted from 0.05 s on. The escaped commas
    // belong to the expressions and do not separate filters.
    if (!fs::exists(movie)) {
        std::printf("generating %s\n", movie.c_str());
        bench::runProgram({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=black:s=1920x1080:r=30:d=60", "-f", "lavfi",
                            "-i", "sine=frequency=1000:sample_rate=48000:duration=60", "-vf",
                            "drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='lt(mod(t\\,1)\\,0.03)'", "-af",
                            "volume=enable='gte(mod(t\\,1)\\,0.05)':volume=0", "-c:v", "libx264", "-preset", "fast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                            "-ac", "2", movie.string() });
    }
    auto asset = av::URLAsset::make(movie.string());
    auto item = av::PlayerItem::make(asset);
    av::Player::Options o;
    o.displayFormat = av::PixelFormat::BGRA32;
    o.displaySize = { 780, 438 };
    auto player = av::Player::make(item, o);
    if (!dispatch::runMainLoopUntil([&] { return player->currentFrame() != nullptr; }, 60)) {
        std::printf("A/V drift: the movie could not be played\n");
        return;
    }
    // At each flash frame shown: where the sound is (what the device played) minus the frame's time.
    std::vector<double> drift;
    // The observer captures the player and the vector by reference, so both must live until
    // playback ends.
    player->addFrameObserver([&](const av::PixelBufferPtr& frame, Time t) {
        double s = t.seconds();
        // Half a frame's length at 30 fps admits only the first frame of each second. In BGRA,
        // byte 1 is the green of the top left pixel, which tells white from black; the format is
        // tested first because that layout depends on it. Sound at 12.010 s for a frame at 12.000
        // s records +10 ms: positive means the sound is ahead.
        if (s - std::floor(s) < 1.0 / 60 && frame && frame->format() == av::PixelFormat::BGRA32 && frame->plane(0)[1] > 128)
            drift.push_back(player->currentTime().seconds() - s);
    });
    player->play();
    dispatch::runMainLoopUntil([&] { return player->rate() == 0; }, 90);
    if (drift.size() < 2) {
        std::printf("A/V drift: no flashes seen\n");
        return;
    }
    double worst = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < drift.size(); ++i) {
        worst = std::max(worst, std::fabs(drift[i]));
        sx += double(i), sy += drift[i], sxx += double(i) * double(i), sxy += double(i) * drift[i];
    }
    double n = double(drift.size());
    // Least-squares slope of drift against flash index. Flashes are a second apart, so with none
    // missed it is seconds per second, and the print scales it by 60 and 1000. Drifts of 0, 1 and
    // 2 ms give 0.001, printed as 60 ms per minute.
    double slope = (n * sxy - sx * sy) / std::max(1e-9, n * sxx - sx * sx);
    std::printf("A/V drift over %zu flashes (audio output: %s): worst %.1f ms (goal within 20 ms), trend %.2f ms per minute\n", drift.size(),
                std::getenv("SDL_AUDIODRIVER"), worst * 1000, slope * 60 * 1000);
}

void uiFrames(const MNTVideoProject& project) {
    auto& app = ui::Application::shared();
    auto window = ui::View::make<ui::Window>(ui::Rect::make(0, 0, 390, 844));
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    app.setKeyWindow(window);
    auto v = root->view();
    v->setBackgroundColor(ui::rgba(0.08, 0.09, 0.12));
    // Two columns at x 20 and 200, four rows at y 80, 260, 440 and 620; i / 2 is an integer
    // division, so two tiles share a row.
    for (int i = 0; i < 8; ++i) {
        auto tile = ui::View::make(ui::Rect::make(20 + (i % 2) * 180, 80 + (i / 2) * 180, 170, 170));
        tile->setBackgroundColor(i % 2 ? ui::rgba(0.86, 0.12, 0.21) : ui::rgba(0.29, 0.87, 0.81));
        tile->setCornerRadius(16);
        v->addSubview(tile);
    }
    // The modal backdrop: a blur of the whole screen behind a card that plays the preview.
    v->addSubview(ui::View::make<ui::BlurView>(ui::BlurStyle::Dark, v->bounds()));
    auto card = ui::View::make(ui::Rect::make(0, 60, 390, 784));
    card->setBackgroundColor(ui::rgba(0.12, 0.12, 0.14));
    card->setCornerRadius(14);
    v->addSubview(card);
    auto preview = MNTVideoPlayerView::initWithAsset(project.composition(), project.videoComposition(), project.audioMix(), project.duration());
    preview->setFrame(ui::Rect::make(0, 40, 390, 219));
    card->addSubview(preview);
    // A panel blur over the card, beside the preview.
    auto panel = ui::View::make<ui::BlurView>(ui::BlurStyle::Dark, ui::Rect::make(0, 560, 390, 170));
    card->addSubview(panel);
    auto label = ui::View::make<ui::Label>(ui::Rect::make(20, 20, 350, 30));
    label->setText("Sound volume");
    label->setTextColor(ui::Color::white());
    panel->addSubview(label);
    std::vector<double> work;
    app.setFrameWorkObserver([&](double seconds) { work.push_back(seconds); });
    // Playback is started from a timer because runWindowed holds this thread until the app quits.
    auto timer = dispatch::Timer::scheduled(0.5, false, [&](dispatch::Timer&) { preview->play(); });
    app.setQuitAfter(8);
    auto status = app.runWindowed("bench_player");
    // The application object is shared and outlives this function, while the observer refers to
    // the local vector, so it is cleared before any return.
    app.setFrameWorkObserver(nullptr);
    if (!status.ok()) {
        std::printf("UI frames: %s\n", status.error().message.c_str());
        return;
    }
    // The first second opens the window and starts the preview.
    std::vector<double> playing(work.begin() + std::min<size_t>(work.size(), 60), work.end());
    // With 60 samples or fewer nothing is left after the skip, and both figures print as 0.
    std::printf("UI thread per frame while playing (%zu frames): median %.1f ms (goal at most 8), p99 %.1f ms (goal at most 16)\n", playing.size(),
                percentile(playing, 0.5) * 1000, percentile(playing, 0.99) * 1000);
    preview->invalidate();
}

}  // namespace

int main(int argc, char** argv) {
    dispatch::bindMainThread();
    // Line buffering lets each result appear as it is ready, even when the output goes to a pipe
    // or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    fs::path data = argc > 1 ? fs::path(argv[1]) : fs::path(__FILE__).parent_path() / "data";
    fs::create_directories(data);
    // A driver chosen by the caller is kept. Both variables must be set before SDL starts, and
    // avDrift prints the audio one as a string, so it may not be unset.
    setenv("SDL_AUDIODRIVER", std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "dummy", 1);
    setenv("SDL_VIDEODRIVER", std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "dummy", 1);
    if (!bench::makeReferenceSources(data, true))
        return 1;
    // The process id gives each run its own home folder, so runs at the same time do not share
    // one. The variable is set before the engine is installed and the project is built.
    static std::string home = (fs::temp_directory_path() / ("montaro-bench-player-" + std::to_string(getpid()))).string();
    fs::create_directories(home);
    setenv("MONTARO_HOME", home.c_str(), 1);
    MNTInstallEngine();
    auto project = bench::referenceProject(data, MNTRenderModePreview);
    if (!project)
        return 1;
    std::printf("project: %.2f s, preview render size %gx%g\n", project->duration().seconds(), project->videoComposition()->renderSize().width,
                project->videoComposition()->renderSize().height);
    // The goals are printed, not enforced: whatever the four measurements show, the program exits
    // with 0.
    droppedFrames(*project);
    seekLatency(*project, data);
    avDrift(data);
    uiFrames(*project);
    fs::remove_all(home);
    return 0;
}
