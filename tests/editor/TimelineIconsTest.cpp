// Clip icons on the timeline: placing, tapping, dragging with the edge auto-scroll, removing.
#include "editor/TimelineFixtures.hpp"
#include "model/MNTConstants.hpp"
#include "ui/Clock.hpp"
#include "ui/Ticker.hpp"
#include "ui/UiFixture.hpp"

using namespace timelinetest;
using ui::Rect;

namespace {

// Tests first adjust the project, then call build(), then send touches. The 10 s project scrolls
// over 500 points, and a time t stands at content x 50 t + 190, so text starts at 290 and sound at
// 490.
class TimelineIcons : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        project = projectWithClips({ 4, 6 });
        text = overlaid<MNTTextClip>(2, 1);
        sound = overlaid<MNTSoundClip>(6, 1);
        project->setTextClips({ text });
        project->setSoundFXClips({ sound });
    }
    // Kept out of SetUp so that a test can still change the project's clips before the view reads
    // them. The timeline's top left corner ends up at window point (0, 130).
    void build() {
        screen = ui::View::make(Rect::make(0, 100, 380, 200));
        rootView().addSubview(screen);
        timeline = MNTVideoScrubberView::initWithFrame(Rect::make(0, 30, 380, 100), project);
        timeline->setDelegate(recorder);
        screen->addSubview(timeline);
        sim->advance(0);
    }
    // Screen x of content x with the strip at rest at offset 0; y in the icons' band.
    ui::Point iconPoint(double x) { return { x, 100 + 30 + 70 }; }
    void press(ui::Point p) { window->touchDown(0, p, ui::now()); }
    // Time moves before the pointer does, so successive moves carry different timestamps, a
    // sixtieth of a second apart.
    void moveTo(ui::Point p) {
        sim->advance(1.0 / 60);
        window->touchMove(0, p, ui::now());
    }
    void dragTo(ui::Point from, ui::Point to, int steps) {
        // Counting starts at 1 because the press already happened at the first point; the last
        // step lands on the target. From 290 to 390 in 10 steps the pointer goes to 300, 310 and
        // so on.
        for (int i = 1; i <= steps; ++i)
            moveTo({ from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps });
    }
    void release(ui::Point p) {
        window->touchUp(0, p, ui::now());
        sim->advance(0);
    }
    // One display frame on the manual clock.
    void frame() {
        // The tickers are run by hand, exactly once per call, which is what lets a test count the
        // points and messages of a single frame. A failed assertion here leaves just this helper,
        // not the calling test.
        auto* clock = dynamic_cast<ui::ManualClock*>(&ui::clock());
        ASSERT_TRUE(clock);
        clock->advance(1.0 / 60);
        ui::tickAll();
    }
    // Look the icon up again after a rebuild, since the rows then hold new icon views; an older
    // pointer would show the state of a discarded one.
    std::shared_ptr<MNTScrubberClipIconView> iconOf(const std::shared_ptr<MNTClip>& clip) { return timeline->getClipIconViewWithClip(clip); }

    std::shared_ptr<MNTVideoProject> project;
    std::shared_ptr<MNTTextClip> text;
    std::shared_ptr<MNTSoundClip> sound;
    std::shared_ptr<ui::View> screen;
    std::shared_ptr<MNTVideoScrubberView> timeline;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// In these tests type 3 is the colour of an icon at rest and type 2 that of a selected one.
ui::Color appColor(int t) { return MNTConstants::getAppColorWithType(t).value(); }

}  // namespace

