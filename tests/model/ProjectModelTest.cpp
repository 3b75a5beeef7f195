/*
 * Checks the rules of the project model itself: its defaults, how clips and transitions are
 * interleaved and timed, which transitions survive a clean-up, how clips are placed in the player,
 * and what adding a clip does. The timing tests share a fixed order: set the transition table,
 * rebuild the interleaved list from it, then clean up or re-time, and only then read starts and
 * keys. Clips are compared by identity, so a test notices if an object is swapped for an equal
 * one. The tests that add clips also count engine calls, to show that no build was started.
 */
#include <gtest/gtest.h>

#include "foundation/Files.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "ProjectTestSupport.hpp"
#include "support/TestSupport.hpp"

using namespace projecttest;
using foundation::Time;

namespace {

// The starts are summed up here, so lengths 3, 3, 3 give 0, 3 and 6 without re-timing. There are
// no transitions yet; a test that sets some has to rebuild the interleaved list again.
std::shared_ptr<MNTVideoProject> projectWithClips(std::vector<double> lengths) {
    auto project = MNTVideoProject::initWithVideoID("p1", ratio(16, 9));
    MNTVideoProject::VideoClips clips;
    double t = 0;
    for (double len : lengths) {
        clips.push_back(videoClip(len, "p1", t));
        t += len;
    }
    project->setVideoClips(clips);
    project->rebuildVideoAndTransitionClipsArray();
    return project;
}

std::vector<std::shared_ptr<MNTClip>> entries(const MNTVideoProject& p) { return p.videoAndTransitionClips(); }

}  // namespace

TEST(ProjectModel, NewProjectDefaults) {
    auto project = MNTVideoProject::initWithVideoID("p1", ratio(1, 1, "1:1"));
    EXPECT_EQ(project->fps(), 30);
    EXPECT_EQ(project->renderMode(), 0);
    EXPECT_TRUE(project->askToAdjustOtherVideoClipsDuration());
    EXPECT_TRUE(project->askToAdjustOtherVideoClipsVolume());
    EXPECT_EQ(project->duration(), Time::zero());
    // A new project has its silent asset from the start, whereas one decoded from disk gets it
    // only when it is prepared.
    EXPECT_TRUE(project->silentAudioAsset() != nullptr);
    // Previewing ignores the stored size; exporting uses it.
    project->setRenderResolution({ 360, 360 });
    EXPECT_EQ(project->renderResolution(), (foundation::Size { 480, 480 }));
    project->setRenderMode(1);
    // The 360 by 360 set earlier comes back once the mode is 1, so the preview size is given by
    // the getter and does not overwrite the stored one.
    EXPECT_EQ(project->renderResolution(), (foundation::Size { 360, 360 }));
}

// Key "0" puts a transition right behind clip 0, and "-1" puts one ahead of the whole list. A clip
// without an entry is followed directly by the next clip, as clips 0 and 1 are in the second half.
TEST(ProjectModel, InterleavesTransitionsAfterTheirClips) {
    auto project = projectWithClips({ 3, 3, 3 });
    auto clips = project->videoClips();
    auto t0 = transition(1), t1 = transition(1), before = transition(1, false);
    project->setTransitionClips({ { "0", t0 }, { "1", t1 } });
    project->rebuildVideoAndTransitionClipsArray();
    std::vector<std::shared_ptr<MNTClip>> expected = { clips[0], t0, clips[1], t1, clips[2] };
    EXPECT_EQ(entries(*project), expected);
    // Setting the table replaces it as a whole, so t0 is gone from the list after the rebuild.
    project->setTransitionClips({ { "-1", before }, { "1", t1 } });
    project->rebuildVideoAndTransitionClipsArray();
    expected = { before, clips[0], clips[1], t1, clips[2] };
    EXPECT_EQ(entries(*project), expected);
}

