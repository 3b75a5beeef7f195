/*
 * Makes small movies in a temporary folder and compares what URLAsset reports with how they were
 * made: tracks, times, rotation, load status and the length of a file that was cut short. Each
 * test has its own folder and shares no state with the others. The folder is declared before the
 * assets that read from it, so it is removed after they are gone. Times are compared exactly where
 * the movie defines them and within bounds where the encoder decides.
 */
#include <gtest/gtest.h>

#include "av/Asset.hpp"
#include "av/AssetReader.hpp"
#include "av/AssetWriter.hpp"
#include "av/AudioMix.hpp"
#include "av/Composition.hpp"
#include "av/ExportSession.hpp"
#include "av/FrameSource.hpp"
#include "av/ImageGenerator.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "support/TestSupport.hpp"

using namespace av;
using foundation::Time;
using foundation::TimeRange;

TEST(Asset, ProbesTracksWithExactTiming) {
    testsupport::TempDir dir;
    std::string path = dir.file("m.mov");
    testsupport::MovieOptions o;
    o.seconds = 2;
    ASSERT_TRUE(testsupport::makeMovie(path, o));
    auto asset = URLAsset::make(path);
    auto videos = asset->tracksWithMediaType(MediaType::Video);
    ASSERT_EQ(videos.size(), 1u);
    auto v = videos[0];
    EXPECT_EQ(v->naturalSize(), (foundation::Size { 160, 90 }));
    EXPECT_NEAR(v->nominalFrameRate(), 30, 0.01);
    EXPECT_EQ(v->timeRange().start, Time::zero());
    EXPECT_EQ(v->timeRange().duration, Time::make(2, 1));
    // Two seconds at 30 frames a second make 60 samples.
    EXPECT_EQ(v->sampleCount(), 60);
    EXPECT_TRUE(v->preferredTransform().isIdentity());
    auto audios = asset->tracksWithMediaType(MediaType::Audio);
    ASSERT_EQ(audios.size(), 1u);
    EXPECT_EQ(audios[0]->sampleRate(), 44100);
    EXPECT_EQ(audios[0]->channelCount(), 2);
    // A lower bound, since the sound may end a little after the last picture and lengthen the
    // asset beyond its video track.
    EXPECT_GE(asset->duration(), Time::make(2, 1));
}

TEST(Asset, RotationBecomesPreferredTransform) {
    testsupport::TempDir dir;
    std::string path = dir.file("r.mov");
    testsupport::MovieOptions o;
    o.rotation = 90;
    o.seconds = 1;
    o.audio = false;
    ASSERT_TRUE(testsupport::makeMovie(path, o));
    auto asset = URLAsset::make(path);
    auto v = asset->firstTrackWithMediaType(MediaType::Video);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->naturalSize(), (foundation::Size { 160, 90 }));
    // ffmpeg 5.1 writes the tag "rotate=90" as a quarter turn counter-clockwise (its own players
    // turn the picture that way too); the transform keeps the picture in the positive quadrant.
    EXPECT_EQ(v->preferredTransform(), (foundation::AffineTransform { 0, -1, 1, 0, 0, 160 }));
    // The transform maps (x, y) to (y, 160 - x): the corner (160, 0) lands on (0, 0) and (0, 90)
    // on (90, 160). The 160 x 90 picture is therefore shown as 90 x 160, though naturalSize stays
    // unrotated.
    EXPECT_EQ(videoTrackDimensions(*asset), (foundation::Size { 90, 160 }));
    EXPECT_TRUE(asset->tracksWithMediaType(MediaType::Audio).empty());
}

TEST(Asset, AsyncLoadReportsStatusAndError) {
    testsupport::TempDir dir;
    std::string good = dir.file("g.mov"), bad = dir.file("bad.mov");
    testsupport::MovieOptions o;
    o.seconds = 1;
    ASSERT_TRUE(testsupport::makeMovie(good, o));
    // This file can be opened but holds no movie, while the third case has no file at all. Both
    // must end as Failed with a message.
    ASSERT_TRUE(foundation::files::writeFileAtomically(bad, std::string(5000, 'x')));
    struct Case {
        std::string path;
        KeyValueStatus expected;
    } cases[] = { { good, KeyValueStatus::Loaded }, { bad, KeyValueStatus::Failed }, { dir.file("missing.mov"), KeyValueStatus::Failed } };
    for (auto& c : cases) {
        auto asset = URLAsset::make(c.path);
        // Creating the asset must not load anything yet, not even for a missing file.
        EXPECT_EQ(asset->statusOfValue("tracks"), KeyValueStatus::Unknown);
        // Atomic because the completion may run on another thread while this one waits.
        std::atomic<bool> done { false };
        asset->loadValuesAsynchronously({ "tracks" }, [&] { done = true; });
        ASSERT_TRUE(testsupport::waitFor(done, 10));
        foundation::Error err;
        EXPECT_EQ(asset->statusOfValue("tracks", &err), c.expected) << c.path;
        if (c.expected == KeyValueStatus::Failed) {
            EXPECT_FALSE(err.message.empty());
        }
    }
}

TEST(Asset, TruncatedMovieLastsAsLongAsItsReadablePackets) {
    // Header first (as phones write it), then cut to about half: the header still claims 4 s.
    testsupport::TempDir dir;
    std::string whole = dir.file("whole.mov"), cut = dir.file("cut.mov");
    ASSERT_EQ(testsupport::run({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc2=size=160x90:rate=30:duration=4", "-c:v", "libx264", "-preset", "ultrafast", "-g", "15",
                                 "-movflags", "+faststart", whole }),
              0);
    auto bytes = foundation::files::readFile(whole);
    ASSERT_TRUE(bytes.ok());
    // The cut must keep the header. If moov came after mdat, the first half would lose it and
    // there would be no track to measure.
    ASSERT_LT(bytes.value().find("moov"), bytes.value().find("mdat"));
    ASSERT_TRUE(foundation::files::writeFileAtomically(cut, bytes.value().substr(0, bytes.value().size() / 2)).ok());

    auto asset = URLAsset::make(cut, { true });
    auto track = asset->firstTrackWithMediaType(MediaType::Video);
    ASSERT_TRUE(track);
    double seconds = track->timeRange().duration.seconds();
    // Half of the bytes of a 4-second movie hold roughly 2 seconds. The bounds are wide because
    // bytes are not spread evenly over time, yet 3.0 still rules out the 4 seconds that the header
    // claims.
    EXPECT_GT(seconds, 0.5);
    EXPECT_LT(seconds, 3.0);
    EXPECT_LT(asset->duration().seconds(), 3.0);
}
