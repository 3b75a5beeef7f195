#pragma once
// A timed sample: a decoded video frame (pixel buffer) or a run of PCM audio frames.
#include <memory>
#include <vector>

#include "av/Asset.hpp"
#include "av/PixelBuffer.hpp"

namespace av {

enum class SampleFormat { Int16, Float32 };

struct AudioFormat {
    int sampleRate { 0 };
    int channels { 0 };
    SampleFormat sampleFormat { SampleFormat::Int16 };  // interleaved
    int bytesPerFrame() const { return channels * (sampleFormat == SampleFormat::Int16 ? 2 : 4); }
};

struct SampleBuffer {
    MediaType mediaType { MediaType::Video };
    Time presentationTime;
    Time decodeTime;  // invalid for decoded samples
    Time duration;
    PixelBufferPtr imageBuffer;  // video
    AudioFormat audioFormat;     // audio
    std::vector<uint8_t> audioData;
    int64_t numSamples() const {
        if (mediaType == MediaType::Video)
            return imageBuffer ? 1 : 0;
        int bpf = audioFormat.bytesPerFrame();
        return bpf > 0 ? static_cast<int64_t>(audioData.size()) / bpf : 0;
    }
};

using SampleBufferPtr = std::shared_ptr<SampleBuffer>;

}  // namespace av
