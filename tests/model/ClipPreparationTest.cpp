// Preparation of media clips on generated movies and on broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include "av/Asset.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "model/MNTClipPaths.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "support/TestSupport.hpp"

using foundation::Time;
using foundation::TimeRange;
namespace files = foundation::files;

namespace {

// Filled in by the completion block and read by the test once the wait is over.
struct Outcome {
    bool done { false };
    std::optional<foundation::Error> error;
    bool onMain { false };
};

// Starts the preparation and waits up to 30 seconds for its report. The outcome is shared with the
// block, so a report that comes after the wait has timed out still has somewhere to write.
Outcome prepare(const std::shared_ptr<MNTAssetClip>& clip) {
    auto outcome = std::make_shared<Outcome>();
    clip->prepareAssetWithCompletionBlock([outcome](const std::optional<foundation::Error>& error) {
        outcome->done = true;
        outcome->error = error;
        outcome->onMain = foundation::dispatch::isMainThread();
    });
    // Checked straight after the call, so the clip must be marked as loading at once and must not
    // report from inside the call. That holds for clips that are bound to fail as well.
    EXPECT_TRUE(clip->isAssetLoading());
    EXPECT_TRUE(testsupport::waitFor(outcome->done, 30)) << "no report";
    return *outcome;
}

// A clip kind without a media path fails the expectation and yields an empty string, so the test
// goes on instead of throwing on an empty optional.
std::string mediaPath(const MNTClip& clip) {
    auto path = MNTAssetClipMediaPath(clip);
    EXPECT_TRUE(path.has_value());
    return path.value_or("");
}

// Puts a generated movie where the clip's project keeps its media.
bool placeMovie(const MNTClip& clip, const testsupport::MovieOptions& options = {}) {
    auto path = mediaPath(clip);
    EXPECT_TRUE(files::createDirectory(files::parentPath(path)).ok());
    return testsupport::makeMovie(path, options);
}

// Writes any bytes as the clip's media, which lets a test put a broken file in place and later
// replace it with a good one.
bool placeBytes(const MNTClip& clip, const std::string& bytes) {
    auto path = mediaPath(clip);
    EXPECT_TRUE(files::createDirectory(files::parentPath(path)).ok());
    return files::writeFileAtomically(path, bytes).ok();
}

// Opens the file afresh, so the result tells what is on disk and not what a clip remembers about
// it.
double durationOf(const std::string& path) {
    auto asset = av::URLAsset::make(path);
    return asset->duration().seconds();
}

// A trimmer like the clip file operations': ffmpeg re-encodes the part, off the main thread,
// and reports on the main queue.
struct FfmpegTrimmer {
    // The handler holds a share of this counter, so a test can read the count here while copies of
    // the handler add to it, and it outlives the trimmer if need be.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    bool fail { false };

    // The fail flag is copied when this is called. Setting it afterwards has no effect on a
    // handler already handed out.
    MNTTrimHandler handler() const {
        auto counter = calls;
        bool shouldFail = fail;
        return [counter, shouldFail](const std::shared_ptr<av::Asset>& asset, const std::string& path, const Time& start,
                   const Time& end, MNTPrepareCompletion completion) {
            // Counted before the work starts, so refused trims count too.
            ++*counter;
            // Only a URLAsset has a path. For another asset the input stays empty, ffmpeg fails,
            // and the completion gets an error.
            auto source = std::dynamic_pointer_cast<av::URLAsset>(asset);
            std::string input = source ? source->path() : "";
            // The arguments came in as references that may be gone when the queue runs this, so
            // the block captures copies.
            foundation::dispatch::async(foundation::dispatch::globalQueue(), [=] {
                std::optional<foundation::Error> error;
                if (shouldFail) {
                    error = foundation::Error("test", 7, "trim refused");
                } else {
                    std::string out;
                    // With -ss and -to after the input, both are positions in the source: start 1
                    // and end 3 give a file of 2 seconds. The -f option sets the container
                    // whatever extension the path has, and -y overwrites a file that is already
                    // there.
                    int rc = testsupport::run({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", input, "-ss",
                                                  foundation::format("%.6f", start.seconds()), "-to",
                                                  foundation::format("%.6f", end.seconds()), "-c:v", "libx264", "-preset",
                                                  "ultrafast", "-c:a", "aac", "-f", "mov", path },
                        &out);
                    // The exit code becomes the error code and the output of ffmpeg its message.
                    if (rc != 0)
                        error = foundation::Error("test", rc, out);
                }
                foundation::dispatch::asyncMain([=] { completion(error); });
            });
        };
    }
};

class ClipPreparation : public testing::Test {
protected:
    // The trim handler is static and so shared by all asset clips. Without this reset, the trimmer
    // of one test would still be set in the next, and the test that runs without a trimmer would
    // depend on the order of tests.
    void TearDown() override { MNTAssetClip::setTrimHandler(nullptr); }
};

}  // namespace

