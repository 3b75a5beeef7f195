#pragma once
// Video composition: render size, frame duration and instructions over time ranges, each with
// layer instructions per track (transform and opacity, constant from a time or ramped over a
// range). A custom compositor draws every output frame from the source frames of the tracks.
//
// Threads: startVideoCompositionRequest may be called on several worker threads at once (the
// export keeps a few frames in flight); a compositor must be safe for that or say otherwise with
// maximumConcurrentRequests(). A request may be finished on any thread, before or after
// startVideoCompositionRequest returns, exactly once.
#include <array>
#include <atomic>
#include <optional>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "av/Asset.hpp"
#include "av/PixelBuffer.hpp"

namespace av {

// A value ramp: from `start` at range.start to `end` at range.end; a constant value set "at a time"
// is a ramp with start == end and an indefinite duration until the next ramp begins.
template <class T>
struct Ramp {
    TimeRange range;
    T start;
    T end;
};

class VideoCompositionLayerInstruction {
public:
    static std::shared_ptr<VideoCompositionLayerInstruction> make(int32_t trackID = 0);
    virtual ~VideoCompositionLayerInstruction() = default;

    int32_t trackID() const { return m_trackID; }
    void setTrackID(int32_t id) { m_trackID = id; }

    // The value holds from the time until the next ramp or value starts.
    void setTransform(const AffineTransform& t, const Time& atTime);
    void setTransformRamp(const AffineTransform& start, const AffineTransform& end, const TimeRange& range);
    void setOpacity(float opacity, const Time& atTime);
    void setOpacityRamp(float start, float end, const TimeRange& range);

    // The ramp in effect at time: its start and end values and its range (a constant value has an
    // indefinite or open-ended range). False when nothing is set at or before the time (then the
    // identity transform / opacity 1 apply, and start/end receive those).
    bool getTransformRamp(const Time& time, AffineTransform* start, AffineTransform* end = nullptr, TimeRange* range = nullptr) const;
    bool getOpacityRamp(const Time& time, float* start, float* end = nullptr, TimeRange* range = nullptr) const;
    // Interpolated values at time.
    AffineTransform transformAtTime(const Time& time) const;
    float opacityAtTime(const Time& time) const;

private:
    int32_t m_trackID { 0 };
    mutable std::mutex m_lock;
    std::vector<Ramp<AffineTransform>> m_transforms;  // sorted by start
    std::vector<Ramp<float>> m_opacities;
};

using LayerInstructionPtr = std::shared_ptr<VideoCompositionLayerInstruction>;

// One instruction: a time range and the layer instructions, the first on top. Subclass it to
// carry more (the compositor gets the instruction object back in each request).
class VideoCompositionInstruction {
public:
    static std::shared_ptr<VideoCompositionInstruction> make();
    virtual ~VideoCompositionInstruction() = default;

    TimeRange timeRange() const;
    void setTimeRange(const TimeRange& r);
    std::vector<LayerInstructionPtr> layerInstructions() const;
    void setLayerInstructions(std::vector<LayerInstructionPtr> list);
    // Tracks whose frames the compositor gets; empty = every video track of the composition.
    std::vector<int32_t> requiredSourceTrackIDs() const;
    void setRequiredSourceTrackIDs(std::vector<int32_t> ids);
    bool enablePostProcessing() const { return m_enablePostProcessing; }
    void setEnablePostProcessing(bool v) { m_enablePostProcessing = v; }
    // Background colour of the default compositor (RGBA 0..1), black by default.
    std::array<float, 4> backgroundColor() const { return m_background; }
    void setBackgroundColor(std::array<float, 4> c) { m_background = c; }

protected:
    VideoCompositionInstruction() = default;

private:
    mutable std::mutex m_lock;
    TimeRange m_timeRange;
    std::vector<LayerInstructionPtr> m_layers;
    std::vector<int32_t> m_required;
    bool m_enablePostProcessing { true };
    std::array<float, 4> m_background { 0, 0, 0, 1 };
};

using InstructionPtr = std::shared_ptr<VideoCompositionInstruction>;

class VideoComposition;

// Size and buffers of the output.
class VideoCompositionRenderContext {
public:
    Size size() const { return m_size; }
    float renderScale() const { return 1.0f; }
    AffineTransform renderTransform() const { return AffineTransform::identity(); }
    PixelFormat pixelFormat() const { return m_pool ? m_pool->format() : PixelFormat::None; }
    // A new output buffer of the render size from the context's pool; null when none can be made.
    PixelBufferPtr newPixelBuffer() const;
    std::shared_ptr<const VideoComposition> videoComposition() const { return m_videoComposition; }

