// The recorder on the synthetic microphone: recorded spans only, in the device's order, in an
// AAC file that appears at its path only when finished; failures to set up or to start.
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

#include "av/AssetReader.hpp"
#include "av/AudioCapture.hpp"
#include "av/AudioRecorder.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "support/TestSupport.hpp"

using namespace av;

namespace {

// What decode found. A file without a readable audio track leaves the fields at their empty
// values, which the checks on codec and rate then catch.
struct Decoded {
    std::vector<float> samples;
    int sampleRate { 0 };
    int channels { 0 };
    std::string codec;
};

Decoded decode(const std::string& path) {
    Decoded d;
    auto asset = URLAsset::make(path);
    auto track = asset->firstTrackWithMediaType(MediaType::Audio);
    if (!track)
        return d;
    // Set before the reader starts, so a track that can't be decoded still reports its codec, with
    // no samples.
    d.codec = track->codecName();
    auto reader = AssetReader::make(asset);
    if (!reader.ok())
        return d;
    ReaderOutputSettings pcm;
    // Must match the cast to float below, which reads the raw bytes of each buffer as samples.
    pcm.sampleFormat = SampleFormat::Float32;
    auto out = AssetReaderTrackOutput::make(track, pcm);
    reader.value()->addOutput(out);
    if (!reader.value()->startReading())
        return d;
    while (auto sb = out->copyNextSampleBuffer()) {
        d.sampleRate = sb->audioFormat.sampleRate;
        d.channels = sb->audioFormat.channels;
        const float* f = reinterpret_cast<const float*>(sb->audioData.data());
        d.samples.insert(d.samples.end(), f, f + sb->audioData.size() / sizeof(float));
    }
    return d;
}

// The pitch of a stretch of samples, from its rising zero crossings.
double pitch(const std::vector<float>& s, size_t from, size_t count, int rate) {
    int crossings = 0;
    size_t first = 0, last = 0;
    // Begins one past the start because each step looks at the sample before it, and stops at the
    // end of the data if the stretch is longer.
    for (size_t i = from + 1; i < from + count && i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    // n crossings enclose n - 1 full periods. With 101 crossings spread over 10,000 samples at
    // 44,100 a second this gives 100 x 44,100 / 10,000 = 441 Hz. Fewer than two crossings give 0,
    // which also avoids a division by zero.
    return crossings < 2 ? 0 : (crossings - 1) * double(rate) / double(last - first);
}

// Replaces the microphone with a synthetic one whose time is the member now. A test "speaks" by
// moving now forward, so seconds of sound are made without waiting for them.
class AudioRecorderTest : public testing::Test {
protected:
    void SetUp() override {
        // The device reads now through a lambda that captures the fixture. The value is atomic, so
        // it may be read from another thread while a test changes it.
        device = std::make_shared<SyntheticAudioCaptureDevice>([this] { return now.load(); });
        AudioCaptureDevice::setFactoryForTesting([this]() -> foundation::Result<AudioCaptureDevicePtr> { return AudioCaptureDevicePtr(device); });
    }
    // The factory is static and captures the fixture, so it must not outlive it.
    void TearDown() override { AudioCaptureDevice::setFactoryForTesting(nullptr); }
    // Stops the recorder and waits for its finish handler.
    bool stopAndWait(AudioRecorder& recorder) {
        // Empty means that the handler has not run yet, which is different from a reported
        // failure. The handler is set before stop so that its call can't be missed. If nothing
        // arrives within 20 seconds the result is false.
        std::optional<bool> result;
        recorder.didFinishRecording = [&](AudioRecorder&, bool ok) { result = ok; };
        recorder.stop();
        foundation::dispatch::runMainLoopUntil([&] { return result.has_value(); }, 20);
        return result.value_or(false);
    }

    testsupport::TempDir dir;
    std::atomic<double> now { 0 };
    std::shared_ptr<SyntheticAudioCaptureDevice> device;
};

}  // namespace

TEST_F(AudioRecorderTest, PausedSpansAreLeftOutAndTheRestKeepsTheDevicesOrder) {
    std::string path = dir.file("voice.m4a");
    auto made = AudioRecorder::make(path);
    ASSERT_TRUE(made.ok()) << made.error().message;
    auto recorder = made.value();
    EXPECT_FALSE(foundation::files::exists(path));
    // Device seconds 0 and 2 are recorded, 1 is heard while paused.
    ASSERT_TRUE(recorder->record());
    EXPECT_TRUE(recorder->isRecording());
    now = 1.0;
    recorder->pause();
    EXPECT_FALSE(recorder->isRecording());
    now = 2.0;
    ASSERT_TRUE(recorder->record());
    now = 3.0;
    recorder->pause();
    // One second before the pause and one after it; the device second in between is not counted.
    EXPECT_NEAR(recorder->currentTime(), 2.0, 1e-9);
    ASSERT_TRUE(stopAndWait(*recorder));

    ASSERT_TRUE(foundation::files::exists(path));
    Decoded d = decode(path);
    EXPECT_EQ(d.codec, "aac");
    EXPECT_EQ(d.sampleRate, 44100);
    EXPECT_EQ(d.channels, 1);
    // Two seconds are 88,200 samples. The tolerance of 0.05 s, or 2,205 samples, leaves room for
    // the padding of whole AAC frames.
    EXPECT_NEAR(double(d.samples.size()) / 44100, 2.0, 0.05);
    // The first second's pitch, then the third's; never the second's.
    EXPECT_NEAR(pitch(d.samples, 4410, 30000, 44100), SyntheticAudioCaptureDevice::pitchAt(0.5), 5);
    // The window starts 0.1 s after the seam to stay clear of the join. Sample 48,510 is 1.1 s
    // into the file, and with the paused second added it corresponds to 2.1 s on the device. The
    // window ends near 2.78 s, so 2.5 lies within it.
    EXPECT_NEAR(pitch(d.samples, 44100 + 4410, 30000, 44100), SyntheticAudioCaptureDevice::pitchAt(2.5), 5);
}

TEST_F(AudioRecorderTest, AFolderThatCannotBeWrittenFailsAtSetUp) {
    std::string folder = dir.file("locked");
    ASSERT_TRUE(foundation::files::createDirectory(folder).ok());
    // Read and enter, but no write. The rights are given back before the checks, so the temporary
    // folder can be cleaned up even if one of them fails.
    chmod(folder.c_str(), 0500);
    auto made = AudioRecorder::make(folder + "/voice.m4a");
    chmod(folder.c_str(), 0700);
    // Root may write regardless of these rights, so the check is skipped for it. The missing
    // parent folder below has to fail for any user.
    if (geteuid() != 0)
        EXPECT_FALSE(made.ok());
    EXPECT_FALSE(AudioRecorder::make(dir.file("missing/voice.m4a")).ok());
}

TEST_F(AudioRecorderTest, NoInputDeviceRefusesToRecordAndAStoppedRecorderStaysStopped) {
    // make still succeeds without a microphone; the missing device shows up at record, which
    // returns false and leaves the recorder idle.
    AudioCaptureDevice::setFactoryForTesting([]() -> foundation::Result<AudioCaptureDevicePtr> { return foundation::Error("av", 1, "no microphone"); });
    auto recorder = AudioRecorder::make(dir.file("a.m4a")).value();
    EXPECT_FALSE(recorder->record());
    EXPECT_FALSE(recorder->isRecording());

    AudioCaptureDevice::setFactoryForTesting([this]() -> foundation::Result<AudioCaptureDevicePtr> { return AudioCaptureDevicePtr(device); });
    auto second = AudioRecorder::make(dir.file("b.m4a")).value();
    ASSERT_TRUE(second->record());
    now = now.load() + 0.5;
    ASSERT_TRUE(stopAndWait(*second));
    // A stop is final, even though the device is still there; another recording needs a new
    // recorder.
    EXPECT_FALSE(second->record());
}

TEST_F(AudioRecorderTest, ADroppedRecorderLeavesNoFile) {
    std::string path = dir.file("gone.m4a");
    {
        // The block ends without a stop, so the recorder is destroyed in the middle of recording.
        auto recorder = AudioRecorder::make(path).value();
        ASSERT_TRUE(recorder->record());
        now = now.load() + 0.5;
    }
    auto names = foundation::files::listDirectory(dir.path());
    ASSERT_TRUE(names.ok());
    // The whole folder has to be empty, so partial data under another name would fail the test
    // too.
    EXPECT_TRUE(names.value().empty());
}