TEST_F(ClipPreparation, OpensGeneratedMovies) {
    struct Row {
        const char* name;
        testsupport::MovieOptions options;
        foundation::Size resolution;
        size_t tracks;
    };
    testsupport::MovieOptions noAudio;
    noAudio.audio = false;
    testsupport::MovieOptions rotated;
    // The rotation swaps the expected sides: the 160 x 90 picture must be reported as 90 x 160.
    rotated.rotation = 90;
    testsupport::MovieOptions still;
    still.audio = false;
    still.seconds = 1;
    still.color = "blue";
    const Row rows[] = {
        { "with audio", {}, { 160, 90 }, 2 },
        { "without audio", noAudio, { 160, 90 }, 1 },
        { "rotated 90", rotated, { 90, 160 }, 2 },
        { "still picture", still, { 160, 90 }, 1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto clip = std::make_shared<MNTVideoClip>("/picked/movie.mov", "P1");
        ASSERT_TRUE(placeMovie(*clip, row.options));
        auto outcome = prepare(clip);
        // The message is evaluated only when the expectation fails, that is, when there is an
        // error to dereference.
        EXPECT_FALSE(outcome.error) << outcome.error->description();
        EXPECT_TRUE(outcome.onMain);
        EXPECT_TRUE(clip->isAssetLoaded());
        EXPECT_FALSE(clip->isAssetLoading());
        EXPECT_EQ(clip->resolution(), row.resolution);
        ASSERT_TRUE(clip->asset());
        EXPECT_EQ(clip->asset()->tracks().size(), row.tracks);
        // A trim range never set becomes the whole movie.
        EXPECT_EQ(clip->trimTimeRange().start, Time::zero());
        // Range and asset must agree exactly, since the range is taken from the opened movie. The
        // length asked of the generator is only met roughly, hence the tolerance on the next line.
        EXPECT_EQ(clip->trimTimeRange().duration, clip->asset()->duration());
        EXPECT_NEAR(clip->trimTimeRange().duration.seconds(), row.options.seconds, 0.1);
    }
}

// The range of 3000/600 = 5 s is longer than the 1 s movie, because a still can be shown for
// longer than its file lasts. Preparation must neither shorten the range nor treat the difference
// as a reason to cut.
TEST_F(ClipPreparation, PhotoClipKeepsItsLongerTrimRange) {
    auto clip = std::make_shared<MNTVideoClip>("/photo.mov", "P1");
    clip->setIsCreatedFromImage(true);
    auto fiveSeconds = TimeRange::make(Time::zero(), Time::make(3000, 600));
    clip->setTrimTimeRange(fiveSeconds);
    testsupport::MovieOptions still;
    still.audio = false;
    still.seconds = 1;
    still.color = "red";
    ASSERT_TRUE(placeMovie(*clip, still));
    FfmpegTrimmer trimmer;
    // A trimmer is set only so that an unwanted cut would show up in its count.
    MNTAssetClip::setTrimHandler(trimmer.handler());
    auto outcome = prepare(clip);
    ASSERT_FALSE(outcome.error) << outcome.error->description();
    EXPECT_EQ(clip->trimTimeRange(), fiveSeconds);
    EXPECT_EQ(*trimmer.calls, 0);
    EXPECT_NEAR(durationOf(mediaPath(*clip)), 1, 0.1);
}

// The range starts at 1 s and lasts 2 s, so seconds 1 to 3 of the 4 s movie are kept and replace
// the file.
TEST_F(ClipPreparation, MainTrackClipIsCutToItsTrimRange) {
    auto clip = std::make_shared<MNTVideoClip>("/movie.mov", "P1");
    testsupport::MovieOptions options;
    options.seconds = 4;
    ASSERT_TRUE(placeMovie(*clip, options));
    clip->setTrimTimeRange(TimeRange::make(Time::make(600, 600), Time::make(1200, 600)));
    FfmpegTrimmer trimmer;
    MNTAssetClip::setTrimHandler(trimmer.handler());
    auto outcome = prepare(clip);
    ASSERT_FALSE(outcome.error) << outcome.error->description();
    EXPECT_EQ(*trimmer.calls, 1);
    EXPECT_TRUE(clip->isAssetLoaded());
    // The cut file begins at the old trim start, so the range has to start again at zero. Keeping
    // 1 s would point a second too far into the new file.
    EXPECT_EQ(clip->trimTimeRange().start, Time::zero());
    EXPECT_NEAR(clip->trimTimeRange().duration.seconds(), 2, 0.1);
    EXPECT_NEAR(durationOf(mediaPath(*clip)), 2, 0.1);
    // The clip must end up with an asset opened from its own media path, not from a temporary file
    // or the source before the cut.
    auto opened = std::dynamic_pointer_cast<av::URLAsset>(clip->asset());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->path(), mediaPath(*clip));
    // The range takes the measured length of the new file, which may differ slightly from the 2 s
    // asked for.
    EXPECT_EQ(clip->asset()->duration(), clip->trimTimeRange().duration);
    // No temporary file is left behind.
    auto temp = files::listDirectory(MNTConstants::getApplicationTempDirectory());
    ASSERT_TRUE(temp.ok());
    // This wants the whole folder empty, so a file left there by anything else fails it too.
    EXPECT_TRUE(temp.value().empty());
}