TEST_F(TimelineIcons, IconsStandAtTheirClipsStartTimesInTheirKindsOrder) {
    auto effect = overlaid<MNTVideoEffectClip>(0, 2);
    project->setVideoFXclips({ effect });
    build();
    auto icons = timeline->stripIconViews();
    ASSERT_EQ(icons.size(), 3u);
    // Video effects, then sound effects, then texts: later ones on top.
    EXPECT_EQ(icons[0]->clip(), effect);
    EXPECT_EQ(icons[1]->clip(), sound);
    EXPECT_EQ(icons[2]->clip(), text);
    // Icons are 50 wide and centred on the start time: 2 s is x 290, so the frame begins at 265; 6
    // s is 490, so it begins at 465. They reach from y 42 to 99, which takes in the touch height
    // of 70.
    uitest::expectRectNear(icons[2]->frame(), Rect::make(265, 42, 50, 57));
    uitest::expectRectNear(icons[1]->frame(), Rect::make(465, 42, 50, 57));
    EXPECT_EQ(icons[2]->text(), MNTConstants::getLocalizedString("TEXT"));
    EXPECT_EQ(icons[0]->text(), MNTConstants::getLocalizedString("VFX"));
    EXPECT_EQ(icons[2]->color(), appColor(3));
    EXPECT_EQ(icons[2]->borderWidth(), 1);
}

TEST_F(TimelineIcons, DraggingATextIconReportsItsTimesAndNoScrubbing) {
    build();
    auto icon = iconOf(text);
    ASSERT_TRUE(icon);
    press(iconPoint(290));
    // The pointer ends past the right edge at 380, but the ten moves last only a sixth of a
    // second. The strip needs about a second at the edge before it moves, so the offset stays 0
    // and 100 points mean exactly 2 s more.
    dragTo(iconPoint(290), iconPoint(390), 10);
    release(iconPoint(390));
    ASSERT_EQ(recorder->named("dragBegan").size(), 1u);
    EXPECT_EQ(recorder->named("dragBegan")[0].clip, text);
    EXPECT_FALSE(recorder->named("dragged").empty());
    ASSERT_EQ(recorder->named("dragEnded").size(), 1u);
    // The end time follows from the icon's centre: (390 - 190) / 50 = 4 s.
    EXPECT_NEAR(recorder->named("dragEnded")[0].seconds, 4.0, 1e-9);
    EXPECT_TRUE(recorder->named("scrubbed").empty());
    EXPECT_FALSE(timeline->activeClipIconView());
    // The rows are rebuilt: the icon stands again at its clip's start time.
    EXPECT_DOUBLE_EQ(iconOf(text)->center().x, 290);
}

TEST_F(TimelineIcons, HeldNearTheRightEdgeTheStripSpeedsUpEverySecondAndStopsInTheMiddle) {
    build();
    press(iconPoint(290));
    // The six moves bring the pointer near the edge, and from here on it stays still. All further
    // motion comes from the frames alone.
    dragTo(iconPoint(290), iconPoint(350), 6);
    ASSERT_TRUE(timeline->activeClipIconView());
    recorder->messages.clear();
    auto* strip = timeline->videoFramesScrollView();
    std::vector<double> steps;
    for (int f = 0; f < 150; ++f) {
        // Offset and message count are read before each frame, so each frame is checked by itself:
        // one drag message per frame, even while the strip is still at rest.
        double before = strip->contentOffset().x;
        size_t dragged = recorder->named("dragged").size();
        frame();
        steps.push_back(strip->contentOffset().x - before);
        EXPECT_EQ(recorder->named("dragged").size(), dragged + 1) << f;
    }
    // Sixty frames make a second, and the speed rises by one point a frame with each second: 0,
    // then 1, then 2. The frames around 60 and 120 are left unchecked so that the exact frame of
    // the change does not matter.
    for (int f = 0; f < 58; ++f)
        EXPECT_EQ(steps[f], 0) << f;
    for (int f = 62; f < 118; ++f)
        EXPECT_EQ(steps[f], 1) << f;
    for (int f = 122; f < 150; ++f)
        EXPECT_EQ(steps[f], 2) << f;
    // The icon moved with the strip.
    EXPECT_NEAR(timeline->activeClipIconView()->center().x, 350 + strip->contentOffset().x, 1e-6);
    EXPECT_TRUE(recorder->named("scrubbed").empty());
    // Back in the middle: the auto-scroll stops at once.
    moveTo(iconPoint(190));
    double at = strip->contentOffset().x;
    for (int f = 0; f < 30; ++f)
        frame();
    EXPECT_EQ(strip->contentOffset().x, at);
    release(iconPoint(190));
    EXPECT_EQ(recorder->named("dragEnded").size(), 1u);
    // No more frames once the drag ended.
    size_t dragged = recorder->named("dragged").size();
    frame();
    // The drag's end has to stop the ticking as well, or an idle timeline would go on sending drag
    // messages.
    EXPECT_EQ(recorder->named("dragged").size(), dragged);
}

