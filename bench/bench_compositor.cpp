// Compositing speed on the reference project (three 1080p clips with two dissolves, colour
// adjustments on the first, a sepia project filter at half strength, a looping screen overlay
// and one text element, export mode), every frame rendered without encoding, against ffmpeg's
// filter graph of the same project decoding to the null muxer, the two in turn and repeated
// (arguments: data folder, requests in flight, pairs; default 3 pairs). Sources are generated
// into bench/data when missing.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.hpp"
#include "av/Composition.hpp"
#include "av/FrameSource.hpp"
#include "engine/MNTCompositionBuilder.hpp"
#include "engine/MNTTrackTable.hpp"
#include "engine/MNTVideoProjectCustomCompositor.hpp"
#include "foundation/Dispatch.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"

namespace fs = std::filesystem;
using foundation::Time;
using foundation::TimeRange;

namespace {

// Times on a scale of 600 ticks a second, where a frame at 30 fps is exactly 20 ticks, so whole
// seconds and frame starts carry no rounding.
Time sec(double s) { return Time::makeWithSeconds(s, 600); }

// Keeps the model together with the two objects a frame source is made from. renderAll reads only
// the composition and the video composition; the project is also handed to the shared handler.
struct Project {
    std::shared_ptr<MNTVideoProject> project;
    av::MutableCompositionPtr composition;
    av::VideoCompositionPtr videoComposition;
};

// The reference project laid out as the composition builder lays it out: main clips on
// alternating tracks overlapping by the dissolves, the overlay looped on its own track.
Project referenceProject(const fs::path& data) {
    Project p;
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setRatioUnitsArray({ 16, 9 });
    p.project = MNTVideoProject::initWithVideoID("bench", ratio);
    p.project->setRenderMode(MNTRenderModeExport);
    p.project->setRenderResolution({ 1920, 1080 });
    p.project->setVideoPlayerSize({ 384, 216 });
    p.composition = av::MutableComposition::make();
    // The IDs 1, 2 and 3 given here are repeated by the layer instructions below, so the two
    // places must change together.
    auto v1 = p.composition->addMutableTrack(av::MediaType::Video, 1);
    auto v2 = p.composition->addMutableTrack(av::MediaType::Video, 2);
    auto ov = p.composition->addMutableTrack(av::MediaType::Video, 3);

    std::vector<std::shared_ptr<MNTVideoClip>> clips;
    const char* names[] = { "a.mp4", "b.mp4", "c.mp4" };
    double start = 0;
    for (int i = 0; i < 3; ++i) {
        auto asset = av::URLAsset::make((data / names[i]).string());
        // Clips 0 and 2 go to track 1 and clip 1 to track 2. Neighbours share a second of the
        // timeline, which one track could not hold for both, while clips 0 (0 to 10 s) and 2 (18
        // to 28 s) never meet.
        auto track = i % 2 ? v2 : v1;
        (void)track->insertTimeRange(TimeRange::make(Time::zero(), sec(10)), asset->firstTrackWithMediaType(av::MediaType::Video), sec(start));
        auto clip = std::make_shared<MNTVideoClip>();
        clip->setAsset(asset);
        clip->setStartTime(sec(start));
        clip->setTrimTimeRange(TimeRange::make(Time::zero(), sec(10)));
        clip->setVideoCompositionTrackID(track->trackID());
        clip->setCropPosition({ 0, 0 });
        clip->setCropSize({ 384, 216 });
        clip->setBackgroundCanvasColor(foundation::Color { 0, 0, 0, 1 });
        clips.push_back(clip);
        // Each clip lasts 10 s but the next starts after 9, leaving 1 s for the dissolve: starts
        // at 0, 9 and 18, overlaps at 9 to 10 and 18 to 19, and a total of 28 s, the length used
        // throughout.
        start += 9;
    }
    clips[0]->setBrightness(0.05);
    clips[0]->setContrast(1.1);
    clips[0]->setSaturation(1.2);
    p.project->setVideoClips(clips);
    MNTVideoProject::Transitions transitions;
    for (int i = 0; i < 2; ++i) {
        auto kind = std::make_shared<MNTTransition>();
        kind->setName("Dissolve");
        auto tr = std::make_shared<MNTTransitionClip>();
        tr->setTransition(kind);
        // A transition starts where the incoming clip does, at 9 s and 18 s, and lasts as long as
        // the overlap. Its map key is the index of the outgoing clip, "0" or "1".
        tr->setStartTime(sec(9 + 9 * i));
        tr->setDuration(sec(1));
        transitions[std::to_string(i)] = tr;
    }
    p.project->setTransitionClips(transitions);
    p.project->rebuildVideoAndTransitionClipsArray();
    std::map<std::string, std::shared_ptr<MNTVideoClip>> byID;
    for (auto& c : clips)
        byID[c->clipID()] = c;
    p.project->setVideoClipsByID(byID);

    auto overlayAsset = av::URLAsset::make((data / "overlay.mp4").string());
    auto overlaySource = overlayAsset->firstTrackWithMediaType(av::MediaType::Video);
    // Seven copies of the 4 s overlay, at 0, 4 and so on up to 24, fill the 28 s. The min would
    // cut the last copy short if the total were no multiple of 4.
    for (double at = 0; at < 28; at += 4)
        (void)ov->insertTimeRange(TimeRange::make(Time::zero(), sec(std::min(4.0, 28 - at))), overlaySource, sec(at));
    auto overlay = std::make_shared<MNTOverlay>();
    overlay->setBlendMode(MNTOverlayBlendModeScreen);
    auto overlayClip = std::make_shared<MNTOverlayClip>();
    overlayClip->setOverlay(overlay);
    overlayClip->setStrength(0.5);
    overlayClip->setVideoCompositionTrackID(ov->trackID());
    p.project->setOverlayClip(overlayClip);

    bench::addReferenceFilterAndText(*p.project, sec(28));

    auto writer = MNTTrackTable::Writer::begin(MNTCompositionBuilder::trackTablePath());
    if (writer.ok()) {
        // One row per clip, with its track and its span in seconds. The end is pulled in by a
        // millisecond, so that a row stops just short of the clip's end time.
        for (auto& c : clips)
            (*writer)->insert(c->clipID(), c->videoCompositionTrackID(), c->startTime().seconds(), c->endTime().seconds() - 0.001);
        (void)(*writer)->commit();
    }

    p.videoComposition = av::VideoComposition::make();
    p.videoComposition->setRenderSize({ 1920, 1080 });
    p.videoComposition->setFrameDuration(Time::make(1, 30));
    // A single instruction covers the whole 28 s and names all three tracks, so the timeline is
    // not split at the dissolves.
    auto instruction = av::VideoCompositionInstruction::make();
    instruction->setTimeRange(TimeRange::make(Time::zero(), sec(28)));
    instruction->setLayerInstructions({ av::VideoCompositionLayerInstruction::make(1), av::VideoCompositionLayerInstruction::make(2),
                                        av::VideoCompositionLayerInstruction::make(3) });
    p.videoComposition->setInstructions({ instruction });
    p.videoComposition->setCustomVideoCompositorClass<MNTVideoProjectCustomCompositor>();
    MNTVideoProjectHandler::sharedManager().setVideoProject(p.project);
    return p;
}

// Decodes on this thread and composes on workers, a few frames in flight.
struct RunResult {
    // Left at zero when no frame source can be made; main takes zero frames as a failure, so that
    // case needs no flag of its own.
    int frames { 0 };
    int failed { 0 };
    double seconds { 0 };
};

// A bounded producer and consumer: this thread decodes the frames in order and queues them, and
// inFlight workers take them off and compose. With 4 in flight, up to 4 sets wait in the queue
// while 4 more are being composed. inFlight must be at least 1.
RunResult renderAll(const Project& p, int inFlight) {
    RunResult result;
    auto made = av::CompositionFrameSource::make(p.composition, p.videoComposition);
    if (!made.ok()) {
        std::fprintf(stderr, "frame source: %s\n", made.error().description().c_str());
        return result;
    }
    auto& frames = *made.value();
    std::mutex mu;
    std::condition_variable cv;
    std::deque<av::SourceFrameSet> queue;
    bool finished = false;
    // Atomic because this thread counts decoding failures while the completions of several
    // requests may be counting too, none of them holding the mutex.
    std::atomic<int> composed { 0 }, failed { 0 };
    std::vector<std::thread> workers;
    for (int i = 0; i < inFlight; ++i)
        workers.emplace_back([&] {
            for (;;) {
                av::SourceFrameSet set;
                {
                    std::unique_lock lock(mu);
                    cv.wait(lock, [&] { return finished || !queue.empty(); });
                    // Tests the queue and not the finished flag, so frames still queued when
                    // decoding ends are composed before the workers leave.
                    if (queue.empty())
                        return;
                    set = std::move(queue.front());
                    queue.pop_front();
                }
                // Workers waiting for frames and the decoder waiting for room share one condition
                // variable. Waking a single waiter could pick another worker and leave the decoder
                // asleep.
                cv.notify_all();
                // Called with the mutex released, so the workers compose side by side. The picture
                // is dropped, and an outcome other than Composed counts as a failure.
                frames.compose(std::move(set), [&](av::RequestOutcome o, av::PixelBufferPtr, std::optional<foundation::Error>) {
                    (o == av::RequestOutcome::Composed ? composed : failed)++;
                });
            }
        });
    auto t0 = std::chrono::steady_clock::now();
    // 28 s at 30 fps is 840 frames, the number main also uses for ffmpeg's frame rate.
    const int count = 28 * 30;
    for (int i = 0; i < count; ++i) {
        auto set = frames.sourceFrames(Time::make(i, 30));
        if (!set.ok()) {
            failed++;
            continue;
        }
        std::unique_lock lock(mu);
        // Holds decoding back while the queue is full, which bounds the decoded pictures kept in
        // memory.
        cv.wait(lock, [&] { return static_cast<int>(queue.size()) < inFlight; });
        queue.push_back(std::move(*set));
        cv.notify_all();
    }
    {
        // Set under the mutex so that a worker which has just tested the condition cannot miss the
        // change and sleep for good.
        std::lock_guard lock(mu);
        finished = true;
    }
    cv.notify_all();
    // The workers use locals of this function by reference, so they must end before it returns.
    // Joining before the clock is read also puts the last frames into the measured time.
    for (auto& w : workers)
        w.join();
    result.seconds = bench::secondsSince(t0);
    result.frames = composed.load();
    result.failed = failed.load();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    foundation::dispatch::bindMainThread();
    fs::path data = argc > 1 ? fs::path(argv[1]) : fs::path(__FILE__).parent_path() / "data";
    // Text that is not a number reads as 0 and is raised to 1. With 0 there would be no workers,
    // and the decoder would wait forever for room in the queue.
    int inFlight = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    fs::create_directories(data);
    if (!bench::makeReferenceSources(data, true))
        return 1;
    // A folder already set in the environment is kept. This comes before the project is built and
    // before renderAll starts its threads, as changing the environment while other threads read it
    // is not safe.
    if (!getenv("MONTARO_HOME")) {
        static std::string home = (fs::temp_directory_path() / "montaro-bench-home").string();
        fs::create_directories(home);
        setenv("MONTARO_HOME", home.c_str(), 1);
    }

    Project project = referenceProject(data);
    auto path = [&](const char* name) { return (data / name).string(); };
    // Mirrors referenceProject, so a change to one belongs in the other. The offsets 9 and 18 are
    // the dissolve starts, the second counted on the 19 s the first xfade yields. The picture is
    // split to blend its sepia copy back at 0.5, and trim ends the overlay, which the command
    // loops without limit.
    std::string graph =
        "[0:v]eq=brightness=0.05:contrast=1.1:saturation=1.2,setsar=1,settb=AVTB[v0];[1:v]setsar=1,settb=AVTB[v1];[2:v]setsar=1,settb=AVTB[v2];"
        "[v0][v1]xfade=transition=fade:duration=1:offset=9[x1];[x1][v2]xfade=transition=fade:duration=1:offset=18,format=gbrp,split[m0][m1];"
        "[m1]colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131[sep];[m0][sep]blend=all_mode=normal:all_opacity=0.5[f];"
        "[3:v]format=gbrp,trim=duration=28,setpts=PTS-STARTPTS[ov];[f][ov]blend=all_mode=screen:all_opacity=0.5,"
        "drawtext=fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:text='Hello':fontsize=96:fontcolor=white:x=(w-tw)/2:y=h*0.2-th/2,"
        "format=yuv420p[vout];[0:a][1:a]acrossfade=d=1[a1];[a1][2:a]acrossfade=d=1[aout]";
    // The two sides in turn, repeated: the figure is the median of the pairwise ratios, so one
    // load spike on a shared machine cannot swing it.
    std::vector<double> ratios;
    for (int pair = 0; pair < repeats; ++pair) {
        RunResult ours = renderAll(project, inFlight);
        // One failed frame ends the benchmark, since skipped work would make the compositor look
        // faster than it is.
        if (ours.failed > 0 || ours.frames == 0) {
            std::fprintf(stderr, "%d frames failed\n", ours.failed);
            return 1;
        }
        auto t1 = std::chrono::steady_clock::now();
        int rc = bench::runProgram({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", path("a.mp4"), "-i", path("b.mp4"), "-i",
                                     path("c.mp4"), "-stream_loop", "-1", "-i", path("overlay.mp4"), "-filter_complex", graph, "-map", "[vout]",
                                     "-map", "[aout]", "-f", "null", "-" })
                     .status;
        double ffmpegSeconds = bench::secondsSince(t1);
        if (rc != 0) {
            std::fprintf(stderr, "the ffmpeg graph failed\n");
            return 1;
        }
        // Both sides cover 840 frames, so the ratio is ffmpeg's time over ours: 7 s against 14 s
        // gives 120 and 60 fps, a ratio of 2.
        double oursFps = ours.frames / ours.seconds, ffmpegFps = 840 / ffmpegSeconds;
        std::printf("pair %d: compositor %d frames in %.2f s, %.1f fps (%d in flight, decoding included); ffmpeg graph (-f null) %.2f s, %.1f fps\n",
                    pair + 1, ours.frames, ours.seconds, oursFps, inFlight, ffmpegSeconds, ffmpegFps);
        ratios.push_back(oursFps / ffmpegFps);
    }
    std::sort(ratios.begin(), ratios.end());
    // With 3 pairs this is the middle value, index 1; an even count takes the upper of the two
    // middle ones. There is at least one pair, so the list is not empty.
    std::printf("ratio compositor / ffmpeg frame rate: median %.2f, range %.2f to %.2f over %d pairs (goal >= 1.5)\n", ratios[ratios.size() / 2],
                ratios.front(), ratios.back(), repeats);
    return 0;
}