// The first run has no trim range and the second has one equal to the movie's length. Neither may
// call the trimmer, or each preparation would encode the file once more.
TEST_F(ClipPreparation, WholeMovieIsNotCut) {
    auto clip = std::make_shared<MNTVideoClip>("/movie.mov", "P1");
    ASSERT_TRUE(placeMovie(*clip));
    FfmpegTrimmer trimmer;
    MNTAssetClip::setTrimHandler(trimmer.handler());
    ASSERT_FALSE(prepare(clip).error);
    // Prepared again with the full range it has now: still no cut.
    ASSERT_FALSE(prepare(clip).error);
    EXPECT_EQ(*trimmer.calls, 0);
}

// With no handler set, a range shorter than the movie is not an error. The 3 s file stays uncut
// and the range still selects seconds 1 to 2 of it.
TEST_F(ClipPreparation, WithoutATrimmerTheFileAndRangeStay) {
    auto clip = std::make_shared<MNTVideoClip>("/movie.mov", "P1");
    testsupport::MovieOptions options;
    options.seconds = 3;
    ASSERT_TRUE(placeMovie(*clip, options));
    auto range = TimeRange::make(Time::make(600, 600), Time::make(600, 600));
    clip->setTrimTimeRange(range);
    ASSERT_FALSE(prepare(clip).error);
    EXPECT_EQ(clip->trimTimeRange(), range);
    EXPECT_NEAR(durationOf(mediaPath(*clip)), 3, 0.1);
}

// The error of the trimmer reaches the caller, and since file and range are left as they were, the
// same cut can be tried again.
TEST_F(ClipPreparation, FailedTrimReportsItsErrorAndKeepsTheFile) {
    auto clip = std::make_shared<MNTVideoClip>("/movie.mov", "P1");
    testsupport::MovieOptions options;
    options.seconds = 3;
    ASSERT_TRUE(placeMovie(*clip, options));
    auto range = TimeRange::make(Time::make(600, 600), Time::make(600, 600));
    clip->setTrimTimeRange(range);
    FfmpegTrimmer trimmer;
    trimmer.fail = true;
    MNTAssetClip::setTrimHandler(trimmer.handler());
    auto outcome = prepare(clip);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message, "trim refused");
    EXPECT_TRUE(outcome.onMain);
    // After a failure the clip is neither loading nor loaded.
    EXPECT_FALSE(clip->isAssetLoading());
    EXPECT_FALSE(clip->isAssetLoaded());
    EXPECT_EQ(clip->trimTimeRange(), range);
    EXPECT_NEAR(durationOf(mediaPath(*clip)), 3, 0.1);
}

