// The timeline strip: geometry at 50 points a second, the time mapping and scrubbing reports,
// thumbnail places, playhead heights and length markers.
#include <cmath>

#include "editor/MNTScrubberThumbnails.hpp"
#include "editor/TimelineFixtures.hpp"
#include "ui/Clock.hpp"
#include "ui/UiFixture.hpp"

using namespace timelinetest;
using ui::Rect;

namespace {

// Positions follow from the width of 380: the playhead stands in the middle at 190, and time t
// sits at content x 50 t + 190, which the strip's offset 50 t brings under the playhead.
class Timeline : public HeadlessTest {
protected:
    // The timeline 380 wide inside a screen area of the same width.
    std::shared_ptr<MNTVideoScrubberView> make(const std::shared_ptr<MNTVideoProject>& project) {
        // A second call in one test adds another area at the same place and lets `screen` point to
        // it; the former one is not removed from the root view. Reports from both go to the same
        // recorder.
        screen = ui::View::make(Rect::make(0, 100, 380, 200));
        rootView().addSubview(screen);
        auto t = MNTVideoScrubberView::initWithFrame(Rect::make(0, 30, 380, 100), project);
        t->setDelegate(recorder);
        screen->addSubview(t);
        sim->advance(0);
        return t;
    }
    // A point of the strip's row area in window coordinates (x on screen).
    ui::Point onStrip(double x, double y = 25) { return { x, 100 + 30 + y }; }
    void press(ui::Point p) { window->touchDown(0, p, ui::now()); }
    // The clock runs on before the move, so that the pointer has a speed and no two moves share a
    // timestamp.
    void moveTo(ui::Point p) {
        sim->advance(1.0 / 60);
        window->touchMove(0, p, ui::now());
    }
    void release(ui::Point p) {
        window->touchUp(0, p, ui::now());
        sim->advance(0);
    }