TEST_F(TimelineIcons, AutoScrollHoldsTheIconAtTheEndOfTheRange) {
    // This takes the place of the fixture's text clip, which then has no icon in this test.
    project->setTextClips({ overlaid<MNTTextClip>(9, 1) });
    build();
    // Setting the time scrolls the strip to its far end, offset 500, and reports scrubbing, hence
    // the clear that follows.
    timeline->setCurrentTime(sec(10));
    recorder->messages.clear();
    // The icon at 9 s stands at content 640, on screen at 640 - 500 = 140.
    press(iconPoint(140));
    dragTo(iconPoint(140), iconPoint(370), 10);
    // Two hundred frames are more than three seconds, long enough for the auto-scroll to have sped
    // up several times if nothing held it.
    for (int f = 0; f < 200; ++f)
        frame();
    auto icon = timeline->activeClipIconView();
    ASSERT_TRUE(icon);
    // The pointer at 370 would put the icon at content x 870. It is held at 50 * 10 + 190 = 690,
    // the end of the project, and the strip stays at 500.
    EXPECT_DOUBLE_EQ(icon->center().x, 690);
    EXPECT_DOUBLE_EQ(timeline->videoFramesScrollView()->contentOffset().x, 500);
    release(iconPoint(370));
    EXPECT_NEAR(recorder->named("dragEnded").back().seconds, 10, 1e-9);
}

TEST_F(TimelineIcons, TappingSelectsAndReportsATextIconButNotAMusicIcon) {
    auto music = overlaid<MNTMusicClip>(1, 3);
    project->setMusicClips({ music });
    build();
    // A tap beside the centre still counts, as the icon covers 265 to 315.
    sim->tap(iconPoint(300));
    auto icon = iconOf(text);
    ASSERT_EQ(recorder->named("tapped").size(), 1u);
    EXPECT_EQ(recorder->named("tapped")[0].clip, text);
    EXPECT_EQ(icon->color(), appColor(2));
    EXPECT_EQ(icon->borderWidth(), 2);
    EXPECT_EQ(iconOf(sound)->color(), appColor(3));
    EXPECT_EQ(timeline->lastSelectedClipIconView(), icon);
    // The music icon at 1 s (x 240) in the first music row (y 50 to 80).
    recorder->messages.clear();
    // Selecting a music icon works without a message, so the selection has to be read from the
    // timeline itself.
    sim->tap({ 230, 100 + 30 + 60 });
    EXPECT_TRUE(recorder->named("tapped").empty());
    auto musicIcon = timeline->lastSelectedClipIconView();
    ASSERT_TRUE(musicIcon);
    EXPECT_EQ(musicIcon->clip(), music);
    EXPECT_EQ(musicIcon->color(), appColor(2));
    // The strip's icons were deselected.
    EXPECT_EQ(iconOf(text)->color(), appColor(3));
}

TEST_F(TimelineIcons, TheIconAddedLastIsOnTopAndTakesTheTap) {
    // Same start and length as the first text, so the two frames coincide and only their order
    // decides which one gets the tap.
    auto second = overlaid<MNTTextClip>(2, 1);
    project->setTextClips({ text, second });
    build();
    sim->tap(iconPoint(290));
    ASSERT_EQ(recorder->named("tapped").size(), 1u);
    EXPECT_EQ(recorder->named("tapped")[0].clip, second);
}

