// The SDL2 audio device behind AudioOutput. The audio subsystem is started on its own (the
// window starts video only), and whatever format the device grants is used: the mix is made at
// the granted rate and channel count, and converted to the sample type on the way out.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "av/AudioOutput.hpp"
#include "foundation/Log.hpp"

namespace av {

namespace {

class SdlAudioOutput : public AudioOutput {
public:
    static std::shared_ptr<SdlAudioOutput> open(std::string* why) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            *why = SDL_GetError();
            return nullptr;
        }
        auto out = std::shared_ptr<SdlAudioOutput>(new SdlAudioOutput());
        SDL_AudioSpec want {}, have {};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioOutput::callback;
        want.userdata = out.get();
        out->m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
        if (out->m_device == 0) {
            *why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        out->m_format = { have.freq, have.channels };
        out->m_sampleFormat = have.format;
        out->m_bufferFrames = have.samples;
        SDL_PauseAudioDevice(out->m_device, 0);
        return out;
    }

    ~SdlAudioOutput() override {
        if (m_device) {
            SDL_CloseAudioDevice(m_device);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    AudioOutputFormat format() const override { return m_format; }
    bool isNull() const override { return false; }
    // The device asks for the next buffer while the previous one starts playing: about two
    // buffers are queued at each callback, draining at the sample rate until the next one.
    int64_t pendingFrames() const override {
        double since = seconds() - m_lastCallback.load();
        int64_t queued = 2 * int64_t(m_bufferFrames) - int64_t(since * m_format.sampleRate);
        return std::clamp<int64_t>(queued, 0, 2 * int64_t(m_bufferFrames));
    }

private:
    SdlAudioOutput() = default;

    static double seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

    static void callback(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<SdlAudioOutput*>(userdata);
        const int bytesPerSample = SDL_AUDIO_BITSIZE(self->m_sampleFormat) / 8;
        const int frames = len / (bytesPerSample * self->m_format.channels);
        self->m_mix.resize(size_t(frames) * self->m_format.channels);
        self->pull(self->m_mix.data(), frames);
        self->m_lastCallback = seconds();
        if (self->m_sampleFormat == AUDIO_F32SYS) {
            std::memcpy(stream, self->m_mix.data(), self->m_mix.size() * sizeof(float));
            return;
        }
        // Any other granted format: through an SDL conversion of the float mix.
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, Uint8(self->m_format.channels), self->m_format.sampleRate, self->m_sampleFormat,
                              Uint8(self->m_format.channels), self->m_format.sampleRate) < 0) {
            std::memset(stream, 0, size_t(len));
            return;
        }
        self->m_convert.resize(self->m_mix.size() * sizeof(float) * size_t(std::max(1, cvt.len_mult)));
        std::memcpy(self->m_convert.data(), self->m_mix.data(), self->m_mix.size() * sizeof(float));
        cvt.buf = self->m_convert.data();
        cvt.len = int(self->m_mix.size() * sizeof(float));
        if (cvt.needed)
            SDL_ConvertAudio(&cvt);
        std::memcpy(stream, self->m_convert.data(), size_t(std::min(len, cvt.needed ? cvt.len_cvt : cvt.len)));
    }

    SDL_AudioDeviceID m_device { 0 };
    AudioOutputFormat m_format;
    SDL_AudioFormat m_sampleFormat { AUDIO_F32SYS };
    int m_bufferFrames { 1024 };
    std::atomic<double> m_lastCallback { 0 };
    std::vector<float> m_mix;
    std::vector<Uint8> m_convert;
};

}  // namespace

std::shared_ptr<AudioOutput> AudioOutput::shared() {
    static std::mutex lock;
    static std::shared_ptr<AudioOutput> output;
    std::lock_guard guard(lock);
    if (!output) {
        std::string why;
        output = SdlAudioOutput::open(&why);
        if (!output) {
            foundation::logMessage("Audio: no output device (" + why + "); playing silently");
            output = makeNullAudioOutput();
        }
    }
    return output;
}

}  // namespace av
