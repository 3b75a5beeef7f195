/*
 * Builds an edited timeline from other assets' tracks without touching their media. Each track is
 * a list of segments, laid end to end from zero, that map a target range to a source range or
 * stand for a gap. An edit splits segments at its boundaries, changes or shifts whole segments,
 * then normalizes the list, all under the track's own lock. The composition applies an edit track
 * by track on a copy of its track list, so an edit across several tracks is not atomic.
 */
#include "av/Composition.hpp"

#include <algorithm>

#include "av/detail/TimeMath.hpp"
#include "foundation/Dispatch.hpp"

namespace av {

using detail::floorToTimescale;
using detail::scaleTimeFloor;
using foundation::compare;
using foundation::Status;

namespace {
// The source track's own timescale comes first, so scaled times land on its ticks; the range's
// timescale and then 600 are fallbacks.
int32_t sourceTimescale(const CompositionTrackSegment& s) {
    if (s.sourceTrack && s.sourceTrack->naturalTimeScale() > 0)
        return s.sourceTrack->naturalTimeScale();
    return s.source.start.timescale > 0 ? s.source.start.timescale : 600;
}
bool isPositive(const Time& t) { return t.isNumeric() && compare(t, Time::zero()) > 0; }
}  // namespace

// Maps a timeline time to media time, and gives an invalid time for a gap. With target 10 to 12 s
// and source 4 to 8 s, time 11 is 1 s in, scaled by 4/2 to 2 s, so the result is 6 s. It does not
// check that t lies inside the target range.
Time CompositionTrackSegment::sourceTimeForTargetTime(const Time& t) const {
    if (empty || !t.isNumeric())
        return Time::invalid();
    Time offset = t - target.start;
    // At normal speed the offset is added directly, which avoids rounding down to the source
    // timescale.
    if (compare(source.duration, target.duration) == 0)
        return source.start + offset;
    Time scaled = scaleTimeFloor(offset, source.duration, target.duration, sourceTimescale(*this));
    return source.start + scaled;
}

CompositionTrack::CompositionTrack(int32_t trackID, MediaType type) {
    m_trackID = trackID;
    m_mediaType = type;
    m_naturalTimeScale = 600;
}

TimeRange CompositionTrack::timeRange() const {
    std::lock_guard lock(m_lock);
    if (m_segments.empty())
        return TimeRange::zero();
    // Starts at zero even when the track opens with a gap, since gaps are segments too.
    return TimeRange::fromTimeToTime(Time::zero(), m_segments.back().target.end());
}

Size CompositionTrack::naturalSize() const {
    std::lock_guard lock(m_lock);
    // An explicit size wins; otherwise the first segment with media decides, whatever the later
    // ones measure.
    if (m_naturalSizeOverride)
        return *m_naturalSizeOverride;
    for (auto& s : m_segments)
        if (!s.empty && s.sourceTrack)
            return s.sourceTrack->naturalSize();
    return {};
}

float CompositionTrack::nominalFrameRate() const {
    std::lock_guard lock(m_lock);
    for (auto& s : m_segments)
        if (!s.empty && s.sourceTrack)
            return s.sourceTrack->nominalFrameRate();
    return 0;
}

AffineTransform CompositionTrack::preferredTransform() const {
    std::lock_guard lock(m_lock);
    // The sources' transforms are not consulted, so code that fills a track has to copy the
    // transform itself, as insertTimeRangeOfAsset does for new tracks.
    return m_transformOverride.value_or(AffineTransform::identity());
}

void CompositionTrack::setPreferredTransform(const AffineTransform& t) {
    std::lock_guard lock(m_lock);
    m_transformOverride = t;
}

void CompositionTrack::setNaturalSize(const Size& s) {
    std::lock_guard lock(m_lock);
    m_naturalSizeOverride = s;
}

namespace {
// Splits the segment list so that a boundary falls at t (when t lies inside a segment).
void splitAt(std::vector<CompositionTrackSegment>& segs, const Time& t) {
    for (size_t i = 0; i < segs.size(); ++i) {
        auto& s = segs[i];
        // Both comparisons are strict, so a time on an existing boundary or outside the list
        // changes nothing and no zero-length piece arises.
        if (compare(s.target.start, t) < 0 && compare(t, s.target.end()) < 0) {
            // Worked on as copies, because the insert below may move the vector's storage and
            // leave s dangling.
            CompositionTrackSegment a = s, b = s;
            a.target = TimeRange::fromTimeToTime(s.target.start, t);
            b.target = TimeRange::fromTimeToTime(t, s.target.end());
            if (!s.empty) {
                // Both halves share x, so no media is lost or repeated at the cut. Target 0 to 10
                // s from source 20 to 30 s, split at 4 s, gives 20 to 24 s and 24 to 30 s.
                Time x = s.sourceTimeForTargetTime(t);
                a.source = TimeRange::fromTimeToTime(s.source.start, x);
                b.source = TimeRange::fromTimeToTime(x, s.source.end());
            }
            segs[i] = a;
            segs.insert(segs.begin() + static_cast<long>(i) + 1, b);
            return;
        }
    }
}
Time trackEnd(const std::vector<CompositionTrackSegment>& segs) {
    return segs.empty() ? Time::zero() : segs.back().target.end();
}
// Moves starts only; durations and source ranges stay, so the segments remain end to end among
// themselves.
void shiftFrom(std::vector<CompositionTrackSegment>& segs, size_t from, const Time& delta) {
    for (size_t i = from; i < segs.size(); ++i)
        segs[i].target.start = segs[i].target.start + delta;
}
}  // namespace

// Needs m_lock held. Drops segments without a positive duration, which rounding in a scale can
// produce, and merges neighbouring gaps. Neighbouring media segments stay separate even when their
// source ranges join up.
void CompositionTrack::normalizeLocked() {
    std::vector<CompositionTrackSegment> out;
    for (auto& s : m_segments) {
        if (!isPositive(s.target.duration))
            continue;
        if (!out.empty() && out.back().empty && s.empty) {
            out.back().target.duration = out.back().target.duration + s.target.duration;
            continue;
        }
        out.push_back(s);
    }
    m_segments = std::move(out);
}

// Inserts media and pushes later segments back rather than overwriting them. All checks come
// before the list is touched, so an error leaves the track as it was.
Status CompositionTrack::insertTimeRange(const TimeRange& range, const AssetTrackPtr& sourceTrack, const Time& atTime) {
    if (!sourceTrack)
        return makeAVError(kAVErrorInvalidParameter, "No source track to insert");
    if (dynamic_cast<const CompositionTrack*>(sourceTrack.get()))
        return makeAVError(kAVErrorInvalidParameter, "A composition's track cannot be inserted; insert the file's track instead");
    if (sourceTrack->mediaType() != m_mediaType)
        return makeAVError(kAVErrorInvalidParameter, "The source track's media type does not match the track");
    if (!range.isValid() || !range.start.isNumeric() || !range.duration.isNumeric() || !isPositive(range.duration))
        return makeAVError(kAVErrorInvalidTimeRange, "The time range to insert is empty or invalid");
    if (!atTime.isNumeric() || compare(atTime, Time::zero()) < 0)
        return makeAVError(kAVErrorInvalidParameter, "The insertion time is invalid");
    TimeRange avail = sourceTrack->timeRange();
    // Asking for 0 to 5 s of a track that covers 1 to 10 s, at time 20, takes 1 to 5 s and places
    // it at 21. Anything asked for past the source's end is dropped, and no gap replaces it.
    TimeRange clipped = foundation::intersection(range, avail);
    if (!clipped.isValid() || !isPositive(clipped.duration))
        return makeAVError(kAVErrorInvalidTimeRange, "The time range lies outside the source track");
    // Media before the source's start is skipped but keeps its place.
    Time at = atTime + (clipped.start - range.start);

    CompositionTrackSegment seg;
    seg.empty = false;
    seg.sourceTrack = sourceTrack;
    seg.source = clipped;
    std::lock_guard lock(m_lock);
    Time end = trackEnd(m_segments);
    // Past the end, a gap first fills the space up to the insertion point, which keeps the list
    // contiguous. The split then finds nothing to cut and the segment is appended.
    if (compare(at, end) > 0) {
        CompositionTrackSegment gap;
        gap.target = TimeRange::fromTimeToTime(end, at);
        m_segments.push_back(gap);
    }
    splitAt(m_segments, at);
    // After the split a boundary lies at the insertion point, so this finds the first segment that
    // has to move.
    size_t idx = 0;
    while (idx < m_segments.size() && compare(m_segments[idx].target.start, at) < 0)
        ++idx;
    seg.target = TimeRange::make(at, clipped.duration);
    // Shifted before the insert; afterwards idx would be the new segment, and it would move too.
    shiftFrom(m_segments, idx, clipped.duration);
    m_segments.insert(m_segments.begin() + static_cast<long>(idx), seg);
    normalizeLocked();
    return foundation::success();
}

Status CompositionTrack::insertTimeRanges(const std::vector<TimeRange>& ranges, const std::vector<AssetTrackPtr>& tracks, const Time& atTime) {
    if (ranges.size() != tracks.size())
        return makeAVError(kAVErrorInvalidParameter, "Ranges and tracks differ in number");
    Time at = atTime;
    for (size_t i = 0; i < ranges.size(); ++i) {
        // The lock is taken anew for each range, and ranges inserted before a failure stay in the
        // track.
        auto st = insertTimeRange(ranges[i], tracks[i], at);
        if (!st)
            return st;
        // Advances by the requested duration, not the clipped one, so a short source does not pull
        // the following ranges earlier.
        at = at + ranges[i].duration;
    }
    return foundation::success();
}

void CompositionTrack::insertEmptyTimeRange(const TimeRange& range) {
    if (!range.isValid() || !isPositive(range.duration) || !range.start.isNumeric())
        return;
    std::lock_guard lock(m_lock);
    Time end = trackEnd(m_segments);
    if (compare(range.start, end) >= 0) {
        CompositionTrackSegment gap;
        // The gap runs from the track's end, not from range.start. On a 10 s track, a range from
        // 15 to 20 s adds a gap from 10 to 20 s.
        gap.target = TimeRange::fromTimeToTime(end, range.end());
        m_segments.push_back(gap);
    } else {
        // Inside the track the gap is inserted like media: what lies at or after its start moves
        // back by its duration.
        splitAt(m_segments, range.start);
        size_t idx = 0;
        while (idx < m_segments.size() && compare(m_segments[idx].target.start, range.start) < 0)
            ++idx;
        shiftFrom(m_segments, idx, range.duration);
        CompositionTrackSegment gap;
        gap.target = range;
        m_segments.insert(m_segments.begin() + static_cast<long>(idx), gap);
    }
    normalizeLocked();
}

void CompositionTrack::removeTimeRange(const TimeRange& range) {
    if (!range.isValid() || !range.start.isNumeric())
        return;
    std::lock_guard lock(m_lock);
    Time end = trackEnd(m_segments);
    Time rs = foundation::maximum(range.start, Time::zero());
    // A duration that is not numeric removes everything up to the track's end.
    Time re = range.duration.isNumeric() ? foundation::minimum(range.end(), end) : end;
    if (compare(rs, re) >= 0)
        return;
    // With cuts at both ends, every segment is either wholly inside the range or wholly outside,
    // which the loop below depends on. Removing 3 to 5 s from a 10 s segment drops the middle
    // piece and moves the 5 to 10 s piece to 3 to 8 s.
    splitAt(m_segments, rs);
    splitAt(m_segments, re);
    Time removed = re - rs;
    std::vector<CompositionTrackSegment> out;
    for (auto& s : m_segments) {
        if (compare(s.target.start, rs) >= 0 && compare(s.target.end(), re) <= 0)
            continue;
        if (compare(s.target.start, re) >= 0)
            s.target.start = s.target.start - removed;
        out.push_back(s);
    }
    m_segments = std::move(out);
    normalizeLocked();
}

// Changes the speed of a range by stretching or shrinking target ranges while source ranges stay
// as they are. Later segments move by the difference.
void CompositionTrack::scaleTimeRange(const TimeRange& range, const Time& toDuration) {
    if (!range.isValid() || !isPositive(range.duration) || !isPositive(toDuration))
        return;
    std::lock_guard lock(m_lock);
    Time end = trackEnd(m_segments);
    Time rs = range.start, re = range.end();
    Time newDuration = toDuration;
    if (compare(re, end) > 0) {
        // Only the part that holds media is scaled, in proportion.
        if (compare(rs, end) >= 0)
            return;
        // On a 10 s track, scaling 8 to 12 s down to 2 s finds 2 s of content, half of the range,
        // so 8 to 10 s becomes 1 s long.
        Time part = end - rs;
        newDuration = scaleTimeFloor(part, toDuration, range.duration, std::max(toDuration.timescale, 600));
        re = end;
        if (!isPositive(newDuration))
            return;
    }
    Time oldDuration = re - rs;
    splitAt(m_segments, rs);
    splitAt(m_segments, re);
    int32_t ts = std::max(newDuration.timescale, 600);
    // An index equal to the list size means no segment was found in the range.
    size_t first = m_segments.size(), last = 0;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        auto& s = m_segments[i];
        if (compare(s.target.start, rs) >= 0 && compare(s.target.end(), re) <= 0) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first == m_segments.size())
        return;
    Time cursor = rs;
    for (size_t i = first; i <= last; ++i) {
        auto& s = m_segments[i];
        Time oldEnd = s.target.end();
        // Each end is scaled from the start of the range, not added up from rounded durations, so
        // errors do not accumulate. The last end is set exactly, to match the shift applied to
        // later segments. Pieces 0 to 1 s and 1 to 3 s scaled to 6 s become 0 to 2 s and 2 to 6 s.
        Time newEnd = (i == last) ? rs + newDuration : rs + scaleTimeFloor(oldEnd - rs, newDuration, oldDuration, ts);
        s.target = TimeRange::fromTimeToTime(cursor, newEnd);
        cursor = newEnd;
    }
    // The difference is negative when the range shrinks, which pulls later segments forward.
    shiftFrom(m_segments, last + 1, newDuration - oldDuration);
    normalizeLocked();
}

