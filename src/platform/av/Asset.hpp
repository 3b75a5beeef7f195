#pragma once
// Assets and their tracks. A file asset is probed with libavformat; a composition (see
// Composition.hpp) is an asset too, so exporters, readers and image generators take either.
//
// Track times are the stream's own timestamps as exact rational times (timescale = the stream's
// time base). With precise timing (the default) the track's time range comes from scanning every
// packet, so the duration is exact for variable frame rate sources too.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.hpp"
#include "foundation/Geometry.hpp"
#include "foundation/Time.hpp"
#include "av/ByteSource.hpp"

namespace av {

using foundation::AffineTransform;
using foundation::Error;
using foundation::Size;
using foundation::Time;
using foundation::TimeRange;

inline constexpr const char* kAVErrorDomain = "AVFoundationErrorDomain";
enum AVErrorCode : long {
    kAVErrorUnknown = -11800,
    kAVErrorFileNotFound = -11829,
    kAVErrorFileFormatNotRecognized = -11828,
    kAVErrorDecodeFailed = -11821,
    kAVErrorEncodeFailed = -11834,
    kAVErrorNoDataCaptured = -11805,
    kAVErrorInvalidTimeRange = -11850,  // empty or outside the asset
    kAVErrorOperationCancelled = -11878,
    kAVErrorWriteFailed = -11823,
    kAVErrorInvalidParameter = -11853,
    kAVErrorNoVideoTrack = -11832,
};
Error makeAVError(long code, const std::string& message);

enum class MediaType { Video, Audio, Other };
const char* mediaTypeName(MediaType type);

enum class KeyValueStatus { Unknown, Loading, Loaded, Failed, Cancelled };

class Asset;

// Where a track's samples live: the file and the stream index in it.
struct TrackSource {
    std::string path;
    int streamIndex { -1 };
    // When set, the bytes are read from here (path then only names them).
    ByteSourcePtr bytes;
};

class AssetTrack {
public:
    virtual ~AssetTrack() = default;
    virtual int32_t trackID() const { return m_trackID; }
    virtual MediaType mediaType() const { return m_mediaType; }
    // Start and duration of the track on its asset's timeline.
    virtual TimeRange timeRange() const { return m_timeRange; }
    // Stored (coded display) size, before the preferred transform.
    virtual Size naturalSize() const { return m_naturalSize; }
    // Size of the decoded frames: the natural size unless the pixels are not square.
    virtual Size pixelSize() const { return m_pixelSize.width > 0 && m_pixelSize.height > 0 ? m_pixelSize : m_naturalSize; }
    // Average frames per second (0 for audio or unknown).
    virtual float nominalFrameRate() const { return m_nominalFrameRate; }
    virtual Time minFrameDuration() const { return m_minFrameDuration; }
    // From the display matrix (rotation metadata); identity when none.
    virtual AffineTransform preferredTransform() const { return m_preferredTransform; }
    virtual int32_t naturalTimeScale() const { return m_naturalTimeScale; }
    // Audio only.
    int sampleRate() const { return m_sampleRate; }
    int channelCount() const { return m_channelCount; }
    // Codec name ("h264", "aac", ...).
    const std::string& codecName() const { return m_codecName; }
    // The file and stream, for file tracks; empty path for composition tracks.
    const TrackSource& source() const { return m_source; }
    // Number of samples (packets) seen by the precise scan; 0 when unknown.
    int64_t sampleCount() const { return m_sampleCount; }