    VideoCompositionRenderContext(Size size, PixelFormat format, std::shared_ptr<const VideoComposition> vc);

private:
    Size m_size;
    PixelBufferPoolPtr m_pool;
    std::shared_ptr<const VideoComposition> m_videoComposition;
};

using RenderContextPtr = std::shared_ptr<VideoCompositionRenderContext>;

enum class RequestOutcome { Pending, Composed, Failed, Cancelled };

class AsynchronousVideoCompositionRequest {
public:
    Time compositionTime() const { return m_time; }
    // The instruction whose range holds the time; null when no instruction covers it.
    const InstructionPtr& videoCompositionInstruction() const { return m_instruction; }
    const RenderContextPtr& renderContext() const { return m_renderContext; }
    std::vector<int32_t> sourceTrackIDs() const;
    // The current frame of a track (natural size, untransformed, in a source format the
    // compositor asked for), or null when the track shows nothing at this time.
    PixelBufferPtr sourceFrameByTrackID(int32_t trackID) const;

    void finishWithComposedVideoFrame(PixelBufferPtr frame);
    void finishWithError(std::optional<Error> error = std::nullopt);
    void finishCancelledRequest();
    // True once the pipeline no longer needs this frame (export cancelled); the compositor may
    // then finish it as cancelled early.
    bool isCancelled() const { return m_cancelRequested.load(); }

    // Built by the frame source.
    using Completion = std::function<void(RequestOutcome, PixelBufferPtr, std::optional<Error>)>;
    AsynchronousVideoCompositionRequest(Time t, InstructionPtr instruction, RenderContextPtr context,
                                        std::vector<std::pair<int32_t, PixelBufferPtr>> sources, Completion completion);
    void requestCancel() { m_cancelRequested = true; }
    RequestOutcome outcome() const { return m_outcome.load(); }

private:
    void finish(RequestOutcome outcome, PixelBufferPtr frame, std::optional<Error> error);
    Time m_time;
    InstructionPtr m_instruction;
    RenderContextPtr m_renderContext;
    std::vector<std::pair<int32_t, PixelBufferPtr>> m_sources;
    Completion m_completion;
    std::atomic<RequestOutcome> m_outcome { RequestOutcome::Pending };
    std::atomic<bool> m_cancelRequested { false };
};

using CompositionRequestPtr = std::shared_ptr<AsynchronousVideoCompositionRequest>;

// Pixel formats a compositor accepts (sources) or produces (output), first preferred.
struct PixelBufferAttributes {
    std::vector<PixelFormat> pixelFormats;
};

class CustomVideoCompositor {
public:
    virtual ~CustomVideoCompositor() = default;
    virtual PixelBufferAttributes sourcePixelBufferAttributes() = 0;
    virtual PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() = 0;
    virtual void renderContextChanged(const RenderContextPtr& newContext) = 0;
    virtual void startVideoCompositionRequest(const CompositionRequestPtr& request) = 0;
    virtual void cancelAllPendingVideoCompositionRequests() {}
    // How many requests may run at once (0: as many as the pipeline likes).
    virtual int maximumConcurrentRequests() const { return 0; }
};

using CustomVideoCompositorPtr = std::shared_ptr<CustomVideoCompositor>;
// The "compositor class": a factory that the frame source calls once per use of the composition.
using CustomVideoCompositorFactory = std::function<CustomVideoCompositorPtr()>;

class VideoComposition : public std::enable_shared_from_this<VideoComposition> {
public:
    static std::shared_ptr<VideoComposition> make();
    // Render size = the first video track's size after its transform, frame duration from its
    // nominal rate (30 fps when unknown), one instruction over the whole asset with one layer
    // instruction per video track carrying the track's preferred transform.
    static std::shared_ptr<VideoComposition> makeWithPropertiesOfAsset(const AssetPtr& asset);
    virtual ~VideoComposition() = default;

    Size renderSize() const { return m_renderSize; }
    void setRenderSize(Size s) { m_renderSize = s; }
    Time frameDuration() const { return m_frameDuration; }
    void setFrameDuration(Time t) { m_frameDuration = t; }
    std::vector<InstructionPtr> instructions() const;
    void setInstructions(std::vector<InstructionPtr> list);
    const CustomVideoCompositorFactory& customVideoCompositorFactory() const { return m_factory; }
    void setCustomVideoCompositorFactory(CustomVideoCompositorFactory f) { m_factory = std::move(f); }
    template <class C>
    void setCustomVideoCompositorClass() {
        m_factory = [] { return std::make_shared<C>(); };
    }

    // The instruction whose range holds t (the last one that does), or null.
    InstructionPtr instructionForTime(const Time& t) const;

protected:
    VideoComposition() = default;

private:
    Size m_renderSize;
    Time m_frameDuration { Time::make(1, 30) };
    mutable std::mutex m_lock;
    std::vector<InstructionPtr> m_instructions;
    CustomVideoCompositorFactory m_factory;
};

using VideoCompositionPtr = std::shared_ptr<VideoComposition>;

// The compositor used without a custom one: layers drawn bottom to top with their transforms and
// opacity; without layer instructions, the top track's frame scaled to fit the render size.
CustomVideoCompositorPtr makeDefaultVideoCompositor();

}  // namespace av
