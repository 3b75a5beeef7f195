#include "av/detail/FFmpeg.hpp"

#include <sys/stat.h>

namespace av::detail {

namespace {
// The libraries log to stderr; only errors are worth it.
struct QuietLogs {
    QuietLogs() { av_log_set_level(AV_LOG_ERROR); }
} g_quietLogs;
}  // namespace

std::string errorText(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = { 0 };
    av_strerror(err, buf, sizeof buf);
    return buf;
}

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
    __int128 v = static_cast<__int128>(pts) * tb.num;
    if (v > INT64_MAX || v < INT64_MIN)
        return Time::invalid();
    return Time::make(static_cast<int64_t>(v), tb.den);
}

static __int128 floorDiv(__int128 a, __int128 b) {
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int64_t ptsFromTimeFloor(const Time& t, AVRational tb) {
    if (!t.isNumeric() || t.timescale <= 0)
        return AV_NOPTS_VALUE;
    __int128 num = static_cast<__int128>(t.value) * tb.den;
    __int128 den = static_cast<__int128>(t.timescale) * tb.num;
    return static_cast<int64_t>(floorDiv(num, den));
}

int64_t ptsFromTimeRound(const Time& t, AVRational tb) {
    if (!t.isNumeric() || t.timescale <= 0)
        return AV_NOPTS_VALUE;
    __int128 num = static_cast<__int128>(t.value) * tb.den * 2;
    __int128 den = static_cast<__int128>(t.timescale) * tb.num;
    return static_cast<int64_t>(floorDiv(num + den, den * 2));
}

foundation::Result<FormatPtr> openInput(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return makeAVError(kAVErrorFileNotFound, "The file could not be found: " + path);
    AVFormatContext* raw = nullptr;
    int err = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (err < 0)
        return ffError(kAVErrorFileFormatNotRecognized, "The file is not a movie that can be opened", err);
    FormatPtr fmt(raw);
    err = avformat_find_stream_info(fmt.get(), nullptr);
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
