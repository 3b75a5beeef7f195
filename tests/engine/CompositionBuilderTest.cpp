/*
 * Builds real compositions from generated movies and checks the tracks, the rows of the track
 * table, the audio mix and the identifiers written back into the clips. The fixture makes a new
 * project for each test; a test fills it with clips, calls build, which waits for the asynchronous
 * completion, and then reads the outcome through trackIDs, mediaRanges and rows. Track identifiers
 * depend on which kinds of clip the project holds, so adding a clip to a test can shift the
 * expected numbers. The overlay tests go one step further and change a composition that has
 * already been built.
 */
#include <gtest/gtest.h>

#include <map>

#include "av/AudioMix.hpp"
#include "av/Composition.hpp"
#include "engine/MNTCompositionBuilder.hpp"
#include "engine/MNTOverlayTrack.hpp"
#include "engine/MNTTrackTable.hpp"
#include "engine/MNTVideoClipComposition.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/TestSupport.hpp"
#include "PreparedClips.hpp"

using foundation::Error;
using foundation::Time;
using foundation::TimeRange;
namespace files = foundation::files;

namespace {

Time sec(double s) { return Time::makeWithSeconds(s, 600); }

// Movies are generated once per run and copied into each test's fresh data folder.
std::string movie(const std::string& key, const testsupport::MovieOptions& options) {
    // Never deleted, so the cached files remain usable until the process ends.
    static testsupport::TempDir* cache = new testsupport::TempDir("montaro-movies-");
    static std::map<std::string, std::string> made;
    // The key alone decides whether a movie is reused, and the options are ignored on a hit. Each
    // key must therefore stand for one set of options.
    auto it = made.find(key);
    if (it != made.end())
        return it->second;
    std::string path = cache->file(key + ".mov");
    EXPECT_TRUE(testsupport::makeMovie(path, options)) << key;
    made[key] = path;
    return path;
}

testsupport::MovieOptions seconds(double s, bool audio = true) {
    testsupport::MovieOptions o;
    o.seconds = s;
    o.audio = audio;
    return o;
}

class Builder : public testing::Test {
protected:
    void SetUp() override {
        MNTInstallCompositionBuilder();
        auto ratio = std::make_shared<MNTCanvasRatio>();
        ratio->setRatioUnitsArray({ 16, 9 });
        project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio, { 320, 180 });
        // A fatal failure here keeps the test body from running with a null project.
        ASSERT_TRUE(project);
    }
    // Saves can still be running when a test body ends. Waiting for them keeps them from reaching
    // into the next test.
    void TearDown() override { EXPECT_TRUE(MNTVideoProjectHandler::waitUntilSavesFinish(10)); }

    template <class C>
    std::shared_ptr<C> clip(const std::string& source) {
        // Each clip works on its own copy, so a build that deletes a clip's media leaves the
        // cached movie intact for later tests.
        return preparedclips::preparedClip<C>(project, preparedclips::copyOf(source));
    }
    std::shared_ptr<MNTVideoClip> mainClip(double length, bool audio = true) {
        // Two seconds with sound give the key "main-2-1", the same one that the music, sound and
        // effect clips below ask for directly, so they all share one generated movie.
        return clip<MNTVideoClip>(movie(foundation::format("main-%g-%d", length, audio), seconds(length, audio)));
    }

