// The compositor used when a video composition names none.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "av/VideoComposition.hpp"

namespace av {

namespace {

// One picture to draw: its transform takes the frame's own pixel coordinates to canvas pixels.
struct Layer {
    PixelBufferPtr frame;
    AffineTransform transform;
    float opacity;
};

// The tolerance is absolute and serves both matrix terms and sizes in pixels, so rounding left by
// a computed scale still counts as an exact fit.
bool near(double a, double b) { return std::fabs(a - b) < 1e-3; }

// Draws src (BGRA premultiplied) through transform t over dst (BGRA premultiplied), bilinear.
void drawLayer(PixelBuffer& dst, const PixelBuffer& src, const AffineTransform& t, float opacity) {
    AffineTransform inv = t.inverted();
    // A transform that flattens the frame to a line or point covers no area and has no usable
    // inverse, so nothing is drawn.
    if (std::fabs(t.determinant()) < 1e-12)
        return;
    // Only the canvas part of the transformed frame's bounding box is visited. Rounding outward
    // keeps partly covered edge pixels, and a frame wholly off the canvas gives empty loops.
    foundation::Rect bounds = foundation::applyTransform(foundation::Rect::make(0, 0, src.width(), src.height()), t);
    int x0 = std::max(0, static_cast<int>(std::floor(bounds.minX())));
    int y0 = std::max(0, static_cast<int>(std::floor(bounds.minY())));
    int x1 = std::min(dst.width(), static_cast<int>(std::ceil(bounds.maxX())));
    int y1 = std::min(dst.height(), static_cast<int>(std::ceil(bounds.maxY())));
    const int sw = src.width(), sh = src.height();
    const uint8_t* sp = src.plane(0);
    const size_t sstride = src.stride(0);
    // Opacity runs to 256, not 255, so that full opacity followed by the shift by 8 leaves a value
    // unchanged.
    const int op = std::clamp(static_cast<int>(std::lround(opacity * 256)), 0, 256);
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = dst.plane(0) + dst.stride(0) * static_cast<size_t>(y);
        double py = y + 0.5;
        for (int x = x0; x < x1; ++x) {
            double px = x + 0.5;
            // Each canvas pixel's centre is mapped back into the source; the final 0.5 turns a
            // position into a pixel index. At double size, x = 0 gives 0.5 * 0.5 - 0.5 = -0.25 and
            // x = 1 gives 0.25.
            double sx = inv.a * px + inv.c * py + inv.tx - 0.5;
            double sy = inv.b * px + inv.d * py + inv.ty - 0.5;
            // Skips box pixels outside the frame, such as the corners around a rotated one. The
            // half pixel beyond the outer centres still belongs to the picture and is clamped to
            // the edge below.
            if (sx < -0.5 || sy < -0.5 || sx > sw - 0.5 || sy > sh - 0.5)
                continue;
            sx = std::clamp(sx, 0.0, sw - 1.0);
            sy = std::clamp(sy, 0.0, sh - 1.0);
            int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
            // In the last column or row the neighbour is the pixel itself, which keeps the reads
            // inside the plane.
            int ix1 = std::min(ix + 1, sw - 1), iy1 = std::min(iy + 1, sh - 1);
            int fx = static_cast<int>((sx - ix) * 256), fy = static_cast<int>((sy - iy) * 256);
            const uint8_t* p00 = sp + sstride * iy + 4 * ix;
            const uint8_t* p01 = sp + sstride * iy + 4 * ix1;
            const uint8_t* p10 = sp + sstride * iy1 + 4 * ix;
            const uint8_t* p11 = sp + sstride * iy1 + 4 * ix1;
            int c[4];
            for (int k = 0; k < 4; ++k) {
                int top = p00[k] * (256 - fx) + p01[k] * fx;
                int bot = p10[k] * (256 - fx) + p11[k] * fx;
                // The four weights add up to 65536, hence the shift by 16. Opacity scales alpha
                // along with the colours, as premultiplied pixels require.
                c[k] = ((top * (256 - fy) + bot * fy) >> 16) * op >> 8;
            }
            uint8_t* d = row + 4 * x;
            // Source over destination: with colour 128, alpha 128 and 200 underneath, the result
            // is 128 + (200 * 127 + 127) / 255 = 228.
            int inva = 255 - c[3];
            for (int k = 0; k < 4; ++k)
                d[k] = static_cast<uint8_t>(std::min(255, c[k] + (d[k] * inva + 127) / 255));
        }
    }
}

// Declares no fields, and finishes each request before the start call returns, exactly once on
// every path.
class DefaultCompositor : public CustomVideoCompositor {
public:
    // The same format is among the accepted output formats, which lets a frame pass through
    // unconverted.
    PixelBufferAttributes sourcePixelBufferAttributes() override { return { { PixelFormat::YUV420BiPlanarVideoRange } }; }
    PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() override {
        return { { PixelFormat::YUV420BiPlanarVideoRange, PixelFormat::BGRA32, PixelFormat::RGBA32 } };
    }
    void renderContextChanged(const RenderContextPtr&) override {}

