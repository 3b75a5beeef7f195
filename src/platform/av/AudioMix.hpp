#pragma once
// Audio mix: per-track input parameters with volume points and ramps; and the mixer that renders
// a composition's audio tracks through it into PCM at the output rate.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "av/Composition.hpp"

namespace av {

inline constexpr const char* kAudioTimePitchAlgorithmVarispeed = "Varispeed";
inline constexpr const char* kAudioTimePitchAlgorithmSpectral = "Spectral";

class AudioMixInputParameters {
public:
    static std::shared_ptr<AudioMixInputParameters> make(int32_t trackID = 0);
    int32_t trackID() const { return m_trackID; }
    void setTrackID(int32_t id) { m_trackID = id; }
    // The volume holds from the time until the next point or ramp; 1 before the first.
    void setVolume(float volume, const Time& atTime);
    void setVolumeRamp(float startVolume, float endVolume, const TimeRange& range);
    bool getVolumeRamp(const Time& time, float* start, float* end = nullptr, TimeRange* range = nullptr) const;
    float volumeAtTime(const Time& time) const;
    // Seconds-based volume for the mixer's inner loop.
    float volumeAtSeconds(double seconds) const;
    // Only varispeed is built: a speed change changes the pitch with it.
    std::string audioTimePitchAlgorithm() const;
    void setAudioTimePitchAlgorithm(std::string name);

private:
    int32_t m_trackID { 0 };
    mutable std::mutex m_lock;
    struct Point {
        TimeRange range;  // ramp range; a plain point has duration zero
        float start;
        float end;
        double startSeconds;
        double endSeconds;
    };
    std::vector<Point> m_points;  // sorted by start
    std::string m_algorithm { kAudioTimePitchAlgorithmVarispeed };
};

using AudioMixInputParametersPtr = std::shared_ptr<AudioMixInputParameters>;

class AudioMix {
public:
    static std::shared_ptr<AudioMix> make();
    std::vector<AudioMixInputParametersPtr> inputParameters() const;
    void setInputParameters(std::vector<AudioMixInputParametersPtr> list);
    AudioMixInputParametersPtr inputParametersForTrack(int32_t trackID) const;

private:
    mutable std::mutex m_lock;
    std::vector<AudioMixInputParametersPtr> m_params;
};

using AudioMixPtr = std::shared_ptr<AudioMix>;

// Renders interleaved float PCM of every audio track of a composition, mixed through the audio
// mix (tracks without input parameters play at volume 1). Reads are sequential from the start of
// the range; the sample count of the whole range is round(duration * rate), so chunked reads
// never drift.
class AudioMixer {
public:
    struct Options {
        int sampleRate { 48000 };
        int channels { 2 };
        // Clip the mix to -1..1 (a player that applies its own gain clips after it instead).
        bool clipOutput { true };
    };
    static foundation::Result<std::unique_ptr<AudioMixer>> make(const AssetPtr& asset, const AudioMixPtr& mix,
                                                                const TimeRange& range, Options options);
    ~AudioMixer();
    // Total frames (samples per channel) in the range.
    int64_t totalFrames() const;
    int64_t framesRead() const;
    // Up to maxFrames frames into out (channels interleaved); returns the count (0 at the end).
    foundation::Result<int64_t> read(float* out, int64_t maxFrames);
    bool hasAudio() const;

    struct Impl;

private:
    AudioMixer() = default;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace av
