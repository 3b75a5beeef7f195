/*
 * A feeder thread mixes an asset's sound, resamples it to the playback rate and fills a ring of
 * frames, which render() drains for the output. Everything the two sides share sits under m_lock,
 * while mixing itself runs outside it. attach() starts the thread idle; it makes sound only after
 * restart() with run set. Each restart() bumps m_gen, which tells the feeder to build a new mixer
 * and drop what it had in hand.
 */
#include "av/PlayerAudio.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/Log.hpp"

namespace av {

PlayerAudio::PlayerAudio(AudioOutputFormat format, std::weak_ptr<AudioOutput> output) : m_format(format), m_output(std::move(output)) {
    // A quarter second ahead: enough to ride over a stream opening, short enough to flush fast.
    m_capacity = size_t(std::max(1024, m_format.sampleRate / 4));
    // The ring must hold at least the 1024 frames feed() waits to have free, or the feeder would
    // never wake. At 48000 Hz it holds 12000 frames.
    m_ring.assign(m_capacity * size_t(m_format.channels), 0.0f);
}

PlayerAudio::~PlayerAudio() { detach(); }

void PlayerAudio::attach(AssetPtr asset) {
    detach();
    std::lock_guard lock(m_lock);
    m_asset = std::move(asset);
    m_stop = false;
    m_running = false;
    m_count = 0;
    m_thread = std::thread([this] { feed(); });
}

void PlayerAudio::detach() {
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        m_running = false;
        m_count = 0;
        m_cv.notify_all();
    }
    // Joined with m_lock released, because the feeder needs that lock to see m_stop.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_lock);
    m_asset.reset();
    m_mix.reset();
}

// Empties the ring and zeroes the played count, so playedSeconds() counts from here. A rate of
// zero or less becomes 1.
void PlayerAudio::restart(bool run, const Time& from, double rate, const AudioMixPtr& mix) {
    std::lock_guard lock(m_lock);
    ++m_gen;
    m_running = run;
    m_from = from;
    m_rate = rate > 0 ? rate : 1;
    m_mix = mix;
    m_sourceDone = false;
    m_played = 0;
    m_count = 0;
    m_cv.notify_all();
}

void PlayerAudio::setGain(float gain) {
    std::lock_guard lock(m_lock);
    m_gain = gain;
}

// Output seconds since the last restart(), less what the device still holds; neither the start
// time nor the rate is applied.
double PlayerAudio::playedSeconds() const {
    int64_t pending = 0;
    if (auto out = m_output.lock())
        pending = out->pendingFrames();
    std::lock_guard lock(m_lock);
    return double(std::max<int64_t>(0, m_played - pending)) / m_format.sampleRate;
}

// True only once the feeder has reached the end and render() has drained the ring.
bool PlayerAudio::exhausted() const {
    std::lock_guard lock(m_lock);
    return m_running && m_sourceDone && m_count == 0;
}

int PlayerAudio::render(float* out, int frames, const AudioOutputFormat& format) {
    std::lock_guard lock(m_lock);
    // Returning 0 here consumes nothing, so the played count stands still.
    if (!m_running || format.channels != m_format.channels)
        return 0;
    const size_t ch = size_t(m_format.channels);
    size_t n = std::min(size_t(std::max(0, frames)), m_count);
    for (size_t i = 0; i < n; ++i) {
        const float* src = m_ring.data() + ((m_head + i) % m_capacity) * ch;
        for (size_t c = 0; c < ch; ++c)
            out[i * ch + c] = src[c] * m_gain;
    }
    m_head = (m_head + n) % m_capacity;
    m_count -= n;
    m_played += int64_t(n);
    m_cv.notify_all();
    return int(n);
}

