/*
 * Edits a project's timeline and checks what is left and where it starts: removing clips with or
 * without what lies on them, shifting ranges, and inserting or removing transitions. Most tests
 * build a timed main track with one helper, lay one-second or default-length clips over it with
 * another, make an edit and compare the very same clip objects afterwards. Where an edit reports
 * back later, the test waits on a flag set by the completion before it looks at the project. The
 * range edits are checked as soon as the call returns.
 */
#include <gtest/gtest.h>

#include "foundation/Files.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "ProjectTestSupport.hpp"
#include "support/TestSupport.hpp"

using namespace projecttest;
using foundation::Error;
using foundation::TimeRange;

namespace {

// Builds a main track whose starts come from re-timing, not from the caller. For lengths 4, 4, 4
// with 1 s transitions after clips 0 and 1, the starts become 0, 3 and 6, because each transition
// overlaps its two neighbours by its own length.
std::shared_ptr<MNTVideoProject> mainTrack(std::vector<double> lengths, MNTVideoProject::Transitions transitions = {}) {
    auto project = MNTVideoProject::initWithVideoID("p1", ratio(16, 9));
    MNTVideoProject::VideoClips clips;
    for (double len : lengths)
        clips.push_back(videoClip(len));
    project->setVideoClips(clips);
    project->setTransitionClips(transitions);
    // The interleaved list has to exist before the re-timing, and it is built again afterwards so
    // that it matches whatever the re-timing left in the two source lists.
    project->rebuildVideoAndTransitionClipsArray();
    project->rearrangeVideoAndTransitionArrays();
    project->rebuildVideoAndTransitionClipsArray();
    return project;
}

// The trim is set only for types derived from MNTAssetClip. The branch is discarded at compile
// time for others, so T need not have a trim setter, and such a clip keeps its default length.
template <class T>
std::shared_ptr<T> overlaid(double start) {
    auto clip = std::make_shared<T>();
    clip->setProjectID("p1");
    clip->setStartTime(sec(start));
    if constexpr (std::is_base_of_v<MNTAssetClip, T>)
        clip->setTrimTimeRange(TimeRange::make(sec(0), sec(1)));
    return clip;
}

}  // namespace

