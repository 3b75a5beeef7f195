/*
 * Turns an asset and an optional video composition into composed frames, one time at a time. A
 * request first gathers the decoded source frame of each video track the instruction needs, then
 * hands the set to the compositor, which answers through a completion. Gathering keeps state per
 * track (an open decoder, one being prepared on its own thread, and frames kept for sources shown
 * repeatedly), and that state has no lock, so calls that gather or prepare frames must not
 * overlap. Composing touches none of it and can run beside the gathering; only the list of
 * requests in flight is guarded by a mutex.
 */
#include "av/FrameSource.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>

#include "av/detail/VideoDecoder.hpp"
#include "foundation/Dispatch.hpp"

namespace av {

using foundation::Result;

namespace {
// Frame threads per source decoder. Several decoders run at once (clips meeting in a transition,
// overlays); more threads than this add memory (each holds frames) and latency after each seek
// without decoding faster.
int decoderThreads() {
    // hardware_concurrency may return 0 when the count is unknown, which max turns into 1; a
    // machine with 64 cores gets 8. The value is worked out once, on the first call.
    static const int n = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    return n;
}

// The formats the source picks of its own accord from a compositor's list. An output format asked
// for by the caller is not tested against this, only against the compositor's list.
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
    // A decoder opened and brought to the first frame of a segment on a thread of its own.
    struct PreparedDecoder {
        TrackSource source;
        Time segmentStart;
        std::thread thread;
        std::mutex lock;
        std::condition_variable ready;
        // Fixed before the thread starts, so it can be read without the lock, unlike done, idle
        // and decoder, which the thread writes under it.
        bool idleRequested { false };  // to be opened in the idle class
        bool done { false };
        bool idle { false };  // opened in the idle class
        std::unique_ptr<detail::VideoDecoder> decoder;
        // The thread writes into this object through a raw pointer, so it must have ended before
        // the fields go. The join can therefore block for as long as opening and the first frame
        // take; callers that cannot afford that pass the object to retire instead.
        ~PreparedDecoder() {
            if (thread.joinable())
                thread.join();
        }
        // The decoder once made; null when it failed (the caller then opens its own, which reports
        // the failure) or when idle decoding ended before an idle one was made (it may get no core).
        std::unique_ptr<detail::VideoDecoder> take(const std::atomic<bool>& idleDecoding) {
            // Nothing signals the condition when idle decoding is switched off, so the wait wakes
            // every 50 ms to look at the flag. A decoder not requested as idle is waited for
            // however long it takes. The decoder is moved out, so a second call would return null.
            std::unique_lock l(lock);
            while (!ready.wait_for(l, std::chrono::milliseconds(50), [&] { return done; }))
                if (idleRequested && !idleDecoding)
                    return nullptr;
            return std::move(decoder);
        }
        // Stays true even when the decoder has been finished meanwhile: its frame threads were
        // started for the idle class, so it is not wanted for work at normal priority.
        bool abandoned(const std::atomic<bool>& idleDecoding) const { return idleRequested && !idleDecoding; }
    };
    // A decoded frame of a source the track shows more than once, for [time, end) in the
    // source's time.
    struct KeptFrame {
        Time time, end;
        PixelBufferPtr buffer;
    };
    // What one track carries from one call to the next. The kept frames all belong to the single
    // source named by keptPath and keptStream, and at most one decoder is being prepared at a
    // time.
    struct TrackState {
        std::unique_ptr<detail::VideoDecoder> decoder;
        // Whether the decoder really was opened in the idle class, not merely asked to be; it
        // decides whether the decoder is dropped once idle decoding ends.
        bool decoderIdle { false };
        std::unique_ptr<PreparedDecoder> prepared;
        bool scanned { false };
        std::vector<TrackSource> repeatedSources;  // shown by more than one segment
        std::string keptPath;
        int keptStream { -1 };
        std::vector<KeptFrame> kept;  // in time order
        const KeptFrame* keptFrameAt(const TrackSource& source, const Time& t) const;
        void keep(const TrackSource& source, const detail::VideoDecoder::Frame& frame, size_t& budget);
    };
    bool prepareNextSegments { false };
    // Atomic because preparing threads' waiters poll it while another thread may clear it.
    std::atomic<bool> idleDecoding { false };
    // One budget in bytes for all tracks together: it falls by the size of each kept buffer and
    // rises again when a track moves on to another repeated source. Starting at 0 turns keeping
    // off.
    size_t keptBytesLeft { 0 };
    std::map<int32_t, TrackState> tracks;