    // Returns the error the builder reported, or nothing on success, which is why the tests expect
    // build() to be false.
    std::optional<Error> build() {
        bool done = false;
        std::optional<Error> error;
        MNTCompositionBuilder::createClipsComposition(project, [&](const std::optional<Error>& e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(testsupport::waitFor(done, 30));
        return error;
    }
    std::vector<int32_t> trackIDs() {
        std::vector<int32_t> ids;
        for (auto& t : project->composition()->compositionTracks())
            ids.push_back(t->trackID());
        return ids;
    }
    // Where the media of a track lies on the timeline. Empty segments, the gaps between clips, are
    // left out, and the ranges are target ranges, not source ranges.
    std::vector<TimeRange> mediaRanges(int32_t trackID) {
        std::vector<TimeRange> ranges;
        for (auto& s : project->composition()->compositionTrack(trackID)->segments())
            if (!s.empty)
                ranges.push_back(s.target);
        return ranges;
    }
    // Reads the stored table anew on each call, so it has to be called after the build whose rows
    // are wanted.
    std::vector<MNTTrackTable::Row> rows() { return MNTTrackTable::allRows(MNTCompositionBuilder::trackTablePath()).value(); }

    std::shared_ptr<MNTVideoProject> project;
};

// Each expected pair is a start and a duration, not a start and an end, with a tolerance of one
// millisecond.
void expectRanges(const std::vector<TimeRange>& actual, const std::vector<std::pair<double, double>>& expected) {
    // Has to be fatal, since the loop below indexes actual by the size of expected.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].start.seconds(), expected[i].first, 1e-3) << i;
        EXPECT_NEAR(actual[i].duration.seconds(), expected[i].second, 1e-3) << i;
    }
}

}  // namespace

TEST_F(Builder, ProjectWithoutClipsGetsOnlyTheOverlayTrack) {
    EXPECT_FALSE(build());
    // No clips means no tracks for them either, so the overlay track gets the first identifier.
    // The same number has to be found in the user defaults.
    EXPECT_EQ(trackIDs(), std::vector<int32_t> { 1 });
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("OverlayTrackID"), 1);
    // Building also makes the project the manager's current one.
    EXPECT_EQ(MNTVideoProjectHandler::sharedManager().getVideoProject(), project);
}

TEST_F(Builder, TrackIdentifiersFollowThePools) {
    project->setVideoClips({ mainClip(2), mainClip(3) });
    auto musicA = clip<MNTMusicClip>(movie("main-2-1", seconds(2)));
    auto musicB = clip<MNTMusicClip>(movie("main-2-1", seconds(2)));
    project->setMusicClips({ musicA, musicB });
    auto effect = clip<MNTVideoEffectClip>(movie("main-2-1", seconds(2)));
    effect->setVideoEffect(std::make_shared<MNTVideoEffect>());
    // The effect starts in the first clip, which plays from 0 to 2 s, so only one second of that
    // clip is left for its 2 s of media.
    effect->setStartTime(sec(1));
    project->setVideoFXclips({ effect });
    EXPECT_FALSE(build());
    // The identifiers have no gaps, and the overlay track comes last. Tracks are made by pool and
    // not by clip, so there are more of them than the five clips could fill.
    EXPECT_EQ(trackIDs(), (std::vector<int32_t> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 }));
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("OverlayTrackID"), 14);
    EXPECT_EQ(musicA->audioCompositionTrackID(), 5);
    EXPECT_EQ(musicB->audioCompositionTrackID(), 6);
    EXPECT_EQ(effect->videoCompositionTrackID(), 8);
    EXPECT_EQ(effect->audioCompositionTrackID(), 10);
    // Rows: the two clips, then the effect fitted inside the clip under its start.
    auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].trackID, 1);
    // A clip that is followed by another ends a millisecond early in the table, so the time 2.0
    // belongs only to the second row. The last clip keeps its full end, 5.0.
    EXPECT_DOUBLE_EQ(r[0].endTime, 1.999);
    EXPECT_EQ(r[1].trackID, 2);
    EXPECT_DOUBLE_EQ(r[1].startTime, 2.0);
    EXPECT_DOUBLE_EQ(r[1].endTime, 5.0);
    // The table's number for an effect is not its composition track, which is 8 here.
    EXPECT_EQ(r[2].trackID, 42);
    EXPECT_DOUBLE_EQ(r[2].startTime, 1.0);
    EXPECT_DOUBLE_EQ(r[2].endTime, 1.999);
    // The build shortened the clip's own trim range from 2 s to the second that fits.
    EXPECT_NEAR(effect->trimTimeRange().duration.seconds(), 1, 1e-6);
    // The lookup by identifier covers effect clips as well as main ones.
    EXPECT_EQ(project->getVideoClipWithClipID(effect->clipID()), effect);
    // The instruction covers the composition, which is cut at the project's end.
    auto instruction = project->videoComposition()->instructions().at(0);
    EXPECT_NEAR(instruction->timeRange().duration.seconds(), 5, 1e-3);
    EXPECT_NEAR(project->composition()->duration().seconds(), 5, 1e-3);
    EXPECT_EQ(project->videoComposition()->frameDuration(), Time::make(1, 30));
    EXPECT_EQ(instruction->layerInstructions().size(), 2u + 2u + 1u + 2u);
}

