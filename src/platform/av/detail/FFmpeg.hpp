#pragma once
// Small helpers over the FFmpeg C API: owning pointers, error texts and exact time conversions.
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "av/Asset.hpp"

namespace av::detail {

struct FormatCloser {
    void operator()(AVFormatContext* c) const;
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;

inline FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }

std::string errorText(int err);
Error ffError(long code, const std::string& what, int err);

// pts in time base -> exact Time.
Time timeFromPts(int64_t pts, AVRational tb);
// Time -> pts in time base, rounded toward negative infinity (so a frame's own time maps to it).
int64_t ptsFromTimeFloor(const Time& t, AVRational tb);
// Rounded to nearest.
int64_t ptsFromTimeRound(const Time& t, AVRational tb);

// How much of a file openInput reads before it returns.
enum class StreamInfo {
    Found,  // the streams' parameters found by reading and decoding their first packets
    // A QuickTime or MPEG-4 file whose header gives every video stream's codec and size is
    // returned as its header describes it, without decoding (a decoder of its own reads the
    // rest); any other file is read as with Found.
    FromHeaderWhenComplete,
};
// Opens a file for reading (demuxer probed, stream info found); with bytes, reads them through
// a custom I/O context that the returned context owns.
foundation::Result<FormatPtr> openInput(const std::string& path, const ByteSourcePtr& bytes = nullptr, StreamInfo info = StreamInfo::Found);
inline foundation::Result<FormatPtr> openInput(const TrackSource& source, StreamInfo info = StreamInfo::Found) {
    return openInput(source.path, source.bytes, info);
}
// A decoder for a stream, multithreaded when threads != 1.
foundation::Result<CodecPtr> openDecoder(AVStream* stream, int threads = 0);

}  // namespace av::detail