// Before the re-timing the clips cover 0 to 3 and 3 to 7 s. The 1 s transition pulls the second
// clip to 3 - 1 = 2, where the transition starts too, and the project becomes 3 + 4 - 1 = 6 s
// long.
TEST(ProjectModel, ReTimingOverlapsClipsByTheirTransition) {
    auto project = projectWithClips({ 3, 4 });
    auto t0 = transition(1);
    project->setTransitionClips({ { "0", t0 } });
    project->rebuildVideoAndTransitionClipsArray();
    project->rearrangeVideoAndTransitionArrays();
    auto clips = project->videoClips();
    EXPECT_EQ(clips[1]->startTime(), sec(2));
    EXPECT_EQ(t0->startTime(), sec(2));
    EXPECT_TRUE(t0->placedBetweenTwoVideoClips());
    EXPECT_EQ(project->duration(), sec(6));
    // At a clip's end the next clip is found; at the project's end none.
    EXPECT_EQ(project->getVideoClipAtTime(sec(3)), clips[1]);
    EXPECT_EQ(project->getVideoClipAtTime(sec(6)), nullptr);
    // The transition covers 2 to 3 s with its end left out, so it is found at 2.5 but not at 3.
    EXPECT_EQ(project->getTransitionClipAtTime(sec(2.5)), t0);
    EXPECT_EQ(project->getTransitionClipAtTime(sec(3)), nullptr);
}

// A transition that needs two clips is dropped at either end of the track, where it has only one
// neighbour. Between clips its length decides: 2 s beside a 1.5 s clip is dropped, while 2 s
// beside a 2 s clip stays, so the limit itself is allowed.
TEST(ProjectModel, CleanUpDropsInvalidTransitions) {
    struct Case {
        const char* name;
        std::vector<double> clips;
        std::map<std::string, std::pair<double, bool>> transitions;  // key -> (length, needs two clips)
        std::vector<std::string> keysLeft;
    };
    const Case cases[] = {
        { "first needing two clips", { 3, 3 }, { { "-1", { 1, true } } }, {} },
        { "first not needing two clips", { 3, 3 }, { { "-1", { 1, false } } }, { "-1" } },
        { "last needing two clips", { 3, 3 }, { { "1", { 1, true } } }, {} },
        { "longer than its neighbour", { 1.5, 3 }, { { "0", { 2, true } } }, {} },
        { "as long as its neighbour", { 2, 3 }, { { "0", { 2, true } } }, { "0" } },
    };
    for (const auto& c : cases) {
        auto project = projectWithClips(c.clips);
        MNTVideoProject::Transitions transitions;
        for (auto& [k, v] : c.transitions)
            transitions[k] = transition(v.first, v.second);
        project->setTransitionClips(transitions);
        project->rebuildVideoAndTransitionClipsArray();
        // The clean-up comes after the rebuild, which puts the new transitions into the
        // interleaved list, and before the re-timing, so that a dropped transition no longer
        // shifts any clip.
        project->cleanUpVideoAndTransitionClipsArrays();
        project->rearrangeVideoAndTransitionArrays();
        std::vector<std::string> keys;
        // At most one key is left in each case, so the comparison does not depend on the order of
        // the table.
        for (auto& [k, v] : project->transitionClips())
            keys.push_back(k);
        EXPECT_EQ(keys, c.keysLeft) << c.name;
        if (c.keysLeft == std::vector<std::string> { "-1" }) {
            EXPECT_EQ(project->transitionClips().at("-1")->startTime(), sec(0)) << c.name;
        }
    }
}

// Keys from one below the given index upwards go up by one: with index 2, "1" becomes "2", "2"
// becomes "3" and "3" becomes "4", while "0" stays. Each of the first two lands on a key that was
// in use, so a change to the shifting must not let t1 overwrite t2 before t2 has moved.
TEST(ProjectModel, ShiftTransitionKeysAfterAnInsertion) {
    auto project = projectWithClips({ 2, 2, 2, 2 });
    auto t1 = transition(1), t2 = transition(1), t3 = transition(1), t0 = transition(1);
    project->setTransitionClips({ { "0", t0 }, { "1", t1 }, { "2", t2 }, { "3", t3 } });
    project->shiftTransactionsFromIndex(2);
    // This is a copy of the table, so the lookups by operator[] cannot add entries to the project.
    auto moved = project->transitionClips();
    EXPECT_EQ(moved["0"], t0);
    EXPECT_EQ(moved["2"], t1);
    EXPECT_EQ(moved["3"], t2);
    EXPECT_EQ(moved["4"], t3);
    EXPECT_EQ(moved.count("1"), 0u);
}