std::vector<CompositionTrackSegment> CompositionTrack::segments() const {
    std::lock_guard lock(m_lock);
    return m_segments;
}

std::optional<CompositionTrackSegment> CompositionTrack::segmentForTrackTime(const Time& t) const {
    std::lock_guard lock(m_lock);
    // Finds the first segment starting after t, then steps back one. This needs the list sorted by
    // target start. Ends are exclusive, so a time on a boundary belongs to the later segment; a
    // gap is returned like any other segment.
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), t,
                               [](const Time& x, const CompositionTrackSegment& s) { return compare(x, s.target.start) < 0; });
    if (it == m_segments.begin())
        return std::nullopt;
    --it;
    if (compare(t, it->target.end()) < 0)
        return *it;
    return std::nullopt;
}

bool CompositionTrack::hasSegments() const {
    std::lock_guard lock(m_lock);
    return !m_segments.empty();
}

// --- MutableComposition ---

std::shared_ptr<MutableComposition> MutableComposition::make() { return std::shared_ptr<MutableComposition>(new MutableComposition()); }

CompositionTrackPtr MutableComposition::addMutableTrack(MediaType type, int32_t preferredTrackID) {
    std::lock_guard lock(m_lock);
    int32_t maxID = 0;
    bool taken = false;
    for (auto& t : m_tracks) {
        maxID = std::max(maxID, t->trackID());
        if (t->trackID() == preferredTrackID)
            taken = true;
    }
    // A preferred ID is used only if positive and free. Otherwise the ID is one above the highest
    // in use: with 1 and 4 present the new track gets 5.
    int32_t id = (preferredTrackID > 0 && !taken) ? preferredTrackID : maxID + 1;
    auto track = std::make_shared<CompositionTrack>(id, type);
    m_tracks.push_back(track);
    return track;
}

