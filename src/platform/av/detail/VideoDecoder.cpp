/*
 * Decodes one video stream into pixel buffers, either by time or one frame after another. Both
 * ways pull frames through decodeOne, which feeds packets to the decoder on demand, and both share
 * a current frame and one decoded ahead of it. The frame ahead tells where the current one ends,
 * and so its duration. A seek drops both frames and restarts the decoder, and convert turns the
 * chosen frame into the requested pixel format. As the two ways share position and state, calls on
 * one decoder move each other's place in the stream.
 */
#include "av/detail/VideoDecoder.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace av::detail {

using foundation::Result;
using foundation::Status;

// Header data is enough here because the decoder opened below reads the rest from the stream
// itself. The stream index is checked before it is used, and a failure on the way releases what
// was opened.
Result<std::unique_ptr<VideoDecoder>> VideoDecoder::open(const TrackSource& source, int threads) {
    auto fmt = MNT_TRY(openInput(source, StreamInfo::FromHeaderWhenComplete));
    if (source.streamIndex < 0 || source.streamIndex >= static_cast<int>(fmt->nb_streams))
        return makeAVError(kAVErrorDecodeFailed, "The video stream is missing");
    AVStream* st = fmt->streams[source.streamIndex];
    // The demuxer may drop packets of the other streams, which saves reading audio that would be
    // thrown away.
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (static_cast<int>(i) != source.streamIndex)
            fmt->streams[i]->discard = AVDISCARD_ALL;
    auto codec = MNT_TRY(openDecoder(st, threads));
    std::unique_ptr<VideoDecoder> d(new VideoDecoder());
    d->m_path = source.path;
    d->m_fmt = std::move(fmt);
    d->m_codec = std::move(codec);
    d->m_stream = source.streamIndex;
    d->m_pkt = makePacket();
    return d;
}

VideoDecoder::~VideoDecoder() = default;

AVRational VideoDecoder::timeBase() const { return m_fmt->streams[m_stream]->time_base; }

int64_t VideoDecoder::framePts(const AVFrame* f) const {
    // The decoder's estimate comes first, since it can fill in timestamps that the packets lack or
    // have out of order.
    if (f->best_effort_timestamp != AV_NOPTS_VALUE)
        return f->best_effort_timestamp;
    return f->pts;
}

// Asks the decoder for a frame first and reads a packet only when it wants more input, so frames
// it holds back for reordering come out in presentation order. The out parameter is written only
// when the result is true. The end is remembered until seekTo clears it.
Result<bool> VideoDecoder::decodeOne(FramePtr& out) {
    if (m_eof)
        return false;
    auto frame = makeFrame();
    for (;;) {
        int err = avcodec_receive_frame(m_codec.get(), frame.get());
        if (err == 0) {
            out = std::move(frame);
            return true;
        }
        if (err == AVERROR_EOF) {
            m_eof = true;
            return false;
        }
        if (err != AVERROR(EAGAIN))
            return ffError(kAVErrorDecodeFailed, "The video could not be decoded", err);
        // Nothing is left to feed, so asking again would loop forever.
        if (m_inputEnded) {
            m_eof = true;
            return false;
        }
        err = av_read_frame(m_fmt.get(), m_pkt.get());
        if (err < 0) {
            // End of file, or a truncated file: drain what was decoded.
            m_inputEnded = true;
            // A null packet puts the decoder into draining mode; the loop then collects the frames
            // it still holds until it reports the end.
            avcodec_send_packet(m_codec.get(), nullptr);
            continue;
        }
        if (m_pkt->stream_index == m_stream) {
            err = avcodec_send_packet(m_codec.get(), m_pkt.get());
            // A damaged packet is skipped; the decoder conceals what it can.
            (void)err;
        }
        // Runs for packets of other streams too, as the one packet object is reused for each read.
        av_packet_unref(m_pkt.get());
    }
}

