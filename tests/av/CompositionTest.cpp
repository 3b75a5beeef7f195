/*
 * Builds compositions in memory and checks how edits on their tracks change the segment list, the
 * total duration and the values read back at a time. The source track is just a description of
 * media, so no movie is opened. Edits are applied one after another to the same track, and later
 * expectations count on the earlier edits. The last two tests read opacity, transform and volume
 * from points and ramps.
 */
#include <gtest/gtest.h>

#include "av/Composition.hpp"
#include "av/VideoComposition.hpp"
#include "av/AudioMix.hpp"

using namespace av;
using foundation::Time;
using foundation::TimeRange;

namespace {
// A fake source track: 10 s of video at timescale 600.
AssetTrackPtr fakeTrack(MediaType type = MediaType::Video, int seconds = 10) {
    AssetTrack::Info info;
    info.trackID = 1;
    info.mediaType = type;
    info.timeRange = TimeRange::make(Time::zero(), Time::make(seconds * 600, 600));
    info.naturalTimeScale = 600;
    info.naturalSize = { 160, 90 };
    return std::make_shared<AssetTrack>(info);
}
Time s(double seconds) { return Time::makeWithSeconds(seconds, 600); }
}  // namespace

TEST(Composition, TrackIdentifiersPreferredOrNextFree) {
    auto c = MutableComposition::make();
    EXPECT_EQ(c->addMutableTrack(MediaType::Video, 1)->trackID(), 1);
    EXPECT_EQ(c->addMutableTrack(MediaType::Video, 5)->trackID(), 5);
    EXPECT_EQ(c->addMutableTrack(MediaType::Audio, 5)->trackID(), 6);  // taken
    // With 1, 5 and 6 in use, a track added without a preferred identifier gets 7; video and audio
    // tracks share one set of numbers.
    EXPECT_EQ(c->addMutableTrack(MediaType::Audio)->trackID(), 7);
    EXPECT_EQ(c->compositionTrack(5)->mediaType(), MediaType::Video);
    c->removeTrack(c->compositionTrack(5));
    EXPECT_EQ(c->compositionTrack(5), nullptr);
}

TEST(Composition, InsertAtLaterTimeLeavesEmptyGapAndScalesSpeed) {
    auto c = MutableComposition::make();
    auto t = c->addMutableTrack(MediaType::Video, 1);
    auto src = fakeTrack();
    // Source 2 s to 5 s goes in at 1 s, past the end of the still empty track, so the second
    // before it has to become an empty segment.
    ASSERT_TRUE(t->insertTimeRange(TimeRange::make(s(2), s(3)), src, s(1)).ok());
    // 3 s of media at 1 s, then slow motion x2: it covers 1 s to 7 s.
    t->scaleTimeRange(TimeRange::make(s(1), s(3)), s(6));
    auto segs = t->segments();
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_TRUE(segs[0].empty);
    EXPECT_EQ(segs[0].target, TimeRange::make(Time::zero(), s(1)));
    EXPECT_EQ(segs[1].target, TimeRange::make(s(1), s(6)));
    EXPECT_EQ(segs[1].source, TimeRange::make(s(2), s(3)));
    EXPECT_EQ(c->duration(), s(7));
    // Composition 4 s is 3 s into the scaled segment: source 2 + 1.5 s.
    auto seg = t->segmentForTrackTime(s(4));
    ASSERT_TRUE(seg);
    EXPECT_EQ(seg->sourceTimeForTargetTime(s(4)), s(3.5));
    // A segment's end is exclusive: 7 s is the first time after it, so nothing is found there.
    EXPECT_FALSE(t->segmentForTrackTime(s(7)));
}

TEST(Composition, InsertInsideSplitsAndPushesBack) {
    auto c = MutableComposition::make();
    auto t = c->addMutableTrack(MediaType::Video);
    auto src = fakeTrack();
    ASSERT_TRUE(t->insertTimeRange(TimeRange::make(Time::zero(), s(4)), src, Time::zero()).ok());
    // The insertion at 2 s falls inside the 4 s segment and splits it into source 0 to 2 s and 2
    // to 4 s; the second half then starts at 2 + 1 = 3 s.
    ASSERT_TRUE(t->insertTimeRange(TimeRange::make(s(8), s(1)), src, s(2)).ok());
    auto segs = t->segments();
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].source, TimeRange::make(Time::zero(), s(2)));
    EXPECT_EQ(segs[1].source, TimeRange::make(s(8), s(1)));
    EXPECT_EQ(segs[2].source, TimeRange::make(s(2), s(2)));
    EXPECT_EQ(segs[2].target.start, s(3));
    // Removing the middle second pulls the rest forward.
    t->removeTimeRange(TimeRange::make(s(2), s(1)));
    segs = t->segments();
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[1].target, TimeRange::make(s(2), s(2)));
    EXPECT_EQ(t->timeRange().duration, s(4));
}