// Both clips have a range shorter than their file, which gets a video clip cut. Here the file
// keeps its full length and the range stays as set: 3 s of 4 for the effect, 0.5 s of 1.5 for the
// sound.
TEST_F(ClipPreparation, EffectAndAudioClipsKeepTheirFileAndRange) {
    FfmpegTrimmer trimmer;
    MNTAssetClip::setTrimHandler(trimmer.handler());

    auto effect = std::make_shared<MNTVideoEffectClip>("/fx.mov", "P1");
    testsupport::MovieOptions options;
    options.seconds = 4;
    ASSERT_TRUE(placeMovie(*effect, options));
    auto range = TimeRange::make(Time::zero(), Time::make(1800, 600));
    effect->setTrimTimeRange(range);
    ASSERT_FALSE(prepare(effect).error);
    EXPECT_EQ(effect->trimTimeRange(), range);
    EXPECT_NEAR(durationOf(mediaPath(*effect)), 4, 0.1);

    auto sound = std::make_shared<MNTSoundClip>("/boom.mp3", "P1");
    auto soundPath = mediaPath(*sound);
    ASSERT_TRUE(files::createDirectory(files::parentPath(soundPath)).ok());
    ASSERT_TRUE(testsupport::makeAudio(soundPath, 1.5));
    sound->setTrimTimeRange(TimeRange::make(Time::zero(), Time::make(300, 600)));
    ASSERT_FALSE(prepare(sound).error);
    EXPECT_EQ(sound->trimTimeRange().duration, Time::make(300, 600));
    EXPECT_TRUE(sound->isAssetLoaded());
    // A sound has no picture to measure, so the resolution keeps its default value.
    EXPECT_EQ(sound->resolution(), foundation::Size {});
    EXPECT_EQ(*trimmer.calls, 0);
}

TEST_F(ClipPreparation, BrokenFilesReportAnErrorAndCanBeRetried) {
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::makeMovie(dir.file("good.mov")));
    // The bytes of one good movie serve twice: their first third is the truncated file, and the
    // whole is what each clip gets for its retry.
    auto good = files::readFile(dir.file("good.mov"));
    ASSERT_TRUE(good.ok());
    struct Row {
        const char* name;
        std::optional<std::string> bytes;  // none: no file at all
    };
    const Row rows[] = {
        { "missing", std::nullopt },
        { "empty", std::string() },
        { "truncated", good.value().substr(0, good.value().size() / 3) },
        { "not a movie", std::string("This is a text file, not a movie.\n") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto clip = std::make_shared<MNTVideoClip>("/x.mov", "P1");
        // The row without bytes writes nothing, so the clip's path leads to no file. That differs
        // from the empty row, which has a file of length zero.
        if (row.bytes) {
            ASSERT_TRUE(placeBytes(*clip, *row.bytes));
        }
        auto outcome = prepare(clip);
        ASSERT_TRUE(outcome.error);
        EXPECT_FALSE(outcome.error->message.empty());
        EXPECT_TRUE(outcome.onMain);
        EXPECT_FALSE(clip->isAssetLoading());
        EXPECT_FALSE(clip->isAssetLoaded());
        // The clip can be prepared again once its file is good.
        ASSERT_TRUE(placeBytes(*clip, good.value()));
        // The retry uses the same clip object, so any state left over from the failure would show
        // here.
        auto retry = prepare(clip);
        EXPECT_FALSE(retry.error);
        EXPECT_TRUE(clip->isAssetLoaded());
    }
}

// The file opens as a movie and does have a track, so the refusal has to come from looking at the
// kinds of tracks and not from a failed open.
TEST_F(ClipPreparation, MovieWithoutPictureOrSoundIsRefused) {
    // A QuickTime file holding only a text track.
    testsupport::TempDir dir;
    std::ofstream(dir.file("s.srt")) << "1\n00:00:00,000 --> 00:00:01,000\nHello\n";
    auto clip = std::make_shared<MNTVideoClip>("/x.mov", "P1");
    auto path = mediaPath(*clip);
    ASSERT_TRUE(files::createDirectory(files::parentPath(path)).ok());
    // The mov_text codec stores the subtitle as a text track, the only track in the result.
    ASSERT_EQ(testsupport::run({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", dir.file("s.srt"), "-c:s",
                  "mov_text", "-f", "mov", path }),
        0);
    auto outcome = prepare(clip);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, "com.company");
    EXPECT_EQ(outcome.error->message, "Asset Does Not Have Valid Track");
    EXPECT_FALSE(clip->isAssetLoaded());
    EXPECT_FALSE(clip->isAssetLoading());
}

