/*
 * Checks animations, curves, timers and display links against a simulated clock that moves only
 * when a test calls sim->advance. A view holds its final model value as soon as an animation block
 * has run, while its presentation value travels there with the clock. Completions and timer
 * callbacks also run from advance, so the tests can place them at exact times.
 */
#include <cmath>

#include "ui/Animation.hpp"
#include "ui/Ticker.hpp"
#include "ui/UiFixture.hpp"

using namespace ui;

TEST_F(HeadlessTest, ModelChangesAtOncePresentationMovesOverTheDuration) {
    auto v = View::make(Rect::make(0, 0, 100, 100));
    rootView().addSubview(v);
    bool done = false, finished = false;
    Animator::animate(1.0, 0, AnimationOptionCurveLinear, [&] {
        v->setAlpha(0);
        v->setFrame(Rect::make(100, 0, 100, 100));
    }, [&](bool f) { done = true; finished = f; });
    EXPECT_EQ(v->alpha(), 0);
    EXPECT_EQ(v->frame().origin.x, 100);
    EXPECT_NEAR(v->presentationAlpha(), 1, 1e-9);
    sim->advance(0.25);
    // A quarter of a linear second has passed: alpha is 1 - 0.25 = 0.75 and x is 100 * 0.25 = 25.
    EXPECT_NEAR(v->presentationAlpha(), 0.75, 1e-6);
    EXPECT_NEAR(v->presentationFrame().origin.x, 25, 1e-6);
    EXPECT_FALSE(done);
    sim->advance(0.75);
    EXPECT_TRUE(done);
    EXPECT_TRUE(finished);
    EXPECT_EQ(v->presentationAlpha(), 0);
    EXPECT_FALSE(v->hasAnimations());
}

// The centre starts at x = 5. The first half second is all delay, the next reaches the middle of
// the move, where a linear curve would stand at 52.5, and the last one ends it.
TEST_F(HeadlessTest, DelayHoldsTheStartAndCurvesShapeTheMove) {
    auto v = View::make(Rect::make(0, 0, 10, 10));
    rootView().addSubview(v);
    Animator::animate(1.0, 0.5, AnimationOptionCurveEaseIn, [&] { v->setCenter({ 100, 0 }); });
    sim->advance(0.5);
    EXPECT_NEAR(v->presentationCenter().x, 5, 1e-6);
    sim->advance(0.5);
    // Ease-in lags the linear midpoint.
    EXPECT_LT(v->presentationCenter().x, 5 + 95 * 0.5);
    EXPECT_GT(v->presentationCenter().x, 5);
    sim->advance(0.5);
    EXPECT_EQ(v->presentationCenter().x, 100);
}

TEST(AnimationCurves, EndPointsAndSpringsSettle) {
    for (auto c : { AnimationCurve::EaseInOut, AnimationCurve::EaseIn, AnimationCurve::EaseOut, AnimationCurve::Linear }) {
        EXPECT_NEAR(curveProgress(c, 0), 0, 1e-6);
        EXPECT_NEAR(curveProgress(c, 1), 1, 1e-6);
        EXPECT_LT(curveProgress(c, 0.4), curveProgress(c, 0.6));
    }
    EXPECT_NEAR(curveProgress(AnimationCurve::EaseInOut, 0.5), 0.5, 1e-6);
    // A heavily damped spring rises without passing the end.
    double last = 0;
    // The small margins absorb rounding, since a settled spring gives nearly equal values from one
    // step to the next.
    for (double t = 0.01; t <= 0.5; t += 0.01) {
        double p = springProgress(300, 5, 0.5, t);
        EXPECT_GE(p, last - 1e-12);
        EXPECT_LE(p, 1 + 1e-9);
        last = p;
    }
    EXPECT_GT(springProgress(300, 5, 0.5, 0.45), 0.99);
    // A light spring overshoots.
    double peak = 0;
    for (double t = 0; t < 1; t += 0.01)
        peak = std::max(peak, springProgress(0.3, 0, 1, t));
    EXPECT_GT(peak, 1.05);
}

TEST_F(HeadlessTest, ZeroDurationAndReplacedAnimationsStillComplete) {
    auto v = View::make(Rect::make(0, 0, 10, 10));
    rootView().addSubview(v);
    int completions = 0;
    // Adding 1 or 100 checks two things in one number: a total of 1 means a single call with
    // finished true. The call waits for the next advance, even one of zero seconds.
    Animator::animate(0, [&] { v->setAlpha(0.5); }, [&](bool f) { completions += f ? 1 : 100; });
    EXPECT_EQ(v->presentationAlpha(), 0.5);
    EXPECT_EQ(completions, 0);
    sim->advance(0);
    EXPECT_EQ(completions, 1);

    bool first = false, second = false;
    Animator::animate(1, [&] { v->setAlpha(0); }, [&](bool) { first = true; });
    sim->advance(0.5);
    // The first animation is halfway from 0.5 to 0, so the view shows about 0.25 although its
    // model alpha is already 0. Its completion arrives within the next 0.1 seconds, well before
    // its own full second is over.
    Animator::animate(1, [&] { v->setAlpha(1); }, [&](bool) { second = true; });
    // The second animation starts from where the first had got to.
    EXPECT_NEAR(v->presentationAlpha(), 0.25, 0.05);
    sim->advance(0.1);
    EXPECT_TRUE(first);
    sim->advance(1);
    EXPECT_TRUE(second);
}

TEST_F(HeadlessTest, TimersAndDisplayLinksRunOnTheInterfaceClock) {
    int fired = 0;
    auto repeating = Timer::scheduled(0.25, true, [&](Timer&) { fired++; });
    int once = 0;
    auto single = Timer::scheduled(0.5, false, [&](Timer&) { once++; });
    sim->advance(1.0);
    EXPECT_EQ(fired, 4);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(single->isValid());
    repeating->invalidate();
    sim->advance(1.0);
    EXPECT_EQ(fired, 4);

    int ticks = 0;
    auto link = DisplayLink::make([&](DisplayLink&) { ticks++; });
    sim->advance(0.5);
    EXPECT_EQ(ticks, 0);  // made paused
    link->setPaused(false);
    sim->advance(0.5);
    // Half a second at about 60 ticks a second gives 30; the range leaves room for a tick at
    // either end.
    EXPECT_GE(ticks, 29);
    EXPECT_LE(ticks, 32);
    link->invalidate();
    int after = ticks;
    sim->advance(0.2);
    EXPECT_EQ(ticks, after);
}
