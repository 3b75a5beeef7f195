// Composed library videos (slow motion) exported to the plain "slomoTempFile" movie.
#include <gtest/gtest.h>

#include <cmath>

#include "av/Asset.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "media/MNTComposedVideoExport.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/TestSupport.hpp"

using foundation::Time;
using foundation::TimeRange;
namespace files = foundation::files;

namespace {

// A timescale of 600 holds the half and quarter seconds used here exactly, 0.5 s being 300/600, so
// adding pieces brings in no rounding.
Time sec(double s) { return Time::makeWithSeconds(s, 600); }

// The first two times pick a range of the source and the last says how long that range plays, so
// the speed is length / playedOver: 0.5 s played over 2.0 s runs at a quarter of normal speed.
sys::ComposedVideoSegment piece(const std::string& path, double start, double length, double playedOver) {
    return { path, TimeRange::make(sec(start), sec(length)), sec(playedOver) };
}

// Catches the single answer of an export. The callback writes through a captured this, so the
// object has to stay where it is, and alive, until the answer has come.
struct ExportAnswer {
    bool done { false };
    bool onMain { false };
    std::optional<std::string> url;
    std::optional<foundation::Error> error;
    MNTComposedVideoExport::URLCompletion completion() {
        return [this](const std::optional<std::string>& u, const std::optional<foundation::Error>& e) {
            url = u;
            error = e;
            onMain = foundation::dispatch::isMainThread();
            // Set last, because the tests wait on done and then read the other fields.
            done = true;
        };
    }
};

}  // namespace

// Goes through the export in two stages: first the composition alone, where timing can be checked
// tightly, then the written file, which is opened again to see what survived encoding.
TEST(ComposedVideoExport, ASlowMotionVideoBecomesAPlainMovieAtSlomoTempFile) {
    ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
    testsupport::TempDir dir;
    testsupport::MovieOptions o;
    o.seconds = 2;
    o.fps = 30;
    // The turn has to reach the exported file as a track transform; the last checks of this test
    // depend on it.
    o.rotation = 90;
    const std::string source = dir.file("slomo-source.mov");
    ASSERT_TRUE(testsupport::makeMovie(source, o));

    // Normal speed, a quarter-speed middle, normal speed: 0.5 + 2 + 0.5 seconds.
    sys::ComposedVideo video;
    video.segments = { piece(source, 0, 0.5, 0.5), piece(source, 0.5, 0.5, 2.0), piece(source, 1.0, 0.5, 0.5) };
    video.audioVolume = 0.5f;
    // The duration adds up the played-over times, not the source lengths: 1.5 s of source becomes
    // 0.5 + 2.0 + 0.5 = 3.0 s.
    EXPECT_DOUBLE_EQ(video.duration().seconds(), 3.0);

    auto made = MNTComposedVideoExport::compositionForComposedVideo(video);
    ASSERT_TRUE(made.ok()) << made.error().description();
    EXPECT_NEAR(made.value().duration.seconds(), 3.0, 1e-6);
    ASSERT_TRUE(made.value().audioMix);

    const std::string expected = MNTConstants::getApplicationTempDirectory() + "/slomoTempFile.mov";
    EXPECT_EQ(MNTComposedVideoExport::slomoTempFilePath(), expected);
    // Text already sits at the output path, so the export has to overwrite a file. If the old one
    // stayed, loading it as a movie further down would fail.
    ASSERT_TRUE(files::writeFileAtomically(expected, "an older export").ok());  // replaced

    ExportAnswer answer;
    MNTComposedVideoExport::exportComposedVideo(video, answer.completion());
    ASSERT_TRUE(testsupport::waitFor(answer.done, 120));
    ASSERT_FALSE(answer.error) << answer.error->description();
    EXPECT_TRUE(answer.onMain);
    // Comparing the optional with the path also fails when no URL was given, so no separate check
    // for a value is needed.
    ASSERT_EQ(answer.url, expected);

    auto movie = av::URLAsset::make(expected);
    ASSERT_FALSE(movie->loadError());
    auto track = movie->firstTrackWithMediaType(av::MediaType::Video);
    ASSERT_TRUE(track);
    EXPECT_TRUE(movie->firstTrackWithMediaType(av::MediaType::Audio));
    // The tolerance is wider than for the composition because a written movie ends on whole frames
    // and audio packets; 0.1 s is three frames at 30 fps.
    EXPECT_NEAR(movie->duration().seconds(), 3.0, 0.1);
    // The natural size is that of the stored pictures, before the transform: still 160 x 90,
    // though the movie is shown as 90 x 160.
    EXPECT_EQ(track->naturalSize().width, 160);
    EXPECT_EQ(track->naturalSize().height, 90);
    // In a quarter turn b is 1 or -1, and without a turn it is 0, so 0.5 tells them apart
    // whichever way the movie is turned.
    EXPECT_GT(std::fabs(track->preferredTransform().b), 0.5);  // still shown turned
}

// Each case has to fail through the completion, with an error, no URL and nothing left at the
// output path.
TEST(ComposedVideoExport, VideosThatCannotBeComposedEndWithAnErrorAndNoFile) {
    ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
    testsupport::TempDir dir;
    const std::string sound = dir.file("sound.m4a"), movie = dir.file("movie.mov");
    ASSERT_TRUE(testsupport::makeAudio(sound, 1));
    testsupport::MovieOptions o;
    o.seconds = 1;
    ASSERT_TRUE(testsupport::makeMovie(movie, o));
    ASSERT_TRUE(files::writeFileAtomically(dir.file("notes.mov"), "not a movie").ok());
    struct Case {
        std::string name;
        std::vector<sys::ComposedVideoSegment> segments;
    };
    // The fifth case starts with a good piece: one piece with no playing time fails the whole
    // video and is not skipped. The sixth has the opposite fault, an empty source range stretched
    // over one second.
    for (const Case& c : std::vector<Case> {
             { "no pieces", {} },
             { "a missing movie", { piece(dir.file("missing.mov"), 0, 1, 1) } },
             { "a file that is no movie", { piece(dir.file("notes.mov"), 0, 1, 1) } },
             { "sound without a picture", { piece(sound, 0, 1, 1) } },
             { "a piece played over no time", { piece(movie, 0, 0.5, 0.5), piece(movie, 0.5, 0.5, 0) } },
             { "an empty range", { piece(movie, 0.5, 0, 1) } },
         }) {
        // Clears what an earlier case or test may have left, so the check at the end of the loop
        // speaks for this case alone. The result is ignored since usually there is nothing to
        // remove.
        files::removeItem(MNTComposedVideoExport::slomoTempFilePath()).ok();
        sys::ComposedVideo video;
        video.segments = c.segments;
        ExportAnswer answer;
        MNTComposedVideoExport::exportComposedVideo(video, answer.completion());
        EXPECT_FALSE(answer.done) << c.name;  // always answered later, on the main queue
        ASSERT_TRUE(testsupport::waitFor(answer.done, 30)) << c.name;
        EXPECT_TRUE(answer.onMain) << c.name;
        EXPECT_FALSE(answer.url) << c.name;
        EXPECT_TRUE(answer.error) << c.name;
        EXPECT_FALSE(files::exists(MNTComposedVideoExport::slomoTempFilePath())) << c.name;
    }
}