void PlayerAudio::feed() {
    const size_t ch = size_t(m_format.channels);
    std::unique_ptr<AudioMixer> mixer;
    int64_t mixerGen = -1;
    double rate = 1;
    std::vector<float> source;  // unconsumed mixer frames
    double position = 0;        // in source frames
    std::vector<float> chunk;
    constexpr size_t kChunk = 1024;
    for (;;) {
        AssetPtr asset;
        AudioMixPtr mix;
        Time from;
        int64_t gen;
        {
            std::unique_lock lock(m_lock);
            m_cv.wait(lock, [&] { return m_stop || (m_running && !m_sourceDone && m_capacity - m_count >= kChunk); });
            if (m_stop)
                return;
            gen = m_gen;
            asset = m_asset;
            mix = m_mix;
            from = m_from;
            rate = m_rate;
        }
        // Built without the lock, so render() is not held up. With no asset, a start at or past
        // the end, or a failed mixer, the source counts as finished at once.
        if (gen != mixerGen) {
            mixerGen = gen;
            mixer.reset();
            source.clear();
            position = 0;
            Time end = asset ? asset->duration() : Time::invalid();
            if (asset && end.isNumeric() && compare(from, end) < 0) {
                AudioMixer::Options o;
                o.sampleRate = m_format.sampleRate;
                o.channels = m_format.channels;
                // Samples may exceed full scale here; the gain is applied later, in render().
                o.clipOutput = false;
                auto made = AudioMixer::make(asset, mix, TimeRange::fromTimeToTime(from, end), o);
                if (made)
                    mixer = std::move(made.value());
                else
                    foundation::logMessage("Player: the sound cannot be played (" + made.error().message + ")");
            }
        }
        // Varispeed: output frame i takes the source at position + i * rate (linear between frames).
        chunk.assign(kChunk * ch, 0.0f);
        size_t produced = 0;
        bool done = false;
        while (produced < kChunk) {
            // Interpolation needs the frame at position and the next one: position 1.5 needs 4
            // frames at hand and blends frames 1 and 2 equally.
            size_t need = size_t(std::ceil(position + 2));
            while (!done && source.size() / ch < need) {
                if (!mixer) {
                    done = true;
                    break;
                }
                size_t have = source.size();
                int64_t want = int64_t(kChunk * std::max(1.0, rate)) + 2;
                source.resize(have + size_t(want) * ch);
                auto got = mixer->read(source.data() + have, want);
                int64_t n = got ? got.value() : 0;
                // Trims to what was really read; a failed read ends the source just as an empty
                // one does.
                source.resize(have + size_t(std::max<int64_t>(0, n)) * ch);
                if (n <= 0)
                    done = true;
            }
            size_t avail = source.size() / ch;
            size_t i0 = size_t(position);
            if (i0 >= avail)
                break;
            // The last frame has no successor, so it blends with itself.
            size_t i1 = std::min(i0 + 1, avail - 1);
            float f = float(position - double(i0));
            for (size_t c = 0; c < ch; ++c)
                chunk[produced * ch + c] = source[i0 * ch + c] * (1 - f) + source[i1 * ch + c] * f;
            ++produced;
            position += rate;
            // Keep the unconsumed tail small.
            if (size_t whole = size_t(position); whole > 4096) {
                source.erase(source.begin(), source.begin() + std::ptrdiff_t(whole * ch));
                // Keeps the fraction: 4097.25 becomes 0.25, so interpolation goes on without a
                // jump.
                position -= double(whole);
            }
        }
        std::lock_guard lock(m_lock);
        // A restart() during mixing makes this chunk stale. Otherwise the room found earlier still
        // holds, since only this thread adds frames.
        if (gen != m_gen)
            continue;
        for (size_t i = 0; i < produced; ++i) {
            float* dst = m_ring.data() + ((m_head + m_count) % m_capacity) * ch;
            std::copy_n(chunk.data() + i * ch, ch, dst);
            ++m_count;
        }
        // A full chunk can leave unread frames in source, so the end is declared only on a short
        // one.
        if (done && produced < kChunk)
            m_sourceDone = true;
    }
}

}  // namespace av