    // Starts making a decoder shown `first` (source time) at the segment starting at `segmentStart`.
    std::unique_ptr<PreparedDecoder> startDecoder(const TrackSource& source, const Time& segmentStart, const Time& first);
    // Assigning over a decoder still being prepared would destroy it and wait for its thread, so
    // callers check first that state.prepared is null.
    void prepare(TrackState& state, const TrackSource& source, const Time& segmentStart, const Time& first) {
        state.prepared = startDecoder(source, segmentStart, first);
    }
    // The track's decoder for the source, at `at`.
    foundation::Status openDecoder(TrackState& state, const TrackSource& source, const Time& at);
    // Within a lead of the segment's end, prepares the next segment's decoder when it needs one.
    void prepareAfter(TrackState& state, const CompositionTrack& track, const CompositionTrackSegment& seg, const Time& t);
    // The video tracks whose frames the instruction needs (every video track when it names none).
    std::vector<CompositionTrackPtr> tracksFor(const InstructionPtr& instruction) const;
    // Tracks that need a new decoder at t open theirs side by side.
    void prepareTracksAt(const std::vector<CompositionTrackPtr>& tracks, const Time& t);
    std::mutex cancelLock;
    // Weak, so that the list does not keep finished requests and their frames alive; dead entries
    // are swept out on the next compose.
    std::vector<std::weak_ptr<AsynchronousVideoCompositionRequest>> inFlight;
};

// Settles sizes, frame duration and formats in that order, since the render context needs all of
// them, and tells the compositor about the context before any request can reach it.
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
        // Both sides must be positive for the caller's size to count; a size of 1280 x 0 falls
        // back to the track's natural size.
        if ((s.width <= 0 || s.height <= 0) && first)
            s = first->naturalSize();
        m.videoComposition->setRenderSize(s);
        float fps = first ? first->nominalFrameRate() : 0;
        auto props = VideoComposition::makeWithPropertiesOfAsset(m.composition);
        m.videoComposition->setFrameDuration(fps > 0 ? props->frameDuration() : Time::make(1, 30));
    }
    m.renderSize = m.videoComposition->renderSize();
    // Reached mainly when a given video composition has no render size of its own; its size wins
    // whenever both sides are positive.
    if (m.renderSize.width <= 0 || m.renderSize.height <= 0)
        m.renderSize = options.renderSize;
    // Floored before the check, so a side of 0.5 becomes 0 and is refused, while 719.8 becomes
    // 719.
    m.renderSize = { std::floor(m.renderSize.width), std::floor(m.renderSize.height) };
    if (m.renderSize.width < 1 || m.renderSize.height < 1)
        return makeAVError(kAVErrorInvalidParameter, "The render size is empty");
    m.frameDuration = m.videoComposition->frameDuration();
    if (!m.frameDuration.isNumeric() || m.frameDuration.value <= 0)
        m.frameDuration = Time::make(1, 30);
    const auto& factory = m.videoComposition->customVideoCompositorFactory();
    // Both a missing factory and a factory that returns null lead to the default compositor.
    m.compositor = factory ? factory() : nullptr;
    if (!m.compositor)
        m.compositor = makeDefaultVideoCompositor();
    // The compositor's list is in order of preference here: the first supported entry wins. With
    // no match, sourceFormat keeps its initial bi-planar 4:2:0 value.
    for (PixelFormat f : m.compositor->sourcePixelBufferAttributes().pixelFormats)
        if (supported(f)) {
            m.sourceFormat = f;
            break;
        }
    auto outFormats = m.compositor->requiredPixelBufferAttributesForRenderContext().pixelFormats;
    PixelFormat outFormat = PixelFormat::None;
    // The caller's format is taken only if the compositor lists it; otherwise the first supported
    // entry is used, and bi-planar 4:2:0 when there is none.
    if (std::find(outFormats.begin(), outFormats.end(), options.outputFormat) != outFormats.end())
        outFormat = options.outputFormat;
    for (PixelFormat f : outFormats)
        if (outFormat == PixelFormat::None && supported(f))
            outFormat = f;
    if (outFormat == PixelFormat::None)
        outFormat = PixelFormat::YUV420BiPlanarVideoRange;
    m.prepareNextSegments = options.prepareNextSegments;
    m.idleDecoding = options.idleDecoding;
    m.keptBytesLeft = options.repeatedSourceCacheBytes;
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

