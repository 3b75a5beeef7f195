#pragma once
// A mutable composition: numbered tracks, each an ordered list of segments that map a range of
// composition time onto a range of a source track (or onto nothing: an empty segment).
//
// Editing follows the platform's rules: inserting at a time pushes later media back; removing a
// range pulls later media forward; scaling a range changes the target duration of the segments in
// it (speed change, the source ranges stay). A track is safe to read from other threads while it
// is edited (every access takes the track's lock and reads copy the segment list).
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "av/Asset.hpp"

namespace av {

struct CompositionTrackSegment {
    bool empty { true };
    AssetTrackPtr sourceTrack;  // null for an empty segment
    TimeRange source;           // range in the source track's time (invalid start for empty)
    TimeRange target;           // range on the composition's timeline

    // The source time shown at composition time t (t inside target), rounded toward negative
    // infinity onto the source timescale, so a frame boundary is met exactly.
    Time sourceTimeForTargetTime(const Time& t) const;
};

class MutableComposition;

class CompositionTrack : public AssetTrack {
public:
    int32_t trackID() const override { return m_trackID; }
    MediaType mediaType() const override { return m_mediaType; }
    // From zero to the end of the last segment.
    TimeRange timeRange() const override;
    Size naturalSize() const override;
    float nominalFrameRate() const override;
    AffineTransform preferredTransform() const override;
    void setPreferredTransform(const AffineTransform& t);
    void setNaturalSize(const Size& s);

    // Inserts range of the source track at time (pushing later segments back). The range is
    // clipped to nothing beyond the source track's own range; an invalid or empty range, a
    // mismatched media type or a null track fails with an error and changes nothing.
    foundation::Status insertTimeRange(const TimeRange& range, const AssetTrackPtr& sourceTrack, const Time& atTime);
    // Several ranges one after the other from atTime.
    foundation::Status insertTimeRanges(const std::vector<TimeRange>& ranges, const std::vector<AssetTrackPtr>& tracks, const Time& atTime);
    void insertEmptyTimeRange(const TimeRange& range);
    // Removes the range, pulling later media forward.
    void removeTimeRange(const TimeRange& range);
    // Gives the media in range the new duration (speed change); later media moves accordingly.
    void scaleTimeRange(const TimeRange& range, const Time& toDuration);

    std::vector<CompositionTrackSegment> segments() const;
    // The segment whose target range holds t (half-open), or none.
    std::optional<CompositionTrackSegment> segmentForTrackTime(const Time& t) const;
    bool hasSegments() const;

    // Internal: the composition that owns this track.
    CompositionTrack(int32_t trackID, MediaType type);

private:
    void normalizeLocked();
    mutable std::mutex m_lock;
    std::vector<CompositionTrackSegment> m_segments;
    std::optional<AffineTransform> m_transformOverride;
    std::optional<Size> m_naturalSizeOverride;
};

using CompositionTrackPtr = std::shared_ptr<CompositionTrack>;

inline constexpr int32_t kInvalidPersistentTrackID = 0;

class MutableComposition : public Asset {
public:
    static std::shared_ptr<MutableComposition> make();

    // A new track with the preferred identifier, or the next free one when it is 0 (or taken).
    CompositionTrackPtr addMutableTrack(MediaType type, int32_t preferredTrackID = kInvalidPersistentTrackID);
    void removeTrack(const CompositionTrackPtr& track);
    CompositionTrackPtr compositionTrack(int32_t trackID);
    std::vector<CompositionTrackPtr> compositionTracks();
    std::vector<CompositionTrackPtr> compositionTracksWithMediaType(MediaType type);

    // Inserts a range of every track of an asset, matching tracks by media type (new tracks when
    // none is free).
    foundation::Status insertTimeRangeOfAsset(const TimeRange& range, const AssetPtr& asset, const Time& atTime);
    void insertEmptyTimeRange(const TimeRange& range);
    void removeTimeRange(const TimeRange& range);
    void scaleTimeRange(const TimeRange& range, const Time& toDuration);

    Size naturalSize() const;
    void setNaturalSize(const Size& s);

    // Asset: the tracks in identifier order of creation; duration = the latest track end.
    std::vector<AssetTrackPtr> tracks() override;
    Time duration() override;
    bool isReadable() override;
    // The tracks' sources are loaded already; "tracks" and "duration" load at once.
    void loadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> handler) override;
    KeyValueStatus statusOfValue(const std::string& key, Error* error = nullptr) override;

private:
    MutableComposition() = default;
    mutable std::mutex m_lock;
    std::vector<CompositionTrackPtr> m_tracks;
    Size m_naturalSize;
};

using MutableCompositionPtr = std::shared_ptr<MutableComposition>;

// Treats any asset as a composition: a file asset becomes one composition track per source track
// (same identifiers, whole ranges); a composition is returned as it is.
MutableCompositionPtr compositionForAsset(const AssetPtr& asset);

}  // namespace av
