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
    ~ThreadScaler() { sws_freeContext(ctx); }
};
thread_local ThreadScaler t_scaler;
}  // namespace

bool convertPixelBuffer(const PixelBuffer& src, PixelBuffer& dst) {
    AVPixelFormat sf = detail::toAVPixelFormat(src.format()), df = detail::toAVPixelFormat(dst.format());
    if (sf == AV_PIX_FMT_NONE || df == AV_PIX_FMT_NONE)
        return false;
    t_scaler.ctx = sws_getCachedContext(t_scaler.ctx, src.width(), src.height(), sf, dst.width(), dst.height(), df,
                                        SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!t_scaler.ctx)
        return false;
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
    return true;
}

PixelBufferPtr convertedPixelBuffer(const PixelBuffer& src, PixelFormat format, int width, int height, const PixelBufferPoolPtr& pool) {
    PixelBufferPtr out = (pool && pool->format() == format && pool->width() == width && pool->height() == height) ? pool->makeBuffer()
                                                                                                                 : PixelBuffer::create(format, width, height);
    if (!out || !convertPixelBuffer(src, *out))
        return nullptr;
    return out;
}

}  // namespace av