    std::shared_ptr<ui::View> screen;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

}  // namespace

TEST_F(Timeline, LaysOutClipsAtFiftyPointsASecondAroundTheMiddle) {
    auto t = make(projectWithClips({ 4, 6 }));
    // Half a width of blank space on either side lets both the first and the last moment reach the
    // playhead: 10 * 50 + 380 = 880.
    EXPECT_DOUBLE_EQ(t->contentWidth(), 880);
    EXPECT_DOUBLE_EQ(t->videoFramesScrollView()->contentSize().width, 880);
    EXPECT_DOUBLE_EQ(t->totalLength(), 10);
    auto blocks = t->blockViews();
    ASSERT_EQ(blocks.size(), 2u);
    uitest::expectRectNear(blocks[0]->frame(), Rect::make(190, 0, 200, 50));
    uitest::expectRectNear(blocks[1]->frame(), Rect::make(390, 0, 300, 50));
    EXPECT_EQ(blocks[1]->tag(), 11);
    // The table covers the left margin and the clips, 190 + 500 = 690, without the margin on the
    // right.
    uitest::expectRectNear(t->tableView()->frame(), Rect::make(0, 0, 690, 100));
    uitest::expectRectNear(t->lineView()->frame(), Rect::make(188, -15, 2, 65));
    uitest::expectRectNear(t->timeLabel()->frame(), Rect::make(170, -20, 40, 20));
    EXPECT_EQ(t->timeLabel()->text(), "0.0");
    // R = 500: x = 50 t + W/2 and back.
    EXPECT_DOUBLE_EQ(t->getPositionOfScrollViewAtTime(2), 290);
    EXPECT_DOUBLE_EQ(t->getTimeOfClipAtPosition(390).seconds(), 4);
    // A new width moves the playhead and the label and rebuilds the row around the new middle.
    t->setFrame(Rect::make(0, 30, 300, 100));
    // The new middle is 150. The line keeps its 2 points to the left of it and the label its 20,
    // and the second block starts at 150 + 200 = 350.
    EXPECT_DOUBLE_EQ(t->lineView()->frame().minX(), 148);
    EXPECT_DOUBLE_EQ(t->timeLabel()->frame().minX(), 130);
    EXPECT_DOUBLE_EQ(t->contentWidth(), 800);
    EXPECT_DOUBLE_EQ(t->blockViews()[1]->frame().minX(), 350);
}

TEST_F(Timeline, SetTimeMovesTheStripAndAPointerDragReportsTheTimeUnderThePlayhead) {
    auto t = make(projectWithClips({ 4, 6 }));
    // Setting the time from code also produces a scrubbing report, so the list is cleared before
    // the drag is judged.
    t->setCurrentTime(sec(5));
    EXPECT_DOUBLE_EQ(t->videoFramesScrollView()->contentOffset().x, 250);
    ASSERT_FALSE(recorder->named("scrubbed").empty());
    EXPECT_DOUBLE_EQ(recorder->named("scrubbed").back().seconds, 5);
    recorder->messages.clear();
    press(onStrip(300));
    for (int i = 1; i <= 10; ++i)
        moveTo(onStrip(300 - 10 * i));
    // The pointer stays down and still for a moment. It went 100 points to the left, so the offset
    // grows from 250 to 350, which is 7 s.
    sim->advance(0.2);
    EXPECT_NEAR(t->videoFramesScrollView()->contentOffset().x, 350, 1e-6);
    ASSERT_FALSE(recorder->named("scrubbed").empty());
    EXPECT_DOUBLE_EQ(recorder->named("scrubbed").back().seconds, 7.0);
    EXPECT_EQ(recorder->named("beganDragging").size(), 1u);
    release(onStrip(200));
    EXPECT_EQ(recorder->named("endedDragging").size(), 1u);
}

TEST_F(Timeline, TheWheelAndShiftWheelScrollSideways) {
    auto t = make(projectWithClips({ 4, 6 }));
    // A wheel step moves 40 points: 0.8 s.
    sim->wheel(onStrip(200), 0, -1);
    EXPECT_DOUBLE_EQ(t->videoFramesScrollView()->contentOffset().x, 40);
    ASSERT_FALSE(recorder->named("scrubbed").empty());
    EXPECT_DOUBLE_EQ(recorder->named("scrubbed").back().seconds, 0.8);
    // With shift held, a step of the opposite sign moves the strip forward by the same 40 points,
    // from 40 to 80.
    sim->wheel(onStrip(200), 0, 1, ui::ModifierShift);
    EXPECT_DOUBLE_EQ(t->videoFramesScrollView()->contentOffset().x, 80);
    sim->advance(0.5);
}

TEST_F(Timeline, ScrubbedTimesAreClampedAndMoveInStepsOfAFiftiethOfASecond) {
    auto t = make(projectWithClips({ 4, 6 }));
    auto* strip = t->videoFramesScrollView();
    // Offsets are cut to whole points, not rounded: 250.7 counts as 250 and gives 5.0 s, 251.2
    // counts as 251 and gives 5.02 s. Offsets outside 0 to 500, as in a bounce past the ends, give
    // the nearest end.
    struct Case {
        double offset, seconds;
    } cases[] = { { -30, 0 }, { 0, 0 }, { 250.7, 5.0 }, { 251.2, 5.02 }, { 500, 10 }, { 540, 10 } };
    for (auto c : cases) {
        strip->setContentOffset({ c.offset, 0 });
        EXPECT_NEAR(t->currentTime().seconds(), c.seconds, 1e-9) << c.offset;
    }
}

TEST_F(Timeline, ATinyOrEmptyProjectScrubsToZeroWithoutDividingByZero) {
    // 0.01 s of project is half a point of range: nothing to scrub.
    auto tiny = make(projectWithClips({ 0.01 }));
    // The offset lies inside the half point of range, and the time still has to come out as 0, not
    // as some fraction of the tiny project.
    tiny->videoFramesScrollView()->setContentOffset({ 0.3, 0 });
    EXPECT_EQ(tiny->currentTime().seconds(), 0);

    auto empty = make(projectWithClips({}));
    // With no clips the range is 0, so any time, in or out of the project, has to leave the strip
    // at offset 0.
    for (double s : { 0.0, 3.0, -1.0 }) {
        empty->setCurrentTime(sec(s));
        EXPECT_EQ(empty->videoFramesScrollView()->contentOffset().x, 0);
    }
    EXPECT_TRUE(empty->blockViews().empty());

    // A track emptied by an edit leaves nothing to scroll.
    auto project = projectWithClips({ 4, 6 });
    auto t = make(project);
    // The strip stands at offset 300 when the clips go away, so the update has to bring it back
    // into a range that is now empty.
    t->setCurrentTime(sec(6));
    project->setVideoClips({});
    t->updateWithReloadingVideoFrames(true);
    t->setCurrentTime(sec(6));
    EXPECT_TRUE(t->blockViews().empty());
    EXPECT_EQ(t->videoFramesScrollView()->contentOffset().x, 0);
    // Only the two margins of 190 are left.
    EXPECT_DOUBLE_EQ(t->contentWidth(), 380);
}

TEST(TimelineThumbnailPlaces, OnePictureEveryTwoSecondsOfTheClipsOwnTimeline) {
    // Places come every 100 points, as long as they start before the clip's end: 5 s gives 0, 2
    // and 4 s, but 4 s gives just 0 and 2. A clip shorter than 2 s still gets one, an empty clip
    // none. The source time is the trim start plus the track time divided by the factor, so with
    // factor 2 and trim start 1 the place at x 100 shows 1 + 2 / 2 = 2 s.
    struct Case {
        double length, trimStart, factor;
        std::vector<double> xs, sources;
    } cases[] = {
        { 5, 0, 1, { 0, 100, 200 }, { 0, 2, 4 } },
        { 1, 0, 1, { 0 }, { 0 } },
        { 0.4, 0, 1, { 0 }, { 0 } },
        { 0, 0, 1, {}, {} },
        { 4, 0, 1, { 0, 100 }, { 0, 2 } },
        // Trimmed: the places start at the trim start.
        { 3, 1.5, 1, { 0, 100 }, { 1.5, 3.5 } },
        // Slowed to half speed: 3 s of media plays for 6 s; each place shows what plays there.
        { 3, 1, 2, { 0, 100, 200 }, { 1, 2, 3 } },
        // Twice as fast: 6 s of media in 3 s.
        { 6, 0, 0.5, { 0, 100 }, { 0, 4 } },
    };
    for (auto& c : cases) {
        auto clip = videoClip(c.length, 0, c.trimStart, c.factor);
        auto places = MNTScrubberThumbnails::placesForClip(*clip);
        // The sizes have to match before the loop, which uses one index for both lists.
        ASSERT_EQ(places.size(), c.xs.size()) << c.length << " " << c.factor;
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_DOUBLE_EQ(places[i].x, c.xs[i]);
            EXPECT_NEAR(places[i].sourceTime.seconds(), c.sources[i], 1e-9);
        }
    }
}