namespace {
// Drops a decoder (or one being opened) on a shared worker: its frame threads finish what they
// are doing first, which may take long for a thread in the idle class.
template <typename T>
void retire(std::unique_ptr<T> decoder) {
    // A closure holding a unique_ptr could not be copied, hence the shared one. The caller's own
    // pointer is already empty at this point, so the track can be given a new decoder at once.
    std::shared_ptr<T> kept(std::move(decoder));
    foundation::dispatch::globalQueue(foundation::dispatch::Priority::Background)->async([kept] {});
}

bool sameSource(const TrackSource& a, const TrackSource& b) { return a.path == b.path && a.streamIndex == b.streamIndex; }

// The sources a track shows in more than one segment.
std::vector<TrackSource> repeatedSources(const CompositionTrack& track) {
    // For segments showing A, B, A, A, seen becomes A, B and repeated becomes just A: the third
    // segment adds it and the fourth finds it there. Empty segments are passed over.
    std::vector<TrackSource> seen, repeated;
    for (auto& seg : track.segments()) {
        if (seg.empty || !seg.sourceTrack)
            continue;
        const TrackSource& source = seg.sourceTrack->source();
        auto has = [&](const std::vector<TrackSource>& list) {
            return std::any_of(list.begin(), list.end(), [&](const TrackSource& x) { return sameSource(x, source); });
        };
        if (!has(seen))
            seen.push_back(source);
        else if (!has(repeated))
            repeated.push_back(source);
    }
    return repeated;
}
}  // namespace

const CompositionFrameSource::Impl::KeptFrame* CompositionFrameSource::Impl::TrackState::keptFrameAt(const TrackSource& source,
                                                                                                    const Time& t) const {
    if (kept.empty() || keptPath != source.path || keptStream != source.streamIndex)
        return nullptr;
    // Finds the first frame starting after t; the one before it is the only candidate. With frames
    // at [0, 1/30) and [1/30, 2/30), t = 0.05 s gives the second.
    auto it = std::upper_bound(kept.begin(), kept.end(), t, [](const Time& x, const KeptFrame& f) { return compare(x, f.time) < 0; });
    if (it == kept.begin())
        return nullptr;
    --it;
    // The candidate may have ended before t, as kept frames can have gaps between them; then the
    // caller has to decode.
    return compare(t, it->end) < 0 ? &*it : nullptr;
}

void CompositionFrameSource::Impl::TrackState::keep(const TrackSource& source, const detail::VideoDecoder::Frame& frame, size_t& budget) {
    // Frames without a buffer, a numeric time or a positive duration are refused, since their
    // interval could never answer a lookup.
    bool repeated = std::any_of(repeatedSources.begin(), repeatedSources.end(), [&](const TrackSource& r) { return sameSource(r, source); });
    if (!repeated || !frame.buffer || !frame.time.isNumeric() || !frame.duration.isNumeric() || compare(frame.duration, Time::zero()) <= 0)
        return;
    // The bytes are given back before the list is cleared, otherwise the shared budget would
    // shrink with every change of source.
    if (keptPath != source.path || keptStream != source.streamIndex) {
        // One source kept a track: the one it shows now.
        for (auto& f : kept)
            budget += f.buffer->byteSize();
        kept.clear();
        keptPath = source.path;
        keptStream = source.streamIndex;
    }
    // Nothing is evicted to make room. With 10 MB left and frames of 3 MB, three are kept and the
    // fourth is refused, and will be decoded again each time it is shown.
    if (frame.buffer->byteSize() > budget)
        return;
    // Inserting at the upper bound keeps the list sorted, which keptFrameAt's binary search relies
    // on. A frame with the same start time sits just before that point, so this one check stops a
    // frame from being stored, and charged to the budget, twice.
    auto it = std::upper_bound(kept.begin(), kept.end(), frame.time, [](const Time& x, const KeptFrame& f) { return compare(x, f.time) < 0; });
    if (it != kept.begin() && compare(std::prev(it)->time, frame.time) == 0)
        return;
    kept.insert(it, KeptFrame { frame.time, frame.time + frame.duration, frame.buffer });
    budget -= frame.buffer->byteSize();
}