// Lands on a key frame at or before pts when the demuxer can find one; the second attempt accepts
// a frame of any kind. On failure the decoded frames stay as they were.
Status VideoDecoder::seekTo(int64_t pts) {
    ++m_seeks;
    int err = av_seek_frame(m_fmt.get(), m_stream, pts, AVSEEK_FLAG_BACKWARD);
    if (err < 0)
        err = av_seek_frame(m_fmt.get(), m_stream, pts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    if (err < 0)
        return ffError(kAVErrorDecodeFailed, "Seeking failed", err);
    // Without the flush the decoder would mix old reference frames with the new position, and one
    // that had been drained would accept no more packets.
    avcodec_flush_buffers(m_codec.get());
    m_inputEnded = false;
    m_eof = false;
    m_cur.reset();
    m_peek.reset();
    m_curBuffer.reset();
    return foundation::success();
}

YCbCrEncoding sourceEncoding(const AVFrame* f) {
    YCbCrEncoding e;
    switch (f->colorspace) {
    case AVCOL_SPC_BT709:
        e.matrix = YCbCrMatrix::BT709;
        break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_FCC:
        e.matrix = YCbCrMatrix::BT601;
        break;
    default:
        // Untagged: as players read it, BT.709 from 720 lines up and BT.601 below.
        e.matrix = f->height >= 720 ? YCbCrMatrix::BT709 : YCbCrMatrix::BT601;
        break;
    }
    auto format = static_cast<AVPixelFormat>(f->format);
    // The YUVJ formats mean full range by themselves, even when the range field is unset.
    e.fullRange = f->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
                  format == AV_PIX_FMT_YUVJ444P;
    return e;
}

int swsColorspace(YCbCrMatrix matrix) { return matrix == YCbCrMatrix::BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601; }

// Takes a buffer from a pool that is rebuilt when the format or size changes, then either copies
// the planes directly or goes through swscale. Gives null when no buffer or scaler can be had.
PixelBufferPtr VideoDecoder::convert(const AVFrame* f, PixelFormat format) {
    int w = f->width, h = f->height;
    if (!m_pool || m_pool->format() != format || m_pool->width() != w || m_pool->height() != h)
        m_pool = PixelBufferPool::create(format, w, h, 6);
    PixelBufferPtr out = m_pool->makeBuffer();
    if (!out)
        return nullptr;
    auto src = static_cast<AVPixelFormat>(f->format);
    const YCbCrEncoding encoding = sourceEncoding(f);
    out->setYCbCrEncoding(encoding);
    if (format == PixelFormat::YUV420BiPlanarVideoRange && (src == AV_PIX_FMT_YUV420P || src == AV_PIX_FMT_YUVJ420P)) {
        // Plain 4:2:0: copy luma, interleave chroma; the buffer keeps the source's encoding.
        for (int y = 0; y < h; ++y)
            std::memcpy(out->plane(0) + out->stride(0) * y, f->data[0] + static_cast<ptrdiff_t>(f->linesize[0]) * y, static_cast<size_t>(w));
        // Chroma is rounded up so that an odd last column or row keeps its sample: a width of 1921
        // has 961 chroma columns.
        int cw = (w + 1) / 2, ch = (h + 1) / 2;
        for (int y = 0; y < ch; ++y) {
            const uint8_t* u = f->data[1] + static_cast<ptrdiff_t>(f->linesize[1]) * y;
            const uint8_t* v = f->data[2] + static_cast<ptrdiff_t>(f->linesize[2]) * y;
            uint8_t* d = out->plane(1) + out->stride(1) * y;
            int x = 0;
#if defined(__SSE2__)
            // Each step interleaves 16 Cb and 16 Cr bytes into 32. With 961 columns, 60 steps
            // cover 960 and the scalar loop below writes the last one.
            for (; x + 16 <= cw; x += 16) {
                __m128i cb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x));
                __m128i cr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x), _mm_unpacklo_epi8(cb, cr));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x + 16), _mm_unpackhi_epi8(cb, cr));
            }