TEST_F(TimelineIcons, APanMovesTheIconUnderThePointerEvenAfterTapCyclingWasReset) {
    build();
    // Another icon was selected last, then the cycle was reset.
    sim->tap(iconPoint(490));
    timeline->resetTapCycling();
    auto icon = iconOf(text);
    press(iconPoint(290));
    // The pan goes left by 30 points, to 1.4 s. It has to pick its icon by the pointer and select
    // it, and leave the sound icon where it was.
    dragTo(iconPoint(290), iconPoint(260), 6);
    EXPECT_DOUBLE_EQ(icon->center().x, 260);
    EXPECT_EQ(timeline->lastSelectedClipIconView(), icon);
    EXPECT_EQ(icon->color(), appColor(2));
    EXPECT_DOUBLE_EQ(iconOf(sound)->center().x, 490);
    release(iconPoint(260));
    EXPECT_EQ(recorder->named("dragEnded").back().clip, text);
}

TEST_F(TimelineIcons, RemovingAnIconCollapsesTheOthersInAFifthOfASecond) {
    build();
    auto icon = iconOf(text);
    Rect f = icon->frame();
    // The icon is pushed down to y 80 first; at its normal place of 42 there would be no way to
    // travel and nothing to see midway.
    f.origin.y = 80;
    icon->setFrame(f);
    timeline->removeClipIconWithClipID(sound->clipID());
    EXPECT_FALSE(iconOf(sound));
    // The frame takes its final value at once, while the presentation frame runs the animation.
    // Code that reads the frame during the collapse therefore sees the end position.
    EXPECT_EQ(icon->frame().origin.y, 42);
    sim->advance(0.1);
    double midway = icon->presentationFrame().origin.y;
    EXPECT_GT(midway, 42.5);
    EXPECT_LT(midway, 79.5);
    // Together with the 0.1 s before, this makes 0.21 s, just past the end of the 0.2 s animation.
    sim->advance(0.11);
    EXPECT_NEAR(icon->presentationFrame().origin.y, 42, 1e-6);
}

TEST_F(TimelineIcons, OpacityAndMovingBackFindIconsByClip) {
    build();
    auto icon = iconOf(text);
    timeline->setOpacity(0.5, text);
    EXPECT_EQ(icon->alpha(), 0.5);
    icon->setCenter({ 400, icon->center().y });
    // Moving back restores the opacity too, so the 0.5 set above becomes 1 again.
    timeline->moveClipIconToItsOriginalStartTimePosition(text);
    EXPECT_DOUBLE_EQ(icon->center().x, 290);
    EXPECT_EQ(icon->alpha(), 1);
    // Nothing is found for a clip without an icon.
    timeline->setOpacity(0.2, overlaid<MNTTextClip>(1, 1));
    EXPECT_EQ(icon->alpha(), 1);
}

TEST_F(TimelineIcons, BelowTheStripSuccessiveTapsCycleThroughOverlappingIcons) {
    auto second = overlaid<MNTTextClip>(2, 1);
    project->setTextClips({ text, second });
    build();
    // Both icons hang below the strip's 100 points, where the timeline routes touches itself.
    for (auto& clip : { text, second }) {
        auto icon = iconOf(clip);
        Rect f = icon->frame();
        // At y 80 with a height of 57 the icons reach down to 137, so the tap at 125 is below the
        // strip but still on both of them.
        f.origin.y = 80;
        icon->setFrame(f);
    }
    ui::Point below { 290, 100 + 30 + 125 };
    sim->tap(below);
    ASSERT_EQ(recorder->named("tapped").size(), 1u);
    EXPECT_EQ(recorder->named("tapped")[0].clip, second);
    // The pause keeps the two taps apart in time. The first tap took the upper icon, the second
    // has to reach the one beneath it.
    sim->advance(0.5);
    sim->tap(below);
    ASSERT_EQ(recorder->named("tapped").size(), 2u);
    EXPECT_EQ(recorder->named("tapped")[1].clip, text);
    // Nothing under the point: the touch goes to the views behind.
    EXPECT_EQ(timeline->hitTest(timeline->convertPointFrom({ 100, 100 + 30 + 125 }, nullptr), nullptr), nullptr);
}
