/*
 * Opens media files or in-memory byte sources as demuxer contexts, opens decoders for their
 * streams, and converts between stream timestamps and exact rational times. With a byte source,
 * libavformat pulls its data through the read and seek callbacks, which share one heap-allocated
 * reader; the context's deleter frees that reader, so the two must stay in step. A caller opens
 * the input first and then a decoder for one of its streams. Library failures become an Error that
 * carries the library's code underneath.
 */
#include "av/detail/FFmpeg.hpp"

#include <sys/stat.h>

#include <cstring>

namespace av::detail {

namespace {
// The libraries log to stderr; only errors are worth it.
struct QuietLogs {
    // The level is global to the process and is set during static initialization, so no open call
    // has to set it.
    QuietLogs() { av_log_set_level(AV_LOG_ERROR); }
} g_quietLogs;
}  // namespace

std::string errorText(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = { 0 };
    av_strerror(err, buf, sizeof buf);
    return buf;
}

// AVERROR wraps an errno as its small negative, so -28 becomes POSIX error 28, while the library's
// own codes, such as AVERROR_EOF, lie far below -4096 and keep the FFmpeg domain.
Error ffError(long code, const std::string& what, int err) {
    Error e = makeAVError(code, what);
    // System errors (a full disk: ENOSPC) travel in the POSIX domain, as callers test for them.
    if (err < 0 && err > -4096)
        e.underlying = std::make_shared<Error>(foundation::posixError(-err));
    else
        e.underlying = std::make_shared<Error>("FFmpeg", err, errorText(err));
    return e;
}

Time timeFromPts(int64_t pts, AVRational tb) {
    if (tb.num == 1)
        return Time::make(pts, tb.den);
    // With a time base of 1001/30000, pts 2 becomes 2002/30000; the 128-bit product lets an
    // overflow be detected instead of wrapping.
    __int128 v = static_cast<__int128>(pts) * tb.num;
    if (v > INT64_MAX || v < INT64_MIN)
        return Time::invalid();
    return Time::make(static_cast<int64_t>(v), tb.den);
}

// C++ division truncates toward zero, so an inexact negative quotient needs one less: -7 / 2 gives
// -3, then -4.
static __int128 floorDiv(__int128 a, __int128 b) {
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int64_t ptsFromTimeFloor(const Time& t, AVRational tb) {
    if (!t.isNumeric() || t.timescale <= 0)
        return AV_NOPTS_VALUE;
    // 1001/30000 s in a 1/600 time base is 1001 * 600 / 30000 = 20.02, so pts 20.
    __int128 num = static_cast<__int128>(t.value) * tb.den;
    __int128 den = static_cast<__int128>(t.timescale) * tb.num;
    return static_cast<int64_t>(floorDiv(num, den));
}

int64_t ptsFromTimeRound(const Time& t, AVRational tb) {
    if (!t.isNumeric() || t.timescale <= 0)
        return AV_NOPTS_VALUE;
    __int128 num = static_cast<__int128>(t.value) * tb.den * 2;
    __int128 den = static_cast<__int128>(t.timescale) * tb.num;
    // Computes floor(x + 1/2) in whole numbers, so halves go up: 2.5 gives 3 and -2.5 gives -2.
    return static_cast<int64_t>(floorDiv(num + den, den * 2));
}

namespace {

// The reader state behind a custom I/O context: the bytes and the position in them.
struct ByteReader {
    ByteSourcePtr bytes;
    int64_t position { 0 };
};

int readBytes(void* opaque, uint8_t* buffer, int size) {
    auto* r = static_cast<ByteReader*>(opaque);
    int64_t n = r->bytes->read(r->position, buffer, size);
    if (n < 0)
        return AVERROR(EIO);
    // libavformat expects AVERROR_EOF at the end, not a count of zero. A short read is fine, as
    // the position advances by what was delivered.
    if (n == 0)
        return AVERROR_EOF;
    r->position += n;
    return static_cast<int>(n);
}

int64_t seekBytes(void* opaque, int64_t offset, int whence) {
    auto* r = static_cast<ByteReader*>(opaque);
    // AVSEEK_SIZE asks for the total size and must leave the position alone.
    if (whence & AVSEEK_SIZE)
        return r->bytes->size() >= 0 ? r->bytes->size() : AVERROR(ENOSYS);
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = r->position; break;
    case SEEK_END: {
        int64_t size = r->bytes->size();
        if (size < 0)
            return AVERROR(ENOSYS);
        base = size;
        break;
    }
    default: return AVERROR(EINVAL);
    }
    if (base + offset < 0)
        return AVERROR(EINVAL);
    r->position = base + offset;
    return r->position;
}

constexpr int kIOBufferBytes = 64 * 1024;

}  // namespace

void FormatCloser::operator()(AVFormatContext* c) const {
    if (!c)
        return;
    // The flag and pb must be read before the close, which frees the context but leaves a custom
    // I/O context to its owner.
    AVIOContext* pb = (c->flags & AVFMT_FLAG_CUSTOM_IO) ? c->pb : nullptr;
    avformat_close_input(&c);
    if (pb) {
        delete static_cast<ByteReader*>(pb->opaque);
        // Freed through pb because libavformat may have replaced the buffer allocated in
        // openInput.
        av_freep(&pb->buffer);
        avio_context_free(&pb);
    }
}

namespace {
// Only the video streams are checked, so a QuickTime or MPEG-4 file without video also counts as
// complete.
bool headerDescribesVideo(const AVFormatContext* fmt) {
    if (!fmt->iformat || std::strncmp(fmt->iformat->name, "mov,", 4) != 0)
        return false;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters* p = fmt->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && (p->codec_id == AV_CODEC_ID_NONE || p->width <= 0 || p->height <= 0))
            return false;
    }
    return true;
}
}  // namespace

