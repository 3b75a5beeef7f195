/*
 * Sends simulated touches and wheel steps to gesture recognizers and checks which of them
 * recognize, in what order of states, and with what values. Recognizers on the same view or on
 * nested views compete for a touch: a failure requirement makes one wait for another, and
 * shouldRecognizeSimultaneously lets two run together. Controls and plain views take part as well,
 * since a button keeps its taps and a recognized tap can cancel a view's touches. Waiting and
 * minimum durations run on the simulated clock, so the length of a press or an advance decides
 * several outcomes.
 */
#include <cmath>

#include "ui/Control.hpp"
#include "ui/GestureRecognizer.hpp"
#include "ui/UiFixture.hpp"

using namespace ui;

namespace {
// The box covers x from 50 to 340 and y from 100 to 500 in the window. Touches are given in window
// coordinates, while subviews of the box are placed relative to its corner. The base SetUp has to
// come first, because rootView() is used right after it.
struct Box : HeadlessTest {
    std::shared_ptr<View> box;
    void SetUp() override {
        HeadlessTest::SetUp();
        box = View::make(Rect::make(50, 100, 290, 400));
        box->setTestId("box");
        rootView().addSubview(box);
    }
};
}  // namespace

TEST_F(Box, SingleTapWaitsForTheDoubleTapToFail) {
    int singles = 0, doubles = 0;
    auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Ended)
            singles++;
    });
    auto twice = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Ended)
            doubles++;
    });
    twice->setNumberOfTapsRequired(2);
    // Without this requirement the single tap would have no reason to wait and would fire at the
    // first touch up, also when a second tap follows.
    single->requireGestureRecognizerToFail(twice);
    box->addGestureRecognizer(single);
    box->addGestureRecognizer(twice);

    sim->tap({ 200, 300 });
    EXPECT_EQ(singles, 0);  // still waiting for a second tap
    sim->advance(0.4);
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(doubles, 0);

    sim->tap({ 200, 300 }, 2);
    sim->advance(0.5);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(singles, 1);
}

TEST_F(Box, AWaiterFailsWhenItsDependencyRecognizedFirst) {
    // The drag begins before the press is long enough, so the press never begins.
    int presses = 0, pans = 0;
    // The comparison adds 1 for Began and 0 for the other states, so each drag counts once however
    // many changes it reports.
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) { pans += g.state() == GestureState::Began; });
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer&) { presses++; });
    press->setMinimumPressDuration(0.1);
    // The huge movement allowance and the simultaneous setting take away the other reasons for the
    // press to fail. The drag lasts 0.5 seconds, longer than the 0.1 the press needs, so only the
    // requirement on the pan can hold it back.
    press->setAllowableMovement(1e9);
    press->requireGestureRecognizerToFail(pan);
    press->shouldRecognizeSimultaneously = [](GestureRecognizer&, GestureRecognizer&) { return true; };
    pan->shouldRecognizeSimultaneously = press->shouldRecognizeSimultaneously;
    box->addGestureRecognizer(pan);
    box->addGestureRecognizer(press);
    sim->drag({ 100, 200 }, { 200, 200 }, 0.5, 10);
    EXPECT_EQ(pans, 1);
    EXPECT_EQ(presses, 0);
    // Held still, the press begins as before.
    sim->press({ 100, 200 }, 0.2);
    EXPECT_GT(presses, 0);
}

TEST_F(Box, TapFailsWhenTheTouchMovesAway) {
    int taps = 0;
    box->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { taps++; }));
    sim->drag({ 100, 200 }, { 160, 200 }, 0.1, 4);
    EXPECT_EQ(taps, 0);
    sim->tap({ 100, 200 });
    EXPECT_EQ(taps, 1);
}

// The default minimum lies between the two durations tried. The shorter press calls the action not
// even once, so a failed gesture is silent; the longer one calls it exactly twice.
TEST_F(Box, LongPressBeginsAfterTheMinimumDuration) {
    std::vector<GestureState> states;
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) { states.push_back(g.state()); });
    box->addGestureRecognizer(press);
    sim->press({ 200, 300 }, 0.3);
    EXPECT_TRUE(states.empty());
    sim->press({ 200, 300 }, 0.7);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], GestureState::Began);
    EXPECT_EQ(states[1], GestureState::Ended);
}

// The variables keep the values of the last callback, the one for Ended. The translation is the
// whole way of 120 by 60 points, and 120 points in 0.2 seconds make 600 a second, with a tenth
// allowed either way.
TEST_F(Box, PanReportsTranslationAndVelocity) {
    std::vector<GestureState> states;
    Point last, velocity;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        auto& p = static_cast<PanGestureRecognizer&>(g);
        states.push_back(g.state());
        last = p.translationInView(box.get());
        velocity = p.velocityInView(box.get());
    });
    box->addGestureRecognizer(pan);
    sim->drag({ 100, 200 }, { 220, 260 }, 0.2, 10);
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), GestureState::Began);
    EXPECT_EQ(states.back(), GestureState::Ended);
    EXPECT_NEAR(last.x, 120, 1e-6);
    EXPECT_NEAR(last.y, 60, 1e-6);
    EXPECT_NEAR(velocity.x, 600, 60);
}

