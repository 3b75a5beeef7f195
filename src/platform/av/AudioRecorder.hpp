#pragma once
// A sound recorder: takes the microphone's samples while recording, drops them while paused, and
// writes what it took as AAC (44.1 kHz mono) into an MPEG-4 audio file. The file is written under
// a temporary name beside the path and renamed over it when the recorder stops; the finish
// handler says whether that worked. Handlers run on the main queue; the methods are called from
// one thread (the main one).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "av/AssetWriter.hpp"
#include "av/AudioCapture.hpp"
#include "foundation/Error.hpp"

namespace av {

class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
public:
    // The platform's "high" encoder quality for a mono voice.
    static constexpr int kHighQualityBitRate = 128000;

    struct Settings {
        int sampleRate { AudioCaptureDevice::kSampleRate };
        int channels { 1 };
        int bitRate { kHighQualityBitRate };
    };

    // Fails when the file cannot be written there (no folder, no right to write, a file in the
    // way). The capture device opens at the first record.
    static foundation::Result<std::shared_ptr<AudioRecorder>> make(const std::string& path, Settings settings);
    static foundation::Result<std::shared_ptr<AudioRecorder>> make(const std::string& path) { return make(path, Settings {}); }
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    const std::string& path() const { return m_path; }
    // Starts or continues; false when there is no input device or the recorder was stopped.
    bool record();
    // Stops taking samples; what was captured up to now is kept.
    void pause();
    // Finishes the file (it is at the path, complete, when this returns); the finish handler
    // follows on the main queue.
    void stop();
    bool isRecording() const { return m_recording.load(); }
    // Seconds recorded so far.
    double currentTime() const;

    std::function<void(AudioRecorder&, bool successfully)> didFinishRecording;
    std::function<void(AudioRecorder&, const foundation::Error&)> encodeErrorDidOccur;

private:
    AudioRecorder() = default;
    void run();
    // Reads what the device captured: appended while recording, dropped otherwise. Under m_lock.
    void drain(bool keep);
    void reportEncodeError(const foundation::Error& error);

    std::string m_path;
    Settings m_settings;
    AssetWriterPtr m_writer;
    AssetWriterInputPtr m_input;
    AudioCaptureDevicePtr m_device;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
    std::atomic<bool> m_recording { false };
    bool m_stopped { false };
    bool m_quit { false };
    bool m_failed { false };
    int64_t m_framesWritten { 0 };
};

using AudioRecorderPtr = std::shared_ptr<AudioRecorder>;

}  // namespace av