    void startVideoCompositionRequest(const CompositionRequestPtr& request) override {
        const auto& ctx = request->renderContext();
        Size R = ctx->size();
        int rw = static_cast<int>(R.width), rh = static_cast<int>(R.height);
        Time t = request->compositionTime();
        std::vector<Layer> layers;  // top first
        std::array<float, 4> background { 0, 0, 0, 1 };
        const auto& instruction = request->videoCompositionInstruction();
        std::vector<LayerInstructionPtr> li = instruction ? instruction->layerInstructions() : std::vector<LayerInstructionPtr> {};
        if (instruction)
            background = instruction->backgroundColor();
        if (!li.empty()) {
            for (auto& l : li) {
                auto frame = request->sourceFrameByTrackID(l->trackID());
                if (!frame)
                    continue;
                float o = l->opacityAtTime(t);
                if (o <= 0)
                    continue;
                layers.push_back({ frame, l->transformAtTime(t), o });
            }
        } else {
            // Without layer instructions, the first source track that has a frame is stretched to
            // the render size, whatever its proportions.
            for (int32_t id : request->sourceTrackIDs()) {
                if (auto frame = request->sourceFrameByTrackID(id)) {
                    layers.push_back({ frame, AffineTransform::makeScale(R.width / frame->width(), R.height / frame->height()), 1 });
                    break;
                }
            }
        }
        PixelFormat outFormat = ctx->pixelFormat();
        // A lone opaque layer that exactly fills the output hides the background, so blending can
        // be skipped.
        if (layers.size() == 1 && layers[0].opacity >= 1) {
            const Layer& L = layers[0];
            const auto& T = L.transform;
            int w = L.frame->width(), h = L.frame->height();
            // Only a positive scale from the origin qualifies; flips, rotations and offsets must
            // be drawn.
            bool axisAligned = near(T.b, 0) && near(T.c, 0) && T.a > 0 && T.d > 0 && near(T.tx, 0) && near(T.ty, 0);
            if (axisAligned && near(T.a * w, R.width) && near(T.d * h, R.height)) {
                if (w == rw && h == rh && L.frame->format() == outFormat) {
                    request->finishWithComposedVideoFrame(L.frame);  // untouched source frame
                    return;
                }
                auto out = ctx->newPixelBuffer();
                // Scales and converts in one step, for example 1920x1080 at scale 0.5 into
                // 960x540. On failure control falls through to the drawing path.
                if (out && convertPixelBuffer(*L.frame, *out)) {
                    request->finishWithComposedVideoFrame(out);
                    return;
                }
            }
        }
        // Drawing needs BGRA, so the canvas is the output buffer itself when the formats agree and
        // an intermediate one otherwise.
        auto canvas = outFormat == PixelFormat::BGRA32 ? ctx->newPixelBuffer() : PixelBuffer::create(PixelFormat::BGRA32, rw, rh);
        if (!canvas) {
            request->finishWithError(makeAVError(kAVErrorUnknown, "No output buffer"));
            return;
        }
        auto to8 = [](float v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L)); };
        float a = background[3];
        // The canvas is premultiplied: red 0.5 at alpha 0.5 is stored as 64, with alpha 128.
        canvas->fill(to8(background[0] * a), to8(background[1] * a), to8(background[2] * a), to8(a));
        // Layers are listed top first, so they are drawn from the back of the list.
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
            // Conversion keeps the frame's size because the transform is expressed in its pixels.
            // A layer that cannot be converted is left out and the rest are still drawn.
            auto bgra = it->frame->format() == PixelFormat::BGRA32
                            ? it->frame
                            : convertedPixelBuffer(*it->frame, PixelFormat::BGRA32, it->frame->width(), it->frame->height());
            if (bgra)
                drawLayer(*canvas, *bgra, it->transform, it->opacity);
        }
        if (outFormat == PixelFormat::BGRA32) {
            request->finishWithComposedVideoFrame(canvas);
            return;
        }
        auto out = ctx->newPixelBuffer();
        if (!out || !convertPixelBuffer(*canvas, *out)) {
            request->finishWithError(makeAVError(kAVErrorUnknown, "The frame could not be converted"));
            return;
        }
        request->finishWithComposedVideoFrame(out);
    }
};

}  // namespace

CustomVideoCompositorPtr makeDefaultVideoCompositor() { return std::make_shared<DefaultCompositor>(); }

}  // namespace av
