// The SDL2 capture device. It is asked for mono float at 44.1 kHz; when it grants another
// format, what it captured goes through libswresample on the way out.
#include <SDL.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <vector>

#include "av/AudioCapture.hpp"
#include "foundation/Log.hpp"

namespace av {

namespace {

// Maps only sample formats in the machine's own byte order; the rest give NONE, which open turns
// into an error. All of these are interleaved formats, so read can pass the converter a single
// plane.
AVSampleFormat sampleFormatOf(SDL_AudioFormat f) {
    switch (f) {
    case AUDIO_F32SYS: return AV_SAMPLE_FMT_FLT;
    case AUDIO_S16SYS: return AV_SAMPLE_FMT_S16;
    case AUDIO_S32SYS: return AV_SAMPLE_FMT_S32;
    case AUDIO_U8: return AV_SAMPLE_FMT_U8;
    default: return AV_SAMPLE_FMT_NONE;
    }
}

class SdlCaptureDevice : public AudioCaptureDevice {
public:
    ~SdlCaptureDevice() override {
        // Zero when the device did not open; open has then already given the subsystem back, and a
        // second release would unbalance SDL's count.
        if (m_device) {
            SDL_CloseAudioDevice(m_device);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        swr_free(&m_swr);
    }

    static foundation::Result<AudioCaptureDevicePtr> open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return foundation::Error("av", 1, std::string("No sound input: ") + SDL_GetError());
        auto dev = std::shared_ptr<SdlCaptureDevice>(new SdlCaptureDevice());
        // No callback is set, so SDL queues the captured sound and SDL_DequeueAudio can fetch it.
        SDL_AudioSpec want {}, have {};
        want.freq = kSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 1024;
        dev->m_device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
        if (dev->m_device == 0) {
            // Copied first, since shutting the subsystem down can change SDL's error text.
            std::string why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return foundation::Error("av", 1, "No sound input: " + why);
        }
        dev->m_have = have;
        // When the grant matches the request m_swr stays null, which read takes to mean that no
        // conversion is needed. If the setup below fails, releasing dev closes the device and
        // frees the converter.
        if (have.freq != kSampleRate || have.format != AUDIO_F32SYS || have.channels != 1) {
            AVSampleFormat in = sampleFormatOf(have.format);
            AVChannelLayout inLayout, outLayout = AV_CHANNEL_LAYOUT_MONO;
            av_channel_layout_default(&inLayout, have.channels);
            if (in == AV_SAMPLE_FMT_NONE ||
                swr_alloc_set_opts2(&dev->m_swr, &outLayout, AV_SAMPLE_FMT_FLT, kSampleRate, &inLayout, in, have.freq, 0, nullptr) < 0 ||
                swr_init(dev->m_swr) < 0)
                return foundation::Error("av", 1, "The sound input's format cannot be converted");
        }
        // SDL opens devices paused; capture starts here, once the converter is ready.
        SDL_PauseAudioDevice(dev->m_device, 0);
        return AudioCaptureDevicePtr(dev);
    }

    int read(float* out, int maxFrames) override {
        // In the granted format: 16-bit stereo has 16 / 8 * 2 = 4 bytes per frame.
        const int bytesPerFrame = SDL_AUDIO_BITSIZE(m_have.format) / 8 * m_have.channels;
        if (!m_swr)
            return static_cast<int>(SDL_DequeueAudio(m_device, out, Uint32(maxFrames) * sizeof(float)) / sizeof(float));
        // Read no more input than fits the output once converted.
        int inFrames = static_cast<int>(int64_t(maxFrames) * m_have.freq / kSampleRate);
        // For 441 output frames from a 48 kHz device inFrames is 480.
        m_raw.resize(size_t(inFrames) * bytesPerFrame);
        int got = static_cast<int>(SDL_DequeueAudio(m_device, m_raw.data(), Uint32(m_raw.size())) / bytesPerFrame);
        const uint8_t* in[] = { m_raw.data() };
        uint8_t* o[] = { reinterpret_cast<uint8_t*>(out) };
        // A rate change can hold back a few samples for the filter; they come out with a later
        // read, so made may be smaller than the input suggests. A conversion error reads as no
        // sound.
        int made = swr_convert(m_swr, o, maxFrames, in, got);
        return made < 0 ? 0 : made;
    }

    void discard() override { SDL_ClearQueuedAudio(m_device); }

private:
    SdlCaptureDevice() = default;
    SDL_AudioDeviceID m_device { 0 };
    SDL_AudioSpec m_have {};
    SwrContext* m_swr { nullptr };
    // Kept between reads so that its memory is reused.
    std::vector<uint8_t> m_raw;
};

}  // namespace

foundation::Result<AudioCaptureDevicePtr> openSdlCaptureDevice() { return SdlCaptureDevice::open(); }

}  // namespace av
