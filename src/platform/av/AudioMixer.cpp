/*
 * Mixes the audio tracks of a composition into one PCM stream, read in order. Each read goes track
 * by track: it fills a scratch buffer segment by segment, from a decoder stream or with silence,
 * then adds it to the output at the track's volume. Segment borders are computed as sample indexes
 * from the range start rather than by adding up lengths, so rounding does not build up. The
 * position moves on only after all tracks are mixed, because each of them starts from it. The
 * state has no lock, so reads must not overlap.
 */
#include <algorithm>
#include <cmath>

#include "av/AudioMix.hpp"
#include "av/detail/AudioStream.hpp"
#include "av/detail/TimeMath.hpp"

namespace av {

using foundation::compare;
using foundation::Result;

namespace {
// Sample index of a composition time relative to the range start, rounded to nearest.
int64_t sampleIndex(const Time& t, const Time& start, int rate) {
    Time d = t - start;
    // A range whose end is not numeric therefore has a total of 0 frames.
    if (!d.isNumeric())
        return 0;
    // Adding half a unit before the division rounds to nearest: 1/600 s at 44100 Hz is 73.5
    // samples, (88200 + 600) / 1200 = 74. The 128-bit type keeps value times rate from
    // overflowing.
    __int128 num = static_cast<__int128>(d.value) * rate * 2 + d.timescale;
    __int128 den = static_cast<__int128>(d.timescale) * 2;
    __int128 q = num / den;
    // Integer division cuts toward zero, so negative results need a step down: -88.2 samples
    // becomes -87.7 after the half is added, is cut to -87 and ends as -88.
    if (num % den != 0 && num < 0)
        --q;
    return static_cast<int64_t>(q);
}

// Playback state of one track. The segments are copied when the mixer is made, while params is
// shared, so volume changes made later are still heard.
struct TrackMixer {
    CompositionTrackPtr track;
    AudioMixInputParametersPtr params;
    std::vector<CompositionTrackSegment> segments;
    int64_t segmentEnd { 0 };  // sample index where the current segment ends
    std::unique_ptr<detail::AudioStream> stream;
    // Also true in a gap, where stream is null: it means that segmentEnd is valid. False forces a
    // lookup.
    bool inSegment { false };
};
}  // namespace

struct AudioMixer::Impl {
    std::vector<TrackMixer> tracks;
    TimeRange range;
    int rate { 48000 };
    int channels { 2 };
    bool clip { true };
    int64_t total { 0 };
    int64_t pos { 0 };
    std::vector<float> scratch;
};

Result<std::unique_ptr<AudioMixer>> AudioMixer::make(const AssetPtr& asset, const AudioMixPtr& mix, const TimeRange& range, Options options) {
    if (!asset)
        return makeAVError(kAVErrorInvalidParameter, "No asset");
    if (options.sampleRate <= 0 || options.channels <= 0)
        return makeAVError(kAVErrorInvalidParameter, "Bad audio output format");
    auto comp = compositionForAsset(asset);
    std::unique_ptr<AudioMixer> m(new AudioMixer());
    m->m_impl = std::make_unique<Impl>();
    Impl& im = *m->m_impl;
    im.range = range;
    im.rate = options.sampleRate;
    im.channels = options.channels;
    im.clip = options.clipOutput;
    im.total = std::max<int64_t>(0, sampleIndex(range.end(), range.start, im.rate));
    for (auto& t : comp->compositionTracksWithMediaType(MediaType::Audio)) {
        TrackMixer tm;
        tm.track = t;
        tm.params = mix ? mix->inputParametersForTrack(t->trackID()) : nullptr;
        tm.segments = t->segments();
        // Tracks with nothing but empty segments are left out, so hasAudio is false when no track
        // has media.
        bool anyMedia = std::any_of(tm.segments.begin(), tm.segments.end(), [](auto& s) { return !s.empty; });
        if (anyMedia)
            im.tracks.push_back(std::move(tm));
    }
    return m;
}

AudioMixer::~AudioMixer() = default;
int64_t AudioMixer::totalFrames() const { return m_impl->total; }
int64_t AudioMixer::framesRead() const { return m_impl->pos; }
bool AudioMixer::hasAudio() const { return !m_impl->tracks.empty(); }

Result<int64_t> AudioMixer::read(float* out, int64_t maxFrames) {
    Impl& im = *m_impl;
    int64_t n = std::min(maxFrames, im.total - im.pos);
    if (n <= 0)
        return int64_t(0);
    const int ch = im.channels;
    std::fill(out, out + n * ch, 0.0f);
    im.scratch.resize(static_cast<size_t>(n * ch));
    for (auto& tm : im.tracks) {
        int64_t done = 0;
        while (done < n) {
            int64_t p = im.pos + done;
            // The stream and segment carry over between reads, so a chunk border inside a segment
            // neither reopens nor seeks.
            if (!tm.inSegment || p >= tm.segmentEnd) {
                // Find the segment at this sample's time.
                Time t = im.range.start + Time::make(p, im.rate);
                tm.stream.reset();
                tm.inSegment = false;
                const CompositionTrackSegment* seg = nullptr;
                for (auto& s : tm.segments)
                    if (compare(s.target.start, t) <= 0 && compare(t, s.target.end()) < 0) {
                        seg = &s;
                        break;
                    }
                if (!seg) {
                    // After the track's end (or before its first segment): silence up to the next segment.
                    int64_t next = im.total;
                    // Taking the first later start relies on the segments being in timeline order.
                    // With none left, the silence runs to the end of the range.
                    for (auto& s : tm.segments)
                        if (compare(s.target.start, t) > 0) {
                            next = std::min(next, sampleIndex(s.target.start, im.range.start, im.rate));
                            break;
                        }
                    tm.segmentEnd = std::max(next, p + 1);
                    tm.inSegment = true;
                } else {
                    // At least one sample must be taken or the loop would never advance. A segment
                    // ending at 88.2 samples rounds to 88, yet sample 88 still lies inside it; p +
                    // 1 makes the end 89.
                    tm.segmentEnd = std::max(sampleIndex(seg->target.end(), im.range.start, im.rate), p + 1);
                    tm.inSegment = true;
                    if (!seg->empty && seg->sourceTrack && !seg->sourceTrack->source().path.empty()) {
                        // Above 1 when the media is stretched: 2 s of source over 4 s of timeline
                        // gives 2. The stream opens at the source time matching t, so a range may
                        // begin in the middle of a segment.
                        double slowdown = seg->target.duration.seconds() / seg->source.duration.seconds();
                        auto opened = detail::AudioStream::open(seg->sourceTrack->source(), seg->sourceTimeForTargetTime(t), im.rate, ch, slowdown);
                        if (!opened)
                            return opened.error();
                        tm.stream = std::move(opened.value());
                    }
                }
            }
            int64_t take = std::min(n - done, tm.segmentEnd - p);
            float* dst = im.scratch.data() + done * ch;
            int64_t got = 0;
            if (tm.stream)
                got = MNT_TRY(tm.stream->read(dst, take));
            // A source that runs out early is padded with silence, so later segments still start
            // on time. It also overwrites what the previous track left in scratch.
            std::fill(dst + got * ch, dst + take * ch, 0.0f);
            done += take;
        }
        // Volume, evaluated every 32 frames (ramps are smooth at that step).
        for (int64_t i = 0; i < n; i += 32) {
            float v = 1.0f;
            // Volume points are in composition time, so the range start is added: with a range
            // from 10 s at 48 kHz, frame 24000 looks up 10.5 s.
            if (tm.params)
                v = tm.params->volumeAtSeconds(im.range.start.seconds() + static_cast<double>(im.pos + i) / im.rate);
            int64_t end = std::min(n, i + 32);
            for (int64_t k = i * ch; k < end * ch; ++k)
                out[k] += im.scratch[static_cast<size_t>(k)] * v;
        }
    }
    // Clipped only after all tracks are summed, so that peaks which cancel each other out are not
    // cut.
    if (im.clip)
        for (int64_t k = 0; k < n * ch; ++k)
            out[k] = std::clamp(out[k], -1.0f, 1.0f);
    im.pos += n;
    return n;
}

}  // namespace av