TEST_F(Builder, MainTrackClipsAlternateAndTransitionsOverlap) {
    auto a = mainClip(2), b = mainClip(3);
    project->setVideoClips({ a, b });
    auto item = std::make_shared<MNTTransition>();
    auto transition = std::make_shared<MNTTransitionClip>();
    transition->setTransition(item);
    transition->setDuration(sec(1));
    // Transitions are keyed by position as text: "0" is the cut between the first and the second
    // clip.
    project->setTransitionClips({ { "0", transition } });
    EXPECT_FALSE(build());
    expectRanges(mediaRanges(1), { { 0, 2 } });
    // The second clip moves forward by the length of the transition, 2 - 1 = 1 s. The overlap is
    // possible because the two clips lie on different tracks.
    expectRanges(mediaRanges(2), { { 1, 3 } });
    auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_DOUBLE_EQ(r[0].endTime, 1.999);
    // The rows overlap just as the tracks do: the first ends at 1.999 while the second already
    // starts at 1.0.
    EXPECT_DOUBLE_EQ(r[1].startTime, 1.0);
    EXPECT_EQ(a->videoCompositionTrackID(), 1);
    EXPECT_EQ(b->videoCompositionTrackID(), 2);
    EXPECT_EQ(b->audioCompositionTrackID(), 4);
}

TEST_F(Builder, SpeedStillImagesAndSilence) {
    auto slow = mainClip(2);
    slow->setTrimTimeRange(TimeRange::make(sec(0), sec(1)));
    // A factor of 2 doubles the playing time, so the trimmed second fills 2 s and the still begins
    // at 2.
    slow->setVideoTimeScaleFactor(2);
    auto still = clip<MNTVideoClip>(movie("still-1", seconds(1, false)));
    still->setIsCreatedFromImage(true);
    // Longer than the movie of 1 s behind the still. The build fills the time by repeating it: 1 +
    // 1 + 0.3 s.
    still->setTrimTimeRange(TimeRange::make(sec(0), sec(2.3)));
    project->setVideoClips({ slow, still });
    EXPECT_FALSE(build());
    expectRanges(mediaRanges(1), { { 0, 2 } });
    expectRanges(mediaRanges(2), { { 2, 1 }, { 3, 1 }, { 4, 0.3 } });
    // The still has no sound: silence at volume 0 lies under it.
    EXPECT_FALSE(mediaRanges(4).empty());
    auto params = project->audioMix()->inputParametersForTrack(4);
    ASSERT_TRUE(params);
    // 3 s lies within the still, which plays from 2 to 4.3 s.
    EXPECT_FLOAT_EQ(params->volumeAtTime(sec(3)), 0);
}