#endif
            for (; x < cw; ++x) {
                d[2 * x] = u[x];
                d[2 * x + 1] = v[x];
            }
        }
        return out;
    }
    AVPixelFormat df = toAVPixelFormat(format);
    // The source's matrix and range are given to swscale; a 4:2:0 result keeps both.
    AVPixelFormat sf = src;
    // The YUVJ formats have the same layout as their plain counterparts; the range goes to swscale
    // separately as srcRange.
    switch (sf) {
    case AV_PIX_FMT_YUVJ420P: sf = AV_PIX_FMT_YUV420P; break;
    case AV_PIX_FMT_YUVJ422P: sf = AV_PIX_FMT_YUV422P; break;
    case AV_PIX_FMT_YUVJ444P: sf = AV_PIX_FMT_YUV444P; break;
    default: break;
    }
    int srcRange = encoding.fullRange ? 1 : 0;
    // sws_getCachedContext either reuses the context it is given or frees it and makes another, so
    // ownership is released to it first.
    m_sws.reset(sws_getCachedContext(m_sws.release(), w, h, sf, w, h, df, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!m_sws)
        return nullptr;
    // The other formats get full-range output. Contrast and saturation below are 16.16 fixed
    // point, so 1 << 16 leaves them unchanged.
    int dstRange = format == PixelFormat::YUV420BiPlanarVideoRange ? srcRange : 1;
    const int* coeffs = sws_getCoefficients(swsColorspace(encoding.matrix));
    sws_setColorspaceDetails(m_sws.get(), coeffs, srcRange, coeffs, dstRange, 0, 1 << 16, 1 << 16);
    uint8_t* dp[4] = { nullptr };
    int ds[4] = { 0 };
    for (int i = 0; i < out->planeCount(); ++i) {
        dp[i] = out->plane(i);
        ds[i] = static_cast<int>(out->stride(i));
    }
    sws_scale(m_sws.get(), f->data, f->linesize, 0, h, dp, ds);
    if (format != PixelFormat::YUV420BiPlanarVideoRange) {
        // Opaque video: make alpha 255.
        for (int y = 0; y < h; ++y) {
            uint8_t* p = out->plane(0) + out->stride(0) * y;
            for (int x = 0; x < w; ++x)
                p[4 * x + 3] = 255;
        }
    }
    return out;
}

// The distance to the next frame is preferred, as it is right for variable frame rates too. The
// last frame falls back to its packet's duration, then to the previous frame distance, which is
// zero if there was none.
Time VideoDecoder::frameDuration(const AVFrame* f, const AVFrame* next) const {
    AVRational tb = timeBase();
    if (next)
        return timeFromPts(framePts(next) - framePts(f), tb);
    if (f->pkt_duration > 0)
        return timeFromPts(f->pkt_duration, tb);
    return timeFromPts(m_lastDelta, tb);
}

// Keeps m_cur as the frame shown at the target and m_peek as the first one after it. With frames
// at 0, 20 and 40, a target of 25 ends with m_cur at 20 and m_peek at 40; a following target of 30
// decodes nothing more.
Result<VideoDecoder::Frame> VideoDecoder::frameAt(const Time& t, PixelFormat format) {
    AVRational tb = timeBase();
    int64_t target = ptsFromTimeFloor(t, tb);
    if (target == AV_NOPTS_VALUE)
        return makeAVError(kAVErrorInvalidParameter, "Invalid source time");
    // m_cur now counts as handed out, so a later nextFrame goes on with m_peek instead of
    // repeating it.
    m_sequentialPrimed = false;
    bool needSeek = false;
    if (m_cur && target < framePts(m_cur.get())) {
        needSeek = true;
    } else if (m_cur && m_peek && target >= framePts(m_peek.get())) {
        // Jump ahead: seek when a key frame lies between the current frame and the target.
        AVStream* st = m_fmt->streams[m_stream];
        int idx = av_index_search_timestamp(st, target, AVSEEK_FLAG_BACKWARD);
        if (idx >= 0) {
            const AVIndexEntry* e = avformat_index_get_entry(st, idx);
            // With m_peek at 100 and a target of 900, a key frame at 600 makes a seek worthwhile;
            // one at 90 does not, since decoding on from here is shorter.
            if (e && e->timestamp > framePts(m_peek.get()))
                needSeek = true;
        }
    } else if (!m_cur && target > 0) {
        needSeek = true;
    }
    if (needSeek) {
        MNT_TRY(seekTo(target));
        // A key frame found by its storage time may be shown after the target: go back further.
        AVStream* st = m_fmt->streams[m_stream];
        int64_t first = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        int64_t second = av_rescale_q(1, { 1, 1 }, tb);
        // The first frame after each seek is checked. If it is still past the target, the next
        // seek starts one second before the target, then five, then at the stream's start. In a
        // 1/600 time base, a target of 6000 is retried at 5400, then 3000.
        for (int64_t back : { second, 5 * second, INT64_MAX }) {
            if (!m_peek && !MNT_TRY(decodeOne(m_peek)))
                break;
            if (framePts(m_peek.get()) <= target || target <= first)
                break;
            MNT_TRY(seekTo(back == INT64_MAX ? first : std::max(first, target - back)));
        }
    }
    if (!m_cur) {
        if (!m_peek && !MNT_TRY(decodeOne(m_peek)))
            return makeAVError(kAVErrorDecodeFailed, "The video has no frames that can be decoded");
        // The first frame is taken even when it lies after the target, which is how times before
        // the start show the first frame.
        m_cur = std::move(m_peek);
        m_curBuffer.reset();
    }
    for (;;) {
        if (!m_peek) {
            if (!MNT_TRY(decodeOne(m_peek)))
                break;
        }
        if (framePts(m_peek.get()) > target)
            break;
        m_lastDelta = framePts(m_peek.get()) - framePts(m_cur.get());
        m_cur = std::move(m_peek);
        m_curBuffer.reset();
    }
    // Asking again for the same frame and format returns the buffer already converted.
    if (!m_curBuffer || m_curFormat != format) {
        m_curBuffer = convert(m_cur.get(), format);
        m_curFormat = format;
        if (!m_curBuffer)
            return makeAVError(kAVErrorDecodeFailed, "The frame could not be converted");
    }
    return Frame { m_curBuffer, timeFromPts(framePts(m_cur.get()), tb), frameDuration(m_cur.get(), m_peek.get()) };
}

