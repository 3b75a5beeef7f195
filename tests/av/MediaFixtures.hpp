#pragma once
// Generated movies whose frames carry their own number: the left half's luma is 16 + 16 * (n % 14),
// the right half's 16 + 16 * (n / 14), so a test reads back which source frame it got.
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <string>

#include "av/AssetWriter.hpp"
#include "av/PixelBuffer.hpp"
#include "av/VideoComposition.hpp"
#include "foundation/Format.hpp"
#include "support/TestSupport.hpp"

namespace fixtures {

inline std::string numberedSource(double fps, double seconds, const std::string& extra = "") {
    return foundation::format("nullsrc=size=160x90:rate=%g:duration=%g,format=yuv420p,"
                              "geq=lum='if(lt(X,W/2),16+16*mod(N,14),16+16*floor(N/14))':cb=128:cr=128%s",
                              fps, seconds, extra.c_str());
}

inline bool makeNumberedMovie(const std::string& path, double fps, double seconds, bool audio = true, const std::string& extra = "") {
    testsupport::MovieOptions o;
    o.fps = fps;
    o.seconds = seconds;
    o.audio = audio;
    o.videoSource = numberedSource(fps, seconds, extra);
    return testsupport::makeMovie(path, o);
}

// A '420v' frame that carries number n like the generated movies.
inline av::PixelBufferPtr numberedFrame(int n, int w = 160, int h = 90) {
    auto b = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, w, h);
    b->fill(128, 128, 128);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->plane(0)[b->stride(0) * y + x] = static_cast<uint8_t>(x < w / 2 ? 16 + 16 * (n % 14) : 16 + 16 * (n / 14));
    for (int y = 0; y < b->planeHeight(1); ++y)
        for (int x = 0; x < 2 * b->planeWidth(1); ++x)
            b->plane(1)[b->stride(1) * y + x] = 128;
    return b;
}

// A movie writer with one video input of w x h and its pixel-buffer adaptor; the input is added
// once the writer opened.
struct VideoWriter {
    foundation::Result<av::AssetWriterPtr> writer;
    av::AssetWriterInputPtr input;
    std::shared_ptr<av::AssetWriterInputPixelBufferAdaptor> adaptor;
};

inline VideoWriter makeVideoWriter(const std::string& path, int w = 160, int h = 90) {
    av::VideoOutputSettings vs;
    vs.width = w;
    vs.height = h;
    VideoWriter out { av::AssetWriter::make(path), av::AssetWriterInput::makeVideo(vs), nullptr };
    out.adaptor = av::AssetWriterInputPixelBufferAdaptor::make(out.input);
    if (out.writer)
        out.writer.value()->addInput(out.input);
    return out;
}

// The frame number drawn in a '420v' or BGRA buffer of any size (sampled at the halves' centres).
inline int frameNumber(const av::PixelBuffer& b) {
    auto luma = [&](int x, int y) -> double {
        if (b.format() == av::PixelFormat::YUV420BiPlanarVideoRange)
            return b.plane(0)[b.stride(0) * y + x];
        const uint8_t* p = b.plane(0) + b.stride(0) * y + 4 * x;
        // Grey: R = G = B; back to video-range luma.
        return 16 + p[1] * 219.0 / 255.0;
    };
    int y = b.height() / 2;
    int lo = static_cast<int>(std::lround((luma(b.width() / 4, y) - 16) / 16));
    int hi = static_cast<int>(std::lround((luma(b.width() * 3 / 4, y) - 16) / 16));
    return lo + 14 * hi;
}

// The default compositor, counted (and slowed when asked).
class CountingCompositor : public av::CustomVideoCompositor {
public:
    explicit CountingCompositor(std::shared_ptr<std::atomic<int>> count, int delayMs = 0) : m_count(std::move(count)), m_delayMs(delayMs) {}
    av::PixelBufferAttributes sourcePixelBufferAttributes() override { return m_inner->sourcePixelBufferAttributes(); }
    av::PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() override {
        return m_inner->requiredPixelBufferAttributesForRenderContext();
    }
    void renderContextChanged(const av::RenderContextPtr& c) override { m_inner->renderContextChanged(c); }
    void startVideoCompositionRequest(const av::CompositionRequestPtr& r) override {
        ++*m_count;
        if (m_delayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
        m_inner->startVideoCompositionRequest(r);
    }

private:
    av::CustomVideoCompositorPtr m_inner { av::makeDefaultVideoCompositor() };
    std::shared_ptr<std::atomic<int>> m_count;
    int m_delayMs;
};

inline av::VideoCompositionPtr countedComposition(const av::AssetPtr& asset, std::shared_ptr<std::atomic<int>> count, int delayMs = 0) {
    auto vc = av::VideoComposition::makeWithPropertiesOfAsset(asset);
    vc->setCustomVideoCompositorFactory([count, delayMs] { return std::make_shared<CountingCompositor>(count, delayMs); });
    return vc;
}

}  // namespace fixtures