// Within this much of a segment's end, the next segment's decoder is made ready: more than the
// few tenths of a second a frame-threaded decoder takes to give its first frame at the reader's
// pace (an export reads several times faster than real time).
constexpr double kPrepareLeadSeconds = 2.0;

void CompositionFrameSource::Impl::prepareAfter(TrackState& state, const CompositionTrack& track, const CompositionTrackSegment& seg,
                                                const Time& t) {
    // Without an open decoder there is nothing to run ahead of, and a decoder already in
    // preparation must not be replaced.
    if (state.prepared || !state.decoder)
        return;
    const Time end = seg.target.end();
    // For a segment ending at 10 s, a call at 7.9 s returns here with 2.1 s left, and one at 8 s
    // goes on to prepare.
    if ((end - t).seconds() > kPrepareLeadSeconds)
        return;
    // Segments hold their start but not their end, so looking up this segment's end time yields
    // the one that follows.
    auto next = track.segmentForTrackTime(end);
    if (!next || next->empty || !next->sourceTrack)
        return;
    const TrackSource& source = next->sourceTrack->source();
    if (source.path.empty() || source.bytes)
        return;
    const Time first = next->sourceTimeForTargetTime(next->target.start);
    // The same source going on where this segment stops needs no new decoder, nor does a frame
    // already kept.
    if (sameSource(source, seg.sourceTrack->source()) && compare(first, seg.source.end()) == 0)
        return;
    if (state.keptFrameAt(source, first))
        return;
    // Also reached when the next segment shows the same source from another place: the current
    // decoder is still needed until the cut, so a second one seeks there meanwhile.
    prepare(state, source, next->target.start, first);
}

std::unique_ptr<CompositionFrameSource::Impl::PreparedDecoder> CompositionFrameSource::Impl::startDecoder(const TrackSource& source,
                                                                                                      const Time& segmentStart,
                                                                                                      const Time& first) {
    // The thread gets copies of the format, the time and the idle flag and otherwise touches only
    // the PreparedDecoder, never the track states, which the calling thread goes on using.
    auto prepared = std::make_unique<PreparedDecoder>();
    prepared->source = source;
    prepared->segmentStart = segmentStart;
    PreparedDecoder* p = prepared.get();
    const PixelFormat format = sourceFormat;
    const bool idle = idleDecoding;
    p->idleRequested = idle;
    p->thread = std::thread([p, first, format, idle] {
        // The decoder's frame threads start here and take this thread's class.
        const bool inIdleClass = idle && foundation::dispatch::runCurrentThreadWhenIdle();
        // Opening and decoding happen outside the lock. If either fails the decoder stays null,
        // and done is still set, so a waiter is released in every case.
        std::unique_ptr<detail::VideoDecoder> decoder;
        if (auto opened = detail::VideoDecoder::open(p->source, decoderThreads()))
            if (opened.value()->frameAt(first, format))
                decoder = std::move(opened.value());
        std::lock_guard l(p->lock);
        p->decoder = std::move(decoder);
        p->idle = inIdleClass;
        p->done = true;
        p->ready.notify_all();
    });
    return prepared;
}

foundation::Status CompositionFrameSource::Impl::openDecoder(TrackState& state, const TrackSource& source, const Time& at) {
    // The old decoder goes first, so that its frames and threads are not held beside those of the
    // new one.
    state.decoder.reset();
    state.decoderIdle = false;
    if (idleDecoding) {
        // The segment start is left invalid because this decoder is taken right away and never
        // matched against a segment.
        auto started = startDecoder(source, Time::invalid(), at);
        state.decoder = started->take(idleDecoding);
        state.decoderIdle = started->idle;
        // Letting an abandoned one go out of scope here would join its thread, the very wait that
        // take just gave up on.
        if (!state.decoder && started->abandoned(idleDecoding))
            retire(std::move(started));
    }
    if (!state.decoder) {
        // At the normal class, or a failed idle open again here, which reports the failure.
        state.decoder = MNT_TRY(detail::VideoDecoder::open(source, decoderThreads()));
        state.decoderIdle = false;
    }
    return foundation::success();
}