// Decodes one frame past the target to learn which frame is shown there. With frames at 0, 20 and
// 40 and a target of 25, 20 goes to m_cur and 40 to m_peek, and m_sequentialPrimed tells nextFrame
// to return m_cur first.
Status VideoDecoder::seekForSequential(const Time& t) {
    AVRational tb = timeBase();
    int64_t target = ptsFromTimeFloor(t, tb);
    if (target == AV_NOPTS_VALUE)
        return makeAVError(kAVErrorInvalidParameter, "Invalid source time");
    if (target > 0 || m_cur)
        MNT_TRY(seekTo(target));
    // Decode up to the frame shown at t; it becomes the first one returned.
    if (!m_peek && !MNT_TRY(decodeOne(m_peek)))
        return foundation::success();
    for (;;) {
        FramePtr next;
        if (!MNT_TRY(decodeOne(next)))
            break;
        if (framePts(next.get()) > target) {
            m_cur = std::move(m_peek);  // the frame shown at t
            m_peek = std::move(next);
            m_sequentialPrimed = true;
            return foundation::success();
        }
        m_peek = std::move(next);
    }
    // The stream ended before a later frame appeared, so its last frame is the one shown at t.
    m_cur = std::move(m_peek);
    m_sequentialPrimed = true;
    return foundation::success();
}

Result<VideoDecoder::Frame> VideoDecoder::nextFrame(PixelFormat format) {
    AVRational tb = timeBase();
    FramePtr frame;
    if (m_sequentialPrimed && m_cur) {
        frame = std::move(m_cur);
        m_sequentialPrimed = false;
    } else if (m_peek) {
        frame = std::move(m_peek);
    } else if (!MNT_TRY(decodeOne(frame))) {
        return Frame {};
    }
    m_sequentialPrimed = false;
    // Decodes ahead so that the duration can be measured. A failure here is not reported, because
    // the frame in hand is still good.
    if (!m_peek)
        (void)decodeOne(m_peek);
    Time dur = frameDuration(frame.get(), m_peek.get());
    if (m_peek)
        m_lastDelta = framePts(m_peek.get()) - framePts(frame.get());
    // The sequential reader hands out fresh buffers (callers keep them).
    m_curBuffer.reset();
    // The sequence has moved past any current frame, so a later frameAt must find its own place
    // again.
    m_cur.reset();
    PixelBufferPtr buffer = convert(frame.get(), format);
    if (!buffer)
        return makeAVError(kAVErrorDecodeFailed, "The frame could not be converted");
    return Frame { buffer, timeFromPts(framePts(frame.get()), tb), dur };
}

}  // namespace av::detail