// The three clips share a project and so a folder, and each gets a different length. If two cuts
// used the same file, at least one length below would be wrong.
TEST_F(ClipPreparation, ClipsPreparedTogetherEachGetTheirOwnCut) {
    FfmpegTrimmer trimmer;
    MNTAssetClip::setTrimHandler(trimmer.handler());
    std::vector<std::shared_ptr<MNTVideoClip>> clips;
    std::vector<double> lengths = { 1, 1.5, 2 };
    for (double length : lengths) {
        auto clip = std::make_shared<MNTVideoClip>("/m.mov", "P1");
        testsupport::MovieOptions options;
        options.seconds = 3;
        ASSERT_TRUE(placeMovie(*clip, options));
        // Each range starts at 0.5 s, so the longest ends at 2.5 s and still lies within the 3 s
        // movie.
        clip->setTrimTimeRange(TimeRange::make(Time::make(300, 600), Time::makeWithSeconds(length, 600)));
        clips.push_back(clip);
    }
    // The list needs no lock, because the completions run on the main thread, which is also the
    // one that waits below.
    auto reports = std::make_shared<std::vector<std::optional<foundation::Error>>>();
    // All preparations start before the main loop runs, so their work can overlap. Calling
    // prepare() would finish one clip before starting the next.
    for (auto& clip : clips)
        clip->prepareAssetWithCompletionBlock([reports](const std::optional<foundation::Error>& error) { reports->push_back(error); });
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return reports->size() == clips.size(); }, 60));
    for (const auto& error : *reports)
        EXPECT_FALSE(error) << error->description();
    EXPECT_EQ(*trimmer.calls, 3);
    for (size_t i = 0; i < clips.size(); ++i) {
        EXPECT_NEAR(durationOf(mediaPath(*clips[i])), lengths[i], 0.1);
        EXPECT_NEAR(clips[i]->trimTimeRange().duration.seconds(), lengths[i], 0.1);
    }
}

// The second preparation fails because the file is gone. A loaded flag kept from the first would
// claim media that can no longer be opened.
TEST_F(ClipPreparation, FailedRepreparationClearsTheLoadedFlag) {
    auto clip = std::make_shared<MNTVideoClip>("/x.mov", "P1");
    ASSERT_TRUE(placeMovie(*clip));
    ASSERT_FALSE(prepare(clip).error);
    ASSERT_TRUE(clip->isAssetLoaded());
    ASSERT_TRUE(files::removeItem(mediaPath(*clip)).ok());
    EXPECT_TRUE(prepare(clip).error);
    EXPECT_FALSE(clip->isAssetLoaded());
}

TEST_F(ClipPreparation, KindsWithoutMediaFailWithoutOpeningAnything) {
    auto transition = std::make_shared<MNTTransitionClip>();
    // The project is set so that the error comes from the kind of clip and not from a missing
    // project.
    transition->setProjectID("P1");
    auto outcome = prepare(transition);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, "com.company");
    EXPECT_FALSE(transition->isAssetLoading());
    // This music clip is given neither a source type nor a media file, so preparing it must end in
    // an error.
    auto music = std::make_shared<MNTMusicClip>("/song.mp3", "P1");
    EXPECT_TRUE(prepare(music).error);
    EXPECT_FALSE(music->isAssetLoading());
}

// With the alpha blend mode the effect's own movie is not enough: a missing mask makes the whole
// preparation fail.
TEST_F(ClipPreparation, AlphaMaskEffectNeedsItsMask) {
    auto effectItem = std::make_shared<MNTVideoEffect>();
    effectItem->setBlendMode(MNTVideoEffectBlendModeAlphaBlend);
    for (bool withMask : { true, false }) {
        SCOPED_TRACE(withMask ? "with mask" : "without mask");
        // Each pass makes a new clip with a new identifier, so the mask written in the first pass
        // cannot be found in the second.
        auto clip = std::make_shared<MNTVideoEffectClip>("/fx.mov", "P1");
        clip->setVideoEffect(effectItem);
        ASSERT_TRUE(placeMovie(*clip));
        auto maskPath = MNTClipMaskPath(MNTConstants::getProjectAssetPathWithProjectID("P1"), *clip);
        if (withMask) {
            testsupport::MovieOptions mask;
            mask.audio = false;
            mask.color = "white";
            ASSERT_TRUE(testsupport::makeMovie(maskPath, mask));
        }
        auto outcome = prepare(clip);
        EXPECT_TRUE(outcome.onMain);
        EXPECT_EQ(outcome.error.has_value(), !withMask);
        EXPECT_EQ(clip->isAssetLoaded(), withMask);
        // The mask asset is there even when its file is not, but then it has no tracks. Testing
        // the pointer alone does not tell whether a mask was found.
        ASSERT_TRUE(clip->maskAsset());
        EXPECT_EQ(clip->maskAsset()->tracks().empty(), !withMask);
    }
}