void MutableComposition::removeTrack(const CompositionTrackPtr& track) {
    std::lock_guard lock(m_lock);
    m_tracks.erase(std::remove(m_tracks.begin(), m_tracks.end(), track), m_tracks.end());
}

CompositionTrackPtr MutableComposition::compositionTrack(int32_t trackID) {
    std::lock_guard lock(m_lock);
    for (auto& t : m_tracks)
        if (t->trackID() == trackID)
            return t;
    return nullptr;
}

std::vector<CompositionTrackPtr> MutableComposition::compositionTracks() {
    std::lock_guard lock(m_lock);
    // Returns a copy of the list, so callers can loop over it and take each track's lock without
    // holding the composition's.
    return m_tracks;
}

std::vector<CompositionTrackPtr> MutableComposition::compositionTracksWithMediaType(MediaType type) {
    std::vector<CompositionTrackPtr> out;
    for (auto& t : compositionTracks())
        if (t->mediaType() == type)
            out.push_back(t);
    return out;
}

Status MutableComposition::insertTimeRangeOfAsset(const TimeRange& range, const AssetPtr& asset, const Time& atTime) {
    if (!asset)
        return makeAVError(kAVErrorInvalidParameter, "No asset to insert");
    auto sources = asset->tracks();
    if (sources.empty())
        return makeAVError(kAVErrorFileFormatNotRecognized, "The asset has no tracks");
    // Keeps two source tracks of the same type from landing one after the other in the same
    // target; the second takes the next matching track or a new one.
    std::vector<CompositionTrackPtr> used;
    for (auto& src : sources) {
        if (src->mediaType() == MediaType::Other)
            continue;
        CompositionTrackPtr target;
        for (auto& t : compositionTracksWithMediaType(src->mediaType()))
            if (std::find(used.begin(), used.end(), t) == used.end()) {
                target = t;
                break;
            }
        if (!target) {
            target = addMutableTrack(src->mediaType());
            // Only a newly made track takes the source's transform; an existing one keeps its own.
            target->setPreferredTransform(src->preferredTransform());
        }
        used.push_back(target);
        auto st = target->insertTimeRange(range, src, atTime);
        // Tracks handled before the failure keep what was inserted, and a track just created stays
        // in the composition.
        if (!st)
            return st;
    }
    return foundation::success();
}

