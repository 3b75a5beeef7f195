// The trimmer on generated movies, headless on the manual clock.
#include "TrimmerFixture.hpp"

using namespace trimtest;
using foundation::Time;

namespace {

// Turns times into whole 600ths as text, so that a failed comparison prints readable lists.
std::vector<std::string> timesOf(const std::vector<Time>& times) {
    std::vector<std::string> out;
    for (auto& t : times)
        out.push_back(t600(t));
    return out;
}

// Lists the thumbnails that stand in the strip now, whereas requestedThumbTimes keeps what was
// asked for, including images since dropped.
std::vector<std::string> shownTimes(const MNTVideoTrimmer& trimmer) {
    std::vector<std::string> out;
    for (auto& [t, v] : trimmer.thumbnailViews())
        out.push_back(t600(t));
    return out;
}

}  // namespace

// At 275 points for 10 s a second is 27.5 points wide, so thumbnails 55 points apart are 2 s
// apart, or 1200 units.
TEST_F(TrimmerTest, ATenSecondStripShowsFiveThumbnailsEveryTwoSeconds) {
    auto trimmer = makeTrimmer(10);
    EXPECT_EQ(recorder->loaded, 1);
    EXPECT_EQ(trimmer->mode(), 1);
    EXPECT_EQ(trimmer->trimStartTime(), Time::zero());
    EXPECT_EQ(trimmer->trimEndTime(), sec(10));
    // Images arrive through the main loop, so it has to run before the views are looked at.
    settleThumbnails();
    auto views = trimmer->thumbnailViews();
    ASSERT_EQ(views.size(), 5u);
    // Each picture is 60 wide but the next begins after 55, so neighbours overlap by 5 points.
    const double xs[] = { 0, 55, 110, 165, 220 };
    for (size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i].first, Time::make(1200 * int64_t(i), 600));
        uitest::expectRectNear(views[i].second->frame(), ui::Rect::make(xs[i], 0, 60, 60));
        ASSERT_TRUE(views[i].second->image());
        // At most 100 x 100 pixels, shape kept.
        EXPECT_LE(views[i].second->image()->pixelWidth(), 100);
    }
    // The last thumbnail reaches 220 + 60 = 280, 5 points past the strip, so the container has to
    // clip it.
    EXPECT_TRUE(trimmer->videoFramesContainerView()->clipsToBounds());
    // The knobs stand outside the marked range.
    EXPECT_DOUBLE_EQ(trimmer->trimStartKnobView()->frame().maxX(), 0);
    EXPECT_DOUBLE_EQ(trimmer->trimEndKnobView()->frame().minX(), 275);
}

// Walks through cut, split and back to trim on one trimmer, to show that each mode sets its own
// marks and that split mode's changes to the knobs are undone.
TEST_F(TrimmerTest, ModesSetTheirMarksAndShowTheirExtras) {
    auto trimmer = makeTrimmer(10);
    trimmer->setMode(2);
    EXPECT_EQ(trimmer->trimStartTime(), foundation::multiplyByFloat64(sec(10), 0.33));
    EXPECT_EQ(trimmer->trimEndTime(), foundation::multiplyByFloat64(sec(10), 0.66));
    EXPECT_FALSE(trimmer->trimAreaInstructionLabel()->isHidden());
    EXPECT_TRUE(trimmer->splitKnobView()->isHidden());
    // The label fills the area to be cut: 0.33 of 275 is 90.75, both as its left edge and as its
    // width.
    uitest::expectRectNear(trimmer->trimAreaInstructionLabel()->frame(), ui::Rect::make(275 * 0.33, 0, 275 * 0.33, 60), 0.5);

    trimmer->setMode(3);
    EXPECT_EQ(trimmer->splitTime(), sec(5));
    EXPECT_FALSE(trimmer->splitKnobView()->isHidden());
    // In split mode the trim knobs lose their picture and their touches, so they cannot be dragged
    // by mistake in place of the split knob.
    EXPECT_FALSE(trimmer->trimStartKnobView()->isUserInteractionEnabled());
    EXPECT_TRUE(trimmer->trimStartKnobView()->knobImageView()->isHidden());
    EXPECT_FALSE(trimmer->splitFirstPartButton()->isHidden());
    // The split at 5 s stands at 137.5, and the two buttons keep 15 points away on either side, at
    // 122.5 and 152.5.
    EXPECT_DOUBLE_EQ(trimmer->splitFirstPartButton()->frame().maxX(), 137.5 - 15);
    EXPECT_DOUBLE_EQ(trimmer->splitSecondPartButton()->frame().minX(), 137.5 + 15);

    // Choosing a part reports the unchanged split time, 5 * 600 = 3000, together with the part, so
    // the screen can switch its preview.
    ASSERT_TRUE(sim->tapView(trimmer->splitSecondPartButton()));
    EXPECT_EQ(recorder->events, std::vector<std::string>({ "split 3000 second" }));
    EXPECT_FALSE(trimmer->selectedFirstPartToPreviewSplit());

    trimmer->setMode(1);
    EXPECT_EQ(trimmer->trimStartTime(), Time::zero());
    EXPECT_EQ(trimmer->trimEndTime(), sec(10));
    EXPECT_TRUE(trimmer->trimStartKnobView()->isUserInteractionEnabled());
    EXPECT_FALSE(trimmer->trimStartKnobView()->knobImageView()->isHidden());
    // The part choice survives a mode change.
    EXPECT_FALSE(trimmer->selectedFirstPartToPreviewSplit());
}

