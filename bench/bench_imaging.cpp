// Renders a 1920x1080 frame through a typical chain of the frame pipeline (a 1080p source placed
// with rotation and scale, colour controls, exposure, a dissolve with a second canvas, a screen
// overlay at half strength and a colour filter at strength 0.5) on one core and on all cores;
// then the same steps as one ffmpeg filter graph (lavfi sources, -f null -), and a plain copy of
// the output frame's bytes. The goal is against the chain's own pass-through (one source in,
// converted out): the two run in turn, repeated, and the figure is the median of the pairwise
// ratios, so one load spike on a shared machine cannot swing it.
//
//   bench_imaging [frames] [pairs]
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>
#include <string>
#include <thread>

#include "engine/CIImageExtensions.hpp"
#include "engine/MNTImageFiltersHandler.hpp"
#include "imaging/Context.hpp"
#include "imaging/Filter.hpp"

using foundation::AffineTransform;
using foundation::Point;
using foundation::Size;
using imaging::ImagePtr;

namespace {

constexpr int kW = 1920, kH = 1080;

double cpuNow() {
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

av::PixelBufferPtr pattern(int seed) {
    auto b = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, kW, kH);
    for (int y = 0; y < kH; ++y) {
        uint8_t* row = b->plane(0) + b->stride(0) * y;
        for (int x = 0; x < kW; ++x)
            row[x] = static_cast<uint8_t>(16 + ((x * (seed + 1) + y * 3 + ((x ^ y) & 31)) % 220));
    }
    for (int y = 0; y < kH / 2; ++y) {
        uint8_t* row = b->plane(1) + b->stride(1) * y;
        for (int x = 0; x < kW / 2; ++x) {
            row[2 * x] = static_cast<uint8_t>(16 + (x * 2 + seed * 40) % 224);
            row[2 * x + 1] = static_cast<uint8_t>(16 + (y * 3 + seed * 70) % 224);
        }
    }
    return b;
}

// One frame's recipe, built as the project compositor builds it.
ImagePtr frameRecipe(const av::PixelBufferPtr& a, const av::PixelBufferPtr& b, const av::PixelBufferPtr& overlay) {
    auto& h = MNTImageFiltersHandler::sharedManager();
    const Size R { kW, kH }, V { 960, 540 };
    ImagePtr black = CIImageExtensions::imageWithSize(R, foundation::Color::black());
    // Clip A: 5 degrees, 110 % of the canvas, centred.
    ImagePtr m = CIImageExtensions::renderImageForFinalResolutionAtPosition(
        imaging::Image::withPixelBuffer(a), R, V, AffineTransform::identity(), Point { -48, -27 }, Size { 1056, 594 }, 5, 1, 1, 1);
    m = h.applyBrightness(0.05, m);
    m = h.applyContrast(1.1, m);
    m = h.applySaturation(1.2, m);
    m = h.applyExposure(0.3, m);
    ImagePtr canvasA = h.placeCIImage(m, black);
    // Clip B: fills the canvas.
    ImagePtr canvasB = h.placeCIImage(CIImageExtensions::imageWithCVPixelBuffer(b, R), black);
    ImagePtr f = h.dissolveTransitionWithImage(canvasA, canvasB, 0.4);
    // Overlay: screen at strength 0.5.
    ImagePtr o = h.applyOpacity(0.5, CIImageExtensions::imageWithCVPixelBuffer(overlay, R));
    f = h.screenBlendImage(o, f);
    // Project filter "Sepia" at strength 0.5.
    imaging::Filter sepia("CISepiaTone");
    sepia.setValue(imaging::kInputImageKey, f);
    sepia.setValue(imaging::kInputIntensityKey, 1.0);
    return h.placeCIImage(h.applyOpacity(0.5, sepia.outputImage()), f);
}

double renderFps(const imaging::Context& context, int frames, const av::PixelBufferPtr& a, const av::PixelBufferPtr& b,
                 const av::PixelBufferPtr& o, double* cpuFps = nullptr) {
    auto out = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, kW, kH);
    if (!context.render(frameRecipe(a, b, o), *out).ok())  // warm-up
        return 0;
    double t0 = now(), c0 = cpuNow();
    for (int i = 0; i < frames; ++i)
        (void)context.render(frameRecipe(a, b, o), *out);
    if (cpuFps)
        *cpuFps = frames / (cpuNow() - c0);
    return frames / (now() - t0);
}