foundation::Result<FormatPtr> openInput(const std::string& path, const ByteSourcePtr& bytes, StreamInfo info) {
    AVFormatContext* raw = nullptr;
    if (bytes) {
        raw = avformat_alloc_context();
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIOBufferBytes));
        AVIOContext* pb = (raw && buffer) ? avio_alloc_context(buffer, kIOBufferBytes, 0, new ByteReader { bytes, 0 }, readBytes, nullptr, seekBytes)
                                          : nullptr;
        if (!pb) {
            av_free(buffer);
            avformat_free_context(raw);
            return makeAVError(kAVErrorUnknown, "Out of memory");
        }
        raw->pb = pb;
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
        // avformat_open_input frees the context on failure but never a custom I/O context.
        int err = avformat_open_input(&raw, nullptr, nullptr, nullptr);
        // raw is already null here, so the reader, buffer and I/O context are released through the
        // local pb.
        if (err < 0) {
            delete static_cast<ByteReader*>(pb->opaque);
            av_freep(&pb->buffer);
            avio_context_free(&pb);
            return ffError(kAVErrorFileFormatNotRecognized, "The movie's bytes are not a movie that can be opened", err);
        }
    } else {
        struct stat st {};
        // Checked first so that a missing file gets its own error code rather than the
        // unrecognized format one.
        if (::stat(path.c_str(), &st) != 0)
            return makeAVError(kAVErrorFileNotFound, "The file could not be found: " + path);
        int err = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
        if (err < 0)
            return ffError(kAVErrorFileFormatNotRecognized, "The file is not a movie that can be opened", err);
    }
    // From here the deleter closes everything, on the error return below too.
    FormatPtr fmt(raw);
    // Finding the stream info decodes each stream's first frame, which for a detailed key frame
    // costs as much as the decoder's own first frame.
    if (info == StreamInfo::FromHeaderWhenComplete && headerDescribesVideo(fmt.get()))
        return fmt;
    int err = avformat_find_stream_info(fmt.get(), nullptr);
    if (err < 0)
        return ffError(kAVErrorFileFormatNotRecognized, "The movie's streams could not be read", err);
    return fmt;
}

foundation::Result<CodecPtr> openDecoder(AVStream* stream, int threads) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return makeAVError(kAVErrorDecodeFailed, "No decoder for this media");
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx)
        return makeAVError(kAVErrorDecodeFailed, "Out of memory");
    int err = avcodec_parameters_to_context(ctx.get(), stream->codecpar);
    if (err < 0)
        return ffError(kAVErrorDecodeFailed, "Bad codec parameters", err);
    // Lets the decoder interpret packet timestamps. This and the thread settings must precede
    // avcodec_open2; a thread count of 0 lets FFmpeg choose.
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = threads;
    if (threads != 1)
        ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    err = avcodec_open2(ctx.get(), codec, nullptr);
    if (err < 0)
        return ffError(kAVErrorDecodeFailed, "The decoder could not be opened", err);
    return ctx;
}

}  // namespace av::detail
