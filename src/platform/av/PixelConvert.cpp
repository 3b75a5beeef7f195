/*
 * Converts pixels between the supported formats, sizes and Y'CbCr encodings. Two '420v' buffers of
 * equal size are mapped directly in floating point; other pairs go through a swscale context
 * cached per thread. When '420v' is both scaled and re-encoded, swscale does the scaling first and
 * the direct mapping follows. The destination's encoding is an input: it must be set before the
 * conversion, because the pixels are written to match it.
 */
#include <algorithm>
#include <mutex>

#include "av/PixelBuffer.hpp"
#include "av/detail/FFmpeg.hpp"

namespace av {

namespace detail {
AVPixelFormat toAVPixelFormat(PixelFormat f) {
    switch (f) {
    case PixelFormat::YUV420BiPlanarVideoRange:
        return AV_PIX_FMT_NV12;
    case PixelFormat::BGRA32:
        return AV_PIX_FMT_BGRA;
    case PixelFormat::RGBA32:
        return AV_PIX_FMT_RGBA;
    default:
        return AV_PIX_FMT_NONE;
    }
}
}  // namespace detail

namespace {
// One cached scaler per thread: conversions run on many worker threads.
struct ThreadScaler {
    SwsContext* ctx { nullptr };
    // Runs when the thread ends; sws_freeContext accepts null, so a thread that never scaled is
    // fine.
    ~ThreadScaler() { sws_freeContext(ctx); }
};
thread_local ThreadScaler t_scaler;


int swsColorspace(YCbCrMatrix matrix) { return matrix == YCbCrMatrix::BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601; }

// Rounds to nearest and limits to 0..255, as the affine mapping can leave the byte range.
uint8_t toCode(float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// Between two Y'CbCr encodings of one size the mapping is affine in (Y', Cb, Cr): decode to RGB
// and encode again, without the detour through 8-bit RGB (and without clamping to its gamut).
void convertYCbCr(const PixelBuffer& src, PixelBuffer& dst) {
    const YCbCrDecoder d(src.ycbcrEncoding());
    // Going from video to full range, luma 16 decodes to 0 and encodes to 0, while 235 decodes to
    // 1 and encodes to 255.
    const YCbCrEncoder e(dst.ycbcrEncoding());
    const int w = src.width(), h = src.height(), cw = src.planeWidth(1), ch = src.planeHeight(1);
    auto rgbOf = [&](float y, float cb, float cr, float rgb[3]) {
        float l = (y - d.lumaOffset) * d.lumaScale;
        rgb[0] = l + d.crToR * cr;
        rgb[1] = l + d.cbToG * cb + d.crToG * cr;
        rgb[2] = l + d.cbToB * cb;
    };
    for (int y = 0; y < h; ++y) {
        const uint8_t* sy = src.plane(0) + src.stride(0) * static_cast<size_t>(y);
        const uint8_t* sc = src.plane(1) + src.stride(1) * static_cast<size_t>(y / 2);
        uint8_t* dy = dst.plane(0) + dst.stride(0) * static_cast<size_t>(y);
        for (int x = 0; x < w; ++x) {
            float rgb[3];
            // Two neighbouring pixels in two rows share one chroma pair, taken without
            // interpolation: x = 4 and x = 5 both read bytes 4 and 5 of the chroma row.
            rgbOf(sy[x], float(sc[2 * (x / 2)]) - 128.0f, float(sc[2 * (x / 2) + 1]) - 128.0f, rgb);
            dy[x] = toCode(e.lumaOffset + e.lumaR * rgb[0] + e.lumaG * rgb[1] + e.lumaB * rgb[2]);
        }
    }
    for (int j = 0; j < ch; ++j) {
        const uint8_t* sc = src.plane(1) + src.stride(1) * static_cast<size_t>(j);
        const uint8_t* y0 = src.plane(0) + src.stride(0) * static_cast<size_t>(2 * j);
        // With an odd height the last chroma row covers one luma row, so the second row is held at
        // h - 1 instead of reading past the plane. x1 does the same for an odd width.
        const uint8_t* y1 = src.plane(0) + src.stride(0) * static_cast<size_t>(std::min(2 * j + 1, h - 1));
        uint8_t* dc = dst.plane(1) + dst.stride(1) * static_cast<size_t>(j);
        for (int i = 0; i < cw; ++i) {
            int x1 = std::min(2 * i + 1, w - 1);
            float luma = 0.25f * (float(y0[2 * i]) + float(y0[x1]) + float(y1[2 * i]) + float(y1[x1]));
            float rgb[3];
            rgbOf(luma, float(sc[2 * i]) - 128.0f, float(sc[2 * i + 1]) - 128.0f, rgb);
            dc[2 * i] = toCode(128.0f + e.cbR * rgb[0] + e.cbG * rgb[1] + e.cbB * rgb[2]);
            dc[2 * i + 1] = toCode(128.0f + e.crR * rgb[0] + e.crG * rgb[1] + e.crB * rgb[2]);
        }
    }
}
}  // namespace

bool convertPixelBuffer(const PixelBuffer& src, PixelBuffer& dst) {
    AVPixelFormat sf = detail::toAVPixelFormat(src.format()), df = detail::toAVPixelFormat(dst.format());
    if (sf == AV_PIX_FMT_NONE || df == AV_PIX_FMT_NONE)
        return false;
    const bool bothYCbCr = src.format() == PixelFormat::YUV420BiPlanarVideoRange && dst.format() == PixelFormat::YUV420BiPlanarVideoRange;
    if (bothYCbCr && src.width() == dst.width() && src.height() == dst.height()) {
        convertYCbCr(src, dst);
        return true;
    }
    // The call returns the same context when sizes, formats and flags match and otherwise frees it
    // and makes another, so the result must replace the stored pointer, even when it is null.
    t_scaler.ctx = sws_getCachedContext(t_scaler.ctx, src.width(), src.height(), sf, dst.width(), dst.height(), df,
                                        SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!t_scaler.ctx)
        return false;
    // Each side's matrix and range (RGB is full range; swscale keeps a Y'CbCr matrix as it is).
    const YCbCrEncoding& se = src.ycbcrEncoding();
    // For two '420v' sides swscale is told that both use the source's encoding, so it only scales.
    const YCbCrEncoding& de = bothYCbCr ? se : dst.ycbcrEncoding();
    bool srcYCbCr = src.format() == PixelFormat::YUV420BiPlanarVideoRange, dstYCbCr = dst.format() == PixelFormat::YUV420BiPlanarVideoRange;
    // Set on every call, since a reused context may still hold the matrices of an earlier pair. An
    // RGB side borrows the other side's matrix and counts as full range.
    sws_setColorspaceDetails(t_scaler.ctx, sws_getCoefficients(swsColorspace(srcYCbCr ? se.matrix : de.matrix)), srcYCbCr ? se.fullRange : 1,
                             sws_getCoefficients(swsColorspace(dstYCbCr ? de.matrix : se.matrix)), dstYCbCr ? de.fullRange : 1, 0, 1 << 16, 1 << 16);
    const uint8_t* sp[4] = { nullptr };
    int ss[4] = { 0 };
    uint8_t* dp[4] = { nullptr };
    int ds[4] = { 0 };
    for (int i = 0; i < src.planeCount(); ++i) {
        sp[i] = src.plane(i);
        ss[i] = static_cast<int>(src.stride(i));
    }
    for (int i = 0; i < dst.planeCount(); ++i) {
        dp[i] = dst.plane(i);
        ds[i] = static_cast<int>(dst.stride(i));
    }
    sws_scale(t_scaler.ctx, sp, ss, 0, src.height(), dp, ds);
    if (bothYCbCr && !(dst.ycbcrEncoding() == se)) {
        // Scaled in the source's encoding; then mapped to the destination's.
        PixelBuffer scaled = dst;
        // The copy owns its own planes. Mapping in place would not do: the luma loop would
        // overwrite values that the chroma loop still reads.
        scaled.setYCbCrEncoding(se);
        convertYCbCr(scaled, dst);
    }
    return true;
}

// A pool that does not match the format and size exactly is passed over and a plain buffer is
// made. Either way the result starts with the default encoding, so '420v' output is BT.709 video
// range.
PixelBufferPtr convertedPixelBuffer(const PixelBuffer& src, PixelFormat format, int width, int height, const PixelBufferPoolPtr& pool) {
    PixelBufferPtr out = (pool && pool->format() == format && pool->width() == width && pool->height() == height) ? pool->makeBuffer()
                                                                                                                 : PixelBuffer::create(format, width, height);
    if (!out || !convertPixelBuffer(src, *out))
        return nullptr;
    return out;
}

}  // namespace av
