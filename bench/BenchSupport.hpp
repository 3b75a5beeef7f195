#pragma once
// What the benchmarks share: running a program with its wall time and peak memory, generating the
// reference sources, and the filter and text of the reference project.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/MNTOverlayTrack.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Time.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoFilter.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVideoProject.hpp"

namespace bench {

namespace fs = std::filesystem;

struct Run {
    int status { -1 };
    double seconds { 0 };
    long peakKiB { 0 };
};

// Runs a program (no shell) and reports its exit status, wall time and own peak resident memory.
inline Run runProgram(const std::vector<std::string>& args) {
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakKiB = usage.ru_maxrss;
    return r;
}

inline double secondsSince(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// One source movie as the reference names it; tone 0 means no sound. Kept when it exists.
inline bool makeSource(const fs::path& path, const std::string& video, int tone, double length, const std::string& filter = {}) {
    if (fs::exists(path))
        return true;
    std::printf("generating %s\n", path.c_str());
    std::vector<std::string> args { "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", video };
    if (tone > 0)
        args.insert(args.end(), { "-f", "lavfi", "-i", "sine=frequency=" + std::to_string(tone) + ":sample_rate=48000:duration=10" });
    args.insert(args.end(), { "-t", std::to_string(length) });
    if (!filter.empty())
        args.insert(args.end(), { "-vf", filter });
    args.insert(args.end(), { "-c:v", "libx264", "-preset", "fast", "-crf", "20", "-pix_fmt", "yuv420p" });
    if (tone > 0)
        args.insert(args.end(), { "-c:a", "aac", "-b:a", "128k", "-ac", "2" });
    else
        args.push_back("-an");
    args.push_back(path.string());
    return runProgram(args).status == 0;
}

// a.mp4, b.mp4, c.mp4 (10 s, 1080p30 with sound) and, when asked, the 4 s overlay.mp4.
inline bool makeReferenceSources(const fs::path& data, bool withOverlay) {
    fs::create_directories(data);
    bool ok = makeSource(data / "a.mp4", "testsrc2=size=1920x1080:rate=30:duration=10", 440, 10)
        && makeSource(data / "b.mp4", "smptehdbars=size=1920x1080:rate=30:duration=10", 660, 10)
        && makeSource(data / "c.mp4", "mandelbrot=size=1920x1080:rate=30", 880, 10);
    if (ok && withOverlay)
        // Mapped into video range: cellauto draws full-swing black and white, which read as video
        // range would blend stronger than the overlay's strength.
        ok = makeSource(data / "overlay.mp4", "cellauto=size=1920x1080:rate=30:rule=110", 0, 4, "format=yuv420p,lutyuv=y=16+val*219/255");
    if (!ok)
        std::fprintf(stderr, "could not generate the sources\n");
    return ok;
}

// The project filter "Sepia" at 0.5 and one white "Hello" over the whole project.
inline void addReferenceFilterAndText(MNTVideoProject& project, const foundation::Time& length) {
    auto filter = std::make_shared<MNTVideoFilter>();
    filter->setName("Sepia");
    filter->setFilterName("CISepiaTone");
    auto filterClip = std::make_shared<MNTVideoFilterClip>();
    filterClip->setVideoFilter(filter);
    filterClip->setStrength(0.5);
    project.setVideoFilterClip(filterClip);

    auto text = std::make_shared<MNTTextClip>();
    text->setText("Hello");
    text->setFontName("DejaVuSans-Bold");
    text->setFontSize(19.2);  // 96 px at 1080p, as the reference graph draws it
    text->setTextColor(foundation::Color { 1, 1, 1, 1 });
    text->setPosition({ 192, 216 * 0.2 });
    text->setOpacity(1);
    text->setStartTime(foundation::Time::zero());
    text->setDuration(length);
    text->setAnimateInDuration(foundation::Time::zero());
    text->setAnimateOutDuration(foundation::Time::zero());
    project.setTextClips({ text });
}

inline std::shared_ptr<MNTVideoClip> preparedClip(const std::shared_ptr<MNTVideoProject>& project, const fs::path& source) {
    auto clip = std::make_shared<MNTVideoClip>();
    clip->setProjectID(project->projectID());
    auto path = MNTConstants::getAssetPathWithProjectID(project->projectID(), *clip);
    if (!path)
        return nullptr;
    fs::create_directories(fs::path(*path).parent_path());
    std::error_code ec;
    fs::copy_file(source, *path, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return nullptr;
    clip->setAssetURLString(*path);
    bool done = false;
    std::optional<foundation::Error> error;
    clip->prepareAssetWithCompletionBlock([&](const std::optional<foundation::Error>& e) {
        error = e;
        done = true;
    });
    if (!foundation::dispatch::runMainLoopUntil([&] { return done; }, 60) || error)
        return nullptr;
    // Filling the 16:9 canvas of the player (384 x 216 points).
    clip->setCropPosition({ 0, 0 });
    clip->setCropSize({ 384, 216 });
    clip->setBackgroundCanvasColor(foundation::Color { 0, 0, 0, 1 });
    // The clips play at full volume, so an export mixes and encodes their sound.
    clip->setVolume(1);
    return clip;
}

// The reference project through the model, the composition builder and the overlay track, for
// export (render mode 1, 1080p) or for the preview (render mode 0).
inline std::shared_ptr<MNTVideoProject> referenceProject(const fs::path& data, int32_t renderMode) {
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setRatioUnitsArray({ 16, 9 });
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio, { 384, 216 });
    if (!project)
        return nullptr;
    project->setRenderMode(renderMode);
    project->setRenderResolution({ 1920, 1080 });
    project->setVideoPlayerSize({ 384, 216 });
    project->setFps(30);

    MNTVideoProject::VideoClips clips;
    for (const char* name : { "a.mp4", "b.mp4", "c.mp4" }) {
        auto clip = preparedClip(project, data / name);
        if (!clip)
            return nullptr;
        clips.push_back(clip);
    }
    clips[0]->setBrightness(0.05);
    clips[0]->setContrast(1.1);
    clips[0]->setSaturation(1.2);
    project->setVideoClips(clips);
    MNTVideoProject::Transitions transitions;
    for (int i = 0; i < 2; ++i) {
        auto kind = std::make_shared<MNTTransition>();
        kind->setName("Dissolve");
        auto transition = std::make_shared<MNTTransitionClip>();
        transition->setTransition(kind);
        transition->setDuration(foundation::Time::makeWithSeconds(1, 600));
        transitions[std::to_string(i)] = transition;
    }
    project->setTransitionClips(transitions);

    addReferenceFilterAndText(*project, foundation::Time::makeWithSeconds(28, 600));

    bool built = false;
    std::optional<foundation::Error> error;
    MNTVideoProject::engine().createClipsComposition(project, [&](const std::optional<foundation::Error>& e) {
        error = e;
        built = true;
    });
    if (!foundation::dispatch::runMainLoopUntil([&] { return built; }, 60) || error) {
        std::fprintf(stderr, "build: %s\n", error ? error->description().c_str() : "timed out");
        return nullptr;
    }

    auto overlay = std::make_shared<MNTOverlay>();
    overlay->setBlendMode(MNTOverlayBlendModeScreen);
    auto overlayClip = std::make_shared<MNTOverlayClip>();
    overlayClip->setProjectID(project->projectID());
    overlayClip->setOverlay(overlay);
    overlayClip->setStrength(0.5);
    overlayClip->setAssetURLString((data / "overlay.mp4").string());
    bool placed = false;
    MNTOverlayTrack::setOverlayClip(project, overlayClip, [&](const std::optional<foundation::Error>& e) {
        error = e;
        placed = true;
    });
    if (!foundation::dispatch::runMainLoopUntil([&] { return placed; }, 60) || error) {
        std::fprintf(stderr, "overlay: %s\n", error ? error->description().c_str() : "timed out");
        return nullptr;
    }
    return project;
}

}  // namespace bench