// The length is the smaller of the effect's media length and what is left of the main clip after
// the given time. The main clip is never prepared, as only its times matter, and it runs from 0 to
// 6000/600 = 10 s.
TEST_F(ClipPreparation, EffectIsTrappedInsideTheClipItIsPlacedOver) {
    auto mainClip = std::make_shared<MNTVideoClip>("/m.mov", "P1");
    mainClip->setStartTime(Time::zero());
    mainClip->setTrimTimeRange(TimeRange::make(Time::zero(), Time::make(6000, 600)));
    ASSERT_EQ(mainClip->endTime(), Time::make(6000, 600));

    auto effect = std::make_shared<MNTVideoEffectClip>("/fx.mov", "P1");
    // Before its media is opened the effect ends with the clip.
    EXPECT_EQ(effect->getTimeRangeByTrappingInside(*mainClip, Time::make(1200, 600)),
        TimeRange::make(Time::zero(), Time::make(4800, 600)));

    testsupport::MovieOptions options;
    options.seconds = 5;
    options.audio = false;
    ASSERT_TRUE(placeMovie(*effect, options));
    ASSERT_FALSE(prepare(effect).error);
    // The later check compares with this measured length, since the encoded movie may not last
    // exactly 5 s.
    auto media = effect->asset()->duration();
    ASSERT_NEAR(media.seconds(), 5, 0.1);
    // Placed at 8 s, the effect has only 2 s of the clip left, so its 5 s are cut down to
    // 1200/600.
    auto late = effect->getTimeRangeByTrappingInside(*mainClip, Time::make(4800, 600));
    EXPECT_EQ(late.duration, Time::make(1200, 600));
    // Placed at 2 s, it has 8 s left, more than its media lasts, so the media length is the limit.
    auto early = effect->getTimeRangeByTrappingInside(*mainClip, Time::make(1200, 600));
    EXPECT_EQ(early.duration, media);
    EXPECT_EQ(early.start, Time::zero());
}

TEST_F(ClipPreparation, MainTrackClipNeedsAPictureThatDecodes) {
    testsupport::TempDir dir;
    testsupport::MovieOptions movie;
    movie.seconds = 1;
    ASSERT_TRUE(testsupport::makeMovie(dir.file("good.mov"), movie));
    auto good = files::readFile(dir.file("good.mov"));
    ASSERT_TRUE(good.ok());
    // The same movie with every byte of its media data after the header zeroed: the tracks are
    // all there, but no frame decodes.
    std::string undecodable = good.value();
    size_t mdat = undecodable.find("mdat");
    ASSERT_NE(mdat, std::string::npos);
    size_t moov = undecodable.find("moov");
    // An atom in a QuickTime file starts with a 4-byte size followed by its 4-byte type, so the
    // moov atom begins 4 bytes before its name. Filling stops there to leave that size intact. If
    // moov comes before mdat, the filling runs to the end of the file.
    size_t end = moov != std::string::npos && moov > mdat ? moov - 4 : undecodable.size();
    // The fill starts after the 4 letters of the type and keeps the file length, so atom sizes and
    // sample offsets still hold. With mdat found at 40 and moov at 5000, bytes 44 to 4995 become
    // zero.
    std::fill(undecodable.begin() + static_cast<std::ptrdiff_t>(mdat + 4), undecodable.begin() + static_cast<std::ptrdiff_t>(end), '\0');
    // A file with sound alone is enough for a sound clip but must be refused for a video clip.
    ASSERT_TRUE(testsupport::makeAudio(dir.file("sound.m4a"), 1));
    auto sound = files::readFile(dir.file("sound.m4a"));
    ASSERT_TRUE(sound.ok());
    struct Row {
        const char* name;
        std::string bytes;
    };
    const Row rows[] = { { "sound only", sound.value() }, { "frames that do not decode", undecodable } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto clip = std::make_shared<MNTVideoClip>("/x.mov", "P1");
        ASSERT_TRUE(placeBytes(*clip, row.bytes));
        auto outcome = prepare(clip);
        ASSERT_TRUE(outcome.error);
        // Only some message is required here, not a given text.
        EXPECT_FALSE(outcome.error->message.empty());
        EXPECT_FALSE(clip->isAssetLoaded());
        EXPECT_FALSE(clip->isAssetLoading());
    }
}
