#pragma once
// Decodes one video stream of a file. frameAt(t) gives the frame shown at source time t (the
// latest frame whose timestamp is at or before t; the first frame for earlier times, the last
// one after the end), reading forward while times advance and seeking only on jumps.
#include <memory>

#include "av/PixelBuffer.hpp"
#include "av/detail/FFmpeg.hpp"

namespace av::detail {

AVPixelFormat toAVPixelFormat(PixelFormat f);

class VideoDecoder {
public:
    static foundation::Result<std::unique_ptr<VideoDecoder>> open(const TrackSource& source, int threads = 0);
    ~VideoDecoder();

    struct Frame {
        PixelBufferPtr buffer;
        Time time;
        Time duration;
    };
    foundation::Result<Frame> frameAt(const Time& t, PixelFormat format);
    // Frames in presentation order from the start (or from seekForSequential); buffer null at the end.
    foundation::Result<Frame> nextFrame(PixelFormat format);
    // Positions the sequential reader so that the next frame is the one shown at t.
    foundation::Status seekForSequential(const Time& t);
    AVRational timeBase() const;
    int64_t seeks() const { return m_seeks; }
    const std::string& path() const { return m_path; }
    int streamIndex() const { return m_stream; }

private:
    VideoDecoder() = default;
    foundation::Result<bool> decodeOne(FramePtr& out);  // false at the end
    foundation::Status seekTo(int64_t pts);
    PixelBufferPtr convert(const AVFrame* f, PixelFormat format);
    int64_t framePts(const AVFrame* f) const;
    Time frameDuration(const AVFrame* f, const AVFrame* next) const;

    std::string m_path;
    FormatPtr m_fmt;
    CodecPtr m_codec;
    int m_stream { -1 };
    PacketPtr m_pkt;
    bool m_inputEnded { false };
    bool m_eof { false };
    FramePtr m_cur, m_peek;
    PixelBufferPtr m_curBuffer;
    PixelFormat m_curFormat { PixelFormat::None };
    PixelBufferPoolPtr m_pool;
    SwsPtr m_sws;
    int64_t m_seeks { 0 };
    int64_t m_lastDelta { 0 };
    bool m_sequentialPrimed { false };
};

}  // namespace av::detail