TEST_F(Box, PinchAndRotationFromTwoTouchesAndFromTheWheel) {
    double scale = 0, rotation = 0;
    GestureState pinchState = GestureState::Possible;
    auto pinch = std::make_shared<PinchGestureRecognizer>([&](GestureRecognizer& g) {
        scale = static_cast<PinchGestureRecognizer&>(g).scale();
        pinchState = g.state();
    });
    auto rotate = std::make_shared<RotationGestureRecognizer>([&](GestureRecognizer& g) { rotation = static_cast<RotationGestureRecognizer&>(g).rotation(); });
    // Pinch and rotation work together, as editors use them.
    pinch->shouldRecognizeSimultaneously = [](GestureRecognizer&, GestureRecognizer&) { return true; };
    box->addGestureRecognizer(pinch);
    box->addGestureRecognizer(rotate);

    sim->pinch({ 195, 300 }, 2.0);
    EXPECT_NEAR(scale, 2.0, 1e-6);
    EXPECT_EQ(pinchState, GestureState::Ended);

    sim->rotate({ 195, 300 }, 0.5);
    EXPECT_NEAR(rotation, 0.5, 1e-6);

    // Ctrl+wheel pinches, Shift+wheel turns; the gesture ends after a quiet moment.
    sim->wheel({ 195, 300 }, 0, 1, ModifierControl);
    sim->wheel({ 195, 300 }, 0, 1, ModifierControl);
    EXPECT_EQ(pinchState, GestureState::Changed);
    // Each wheel step multiplies the scale by e to the power 0.1, so two steps give e to the power
    // 0.2, about 1.22. For the rotation below, a step is pi / 36, or 5 degrees.
    EXPECT_NEAR(scale, std::exp(0.2), 1e-9);
    sim->advance(0.5);
    EXPECT_EQ(pinchState, GestureState::Ended);
    sim->wheel({ 195, 300 }, 0, 2, ModifierShift);
    EXPECT_NEAR(rotation, 2 * M_PI / 36, 1e-9);
}

// The touch starts at (50, 50) inside the box, which is within the inner view, so both pans see
// it. The inner one wins until the outer one allows both; consent from one side is enough.
TEST_F(Box, RecognizersExcludeEachOtherUnlessSimultaneous) {
    int outerPans = 0, innerPans = 0;
    auto inner = View::make(Rect::make(10, 10, 200, 200));
    box->addSubview(inner);
    auto innerPan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began)
            innerPans++;
    });
    auto outerPan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began)
            outerPans++;
    });
    inner->addGestureRecognizer(innerPan);
    box->addGestureRecognizer(outerPan);
    sim->drag({ 100, 150 }, { 180, 150 });
    EXPECT_EQ(innerPans, 1);
    EXPECT_EQ(outerPans, 0);
    outerPan->shouldRecognizeSimultaneously = [](GestureRecognizer&, GestureRecognizer&) { return true; };
    sim->drag({ 100, 150 }, { 180, 150 });
    EXPECT_EQ(innerPans, 2);
    EXPECT_EQ(outerPans, 1);
}

TEST_F(Box, ButtonsKeepTapsFromRecognizersAround) {
    int boxTaps = 0, buttonTaps = 0;
    box->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { boxTaps++; }));
    auto button = View::make<Button>(Rect::make(10, 10, 80, 40));
    button->addTarget(ControlEventTouchUpInside, [&](Control&) { buttonTaps++; });
    box->addSubview(button);
    // The button covers x from 60 to 140 and y from 110 to 150 in the window, so this tap is at
    // its centre and the later one at (200, 300) is well clear of it.
    sim->tap({ 100, 130 });
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(boxTaps, 0);
    sim->tap({ 200, 300 });
    EXPECT_EQ(boxTaps, 1);
}

// The view sees its touch begin in either case. By default the recognized tap turns the end into a
// cancellation, so a view that keeps state between the two must also clear it in touchesCancelled.
TEST_F(Box, RecognizedTapCancelsTheViewsTouches) {
    struct Tracker : View {
        using View::View;
        int began = 0, ended = 0, cancelled = 0;
        void touchesBegan(const TouchSet&, const Event&) override { began++; }
        void touchesEnded(const TouchSet&, const Event&) override { ended++; }
        void touchesCancelled(const TouchSet&, const Event&) override { cancelled++; }
    };
    auto t = View::make<Tracker>(Rect::make(0, 0, 100, 100));
    box->addSubview(t);
    auto tap = std::make_shared<TapGestureRecognizer>();
    t->addGestureRecognizer(tap);
    sim->tap({ 100, 150 });
    EXPECT_EQ(t->began, 1);
    EXPECT_EQ(t->cancelled, 1);
    EXPECT_EQ(t->ended, 0);
    tap->setCancelsTouchesInView(false);
    sim->tap({ 100, 150 });
    EXPECT_EQ(t->ended, 1);
}

// The test's own pointer keeps the child alive after its removal, so its missing superview can be
// checked.
TEST_F(Box, AViewRemovedByAnActionAtTouchUpLeavesTheWindowSound) {
    // The pan's end rebuilds the box's content while the ending touch is being delivered.
    auto child = View::make(Rect::make(0, 0, 100, 100));
    box->addSubview(child);
    int ends = 0;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Ended) {
            ++ends;
            child->removeFromSuperview();
        }
    });
    box->addGestureRecognizer(pan);
    sim->drag({ 100, 150 }, { 200, 150 });
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(child->superview());
    // Nothing is expected of this tap except that it can be delivered: it lands where the removed
    // child was, and hit testing must now get along without it.
    sim->tap({ 100, 150 });
}