// The clips start at 0, 3 and 6 s. Removing the middle one takes t1, which followed it, and keeps
// t0, which now joins the first and the last clip. The last clip therefore starts at 4 - 1 = 3 s.
TEST(ProjectEditing, RemovingAClipDropsTheTransitionThatWouldFollowAnother) {
    auto t0 = transition(1), t1 = transition(1);
    auto project = mainTrack({ 4, 4, 4 }, { { "0", t0 }, { "1", t1 } });
    // This is a copy of the list, so the clips can still be named by their old indexes after the
    // removal.
    auto clips = project->videoClips();
    bool done = false;
    project->removeVideoClip(clips[1], false, [&](const std::optional<Error>& e) {
        EXPECT_FALSE(e);
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    std::vector<std::shared_ptr<MNTClip>> expected = { clips[0], t0, clips[2] };
    EXPECT_EQ(project->videoAndTransitionClips(), expected);
    ASSERT_EQ(project->transitionClips().size(), 1u);
    EXPECT_EQ(project->transitionClips().at("0"), t0);
    EXPECT_EQ(clips[2]->startTime(), sec(3));
}

// The transition before the first clip needs no second clip, yet it cannot stay once the main
// track is empty.
TEST(ProjectEditing, RemovingTheOnlyClipEmptiesTheTransitions) {
    auto project = mainTrack({ 4 }, { { "-1", transition(1, false) } });
    bool done = false;
    project->removeVideoClip(project->videoClips()[0], false, [&](const std::optional<Error>&) { done = true; });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    EXPECT_TRUE(project->transitionClips().empty());
    EXPECT_TRUE(project->videoAndTransitionClips().empty());
}

// The removed clip covers 10 to 15 s. The effect at 10 and the text at 12 go with it, and the
// music at 15 moves back by 5 s to 10. A sound that starts exactly where the removed clip starts
// stays in place, although an effect at the same time is removed.
TEST(ProjectEditing, RemovingAClipWithTheClipsOnIt) {
    auto project = mainTrack({ 10, 5, 5 });
    auto sound = overlaid<MNTSoundClip>(10);
    auto effect = overlaid<MNTVideoEffectClip>(10);
    auto text = overlaid<MNTTextClip>(12);
    auto music = overlaid<MNTMusicClip>(15);
    project->setSoundFXClips({ sound });
    project->setVideoFXclips({ effect });
    project->setTextClips({ text });
    project->setMusicClips({ music });
    std::vector<std::string> removed;
    bool done = false;
    project->removeVideoClipAndOtherClipsOnIt(project->videoClips()[1], false, [&](const std::vector<std::string>& ids, const std::optional<Error>& e) {
        removed = ids;
        EXPECT_FALSE(e);
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    // The order matters in this comparison: effect identifiers are reported before text
    // identifiers.
    EXPECT_EQ(removed, (std::vector<std::string> { effect->clipID(), text->clipID() }));
    EXPECT_EQ(project->soundFXClips().size(), 1u);
    EXPECT_EQ(sound->startTime(), sec(10));
    EXPECT_TRUE(project->textClips().empty());
    EXPECT_TRUE(project->videoFXclips().empty());
    EXPECT_EQ(music->startTime(), sec(10));
}

// The second value of a range is its length, so these cover 2 to 4 s and 6 to 7 s. A clip starting
// exactly at a range's start is not inside it and stays. The clip at 8 s lies behind both ranges
// and moves back by 2 + 1 = 3 s, to 5.
TEST(ProjectEditing, RemovingClipsInRangesAndShiftingTheRest) {
    auto project = mainTrack({ 10 });
    auto atStart = overlaid<MNTTextClip>(2), inside = overlaid<MNTTextClip>(3), after = overlaid<MNTTextClip>(8);
    project->setTextClips({ atStart, inside, after });
    std::vector<std::string> removed;
    project->removeClipsAtTimeRanges({ TimeRange::make(sec(2), sec(2)), TimeRange::make(sec(6), sec(1)) }, true,
                                     [&](const std::vector<std::string>& ids) { removed = ids; });
    EXPECT_EQ(removed, std::vector<std::string> { inside->clipID() });
    EXPECT_EQ(atStart->startTime(), sec(2));
    EXPECT_EQ(after->startTime(), sec(5));
}

// The project ends at 20 s. A clip starting exactly there is kept; only a later start counts as
// past the end.
TEST(ProjectEditing, RemovingWhatLiesPastTheEnd) {
    auto project = mainTrack({ 20 });
    auto atEnd = overlaid<MNTTextClip>(20), past = overlaid<MNTTextClip>(20.5);
    project->setTextClips({ atEnd, past });
    std::vector<std::string> removed;
    project->removeClipsOutsideProjectTimerange([&](const std::vector<std::string>& ids, const std::optional<Error>&) { removed = ids; });
    EXPECT_EQ(removed, std::vector<std::string> { past->clipID() });
    EXPECT_EQ(project->textClips(), std::vector<std::shared_ptr<MNTTextClip>> { atEnd });
}

// The last argument is the new start of the range, not a distance. Moving the range at 2 s to 10 s
// takes the clip from 3 to 10 + (3 - 2) = 11, and moving the range at 10 s to 1 s takes it to 1 +
// (11 - 10) = 2. The clip on the range's start is left alone.
TEST(ProjectEditing, MovingClipsInsideARange) {
    auto project = mainTrack({ 20 });
    auto inside = overlaid<MNTTextClip>(3), edge = overlaid<MNTTextClip>(2);
    project->setTextClips({ inside, edge });
    project->moveForwardClipsAtTimeRange(TimeRange::make(sec(2), sec(4)), sec(10));
    EXPECT_EQ(inside->startTime(), sec(11));
    EXPECT_EQ(edge->startTime(), sec(2));
    project->moveBackwardClipsAtTimeRange(TimeRange::make(sec(10), sec(4)), sec(1));
    EXPECT_EQ(inside->startTime(), sec(2));
}

// A 1 s transition after clip 0 pulls the second clip from 4 to 3 s, and the text lying on it from
// 5 to 4 s. Removing the transition gives the second back.
TEST(ProjectEditing, TransitionsInsertOnceAndRemoveOnlyWhatIsThere) {
    RecordingEngine engine;
    auto project = mainTrack({ 4, 4 });
    auto text = overlaid<MNTTextClip>(5);
    project->setTextClips({ text });
    bool done = false;
    std::optional<Error> error;
    project->insertTransitionClip(transition(1), 0, [&](const std::optional<Error>& e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    EXPECT_FALSE(error);
    EXPECT_EQ(text->startTime(), sec(4));
    EXPECT_EQ(project->videoClips()[1]->startTime(), sec(3));

    // The flag must be cleared before each new edit, or the wait would return at once on the
    // earlier completion.
    done = false;
    project->insertTransitionClip(transition(1), 0, [&](const std::optional<Error>& e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "Transition Already Inserted");
    // The first insertion accounts for the one build; the refused one adds none.
    EXPECT_EQ(engine.count(), 1);

    struct Case {
        int index;
        bool done;
    };
    for (auto c : { Case { 1, false }, Case { 0, true } }) {
        // The result starts as the opposite of what is expected, so the check passes only if the
        // completion really delivered the value.
        bool finished = false, result = !c.done;
        project->removeTransitionClipWithIndex(c.index, [&](bool d, const std::optional<Error>&) {
            result = d;
            finished = true;
        });
        ASSERT_TRUE(testsupport::waitFor(finished, 10));
        EXPECT_EQ(result, c.done) << c.index;
    }
    EXPECT_TRUE(project->transitionClips().empty());
    EXPECT_EQ(text->startTime(), sec(5));
}

// The table has an entry under "5", but there is no clip 5. The entry alone is not enough: the
// call reports false and leaves the table as it was.
TEST(ProjectEditing, RemovingATransitionUnderAnOutOfRangeKeyKeepsIt) {
    auto project = mainTrack({ 4 });
    project->setTransitionClips({ { "5", transition(1) } });
    bool finished = false, result = true;
    project->removeTransitionClipWithIndex(5, [&](bool d, const std::optional<Error>&) {
        result = d;
        finished = true;
    });
    ASSERT_TRUE(testsupport::waitFor(finished, 10));
    EXPECT_FALSE(result);
    EXPECT_EQ(project->transitionClips().count("5"), 1u);
}

TEST(ProjectEditing, ReTimingADecodedProjectKeepsItsMainTrack) {
    // A decoded project has no interleaved list yet; the clean-up must not read that as empty.
    auto project = MNTVideoProject::initWithVideoID("p1", ratio(16, 9));
    project->setVideoClips({ videoClip(2), videoClip(3) });
    // No rebuild comes before this call, and neither clip was given a start. The clips must still
    // end up one after the other, 2 + 3 = 5 s in total.
    project->removeClipsOutsideProjectTimerange([](const std::vector<std::string>&, const std::optional<Error>&) {});
    EXPECT_EQ(project->videoClipCount(), 2);
    EXPECT_EQ(project->duration(), sec(5));
}
