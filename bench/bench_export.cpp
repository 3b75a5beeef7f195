// Export of the reference project (three 1080p clips with two dissolves, colour adjustments on
// the first, a sepia project filter at half strength, a looping screen overlay and one text
// element), built through the project model and the composition builder and written by the
// movie export with the default preset, against x264 alone encoding the same output pictures
// (raw, from memory, same settings), the floor (ffmpeg decoding and re-encoding the same sources)
// and ffmpeg's filter graph of the same project, encoded, in turn over repeated pairs after one
// export that warms the process; the project without its overlay runs against the floor too
// (arguments: data folder, pairs; default 3; 0 measures the compositor's CPU alone). Prints the
// wall times, the peak memory of each process, the median ratios with their range and the
// compositor's CPU per frame. Sources are generated into bench/data when missing.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.hpp"
#include "av/FrameSource.hpp"
#include "engine/MNTEngine.hpp"
#include "engine/MNTOverlayTrack.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoFilter.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"

namespace fs = std::filesystem;
using foundation::Error;
using foundation::Time;
using foundation::TimeRange;
namespace dispatch = foundation::dispatch;

namespace {

bool wait(const std::function<bool()>& done, double seconds) { return dispatch::runMainLoopUntil(done, seconds); }

double gib(long kib) { return kib / (1024.0 * 1024.0); }

double processCpu() {
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
double minOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double maxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
    dispatch::bindMainThread();
    fs::path data = argc > 1 ? fs::path(argv[1]) : fs::path(__FILE__).parent_path() / "data";
    int pairs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;
    fs::create_directories(data);
    if (!bench::makeReferenceSources(data, true))
        return 1;
    static std::string home = (fs::temp_directory_path() / ("montaro-bench-export-" + std::to_string(getpid()))).string();
    fs::create_directories(home);
    setenv("MONTARO_HOME", home.c_str(), 1);
    MNTInstallEngine();

    auto project = bench::referenceProject(data, MNTRenderModeExport);
    if (!project)
        return 1;
    std::printf("project: %.2f s, render size %gx%g\n", project->duration().seconds(), project->videoComposition()->renderSize().width,
                project->videoComposition()->renderSize().height);

    // The compositor's own CPU: every frame decoded and composed, less the same frames decoded
    // alone, in process CPU time per frame; the two passes take turns three times and the figure
    // is the median (with the range) of the three differences.
    struct ComposeFigure {
        double median, low, high;
    };
    auto compositorMs = [&]() -> std::optional<ComposeFigure> {
        const int count = static_cast<int>(std::llround(project->duration().seconds() * 30));
        std::vector<double> runs;
        for (int run = 0; run < 3; ++run) {
            auto made = av::CompositionFrameSource::make(project->composition(), project->videoComposition());
            auto decodeOnly = av::CompositionFrameSource::make(project->composition(), project->videoComposition());
            if (!made.ok() || !decodeOnly.ok()) {
                std::fprintf(stderr, "frame source failed\n");
                return std::nullopt;
            }
            double c0 = processCpu();
            for (int i = 0; i < count; ++i)
                (void)(*decodeOnly)->sourceFrames(Time::make(i, 30));
            double decodeCpu = processCpu() - c0;
            int composed = 0;
            c0 = processCpu();
            for (int i = 0; i < count; ++i) {
                auto set = (*made)->sourceFrames(Time::make(i, 30));
                if (set.ok() && (*made)->composeAndWait(std::move(*set)).ok())
                    ++composed;
            }
            double bothCpu = processCpu() - c0;
            if (composed != count) {
                std::fprintf(stderr, "%d of %d frames composed\n", composed, count);
                return std::nullopt;
            }
            runs.push_back(std::max(0.0, bothCpu - decodeCpu) * 1000 / count);
        }
        return ComposeFigure { median(runs), minOf(runs), maxOf(runs) };
    };
    auto printCompositor = [](const ComposeFigure& f) {
        std::printf("compositor CPU: %.1f ms per frame (range %.1f to %.1f over 3 runs; goal <= 8.5)\n", f.median, f.low, f.high);
    };
    if (pairs == 0) {
        auto figure = compositorMs();
        if (!figure)
            return 1;
        printCompositor(*figure);
        std::error_code ec;
        fs::remove_all(home, ec);
        return 0;
    }

    fs::path ours = data / "export.mov", floor = data / "floor.mov", graph = data / "graph.mov";
    auto path = [&](const char* name) { return (data / name).string(); };
    auto exportOnce = [&](double* seconds) {
        fs::remove(ours);
        auto t0 = std::chrono::steady_clock::now();
        bool done = false;
        std::optional<std::string> url;
        std::optional<Error> error;
        MNTVideoHandler::writeCompositionToPath(ours.string(), project->composition(), project->videoComposition(), project->audioMix(),
                                                project->duration(), [](float) {}, [&](auto u, auto e) {
                                                    url = u;
                                                    error = e;
                                                    done = true;
                                                }, 1080);
        wait([&] { return done; }, 600);
        *seconds = bench::secondsSince(t0);
        if (!url)
            std::fprintf(stderr, "export failed: %s\n", error ? error->description().c_str() : "timed out");
        return url.has_value();
    };
    // The same project without its overlay (the floor leaves the overlay out), then with it again.
    auto exportWithoutOverlay = [&](double* seconds) {
        auto overlayClip = project->overlayClip();
        // Taken off the track, its file kept in the project for placing it again.
        MNTOverlayTrack::removeTimeRangesFromOverlayVideoCompositionTrack(project);
        project->setOverlayClip(nullptr);
        bool ok = exportOnce(seconds);
        bool placed = false;
        std::optional<Error> error;
        MNTOverlayTrack::setOverlayClip(project, overlayClip, [&](const std::optional<Error>& e) {
            error = e;
            placed = true;
        });
        if (!wait([&] { return placed; }, 60) || error) {
            std::fprintf(stderr, "the overlay could not be placed again\n");
            return false;
        }
        return ok;
    };
    // BENCH_EXPORT_ONLY=1: one export and its time, for timing the process from outside (=plain:
    // the project without its overlay).
    if (const char* only = std::getenv("BENCH_EXPORT_ONLY")) {
        double seconds = 0;
        if (!(std::string(only) == "plain" ? exportWithoutOverlay(&seconds) : exportOnce(&seconds)))
            return 1;
        std::printf("export: %.2f s\n", seconds);
        std::error_code ec;
        fs::remove_all(home, ec);
        return 0;
    }
    const std::vector<std::string> quiet { "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y" };
    auto ffmpeg = [&](std::vector<std::string> args) {
        args.insert(args.begin(), quiet.begin(), quiet.end());
        return bench::runProgram(args);
    };
    std::string filter =
        "[0:v]eq=brightness=0.05:contrast=1.1:saturation=1.2,setsar=1,settb=AVTB[v0];[1:v]setsar=1,settb=AVTB[v1];[2:v]setsar=1,settb=AVTB[v2];"
        "[v0][v1]xfade=transition=fade:duration=1:offset=9[x1];[x1][v2]xfade=transition=fade:duration=1:offset=18,format=gbrp,split[m0][m1];"
        "[m1]colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131[sep];[m0][sep]blend=all_mode=normal:all_opacity=0.5[f];"
        "[3:v]format=gbrp,trim=duration=28,setpts=PTS-STARTPTS[ov];[f][ov]blend=all_mode=screen:all_opacity=0.5,"
        "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:text='Hello':fontsize=96:fontcolor=white:x=(w-tw)/2:y=h*0.2-th/2,"
        "format=yuv420p[vout];[0:a][1:a]acrossfade=d=1[a1];[a1][2:a]acrossfade=d=1[aout]";
    auto floorArgs = [&] {
        return std::vector<std::string> { "-i", path("a.mp4"), "-i", path("b.mp4"), "-i", path("c.mp4"), "-filter_complex",
                                          "[0:v][0:a][1:v][1:a][2:v][2:a]concat=n=3:v=1:a=1[v][a]", "-map", "[v]", "-map", "[a]", "-c:v", "libx264",
                                          "-preset", "veryfast", "-crf", "18", "-c:a", "aac", "-b:a", "192k", floor.string() };
    };
    auto graphArgs = [&] {
        return std::vector<std::string> { "-i", path("a.mp4"), "-i", path("b.mp4"), "-i", path("c.mp4"), "-stream_loop", "-1", "-i",
                                          path("overlay.mp4"), "-filter_complex", filter, "-map", "[vout]", "-map", "[aout]", "-c:v", "libx264",
                                          "-preset", "veryfast", "-crf", "18", "-c:a", "aac", "-b:a", "192k", graph.string() };
    };

    // The first export warms the process, as the previews before a user's export do (its time is
    // printed, not counted), and gives the pictures x264 alone encodes: decoded once into raw NV12 in
    // shared memory, so that side reads them from memory with no decoding.
    double firstSeconds = 0;
    if (!exportOnce(&firstSeconds))
        return 1;
    std::printf("first export (warm-up, not counted): %.2f s\n", firstSeconds);
    auto firstStats = MNTVideoHandler::currentExporter()->stats();
    fs::path raw = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    raw /= "montaro-bench-export-" + std::to_string(getpid()) + ".nv12";
    if (ffmpeg({ "-i", ours.string(), "-an", "-f", "rawvideo", "-pix_fmt", "nv12", raw.string() }).status != 0) {
        std::fprintf(stderr, "could not decode the export into raw pictures\n");
        return 1;
    }
    // The exporter's encoder settings: NV12 in, default preset and quality, one thread a core.
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> x264Args { "-f", "rawvideo", "-pix_fmt", "nv12", "-video_size", "1920x1080", "-framerate", "30", "-i", raw.string(),
                                        "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-threads", std::to_string(cores),
                                        "-color_range", "tv", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-f", "null", "-" };

    // The export and the others in turn, repeated: each figure is the median of the pairwise
    // ratios, so one load spike on a shared machine cannot swing it.
    std::vector<double> toX264, toFloor, toGraph, plainToFloor, exportTimes, plainTimes;
    bench::Run floorRun, graphRun, x264Run;
    for (int pair = 0; pair < pairs; ++pair) {
        double exportSeconds = 0;
        double plainSeconds = 0;
        if (!exportOnce(&exportSeconds) || !exportWithoutOverlay(&plainSeconds))
            return 1;
        x264Run = ffmpeg(x264Args);
        floorRun = ffmpeg(floorArgs());
        graphRun = ffmpeg(graphArgs());
        if (floorRun.status != 0 || graphRun.status != 0 || x264Run.status != 0) {
            std::fprintf(stderr, "an ffmpeg command failed\n");
            fs::remove(raw);
            return 1;
        }
        std::printf("pair %d: export %.2f s, x264 alone %.2f s, without the overlay %.2f s, floor %.2f s, graph %.2f s\n", pair + 1,
                    exportSeconds, x264Run.seconds, plainSeconds, floorRun.seconds, graphRun.seconds);
        plainTimes.push_back(plainSeconds);
        plainToFloor.push_back(plainSeconds / floorRun.seconds);
        exportTimes.push_back(exportSeconds);
        toX264.push_back(exportSeconds / x264Run.seconds);
        toFloor.push_back(exportSeconds / floorRun.seconds);
        toGraph.push_back(exportSeconds / graphRun.seconds);
    }
    fs::remove(raw);
    struct rusage self {};
    getrusage(RUSAGE_SELF, &self);

    auto composeFigure = compositorMs();
    if (!composeFigure)
        return 1;

    double exportMedian = median(exportTimes);
    std::printf("export (ours):      %6.2f s  peak %.2f GiB  (%lld frames, %.1f fps, %lld audio frames; median of %d)\n", exportMedian,
                gib(self.ru_maxrss), static_cast<long long>(firstStats.framesWritten), firstStats.framesWritten / exportMedian,
                static_cast<long long>(firstStats.audioFramesWritten), pairs);
    std::printf("floor (ffmpeg):     %6.2f s  peak %.2f GiB\n", floorRun.seconds, gib(floorRun.peakKiB));
    std::printf("ffmpeg graph:       %6.2f s  peak %.2f GiB\n", graphRun.seconds, gib(graphRun.peakKiB));
    std::printf("x264 alone (same pictures and settings): %6.2f s\n", x264Run.seconds);
    std::printf("ratio export / x264 alone: %.2f (range %.2f to %.2f over %d pairs; goal <= 1.2)\n", median(toX264), minOf(toX264), maxOf(toX264), pairs);
    std::printf("ratio export / floor: %.2f (range %.2f to %.2f; for continuity, the floor leaves out the overlay)\n", median(toFloor), minOf(toFloor),
                maxOf(toFloor));
    std::printf("ratio export without the overlay / floor: %.2f (range %.2f to %.2f; %.2f s; goal <= 1.05)\n", median(plainToFloor),
                minOf(plainToFloor), maxOf(plainToFloor), median(plainTimes));
    std::printf("ratio export / graph: %.2f (range %.2f to %.2f)\n", median(toGraph), minOf(toGraph), maxOf(toGraph));
    printCompositor(*composeFigure);
    std::printf("peak memory export / graph: %.2f (goal <= 1.00)\n", static_cast<double>(self.ru_maxrss) / static_cast<double>(graphRun.peakKiB));
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
