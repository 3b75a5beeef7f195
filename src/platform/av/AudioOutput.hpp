#pragma once
// The sound output the players share: sources are pulled on the output's own thread, mixed in
// float (gains may exceed 1) and clipped once at the output. Two kinds sit behind this one
// interface: the SDL2 audio device, and a null sink that plays nothing (no device, tests). Each
// source counts the frames it really supplied, so a player's clock can follow what was played.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace av {

struct AudioOutputFormat {
    int sampleRate { 48000 };
    int channels { 2 };
};

class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Fills up to `frames` interleaved float frames into out (already zeroed) and returns how
    // many it really supplied; the rest plays as silence. Runs on the output's thread.
    virtual int render(float* out, int frames, const AudioOutputFormat& format) = 0;
};

using AudioSourcePtr = std::shared_ptr<AudioSource>;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual AudioOutputFormat format() const = 0;
    // True for the null sink: nothing is played, so no clock can follow the device.
    virtual bool isNull() const = 0;
    // Frames handed to the device that it has not played yet (its buffer).
    virtual int64_t pendingFrames() const = 0;
    void addSource(const AudioSourcePtr& source);
    void removeSource(const AudioSource* source);
    // Pulls `frames` from every source into out (interleaved, clipped to -1..1). The device
    // calls it; tests call it on the null sink to play by hand.
    void pull(float* out, int frames);

    // The output of this process: the SDL2 device when one opens, otherwise the null sink (and
    // one log line saying why). Opened on first use.
    static std::shared_ptr<AudioOutput> shared();

private:
    std::mutex m_lock;
    std::vector<std::weak_ptr<AudioSource>> m_sources;
    std::vector<AudioSourcePtr> m_scratchSources;
    std::vector<float> m_scratch;
};

using AudioOutputPtr = std::shared_ptr<AudioOutput>;

std::shared_ptr<AudioOutput> makeNullAudioOutput(AudioOutputFormat format = {});

}  // namespace av
