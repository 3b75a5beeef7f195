/*
 * Moves microphone samples into an M4A writer from a background thread. The first record opens the
 * device and starts run, which calls drain about every 10 ms to append or discard what was
 * captured. pause and stop drain once more themselves, so the tail is not lost. m_lock guards the
 * device, the flags and the frame count; handlers are posted to the main queue. After stop the
 * recorder cannot be started again.
 */
#include "av/AudioRecorder.hpp"

#include <chrono>
#include <cstring>
#include <vector>

#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"

namespace av {

namespace {
constexpr int kChunkFrames = 4096;
}

foundation::Result<std::shared_ptr<AudioRecorder>> AudioRecorder::make(const std::string& path, Settings settings) {
    auto recorder = std::shared_ptr<AudioRecorder>(new AudioRecorder());
    recorder->m_path = path;
    recorder->m_settings = settings;
    auto writer = AssetWriter::make(path, FileType::AppleM4A);
    if (!writer.ok())
        return writer.error();
    recorder->m_writer = writer.value();
    recorder->m_input = AssetWriterInput::makeAudio(AudioOutputSettings { settings.sampleRate, settings.channels, settings.bitRate });
    recorder->m_writer->addInput(recorder->m_input);
    // Opens the temporary file now, so a folder that cannot be written fails here.
    if (!recorder->m_writer->startWriting())
        return recorder->m_writer->error().value_or(foundation::Error(kAVErrorDomain, kAVErrorWriteFailed, "The recording cannot be written"));
    recorder->m_writer->startSessionAtSourceTime(Time::zero());
    return recorder;
}

// The thread uses this object, so it is joined before any member goes away. A recording never
// stopped is cancelled, which also covers a recorder dropped by make when startWriting fails.
AudioRecorder::~AudioRecorder() {
    {
        std::lock_guard lock(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (!m_stopped && m_writer)
        m_writer->cancelWriting();
}

bool AudioRecorder::record() {
    std::lock_guard lock(m_lock);
    if (m_stopped)
        return false;
    if (!m_device) {
        auto device = AudioCaptureDevice::openDefault();
        if (!device.ok())
            return false;
        m_device = device.value();
        // The new thread blocks on m_lock until record returns, so it first sees the final
        // m_recording.
        m_thread = std::thread([this] { run(); });
    }
    if (!m_recording) {
        // What the microphone heard while paused is not part of the recording.
        m_device->discard();
        m_recording = true;
    }
    return true;
}

void AudioRecorder::pause() {
    std::lock_guard lock(m_lock);
    if (!m_recording)
        return;
    // Takes the samples captured since the thread's last pass before the flag flips; afterwards
    // they would be discarded.
    drain(true);
    m_recording = false;
}

void AudioRecorder::stop() {
    {
        std::lock_guard lock(m_lock);
        if (m_stopped)
            return;
        if (m_recording)
            drain(true);
        m_recording = false;
        m_stopped = true;
        m_quit = true;
    }
    // Notified and joined outside the lock, because run must take m_lock again to see m_quit. Only
    // after the join is the input marked finished, so no append can follow.
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_input->markAsFinished();
    // Finishing a voice file takes milliseconds: it is done here, so the file is complete (or
    // gone) when stop returns, and a caller may delete it at once.
    bool ok = m_writer->finishWritingAndWait() == AssetWriterStatus::Completed;
    std::weak_ptr<AudioRecorder> weak = weak_from_this();
    foundation::dispatch::asyncMain([weak, ok] {
        if (auto self = weak.lock(); self && self->didFinishRecording)
            self->didFinishRecording(*self, ok);
    });
}

double AudioRecorder::currentTime() const {
    std::lock_guard lock(m_lock);
    return static_cast<double>(m_framesWritten) / m_settings.sampleRate;
}

void AudioRecorder::run() {
    std::unique_lock lock(m_lock);
    while (!m_quit) {
        // While paused this pass still empties the device. The wait below releases m_lock, which
        // lets the other methods in between passes.
        drain(m_recording);
        m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_quit; });
    }
}

void AudioRecorder::drain(bool keep) {
    if (!m_device)
        return;
    if (!keep) {
        m_device->discard();
        return;
    }
    std::vector<float> chunk(kChunkFrames);
    for (;;) {
        int frames = m_device->read(chunk.data(), kChunkFrames);
        if (frames <= 0)
            return;
        // Keeps reading after a failure so the device is emptied and the loop ends, but nothing
        // more is appended or counted and the error is reported once.
        if (m_failed)
            continue;
        SampleBuffer sample;
        sample.mediaType = MediaType::Audio;
        // Time comes from the frames written, not from a clock, so pauses leave no hole. At 44100
        // Hz, after 4096 frames the next chunk starts at 4096/44100, about 0.093 s.
        sample.presentationTime = Time::make(m_framesWritten, m_settings.sampleRate);
        sample.duration = Time::make(frames, m_settings.sampleRate);
        sample.audioFormat = AudioFormat { m_settings.sampleRate, 1, SampleFormat::Float32 };
        sample.audioData.resize(size_t(frames) * sizeof(float));
        std::memcpy(sample.audioData.data(), chunk.data(), sample.audioData.size());
        if (!m_input->appendSampleBuffer(sample)) {
            m_failed = true;
            reportEncodeError(m_writer->error().value_or(foundation::Error(kAVErrorDomain, kAVErrorEncodeFailed, "The recording could not be encoded")));
            continue;
        }
        m_framesWritten += frames;
    }
}

// Called with m_lock held. Posting the handler instead of calling it lets it use pause or
// currentTime without deadlocking.
void AudioRecorder::reportEncodeError(const foundation::Error& error) {
    std::weak_ptr<AudioRecorder> weak = weak_from_this();
    foundation::dispatch::asyncMain([weak, error] {
        if (auto self = weak.lock(); self && self->encodeErrorDidOccur)
            self->encodeErrorDidOccur(*self, error);
    });
}

}  // namespace av
