#pragma once
// A player's sound: a feeding thread reads the item's audio through its mix (AudioMixer) from
// the play position, resamples it for rates other than 1 (varispeed: the pitch follows) and
// keeps a short buffer that the audio output pulls from. Only frames really supplied count as
// played, so after an underrun the clock follows what was heard.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "av/AudioMix.hpp"
#include "av/AudioOutput.hpp"

namespace av {

class PlayerAudio : public AudioSource {
public:
    PlayerAudio(AudioOutputFormat format, std::weak_ptr<AudioOutput> output);
    ~PlayerAudio() override;

    // Main thread: the asset whose audio tracks play (starts the feeding thread); detach stops it.
    void attach(AssetPtr asset);
    void detach();
    // Main thread: flushes and, when run, starts feeding from the time at the rate.
    void restart(bool run, const Time& from, double rate, const AudioMixPtr& mix);
    void setGain(float gain);
    // Output seconds played since the last restart (what the device played, not what it holds).
    double playedSeconds() const;
    // Running and nothing left to play.
    bool exhausted() const;

    int render(float* out, int frames, const AudioOutputFormat& format) override;

private:
    void feed();
    size_t ringFrames() const { return m_count; }

    AudioOutputFormat m_format;
    std::weak_ptr<AudioOutput> m_output;
    mutable std::mutex m_lock;
    std::condition_variable m_cv;
    AssetPtr m_asset;
    bool m_stop { false };
    bool m_running { false };
    int64_t m_gen { 0 };
    Time m_from { Time::zero() };
    double m_rate { 1 };
    AudioMixPtr m_mix;
    float m_gain { 1 };
    bool m_sourceDone { false };
    int64_t m_played { 0 };
    // Ring of interleaved frames.
    std::vector<float> m_ring;
    size_t m_head { 0 };
    size_t m_count { 0 };
    size_t m_capacity { 0 };
    std::thread m_thread;
};

}  // namespace av