void MutableComposition::insertEmptyTimeRange(const TimeRange& range) {
    for (auto& t : compositionTracks())
        t->insertEmptyTimeRange(range);
}

void MutableComposition::removeTimeRange(const TimeRange& range) {
    // Each track limits the range to its own length, so shorter tracks lose less or nothing.
    for (auto& t : compositionTracks())
        t->removeTimeRange(range);
}

void MutableComposition::scaleTimeRange(const TimeRange& range, const Time& toDuration) {
    for (auto& t : compositionTracks())
        t->scaleTimeRange(range, toDuration);
}

Size MutableComposition::naturalSize() const {
    std::lock_guard lock(m_lock);
    return m_naturalSize;
}

void MutableComposition::setNaturalSize(const Size& s) {
    std::lock_guard lock(m_lock);
    m_naturalSize = s;
}

std::vector<AssetTrackPtr> MutableComposition::tracks() {
    std::lock_guard lock(m_lock);
    return { m_tracks.begin(), m_tracks.end() };
}

// The end of the longest track, or zero when there are no tracks or they are empty.
Time MutableComposition::duration() {
    Time d = Time::zero();
    for (auto& t : compositionTracks()) {
        Time e = t->timeRange().end();
        if (compare(e, d) > 0)
            d = e;
    }
    return d;
}

