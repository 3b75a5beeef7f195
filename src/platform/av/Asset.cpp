/*
 * Turns a media file or byte source into tracks with exact rational times, using one libavformat
 * probe whose results are cached in the asset. Accessors such as tracks() and duration() go
 * through probeOnce(), which opens the input, picks the streams, may read every packet, fills an
 * AssetTrack::Info for each stream and publishes everything together under m_mutex.
 * loadedDuration() and statusOfValue() look only at published state and never start a probe. The
 * Asset base methods build on the virtual tracks(), so other kinds of asset share them.
 */
#include "av/Asset.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "av/detail/FFmpeg.hpp"
#include "foundation/Dispatch.hpp"

namespace av {

using namespace detail;

Error makeAVError(long code, const std::string& message) { return Error(kAVErrorDomain, code, message); }

const char* mediaTypeName(MediaType type) {
    switch (type) {
    case MediaType::Video:
        return "vide";
    case MediaType::Audio:
        return "soun";
    default:
        return "othr";
    }
}

AssetTrack::AssetTrack(const Info& i)
    : m_trackID(i.trackID), m_mediaType(i.mediaType), m_timeRange(i.timeRange), m_naturalSize(i.naturalSize), m_pixelSize(i.pixelSize),
      m_nominalFrameRate(i.nominalFrameRate), m_minFrameDuration(i.minFrameDuration), m_preferredTransform(i.preferredTransform),
      m_naturalTimeScale(i.naturalTimeScale), m_sampleRate(i.sampleRate), m_channelCount(i.channelCount), m_codecName(i.codecName),
      m_source(i.source), m_sampleCount(i.sampleCount) {}

std::vector<AssetTrackPtr> Asset::tracksWithMediaType(MediaType type) {
    std::vector<AssetTrackPtr> out;
    // tracks() returns its vector by value; the range-for keeps that temporary alive, and the
    // shared pointers copied out survive it.
    for (auto& t : tracks())
        if (t->mediaType() == type)
            out.push_back(t);
    return out;
}

AssetTrackPtr Asset::trackWithTrackID(int32_t trackID) {
    for (auto& t : tracks())
        if (t->trackID() == trackID)
            return t;
    return nullptr;
}

// The first match in track order wins; null when there is none, which callers must test.
AssetTrackPtr Asset::firstTrackWithMediaType(MediaType type) {
    for (auto& t : tracks())
        if (t->mediaType() == type)
            return t;
    return nullptr;
}

bool Asset::isReadable() { return !tracks().empty(); }

void Asset::loadValuesAsynchronously(const std::vector<std::string>&, std::function<void()> handler) {
    foundation::dispatch::globalQueue()->async(std::move(handler));
}

// The base class has nothing to load, so any key counts as loaded and the error is left untouched.
KeyValueStatus Asset::statusOfValue(const std::string&, Error*) { return KeyValueStatus::Loaded; }

AffineTransform transformForRotation(int degrees, Size s) {
    // % keeps the sign in C++, so the second step lifts negative angles: -90 becomes 270. Angles
    // that are not quarter turns fall through to identity.
    int r = ((degrees % 360) + 360) % 360;
    switch (r) {
    case 90:
        // Maps (x, y) to (height - y, x). For a 1920 x 1080 picture the top left corner goes to
        // (1080, 0), the top right of the turned one; the translation keeps the result out of
        // negative coordinates.
        return { 0, 1, -1, 0, s.height, 0 };
    case 180:
        return { -1, 0, 0, -1, s.width, s.height };
    case 270:
        return { 0, -1, 1, 0, 0, s.width };
    default:
        return AffineTransform::identity();
    }
}

Size videoTrackDimensions(Asset& asset) {
    auto track = asset.firstTrackWithMediaType(MediaType::Video);
    if (!track)
        return { 0, 0 };
    // A turn can make a side negative: 1920 x 1080 at 90 degrees comes out as -1080 x 1920, hence
    // the absolute values below.
    Size s = foundation::applyTransform(track->naturalSize(), track->preferredTransform());
    return { std::fabs(s.width), std::fabs(s.height) };
}

// --- URLAsset ---

namespace {
// The keys statusOfValue() accepts. None has a state of its own: they all follow the one probe.
const char* const kKnownKeys[] = { "tracks", "duration", "playable", "readable", "preferredTransform", "naturalSize", "commonMetadata", "metadata" };
bool isKnownKey(const std::string& k) {
    for (auto* known : kKnownKeys)
        if (k == known)
            return true;
    return false;
}
}  // namespace

std::shared_ptr<URLAsset> URLAsset::make(const std::string& path, URLAssetOptions options) {
    // The constructor is private, so make_shared cannot reach it. The asset must be held by a
    // shared_ptr, because loadValuesAsynchronously() calls shared_from_this().
    return std::shared_ptr<URLAsset>(new URLAsset(path, options));
}

URLAsset::URLAsset(std::string path, URLAssetOptions options) : m_path(std::move(path)), m_options(options) {}

namespace {

// What a scan of every packet found for one stream.
struct PacketScan {
    // The two extremes start reversed so that the first packet replaces both; they mean nothing
    // while count is 0.
    int64_t minPts { INT64_MAX };
    int64_t maxEnd { INT64_MIN };
    // Counts only packets that carry a pts or dts.
    int64_t count { 0 };
    bool anyDuration { false };
    std::vector<int64_t> pts;  // video only
};

// The video streams (cover pictures left out) and audio streams; every other stream is discarded.
std::vector<int> wantedStreams(AVFormatContext* fmt) {
    // Holds indices into fmt->streams. Marking the others as discarded alters the context, so this
    // has to run before scanPackets() reads from it.
    std::vector<int> wanted;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream* st = fmt->streams[i];
        auto type = st->codecpar->codec_type;
        if ((type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) || type == AVMEDIA_TYPE_AUDIO)
            wanted.push_back(static_cast<int>(i));
        else
            st->discard = AVDISCARD_ALL;
    }
    return wanted;
}

// Reads until the end of the file or the first error, so a truncated file yields what could be
// read. A stream without packets gets no entry, and probeOnce() then passes a null scan for it.
std::map<int, PacketScan> scanPackets(AVFormatContext* fmt) {
    std::map<int, PacketScan> scans;
    auto pkt = makePacket();
    while (av_read_frame(fmt, pkt.get()) >= 0) {
        PacketScan& s = scans[pkt->stream_index];
        int64_t p = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        if (p != AV_NOPTS_VALUE) {
            s.minPts = std::min(s.minPts, p);
            // An unknown or negative duration counts as 0, so maxEnd is then just the latest
            // timestamp.
            s.maxEnd = std::max(s.maxEnd, p + std::max<int64_t>(pkt->duration, 0));
            s.count++;
            s.anyDuration = s.anyDuration || pkt->duration > 0;
            if (fmt->streams[pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                s.pts.push_back(p);
        }
        // Releases the packet's data before the next read reuses the packet.
        av_packet_unref(pkt.get());
    }
    return scans;
}

// The stream's range in its time base: from the packets read when scanned, else from the header.
void streamRange(AVFormatContext* fmt, AVStream* st, const PacketScan* scan, AssetTrack::Info& info) {
    AVRational tb = st->time_base;
    int64_t start = 0, end = 0;
    if (scan && scan->count > 0) {
        // Time before zero is cut off: packets covering -1024 to 47104 give the range 0 to 47104.
        start = std::max<int64_t>(scan->minPts, 0);
        end = scan->maxEnd;
        // Packets may come without durations: the stream's own length then gives the end,
        // but never more than one more packet past the last one read (a truncated file's
        // header claims more than its packets hold).
        if (!scan->anyDuration && st->duration != AV_NOPTS_VALUE && st->duration > 0) {
            int64_t first = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
            // The average spacing stands in for the last packet's length. Packets at 0, 10, 20 and
            // 30 give a step of 10, so a header length of 100 is held to 40, while one of 35 is
            // taken as it is. A single packet has no spacing and uses the stream's length.
            int64_t step = scan->count > 1 ? (scan->maxEnd - start) / (scan->count - 1) : st->duration;
            end = std::max(end, std::min(first + st->duration, scan->maxEnd + step));
        }
        info.sampleCount = scan->count;
    } else {
        start = st->start_time != AV_NOPTS_VALUE ? std::max<int64_t>(st->start_time, 0) : 0;
        // The stream's own duration is preferred; the container's is in AV_TIME_BASE units and
        // must be rescaled. With neither, end stays 0.
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            end = start + st->duration;
        else if (fmt->duration > 0)
            end = av_rescale_q(fmt->duration, AV_TIME_BASE_Q, tb);
        info.sampleCount = st->nb_frames;
    }
    // Keeps the duration from going negative: a start of 50 with no known end becomes an empty
    // range at 50.
    if (end < start)
        end = start;
    info.timeRange = TimeRange::make(timeFromPts(start, tb), timeFromPts(end - start, tb));
}

// Display size (non-square pixels widen it), rotation, frame rate and shortest frame.
void videoDetails(AVStream* st, const PacketScan* scan, AssetTrack::Info& info) {
    double w = st->codecpar->width, h = st->codecpar->height;
    info.pixelSize = { w, h };
    AVRational sar = st->sample_aspect_ratio.num ? st->sample_aspect_ratio : st->codecpar->sample_aspect_ratio;
    // Only the width is scaled: 720 x 576 with 16:15 pixels becomes 768 x 576, while pixelSize
    // keeps 720.
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        w = std::round(w * sar.num / sar.den);
    info.naturalSize = { w, h };
    const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    int rotation = 0;
    if (matrix) {
        // FFmpeg reports the angle counterclockwise, and NaN for a matrix it cannot invert; the
        // sign is flipped because transformForRotation() expects clockwise degrees.
        double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        if (!std::isnan(ccw))
            rotation = static_cast<int>(std::lround(-ccw));
        rotation = ((rotation % 360) + 360) % 360;
        // Snaps to the nearest quarter turn with integer division: 88 becomes 90, and 350 becomes
        // 360, which the last modulo turns into 0.
        rotation = (rotation + 45) / 90 * 90 % 360;
    }
    info.preferredTransform = transformForRotation(rotation, info.naturalSize);
    // Without an average rate from the stream, samples over duration is used: 300 samples in 10
    // seconds give 30. That needs sampleCount and timeRange, so streamRange() must have run first.
    if (st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
        info.nominalFrameRate = static_cast<float>(av_q2d(st->avg_frame_rate));
    else if (info.sampleCount > 0 && info.timeRange.duration.seconds() > 0)
        info.nominalFrameRate = static_cast<float>(info.sampleCount / info.timeRange.duration.seconds());
    if (scan && scan->pts.size() > 1) {
        // Packets arrive in decode order, so a copy is sorted into display order before neighbours
        // are compared. Equal timestamps are skipped: 0, 3000, 3000, 7500 gives 3000.
        auto v = scan->pts;
        std::sort(v.begin(), v.end());
        int64_t minDelta = INT64_MAX;
        for (size_t k = 1; k < v.size(); ++k)
            if (v[k] > v[k - 1])
                minDelta = std::min(minDelta, v[k] - v[k - 1]);
        if (minDelta != INT64_MAX)
            info.minFrameDuration = timeFromPts(minDelta, st->time_base);
    }
    // No usable gap was found, so the frame rate decides: 25 frames per second gives 24000/600000.
    if (!info.minFrameDuration.isValid() && info.nominalFrameRate > 0)
        info.minFrameDuration = Time::makeWithSeconds(1.0 / info.nominalFrameRate, 600000);
}

AssetTrack::Info trackInfo(AVFormatContext* fmt, int idx, const std::string& path, const PacketScan* scan) {
    AVStream* st = fmt->streams[idx];
    AssetTrack::Info info;
    // Streams without a positive id are numbered from their index plus one, so a track ID is never
    // 0.
    info.trackID = st->id > 0 ? st->id : idx + 1;
    info.mediaType = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? MediaType::Video : MediaType::Audio;
    info.source = { path, idx };
    AVRational tb = st->time_base;
    // Ticks per second in whole numbers: a time base of 1/90000 gives 90000.
    info.naturalTimeScale = tb.num == 1 ? tb.den : static_cast<int32_t>(tb.den / std::max(tb.num, 1));
    const AVCodecDescriptor* desc = avcodec_descriptor_get(st->codecpar->codec_id);
    info.codecName = desc ? desc->name : "";
    streamRange(fmt, st, scan, info);
    if (info.mediaType == MediaType::Video) {
        videoDetails(st, scan, info);
    } else {
        info.sampleRate = st->codecpar->sample_rate;
        info.channelCount = st->codecpar->ch_layout.nb_channels;
    }
    return info;
}

// The stream's samples as (end of its bytes, end time), sorted by byte end, with each time the
// largest up to it: the time the stream can be demuxed to once that many bytes are held.
std::vector<std::pair<int64_t, Time>> sampleByteIndex(AVStream* st) {
    std::vector<std::pair<int64_t, int64_t>> raw;
    int count = avformat_index_get_entries_count(st);
    raw.reserve(count > 0 ? count : 0);
    for (int k = 0; k < count; ++k) {
        const AVIndexEntry* e = avformat_index_get_entry(st, k);
        if (!e || e->pos < 0 || e->timestamp == AV_NOPTS_VALUE)
            continue;
        int64_t next = k + 1 < count ? avformat_index_get_entry(st, k + 1)->timestamp : AV_NOPTS_VALUE;
        // A sample ends where the next entry begins, if that is later; otherwise at least one tick
        // after its own timestamp.
        int64_t end = next != AV_NOPTS_VALUE && next > e->timestamp ? next : e->timestamp + std::max<int>(e->min_distance, 1);
        raw.emplace_back(e->pos + e->size, end);
    }
    std::sort(raw.begin(), raw.end());
    std::vector<std::pair<int64_t, Time>> out;
    int64_t best = INT64_MIN;
    int64_t first = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    for (auto& [pos, end] : raw) {
        // The running maximum keeps times from falling as bytes grow, which loadedDuration()
        // relies on: end times 20, 10, 30 become 20, 20, 30. They are then counted from the
        // stream's start.
        best = std::max(best, end);
        out.emplace_back(pos, timeFromPts(std::max<int64_t>(best - first, 0), st->time_base));
    }
    return out;
}

}  // namespace

Time URLAsset::loadedDuration() {
    // Never probes: the main thread asks, and a probe of streamed bytes may wait for them.
    std::lock_guard lock(m_mutex);
    if (!m_probed || m_error)
        return Time::zero();
    if (!m_options.bytes)
        return m_duration;
    const int64_t held = m_options.bytes->availableBytes();
    const int64_t size = m_options.bytes->size();
    // A negative size means the total is unknown, so only the index can answer. Once all bytes are
    // held the full duration applies, whatever the index says.
    if (size >= 0 && held >= size)
        return m_duration;
    std::optional<Time> loaded;
    for (auto& index : m_byteIndex) {
        Time t = Time::zero();
        if (index.empty()) {
            // No sample positions: the held share of the whole.
            if (size > 0)
                t = Time::makeWithSeconds(m_duration.seconds() * double(held) / double(size), 600);
        } else {
            // Finds the first sample not fully held; the one before it gives the time. With byte
            // ends 100, 200 and 300 and 250 bytes held, that is the entry at 200. If even the
            // first is incomplete, the time stays zero.
            auto it = std::upper_bound(index.begin(), index.end(), held, [](int64_t h, const auto& e) { return h < e.first; });
            if (it != index.begin())
                t = std::prev(it)->second;
        }
        // The track that is furthest behind sets the limit: 4 seconds of video and 2.5 of audio
        // give 2.5.
        if (!loaded || foundation::compare(t, *loaded) < 0)
            loaded = t;
    }
    return loaded.value_or(Time::zero());
}

void URLAsset::probeOnce() {
    {
        std::lock_guard lock(m_mutex);
        if (m_probed)
            return;
    }
    // The probe runs outside the lock's fast path but only once: concurrent callers wait on it.
    std::lock_guard serial(m_probeMutex);
    {
        std::lock_guard lock(m_mutex);
        // A caller that waited on m_probeMutex finds the work done here. m_mutex is not held
        // during the probe itself, so status queries do not block on file reads. The lock order is
        // m_probeMutex, then m_mutex.
        if (m_probed)
            return;
    }
    std::vector<AssetTrackPtr> tracks;
    std::optional<Error> error;
    Time assetDuration = Time::zero();
    std::vector<std::vector<std::pair<int64_t, Time>>> byteIndex;
    auto opened = openInput(m_path, m_options.bytes);
    if (!opened) {
        error = opened.error();
    } else {
        AVFormatContext* fmt = opened.value().get();
        std::vector<int> wanted = wantedStreams(fmt);
        std::map<int, PacketScan> scans;
        if (m_options.preferPreciseDurationAndTiming && !m_options.bytes)
            scans = scanPackets(fmt);
        for (int idx : wanted) {
            auto it = scans.find(idx);
            auto info = trackInfo(fmt, idx, m_path, it == scans.end() ? nullptr : &it->second);
            // Must be set before the track is made, since AssetTrack copies the Info.
            info.source.bytes = m_options.bytes;
            if (m_options.bytes)
                byteIndex.push_back(sampleByteIndex(fmt->streams[idx]));
            tracks.push_back(std::make_shared<AssetTrack>(info));
            // The latest end counts, not the longest track: ranges 0 to 10 and 2 to 11 give 11.
            if (Time trackEnd = info.timeRange.end(); trackEnd > assetDuration)
                assetDuration = trackEnd;
        }
        if (tracks.empty() && fmt->duration > 0)
            assetDuration = Time::make(fmt->duration, AV_TIME_BASE);
    }
    std::lock_guard lock(m_mutex);
    m_tracks = std::move(tracks);
    m_byteIndex = std::move(byteIndex);
    m_error = std::move(error);
    // Tests m_error, not the local error that was just moved from, so this has to follow the
    // assignment above.
    m_duration = m_error ? Time::invalid() : assetDuration;
    m_probed = true;
}

std::vector<AssetTrackPtr> URLAsset::tracks() {
    probeOnce();
    std::lock_guard lock(m_mutex);
    return m_tracks;
}

Time URLAsset::duration() {
    probeOnce();
    std::lock_guard lock(m_mutex);
    return m_duration;
}

bool URLAsset::isReadable() {
    probeOnce();
    std::lock_guard lock(m_mutex);
    return !m_error && !m_tracks.empty();
}

std::optional<Error> URLAsset::loadError() {
    probeOnce();
    std::lock_guard lock(m_mutex);
    return m_error;
}

void URLAsset::loadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> handler) {
    {
        std::lock_guard lock(m_mutex);
        // Raised before the work is queued, so statusOfValue() reports Loading as soon as this
        // call returns. The keys are not looked at, as one probe serves them all.
        if (!m_probed)
            m_loading = true;
    }
    // The captured pointer keeps the asset alive until the task has finished.
    auto self = std::static_pointer_cast<URLAsset>(shared_from_this());
    foundation::dispatch::globalQueue()->async([self, handler = std::move(handler)] {
        self->probeOnce();
        {
            std::lock_guard lock(self->m_mutex);
            self->m_loading = false;
        }
        // Called outside the lock, as m_mutex is not recursive and the handler may query this
        // asset. It also runs after a failed probe, so it has to check the status.
        if (handler)
            handler();
    });
}

KeyValueStatus URLAsset::statusOfValue(const std::string& key, Error* error) {
    if (!isKnownKey(key)) {
        if (error)
            *error = makeAVError(kAVErrorInvalidParameter, "Unknown key: " + key);
        return KeyValueStatus::Failed;
    }
    std::lock_guard lock(m_mutex);
    // Answers from the present state without probing; an error is filled in only when Failed is
    // returned.
    if (!m_probed)
        return m_loading ? KeyValueStatus::Loading : KeyValueStatus::Unknown;
    if (m_error) {
        if (error)
            *error = *m_error;
        return KeyValueStatus::Failed;
    }
    return KeyValueStatus::Loaded;
}

}  // namespace av