TEST_F(Timeline, PlayheadGrowsWithTheMusicRows) {
    auto project = projectWithClips({ 10 });
    auto t = make(project);
    // Indexed by the number of music clips. Measured from the top at -15 seen in the layout test,
    // the line's foot is at 50, 80, 95 and 100, so it stops at the timeline's own height although
    // a third row would reach 140.
    const double heights[] = { 65, 95, 110, 115 };
    std::vector<std::shared_ptr<MNTMusicClip>> music;
    for (int n = 0; n <= 3; ++n) {
        project->setMusicClips(music);
        t->updateWithReloadingVideoFrames(false);
        EXPECT_EQ(t->lineView()->frame().size.height, heights[n]) << n;
        // The first row is the clip strip itself, so there is one row more than there are music
        // clips.
        EXPECT_EQ(t->tableView()->numberOfItems(0), n + 1);
        // Added after the checks, so that pass n sees exactly n music clips, beginning with none.
        music.push_back(overlaid<MNTMusicClip>(n, 4));
    }
    project->setMusicClips({});
    t->updateWithReloadingVideoFrames(false);
    EXPECT_EQ(t->lineView()->frame().size.height, 65);
}

TEST_F(Timeline, LengthMarkersStandAtTenAndSixtySeconds) {
    // The limits are inclusive: exactly 10 s already shows the first marker and exactly 60 s the
    // second, while 9.9 s shows neither.
    struct Case {
        double length;
        bool ten, sixty;
    } cases[] = { { 9.9, false, false }, { 10, true, false }, { 59, true, false }, { 60, true, true } };
    for (auto c : cases) {
        auto t = make(projectWithClips({ c.length }));
        auto* ten = t->snapchatMarkerLineView();
        auto* sixty = t->instagramMarkerLineView();
        // Both marker views exist at any length; what changes is whether they are attached to a
        // parent. That is why the size below can be checked even for the shortest project.
        EXPECT_EQ(ten->superview() != nullptr, c.ten) << c.length;
        EXPECT_EQ(sixty->superview() != nullptr, c.sixty) << c.length;
        if (c.ten) {
            EXPECT_DOUBLE_EQ(ten->center().x, 10 * 50 + 190);
        }
        if (c.sixty) {
            EXPECT_DOUBLE_EQ(sixty->center().x, 60 * 50 + 190);
        }
        EXPECT_EQ(ten->frame().size, (ui::Size { 18, 71 }));
    }
}

