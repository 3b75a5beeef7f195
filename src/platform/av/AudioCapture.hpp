#pragma once
// Sound from a microphone, as mono float samples at 44.1 kHz. Captured samples wait in the
// device until read; a reader that does not want them (a paused recorder) reads and drops them.
// Two devices sit behind this interface: the SDL2 capture device, and a synthetic one for tests
// and the render tool that "hears" a known signal paced by a clock.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/Error.hpp"

namespace av {

class AudioCaptureDevice {
public:
    static constexpr int kSampleRate = 44100;

    virtual ~AudioCaptureDevice() = default;
    // Moves what was captured so far into out (up to maxFrames) and returns how many frames.
    virtual int read(float* out, int maxFrames) = 0;
    // Drops everything captured so far.
    virtual void discard() = 0;

    // The default input device (SDL2 capture), or the factory a test installed.
    static foundation::Result<std::shared_ptr<AudioCaptureDevice>> openDefault();
    using Factory = std::function<foundation::Result<std::shared_ptr<AudioCaptureDevice>>()>;
    // None puts the SDL2 device back.
    static void setFactoryForTesting(Factory factory);
};

using AudioCaptureDevicePtr = std::shared_ptr<AudioCaptureDevice>;

foundation::Result<AudioCaptureDevicePtr> openSdlCaptureDevice();

// Sample n of the synthetic signal: a sine of amplitude 0.5 whose pitch steps up every second
// of the device's own time, kBaseHz + kStepHz x (second mod 8), so a recording tells which of
// the device's seconds it holds. Samples become available as the clock passes.
class SyntheticAudioCaptureDevice : public AudioCaptureDevice {
public:
    static constexpr double kBaseHz = 300;
    static constexpr double kStepHz = 100;
    // Null: foundation::currentClock().
    explicit SyntheticAudioCaptureDevice(std::function<double()> now = nullptr);
    int read(float* out, int maxFrames) override;
    void discard() override;
    static float sample(int64_t n);
    static double pitchAt(double deviceSeconds);
    // Samples produced so far (read or dropped).
    int64_t produced() const;

private:
    int64_t available();
    std::function<double()> m_now;
    double m_start;
    int64_t m_produced { 0 };
    mutable std::mutex m_lock;
};

}  // namespace av
