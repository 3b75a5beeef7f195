/*
 * Mixes all live sources into one buffer: pull renders each source separately, adds the results
 * and clips the sum. The list holds weak pointers, so being registered keeps no source alive. One
 * mutex guards both the list and the scratch buffers.
 */
#include "av/AudioOutput.hpp"

#include <algorithm>

namespace av {

void AudioOutput::addSource(const AudioSourcePtr& source) {
    std::lock_guard lock(m_lock);
    m_sources.push_back(source);
}

void AudioOutput::removeSource(const AudioSource* source) {
    std::lock_guard lock(m_lock);
    std::erase_if(m_sources, [&](const std::weak_ptr<AudioSource>& w) {
        // Expired entries go as well, so each removal also sweeps out sources that have died.
        auto s = w.lock();
        return !s || s.get() == source;
    });
}

void AudioOutput::pull(float* out, int frames) {
    const AudioOutputFormat f = format();
    const size_t n = static_cast<size_t>(frames) * static_cast<size_t>(f.channels);
    std::fill(out, out + n, 0.0f);
    // Held through every render, so removeSource returns only after a running pull is over, and a
    // render must not add or remove sources on this output.
    std::lock_guard lock(m_lock);
    m_scratchSources.clear();
    for (auto& w : m_sources)
        if (auto s = w.lock())
            m_scratchSources.push_back(std::move(s));
    m_scratch.resize(n);
    for (auto& s : m_scratchSources) {
        std::fill(m_scratch.begin(), m_scratch.end(), 0.0f);
        s->render(m_scratch.data(), frames, f);
        for (size_t i = 0; i < n; ++i)
            out[i] += m_scratch[i];
    }
    // Dropped here, not on the caller's side, so that a source never dies inside render.
    m_scratchSources.clear();
    // Clipping follows the whole sum: sources at 0.8 and 0.7 add to 1.5 and leave as 1.0.
    for (size_t i = 0; i < n; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

namespace {
class NullAudioOutput : public AudioOutput {
public:
    explicit NullAudioOutput(AudioOutputFormat f) : m_format(f) {}
    AudioOutputFormat format() const override { return m_format; }
    bool isNull() const override { return true; }
    int64_t pendingFrames() const override { return 0; }

private:
    AudioOutputFormat m_format;
};
}  // namespace

std::shared_ptr<AudioOutput> makeNullAudioOutput(AudioOutputFormat format) { return std::make_shared<NullAudioOutput>(format); }

}  // namespace av
