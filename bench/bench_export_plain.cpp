// Export of a plain composition (three 1080p sources one after the other, no compositor work)
// against the floor: ffmpeg decoding and re-encoding the same sources with the same settings, in
// the same run. Sources are generated into bench/data when missing.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "av/ExportSession.hpp"
#include "foundation/Dispatch.hpp"

namespace fs = std::filesystem;
using foundation::Time;
using foundation::TimeRange;

// Builds the composition in memory, times its export, then times one ffmpeg run over the same
// three files. Any failure returns 1 before the results are printed, so a ratio appears only when
// both sides finished.
int main(int argc, char** argv) {
    foundation::dispatch::bindMainThread();
    fs::path data = argc > 1 ? fs::path(argv[1]) : fs::path(__FILE__).parent_path() / "data";
    if (!bench::makeReferenceSources(data, false))
        return 1;
    fs::path a = data / "a.mp4", b = data / "b.mp4", c = data / "c.mp4";

    // The plain composition: a, b, c one after the other on alternating tracks.
    auto comp = av::MutableComposition::make();
    auto v1 = comp->addMutableTrack(av::MediaType::Video, 1), v2 = comp->addMutableTrack(av::MediaType::Video, 2);
    auto a1 = comp->addMutableTrack(av::MediaType::Audio, 3), a2 = comp->addMutableTrack(av::MediaType::Audio, 4);
    Time at = Time::zero();
    int i = 0;
    // Even rounds use tracks 1 and 3, odd rounds 2 and 4: a lands at 0 s and c at 20 s on the
    // first pair, b at 10 s on the second.
    for (auto& p : { a, b, c }) {
        auto asset = av::URLAsset::make(p.string());
        auto v = asset->firstTrackWithMediaType(av::MediaType::Video);
        auto s = asset->firstTrackWithMediaType(av::MediaType::Audio);
        if (!v || !s) {
            std::fprintf(stderr, "bad source %s\n", p.c_str());
            return 1;
        }
        Time len = Time::make(10, 1);
        (void)(i % 2 ? v2 : v1)->insertTimeRange(TimeRange::make(Time::zero(), len), v, at);
        (void)(i % 2 ? a2 : a1)->insertTimeRange(TimeRange::make(Time::zero(), len), s, at);
        at = at + len;
        ++i;
    }
    auto vc = av::VideoComposition::make();
    vc->setRenderSize({ 1920, 1080 });
    vc->setFrameDuration(Time::make(1, 30));
    auto ins = av::VideoCompositionInstruction::make();
    // Needs the finished loop above: the single instruction spans the composition's duration,
    // which grows with each insert.
    ins->setTimeRange(TimeRange::make(Time::zero(), comp->duration()));
    ins->setLayerInstructions({ av::VideoCompositionLayerInstruction::make(1), av::VideoCompositionLayerInstruction::make(2) });
    vc->setInstructions({ ins });

    fs::path ours = data / "plain.mov", floor = data / "floor.mov";
    fs::remove(ours);
    fs::remove(floor);

    // The clock starts before the session is made, so its setup counts as export time while
    // building the composition does not.
    auto t0 = std::chrono::steady_clock::now();
    auto session = av::ExportSession::make(comp, av::kExportPresetHighestQuality);
    session->setOutputPath(ours.string());
    session->setVideoComposition(vc);
    // The completion callback holds this flag by reference, so it must outlive the export. The
    // wait keeps the main loop turning instead of blocking the thread.
    std::atomic<bool> done { false };
    session->exportAsynchronously([&] { done = true; });
    while (!done)
        foundation::dispatch::runMainLoopOnce(0.05);
    double exportSeconds = bench::secondsSince(t0);
    // The flag says only that the export ended; the status tells success from failure.
    if (session->status() != av::ExportStatus::Completed) {
        std::fprintf(stderr, "export failed: %s\n", session->error() ? session->error()->description().c_str() : "?");
        return 1;
    }

    auto t1 = std::chrono::steady_clock::now();
    // concat joins three segments of one video and one audio stream each. The time includes
    // starting the ffmpeg process.
    int rc = bench::runProgram({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", a.string(), "-i", b.string(), "-i", c.string(),
                          "-filter_complex", "[0:v][0:a][1:v][1:a][2:v][2:a]concat=n=3:v=1:a=1[v][a]", "-map", "[v]", "-map", "[a]", "-c:v",
                          "libx264", "-preset", "veryfast", "-crf", "18", "-c:a", "aac", "-b:a", "192k", floor.string() }).status;
    double floorSeconds = bench::secondsSince(t1);
    if (rc != 0) {
        std::fprintf(stderr, "the floor command failed\n");
        return 1;
    }
    auto st = session->stats();
    std::printf("plain export: %.2f s (%lld frames, %.1f fps)\n", exportSeconds, static_cast<long long>(st.framesWritten),
                st.framesWritten / exportSeconds);
    std::printf("ffmpeg floor: %.2f s\n", floorSeconds);
    // An export of 10.5 s against a floor of 10 s prints 1.050. The goal is only printed: a slower
    // export still exits with 0.
    std::printf("ratio export / floor: %.3f (goal <= 1.05)\n", exportSeconds / floorSeconds);
    return 0;
}
