// Renders a 1920x1080 frame through a typical chain of the frame pipeline (a 1080p source placed
// with rotation and scale, colour controls, exposure, a dissolve with a second canvas, a screen
// overlay at half strength and a colour filter at strength 0.5) on one core and on all cores;
// then the same steps as one ffmpeg filter graph (lavfi sources, -f null -), and a plain copy of
// the output frame's bytes. Prints frames per second and the ratios.
//
//   bench_imaging [frames]
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

double renderFps(int threads, int frames, int tileW, int tileH, const av::PixelBufferPtr& a, const av::PixelBufferPtr& b,
                 const av::PixelBufferPtr& o, double* cpuFps = nullptr) {
    auto context = imaging::Context::create({ threads, tileW, tileH });
    auto out = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, kW, kH);
    if (!context->render(frameRecipe(a, b, o), *out).ok())  // warm-up
        return 0;
    double t0 = now(), c0 = cpuNow();
    for (int i = 0; i < frames; ++i)
        (void)context->render(frameRecipe(a, b, o), *out);
    if (cpuFps)
        *cpuFps = frames / (cpuNow() - c0);
    return frames / (now() - t0);
}

// The pipeline's floor: one source straight into the output (convert in, convert out).
double passThroughFps(int threads, int frames, int tileW, int tileH, const av::PixelBufferPtr& a) {
    auto context = imaging::Context::create({ threads, tileW, tileH });
    auto out = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, kW, kH);
    (void)context->render(imaging::Image::withPixelBuffer(a), *out);
    double t0 = now();
    for (int i = 0; i < frames; ++i)
        (void)context->render(imaging::Image::withPixelBuffer(a), *out);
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

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    auto a = pattern(0), b = pattern(1), o = pattern(2);
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int tileW = std::getenv("TILE_W") ? std::atoi(std::getenv("TILE_W")) : 128;
    int tileH = std::getenv("TILE_H") ? std::atoi(std::getenv("TILE_H")) : 64;

    double oneCpu = 0;
    double one = renderFps(1, std::max(1, frames / 4), tileW, tileH, a, b, o, &oneCpu);
    double all = std::getenv("BENCH_SINGLE_ONLY") ? 0 : renderFps(0, frames, tileW, tileH, a, b, o);
    if (std::getenv("BENCH_PIPELINE_ONLY")) {
        std::printf("pipeline: 1 core %.1f fps (%.1f by CPU time), %d cores %.1f fps\n", one, oneCpu, cores, all);
        return 0;
    }
    double copy = copyFps(frames * 4);
    double pass = passThroughFps(0, frames, tileW, tileH, a);
    double ffOne = ffmpegFps(std::max(10, frames / 4), true);
    double ffAll = ffmpegFps(frames, false);

    std::printf("1920x1080 '420v' frame, chain: place (rotate 5, scale 1.1) + colour controls + exposure + dissolve "
                "+ screen overlay 0.5 + sepia at 0.5; tiles %dx%d\n", tileW, tileH);
    std::printf("pipeline, 1 core      : %8.1f fps\n", one);
    std::printf("pipeline, %2d cores    : %8.1f fps\n", cores, all);
    std::printf("ffmpeg graph, 1 thread: %8.1f fps   (pipeline / ffmpeg: %.2fx)\n", ffOne, ffOne > 0 ? one / ffOne : 0);
    std::printf("ffmpeg graph, default : %8.1f fps   (pipeline / ffmpeg: %.2fx)\n", ffAll, ffAll > 0 ? all / ffAll : 0);
    std::printf("memcpy of the frame   : %8.1f fps   (chain time / copy time: %.1fx, for continuity)\n", copy, all > 0 ? copy / all : 0);
    // The chain reads three sources, so a copy of one frame is no fair floor: its own pass-through is.
    std::printf("pipeline pass-through : %8.1f fps   (one source in, converted out; chain time / this: %.1fx, goal <= 4)\n", pass,
                all > 0 ? pass / all : 0);
    return 0;
}
