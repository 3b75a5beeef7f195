/*
 * Stores the ramps, instructions and settings of a video composition, finds what applies at a
 * given time, and takes each frame request to a single result. A layer query picks the last ramp
 * that starts by the time and interpolates inside it; the composition picks an instruction by its
 * time range. Ramp lists, instruction fields and the instruction list are guarded by a mutex in
 * their own object, and the list getters return copies, so callers iterate without a lock. A
 * request uses an atomic outcome instead: the first finishing call wins and runs the completion.
 */
#include "av/VideoComposition.hpp"

#include <algorithm>

#include "av/Composition.hpp"
#include "av/detail/RampList.hpp"

namespace av {

using detail::insertByStart;
using foundation::compare;

namespace {
// A value set at a time is a ramp of invalid duration: it holds until the next ramp.
template <class T>
double rampFraction(const Ramp<T>& r, const Time& t) {
    // A constant has no numeric duration, and a zero-length ramp would divide by zero below. Both
    // give 1, the end value; for a constant start and end are equal anyway.
    if (!r.range.duration.isNumeric() || r.range.duration.value == 0)
        return 1;
    double d = r.range.duration.seconds();
    // A ramp starting at 2 s and lasting 4 s gives 0.25 at 3 s. At 10 s the raw result is 2,
    // clamped to 1, so a finished ramp keeps its end value until another one starts.
    double x = (t - r.range.start).seconds() / d;
    return std::clamp(x, 0.0, 1.0);
}
}  // namespace

std::shared_ptr<VideoCompositionLayerInstruction> VideoCompositionLayerInstruction::make(int32_t trackID) {
    auto l = std::make_shared<VideoCompositionLayerInstruction>();
    l->m_trackID = trackID;
    return l;
}

void VideoCompositionLayerInstruction::setTransform(const AffineTransform& t, const Time& atTime) {
    std::lock_guard lock(m_lock);
    // The same value goes in as start and end, so interpolation yields it at whatever fraction.
    insertByStart(m_transforms, { TimeRange::make(atTime, Time::invalid()), t, t });
}

void VideoCompositionLayerInstruction::setTransformRamp(const AffineTransform& s, const AffineTransform& e, const TimeRange& range) {
    std::lock_guard lock(m_lock);
    insertByStart(m_transforms, { range, s, e });
}

void VideoCompositionLayerInstruction::setOpacity(float o, const Time& atTime) {
    std::lock_guard lock(m_lock);
    insertByStart(m_opacities, { TimeRange::make(atTime, Time::invalid()), o, o });
}

void VideoCompositionLayerInstruction::setOpacityRamp(float s, float e, const TimeRange& range) {
    std::lock_guard lock(m_lock);
    insertByStart(m_opacities, { range, s, e });
}

bool VideoCompositionLayerInstruction::getTransformRamp(const Time& time, AffineTransform* start, AffineTransform* end, TimeRange* range) const {
    std::lock_guard lock(m_lock);
    // The result points into the vector, and an insertion may move the elements, so the lock has
    // to be held until the last use of r.
    const auto* r = detail::lastStartingBy(m_transforms, time);
    if (!detail::readRampValues(r, AffineTransform::identity(), start, end))
        return false;
    // The stored duration of a constant is invalid, so callers get an endless range from its start
    // instead.
    if (range)
        *range = r->range.duration.isValid() ? r->range : TimeRange::make(r->range.start, Time::positiveInfinity());
    return true;
}

bool VideoCompositionLayerInstruction::getOpacityRamp(const Time& time, float* start, float* end, TimeRange* range) const {
    std::lock_guard lock(m_lock);
    const auto* r = detail::lastStartingBy(m_opacities, time);
    if (!detail::readRampValues(r, 1.0f, start, end))
        return false;
    if (range)
        *range = r->range.duration.isValid() ? r->range : TimeRange::make(r->range.start, Time::positiveInfinity());
    return true;
}

AffineTransform VideoCompositionLayerInstruction::transformAtTime(const Time& time) const {
    std::lock_guard lock(m_lock);
    const auto* r = detail::lastStartingBy(m_transforms, time);
    if (!r)
        return AffineTransform::identity();
    double f = rampFraction(*r, time);
    auto mix = [f](double a, double b) { return a + (b - a) * f; };
    const auto &s = r->start, &e = r->end;
    // The six entries are mixed independently: a tx going from 0 to 100 is 25 at fraction 0.25,
    // whatever the other entries do.
    return { mix(s.a, e.a), mix(s.b, e.b), mix(s.c, e.c), mix(s.d, e.d), mix(s.tx, e.tx), mix(s.ty, e.ty) };
}

float VideoCompositionLayerInstruction::opacityAtTime(const Time& time) const {
    std::lock_guard lock(m_lock);
    const auto* r = detail::lastStartingBy(m_opacities, time);
    if (!r)
        return 1;
    double f = rampFraction(*r, time);
    // Fading from 1 to 0 gives 0.75 at fraction 0.25.
    return static_cast<float>(r->start + (r->end - r->start) * f);
}

// --- instruction ---

std::shared_ptr<VideoCompositionInstruction> VideoCompositionInstruction::make() {
    // The constructor is protected, so std::make_shared cannot call it; a static member can use
    // new directly.
    return std::shared_ptr<VideoCompositionInstruction>(new VideoCompositionInstruction());
}
TimeRange VideoCompositionInstruction::timeRange() const {
    std::lock_guard lock(m_lock);
    return m_timeRange;
}
void VideoCompositionInstruction::setTimeRange(const TimeRange& r) {
    std::lock_guard lock(m_lock);
    m_timeRange = r;
}
std::vector<LayerInstructionPtr> VideoCompositionInstruction::layerInstructions() const {
    std::lock_guard lock(m_lock);
    // Only the list is copied. The layer instructions in it are shared, so changing one also
    // affects this instruction.
    return m_layers;
}
void VideoCompositionInstruction::setLayerInstructions(std::vector<LayerInstructionPtr> list) {
    std::lock_guard lock(m_lock);
    m_layers = std::move(list);
}
std::vector<int32_t> VideoCompositionInstruction::requiredSourceTrackIDs() const {
    std::lock_guard lock(m_lock);
    return m_required;
}
void VideoCompositionInstruction::setRequiredSourceTrackIDs(std::vector<int32_t> ids) {
    std::lock_guard lock(m_lock);
    m_required = std::move(ids);
}

// --- render context and requests ---

VideoCompositionRenderContext::VideoCompositionRenderContext(Size size, PixelFormat format, std::shared_ptr<const VideoComposition> vc)
    : m_size(size), m_videoComposition(std::move(vc)) {
    int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    // Without a positive size and a real format there is no pool; pixelFormat() then reports None
    // and newPixelBuffer() returns null.
    if (w > 0 && h > 0 && format != PixelFormat::None)
        // An export keeps up to 32 composed frames ahead of its encoder: every one of them goes
        // back to the pool, so new frames need no fresh memory (which costs page faults).
        m_pool = PixelBufferPool::create(format, w, h, 40);
}

PixelBufferPtr VideoCompositionRenderContext::newPixelBuffer() const { return m_pool ? m_pool->makeBuffer() : nullptr; }

AsynchronousVideoCompositionRequest::AsynchronousVideoCompositionRequest(Time t, InstructionPtr instruction, RenderContextPtr context,
                                                                         std::vector<std::pair<int32_t, PixelBufferPtr>> sources,
                                                                         Completion completion)
    : m_time(t), m_instruction(std::move(instruction)), m_renderContext(std::move(context)), m_sources(std::move(sources)),
      m_completion(std::move(completion)) {}

std::vector<int32_t> AsynchronousVideoCompositionRequest::sourceTrackIDs() const {
    std::vector<int32_t> ids;
    for (auto& [id, _] : m_sources)
        ids.push_back(id);
    return ids;
}

// Null also comes back once the request is finished, because finish() empties the sources. A
// compositor must fetch its frames before that.
PixelBufferPtr AsynchronousVideoCompositionRequest::sourceFrameByTrackID(int32_t trackID) const {
    for (auto& [id, frame] : m_sources)
        if (id == trackID)
            return frame;
    return nullptr;
}

void AsynchronousVideoCompositionRequest::finish(RequestOutcome outcome, PixelBufferPtr frame, std::optional<Error> error) {
    RequestOutcome expected = RequestOutcome::Pending;
    // The exchange succeeds only while the outcome is Pending, so of several threads finishing at
    // once a single one goes on to touch the completion and the sources.
    if (!m_outcome.compare_exchange_strong(expected, outcome))
        return;  // finished already: later calls are ignored
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    // Dropping the source frames before the callback releases these references even if someone
    // keeps the finished request alive.
    m_sources.clear();
    if (completion)
        completion(outcome, std::move(frame), std::move(error));
}

void AsynchronousVideoCompositionRequest::finishWithComposedVideoFrame(PixelBufferPtr frame) {
    // A missing frame turns into a failure, so a Composed outcome from here carries a buffer.
    if (!frame) {
        finish(RequestOutcome::Failed, nullptr, makeAVError(kAVErrorInvalidParameter, "No composed frame"));
        return;
    }
    finish(RequestOutcome::Composed, std::move(frame), std::nullopt);
}

void AsynchronousVideoCompositionRequest::finishWithError(std::optional<Error> error) { finish(RequestOutcome::Failed, nullptr, std::move(error)); }

void AsynchronousVideoCompositionRequest::finishCancelledRequest() { finish(RequestOutcome::Cancelled, nullptr, std::nullopt); }

// --- video composition ---

std::shared_ptr<VideoComposition> VideoComposition::make() { return std::shared_ptr<VideoComposition>(new VideoComposition()); }

std::shared_ptr<VideoComposition> VideoComposition::makeWithPropertiesOfAsset(const AssetPtr& asset) {
    auto vc = make();
    // Without an asset the result keeps its defaults: 1/30 s frames and no instructions.
    if (!asset)
        return vc;
    auto videos = asset->tracksWithMediaType(MediaType::Video);
    if (!videos.empty()) {
        Size s = foundation::applyTransform(videos.front()->naturalSize(), videos.front()->preferredTransform());
        // A rotation can make a side negative: 1920x1080 turned by 90 degrees may come out as
        // -1080x1920, which becomes 1080x1920.
        vc->setRenderSize({ std::abs(s.width), std::abs(s.height) });
        float fps = videos.front()->nominalFrameRate();
        if (fps > 0) {
            // Common rates exactly (29.97 -> 1001/30000), others to the millisecond.
            double r = fps;
            // 29.97 rounds to 30; it is 0.03 away from 30 but matches 30000/1001, so the duration
            // is 1001/30000. 25 matches directly and gives 1/25. 12.5 rounds to 13, matches
            // neither test and becomes 0.08 s in units of 1/600000.
            int rounded = static_cast<int>(r + 0.5);
            if (std::abs(r - rounded) < 0.01)
                vc->setFrameDuration(Time::make(1, rounded));
            else if (std::abs(r - rounded * 1000.0 / 1001.0) < 0.01)
                vc->setFrameDuration(Time::make(1001, rounded * 1000));
            else
                vc->setFrameDuration(Time::makeWithSeconds(1.0 / r, 600000));
        }
    }
    auto instruction = VideoCompositionInstruction::make();
    instruction->setTimeRange(TimeRange::make(Time::zero(), asset->duration()));
    std::vector<LayerInstructionPtr> layers;
    for (auto& t : videos) {
        auto l = VideoCompositionLayerInstruction::make(t->trackID());
        l->setTransform(t->preferredTransform(), Time::zero());
        layers.push_back(l);
    }
    instruction->setLayerInstructions(layers);
    vc->setInstructions({ instruction });
    return vc;
}

std::vector<InstructionPtr> VideoComposition::instructions() const {
    std::lock_guard lock(m_lock);
    return m_instructions;
}

void VideoComposition::setInstructions(std::vector<InstructionPtr> list) {
    std::lock_guard lock(m_lock);
    m_instructions = std::move(list);
}

InstructionPtr VideoComposition::instructionForTime(const Time& t) const {
    // timeRange() takes the instruction's own lock while this one is held. Code holding an
    // instruction's lock must therefore not call into the composition.
    std::lock_guard lock(m_lock);
    InstructionPtr found;
    // The loop runs on after a match, so where ranges overlap the later list entry wins.
    for (auto& i : m_instructions) {
        TimeRange r = i->timeRange();
        if (r.containsTime(t))
            found = i;
    }
    // The very end of the last instruction still shows its content.
    if (!found && !m_instructions.empty()) {
        // Last means last in the list, not the latest end time. Only an exact match with its end
        // counts; a time beyond it still gives null.
        auto& last = m_instructions.back();
        if (compare(last->timeRange().end(), t) == 0)
            found = last;
    }
    return found;
}

}  // namespace av