// The player is 320 square and the source 1920 by 1080. Mode 1 fills it: the height is 320, the
// width 320 * 1920 / 1080 = 568.89, and x is (320 - 568.89) / 2 = -124.44. Mode 2 fits it: the
// width is 320, the height 180, and y is (320 - 180) / 2 = 70.
TEST(ProjectModel, FitAndFillPlacement) {
    auto project = MNTVideoProject::initWithVideoID("p1", ratio(1, 1));
    project->setVideoPlayerSize({ 320, 320 });
    auto clip = videoClip(1);
    clip->setResolution({ 1920, 1080 });
    project->adjustPositionAndSizeOfClip(clip, 1);
    EXPECT_NEAR(clip->cropSize().width, 568.89, 0.005);
    EXPECT_NEAR(clip->cropSize().height, 320, 1e-9);
    EXPECT_NEAR(clip->cropPosition().x, -124.44, 0.005);
    EXPECT_NEAR(clip->cropPosition().y, 0, 1e-9);
    project->adjustPositionAndSizeOfClip(clip, 2);
    EXPECT_NEAR(clip->cropSize().width, 320, 1e-9);
    EXPECT_NEAR(clip->cropSize().height, 180, 1e-9);
    EXPECT_NEAR(clip->cropPosition().y, 70, 1e-9);
    auto before = clip->cropSize();
    // Mode 0 is neither of the two and must leave the placement as it was.
    project->adjustPositionAndSizeOfClip(clip, 0);
    EXPECT_EQ(clip->cropSize(), before);
}

// The operation code plays no part for these two kinds: 0 and 9 are both accepted here, while a
// sound clip with code 0 is refused.
TEST(ProjectModel, TextAndImageClipsAreAppendedWithoutABuild) {
    RecordingEngine engine;
    auto project = MNTVideoProject::initWithVideoID("p1", ratio(16, 9));
    bool done = false;
    std::optional<foundation::Error> error;
    project->addClip(std::make_shared<MNTTextClip>(), 0, [&](const std::optional<foundation::Error>& e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    EXPECT_FALSE(error);
    done = false;
    project->addClip(std::make_shared<MNTImageClip>(), 9, [&](const std::optional<foundation::Error>& e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    EXPECT_FALSE(error);
    EXPECT_EQ(project->textClips().size(), 1u);
    EXPECT_EQ(project->imageClips().size(), 1u);
    EXPECT_EQ(engine.count(), 0);
}

TEST(ProjectModel, UnknownOperationCodeChangesNothing) {
    RecordingEngine engine;
    testsupport::TempDir dir;
    std::string source = dir.file("song.mp3");
    // The source is real, readable audio, so the operation code is the only reason left for the
    // refusal.
    ASSERT_TRUE(testsupport::makeAudio(source, 1));
    auto project = MNTVideoProject::initWithVideoID("p1", ratio(16, 9));
    for (int32_t op : { 0, 8 }) {
        auto sound = std::make_shared<MNTSoundClip>(source, "p1");
        bool done = false;
        std::optional<foundation::Error> error;
        project->addClip(sound, op, [&](const std::optional<foundation::Error>& e) {
            error = e;
            done = true;
        });
        ASSERT_TRUE(testsupport::waitFor(done, 10));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, "Invalid Mntaddclipoperation Type!");
    }
    // A refused clip must cost nothing: its source file is neither moved nor deleted, no clip is
    // added and no build starts.
    EXPECT_TRUE(foundation::files::exists(source));
    EXPECT_TRUE(project->soundFXClips().empty());
    EXPECT_EQ(engine.count(), 0);
}
