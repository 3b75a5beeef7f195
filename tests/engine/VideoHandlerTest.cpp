/*
 * Runs MNTVideoHandler on small generated movies and checks the files, clips and errors it gives
 * back. The numbered movies carry their frame number in the picture, so the helpers that decode
 * frames can tell which source frame ended up where. HandBuiltComposition feeds the exporter
 * without the project engine, while HeldCompositor and PoolHold stop work at a known point, so
 * that progress and cancelling do not depend on timing. Asynchronous results are stored by a
 * callback that sets a flag last, and the test waits for that flag. The exporter slot, the free
 * space provider and the overlay track setting are shared across tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "av/AssetReader.hpp"
#include "av/ImageGenerator.hpp"
#include "av/MediaFixtures.hpp"
#include "draw/Image.hpp"
#include "engine/MNTEngine.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Log.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTClipRegistry.hpp"
#include "model/MNTAssetClip.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/TestSupport.hpp"

using foundation::Error;
using foundation::Size;
using foundation::Time;
using foundation::TimeRange;
namespace files = foundation::files;
namespace dispatch = foundation::dispatch;

namespace {

// A timescale of 600 holds whole frames exactly, 20 units each at 30 frames a second and 10 at 60,
// so times made here can be compared with ==.
Time sec(double s) { return Time::makeWithSeconds(s, 600); }

// The source frame number at a time of a movie (exact frame).
int frameAt(const std::string& path, const Time& t) {
    auto generator = av::ImageGenerator::make(av::URLAsset::make(path));
    // With any tolerance the generator may hand back a neighbouring frame, and the number read
    // from the picture would then prove nothing.
    generator->setRequestedTimeToleranceBefore(Time::zero());
    generator->setRequestedTimeToleranceAfter(Time::zero());
    auto image = generator->copyImage(t);
    // No frame has the number -1, so a failed grab shows up as a plain mismatch in the caller's
    // check.
    return image ? fixtures::frameNumber(*image.value()) : -1;
}

// Decodes the picture track from start to end and reads the number off each frame. An unreadable
// movie or one without a picture gives an empty list, so front, back and indexing need a list
// known to hold frames.
std::vector<int> allFrames(const std::string& path) {
    std::vector<int> out;
    auto asset = av::URLAsset::make(path);
    auto reader = av::AssetReader::make(asset);
    auto track = asset->firstTrackWithMediaType(av::MediaType::Video);
    if (!reader || !track)
        return out;
    auto output = av::AssetReaderTrackOutput::make(track);
    reader.value()->addOutput(output);
    reader.value()->startReading();
    // A null buffer ends the loop, whether the track is finished or the reader has stopped on an
    // error. A broken read therefore shows as too few frames.
    while (auto sb = output->copyNextSampleBuffer())
        out.push_back(fixtures::frameNumber(*sb->imageBuffer));
    return out;
}

double seconds(const std::string& path) { return av::URLAsset::make(path)->duration().seconds(); }
bool hasAudio(const std::string& path) { return av::URLAsset::make(path)->firstTrackWithMediaType(av::MediaType::Audio) != nullptr; }

// A main-track clip over the movie at path, opened.
std::shared_ptr<MNTVideoClip> clipFor(const std::string& path, double speed = 1, double volume = 0.5) {
    MNTRegisterClipClasses();
    auto clip = std::make_shared<MNTVideoClip>(path, "project1");
    auto asset = av::URLAsset::make(path);
    clip->setAsset(asset);
    clip->setClipID("source-clip");
    // A start other than zero lets the tests notice when an edited clip loses its place: one that
    // fell back to zero would not match.
    clip->setStartTime(sec(5));
    clip->setVideoTimeScaleFactor(speed);
    clip->setVolume(volume);
    // The trim range is in movie time and ignores the speed. A 4 s movie with a factor of 2 still
    // gets a 4 s trim range.
    clip->setTrimTimeRange(TimeRange::make(Time::zero(), asset->duration()));
    return clip;
}

// Two numbered movies one after the other, with their sound, and layer instructions for both.
struct HandBuiltComposition {
    av::MutableCompositionPtr composition = av::MutableComposition::make();
    av::VideoCompositionPtr videoComposition = av::VideoComposition::make();
    av::AudioMixPtr audioMix = av::AudioMix::make();
    Time duration;

    HandBuiltComposition(const std::string& a, const std::string& b, Size size) {
        // The ids given here tie the parts together: the layer instructions below name tracks 1
        // and 2, and the audio mix names track 3. One sound track is enough for both movies
        // because their ranges do not overlap.
        auto v1 = composition->addMutableTrack(av::MediaType::Video, 1);
        auto v2 = composition->addMutableTrack(av::MediaType::Video, 2);
        auto s1 = composition->addMutableTrack(av::MediaType::Audio, 3);
        Time at = Time::zero();
        int i = 0;
        for (auto& path : { a, b }) {
            auto asset = av::URLAsset::make(path);
            auto len = asset->duration();
            // The first movie goes to track 1 at zero, the second to track 2 where the first
            // ended. For two movies of 1 s, at runs 0, 1, 2, and the last value becomes the
            // duration. EXPECT is used because ASSERT cannot return from a constructor. Both
            // sources need a sound track for the insert that follows.
            EXPECT_TRUE((i ? v2 : v1)->insertTimeRange(TimeRange::make(Time::zero(), len), asset->firstTrackWithMediaType(av::MediaType::Video), at).ok());
            EXPECT_TRUE(s1->insertTimeRange(TimeRange::make(Time::zero(), len), asset->firstTrackWithMediaType(av::MediaType::Audio), at).ok());
            at = at + len;
            ++i;
        }
        duration = at;
        videoComposition->setRenderSize(size);
        videoComposition->setFrameDuration(Time::make(1, 30));
        auto ins = av::VideoCompositionInstruction::make();
        // One instruction spans the whole composition and lists both layers, though at a given
        // moment just one of the two tracks has a picture.
        ins->setTimeRange(TimeRange::make(Time::zero(), duration));
        // The 160x90 sources fill the render size.
        std::vector<av::LayerInstructionPtr> layers;
        for (int32_t id : { 1, 2 }) {
            auto layer = av::VideoCompositionLayerInstruction::make(id);
            // For a 320x180 render size the scale is 320 / 160 = 2 across and 180 / 90 = 2 down.
            layer->setTransform(foundation::AffineTransform::makeScale(size.width / 160, size.height / 90), Time::zero());
            layers.push_back(layer);
        }
        ins->setLayerInstructions(layers);
        videoComposition->setInstructions({ ins });
        audioMix->setInputParameters({ av::AudioMixInputParameters::make(3) });
    }
};

// The default compositor, which draws the first frames at once and keeps every later request
// until released: an export using it cannot finish before the test lets it.
class HeldCompositor : public av::CustomVideoCompositor {
public:
    // State shared between the test and the compositors its factory makes. The test needs it to
    // let the frames go, and shared ownership keeps it alive for as long as either side still uses
    // it.
    struct Hold {
        std::mutex mutex;
        std::vector<av::CompositionRequestPtr> held;
        int passed { 0 };
        bool released { false };
        av::CustomVideoCompositorPtr inner { av::makeDefaultVideoCompositor() };

        void release() {
            std::vector<av::CompositionRequestPtr> requests;
            {
                // The flag is set and the list emptied under one lock. A request arriving at the
                // same time is either already in the list and started below, or sees the flag and
                // passes straight through, so none is left waiting.
                std::lock_guard lock(mutex);
                released = true;
                requests.swap(held);
            }
            // The requests are started after the lock is gone, so new ones can come in on other
            // threads while these are being drawn.
            for (auto& r : requests)
                inner->startVideoCompositionRequest(r);
        }
    };

    HeldCompositor(std::shared_ptr<Hold> hold, int passing) : m_hold(std::move(hold)), m_passing(passing) {}
    // The buffer formats and the render context come from the inner compositor, since that is the
    // one that draws. Other answers here would give it buffers it did not ask for.
    av::PixelBufferAttributes sourcePixelBufferAttributes() override { return m_hold->inner->sourcePixelBufferAttributes(); }
    av::PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() override {
        return m_hold->inner->requiredPixelBufferAttributesForRenderContext();
    }
    void renderContextChanged(const av::RenderContextPtr& c) override { m_hold->inner->renderContextChanged(c); }
    void startVideoCompositionRequest(const av::CompositionRequestPtr& r) override {
        {
            std::lock_guard lock(m_hold->mutex);
            // With m_passing at 10 the first ten requests find passed at 0 to 9 and go through,
            // and the eleventh finds 10 and is kept. After the release the count no longer
            // matters.
            if (!m_hold->released && m_hold->passed >= m_passing) {
                m_hold->held.push_back(r);
                return;
            }
            ++m_hold->passed;
        }
        // Drawing starts outside the lock, so a slow frame does not keep release() or another
        // request waiting.
        m_hold->inner->startVideoCompositionRequest(r);
    }

private:
    std::shared_ptr<Hold> m_hold;
    int m_passing;
};

// Keeps every worker of the global pool busy until released, so work queued meanwhile (an
// export's start) cannot run yet.
class PoolHold {
public:
    PoolHold() {
        // One blocking task is queued for each worker. A blocked task occupies its thread, so once
        // as many run as there are workers, no thread is left for other work on the pool.
        const int workers = dispatch::workerCount();
        for (int i = 0; i < workers; ++i)
            dispatch::globalQueue(dispatch::Priority::High)->async([state = m_state] {
                std::unique_lock lock(state->mutex);
                ++state->running;
                state->cv.notify_all();
                // Waiting gives up the mutex, which lets the other workers enter and count
                // themselves. The predicate covers the case where the release came before this
                // worker began to wait.
                state->cv.wait(lock, [&] { return state->released; });
            });
        std::unique_lock lock(m_state->mutex);
        // The constructor returns once all the tasks are running. Without this wait, work queued
        // right afterwards could still find a free worker. There is no time limit, so a pool busy
        // with something that does not end would hang here.
        m_state->cv.wait(lock, [&] { return m_state->running == workers; });
    }
    // Releasing in the destructor also covers a test that leaves the scope early. Otherwise the
    // workers would stay blocked and stall whatever uses the pool next. A second release does no
    // harm.
    ~PoolHold() { release(); }
    void release() {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->cv.notify_all();
    }

private:
    // Each task holds its own reference to this state, so a worker may still be waking up after
    // the PoolHold itself is gone.
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        int running { 0 };
        bool released { false };
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The completed flag tells a callback that has not come yet from one that has, which the two
// optionals alone could not do while both are empty.
struct ExportResult {
    bool completed { false };
    std::optional<std::string> url;
    std::optional<Error> error;
};

// A numbered movie whose sound is silent for its first half and a tone for its second.
bool makeHalfSilentMovie(const std::string& path, int frames) {
    // Twelve frames last 12 / 30 = 0.4 s, so the sound is silent up to 0.2 s and a tone from there
    // on.
    double secs = frames / 30.0;
    std::string out;
    // The commas inside the sound expression are escaped because a bare comma separates filters in
    // an ffmpeg filter description. What ffmpeg prints is kept in out, so that a failure can show
    // it.
    int rc = testsupport::run({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", fixtures::numberedSource(30, secs), "-f",
                                "lavfi", "-i", foundation::format("aevalsrc=if(lt(t\\,%g)\\,0\\,0.5*sin(2*PI*440*t)):s=44100:d=%g", secs / 2, secs),
                                "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path },
                              &out);
    if (rc != 0)
        ADD_FAILURE() << out;
    return rc == 0;
}

// Loudness of the first and the last quarter of a movie's sound.
std::pair<double, double> quarterLoudness(const std::string& path) {
    auto asset = av::URLAsset::make(path);
    auto reader = av::AssetReader::make(asset);
    auto track = asset->firstTrackWithMediaType(av::MediaType::Audio);
    if (!reader || !track)
        return { -1, -1 };
    av::ReaderOutputSettings settings;
    // One channel of 32-bit floats makes the bytes a plain run of samples, which is what the cast
    // and the division by sizeof(float) below rely on.
    settings.channels = 1;
    settings.sampleFormat = av::SampleFormat::Float32;
    auto output = av::AssetReaderTrackOutput::make(track, settings);
    reader.value()->addOutput(output);
    reader.value()->startReading();
    std::vector<float> all;
    while (auto sb = output->copyNextSampleBuffer()) {
        auto* p = reinterpret_cast<const float*>(sb->audioData.data());
        all.insert(all.end(), p, p + sb->audioData.size() / sizeof(float));
    }
    // Root mean square over the samples from the first index up to, but not including, the second.
    // An empty range gives 0 instead of a division by zero.
    auto rms = [&](size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to; ++i)
            sum += all[i] * all[i];
        return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
    };
    // Quarters keep clear of the change in the middle: 0.4 s at 44100 samples a second is 17640
    // samples, so each quarter has 4410 and the silence lasts for 8820.
    size_t q = all.size() / 4;
    return { rms(0, q), rms(all.size() - q, all.size()) };
}

class VideoHandler : public testing::Test {
protected:
    void SetUp() override {
        // The provider is static and would carry over from one test to the next, so it is cleared
        // both before and after each one.
        MNTVideoHandler::setFreeDiskspaceProvider(nullptr);
        // Some results are written to the app's Temp folder and not to the test's own, the
        // reversed movie for one, so that folder has to exist.
        files::createDirectory(MNTConstants::getApplicationTempDirectory()).ok();
    }
    void TearDown() override { MNTVideoHandler::setFreeDiskspaceProvider(nullptr); }
    testsupport::TempDir dir;
};

}  // namespace

TEST_F(VideoHandler, ExportedCompositionHasTheProjectsDurationRateSizeAndSound) {
    std::string a = dir.file("a.mov"), b = dir.file("b.mov"), out = dir.file("export.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(a, 30, 1, true));
    ASSERT_TRUE(fixtures::makeNumberedMovie(b, 30, 1, true));
    HandBuiltComposition project(a, b, { 320, 180 });
    // An empty leftover track goes; the output replaces an old file at the path.
    project.composition->addMutableTrack(av::MediaType::Video, 9);
    ASSERT_TRUE(files::writeFileAtomically(out, std::string("old export")));

    // The export waits after ten frames until a progress report has arrived.
    auto hold = std::make_shared<HeldCompositor::Hold>();
    // The factory holds the shared state by value, because the export calls it later, at a time of
    // its own.
    project.videoComposition->setCustomVideoCompositorFactory([hold] { return std::make_shared<HeldCompositor>(hold, 10); });
    std::vector<float> progress;
    ExportResult result;
    MNTVideoHandler::writeCompositionToPath(
        out, project.composition, project.videoComposition, project.audioMix, project.duration, [&](float p) { progress.push_back(p); },
        [&](const std::optional<std::string>& url, const std::optional<Error>& error) {
            EXPECT_TRUE(dispatch::isMainThread());
            result = { true, url, error };
        });
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return !progress.empty(); }, 60)) << "no progress report";
    hold->release();
    ASSERT_TRUE(testsupport::waitFor(result.completed, 60));
    ASSERT_TRUE(result.url) << (result.error ? result.error->description() : "");
    EXPECT_FALSE(result.error);
    EXPECT_EQ(*result.url, out);
    // The clean-up works on the composition passed in and not on a copy, so the empty track 9 is
    // missing from the test's own object too.
    EXPECT_EQ(project.composition->compositionTrack(9), nullptr);

    auto asset = av::URLAsset::make(out);
    EXPECT_NEAR(asset->duration().seconds(), 2.0, 0.05);
    auto video = asset->firstTrackWithMediaType(av::MediaType::Video);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->naturalSize().width, 320);
    EXPECT_EQ(video->naturalSize().height, 180);
    EXPECT_NEAR(video->nominalFrameRate(), 30, 0.5);
    // Two movies of 1 s at 30 frames a second make 60 frames, none lost or doubled at the join.
    EXPECT_EQ(video->sampleCount(), 60);
    auto audio = asset->firstTrackWithMediaType(av::MediaType::Audio);
    ASSERT_TRUE(audio);
    EXPECT_NEAR(audio->timeRange().duration.seconds(), 2.0, 0.05);
    // The second movie follows the first frame for frame.
    EXPECT_EQ(frameAt(out, sec(0.5)), 15);
    // 1.5 s is half a second into the second movie, whose numbering starts at 0 again, so the
    // number is 15 as in the first.
    EXPECT_EQ(frameAt(out, sec(1.5)), 15);
    // A partly written file would lie under the output name with .part added, and after a finished
    // export it must be gone.
    EXPECT_FALSE(files::exists(out + ".part"));
    for (float p : progress) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
}

TEST_F(VideoHandler, EmptyTrackCleanUpKeepsTheOverlayTrack) {
    auto comp = av::MutableComposition::make();
    auto source = dir.file("s.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(source, 30, 1, true));
    auto asset = av::URLAsset::make(source);
    auto used = comp->addMutableTrack(av::MediaType::Video, 1);
    ASSERT_TRUE(used->insertTimeRange(TimeRange::make(Time::zero(), sec(1)), asset->firstTrackWithMediaType(av::MediaType::Video), Time::zero()).ok());
    comp->addMutableTrack(av::MediaType::Video, 2);
    comp->addMutableTrack(av::MediaType::Video, 3);  // the overlay's
    comp->addMutableTrack(av::MediaType::Audio, 4);
    // Tracks 2, 3 and 4 are all empty. This setting is what marks track 3 as the overlay's and
    // spares it, while 2 and 4 go.
    foundation::UserDefaults::standard().setInteger(kMNTOverlayTrackIDKey, 3);
    auto vc = av::VideoComposition::make();
    auto ins = av::VideoCompositionInstruction::make();
    ins->setLayerInstructions({ av::VideoCompositionLayerInstruction::make(1), av::VideoCompositionLayerInstruction::make(2),
                                av::VideoCompositionLayerInstruction::make(3) });
    vc->setInstructions({ ins });
    auto mix = av::AudioMix::make();
    // The entry for track 1 shows that mix parameters are dropped by track id and not by media
    // type: it names a video track, yet it stays because the track stays.
    mix->setInputParameters({ av::AudioMixInputParameters::make(4), av::AudioMixInputParameters::make(1) });

    MNTVideoHandler::removeEmptyTracksFromComposition(comp, vc, mix);
    std::vector<int32_t> ids;
    for (auto& t : comp->compositionTracks())
        ids.push_back(t->trackID());
    EXPECT_EQ(ids, (std::vector<int32_t> { 1, 3 }));
    std::vector<int32_t> layers;
    // The instruction is the object that was given to the video composition, so reading it here
    // shows that its layer list was changed in place.
    for (auto& l : ins->layerInstructions())
        layers.push_back(l->trackID());
    EXPECT_EQ(layers, (std::vector<int32_t> { 1, 3 }));
    ASSERT_EQ(mix->inputParameters().size(), 1u);
    EXPECT_EQ(mix->inputParameters()[0]->trackID(), 1);
    // The setting belongs to the whole process. Put back to 0, it no longer names a track that
    // later tests might use.
    foundation::UserDefaults::standard().setInteger(kMNTOverlayTrackIDKey, 0);
}

TEST_F(VideoHandler, FreeSpaceFactorFollowsTheOutputHeight) {
    // The factors follow height / 1080 * 2 / 3: a height of 720 gives 4/9 and 480 gives 8/27. A
    // height of 0 gets the same factor as 1080.
    struct Case {
        int height;
        float factor;
    } cases[] = { { 360, 2.0f / 9.0f }, { 480, 8.0f / 27.0f }, { 720, 4.0f / 9.0f }, { 1080, 2.0f / 3.0f }, { 0, 2.0f / 3.0f } };
    for (auto& c : cases)
        EXPECT_FLOAT_EQ(MNTVideoHandler::freeSpaceFactorForOutputHeight(c.height), c.factor) << c.height;
}

TEST_F(VideoHandler, FullDiskIsRefusedBeforeEncodingStarts) {
    std::string a = dir.file("a.mov"), out = dir.file("export.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(a, 30, 1, true));
    HandBuiltComposition project(a, a, { 320, 180 });
    testsupport::LogCapture log;

    // First learn the estimate, with nothing free.
    MNTVideoHandler::setFreeDiskspaceProvider([] { return uint64_t { 0 }; });
    ExportResult result;
    auto run = [&](int height) {
        // The old result is cleared first, so that a completed flag left over from an earlier run
        // cannot pass for this one's.
        result = {};
        MNTVideoHandler::writeCompositionToPath(
            out, project.composition, project.videoComposition, project.audioMix, project.duration, [](float) {},
            [&](const std::optional<std::string>& url, const std::optional<Error>& error) { result = { true, url, error }; }, height);
    };
    run(720);
    // The refusal comes at once, on the calling thread, with the app's text.
    ASSERT_TRUE(result.completed);
    EXPECT_FALSE(result.url);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->message, MNTConstants::createErrorWithText("Not enough free disk space").message);
    // The exporter is created even when the export is refused, as its estimate is needed for the
    // decision. Its status of Unknown shows that it was not started.
    auto exporter = MNTVideoHandler::currentExporter();
    ASSERT_TRUE(exporter);
    EXPECT_EQ(exporter->status(), av::ExportStatus::Unknown);
    float estimate = static_cast<float>(exporter->estimatedOutputFileLength());

    // Exactly twice the factor times the estimate is still too little.
    float limit = 2.0f * (4.0f / 9.0f) * estimate;
    // The cast drops the fraction, so the reported space does not exceed the limit. With an
    // estimate of 900000 bytes the limit is 2 * 4/9 * 900000 = 800000, and an equal amount is
    // still refused.
    MNTVideoHandler::setFreeDiskspaceProvider([limit] { return static_cast<uint64_t>(limit); });
    run(720);
    ASSERT_TRUE(result.completed);
    EXPECT_TRUE(result.error);
    EXPECT_FALSE(files::exists(out));
    EXPECT_FALSE(files::exists(out + ".part"));
    // The same figure is enough for a 360-line export.
    run(360);
    // An accepted export finishes later, unlike a refusal, so nothing may have been reported by
    // the time the call returns.
    EXPECT_FALSE(result.completed);
    ASSERT_TRUE(testsupport::waitFor(result.completed, 60));
    EXPECT_TRUE(result.url);
    EXPECT_TRUE(log.has("Export Completed"));
}

TEST_F(VideoHandler, CancelledExportReportsCancelledAndLeavesNothing) {
    std::string a = dir.file("a.mov"), out = dir.file("export.mov");
    testsupport::MovieOptions o;
    o.width = 640;
    o.height = 360;
    o.seconds = 6;
    ASSERT_TRUE(testsupport::makeMovie(a, o));
    HandBuiltComposition project(a, a, { 1280, 720 });
    // Ten frames are drawn, the rest wait: the cancel always comes while the export runs.
    auto hold = std::make_shared<HeldCompositor::Hold>();
    project.videoComposition->setCustomVideoCompositorFactory([hold] { return std::make_shared<HeldCompositor>(hold, 10); });
    testsupport::LogCapture log;
    bool completed = false;
    std::atomic<float> last { 0 };
    MNTVideoHandler::writeCompositionToPath(
        out, project.composition, project.videoComposition, project.audioMix, project.duration, [&](float p) { last = p; },
        [&](const std::optional<std::string>&, const std::optional<Error>&) { completed = true; });
    // Progress above zero proves that the export is really running, so the cancel below does not
    // merely stop one that has yet to start.
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return last.load() > 0; }, 60));
    // The cancel comes before the held frames are let go. The other way round, the export could
    // draw the rest and finish first.
    MNTVideoHandler::cancelWriteCompositionToPath();
    hold->release();
    // The slot keeps the exporter after the cancel, so its final status can still be read and
    // later compared with the cut's exporter.
    auto exporter = MNTVideoHandler::currentExporter();
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return log.has("Export canceled"); }, 60));
    EXPECT_EQ(exporter->status(), av::ExportStatus::Cancelled);
    // The condition stays false, so the main loop simply runs for 0.3 s. That gives a late
    // completion the chance to arrive, without which the check that none came would prove little.
    dispatch::runMainLoopUntil([] { return false; }, 0.3);
    // A cancelled export shows in the log and in the exporter's status, but its completion is not
    // called. Code that waits for the completion alone would wait in vain.
    EXPECT_FALSE(completed);
    EXPECT_FALSE(files::exists(out));
    EXPECT_FALSE(files::exists(out + ".part"));

    // A cut shares the exporter slot: the same call cancels it, and nothing is reported.
    std::string source = dir.file("s.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(source, 30, 3, true));
    bool cutCompleted = false;
    auto clip = clipFor(source);
    {
        // The cut's export starts on the pool: held, it cannot finish before the cancel.
        PoolHold poolHold;
        MNTVideoHandler::cutVideoClip(clip, TimeRange::make(sec(1), sec(1)), [&](auto, auto) { cutCompleted = true; });
        MNTVideoHandler::cancelWriteCompositionToPath();
    }
    // The workers were let go at the end of the block above, so the cut's export starts to run
    // here and meets a cancel that is already in place.
    auto cutExporter = MNTVideoHandler::currentExporter();
    // A different exporter shows that the cut took over the slot. Otherwise the status below would
    // be that of the first export, which is Cancelled already.
    ASSERT_NE(cutExporter, exporter);
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return cutExporter->status() == av::ExportStatus::Cancelled; }, 60));
    dispatch::runMainLoopUntil([] { return false; }, 0.3);
    EXPECT_FALSE(cutCompleted);
    // A cut goes through this file in the Temp folder, and a cancelled one must not leave it
    // behind.
    EXPECT_FALSE(files::exists(MNTConstants::getApplicationTempDirectory() + "/tempFile.mov"));
}

TEST_F(VideoHandler, CutRemovesExactlyTheRange) {
    // Cutting 1 s to 2 s out of 3 s at 30 frames a second drops source frames 30 to 59. Output
    // frame 29 is then source frame 29, output frame 30 is source frame 60, and the last one, 59,
    // is 89. A cut from 2 s for 5 s would reach 7 s, stops at the movie's end and leaves frames 0
    // to 59.
    struct Case {
        std::string name;
        bool audio;
        double cutStart, cutLength;
        std::vector<std::pair<size_t, int>> frames;  // output index -> source frame
        size_t frameCount;
    } cases[] = {
        { "with-sound", true, 1, 1, { { 29, 29 }, { 30, 60 }, { 59, 89 } }, 60 },
        { "without-sound", false, 1, 1, { { 29, 29 }, { 30, 60 }, { 59, 89 } }, 60 },
        // A range reaching past the end cuts to the end.
        { "past-the-end", true, 2, 5, { { 0, 0 }, { 59, 59 } }, 60 },
    };
    for (auto& c : cases) {
        std::string source = dir.file(c.name + ".mov");
        ASSERT_TRUE(fixtures::makeNumberedMovie(source, 30, 3, c.audio));
        // The source's bytes are kept for the comparison at the end: a cut writes a new movie and
        // leaves the original file as it was.
        auto bytes = files::readFile(source).value();
        auto clip = clipFor(source, 1, 0.5);
        std::shared_ptr<MNTVideoClip> made;
        std::optional<Error> error;
        bool done = false;
        MNTVideoHandler::cutVideoClip(clip, TimeRange::make(sec(c.cutStart), sec(c.cutLength)),
                                      [&](const std::shared_ptr<MNTVideoClip>& m, const std::optional<Error>& e) {
                                          made = m;
                                          error = e;
                                          done = true;
                                      });
        ASSERT_TRUE(testsupport::waitFor(done, 60)) << c.name;
        ASSERT_TRUE(made) << c.name << ": " << (error ? error->description() : "");
        auto frames = allFrames(made->assetURLString());
        // The count is asserted before the indexing below, which would otherwise run past the end
        // of a short list.
        ASSERT_EQ(frames.size(), c.frameCount) << c.name;
        for (auto [index, number] : c.frames)
            EXPECT_EQ(frames[index], number) << c.name << " " << index;
        EXPECT_EQ(hasAudio(made->assetURLString()), c.audio) << c.name;
        if (c.audio) {
            EXPECT_NEAR(av::URLAsset::make(made->assetURLString())->firstTrackWithMediaType(av::MediaType::Audio)->timeRange().duration.seconds(), 2.0, 0.05);
        }
        // The new clip's trim range refers to the new file, so it starts at zero and covers the 2
        // s that are left of 3 s, not a place in the source.
        EXPECT_EQ(made->trimTimeRange().start, Time::zero());
        EXPECT_EQ(made->trimTimeRange().duration, sec(2)) << c.name;
        EXPECT_EQ(made->startTime(), clip->startTime());
        // The clip keeps its volume; the movie is not attenuated a second time.
        EXPECT_EQ(made->volume(), 0.5);
        if (c.audio) {
            // Had the volume of 0.5 been written into the sound as well, the file would be half as
            // loud as the source and the clip would play at a quarter.
            EXPECT_NEAR(quarterLoudness(made->assetURLString()).first, quarterLoudness(source).first, 0.05) << c.name;
        }
        // The result is a clip of its own, with a new id, and does not reuse the one it was made
        // from.
        EXPECT_NE(made->clipID(), clip->clipID());
        EXPECT_EQ(files::readFile(source).value(), bytes) << c.name;
    }
}

TEST_F(VideoHandler, SplitGivesTwoFilesThatAddUp) {
    std::string source = dir.file("s.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(source, 30, 3, true));
    auto clip = clipFor(source);
    std::shared_ptr<MNTVideoClip> first, second;
    std::optional<Error> error;
    bool done = false;
    // The split falls 1 s into a 3 s movie, so the first file gets source frames 0 to 29 and the
    // second gets 30 to 89.
    MNTVideoHandler::splitVideoClip(clip, sec(1), [&](auto f, auto s, auto e) {
        first = f;
        second = s;
        error = e;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 60));
    ASSERT_TRUE(first && second) << (error ? error->description() : "");
    EXPECT_NE(first->assetURLString(), second->assetURLString());
    EXPECT_NEAR(seconds(first->assetURLString()) + seconds(second->assetURLString()), 3.0, 0.05);
    // The trim ranges have to add up to exactly 3 s, while the durations of the two files above
    // are allowed some rounding.
    EXPECT_EQ(first->trimTimeRange().duration + second->trimTimeRange().duration, sec(3));
    // The halves must join on the timeline: the first keeps the clip's start at 5 s and runs for 1
    // s, so the second starts at 6 s.
    EXPECT_EQ(second->startTime(), first->endTime());
    EXPECT_EQ(first->startTime(), clip->startTime());
    EXPECT_NE(first->clipID(), second->clipID());
    // Last frame 29 and first frame 30 show that no frame is lost or repeated at the split.
    EXPECT_EQ(allFrames(first->assetURLString()).back(), 29);
    EXPECT_EQ(allFrames(second->assetURLString()).front(), 30);
}

TEST_F(VideoHandler, TrimOfASlowedClipExportsTheMovieRange) {
    std::string source = dir.file("s.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(source, 30, 4, false));
    // A factor of 2 makes the clip last twice as long as its movie, so a clip time is divided by
    // it to get the movie time: 2 s becomes 1 s.
    auto clip = clipFor(source, 2);
    EXPECT_EQ(MNTVideoHandler::movieTimeForClipTime(sec(2), 2), sec(1));
    std::shared_ptr<MNTVideoClip> made;
    bool done = false;
    // The limits are clip times. 2 s to 6 s stands for 1 s to 3 s of the movie, which is 60
    // frames, numbers 30 to 89.
    MNTVideoHandler::trimVideoClip(clip, sec(2), sec(6), [&](auto m, auto) {
        made = m;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 60));
    ASSERT_TRUE(made);
    auto frames = allFrames(made->assetURLString());
    ASSERT_EQ(frames.size(), 60u);
    EXPECT_EQ(frames.front(), 30);
    EXPECT_EQ(frames.back(), 89);
    EXPECT_EQ(made->trimTimeRange().start, Time::zero());
    EXPECT_NEAR(made->trimTimeRange().duration.seconds(), 2.0, 0.001);
    // The new clip keeps its factor, because the file holds the frames at their normal speed and
    // the slowing is still to be applied on playback.
    EXPECT_EQ(made->videoTimeScaleFactor(), 2);
}

TEST_F(VideoHandler, TrimOfABrokenMovieFailsAndWritesNothing) {
    std::string bad = dir.file("bad.mov"), out = dir.file("out.mov");
    // The file exists but holds plain text, so the failure comes from reading the content and not
    // from a missing path. It must still reach the completion, as an error without a url.
    ASSERT_TRUE(files::writeFileAtomically(bad, std::string("not a movie")));
    std::optional<std::string> url;
    std::optional<Error> error;
    bool done = false;
    MNTVideoHandler::trimAsset(av::URLAsset::make(bad), out, Time::zero(), sec(1), [&](auto u, auto e) {
        url = u;
        error = e;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 60));
    EXPECT_FALSE(url);
    EXPECT_TRUE(error);
    EXPECT_FALSE(files::exists(out));
}

TEST_F(VideoHandler, FrameRateReExportConvertsTheWholeSourceAndRemovesIt) {
    // Both ends mean the whole source: an indefinite one sets no limit, and 10 s lies far beyond
    // the movie's single second.
    struct Case {
        Time end;
    } cases[] = { { Time::indefinite() }, { sec(10) } };
    int i = 0;
    for (auto& c : cases) {
        std::string source = dir.file("src" + std::to_string(i) + ".mov"), out = dir.file("out" + std::to_string(i) + ".mov");
        ++i;
        ASSERT_TRUE(fixtures::makeNumberedMovie(source, 60, 1, i == 1));
        bool done = false, ok = false;
        std::optional<Error> error;
        MNTVideoHandler::changeFrameDurationTo(Time::make(1, 30), source, out, Time::zero(), c.end, [&](bool success, auto e) {
            ok = success;
            error = e;
            done = true;
        });
        ASSERT_TRUE(testsupport::waitFor(done, 60));
        ASSERT_TRUE(ok) << (error ? error->description() : "");
        auto video = av::URLAsset::make(out)->firstTrackWithMediaType(av::MediaType::Video);
        ASSERT_TRUE(video);
        EXPECT_NEAR(video->nominalFrameRate(), 30, 0.5);
        // One second at 60 frames a second has 60 frames. With 1/30 s for each frame, 30 remain.
        EXPECT_EQ(video->sampleCount(), 30);
        EXPECT_TRUE(hasAudio(out));
        // After a successful conversion the source file is deleted, so callers must not count on
        // it any longer.
        EXPECT_FALSE(files::exists(source));
    }
    // The same file as source and destination is refused and kept.
    std::string same = dir.file("same.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(same, 60, 1, true));
    // The flag starts as true, so the check below passes only if the completion really reported a
    // failure.
    bool done = false, ok = true;
    MNTVideoHandler::changeFrameDurationTo(Time::make(1, 30), same, same, Time::zero(), Time::indefinite(), [&](bool success, auto) {
        ok = success;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 60));
    EXPECT_FALSE(ok);
    // As the source is deleted after a conversion, working on one path would lose the movie. The
    // refusal has to leave the file in place.
    EXPECT_TRUE(files::exists(same));
}


TEST_F(VideoHandler, ReversedMovieStartsWithTheLastFrameAndPlaysItsSoundBackwards) {
    std::string source = dir.file("s.mov");
    ASSERT_TRUE(makeHalfSilentMovie(source, 12));
    std::vector<float> progress;
    std::optional<std::string> url;
    std::optional<Error> error;
    bool done = false;
    MNTVideoHandler::reverseVideo(source, [&](float p) { progress.push_back(p); }, [&](auto u, auto e) {
        EXPECT_TRUE(dispatch::isMainThread());
        url = u;
        error = e;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 60));
    ASSERT_TRUE(url) << (error ? error->description() : "");
    // The reversed movie goes to a fixed name in the Temp folder, so two reversals share one path
    // and a result must be used or moved before the next one.
    EXPECT_EQ(*url, MNTConstants::getApplicationTempDirectory() + "/reversedTempFile.mov");
    auto frames = allFrames(*url);
    // The expected list runs from 11 down to 0, the twelve source frames with each one exactly
    // once.
    std::vector<int> expected;
    for (int k = 11; k >= 0; --k)
        expected.push_back(k);
    EXPECT_EQ(frames, expected);
    EXPECT_NEAR(seconds(*url), seconds(source), 0.05);
    // The source is measured first to prove that it is silent at the start and loud at the end. In
    // the reversed movie the two must have changed places.
    auto [forwardStart, forwardEnd] = quarterLoudness(source);
    auto [start, end] = quarterLoudness(*url);
    EXPECT_LT(forwardStart, 0.01);
    EXPECT_GT(forwardEnd, 0.1);
    EXPECT_GT(start, 0.1);
    EXPECT_LT(end, 0.05);
    for (float p : progress) {
        EXPECT_GE(p, 0.0f);
        // The reports stay below 1, so a progress value cannot serve as the sign that the work is
        // done. The completion is that sign.
        EXPECT_LT(p, 1.0f);
    }
}

TEST_F(VideoHandler, ReverseWithoutSoundAndOfAMovieWithoutPicture) {
    struct Case {
        std::string name;
        bool makesPicture;
        bool succeeds;
    } cases[] = { { "silent", true, true }, { "sound-only", false, false } };
    for (auto& c : cases) {
        std::string source = dir.file(c.name + (c.makesPicture ? ".mov" : ".m4a"));
        if (c.makesPicture) {
            // 10 / 30 s is exactly ten frames, which the reversed movie must show from 9 down to
            // 0.
            ASSERT_TRUE(fixtures::makeNumberedMovie(source, 30, 10.0 / 30.0, false));
        }
        else
            ASSERT_TRUE(testsupport::makeAudio(source, 1));
        std::optional<std::string> url;
        std::optional<Error> error;
        bool done = false;
        MNTVideoHandler::reverseVideo(source, [](float) {}, [&](auto u, auto e) {
            url = u;
            error = e;
            done = true;
        });
        ASSERT_TRUE(testsupport::waitFor(done, 60)) << c.name;
        EXPECT_EQ(url.has_value(), c.succeeds) << c.name;
        // Together with the check above this demands exactly one of url and error: a success
        // carries no error, and a failure carries one.
        EXPECT_NE(error.has_value(), c.succeeds) << c.name;
        if (url) {
            EXPECT_FALSE(hasAudio(*url));
            auto frames = allFrames(*url);
            ASSERT_EQ(frames.size(), 10u);
            EXPECT_EQ(frames.front(), 9);
            EXPECT_EQ(frames.back(), 0);
        }
    }
}

TEST_F(VideoHandler, StillImageMovieHasTheAskedDurationAndSize) {
    // The longer side becomes 1080 and the shape is kept, whether that shrinks or enlarges the
    // picture. 4000x3000 is scaled by 0.27 and 640x480 by 1.6875, both to 1080x810, and 300x400 by
    // 2.7 to 810x1080.
    EXPECT_EQ(MNTVideoHandler::movieSizeForImageSize({ 4000, 3000 }), (Size { 1080, 810 }));
    EXPECT_EQ(MNTVideoHandler::movieSizeForImageSize({ 640, 480 }), (Size { 1080, 810 }));
    EXPECT_EQ(MNTVideoHandler::movieSizeForImageSize({ 300, 400 }), (Size { 810, 1080 }));
    EXPECT_EQ(MNTVideoHandler::movieSizeForImageSize({ 1, 1 }), (Size { 1080, 1080 }));

    std::string picture = dir.file("p.png"), out = dir.file("still.mov");
    ASSERT_TRUE(testsupport::makeImage(picture, 300, 400, "red"));
    auto image = draw::loadImageFile(picture);
    ASSERT_TRUE(image);
    // A file already at the output path must be replaced and not make the writer fail.
    ASSERT_TRUE(files::writeFileAtomically(out, std::string("old")));
    std::optional<std::string> url;
    std::optional<Error> error;
    bool done = false;
    MNTVideoHandler::createVideoFromImageWithAssetWriter(image.value(), out, 2.0, [&](auto u, auto e) {
        EXPECT_TRUE(dispatch::isMainThread());
        url = u;
        error = e;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 60));
    ASSERT_TRUE(url) << (error ? error->description() : "");
    auto asset = av::URLAsset::make(out);
    auto video = asset->firstTrackWithMediaType(av::MediaType::Video);
    ASSERT_TRUE(video);
    EXPECT_NEAR(asset->duration().seconds(), 2.0, 1.0 / 60);
    EXPECT_EQ(video->naturalSize(), (Size { 810, 1080 }));
    EXPECT_FALSE(hasAudio(out));
    auto grabbed = MNTVideoHandler::getUIImageOfVideoAsset(asset, sec(1), { 100, 100 });
    ASSERT_TRUE(grabbed);
    // The middle pixel is far from the edges, where scaling could blend in something else. The
    // limits leave room for the small colour shift that video encoding brings.
    auto colour = grabbed->unpremultipliedPixelAt(grabbed->pixelWidth() / 2, grabbed->pixelHeight() / 2);
    ASSERT_TRUE(colour);
    EXPECT_GT(colour->r, 0.8);
    EXPECT_LT(colour->g, 0.2);
}

TEST_F(VideoHandler, FrameGrabsFitTheSizeAndFailQuietly) {
    std::string source = dir.file("s.mov");
    testsupport::MovieOptions o;
    o.width = 320;
    o.height = 180;
    // The stored frames are 320x180 with a quarter turn noted in the movie. Upright that is
    // 180x320, which fits the 190x190 box at about 107x190.
    o.rotation = 90;
    ASSERT_TRUE(testsupport::makeMovie(source, o));
    auto asset = av::URLAsset::make(source);
    auto image = MNTVideoHandler::getUIImageOfVideoAsset(asset, sec(1), { 190, 190 });
    ASSERT_TRUE(image);
    EXPECT_LE(image->pixelWidth(), 190);
    EXPECT_LE(image->pixelHeight(), 190);
    // Turned upright: portrait.
    EXPECT_GT(image->pixelHeight(), image->pixelWidth());
    EXPECT_TRUE(MNTVideoHandler::getCIImageOfVideoAsset(asset, sec(1), { 190, 190 }));

    std::string bad = dir.file("bad.mov");
    ASSERT_TRUE(files::writeFileAtomically(bad, std::string("nope")));
    // The direct call has no error to hand back, so a movie that cannot be read simply gives an
    // empty result.
    EXPECT_FALSE(MNTVideoHandler::getUIImageOfVideoAsset(av::URLAsset::make(bad), sec(1), { 190, 190 }));
    // A failure completes on the generator's thread.
    std::atomic<bool> done { false };
    std::optional<Error> error;
    MNTVideoHandler::getImageOfVideoAsset(av::URLAsset::make(bad), sec(1), { 190, 190 }, [&](auto image, auto e) {
        EXPECT_FALSE(image);
        error = e;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 30));
    EXPECT_TRUE(error);
}

TEST_F(VideoHandler, EngineStartUpInstallsTheTrimmerAndTheFrameGrab) {
    // Installing the engine changes static hooks that other tests use as well, so the earlier
    // engine is kept here and put back at the end.
    auto before = MNTVideoProject::engine();
    MNTInstallEngine();
    EXPECT_TRUE(MNTAssetClip::trimHandler());
    auto engine = MNTVideoProject::engine();
    ASSERT_TRUE(engine.imageOfAsset);
    EXPECT_TRUE(engine.createClipsComposition);

    std::string source = dir.file("s.mov"), out = dir.file("t.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(source, 30, 2, true));
    EXPECT_TRUE(engine.imageOfAsset(av::URLAsset::make(source), sec(0.5), { 80, 80 }));
    bool done = false;
    std::optional<Error> error;
    // The two times are a start and an end, not a start and a length: 0.5 s to 1.5 s gives 1 s of
    // movie whose first frame is number 15.
    MNTAssetClip::trimHandler()(av::URLAsset::make(source), out, sec(0.5), sec(1.5), [&](const std::optional<Error>& e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 60));
    EXPECT_FALSE(error);
    EXPECT_NEAR(seconds(out), 1.0, 0.05);
    EXPECT_EQ(allFrames(out).front(), 15);
    MNTAssetClip::setTrimHandler(nullptr);
    MNTVideoProject::setEngine(before);
}

// The app makes its folders at start, so the first picture-to-movie step of a fresh data folder
// has its Temp folder.
TEST_F(VideoHandler, StillImageMovieOnAFreshDataFolderAfterStart) {
    // Removing the whole application folder also takes away the Temp folder made in SetUp, which
    // leaves the state of a first start.
    ASSERT_TRUE(files::removeItem(MNTConstants::getApplicationDirectory()).ok());
    // This has to come before the movie is written: the temporary path used below lies in one of
    // the folders it creates.
    ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
    std::string picture = dir.file("p.png");
    ASSERT_TRUE(testsupport::makeImage(picture, 64, 48, "blue"));
    auto image = draw::loadImageFile(picture);
    ASSERT_TRUE(image);
    std::optional<std::string> url;
    std::optional<Error> error;
    bool done = false;
    MNTVideoHandler::createVideoFromImageWithAssetWriter(image.value(), MNTVideoProjectHandler::getTemporaryImageVideoFilePath(), 1.0,
                                                         [&](auto u, auto e) {
                                                             url = u;
                                                             error = e;
                                                             done = true;
                                                         });
    ASSERT_TRUE(testsupport::waitFor(done, 60));
    EXPECT_TRUE(url) << (error ? error->description() : "");
}
