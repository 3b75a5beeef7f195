/*
 * Runs real movies and sounds through the exporter, the asset writer and the audio mixer and reads
 * the results back. Sources with a number in each picture let a test say exactly which source
 * frame ended up at which output time. The usual path is to make a source in a temporary
 * directory, run the export until its handler fires, then open the output as a new asset. Failure
 * tests check that neither the output nor its .part file remains. The settings variable and the
 * file size limit belong to the whole process, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <thread>

#include "MediaFixtures.hpp"
#include "av/AssetReader.hpp"
#include "av/AssetWriter.hpp"
#include "av/ExportSession.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Settings.hpp"
#include "support/TestSupport.hpp"

using namespace av;
using foundation::Time;
using foundation::TimeRange;
namespace files = foundation::files;

namespace {
Time s(double seconds) { return Time::makeWithSeconds(seconds, 600); }

// Runs the export and waits for its handler.
ExportStatus runExport(const ExportSessionPtr& session, bool cancelAtOnce = false) {
    std::atomic<bool> done { false };
    session->exportAsynchronously([&] { done = true; });
    // Cancelling straight after the start still has to bring the handler, otherwise the wait below
    // runs to its 60 s limit.
    if (cancelAtOnce)
        session->cancelExport();
    EXPECT_TRUE(testsupport::waitFor(done, 60));
    return session->status();
}

// Decodes a movie and pairs each picture's presentation time with the number drawn in it. A file
// that cannot be opened or has no video gives an empty list, so callers check the count before
// they index.
std::vector<std::pair<Time, int>> readFrames(const std::string& path) {
    std::vector<std::pair<Time, int>> out;
    auto asset = URLAsset::make(path);
    auto reader = AssetReader::make(asset);
    if (!reader.ok())
        return out;
    auto track = asset->firstTrackWithMediaType(MediaType::Video);
    if (!track)
        return out;
    auto output = AssetReaderTrackOutput::make(track);
    reader.value()->addOutput(output);
    reader.value()->startReading();
    while (auto sb = output->copyNextSampleBuffer())
        out.emplace_back(sb->presentationTime, fixtures::frameNumber(*sb->imageBuffer));
    return out;
}

// Builds a plain video composition: one instruction over the full length with one layer per video
// track, each placed by that track's preferred transform. Duration and tracks are read at the
// call, so all edits to the composition must be done before it.
VideoCompositionPtr layersFor(const MutableCompositionPtr& comp, Size size, Time fd = Time::make(1, 30)) {
    auto vc = VideoComposition::make();
    vc->setRenderSize(size);
    vc->setFrameDuration(fd);
    auto ins = VideoCompositionInstruction::make();
    ins->setTimeRange(TimeRange::make(Time::zero(), comp->duration()));
    std::vector<LayerInstructionPtr> layers;
    for (auto& t : comp->compositionTracksWithMediaType(MediaType::Video)) {
        auto l = VideoCompositionLayerInstruction::make(t->trackID());
        l->setTransform(t->preferredTransform(), Time::zero());
        layers.push_back(l);
    }
    ins->setLayerInstructions(layers);
    vc->setInstructions({ ins });
    return vc;
}
}  // namespace

TEST(Export, CompositionWithSpeedChangeIsFrameExact) {
    testsupport::TempDir dir;
    std::string src = dir.file("n.mov"), out = dir.file("out.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(src, 30, 2, true));
    auto asset = URLAsset::make(src);
    auto v = asset->firstTrackWithMediaType(MediaType::Video);
    auto a = asset->firstTrackWithMediaType(MediaType::Audio);
    auto comp = MutableComposition::make();
    auto v1 = comp->addMutableTrack(MediaType::Video, 1), v2 = comp->addMutableTrack(MediaType::Video, 2);
    auto a1 = comp->addMutableTrack(MediaType::Audio, 3), a2 = comp->addMutableTrack(MediaType::Audio, 4);
    // The first second shows source 0.5 s to 1.5 s at normal speed; the second clip is source 0 to
    // 1 s, put in at 1 s and stretched to 2 s below. The composition is 3 s long, 90 frames at 30
    // a second. Sound gets the same edits as the pictures, or the two would drift apart.
    ASSERT_TRUE(v1->insertTimeRange(TimeRange::make(s(0.5), s(1)), v, Time::zero()).ok());
    ASSERT_TRUE(a1->insertTimeRange(TimeRange::make(s(0.5), s(1)), a, Time::zero()).ok());
    ASSERT_TRUE(v2->insertTimeRange(TimeRange::make(Time::zero(), s(1)), v, s(1)).ok());
    ASSERT_TRUE(a2->insertTimeRange(TimeRange::make(Time::zero(), s(1)), a, s(1)).ok());
    v2->scaleTimeRange(TimeRange::make(s(1), s(1)), s(2));
    a2->scaleTimeRange(TimeRange::make(s(1), s(1)), s(2));
    auto mix = AudioMix::make();
    auto p1 = AudioMixInputParameters::make(3);
    p1->setVolume(0.5f, Time::zero());
    mix->setInputParameters({ p1 });

    auto session = ExportSession::make(comp, kExportPresetHighestQuality);
    ASSERT_TRUE(session);
    session->setOutputPath(out);
    session->setOutputFileType(FileType::QuickTimeMovie);
    session->setVideoComposition(layersFor(comp, { 160, 90 }));
    session->setAudioMix(mix);
    EXPECT_GT(session->estimatedOutputFileLength(), 0);
    // The message after << is evaluated only on a mismatch, so the error is not dereferenced when
    // the export completed.
    ASSERT_EQ(runExport(session), ExportStatus::Completed) << session->error()->description();
    EXPECT_FLOAT_EQ(session->progress(), 1.0f);
    EXPECT_TRUE(files::exists(out));
    // The .part file beside the output belongs to a running export and must be gone once it has
    // completed.
    EXPECT_FALSE(files::exists(out + ".part"));

    auto result = URLAsset::make(out);
    auto rv = result->firstTrackWithMediaType(MediaType::Video);
    ASSERT_TRUE(rv);
    EXPECT_EQ(rv->timeRange().duration, Time::make(3, 1));
    auto ra = result->firstTrackWithMediaType(MediaType::Audio);
    ASSERT_TRUE(ra);
    EXPECT_EQ(ra->sampleRate(), 48000);
    // AAC comes in packets of 1024 samples, about 21 ms at 48 kHz, so the sound's length is
    // matched with some slack while the video's is exact.
    EXPECT_NEAR(ra->timeRange().duration.seconds(), 3.0, 0.03);
    auto frames = readFrames(out);
    ASSERT_EQ(frames.size(), 90u);
    for (int j = 0; j < 90; ++j) {
        // Frames 0 to 29 show source 15 to 44. From frame 30 on each source picture appears twice:
        // 30 and 31 show 0, 32 and 33 show 1, and 88 and 89 show 29.
        int expected = j < 30 ? 15 + j : (j - 30) / 2;
        EXPECT_EQ(frames[j].second, expected) << "output frame " << j;
        EXPECT_EQ(frames[j].first, Time::make(j, 30));
    }
}

TEST(Export, SixtyFpsSourceAtThirtyAndRotationKept) {
    testsupport::TempDir dir;
    std::string src = dir.file("60.mov"), out = dir.file("30.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(src, 60, 1.5, false));
    auto comp = compositionForAsset(URLAsset::make(src));
    auto session = ExportSession::make(comp, kExportPresetHighestQuality);
    session->setOutputPath(out);
    session->setVideoComposition(layersFor(comp, { 160, 90 }, Time::make(1, 30)));
    ASSERT_EQ(runExport(session), ExportStatus::Completed);
    auto frames = readFrames(out);
    // 1.5 s at 30 frames a second; every other source picture is dropped, so output frame j shows
    // 2j and the last one, 44, shows 88.
    ASSERT_EQ(frames.size(), 45u);
    for (size_t j = 0; j < frames.size(); ++j)
        EXPECT_EQ(frames[j].second, static_cast<int>(2 * j));
    // A movie without audio exports without an audio track.
    EXPECT_TRUE(URLAsset::make(out)->tracksWithMediaType(MediaType::Audio).empty());

    // Rotation: the layer transform from the preferred transform turns the picture upright.
    std::string rot = dir.file("rot.mov"), rotOut = dir.file("rot-out.mov");
    testsupport::MovieOptions o;
    o.rotation = 90;
    o.seconds = 1;
    ASSERT_TRUE(testsupport::makeMovie(rot, o));
    auto rotAsset = URLAsset::make(rot);
    auto rs = ExportSession::make(rotAsset, kExportPresetHighestQuality);
    rs->setOutputPath(rotOut);
    rs->setVideoComposition(VideoComposition::makeWithPropertiesOfAsset(rotAsset));
    ASSERT_EQ(runExport(rs), ExportStatus::Completed);
    auto rv = URLAsset::make(rotOut)->firstTrackWithMediaType(MediaType::Video);
    ASSERT_TRUE(rv);
    EXPECT_EQ(rv->naturalSize(), (foundation::Size { 90, 160 }));
    // The turn is now in the pixels, so a transform left in the file would make players turn the
    // picture a second time.
    EXPECT_TRUE(rv->preferredTransform().isIdentity());
    // Without a video composition the frames stay stored and the rotation travels as metadata.
    std::string keep = dir.file("keep.mov");
    auto ks = ExportSession::make(rotAsset, kExportPresetHighestQuality);
    ks->setOutputPath(keep);
    ASSERT_EQ(runExport(ks), ExportStatus::Completed);
    auto kv = URLAsset::make(keep)->firstTrackWithMediaType(MediaType::Video);
    ASSERT_TRUE(kv);
    EXPECT_EQ(kv->naturalSize(), (foundation::Size { 160, 90 }));
    EXPECT_EQ(kv->preferredTransform(), rotAsset->firstTrackWithMediaType(MediaType::Video)->preferredTransform());
}

TEST(Export, FailuresAndCancelLeaveNoFile) {
    testsupport::TempDir dir;
    std::string good = dir.file("good.mov"), text = dir.file("text.mov"), cut = dir.file("cut.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(good, 30, 6, true));
    ASSERT_TRUE(files::writeFileAtomically(text, std::string("not a movie at all\n")));
    auto bytes = files::readFile(good);
    ASSERT_TRUE(bytes.ok());
    ASSERT_TRUE(files::writeFileAtomically(cut, bytes.value().substr(0, bytes.value().size() / 2)));
    // An invalid range means that none is set and the whole movie is asked for. The range at 10 s
    // lies wholly past the 6 s source.
    struct Case {
        std::string name;
        std::string source;
        TimeRange range;
        bool cancel;
        ExportStatus expected;
    } cases[] = {
        { "non-movie", text, TimeRange::invalid(), false, ExportStatus::Failed },
        { "truncated", cut, TimeRange::invalid(), false, ExportStatus::Failed },
        { "zero-length", good, TimeRange::make(s(1), Time::zero()), false, ExportStatus::Failed },
        { "outside", good, TimeRange::make(s(10), s(1)), false, ExportStatus::Failed },
        { "cancelled", good, TimeRange::invalid(), true, ExportStatus::Cancelled },
    };
    for (auto& c : cases) {
        std::string out = dir.file(c.name + "-out.mov");
        auto asset = URLAsset::make(c.source);
        auto session = ExportSession::make(asset, kExportPresetHighestQuality);
        // Even the text file yields a session; a bad source shows up as a failed status after the
        // run, not as a null session.
        ASSERT_TRUE(session) << c.name;
        session->setOutputPath(out);
        if (c.range.isValid())
            session->setTimeRange(c.range);
        EXPECT_EQ(runExport(session, c.cancel), c.expected) << c.name;
        EXPECT_TRUE(session->error().has_value()) << c.name;
        EXPECT_FALSE(files::exists(out)) << c.name;
        EXPECT_FALSE(files::exists(out + ".part")) << c.name;
    }
    // An existing file is never overwritten.
    std::string existing = dir.file("existing.mov");
    ASSERT_TRUE(files::writeFileAtomically(existing, std::string("keep me")));
    auto session = ExportSession::make(URLAsset::make(good), kExportPresetHighestQuality);
    session->setOutputPath(existing);
    EXPECT_EQ(runExport(session), ExportStatus::Failed);
    EXPECT_EQ(files::readFile(existing).value(), "keep me");
}

namespace {
// Draws track 1's frame into a BGRA output, slowly, recording the times it saw.
class SlowCompositor : public CustomVideoCompositor {
public:
    // Source frames are asked for as video-range 4:2:0 and the output as BGRA, so the compositor
    // itself has to convert each frame.
    PixelBufferAttributes sourcePixelBufferAttributes() override { return { { PixelFormat::YUV420BiPlanarVideoRange } }; }
    PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() override { return { { PixelFormat::BGRA32 } }; }
    void renderContextChanged(const RenderContextPtr& ctx) override { contexts++; }
    // Each path answers the request once: as cancelled, with an error or with a frame. An early
    // return without an answer would leave the export waiting. The detached thread holds its own
    // copies of the request and buffer pointers, which keep both alive after this method has
    // returned.
    void startVideoCompositionRequest(const CompositionRequestPtr& request) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        auto frame = request->sourceFrameByTrackID(1);
        if (!frame) {
            request->finishCancelledRequest();
            return;
        }
        auto out = request->renderContext()->newPixelBuffer();
        if (!out || !convertPixelBuffer(*frame, *out)) {
            request->finishWithError(makeAVError(kAVErrorUnknown, "no buffer"));
            return;
        }
        requests++;
        // Finish from another thread: the protocol allows asynchronous compositors.
        std::thread([request, out] { request->finishWithComposedVideoFrame(out); }).detach();
    }
    // Static because the video composition is given the class and not an object, so the test has
    // no instance to ask. The counts are not reset, so the expected values hold for one export
    // with this class in the process.
    static inline std::atomic<int> contexts { 0 };
    static inline std::atomic<int> requests { 0 };
};
}  // namespace

TEST(Export, CustomCompositorGetsFramesAndFinishesAsynchronously) {
    testsupport::TempDir dir;
    std::string src = dir.file("n.mov"), out = dir.file("out.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(src, 30, 2, false));
    auto comp = compositionForAsset(URLAsset::make(src));
    auto vc = layersFor(comp, { 160, 90 });
    vc->setCustomVideoCompositorClass<SlowCompositor>();
    auto session = ExportSession::make(comp, kExportPresetHighestQuality);
    session->setOutputPath(out);
    session->setVideoComposition(vc);
    ASSERT_EQ(runExport(session), ExportStatus::Completed);
    EXPECT_EQ(SlowCompositor::contexts.load(), 1);
    EXPECT_EQ(SlowCompositor::requests.load(), 60);
    auto frames = readFrames(out);
    ASSERT_EQ(frames.size(), 60u);
    // Pictures are finished on separate threads, yet they must come out in presentation order.
    for (int j = 0; j < 60; ++j)
        EXPECT_EQ(frames[j].second, j);
}

TEST(AssetWriter, StillImageMovieEndsAtItsDuration) {
    testsupport::TempDir dir;
    std::string out = dir.file("still.mov");
    auto [writer, input, adaptor] = fixtures::makeVideoWriter(out);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer.value()->startWriting());
    writer.value()->startSessionAtSourceTime(Time::zero());
    auto picture = PixelBuffer::create(PixelFormat::BGRA32, 160, 90);
    picture->fill(200, 30, 30);
    // Times are 20 / 600 = 1/30 s apart. The loop appends 91 pictures; the last, at 1800 / 600 = 3
    // s, falls on the session's end and is not counted, which leaves 90 samples and exactly 3 s.
    for (int k = 0; k <= 90; ++k)
        ASSERT_TRUE(adaptor->appendPixelBuffer(picture, Time::make(20 * k, 600)));
    input->markAsFinished();
    writer.value()->endSessionAtSourceTime(Time::make(1800, 600));
    EXPECT_FALSE(files::exists(out));  // still the temporary file
    ASSERT_EQ(writer.value()->finishWritingAndWait(), AssetWriterStatus::Completed);
    auto asset = URLAsset::make(out);
    auto v = asset->firstTrackWithMediaType(MediaType::Video);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->timeRange().duration, Time::make(3, 1));
    EXPECT_EQ(v->sampleCount(), 90);
    // A still-image movie plays like any clip: repeated on a track and exported.
    auto comp = MutableComposition::make();
    auto track = comp->addMutableTrack(MediaType::Video, 1);
    ASSERT_TRUE(track->insertTimeRange(v->timeRange(), v, Time::zero()).ok());
    // The same clip again, its first second placed at 3 s, directly behind the full clip: 3 + 1 =
    // 4 s.
    ASSERT_TRUE(track->insertTimeRange(TimeRange::make(Time::zero(), s(1)), v, s(3)).ok());
    std::string out2 = dir.file("still2.mov");
    auto session = ExportSession::make(comp, kExportPresetHighestQuality);
    session->setOutputPath(out2);
    session->setVideoComposition(layersFor(comp, { 160, 90 }));
    ASSERT_EQ(runExport(session), ExportStatus::Completed);
    EXPECT_EQ(URLAsset::make(out2)->duration(), Time::make(4, 1));
}

TEST(AudioMixer, SampleExactLengthAndVolume) {
    testsupport::TempDir dir;
    std::string src = dir.file("tone.m4a");
    ASSERT_TRUE(testsupport::makeAudio(src, 3, 440, 44100));
    auto asset = URLAsset::make(src);
    auto a = asset->firstTrackWithMediaType(MediaType::Audio);
    ASSERT_TRUE(a);
    auto comp = MutableComposition::make();
    auto t = comp->addMutableTrack(MediaType::Audio, 3);
    ASSERT_TRUE(t->insertTimeRange(TimeRange::make(Time::zero(), s(1)), a, Time::zero()).ok());
    t->scaleTimeRange(TimeRange::make(Time::zero(), s(1)), s(2));  // slow motion: 2 s
    auto mix = AudioMix::make();
    auto p = AudioMixInputParameters::make(3);
    p->setVolume(1, Time::zero());
    // Volume times are composition times. At 1 s of the stretched track only the first 0.5 s of
    // the source has played.
    p->setVolume(0, s(1));
    mix->setInputParameters({ p });
    // 7/3 s at 48 kHz is exactly 112000 frames, whatever the chunk sizes.
    auto mixer = AudioMixer::make(comp, mix, TimeRange::make(Time::zero(), Time::make(7, 3)), { 48000, 2 });
    ASSERT_TRUE(mixer.ok());
    EXPECT_EQ(mixer.value()->totalFrames(), 112000);
    // Interleaved stereo, hence two floats a frame. 997 does not divide 112000: 112 full reads
    // leave a short one of 336 frames.
    std::vector<float> all, chunk(2 * 997);
    for (;;) {
        auto n = mixer.value()->read(chunk.data(), 997);
        ASSERT_TRUE(n.ok());
        if (n.value() == 0)
            break;
        // Copies just the frames that were read; after a short read the rest of the chunk still
        // holds older samples.
        all.insert(all.end(), chunk.begin(), chunk.begin() + n.value() * 2);
    }
    ASSERT_EQ(all.size(), 2u * 112000);
    // Loudness of the left channel between two frame positions. The windows below stay 0.1 s clear
    // of the volume change: 0.1 to 0.9 s, 1.1 to 1.9 s, and then about 2.08 s to the end.
    auto rms = [&](int from, int to) {
        double sum = 0;
        for (int i = from; i < to; ++i)
            sum += all[2 * i] * all[2 * i];
        return std::sqrt(sum / (to - from));
    };
    EXPECT_GT(rms(4800, 43200), 0.05);      // audible before 1 s
    EXPECT_LT(rms(52800, 91200), 1e-6);     // volume 0 after 1 s
    EXPECT_LT(rms(100000, 112000), 1e-6);   // after the track's end: silence
}

TEST(Export, HighestQualityPresetComesFromSettings) {
    testsupport::TempDir dir;
    std::string file = dir.file("settings.json");
    ASSERT_TRUE(files::writeFileAtomically(file, std::string(R"({"export": {"highestQuality": {"crf": 23, "x264Preset": "rm -rf"}}})")));
    const char* old = getenv("MONTARO_SETTINGS_FILE");
    // Copied before setenv is called, since that may make the pointer from getenv invalid.
    std::string saved = old ? old : "";
    setenv("MONTARO_SETTINGS_FILE", file.c_str(), 1);
    // Settings are held in a shared object, so the changed variable has no effect until they are
    // loaded again.
    foundation::Settings::shared().reload();
    auto s = highestQualityEncoderSettings();
    EXPECT_EQ(s.crf, 23);
    EXPECT_EQ(s.x264Preset, "veryfast");  // not a preset name: the default stays
    EXPECT_EQ(s.audioBitRate, 192000);
    setenv("MONTARO_SETTINGS_FILE", saved.c_str(), 1);
    foundation::Settings::shared().reload();
    // Confirms that the reload took effect; it counts on the restored settings leaving crf at 18.
    EXPECT_EQ(highestQualityEncoderSettings().crf, 18);
}

TEST(AssetWriter, AudioWithoutSettingsFollowsItsFirstBuffer) {
    testsupport::TempDir dir;
    std::string out = dir.file("av.mov");
    auto writer = AssetWriter::make(out);
    ASSERT_TRUE(writer.ok());
    VideoOutputSettings vs;
    vs.width = 161;  // odd sizes are encoded at the even size below
    vs.height = 91;
    auto video = AssetWriterInput::makeVideo(vs);
    // Made without settings, so the rate and channel count of the output have to come from the
    // first buffer appended.
    auto audio = AssetWriterInput::makeAudio();
    auto adaptor = AssetWriterInputPixelBufferAdaptor::make(video);
    writer.value()->addInput(video);
    writer.value()->addInput(audio);
    ASSERT_TRUE(writer.value()->startWriting());
    writer.value()->startSessionAtSourceTime(Time::zero());
    // All the video first (its packets wait for the audio format), then mono 16-bit PCM.
    for (int n = 0; n < 30; ++n)
        ASSERT_TRUE(adaptor->appendPixelBuffer(fixtures::numberedFrame(n, 161, 91), Time::make(n, 30)));
    video->markAsFinished();
    const int rate = 44100;
    // 44 chunks of 1000 samples end at 44000 / 44100 = 0.998 s, just short of the session's end at
    // 1 s.
    for (int chunk = 0; chunk < 44; ++chunk) {
        SampleBuffer sb;
        sb.mediaType = MediaType::Audio;
        sb.presentationTime = Time::make(chunk * 1000, rate);
        sb.audioFormat = { rate, 1, SampleFormat::Int16 };
        sb.audioData.resize(2000);
        auto* p = reinterpret_cast<int16_t*>(sb.audioData.data());
        // The phase is counted from the start of the sound, not of the chunk, so the sine runs on
        // without a jump between buffers.
        for (int i = 0; i < 1000; ++i)
            p[i] = static_cast<int16_t>(8000 * std::sin((chunk * 1000 + i) * 2 * M_PI * 440 / rate));
        ASSERT_TRUE(audio->appendSampleBuffer(sb));
    }
    audio->markAsFinished();
    writer.value()->endSessionAtSourceTime(Time::make(1, 1));
    ASSERT_EQ(writer.value()->finishWritingAndWait(), AssetWriterStatus::Completed) << writer.value()->error()->description();
    auto asset = URLAsset::make(out);
    auto v = asset->firstTrackWithMediaType(MediaType::Video);
    auto a = asset->firstTrackWithMediaType(MediaType::Audio);
    ASSERT_TRUE(v && a);
    EXPECT_EQ(v->naturalSize(), (foundation::Size { 160, 90 }));
    EXPECT_EQ(a->sampleRate(), rate);
    EXPECT_EQ(a->channelCount(), 1);
    EXPECT_NEAR(a->timeRange().duration.seconds(), 44000.0 / rate, 0.03);
    auto frames = readFrames(out);
    ASSERT_EQ(frames.size(), 30u);
    EXPECT_EQ(frames[29].second, 29);
}

TEST(Export, TimeRangeStartsTheMovieAtZero) {
    testsupport::TempDir dir;
    std::string src = dir.file("n.mov"), out = dir.file("part.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(src, 30, 2, true));
    auto asset = URLAsset::make(src);
    auto session = ExportSession::make(asset, kExportPresetHighestQuality);
    session->setOutputPath(out);
    // 0.5 s to 1.5 s of a 30 fps movie is source frames 15 to 44, and their times are moved so
    // that the first starts at zero.
    session->setTimeRange(TimeRange::make(Time::make(1, 2), Time::make(1, 1)));
    ASSERT_EQ(runExport(session), ExportStatus::Completed);
    auto frames = readFrames(out);
    ASSERT_EQ(frames.size(), 30u);
    EXPECT_EQ(frames.front().first, Time::zero());
    EXPECT_EQ(frames.front().second, 15);
    EXPECT_EQ(frames.back().second, 44);
    auto a = URLAsset::make(out)->firstTrackWithMediaType(MediaType::Audio);
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->timeRange().duration.seconds(), 1.0, 0.03);
}

TEST(Export, WriteFailureLikeAFullDiskLeavesNothing) {
    testsupport::TempDir dir;
    std::string src = dir.file("busy.mov"), out = dir.file("out.mov");
    testsupport::MovieOptions o;
    o.seconds = 3;
    ASSERT_TRUE(testsupport::makeMovie(src, o));
    // Files may not grow past 16 KB for the moment: writes fail as on a full disk.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, whose default action ends the process; with the signal
    // ignored, the write fails with EFBIG and the exporter sees an ordinary error.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Lowering just the soft limit lets an unprivileged process raise it again afterwards.
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto session = ExportSession::make(URLAsset::make(src), kExportPresetHighestQuality);
    session->setOutputPath(out);
    auto status = runExport(session);
    // The limit covers every file the process writes, so it is lifted before anything is checked,
    // and before the signal gets its old handler back.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(status, ExportStatus::Failed);
    ASSERT_TRUE(session->error().has_value());
    // The reason for the failed write has to survive as a POSIX error under the export's own.
    ASSERT_TRUE(session->error()->underlying);
    EXPECT_EQ(session->error()->underlying->domain, foundation::kPOSIXErrorDomain);
    EXPECT_FALSE(files::exists(out));
    EXPECT_FALSE(files::exists(out + ".part"));
}

TEST(AssetWriter, PullModelAndAsynchronousFinish) {
    testsupport::TempDir dir;
    std::string out = dir.file("pull.mov");
    auto writer = AssetWriter::make(out).value();
    VideoOutputSettings vs;
    vs.width = 160;
    vs.height = 90;
    auto input = AssetWriterInput::makeVideo(vs);
    auto adaptor = AssetWriterInputPixelBufferAdaptor::make(input);
    writer->addInput(input);
    ASSERT_TRUE(writer->startWriting());
    writer->startSessionAtSourceTime(Time::zero());
    std::atomic<bool> finished { false };
    // Used on the feeder queue alone, which is serial, so it needs no lock; finished is also read
    // by the test's thread and is therefore atomic.
    int next = 0;
    // The block may run many times: it fills the input until that is no longer ready, returns, and
    // is called again when there is room. It captures locals by reference, so the test must wait
    // for the finish before it leaves.
    input->requestMediaDataWhenReady(foundation::dispatch::makeSerialQueue("feeder"), [&] {
        while (input->isReadyForMoreMediaData()) {
            // All 30 pictures are in. The input is closed first, then the session at 1 s, then the
            // writer; the return keeps the loop from going on with a closed input.
            if (next == 30) {
                input->markAsFinished();
                writer->endSessionAtSourceTime(Time::make(1, 1));
                writer->finishWriting([&] { finished = true; });
                return;
            }
            adaptor->appendPixelBuffer(fixtures::numberedFrame(next), Time::make(next, 30));
            ++next;
        }
    });
    ASSERT_TRUE(testsupport::waitFor(finished, 20));
    EXPECT_EQ(writer->status(), AssetWriterStatus::Completed);
    auto frames = readFrames(out);
    ASSERT_EQ(frames.size(), 30u);
    EXPECT_EQ(frames[12].second, 12);
}

TEST(Export, EstimatedLengthCoversWhatTheExportWrites) {
    // Detailed pictures with sound: the estimate is at least the movie written, and not wildly more.
    testsupport::TempDir dir;
    std::string source = dir.file("source.mov"), out = dir.file("out.mov");
    testsupport::MovieOptions o;
    o.width = 640;
    o.height = 360;
    o.seconds = 3;
    ASSERT_TRUE(testsupport::makeMovie(source, o));
    auto session = ExportSession::make(URLAsset::make(source), kExportPresetHighestQuality);
    ASSERT_TRUE(session);
    session->setOutputPath(out);
    int64_t estimated = session->estimatedOutputFileLength();
    ASSERT_EQ(runExport(session), ExportStatus::Completed);
    auto written = files::fileSize(out);
    ASSERT_TRUE(written.ok());
    // An estimate that is too low could let an export start without enough room, so the lower
    // bound is exact, while up to eight times the written size is accepted above.
    EXPECT_GE(estimated, static_cast<int64_t>(written.value()));
    EXPECT_LE(estimated, 8 * static_cast<int64_t>(written.value()));
}

TEST(Export, AskedForPicturesItFailsWithoutThem) {
    // A composition with only sound, exported with a video composition (as a project is): a
    // failure with its reason, and no file; the same sound alone is a good export.
    testsupport::TempDir dir;
    std::string sound = dir.file("sound.m4a"), out = dir.file("out.mov");
    ASSERT_TRUE(testsupport::makeAudio(sound, 1));
    auto asset = URLAsset::make(sound);
    auto comp = MutableComposition::make();
    auto track = comp->addMutableTrack(MediaType::Audio, 1);
    ASSERT_TRUE(track->insertTimeRange(TimeRange::make(Time::zero(), asset->duration()), asset->firstTrackWithMediaType(MediaType::Audio), Time::zero()).ok());
    // The order matters: both rounds use the same output path, and the failing one leaves no file,
    // so the second does not meet an existing output, which would make it fail.
    for (bool withPictures : { true, false }) {
        SCOPED_TRACE(withPictures);
        auto session = ExportSession::make(comp, kExportPresetHighestQuality);
        ASSERT_TRUE(session);
        session->setOutputPath(out);
        if (withPictures) {
            // A video composition without instructions is enough to ask for pictures, and the
            // composition has no video track to supply them.
            auto vc = VideoComposition::make();
            vc->setRenderSize({ 160, 90 });
            vc->setFrameDuration(Time::make(1, 30));
            session->setVideoComposition(vc);
        }
        auto status = runExport(session);
        if (withPictures) {
            EXPECT_EQ(status, ExportStatus::Failed);
            ASSERT_TRUE(session->error());
            EXPECT_EQ(session->error()->code, kAVErrorNoVideoTrack);
            EXPECT_FALSE(files::exists(out));
        } else {
            EXPECT_EQ(status, ExportStatus::Completed);
        }
    }
}
