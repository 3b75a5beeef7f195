#include "av/FrameSource.hpp"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <thread>

#include "av/detail/VideoDecoder.hpp"

namespace av {

using foundation::Result;

namespace {
// Frame threads per source decoder. Several decoders run at once (clips meeting in a transition,
// overlays); more threads than this add memory (each holds frames) and latency after each seek
// without decoding faster.
int decoderThreads() {
    static const int n = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    return n;
}

bool supported(PixelFormat f) {
    return f == PixelFormat::YUV420BiPlanarVideoRange || f == PixelFormat::BGRA32 || f == PixelFormat::RGBA32;
}
}  // namespace

struct CompositionFrameSource::Impl {
    MutableCompositionPtr composition;
    VideoCompositionPtr videoComposition;
    CustomVideoCompositorPtr compositor;
    RenderContextPtr renderContext;
    PixelFormat sourceFormat { PixelFormat::YUV420BiPlanarVideoRange };
    Size renderSize;
    Time frameDuration;
    struct TrackState {
        std::unique_ptr<detail::VideoDecoder> decoder;
    };
    std::map<int32_t, TrackState> tracks;
    std::mutex cancelLock;
    std::vector<std::weak_ptr<AsynchronousVideoCompositionRequest>> inFlight;
};

Result<std::unique_ptr<CompositionFrameSource>> CompositionFrameSource::make(const AssetPtr& asset, const VideoCompositionPtr& vcIn,
                                                                              Options options) {
    if (!asset)
        return makeAVError(kAVErrorInvalidParameter, "No asset");
    std::unique_ptr<CompositionFrameSource> src(new CompositionFrameSource());
    src->m_impl = std::make_unique<Impl>();
    Impl& m = *src->m_impl;
    m.composition = compositionForAsset(asset);
    m.videoComposition = vcIn;
    if (!m.videoComposition) {
        // No video composition: the first video track's frames, untransformed, at their size.
        m.videoComposition = VideoComposition::make();
        auto first = m.composition->firstTrackWithMediaType(MediaType::Video);
        Size s = options.renderSize;
        if ((s.width <= 0 || s.height <= 0) && first)
            s = first->naturalSize();
        m.videoComposition->setRenderSize(s);
        float fps = first ? first->nominalFrameRate() : 0;
        auto props = VideoComposition::makeWithPropertiesOfAsset(m.composition);
        m.videoComposition->setFrameDuration(fps > 0 ? props->frameDuration() : Time::make(1, 30));
    }
    m.renderSize = m.videoComposition->renderSize();
    if (m.renderSize.width <= 0 || m.renderSize.height <= 0)
        m.renderSize = options.renderSize;
    m.renderSize = { std::floor(m.renderSize.width), std::floor(m.renderSize.height) };
    if (m.renderSize.width < 1 || m.renderSize.height < 1)
        return makeAVError(kAVErrorInvalidParameter, "The render size is empty");
    m.frameDuration = m.videoComposition->frameDuration();
    if (!m.frameDuration.isNumeric() || m.frameDuration.value <= 0)
        m.frameDuration = Time::make(1, 30);
    const auto& factory = m.videoComposition->customVideoCompositorFactory();
    m.compositor = factory ? factory() : nullptr;
    if (!m.compositor)
        m.compositor = makeDefaultVideoCompositor();
    for (PixelFormat f : m.compositor->sourcePixelBufferAttributes().pixelFormats)
        if (supported(f)) {
            m.sourceFormat = f;
            break;
        }
    auto outFormats = m.compositor->requiredPixelBufferAttributesForRenderContext().pixelFormats;
    PixelFormat outFormat = PixelFormat::None;
    if (std::find(outFormats.begin(), outFormats.end(), options.outputFormat) != outFormats.end())
        outFormat = options.outputFormat;
    for (PixelFormat f : outFormats)
        if (outFormat == PixelFormat::None && supported(f))
            outFormat = f;
    if (outFormat == PixelFormat::None)
        outFormat = PixelFormat::YUV420BiPlanarVideoRange;
    m.renderContext = std::make_shared<VideoCompositionRenderContext>(m.renderSize, outFormat, m.videoComposition);
    m.compositor->renderContextChanged(m.renderContext);
    return src;
}

CompositionFrameSource::~CompositionFrameSource() = default;

Size CompositionFrameSource::renderSize() const { return m_impl->renderSize; }
Time CompositionFrameSource::frameDuration() const { return m_impl->frameDuration; }
PixelFormat CompositionFrameSource::outputPixelFormat() const { return m_impl->renderContext->pixelFormat(); }
int CompositionFrameSource::maximumConcurrentRequests() const { return m_impl->compositor->maximumConcurrentRequests(); }
const CustomVideoCompositorPtr& CompositionFrameSource::compositor() const { return m_impl->compositor; }

Result<SourceFrameSet> CompositionFrameSource::sourceFrames(const Time& t) {
    Impl& m = *m_impl;
    SourceFrameSet set;
    set.time = t;
    set.instruction = m.videoComposition->instructionForTime(t);
    std::vector<CompositionTrackPtr> tracks;
    std::vector<int32_t> required = set.instruction ? set.instruction->requiredSourceTrackIDs() : std::vector<int32_t> {};
    if (!required.empty()) {
        for (int32_t id : required)
            if (auto tr = m.composition->compositionTrack(id); tr && tr->mediaType() == MediaType::Video)
                tracks.push_back(tr);
    } else {
        tracks = m.composition->compositionTracksWithMediaType(MediaType::Video);
    }
    for (auto& track : tracks) {
        auto seg = track->segmentForTrackTime(t);
        PixelBufferPtr frame;
        Time frameTime = Time::invalid();
        if (seg && !seg->empty && seg->sourceTrack && !seg->sourceTrack->source().path.empty()) {
            const TrackSource& source = seg->sourceTrack->source();
            auto& state = m.tracks[track->trackID()];
            if (!state.decoder || state.decoder->path() != source.path || state.decoder->streamIndex() != source.streamIndex) {
                auto opened = detail::VideoDecoder::open(source, decoderThreads());
                if (!opened)
                    return opened.error();
                state.decoder = std::move(opened.value());
            }
            auto decoded = state.decoder->frameAt(seg->sourceTimeForTargetTime(t), m.sourceFormat);
            if (!decoded)
                return decoded.error();
            frame = decoded->buffer;
            frameTime = decoded->time;
        }
        set.frames.emplace_back(track->trackID(), std::move(frame));
        set.frameTimes.push_back(frameTime);
    }
    return set;
}

void CompositionFrameSource::compose(SourceFrameSet set, AsynchronousVideoCompositionRequest::Completion completion) {
    auto request = std::make_shared<AsynchronousVideoCompositionRequest>(set.time, set.instruction, m_impl->renderContext,
                                                                         std::move(set.frames), std::move(completion));
    {
        std::lock_guard lock(m_impl->cancelLock);
        auto& v = m_impl->inFlight;
        v.erase(std::remove_if(v.begin(), v.end(), [](auto& w) { return w.expired(); }), v.end());
        v.push_back(request);
    }
    m_impl->compositor->startVideoCompositionRequest(request);
}

void CompositionFrameSource::cancelAll() {
    std::vector<CompositionRequestPtr> live;
    {
        std::lock_guard lock(m_impl->cancelLock);
        for (auto& w : m_impl->inFlight)
            if (auto r = w.lock())
                live.push_back(r);
        m_impl->inFlight.clear();
    }
    for (auto& r : live)
        r->requestCancel();
    m_impl->compositor->cancelAllPendingVideoCompositionRequests();
}

Result<PixelBufferPtr> CompositionFrameSource::frameAtTime(const Time& t) { return composeAndWait(MNT_TRY(sourceFrames(t))); }

Result<PixelBufferPtr> CompositionFrameSource::composeAndWait(SourceFrameSet set) {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    RequestOutcome outcome = RequestOutcome::Pending;
    PixelBufferPtr frame;
    std::optional<Error> error;
    compose(std::move(set), [&](RequestOutcome o, PixelBufferPtr f, std::optional<Error> e) {
        std::lock_guard lock(mu);
        outcome = o;
        frame = std::move(f);
        error = std::move(e);
        done = true;
        cv.notify_all();
    });
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return done; });
    if (outcome == RequestOutcome::Composed)
        return frame;
    if (outcome == RequestOutcome::Cancelled)
        return makeAVError(kAVErrorOperationCancelled, "The frame request was cancelled");
    return error.value_or(makeAVError(kAVErrorUnknown, "The compositor could not compose the frame"));
}

}  // namespace av