// The pipeline's floor: one source straight into the output (convert in, convert out).
double passThroughFps(const imaging::Context& context, int frames, const av::PixelBufferPtr& a) {
    auto out = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, kW, kH);
    (void)context.render(imaging::Image::withPixelBuffer(a), *out);
    double t0 = now();
    for (int i = 0; i < frames; ++i)
        (void)context.render(imaging::Image::withPixelBuffer(a), *out);
    return frames / (now() - t0);
}

double copyFps(int frames) {
    auto src = pattern(3);
    auto dst = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, kW, kH);
    std::memcpy(dst->plane(0), src->plane(0), src->byteSize());
    double t0 = now();
    for (int i = 0; i < frames; ++i) {
        std::memcpy(dst->plane(0), src->plane(0), src->byteSize());
        asm volatile("" ::: "memory");
    }
    return frames / (now() - t0);
}

double ffmpegFps(int frames, bool oneThread) {
    // The same steps as one graph: rotate and scale the first source, crop to the canvas,
    // brightness/contrast/saturation, exposure (x 2^0.3), a 40 % dissolve into the second,
    // screen the third at 0.5, sepia mixed in at 0.5. The sources repeat their first frame so
    // that generating them costs next to nothing.
    std::string src = "loop=loop=-1:size=1:start=0";
    std::string graph =
        "[0:v]" + src + ",format=yuv420p,rotate=5*PI/180:ow=iw:oh=ih:c=black,scale=2112:1188,crop=1920:1080,"
        "eq=brightness=0.05:contrast=1.1:saturation=1.2,lutrgb=r=val*1.2311:g=val*1.2311:b=val*1.2311,format=gbrp[a];"
        "[1:v]" + src + ",format=gbrp[b];[2:v]" + src + ",format=gbrp[o];"
        "[a][b]blend=all_mode=normal:all_opacity=0.6[d];[o][d]blend=all_mode=screen:all_opacity=0.5,split[m0][m1];"
        "[m1]colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131[sep];"
        "[sep][m0]blend=all_mode=normal:all_opacity=0.5,format=yuv420p[out]";
    std::string threads = oneThread ? " -threads 1 -filter_threads 1 -filter_complex_threads 1" : "";
    std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin" + threads +
                      " -f lavfi -i testsrc2=size=1920x1080:rate=30 -f lavfi -i smptehdbars=size=1920x1080:rate=30"
                      " -f lavfi -i cellauto=size=1920x1080:rate=30:rule=110 -filter_complex \"" + graph +
                      "\" -map \"[out]\" -frames:v " + std::to_string(frames) + " -f null - 2>&1";
    double t0 = now();
    int rc = std::system(cmd.c_str());
    double t = now() - t0;
    if (rc != 0) {
        std::fprintf(stderr, "ffmpeg failed (%d): %s\n", rc, cmd.c_str());
        return 0;
    }
    return frames / t;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    auto a = pattern(0), b = pattern(1), o = pattern(2);
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int tileW = std::getenv("TILE_W") ? std::atoi(std::getenv("TILE_W")) : 128;
    int tileH = std::getenv("TILE_H") ? std::atoi(std::getenv("TILE_H")) : 64;
    auto single = imaging::Context::create({ 1, tileW, tileH });
    // BENCH_THREADS=N: the pairs (and the other all-core figures) on N render threads.
    int threads = std::getenv("BENCH_THREADS") ? std::max(0, std::atoi(std::getenv("BENCH_THREADS"))) : 0;
    if (threads > 0)
        cores = threads;
    auto every = imaging::Context::create({ threads, tileW, tileH });

    // One side alone, for timing the whole process from outside: BENCH_PIPELINE_ONLY=1 (the chain
    // on one core, then on all; BENCH_SINGLE_ONLY=1 leaves out all), =all (the chain on all cores
    // only), BENCH_PASS_THROUGH_ONLY=1 (the pass-through on all cores).
    if (std::getenv("BENCH_PASS_THROUGH_ONLY")) {
        std::printf("pass-through: %d cores %.1f fps\n", cores, passThroughFps(*every, frames, a));
        return 0;
    }
    const char* pipelineOnly = std::getenv("BENCH_PIPELINE_ONLY");
    if (pipelineOnly && std::string(pipelineOnly) == "all") {
        std::printf("pipeline: %d cores %.1f fps\n", cores, renderFps(*every, frames, a, b, o));
        return 0;
    }
    double oneCpu = 0;
    double one = renderFps(*single, std::max(1, frames / 4), a, b, o, &oneCpu);
    if (pipelineOnly) {
        double all = std::getenv("BENCH_SINGLE_ONLY") ? 0 : renderFps(*every, frames, a, b, o);
        std::printf("pipeline: 1 core %.1f fps (%.1f by CPU time), %d cores %.1f fps\n", one, oneCpu, cores, all);
        return 0;
    }

    std::printf("1920x1080 '420v' frame, chain: place (rotate 5, scale 1.1) + colour controls + exposure + dissolve "
                "+ screen overlay 0.5 + sepia at 0.5; tiles %dx%d\n", tileW, tileH);
    // The chain and its pass-through in turn, repeated.
    std::vector<double> ratios, chainFps, passFps;
    for (int pair = 0; pair < pairs; ++pair) {
        double chain = renderFps(*every, frames, a, b, o);
        // The pass-through runs four times the frames, so both sides take a like share of the pair.
        double pass = passThroughFps(*every, 4 * frames, a);
        if (chain <= 0 || pass <= 0) {
            std::fprintf(stderr, "a render failed\n");
            return 1;
        }
        std::printf("pair %d: chain %.1f fps, pass-through %.1f fps, chain time / pass-through time %.2f\n", pair + 1, chain, pass,
                    pass / chain);
        chainFps.push_back(chain);
        passFps.push_back(pass);
        ratios.push_back(pass / chain);
    }
    double all = median(chainFps);
    double copy = copyFps(frames * 4);
    double ffOne = ffmpegFps(std::max(10, frames / 4), true);
    double ffAll = ffmpegFps(frames, false);

    std::printf("pipeline, 1 core      : %8.1f fps\n", one);
    std::printf("pipeline, %2d cores    : %8.1f fps   (median of %d)\n", cores, all, pairs);
    std::printf("ffmpeg graph, 1 thread: %8.1f fps   (pipeline / ffmpeg: %.2fx)\n", ffOne, ffOne > 0 ? one / ffOne : 0);
    std::printf("ffmpeg graph, default : %8.1f fps   (pipeline / ffmpeg: %.2fx)\n", ffAll, ffAll > 0 ? all / ffAll : 0);
    std::printf("memcpy of the frame   : %8.1f fps   (chain time / copy time: %.1fx, for continuity)\n", copy, all > 0 ? copy / all : 0);
    // The chain reads three sources, so a copy of one frame is no fair floor: its own pass-through is.
    std::printf("pipeline pass-through : %8.1f fps   (one source in, converted out; median of %d)\n", median(passFps), pairs);
    std::printf("ratio chain time / pass-through time: median %.2f, range %.2f to %.2f over %d pairs (goal <= 4)\n", median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()), pairs);
    return 0;
}