// Knob centres in the strip (275 wide, 10 s: 27.5 points a second) and what the trim mode reports.
TEST_F(TrimmerTest, TrimDragsReportLiveAndKeepTheLimits) {
    auto trimmer = makeTrimmer(10);
    struct Case {
        const char* what;
        bool startKnob;
        std::vector<double> centres;
        std::string startAfter, endAfter;
        std::vector<std::string> events;
    };
    // A start knob's time is its centre plus 15, divided by 27.5: the centre 40 gives 2 s, or
    // 1200. An end knob's is its centre minus 15: 180 gives 6 s, or 3600. The end put at 20 would
    // come to about 0.18 s, so it stops 0.5 s after the start, at 300.
    const Case cases[] = {
        // Back to a centre of exactly -15 computes 0, which sends nothing; further left sends 0.
        { "start to -15", true, { 27.5 * 2 - 15, -15 }, "0", "6000", { "start 1200" } },
        { "start past the end", true, { 27.5 * 2 - 15, -31 }, "0", "6000", { "start 1200", "start 0" } },
        // Too close to the end knob: put at the end minus 0.5 s.
        { "start onto the end", true, { 270 }, "5700", "6000", { "start 5700" } },
        { "end past the strip", false, { 27.5 * 6 + 15, 291 }, "0", "6000", { "end 3600", "end 6000" } },
        { "end onto the start", false, { 20 }, "0", "300", { "end 300" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Setting the mode puts both marks back to the whole movie, so a case does not inherit the
        // last one's. The events are cleared after it, so that only the drag is counted.
        trimmer->setMode(1);
        recorder->events.clear();
        // The whole drag takes a few frames of 1/60 s, too short for the hold that stretches the
        // strip. That matters because moveTo's positions hold only for an unstretched strip.
        down(c.startKnob ? trimmer->trimStartKnobView() : trimmer->trimEndKnobView());
        for (double x : c.centres)
            moveTo(x);
        up();
        EXPECT_EQ(t600(trimmer->trimStartTime()), c.startAfter);
        EXPECT_EQ(t600(trimmer->trimEndTime()), c.endAfter);
        EXPECT_EQ(recorder->events, c.events);
        EXPECT_FALSE(trimmer->longPressModeActive());
    }
    // A start label shows its time with tenths.
    trimmer->setTrimStartTime(sec(2.5));
    EXPECT_EQ(trimmer->trimStartTimeLabel()->text(), "02.5");
}

// Unlike trim mode, these modes stay silent while the finger moves and report only the last
// position.
TEST_F(TrimmerTest, CutAndSplitReportOnceWhenTheFingerLifts) {
    auto trimmer = makeTrimmer(10);
    trimmer->setMode(2);
    down(trimmer->trimEndKnobView());
    moveTo(27.5 * 8 + 15);
    moveTo(27.5 * 7 + 15);
    EXPECT_TRUE(recorder->events.empty());
    up();
    // The end passed 8 s but was let go at 7 s, so 4200 is sent; 1980 is the start that cut mode
    // set itself, 0.33 of 6000.
    EXPECT_EQ(recorder->events, std::vector<std::string>({ "cut 1980 4200" }));

    trimmer->setMode(3);
    recorder->events.clear();
    down(trimmer->splitKnobView());
    moveTo(27.5 * 2);
    // Closer than 0.5 s to the start: the knob stays.
    moveTo(10);
    EXPECT_TRUE(recorder->events.empty());
    up();
    EXPECT_EQ(recorder->events, std::vector<std::string>({ "split 1200 first" }));
}

TEST_F(TrimmerTest, AHoldStretchesTheStripAndAsksOnlyForTheThumbnailsNearTheKnob) {
    auto trimmer = makeTrimmer(10);
    settleThumbnails();
    // These five open the list of requests; what the hold asks for is counted from behind them.
    EXPECT_EQ(timesOf(trimmer->requestedThumbTimes()), std::vector<std::string>({ "0", "1200", "2400", "3600", "4800" }));
    trimmer->setMode(3);
    down(trimmer->splitKnobView());
    sim->advance(0.6);
    ASSERT_TRUE(trimmer->longPressModeActive());
    // The hold makes the strip five times as wide, 5 * 275 = 1375, so a point of movement covers a
    // fifth of the time.
    EXPECT_DOUBLE_EQ(trimmer->videoFramesScrollView()->contentSize().width, 1375);
    EXPECT_DOUBLE_EQ(trimmer->videoFramesContainerView()->frame().size.width, 1375);
    // Indices 4 to 17 of the 23 that would cover the stretched strip.
    auto all = timesOf(trimmer->requestedThumbTimes());
    // Skips the five requests of the normal strip. The stretched ones are 6000 / 23 units apart,
    // about 260.9, so index 4 is 1043.5 and is written as 1043.
    std::vector<std::string> asked(all.begin() + 5, all.end());
    EXPECT_EQ(asked, std::vector<std::string>({ "1043", "1304", "1565", "1826", "2086", "2347", "2608", "2869", "3130", "3391", "3652", "3913",
                                               "4173", "4434" }));
    // The split knob stays under the finger.
    EXPECT_DOUBLE_EQ(trimmer->splitKnobView()->center().x, 687.5);
    EXPECT_DOUBLE_EQ(trimmer->videoFramesScrollView()->contentOffset().x, 687.5 - 137.5);
    settleThumbnails();

    up();
    EXPECT_FALSE(trimmer->longPressModeActive());
    EXPECT_DOUBLE_EQ(trimmer->videoFramesScrollView()->contentSize().width, 275);
    EXPECT_DOUBLE_EQ(trimmer->videoFramesScrollView()->contentOffset().x, 0);
    // Stretching and shrinking move the knob's position but not the time it marks.
    EXPECT_EQ(trimmer->splitTime(), sec(5));
    settleThumbnails();
    // The normal strip came back from the cache.
    EXPECT_EQ(trimmer->requestedThumbTimes().size(), 19u);
    EXPECT_EQ(shownTimes(*trimmer), std::vector<std::string>({ "0", "1200", "2400", "3600", "4800" }));
}

// The hold of 1.5 s is well over the 0.6 s that stretches the ten-second strip, and here not even
// the timer exists.
TEST_F(TrimmerTest, AnAssetOfThreeSecondsNeverStretches) {
    auto trimmer = makeTrimmer(3);
    down(trimmer->trimEndKnobView());
    sim->advance(1.5);
    EXPECT_FALSE(trimmer->longPressModeActive());
    EXPECT_FALSE(trimmer->longPressTimer());
    up();
    EXPECT_DOUBLE_EQ(trimmer->videoFramesScrollView()->contentSize().width, 275);
}

// Thumbnails are asked for and then not wanted, once because the strip shrinks and once because
// the trimmer is closed. In both cases an image that comes late must not add a view.
TEST_F(TrimmerTest, CancelledThumbnailsLeaveNoLateImage) {
    auto trimmer = makeTrimmer(10);
    settleThumbnails();
    trimmer->setMode(3);
    // Stretched, its thumbnails asked for, then lifted at once: the stretched ones are dropped.
    down(trimmer->splitKnobView());
    // Just long enough for the stretch to begin; the lift follows with its images still on their
    // way.
    sim->advance(0.55);
    ASSERT_TRUE(trimmer->longPressModeActive());
    up();
    settleThumbnails();
    EXPECT_EQ(shownTimes(*trimmer), std::vector<std::string>({ "0", "1200", "2400", "3600", "4800" }));
    // Positions are those of the normal strip, 1200 at 2 * 27.5 = 55. A view left from the
    // stretched strip would stand five times as far out.
    for (auto& [t, v] : trimmer->thumbnailViews())
        EXPECT_DOUBLE_EQ(v->frame().origin.x, t.seconds() * 27.5);

    // Closed while its stretched strip is on its way: nothing arrives afterwards.
    down(trimmer->splitKnobView());
    sim->advance(0.55);
    ASSERT_TRUE(trimmer->longPressModeActive());
    trimmer->invalidate();
    // Gives late images time to arrive; without the wait the checks for emptiness could pass too
    // early.
    settleThumbnails();
    EXPECT_TRUE(trimmer->thumbnailViews().empty());
    EXPECT_TRUE(trimmer->videoFramesContainerView()->subviews().empty());
    // The finger was still down when the trimmer was closed, so the end of its touch comes to a
    // trimmer already invalidated.
    up();
}

TEST_F(TrimmerTest, AnUnreadableAssetBuildsAnEmptyStrip) {
    testsupport::TempDir dir;
    std::string path = dir.file("broken.mov");
    ASSERT_TRUE(foundation::files::writeFileAtomically(path, "not a movie").ok());
    // Built by hand, as makeTrimmer works only on generated movies. The file exists but holds
    // plain text, so it is reading it as a movie that fails.
    auto trimmer = MNTVideoTrimmer::initWithFrame(ui::Rect::make(kLeft, kTop, 275, 60), av::URLAsset::make(path), {});
    recorder = std::make_shared<TrimmerRecorder>();
    trimmer->setDelegate(recorder);
    rootView().addSubview(trimmer);
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return trimmer->isLoaded(); }, 10));
    // The loaded message comes once even for a failure, so a screen that waits for it is not left
    // waiting.
    EXPECT_EQ(recorder->loaded, 1);
    EXPECT_TRUE(trimmer->thumbnailViews().empty());
    EXPECT_EQ(trimmer->getScrollViewPositionForTime(sec(1)), 0);
    EXPECT_TRUE(trimmer->getThumbTimesStartingAtTime(0, 10).empty());
}
