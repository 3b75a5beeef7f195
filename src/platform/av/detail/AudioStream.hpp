#pragma once
// Decoded, resampled audio of one stream from a source time on, as interleaved float frames.
// A rate factor r plays the source r times slower (varispeed: the pitch follows).
#include <deque>
#include <memory>
#include <vector>

#include "av/detail/FFmpeg.hpp"

namespace av::detail {

class AudioStream {
public:
    static foundation::Result<std::unique_ptr<AudioStream>> open(const TrackSource& source, const Time& startTime, int outRate,
                                                                 int outChannels, double slowdown = 1.0);
    ~AudioStream();
    // Up to n frames into out; fewer only at the end of the stream. Returns the count.
    foundation::Result<int64_t> read(float* out, int64_t n);
    int sourceSampleRate() const;
    int sourceChannels() const;

private:
    AudioStream() = default;
    foundation::Result<bool> decodeMore();
    FormatPtr m_fmt;
    CodecPtr m_codec;
    SwrPtr m_swr;
    PacketPtr m_pkt;
    FramePtr m_frame;
    int m_stream { -1 };
    int m_outChannels { 2 };
    int m_swrOutRate { 0 };
    int64_t m_startPts { 0 };  // in the stream's time base
    bool m_inputEnded { false };
    bool m_eof { false };
    bool m_flushed { false };
    std::vector<float> m_buffer;
    size_t m_readPos { 0 };
};

}  // namespace av::detail
