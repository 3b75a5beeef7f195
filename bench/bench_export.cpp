// Export of the reference project (three 1080p clips with two dissolves, colour adjustments on
// the first, a sepia project filter at half strength, a looping screen overlay and one text
// element), built through the project model and the composition builder and written by the
// movie export with the default preset, against the floor (ffmpeg decoding and re-encoding the
// same sources) and ffmpeg's filter graph of the same project, encoded, in the same run. Prints
// the wall times, the peak memory of each process and the ratios. Sources are generated into
// bench/data when missing.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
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

Time sec(double s) { return Time::makeWithSeconds(s, 600); }

bool wait(const std::function<bool()>& done, double seconds) { return dispatch::runMainLoopUntil(done, seconds); }

double gib(long kib) { return kib / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
    dispatch::bindMainThread();
    fs::path data = argc > 1 ? fs::path(argv[1]) : fs::path(__FILE__).parent_path() / "data";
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

    fs::path ours = data / "export.mov", floor = data / "floor.mov", graph = data / "graph.mov";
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
    double exportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!url) {
        std::fprintf(stderr, "export failed: %s\n", error ? error->description().c_str() : "timed out");
        return 1;
    }
    struct rusage self {};
    getrusage(RUSAGE_SELF, &self);
    auto stats = MNTVideoHandler::currentExporter()->stats();

    auto path = [&](const char* name) { return (data / name).string(); };
    bench::Run floorRun = bench::runProgram({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", path("a.mp4"), "-i", path("b.mp4"), "-i", path("c.mp4"),
                                "-filter_complex", "[0:v][0:a][1:v][1:a][2:v][2:a]concat=n=3:v=1:a=1[v][a]", "-map", "[v]", "-map", "[a]", "-c:v",
                                "libx264", "-preset", "veryfast", "-crf", "18", "-c:a", "aac", "-b:a", "192k", floor.string() });
    std::string filter =
        "[0:v]eq=brightness=0.05:contrast=1.1:saturation=1.2,setsar=1,settb=AVTB[v0];[1:v]setsar=1,settb=AVTB[v1];[2:v]setsar=1,settb=AVTB[v2];"
        "[v0][v1]xfade=transition=fade:duration=1:offset=9[x1];[x1][v2]xfade=transition=fade:duration=1:offset=18,format=gbrp,split[m0][m1];"
        "[m1]colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131[sep];[m0][sep]blend=all_mode=normal:all_opacity=0.5[f];"
        "[3:v]format=gbrp,trim=duration=28,setpts=PTS-STARTPTS[ov];[f][ov]blend=all_mode=screen:all_opacity=0.5,"
        "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:text='Hello':fontsize=96:fontcolor=white:x=(w-tw)/2:y=h*0.2-th/2,"
        "format=yuv420p[vout];[0:a][1:a]acrossfade=d=1[a1];[a1][2:a]acrossfade=d=1[aout]";
    bench::Run graphRun = bench::runProgram({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", path("a.mp4"), "-i", path("b.mp4"), "-i", path("c.mp4"),
                                "-stream_loop", "-1", "-i", path("overlay.mp4"), "-filter_complex", filter, "-map", "[vout]", "-map", "[aout]",
                                "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-c:a", "aac", "-b:a", "192k", graph.string() });
    // x264 alone on our output pictures with the same settings: decoding and encoding our movie
    // less decoding it alone (both from the page cache, no sound).
    bench::Run encodeRun = bench::runProgram({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", ours.string(), "-an", "-c:v", "libx264",
                                               "-preset", "veryfast", "-crf", "18", "-f", "null", "-" });
    bench::Run decodeRun = bench::runProgram({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", ours.string(), "-an", "-f", "null", "-" });
    double x264Seconds = encodeRun.seconds - decodeRun.seconds;
    if (floorRun.status != 0 || graphRun.status != 0 || encodeRun.status != 0 || decodeRun.status != 0) {
        std::fprintf(stderr, "an ffmpeg command failed\n");
        return 1;
    }
    std::printf("export (ours):      %6.2f s  peak %.2f GiB  (%lld frames, %.1f fps)\n", exportSeconds, gib(self.ru_maxrss),
                static_cast<long long>(stats.framesWritten), stats.framesWritten / exportSeconds);
    std::printf("floor (ffmpeg):     %6.2f s  peak %.2f GiB\n", floorRun.seconds, gib(floorRun.peakKiB));
    std::printf("ffmpeg graph:       %6.2f s  peak %.2f GiB\n", graphRun.seconds, gib(graphRun.peakKiB));
    std::printf("x264 alone (same pictures and settings): %6.2f s\n", x264Seconds);
    std::printf("ratio export / x264 alone: %.2f (goal <= 1.2)\n", x264Seconds > 0 ? exportSeconds / x264Seconds : 0);
    std::printf("ratio export / floor: %.2f (for continuity; the floor leaves out the overlay)\n", exportSeconds / floorRun.seconds);
    std::printf("ratio export / graph: %.2f\n", exportSeconds / graphRun.seconds);
    std::printf("peak memory export / graph: %.2f (goal <= 1.00)\n", static_cast<double>(self.ru_maxrss) / static_cast<double>(graphRun.peakKiB));
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