TEST_F(Timeline, RebuildWithoutReloadKeepsBlocksButRemakesIcons) {
    auto project = projectWithClips({ 4, 6 });
    project->setTextClips({ overlaid<MNTTextClip>(2, 1) });
    auto t = make(project);
    auto blocks = t->blockViews();
    auto icons = t->stripIconViews();
    ASSERT_EQ(icons.size(), 1u);
    // Passing false is the cheap update: the block views stay the same objects, while the icons
    // are made anew. An icon held from before no longer belongs to the timeline afterwards.
    t->updateWithReloadingVideoFrames(false);
    EXPECT_EQ(t->blockViews(), blocks);
    ASSERT_EQ(t->stripIconViews().size(), 1u);
    EXPECT_NE(t->stripIconViews()[0], icons[0]);
    t->updateWithReloadingVideoFrames(true);
    EXPECT_NE(t->blockViews()[0], blocks[0]);
}

TEST_F(Timeline, AnHourOfClipsShowsOnlyTheBlocksNearTheVisibleRange) {
    // 1800 clips of 2 s make 3600 s, or 180000 points. A block is 100 wide, so about five fit on
    // screen, and the limit of 25 leaves some room on either side.
    auto t = make(projectWithClips(std::vector<double>(1800, 2.0)));
    EXPECT_DOUBLE_EQ(t->contentWidth(), 180000 + 380);
    // Each clip has a block view even when it is out of sight, and only the hidden flag differs.
    // The indices come out in rising order, so front() is the leftmost block shown.
    auto shown = [&] {
        std::vector<int> out;
        auto blocks = t->blockViews();
        for (size_t i = 0; i < blocks.size(); ++i)
            if (!blocks[i]->isHidden())
                out.push_back(static_cast<int>(i));
        return out;
    };
    auto near = shown();
    ASSERT_FALSE(near.empty());
    EXPECT_EQ(near.front(), 0);
    EXPECT_LE(near.size(), 25u);
    // At 1800 s the offset is 90000, and the clip with index 900 starts there, 900 * 2 s.
    t->setCurrentTime(sec(1800));
    near = shown();
    ASSERT_FALSE(near.empty());
    EXPECT_LE(near.size(), 25u);
    // The clip under the playhead (index 900) is drawn, the first one no longer.
    EXPECT_NE(std::find(near.begin(), near.end(), 900), near.end());
    EXPECT_TRUE(t->blockViews()[0]->isHidden());
}

TEST_F(Timeline, SelectingByClipMarksOnlyATransitionBlock) {
    auto project = projectWithClips({ 4, 6 });
    // The fade runs from 3.5 s to the cut at 4 s, so its block starts at 3.5 * 50 + 190 = 365 and
    // its 25 points lie over the end of the first clip.
    auto fade = transition(3.5, 0.5);
    project->setTransitionClips({ { "0", fade } });
    auto t = make(project);
    auto blocks = t->blockViews();
    ASSERT_EQ(blocks.size(), 3u);
    // The transition's block comes after those of the main track, so it has index 2 although it
    // starts before the second clip.
    auto& fadeBlock = blocks[2];
    EXPECT_EQ(fadeBlock->assetClip(), fade);
    uitest::expectRectNear(fadeBlock->frame(), Rect::make(365, 0, 25, 50));
    EXPECT_FALSE(fadeBlock->isUserInteractionEnabled());
    t->makeClipBlockViewWithClip(fade, true);
    EXPECT_TRUE(fadeBlock->selected());
    EXPECT_EQ(fadeBlock->borderWidth(), 2);
    EXPECT_EQ(t->selectedBlockView(), fadeBlock);
    auto picture = draw::Image::filled(4, 4, ui::Color::white());
    // The picture goes to whichever block is selected, so the selection has to be made first.
    t->setSelectedClipBlockViewImage(picture);
    EXPECT_EQ(fadeBlock->image(), picture);
    // A main-track clip is never marked this way.
    t->makeClipBlockViewWithClip(project->videoClips()[0], true);
    EXPECT_FALSE(blocks[0]->selected());
    EXPECT_FALSE(fadeBlock->selected());
    t->deselectAllClipBlockViews();
    EXPECT_FALSE(t->selectedBlockView());
}

