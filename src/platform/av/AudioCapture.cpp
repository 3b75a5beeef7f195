/*
 * Chooses the capture device that callers get and generates the synthetic signal. The installed
 * factory makes the device if there is one, otherwise SDL does. The synthetic device runs on a
 * single sample count: the clock tells how many samples are due, reading generates them and
 * dropping only moves the count on, so the signal keeps its place in device time either way.
 */
#include "av/AudioCapture.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/Clock.hpp"

namespace av {

namespace {

std::mutex gFactoryLock;
AudioCaptureDevice::Factory gFactory;

}  // namespace

foundation::Result<std::shared_ptr<AudioCaptureDevice>> AudioCaptureDevice::openDefault() {
    // Copied so that the factory runs outside the lock; one that installs another factory would
    // otherwise deadlock.
    Factory factory;
    {
        std::lock_guard lock(gFactoryLock);
        factory = gFactory;
    }
    return factory ? factory() : openSdlCaptureDevice();
}

void AudioCaptureDevice::setFactoryForTesting(Factory factory) {
    std::lock_guard lock(gFactoryLock);
    gFactory = std::move(factory);
}

SyntheticAudioCaptureDevice::SyntheticAudioCaptureDevice(std::function<double()> now) : m_now(std::move(now)) {
    if (!m_now)
        m_now = [] { return foundation::currentClock().now(); };
    m_start = m_now();
}

double SyntheticAudioCaptureDevice::pitchAt(double deviceSeconds) {
    auto second = static_cast<int64_t>(std::floor(deviceSeconds));
    return kBaseHz + kStepHz * static_cast<double>(((second % 8) + 8) % 8);
}

float SyntheticAudioCaptureDevice::sample(int64_t n) {
    double t = static_cast<double>(n) / kSampleRate;
    // The pitches are whole hertz, so at a whole second the old and the new sine both complete a
    // cycle (300 and 400 of them at 1 s) and the step makes no click.
    return static_cast<float>(0.5 * std::sin(2 * M_PI * pitchAt(t) * t));
}

int64_t SyntheticAudioCaptureDevice::available() {
    // Callers hold m_lock. The small addend keeps a product that rounds to just under a whole
    // number from losing a sample.
    auto due = static_cast<int64_t>(std::floor((m_now() - m_start) * kSampleRate + 1e-6));
    return std::max<int64_t>(0, due - m_produced);
}

int SyntheticAudioCaptureDevice::read(float* out, int maxFrames) {
    std::lock_guard lock(m_lock);
    int frames = static_cast<int>(std::min<int64_t>(available(), maxFrames));
    for (int i = 0; i < frames; ++i)
        out[i] = sample(m_produced + i);
    m_produced += frames;
    return frames;
}

void SyntheticAudioCaptureDevice::discard() {
    std::lock_guard lock(m_lock);
    m_produced += available();
}

int64_t SyntheticAudioCaptureDevice::produced() const {
    std::lock_guard lock(m_lock);
    return m_produced;
}

}  // namespace av
