#pragma once
// Composition frame source: for each output time it finds each video track's segment, decodes
// the source frame shown at the mapped source time and calls the compositor (the custom one of
// the video composition, or the default one).
//
// Decoding is sequential: a track's decoder keeps reading forward while times advance and seeks
// (accurately: to the key frame before, then decoding up to the frame) only when a time jumps
// backward or far ahead. Frames are chosen by their timestamps (the frame whose presentation
// time is the latest one at or before the source time), so variable frame rate sources are exact.
#include <functional>
#include <map>
#include <memory>

#include "av/AudioMix.hpp"
#include "av/Composition.hpp"
#include "av/VideoComposition.hpp"

namespace av {

// The source frames for one output time, ready for a compositor request.
struct SourceFrameSet {
    Time time;
    InstructionPtr instruction;
    std::vector<std::pair<int32_t, PixelBufferPtr>> frames;  // trackID -> frame (null when none)
    std::vector<Time> frameTimes;                             // each frame's own source time
};

class CompositionFrameSource {
public:
    struct Options {
        // Output pixel format when the compositor names none (the default compositor's output).
        PixelFormat outputFormat { PixelFormat::YUV420BiPlanarVideoRange };
        // Output size when the video composition has none (the first video track's display size).
        Size renderSize;
        // For callers reading times in order (an export): the decoder of a track's next segment
        // is opened and brought to its first frame on a thread of its own ahead of time, so a
        // loop back to a source's start or a new clip does not stall the reader.
        bool prepareNextSegments { false };
        // Up to this many bytes of a track's decoded frames are kept when the track shows the
        // same source again later (a looped overlay), so each loop after the first is not
        // decoded again. 0: none kept.
        size_t repeatedSourceCacheBytes { 0 };
        // Decoders are opened on threads in the idle scheduling class, so their frame threads
        // take only cores nothing else wants (an export leaves the cores to its encoder, whose
        // frame threads stall each other whenever one waits for a core). Ended by
        // decodeAtNormalPriority().
        bool idleDecoding { false };
    };
    static foundation::Result<std::unique_ptr<CompositionFrameSource>> make(const AssetPtr& asset, const VideoCompositionPtr& videoComposition,
                                                                            Options options);
    static foundation::Result<std::unique_ptr<CompositionFrameSource>> make(const AssetPtr& asset, const VideoCompositionPtr& videoComposition) {
        return make(asset, videoComposition, Options {});
    }
    ~CompositionFrameSource();

    // Decodes the source frames for time t (not thread-safe: one caller at a time).
    foundation::Result<SourceFrameSet> sourceFrames(const Time& t);
    // With prepareNextSegments: starts opening the decoders that the frames at t need, each on a
    // thread of its own, so that they open while the caller sets up the rest (sourceFrames(t)
    // takes them). Not thread-safe with sourceFrames.
    void prepareFramesAt(const Time& t);
    // Ends idle decoding: decoders opened from now on run at the normal class, and each track's
    // idle decoder is replaced by one at its next frame (for a machine whose other work leaves
    // the idle ones no core). Thread-safe.
    void decodeAtNormalPriority();
    // Makes a request for the set and hands it to the compositor; completion runs once on the
    // thread that finishes the request. Thread-safe (several in flight).
    void compose(SourceFrameSet set, AsynchronousVideoCompositionRequest::Completion completion);
    // compose(), waiting for the compositor.
    foundation::Result<PixelBufferPtr> composeAndWait(SourceFrameSet set);
    // Both steps, waiting for the compositor: the composed frame at t.
    foundation::Result<PixelBufferPtr> frameAtTime(const Time& t);

    Size renderSize() const;
    Time frameDuration() const;
    PixelFormat outputPixelFormat() const;
    int maximumConcurrentRequests() const;
    const CustomVideoCompositorPtr& compositor() const;
    // Stops compositor work in flight (cancels pending requests).
    void cancelAll();

    struct Impl;

private:
    CompositionFrameSource() = default;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace av
