/*
 * Checks that pictures and audio samples come back with the expected frame, size and level when
 * media is played through a composition, grabbed as single images or read out over a range. Tests
 * build small movies in a temporary directory with the fixtures, the asset writer or a run of
 * ffmpeg, wrap them in an asset or composition, and compare the output with known values. Where
 * timing matters the pictures carry their own number, read back from the decoded pixels, so a
 * wrong seek shows up as a wrong integer. The temporary directory is declared first in each test
 * and so outlives the objects that read from it.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "MediaFixtures.hpp"
#include "av/AssetReader.hpp"
#include "av/AssetWriter.hpp"
#include "av/FrameSource.hpp"
#include "av/ImageGenerator.hpp"
#include "foundation/Dispatch.hpp"

using namespace av;
using foundation::Time;
using foundation::TimeRange;

namespace {
// At 600 units a second, frames of both 30 fps (20 units) and 25 fps (24 units) fall on whole
// units: s(0.5) is 300/600 and s(1.3) is 780/600, with no rounding between neighbouring segments.
Time s(double seconds) { return Time::makeWithSeconds(seconds, 600); }

// Linux lists one directory per thread of the process here, named by its thread id, which is what
// sched_getscheduler takes. A thread that ends between the listing and the query gives -1 and is
// not counted. The result covers the whole process, so decoders left over from elsewhere would
// count too.
int threadsInIdleClass() {
    int count = 0;
    for (auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        if (sched_getscheduler(std::stoi(entry.path().filename().string())) == SCHED_IDLE)
            ++count;
    return count;
}

// Builds one instruction over the whole composition with one untouched layer per video track, in
// track order. The duration and the track list are read during the call, so the tracks must be
// filled first; segments inserted later would lie outside the instruction.
VideoCompositionPtr plainVideoComposition(const MutableCompositionPtr& comp, Time frameDuration = Time::make(1, 30)) {
    auto vc = VideoComposition::make();
    vc->setRenderSize({ 160, 90 });
    vc->setFrameDuration(frameDuration);
    auto ins = VideoCompositionInstruction::make();
    ins->setTimeRange(TimeRange::make(Time::zero(), comp->duration()));
    std::vector<LayerInstructionPtr> layers;
    for (auto& t : comp->compositionTracksWithMediaType(MediaType::Video))
        layers.push_back(VideoCompositionLayerInstruction::make(t->trackID()));
    ins->setLayerInstructions(layers);
    vc->setInstructions({ ins });
    return vc;
}
}  // namespace

// Frame lookup has to go through the segment's time mapping. In the slowed part the source time is
// 1 s + t/2, so composition time 29/30 lies at source frame 30 + 14.5 and shows frame 44, and
// 11/30 lies at 35.5 and shows 35: the frame already begun, not the nearest one.
TEST(FrameSource, FrameExactAfterInsertionAndSpeedChange) {
    testsupport::TempDir dir;
    std::string path = dir.file("n.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(path, 30, 4, false));
    auto asset = URLAsset::make(path);
    auto src = asset->firstTrackWithMediaType(MediaType::Video);
    ASSERT_TRUE(src);
    auto comp = MutableComposition::make();
    auto a = comp->addMutableTrack(MediaType::Video, 1);
    auto b = comp->addMutableTrack(MediaType::Video, 2);
    // Track 1: source 1 s..2 s at 0, slowed to 2 s. Track 2: source 3 s..3.5 s at 2 s.
    ASSERT_TRUE(a->insertTimeRange(TimeRange::make(s(1), s(1)), src, Time::zero()).ok());
    a->scaleTimeRange(TimeRange::make(Time::zero(), s(1)), s(2));
    ASSERT_TRUE(b->insertTimeRange(TimeRange::make(s(3), s(0.5)), src, s(2)).ok());
    // Both layers span the full 2.5 s, but only one track has media at a given moment: track 1 up
    // to 2 s, track 2 from there. Time 60/30 is thus the first frame of the second track, source
    // frame 90, and not a repeat of 59.
    auto fs = CompositionFrameSource::make(comp, plainVideoComposition(comp));
    ASSERT_TRUE(fs.ok()) << fs.error().description();
    struct Case {
        Time t;
        int frame;
    } cases[] = {
        { Time::zero(), 30 }, { Time::make(1, 30), 30 }, { Time::make(2, 30), 31 }, { Time::make(29, 30), 44 },
        { Time::make(59, 30), 59 }, { Time::make(60, 30), 90 }, { Time::make(74, 30), 104 },
        // Jumping backward seeks and still lands on the exact frame.
        { Time::make(11, 30), 35 },
    };
    for (auto& c : cases) {
        auto frame = fs.value()->frameAtTime(c.t);
        // The ASSERT leaves the test before a failed result is dereferenced, while the EXPECT
        // below it lets the remaining times run after a wrong frame.
        ASSERT_TRUE(frame.ok()) << frame.error().description();
        EXPECT_EQ(fixtures::frameNumber(*frame.value()), c.frame) << c.t.description();
    }
}

// A lookup that computed time × frame rate would fail here. In units of 1/600 s, frame 9 starts at
// 180 and frame 10 at 500, so time 20/30 (400) and 24/30 (480) still show frame 9, 25/30 (500)
// shows 10, and 27/30 (540) shows 12, not 27.
TEST(FrameSource, VariableFrameRateIsTimedByTimestamps) {
    testsupport::TempDir dir;
    std::string path = dir.file("vfr.mov");
    // Frames 0..9 at n/30 s, then a half-second hole: frame 10 at 10/30 + 0.5 s.
    {
        // The writer, its input and its adaptor live only in this block, so they are gone before
        // the file is opened for reading.
        auto [writer, input, adaptor] = fixtures::makeVideoWriter(path);
        ASSERT_TRUE(writer.ok());
        ASSERT_TRUE(writer.value()->startWriting());
        writer.value()->startSessionAtSourceTime(Time::zero());
        for (int n = 0; n < 20; ++n)
            ASSERT_TRUE(adaptor->appendPixelBuffer(fixtures::numberedFrame(n), Time::make(n < 10 ? n * 20 : n * 20 + 300, 600)));
        input->markAsFinished();
        // The last frame starts at 19 × 20 + 300 = 680, and nothing follows it to bound its
        // length. Ending the session at 700 gives it the usual 20 units and makes the track
        // duration 700/600, as checked below.
        writer.value()->endSessionAtSourceTime(Time::make(20 * 20 + 300, 600));
        ASSERT_EQ(writer.value()->finishWritingAndWait(), AssetWriterStatus::Completed);
    }
    auto asset = URLAsset::make(path);
    auto track = asset->firstTrackWithMediaType(MediaType::Video);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->timeRange().duration, Time::make(700, 600));
    EXPECT_EQ(track->sampleCount(), 20);
    auto comp = compositionForAsset(asset);
    auto fs = CompositionFrameSource::make(comp, plainVideoComposition(comp));
    ASSERT_TRUE(fs.ok());
    struct Case {
        Time t;
        int frame;
    } cases[] = { { Time::make(9, 30), 9 }, { Time::make(20, 30), 9 }, { Time::make(24, 30), 9 }, { Time::make(25, 30), 10 }, { Time::make(27, 30), 12 } };
    for (auto& c : cases) {
        auto frame = fs.value()->frameAtTime(c.t);
        ASSERT_TRUE(frame.ok());
        EXPECT_EQ(fixtures::frameNumber(*frame.value()), c.frame) << c.t.description();
    }
}

// The stored picture is 160x90 with a 20x20 red square in its top left corner. Turned for display
// it is 90x160, and the square covers x 0 to 19 and y 140 to 159, so the points probed tell a
// right turn from a wrong one or a mirrored picture.
TEST(ImageGenerator, AppliesTransformAndMaximumSize) {
    testsupport::TempDir dir;
    std::string path = dir.file("rot.mov");
    testsupport::MovieOptions o;
    o.audio = false;
    o.seconds = 1;
    o.rotation = 90;
    o.videoSource = "color=black:size=160x90:rate=30:duration=1,drawbox=x=0:y=0:w=20:h=20:color=red:t=fill";
    ASSERT_TRUE(testsupport::makeMovie(path, o));
    auto gen = ImageGenerator::make(URLAsset::make(path));
    gen->setAppliesPreferredTrackTransform(true);
    auto img = gen->copyImage(Time::make(1, 2));
    ASSERT_TRUE(img.ok()) << img.error().description();
    ASSERT_EQ(img.value()->width(), 90);
    ASSERT_EQ(img.value()->height(), 160);
    // Four bytes a pixel in blue, green, red order, so index 2 is red. Rows are stepped by the
    // stride, which may be larger than width × 4.
    auto px = [&](const PixelBuffer& b, int x, int y) { return b.plane(0) + b.stride(0) * y + 4 * x; };
    // The red corner is where ffmpeg's own player puts it: bottom left.
    EXPECT_GT(px(*img.value(), 5, 154)[2], 200);
    EXPECT_LT(px(*img.value(), 5, 5)[2], 40);
    EXPECT_LT(px(*img.value(), 84, 154)[2], 40);

    // The limit is a box to fit into, with the shape kept: the height sets the scale, 40/160 =
    // 1/4, and the width 90/4 = 22.5 comes out as 22. The limit applies to the picture after
    // turning, otherwise the width would be the longer side.
    gen->setMaximumSize({ 40, 40 });
    auto small = gen->copyImage(Time::make(1, 2));
    ASSERT_TRUE(small.ok());
    EXPECT_EQ(small.value()->width(), 22);
    EXPECT_EQ(small.value()->height(), 40);

    // Without the transform: the stored picture.
    auto plain = ImageGenerator::make(URLAsset::make(path));
    // A new generator without the transform setting gives the 160 pixel wide stored picture, with
    // the red square back at the top left.
    auto stored = plain->copyImage(Time::zero());
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value()->width(), 160);
    EXPECT_GT(px(*stored.value(), 5, 5)[2], 200);
}

// An asset with no video track and an invalid time must both come back as errors, but a time
// beyond the end is not one: 5 s into a one-second movie gives frame 29, and the reported time is
// 29/30, not the 5 s asked for.
TEST(ImageGenerator, FailsOnMovieWithoutVideoAndOnBadTime) {
    testsupport::TempDir dir;
    std::string path = dir.file("a.m4a");
    ASSERT_TRUE(testsupport::makeAudio(path, 1));
    auto gen = ImageGenerator::make(URLAsset::make(path));
    EXPECT_FALSE(gen->copyImage(Time::zero()).ok());
    std::string movie = dir.file("m.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(movie, 30, 1, false));
    auto g2 = ImageGenerator::make(URLAsset::make(movie));
    EXPECT_FALSE(g2->copyImage(Time::invalid()).ok());
    // At and after the end: the last frame, with its own time.
    Time actual;
    auto last = g2->copyImage(Time::make(5, 1), &actual);
    ASSERT_TRUE(last.ok());
    EXPECT_EQ(fixtures::frameNumber(*last.value()), 29);
    EXPECT_EQ(actual, Time::make(29, 30));
}

// The range 0.5 s to 1.5 s at 30 fps holds frames 15 to 44. Their times stay on the asset's own
// timeline, so the first sample is at 15/30 and not at zero.
TEST(AssetReader, ReadsFramesAndPcmOfARange) {
    testsupport::TempDir dir;
    std::string path = dir.file("m.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(path, 30, 2, true));
    auto asset = URLAsset::make(path);
    auto reader = AssetReader::make(asset);
    ASSERT_TRUE(reader.ok());
    auto video = AssetReaderTrackOutput::make(asset->firstTrackWithMediaType(MediaType::Video));
    ReaderOutputSettings pcm;
    pcm.channels = 1;
    auto audio = AssetReaderTrackOutput::make(asset->firstTrackWithMediaType(MediaType::Audio), pcm);
    reader.value()->addOutput(video);
    reader.value()->addOutput(audio);
    reader.value()->setTimeRange(TimeRange::make(Time::make(1, 2), Time::make(1, 1)));
    ASSERT_TRUE(reader.value()->startReading());
    std::vector<int> numbers;
    while (auto sb = video->copyNextSampleBuffer()) {
        // The count of frames read so far gives the time expected next, so this must come before
        // the push_back below. It catches a gap, a repeat or a wrong order, not just a wrong
        // total.
        EXPECT_EQ(sb->presentationTime, Time::make(15 + static_cast<int>(numbers.size()), 30));
        numbers.push_back(fixtures::frameNumber(*sb->imageBuffer));
    }
    ASSERT_EQ(numbers.size(), 30u);
    EXPECT_EQ(numbers.front(), 15);
    EXPECT_EQ(numbers.back(), 44);
    int64_t samples = 0;
    while (auto sb = audio->copyNextSampleBuffer()) {
        EXPECT_EQ(sb->audioFormat.channels, 1);
        samples += sb->numSamples();
    }
    // One second of mono audio at 44100 Hz, cut to the exact sample: whole compressed packets at
    // either end of the range would give a different count.
    EXPECT_EQ(samples, 44100);
    // Both outputs have been read until they returned null by now; the completed state is checked
    // only after that.
    EXPECT_EQ(reader.value()->status(), AssetReaderStatus::Completed);
}

TEST(ImageGenerator, AsynchronousPicturesInOrderOnOneDecoder) {
    testsupport::TempDir dir;
    std::string movie = dir.file("m.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(movie, 30, 2, false));
    auto gen = ImageGenerator::make(URLAsset::make(movie));
    // Zero tolerance on both sides asks for the exact frame rather than one near it that may be
    // cheaper to reach.
    gen->setRequestedTimeToleranceBefore(Time::zero());
    gen->setRequestedTimeToleranceAfter(Time::zero());
    // The list mixes a jump forward, a neighbouring frame and a jump backward. Results are
    // expected in the order asked for, not sorted by time.
    std::vector<Time> times = { Time::make(3, 30), Time::make(40, 30), Time::make(41, 30), Time::make(10, 30) };
    std::mutex mu;
    std::vector<int> numbers;
    // The handler and the waiting condition both take the lock, because they may run on different
    // threads. A failed picture is stored as -1, so the count still reaches the number of times
    // and the failure shows in the comparison instead of as a timeout.
    gen->generateImagesAsynchronously(times, [&](Time, PixelBufferPtr image, Time, ImageGeneratorResult r, std::optional<foundation::Error>) {
        std::lock_guard lock(mu);
        numbers.push_back(r == ImageGeneratorResult::Succeeded && image ? fixtures::frameNumber(*image) : -1);
    });
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] {
        std::lock_guard lock(mu);
        return numbers.size() == times.size();
    }, 20));
    EXPECT_EQ(numbers, (std::vector<int> { 3, 40, 41, 10 }));
}

TEST(FrameSource, JumpsLandOnFramesJustBeforeKeyFrames) {
    testsupport::TempDir dir;
    std::string path = dir.file("n.mov");
    // B-frames and a key frame every 15 frames: key frames are stored before frames shown earlier.
    ASSERT_EQ(testsupport::run({ "ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", fixtures::numberedSource(30, 4), "-c:v", "libx264",
                                 "-preset", "fast", "-bf", "3", "-g", "15", "-pix_fmt", "yuv420p", path }),
              0);
    auto comp = compositionForAsset(URLAsset::make(path));
    auto fs = CompositionFrameSource::make(comp, plainVideoComposition(comp));
    ASSERT_TRUE(fs.ok());
    // 44, 59, 29, 14, 89, 74 and 119 are each one less than a multiple of 15, the last frame of a
    // group, while 15 and 0 start one. The order jumps back and forth, so a decoder's position
    // from the previous read is seldom of use, and a seek that settles on the following key frame
    // would give n + 1.
    for (int n : { 100, 44, 59, 29, 14, 15, 89, 0, 74, 119 }) {
        auto frame = fs.value()->frameAtTime(Time::make(n, 30));
        ASSERT_TRUE(frame.ok());
        EXPECT_EQ(fixtures::frameNumber(*frame.value()), n);
    }
}

TEST(DefaultCompositor, LayerTransformsAndOpacityRamps) {
    testsupport::TempDir dir;
    std::string red = dir.file("red.mov"), blue = dir.file("blue.mov");
    testsupport::MovieOptions o;
    o.audio = false;
    o.seconds = 2;
    o.color = "red";
    ASSERT_TRUE(testsupport::makeMovie(red, o));
    o.color = "blue";
    ASSERT_TRUE(testsupport::makeMovie(blue, o));
    auto comp = MutableComposition::make();
    auto top = comp->addMutableTrack(MediaType::Video, 1), bottom = comp->addMutableTrack(MediaType::Video, 2);
    auto r = URLAsset::make(red)->firstTrackWithMediaType(MediaType::Video);
    auto b = URLAsset::make(blue)->firstTrackWithMediaType(MediaType::Video);
    ASSERT_TRUE(top->insertTimeRange(r->timeRange(), r, Time::zero()).ok());
    ASSERT_TRUE(bottom->insertTimeRange(b->timeRange(), b, Time::zero()).ok());
    auto vc = VideoComposition::make();
    vc->setRenderSize({ 160, 90 });
    auto ins = VideoCompositionInstruction::make();
    ins->setTimeRange(TimeRange::make(Time::zero(), comp->duration()));
    // The layers find their tracks by id, so 1 and 2 must match the ids given to addMutableTrack
    // above. The first layer in the list is drawn on top.
    auto lt = VideoCompositionLayerInstruction::make(1), lb = VideoCompositionLayerInstruction::make(2);
    // The red layer fades from 1 to 0 over the first second and sits 80 px to the right.
    lt->setOpacityRamp(1, 0, TimeRange::make(Time::zero(), Time::make(1, 1)));
    // The shift puts the left edge of red at x = 80: the probe at 120 is inside it, the one at 40
    // is outside and sees blue.
    lt->setTransform(foundation::AffineTransform::makeTranslation(80, 0), Time::zero());
    ins->setLayerInstructions({ lt, lb });
    vc->setInstructions({ ins });
    auto gen = ImageGenerator::make(comp);
    gen->setVideoComposition(vc);
    // Reorders the stored blue, green, red bytes so the expected colours can be written as r, g,
    // b.
    auto px = [](const PixelBuffer& p, int x, int y) {
        const uint8_t* q = p.plane(0) + p.stride(0) * y + 4 * x;
        return std::array<int, 3> { q[2], q[1], q[0] };  // r, g, b
    };
    struct Case {
        Time t;
        int x;
        std::array<int, 3> rgb;
    } cases[] = {
        { Time::zero(), 120, { 255, 0, 0 } },        // red on top
        { Time::zero(), 40, { 0, 0, 255 } },         // left of the shifted red layer: blue
        { Time::make(1, 2), 120, { 128, 0, 128 } },  // half way through the fade
        { Time::make(3, 2), 120, { 0, 0, 255 } },    // faded out
    };
    // Half way through the ramp red's opacity is 0.5, so red and blue each give 255 × 0.5, about
    // 128. At 1.5 s the ramp is over and its end value 0 must still hold. The margin of 12 allows
    // for small rounding in the colours.
    for (auto& c : cases) {
        auto img = gen->copyImage(c.t);
        ASSERT_TRUE(img.ok()) << img.error().description();
        auto got = px(*img.value(), c.x, 45);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], c.rgb[k], 12) << c.t.description() << " x=" << c.x << " channel " << k;
    }
}

TEST(AssetReader, FoldsTheLowFrequencyChannelIntoStereoLikeTheCentre) {
    // Two 5.1 files, each with one tone in one channel: the low-frequency channel reaches the
    // stereo output at the centre channel's level (-3 dB), not dropped.
    testsupport::TempDir dir;
    // Writes a 5.1 file with an 80 Hz tone in the named channel and silence in the other five,
    // reads it back as stereo and returns the root mean square over both channels. It uses EXPECT
    // and a plain return because a failed ASSERT returns void, which a lambda returning double
    // cannot do.
    auto stereoLevel = [&](const char* channel) {
        std::string path = dir.file(std::string(channel) + ".wav");
        std::string pan = std::string("pan=5.1|") + channel + "=c0";
        EXPECT_EQ(testsupport::run({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=80:sample_rate=48000:duration=1", "-af", pan, "-c:a", "pcm_s16le", path }),
                  0);
        auto asset = URLAsset::make(path);
        auto reader = AssetReader::make(asset);
        EXPECT_TRUE(reader.ok());
        if (!reader.ok())
            return 0.0;
        ReaderOutputSettings pcm;
        pcm.channels = 2;
        pcm.sampleFormat = SampleFormat::Float32;
        auto audio = AssetReaderTrackOutput::make(asset->firstTrackWithMediaType(MediaType::Audio), pcm);
        reader.value()->addOutput(audio);
        EXPECT_TRUE(reader.value()->startReading());
        double squares = 0;
        int64_t count = 0;
        while (auto sb = audio->copyNextSampleBuffer()) {
            EXPECT_EQ(sb->audioFormat.channels, 2);
            const float* samples = reinterpret_cast<const float*>(sb->audioData.data());
            // The two channels are interleaved, so this runs over every float of both, and the
            // count is of single values, not stereo pairs.
            for (size_t i = 0; i < sb->audioData.size() / sizeof(float); ++i, ++count)
                squares += double(samples[i]) * samples[i];
        }
        return count > 0 ? std::sqrt(squares / double(count)) : 0.0;
    };
    double centre = stereoLevel("FC"), lowFrequency = stereoLevel("LFE");
    // Without this lower bound two silent results would pass the next check, as 0 is within 0 of
    // 0.
    EXPECT_GT(centre, 0.05);
    EXPECT_NEAR(lowFrequency, centre, centre * 0.1);
}

TEST(ImageGenerator, GrabsKeepTheDisplayShapeAndFindAFirstFrameAfterZero) {
    testsupport::TempDir dir;
    // 480x360 stored with 4:3 pixels shows as 640x360; a white picture shows its shape.
    std::string wide = dir.file("wide.mov");
    ASSERT_EQ(testsupport::run({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                 "color=c=white:size=480x360:rate=30:duration=1", "-vf", "setsar=4/3", "-c:v", "libx264", "-preset",
                                 "ultrafast", "-pix_fmt", "yuv420p", wide }),
              0);
    // A movie whose first frame comes half a second in (an empty first edit).
    std::string plain = dir.file("plain.mov"), late = dir.file("late.mov");
    ASSERT_TRUE(testsupport::makeMovie(plain, { .width = 160, .height = 90, .seconds = 1, .audio = false, .color = "white" }));
    ASSERT_EQ(testsupport::run({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-itsoffset", "0.5", "-i", plain, "-c", "copy", late }), 0);

    struct Case {
        const char* name;
        std::string path;
        int width, height;
    };
    // The width of the first case is 480 × 4/3 = 640 with the height unchanged. The second has no
    // frame at time zero, so the request must fall forward to the first one instead of failing.
    const Case cases[] = { { "4:3 pixels", wide, 640, 360 }, { "empty first edit", late, 160, 90 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto generator = ImageGenerator::make(URLAsset::make(c.path));
        generator->setAppliesPreferredTrackTransform(true);
        Time actual;
        auto image = generator->copyImage(Time::zero(), &actual);
        ASSERT_TRUE(image.ok()) << image.error().description();
        const auto& picture = *image.value();
        EXPECT_EQ(picture.width(), c.width);
        EXPECT_EQ(picture.height(), c.height);
        // White to the last column and row: no squashed picture beside a black band.
        for (int x : { 0, c.width / 2, c.width - 1 })
            for (int y : { 0, c.height - 1 }) {
                // The last column is the telling one: a 480 wide picture put unstretched into 640
                // would leave x = 639 black.
                const uint8_t* p = picture.plane(0) + picture.stride(0) * y + 4 * x;
                EXPECT_GT(p[0], 200) << x << "," << y;
                EXPECT_GT(p[1], 200) << x << "," << y;
            }
    }
}

// An export reads in order with the next segment's decoder prepared ahead and the frames of a
// source shown again kept: every source frame is the one plain reading gives, and a kept frame
// is handed out again instead of being decoded anew.
TEST(FrameSource, PreparedDecodersAndKeptFramesGiveThePlainFrames) {
    testsupport::TempDir dir;
    std::string a = dir.file("a.mov"), b = dir.file("b.mov");
    // B-frames and key frames every 15 frames: loops start away from key frames too.
    ASSERT_EQ(testsupport::run({ "ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", fixtures::numberedSource(30, 2), "-c:v", "libx264",
                                 "-preset", "fast", "-bf", "3", "-g", "15", "-pix_fmt", "yuv420p", a }),
              0);
    ASSERT_TRUE(fixtures::makeNumberedMovie(b, 25, 1.3, false));
    auto srcA = URLAsset::make(a)->firstTrackWithMediaType(MediaType::Video);
    auto srcB = URLAsset::make(b)->firstTrackWithMediaType(MediaType::Video);
    ASSERT_TRUE(srcA && srcB);
    auto comp = MutableComposition::make();
    auto main = comp->addMutableTrack(MediaType::Video, 1);
    auto loop = comp->addMutableTrack(MediaType::Video, 2);
    // Main: a from 0.5 s, b, then a from 0.2 s twice (a jump back into a source shown before).
    Time t = Time::zero();
    // Appends a piece at the shared cursor t and moves the cursor on. Since t is captured by
    // reference, it has to be set back to zero before the second track is filled.
    auto add = [&](const CompositionTrackPtr& track, const AssetTrackPtr& src, double from, double length) {
        ASSERT_TRUE(track->insertTimeRange(TimeRange::make(s(from), s(length)), src, t).ok());
        t = t + s(length);
    };
    add(main, srcA, 0.5, 1.0);
    add(main, srcB, 0, 1.3);
    add(main, srcA, 0.2, 0.9);
    add(main, srcA, 0.2, 0.9);
    // Loop: 0.7 s of a, five times, the last cut short.
    t = Time::zero();
    for (int i = 0; i < 4; ++i)
        add(loop, srcA, 0, 0.7);
    add(loop, srcA, 0, 0.5);
    // The main track lasts 1.0 + 1.3 + 0.9 + 0.9 = 4.1 s and the loop 4 × 0.7 + 0.5 = 3.3 s, so
    // from frame 99 on the second track has no picture.
    auto vc = plainVideoComposition(comp);
    const int frames = static_cast<int>(std::floor(comp->duration().seconds() * 30));

    // Idle decoding ends at frame `normalFrom`; the threads left in the idle class once every
    // frame is read (the source still open) go to `idleAtEnd`.
    auto read = [&](CompositionFrameSource::Options options, int normalFrom = -1, int* idleAtEnd = nullptr) {
        std::vector<SourceFrameSet> sets;
        auto fs = CompositionFrameSource::make(comp, vc, options);
        EXPECT_TRUE(fs.ok());
        // As an export does: the first frame's decoders start opening before the first read.
        if (fs.ok())
            fs.value()->prepareFramesAt(Time::zero());
        for (int k = 0; fs.ok() && k < frames; ++k) {
            if (k == normalFrom)
                fs.value()->decodeAtNormalPriority();
            auto set = fs.value()->sourceFrames(Time::make(k, 30));
            EXPECT_TRUE(set.ok()) << k;
            if (set.ok())
                sets.push_back(std::move(set.value()));
        }
        // Without a switch the loop ends after a single count. With one it polls up to 100 × 50 ms
        // = 5 s and leaves as soon as the count is zero. This must happen before the return, while
        // the source and its decoders still exist.
        if (idleAtEnd) {
            // Decoders dropped at the switch end on a shared worker: wait for them.
            for (int i = 0; i < 100 && (*idleAtEnd = threadsInIdleClass()) > 0 && normalFrom >= 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return sets;
    };
    // Compares the visible bytes of two planes row by row and leaves out the padding at the row
    // ends, whose content means nothing. The second plane holds two bytes for each position, hence
    // the width times p + 1.
    auto same = [](const PixelBuffer& x, const PixelBuffer& y) {
        for (int p = 0; p < 2; ++p)
            for (int row = 0; row < x.planeHeight(p); ++row)
                if (std::memcmp(x.plane(p) + x.stride(p) * row, y.plane(p) + y.stride(p) * row, static_cast<size_t>(x.planeWidth(p) * (p + 1))))
                    return false;
        return true;
    };
    // Default options give the reference the other runs are measured against.
    auto plain = read({});
    CompositionFrameSource::Options prepared;
    prepared.prepareNextSegments = true;
    CompositionFrameSource::Options kept = prepared;
    kept.repeatedSourceCacheBytes = 64 << 20;
    CompositionFrameSource::Options fewKept = prepared;
    // Room for about five frames, fewer than the 21 of one loop pass, so kept frames have to give
    // way and be decoded again while the pictures stay the same.
    fewKept.repeatedSourceCacheBytes = 5 * plain[0].frames[0].second->byteSize();
    CompositionFrameSource::Options idle = kept;
    idle.idleDecoding = true;
    CompositionFrameSource::Options idleEnded = idle;
    for (auto* options : { &prepared, &kept, &fewKept, &idle, &idleEnded }) {
        // Frame 40 is at 1.33 s: inside the main track's piece of b (1.0 to 2.3 s) and inside the
        // second loop pass (0.7 to 1.4 s).
        int idleThreads = -1;
        // The switch lands inside a segment, its decoder open.
        auto got = options == &idleEnded ? read(*options, 40, &idleThreads) : read(*options, -1, &idleThreads);
        // With one processor a decoder may run without frame threads of its own, and there would
        // be nothing to count. A result of 0, meaning unknown, skips the check as well.
        if (std::thread::hardware_concurrency() > 1) {
            // The decoders' frame threads run in the idle class until it ends.
            if (options == &idle)
                EXPECT_GT(idleThreads, 0);
            else
                EXPECT_EQ(idleThreads, 0);
        }
        ASSERT_EQ(got.size(), plain.size());
        for (size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k].frames.size(), plain[k].frames.size());
            for (size_t i = 0; i < got[k].frames.size(); ++i) {
                // Both must have a frame or both must lack one; this comes first because the
                // comparison below dereferences both.
                ASSERT_EQ(!got[k].frames[i].second, !plain[k].frames[i].second) << "frame " << k << " track " << i;
                if (!plain[k].frames[i].second)
                    continue;  // past the loop track's end
                EXPECT_TRUE(same(*got[k].frames[i].second, *plain[k].frames[i].second)) << "frame " << k << " track " << i;
                EXPECT_EQ(compare(got[k].frameTimes[i], plain[k].frameTimes[i]), 0) << "frame " << k << " track " << i;
            }
        }
        // These compare pointers, not pixels: the same buffer must come back. The second loop pass
        // starts at 0.7 s, frame 21, so frame 24 matches frame 3. The main track's two runs of a
        // from 0.2 s start at 2.3 s and 3.2 s, frames 69 and 96, so 98 matches 71. The smaller
        // cache cannot promise this, so only the large one is checked.
        if (options == &kept) {
            // The loop's second pass hands out the first pass's frames; so does the main track's
            // second run of a from 0.2 s.
            EXPECT_EQ(got[21 + 3].frames[1].second, got[3].frames[1].second);
            EXPECT_EQ(got[96 + 2].frames[0].second, got[69 + 2].frames[0].second);
        }
    }
}