TEST_F(Builder, MusicFadesAndPoolLimits) {
    project->setVideoClips({ mainClip(10) });
    auto music = clip<MNTMusicClip>(movie("main-10-1", seconds(10)));
    music->setTrimTimeRange(TimeRange::make(sec(0), sec(8)));
    music->setFadeIn(true);
    music->setFadeOut(true);
    music->setVolume(1);
    project->setMusicClips({ music });
    std::vector<std::shared_ptr<MNTSoundClip>> sounds;
    // All six sounds play from 1 to 3 s, so each of them needs a track of its own.
    for (int i = 0; i < 6; ++i) {
        auto s = clip<MNTSoundClip>(movie("main-2-1", seconds(2)));
        s->setStartTime(sec(1));
        sounds.push_back(s);
    }
    // Starting exactly where another ends still needs another track.
    auto touching = clip<MNTSoundClip>(movie("main-2-1", seconds(2)));
    touching->setStartTime(sec(3));
    sounds.push_back(touching);
    project->setSoundFXClips(sounds);
    EXPECT_FALSE(build());

    auto params = project->audioMix()->inputParametersForTrack(music->audioCompositionTrackID());
    ASSERT_TRUE(params);
    // Neither value is a volume the ramps should give, so an output left unwritten would fail the
    // checks.
    float start = -1, end = -1;
    TimeRange range;
    // A time inside the fade in is enough: the call also returns the range of the whole ramp, here
    // 2 s.
    ASSERT_TRUE(params->getVolumeRamp(sec(1), &start, &end, &range));
    EXPECT_FLOAT_EQ(start, 0);
    EXPECT_FLOAT_EQ(end, 1);
    EXPECT_NEAR(range.duration.seconds(), 2, 1e-6);
    ASSERT_TRUE(params->getVolumeRamp(sec(7), &start, &end, &range));
    EXPECT_FLOAT_EQ(start, 1);
    EXPECT_FLOAT_EQ(end, 0);
    // The fade out is measured back from the trimmed end, 8 - 2 = 6 s, not from the end of the 10
    // s movie.
    EXPECT_NEAR(range.start.seconds(), 6, 1e-6);

    int placed = 0;
    for (int i = 0; i < 6; ++i)
        placed += sounds[i]->audioCompositionTrackID() != 0;
    EXPECT_EQ(placed, 5);
    // The pool has five sound tracks. A sound that finds no room keeps the identifier 0 and the
    // build still succeeds.
    EXPECT_EQ(sounds[5]->audioCompositionTrackID(), 0);
    EXPECT_EQ(touching->audioCompositionTrackID(), 0);
}

TEST_F(Builder, SoundWithoutAudioIsRemovedAndUnloadedIsKept) {
    project->setVideoClips({ mainClip(2) });
    auto mute = clip<MNTSoundClip>(movie("main-2-0", seconds(2, false)));
    // This clip has no asset, unlike the one above, whose media is there but holds no audio. Only
    // the latter is dropped.
    auto unloaded = std::make_shared<MNTSoundClip>();
    unloaded->setProjectID(project->projectID());
    project->setSoundFXClips({ mute, unloaded });
    EXPECT_FALSE(build());
    EXPECT_EQ(project->soundFXClips(), std::vector<std::shared_ptr<MNTSoundClip>> { unloaded });
    // Removing the clip from the project also deletes its media file.
    EXPECT_FALSE(files::exists(*MNTConstants::getAssetPathWithProjectID(project->projectID(), *mute)));
}

TEST_F(Builder, OverlayLoopsOverTheProject) {
    MNTVideoProject::VideoClips clips;
    for (int i = 0; i < 5; ++i)
        clips.push_back(mainClip(2));
    project->setVideoClips(clips);
    // The overlay is set after this build, so it goes into a composition that already exists.
    EXPECT_FALSE(build());
    auto overlay = std::make_shared<MNTOverlayClip>();
    overlay->setProjectID(project->projectID());
    overlay->setAssetURLString(movie("overlay-4", seconds(4, false)));
    bool done = false;
    MNTOverlayTrack::setOverlayClip(project, overlay, [&](const std::optional<Error>& e) {
        EXPECT_FALSE(e);
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 20));
    // A project with nothing but main clips uses the tracks 1 to 4, two for video and two for
    // audio, so the overlay gets 5.
    int32_t overlayID = 5;
    EXPECT_EQ(overlay->videoCompositionTrackID(), overlayID);
    // Five clips of 2 s make 10 s. The 4 s overlay fits twice, and its third pass is cut to the
    // remaining 2 s.
    expectRanges(mediaRanges(overlayID), { { 0, 4 }, { 4, 4 }, { 8, 2 } });
    // A rebuild places it again; clearing it deletes the project's copy and empties the track.
    EXPECT_FALSE(build());
    expectRanges(mediaRanges(overlayID), { { 0, 4 }, { 4, 4 }, { 8, 2 } });
    // Kept before the overlay is cleared, so that the file can still be looked up afterwards.
    std::string copy = overlay->assetURLString();
    EXPECT_TRUE(files::exists(copy));
    // Still true from the first call. Without the reset the next wait would return at once.
    done = false;
    MNTOverlayTrack::setOverlayClip(project, nullptr, [&](const std::optional<Error>&) { done = true; });
    ASSERT_TRUE(testsupport::waitFor(done, 20));
    EXPECT_TRUE(mediaRanges(overlayID).empty());
    EXPECT_FALSE(files::exists(copy));
    EXPECT_FALSE(project->overlayClip());
}