    // Filled by the file probe.
    struct Info {
        int32_t trackID { 0 };
        MediaType mediaType { MediaType::Other };
        TimeRange timeRange;
        Size naturalSize;
        Size pixelSize;  // of the decoded frames; differs from naturalSize for non-square pixels
        float nominalFrameRate { 0 };
        Time minFrameDuration;
        AffineTransform preferredTransform;
        int32_t naturalTimeScale { 0 };
        int sampleRate { 0 };
        int channelCount { 0 };
        std::string codecName;
        TrackSource source;
        int64_t sampleCount { 0 };
    };
    explicit AssetTrack(const Info& info);

protected:
    AssetTrack() = default;
    int32_t m_trackID { 0 };
    MediaType m_mediaType { MediaType::Other };
    TimeRange m_timeRange;
    Size m_naturalSize;
    Size m_pixelSize;
    float m_nominalFrameRate { 0 };
    Time m_minFrameDuration;
    AffineTransform m_preferredTransform;
    int32_t m_naturalTimeScale { 0 };
    int m_sampleRate { 0 };
    int m_channelCount { 0 };
    std::string m_codecName;
    TrackSource m_source;
    int64_t m_sampleCount { 0 };
};

using AssetTrackPtr = std::shared_ptr<AssetTrack>;

// The keys an asset loads: "tracks", "duration", "playable", "readable", "preferredTransform",
// "naturalSize" (all come from one probe of the file). Unknown keys fail to load.
class Asset : public std::enable_shared_from_this<Asset> {
public:
    virtual ~Asset() = default;

    // Synchronous accessors; a file asset probes its file on first use (blocking).
    virtual std::vector<AssetTrackPtr> tracks() = 0;
    virtual Time duration() = 0;
    std::vector<AssetTrackPtr> tracksWithMediaType(MediaType type);
    AssetTrackPtr trackWithTrackID(int32_t trackID);
    AssetTrackPtr firstTrackWithMediaType(MediaType type);
    // Readable: the probe succeeded and there is at least one video or audio track.
    virtual bool isReadable();
    bool isPlayable() { return isReadable(); }

    // Loads the keys, then runs the handler once on a global (background) queue. Callers hop to
    // the main queue themselves when they need it. Already loaded keys call back at once (still
    // on a background queue).
    virtual void loadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> handler);
    // The status of a key; on Failed, error receives why.
    virtual KeyValueStatus statusOfValue(const std::string& key, Error* error = nullptr);
    // Stops waiting loads: their keys report Cancelled (the handler still runs).
    virtual void cancelLoading() {}
};

using AssetPtr = std::shared_ptr<Asset>;

struct URLAssetOptions {
    // Scan every packet for exact track ranges (the platform's "prefer precise duration and
    // timing"). Cheap: demuxing only.
    bool preferPreciseDurationAndTiming { true };
    // Reads the movie from these bytes instead of the file at the path; the path then names
    // them only. The precise scan is skipped for such assets (it would wait for every byte).
    ByteSourcePtr bytes;
};

class URLAsset : public Asset {
public:
    static std::shared_ptr<URLAsset> make(const std::string& path, URLAssetOptions options = {});
    const std::string& path() const { return m_path; }

    std::vector<AssetTrackPtr> tracks() override;
    Time duration() override;
    bool isReadable() override;
    void loadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> handler) override;
    KeyValueStatus statusOfValue(const std::string& key, Error* error = nullptr) override;
    // The probe's error, when it failed (blocking probe on first use).
    std::optional<Error> loadError();
    const ByteSourcePtr& byteSource() const { return m_options.bytes; }
    // How far from the start the media can be demuxed without waiting for bytes: the whole
    // duration for a file; for a byte source, the earliest end over the tracks of the samples
    // whose bytes have all arrived. Zero until the probe has finished (it never probes).
    Time loadedDuration();

private:
    URLAsset(std::string path, URLAssetOptions options);
    void probeOnce();

    std::string m_path;
    URLAssetOptions m_options;
    std::mutex m_mutex;
    std::mutex m_probeMutex;
    bool m_probed { false };
    bool m_loading { false };
    std::optional<Error> m_error;
    std::vector<AssetTrackPtr> m_tracks;
    Time m_duration;
    // Per track of a byte-source asset: (end of a sample's bytes, end time of it), in file order
    // of the byte ends, with the time the largest seen so far.
    std::vector<std::vector<std::pair<int64_t, Time>>> m_byteIndex;
};

using URLAssetPtr = std::shared_ptr<URLAsset>;

// The natural size of the first video track after its preferred transform, absolute sides;
// (0, 0) without a video track.
Size videoTrackDimensions(Asset& asset);

// Transform of a clockwise display rotation (0, 90, 180, 270) for a picture of the given size,
// mapping stored pixels to display pixels with the origin at the top left.
AffineTransform transformForRotation(int degreesClockwise, Size naturalSize);

}  // namespace av