bool MutableComposition::isReadable() { return true; }

void MutableComposition::loadValuesAsynchronously(const std::vector<std::string>&, std::function<void()> handler) {
    // There is nothing to load, so the keys are ignored and the handler is simply queued; it does
    // not run on the caller's stack.
    foundation::dispatch::globalQueue()->async(std::move(handler));
}

KeyValueStatus MutableComposition::statusOfValue(const std::string& key, Error* error) {
    if (key == "tracks" || key == "duration" || key == "playable" || key == "readable" || key == "naturalSize")
        return KeyValueStatus::Loaded;
    if (error)
        *error = makeAVError(kAVErrorInvalidParameter, "Unknown key: " + key);
    return KeyValueStatus::Failed;
}

// An asset that is already a composition is returned itself, not copied, so edits reach the
// caller's object. A null asset gives an empty composition.
MutableCompositionPtr compositionForAsset(const AssetPtr& asset) {
    if (auto c = std::dynamic_pointer_cast<MutableComposition>(asset))
        return c;
    auto comp = MutableComposition::make();
    if (!asset)
        return comp;
    for (auto& src : asset->tracks()) {
        if (src->mediaType() == MediaType::Other)
            continue;
        auto t = comp->addMutableTrack(src->mediaType(), src->trackID());
        t->setPreferredTransform(src->preferredTransform());
        auto r = src->timeRange();
        // Inserted at its own start, so tracks stay in step: audio beginning at 0.5 s gets a 0.5 s
        // gap in front. If the insert fails, the track remains but is empty.
        if (r.isValid() && isPositive(r.duration))
            (void)t->insertTimeRange(r, src, r.start);
    }
    Size s = videoTrackDimensions(*asset);
    comp->setNaturalSize(s);
    return comp;
}

}  // namespace av