std::vector<CompositionTrackPtr> CompositionFrameSource::Impl::tracksFor(const InstructionPtr& instruction) const {
    std::vector<CompositionTrackPtr> tracks;
    // A null instruction counts as one that names no tracks, so it too yields every video track.
    std::vector<int32_t> required = instruction ? instruction->requiredSourceTrackIDs() : std::vector<int32_t> {};
    if (required.empty())
        return composition->compositionTracksWithMediaType(MediaType::Video);
    // IDs that match no track, or a track that is not video, are dropped silently; the rest keep
    // the instruction's order.
    for (int32_t id : required)
        if (auto tr = composition->compositionTrack(id); tr && tr->mediaType() == MediaType::Video)
            tracks.push_back(tr);
    return tracks;
}

void CompositionFrameSource::Impl::prepareTracksAt(const std::vector<CompositionTrackPtr>& tracks, const Time& t) {
    for (auto& track : tracks) {
        auto seg = track->segmentForTrackTime(t);
        if (!seg || seg->empty || !seg->sourceTrack)
            continue;
        const TrackSource& source = seg->sourceTrack->source();
        auto& state = this->tracks[track->trackID()];
        // Skipped when a decoder is already on its way or the current one reads the same source
        // and stream. The check of state.prepared also makes repeated calls for the same time
        // harmless.
        if (source.path.empty() || source.bytes || state.prepared || (state.decoder && sameSource(source, { state.decoder->path(), state.decoder->streamIndex() })))
            continue;
        const Time at = seg->sourceTimeForTargetTime(t);
        // Prepared under the segment's start but opened at t itself, so a request landing in
        // mid-segment gets a decoder already at its frame, and sourceFrames still recognises it by
        // the start.
        if (!state.keptFrameAt(source, at))
            prepare(state, source, seg->target.start, at);
    }
}

// Takes effect without interrupting a call in progress: a wait in take notices within about 50 ms,
// and decoders opened as idle are let go by the next sourceFrames call that reaches their track.
void CompositionFrameSource::decodeAtNormalPriority() { m_impl->idleDecoding = false; }

// Only starts the decoders and does not wait for them; the next sourceFrames call inside the same
// segments picks them up. Does nothing unless prepareNextSegments was set.
void CompositionFrameSource::prepareFramesAt(const Time& t) {
    Impl& m = *m_impl;
    if (m.prepareNextSegments)
        m.prepareTracksAt(m.tracksFor(m.videoComposition->instructionForTime(t)), t);
}

Result<SourceFrameSet> CompositionFrameSource::sourceFrames(const Time& t) {
    Impl& m = *m_impl;
    SourceFrameSet set;
    set.time = t;
    set.instruction = m.videoComposition->instructionForTime(t);
    std::vector<CompositionTrackPtr> tracks = m.tracksFor(set.instruction);
    // Started for all tracks before the loop waits for the first, so in a transition two decoders
    // open at the same time instead of one after the other.
    if (m.prepareNextSegments)
        m.prepareTracksAt(tracks, t);
    for (auto& track : tracks) {
        auto seg = track->segmentForTrackTime(t);
        PixelBufferPtr frame;
        Time frameTime = Time::invalid();
        if (seg && !seg->empty && seg->sourceTrack && !seg->sourceTrack->source().path.empty()) {
            const TrackSource& source = seg->sourceTrack->source();
            auto& state = m.tracks[track->trackID()];
            const Time at = seg->sourceTimeForTargetTime(t);
            if (m.keptBytesLeft > 0 && !state.scanned) {
                // The segments are scanned once per track and the result reused for later frames.
                state.scanned = true;
                state.repeatedSources = repeatedSources(*track);
            }
            if (!m.idleDecoding) {
                // Idle work may get no core now: it ends on a shared worker, not here.
                if (state.prepared && state.prepared->abandoned(m.idleDecoding))
                    retire(std::move(state.prepared));
                if (state.decoder && state.decoderIdle)
                    retire(std::move(state.decoder));
            }
            // A hit needs no decoder at all. The entry is added to both lists here because the
            // rest of the loop body is skipped.
            if (auto keptFrame = state.keptFrameAt(source, at)) {
                set.frames.emplace_back(track->trackID(), keptFrame->buffer);
                set.frameTimes.push_back(keptFrame->time);
                if (m.prepareNextSegments)
                    m.prepareAfter(state, *track, *seg, t);
                continue;
            }
            // A decoder prepared for a later segment is left alone: with one made for 10 s and a
            // current segment starting at 4 s, 10 <= 4 fails. One prepared for 10 s when the
            // current segment starts at 12 s was jumped over and is dropped.
            if (state.prepared && compare(state.prepared->segmentStart, seg->target.start) <= 0) {
                // Reached (or passed) the prepared segment: its decoder replaces the old one.
                auto prepared = std::move(state.prepared);
                // If take returns null the old decoder stays in place, and the check below decides
                // whether it fits the source or a new one has to be opened.
                if (compare(prepared->segmentStart, seg->target.start) == 0 && sameSource(prepared->source, source))
                    if (auto decoder = prepared->take(m.idleDecoding)) {
                        state.decoder = std::move(decoder);
                        state.decoderIdle = prepared->idle;
                    }
                if (prepared->abandoned(m.idleDecoding))
                    retire(std::move(prepared));
            }
            if (!state.decoder || state.decoder->path() != source.path || state.decoder->streamIndex() != source.streamIndex)
                MNT_TRY(m.openDecoder(state, source, at));
            auto decoded = state.decoder->frameAt(at, m.sourceFormat);
            // One track that cannot be decoded fails the whole set, unlike an empty segment, which
            // just gives a null frame.
            if (!decoded)
                return decoded.error();
            frame = decoded->buffer;
            frameTime = decoded->time;
            if (!state.repeatedSources.empty())
                state.keep(source, *decoded, m.keptBytesLeft);
            if (m.prepareNextSegments)
                m.prepareAfter(state, *track, *seg, t);
        }
        // Done for gaps as well, with a null frame and an invalid time, so frames and frameTimes
        // always have the same length and index.
        set.frames.emplace_back(track->trackID(), std::move(frame));
        set.frameTimes.push_back(frameTime);
    }
    return set;
}