TEST_F(Timeline, TappingABlockOrAMusicRowReportsItsClip) {
    auto project = projectWithClips({ 4, 6 });
    // The second clip starts earlier than the first, which shows that rows follow the order in the
    // project and not the start times.
    auto m1 = overlaid<MNTMusicClip>(1, 3), m2 = overlaid<MNTMusicClip>(0, 8);
    project->setMusicClips({ m1, m2 });
    auto t = make(project);
    // The second block (x 390 in the content, on screen at 390 with offset 0 is off the
    // right edge: scroll to 4 s so it starts under the playhead).
    t->setCurrentTime(sec(4));
    recorder->messages.clear();
    // With the strip at offset 200, screen x 250 is content x 450, inside the second block's 390
    // to 690.
    sim->tap(onStrip(250, 25));
    ASSERT_EQ(recorder->named("selectedVideo").size(), 1u);
    EXPECT_EQ(recorder->named("selectedVideo")[0].clip, project->videoClips()[1]);
    EXPECT_TRUE(t->blockViews()[1]->selected());
    EXPECT_FALSE(t->blockViews()[0]->selected());
    // Music row 2 (y 80 to 110), away from its icon.
    sim->tap(onStrip(300, 95));
    ASSERT_EQ(recorder->named("tapped").size(), 1u);
    EXPECT_EQ(recorder->named("tapped")[0].clip, m2);
}

TEST_F(Timeline, MusicBarsComeFromTheClipAndStayOnRebuild) {
    auto project = projectWithClips({ 10 });
    auto music = overlaid<MNTMusicClip>(1, 4);
    project->setMusicClips({ music });
    auto t = make(project);
    // The cast gives null both for a missing view and for one of another type, so it is checked
    // before use.
    auto* wave = dynamic_cast<MNTMusicWaveformView*>(window->viewWithTestId("timeline.waveform"));
    ASSERT_TRUE(wave);
    // 4 s = 200 points: 200 / 6 - 1 = 32.3, so 33 bars from x0 = 50 + 190.
    EXPECT_EQ(wave->barCount(), 33);
    EXPECT_DOUBLE_EQ(wave->frame().minX(), 240);
    std::vector<ui::Rect> bars;
    for (int k = 0; k < wave->barCount(); ++k) {
        ui::Rect r = wave->barRect(k);
        EXPECT_DOUBLE_EQ(r.minX(), 6.0 * k);
        EXPECT_GE(r.size.height, 5);
        EXPECT_LE(r.size.height, 19);
        // Bars are centred by height and set on whole points: a height of 5 gives y 17, a height
        // of 19 gives y 10.
        EXPECT_DOUBLE_EQ(r.minY(), std::floor((35 - (r.size.height - 5)) / 2));
        bars.push_back(r);
    }
    // The bars were copied beforehand because a full rebuild may replace the waveform view. Equal
    // bars afterwards mean that the heights depend on the clip and are not drawn afresh for each
    // view.
    t->updateWithReloadingVideoFrames(true);
    auto* again = dynamic_cast<MNTMusicWaveformView*>(window->viewWithTestId("timeline.waveform"));
    ASSERT_TRUE(again);
    for (int k = 0; k < again->barCount(); ++k)
        EXPECT_EQ(again->barRect(k), bars[static_cast<size_t>(k)]);
}