TEST_F(Builder, FailedOverlayCopyKeepsTheOldOverlay) {
    project->setVideoClips({ mainClip(2) });
    EXPECT_FALSE(build());
    auto overlay = std::make_shared<MNTOverlayClip>();
    overlay->setProjectID(project->projectID());
    overlay->setAssetURLString(movie("overlay-4", seconds(4, false)));
    bool done = false;
    MNTOverlayTrack::setOverlayClip(project, overlay, [&](const std::optional<Error>&) { done = true; });
    ASSERT_TRUE(testsupport::waitFor(done, 20));
    auto broken = std::make_shared<MNTOverlayClip>();
    broken->setProjectID(project->projectID());
    // Nothing can be copied from this path, so the replacement fails while a working overlay is in
    // place.
    broken->setAssetURLString("/nonexistent/overlay.mov");
    done = false;
    std::optional<Error> error;
    MNTOverlayTrack::setOverlayClip(project, broken, [&](const std::optional<Error>& e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 20));
    EXPECT_TRUE(error);
    // The old overlay has to survive both in the project and on disk, so it may be given up only
    // after the new copy has succeeded.
    EXPECT_EQ(project->overlayClip(), overlay);
    EXPECT_TRUE(files::exists(overlay->assetURLString()));
}

TEST_F(Builder, BuildsQueueAndLeaveOneConsistentTable) {
    project->setVideoClips({ mainClip(2), mainClip(2) });
    std::vector<int> order;
    int finished = 0;
    // All three builds are requested before the main loop runs again. They have to complete one
    // after another, in the order they were asked for.
    for (int i = 0; i < 3; ++i) {
        MNTCompositionBuilder::createClipsComposition(project, [&, i](const std::optional<Error>& e) {
            EXPECT_FALSE(e);
            order.push_back(i);
            ++finished;
        });
    }
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return finished == 3; }, 30));
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
    auto r = rows();
    // Two rows, not six: each build replaces what the one before it wrote.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_LT(r[0].id, r[1].id);
}

TEST_F(Builder, ClipWhoseMediaVanishedIsLeftOut) {
    auto kept = mainClip(2);
    // Has a trim range but no asset, which is how a clip looks when its media cannot be found.
    auto vanished = std::make_shared<MNTVideoClip>();
    vanished->setProjectID(project->projectID());
    vanished->setTrimTimeRange(TimeRange::make(sec(0), sec(1)));
    project->setVideoClips({ kept, vanished });
    EXPECT_FALSE(build());
    auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].clipID, kept->clipID());
    // The build leaves the clip out of the table without reporting an error, and the project no
    // longer finds it by its identifier either.
    EXPECT_FALSE(project->getVideoClipWithClipID(vanished->clipID()));
}

TEST_F(Builder, SingleClipCompositionHoldsTheWholeSourceAtItsSpeed) {
    struct Case {
        double factor;
        bool audio;
        double expected;
    };
    for (auto c : { Case { 1, true, 2 }, Case { 0.5, true, 1 }, Case { 2, false, 4 } }) {
        auto source = mainClip(2, c.audio);
        // The trim must make no difference: the expected lengths are the whole 2 s times the
        // factor, which gives 2, 1 and 4 s.
        source->setTrimTimeRange(TimeRange::make(sec(0), sec(1)));
        source->setVideoTimeScaleFactor(c.factor);
        auto single = MNTVideoClipComposition::initWithVideoClip(source, project);
        EXPECT_NEAR(single->composition()->duration().seconds(), c.expected, 0.05) << c.factor;
        EXPECT_EQ(static_cast<bool>(single->audioMix()), c.audio);
        // A source without sound gets neither an audio track nor an audio mix.
        EXPECT_EQ(single->composition()->compositionTracks().size(), c.audio ? 2u : 1u);
        // Making the composition also sets the source as the manager's current clip.
        EXPECT_EQ(MNTVideoProjectHandler::sharedManager().getVideoClip(), source);
    }
}