void CompositionFrameSource::compose(SourceFrameSet set, AsynchronousVideoCompositionRequest::Completion completion) {
    auto request = std::make_shared<AsynchronousVideoCompositionRequest>(set.time, set.instruction, m_impl->renderContext,
                                                                         std::move(set.frames), std::move(completion));
    {
        // Registered before it is started, so a cancelAll from another thread finds it as soon as
        // the compositor can be working on it.
        std::lock_guard lock(m_impl->cancelLock);
        auto& v = m_impl->inFlight;
        v.erase(std::remove_if(v.begin(), v.end(), [](auto& w) { return w.expired(); }), v.end());
        v.push_back(request);
    }
    // Called without the lock: a compositor may finish on this very thread, and a completion that
    // called cancelAll or compose would otherwise block on a mutex its own thread holds.
    m_impl->compositor->startVideoCompositionRequest(request);
}

void CompositionFrameSource::cancelAll() {
    // Strong references are collected under the lock and cancelled after it is released, so that a
    // completion set off by the cancelling can use this object again.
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

// An error while gathering the source frames is returned at once and the compositor is never
// asked.
Result<PixelBufferPtr> CompositionFrameSource::frameAtTime(const Time& t) { return composeAndWait(MNT_TRY(sourceFrames(t))); }

Result<PixelBufferPtr> CompositionFrameSource::composeAndWait(SourceFrameSet set) {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    RequestOutcome outcome = RequestOutcome::Pending;
    PixelBufferPtr frame;
    std::optional<Error> error;
    // The completion writes to this function's locals by reference, so the function must not
    // return before it has run; the wait below has no timeout for that reason.
    compose(std::move(set), [&](RequestOutcome o, PixelBufferPtr f, std::optional<Error> e) {
        // The lock is held through notify_all, so the waiter cannot wake, return and destroy the
        // condition variable while it is still being notified.
        std::lock_guard lock(mu);
        outcome = o;
        frame = std::move(f);
        error = std::move(e);
        done = true;
        cv.notify_all();
    });
    std::unique_lock lock(mu);
    // The done flag covers a completion that ran before the wait began, as well as spurious
    // wakeups.
    cv.wait(lock, [&] { return done; });
    if (outcome == RequestOutcome::Composed)
        return frame;
    if (outcome == RequestOutcome::Cancelled)
        return makeAVError(kAVErrorOperationCancelled, "The frame request was cancelled");
    // Any other outcome is a failure; a compositor that gave no error of its own gets a general
    // one.
    return error.value_or(makeAVError(kAVErrorUnknown, "The compositor could not compose the frame"));
}

}  // namespace av