TEST(Composition, RejectsBadInsertions) {
    auto c = MutableComposition::make();
    auto t = c->addMutableTrack(MediaType::Video);
    auto src = fakeTrack();
    // Refused in turn: an empty range, a start past the 10 s source, sound for a video track, a
    // null source, and a track that itself belongs to a composition. None of them may leave a
    // segment behind.
    EXPECT_FALSE(t->insertTimeRange(TimeRange::make(s(1), Time::zero()), src, Time::zero()).ok());
    EXPECT_FALSE(t->insertTimeRange(TimeRange::make(s(20), s(1)), src, Time::zero()).ok());
    EXPECT_FALSE(t->insertTimeRange(TimeRange::make(s(0), s(1)), fakeTrack(MediaType::Audio), Time::zero()).ok());
    EXPECT_FALSE(t->insertTimeRange(TimeRange::make(s(0), s(1)), nullptr, Time::zero()).ok());
    auto other = MutableComposition::make()->addMutableTrack(MediaType::Video);
    ASSERT_TRUE(other->insertTimeRange(TimeRange::make(s(0), s(2)), src, Time::zero()).ok());
    EXPECT_FALSE(t->insertTimeRange(TimeRange::make(s(0), s(1)), other, Time::zero()).ok());
    EXPECT_FALSE(t->hasSegments());
    // A range running past the source's end is cut at the end.
    ASSERT_TRUE(t->insertTimeRange(TimeRange::make(s(9), s(3)), src, Time::zero()).ok());
    EXPECT_EQ(t->timeRange().duration, s(1));
}

TEST(Composition, EmptyRangeKeepsSegmentAndCutsAtDuration) {
    auto c = MutableComposition::make();
    auto overlay = c->addMutableTrack(MediaType::Video, 14);
    overlay->insertEmptyTimeRange(TimeRange::make(Time::zero(), s(10)));
    EXPECT_TRUE(overlay->hasSegments());
    EXPECT_EQ(c->duration(), s(10));
    auto music = c->addMutableTrack(MediaType::Audio);
    ASSERT_TRUE(music->insertTimeRange(TimeRange::make(Time::zero(), s(30)), fakeTrack(MediaType::Audio, 30), Time::zero()).ok());
    // The music has made the composition 30 s long, so this range runs from 8 s to 38 s; the part
    // past the end is ignored and no track goes on after 8 s.
    c->removeTimeRange(TimeRange::make(s(8), c->duration()));
    EXPECT_EQ(c->duration(), s(8));
}

TEST(LayerInstruction, ConstantsAndRamps) {
    auto l = VideoCompositionLayerInstruction::make(1);
    EXPECT_EQ(l->opacityAtTime(s(1)), 1.0f);
    l->setOpacity(0.5f, s(1));
    l->setOpacityRamp(0.0f, 1.0f, TimeRange::make(s(2), s(2)));
    // Before the first point the opacity is 1, not the first point's value; a set value then holds
    // until the ramp begins, and the ramp's end value holds after it.
    EXPECT_EQ(l->opacityAtTime(s(0.5)), 1.0f);
    EXPECT_EQ(l->opacityAtTime(s(1.5)), 0.5f);
    EXPECT_FLOAT_EQ(l->opacityAtTime(s(3)), 0.5f);
    EXPECT_EQ(l->opacityAtTime(s(9)), 1.0f);
    // A quarter turn with a shift: x' = 90 - y and y' = x, which puts a 160 x 90 picture into 90 x
    // 160.
    auto rot = foundation::AffineTransform { 0, 1, -1, 0, 90, 0 };
    l->setTransform(rot, Time::zero());
    foundation::AffineTransform start;
    EXPECT_TRUE(l->getTransformRamp(s(5), &start));
    EXPECT_EQ(start, rot);
}

TEST(AudioMixParameters, VolumePointsAndRamps) {
    auto p = AudioMixInputParameters::make(3);
    EXPECT_EQ(p->volumeAtTime(s(1)), 1.0f);
    p->setVolume(0, Time::zero());
    p->setVolumeRamp(0, 1, TimeRange::make(s(1), s(2)));
    p->setVolume(0.25f, s(5));
    EXPECT_EQ(p->volumeAtTime(s(0.5)), 0.0f);
    // Halfway through the ramp from 1 s to 3 s, so 0.5; at 4 s the ramp's end value still holds,
    // until the point at 5 s takes over.
    EXPECT_FLOAT_EQ(p->volumeAtTime(s(2)), 0.5f);
    EXPECT_EQ(p->volumeAtTime(s(4)), 1.0f);
    EXPECT_EQ(p->volumeAtTime(s(6)), 0.25f);
}
