/*
 * Checks the scale, offset and alpha that text and other elements get while they animate in or
 * out. The first test feeds the effect function a code and a progress directly; the second goes
 * through a clip and a time, which tests how the phase and its progress are chosen.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/MNTElementAnimation.hpp"
#include "model/MNTTextClip.hpp"

using foundation::Size;
using foundation::Time;

namespace {

// Width and height differ, so a slide that used the wrong side would show.
const Size kCanvas { 200, 100 };
// The exponential ease-out never quite reaches its end: 2^-10 of the way is left at p = 1.
const double kLeft = std::pow(2.0, -10);

Time seconds(double s) { return Time::makeWithSeconds(s, 600); }

}  // namespace

TEST(ElementAnimation, EffectOfEachCode) {
    struct Case {
        const char* name;
        int32_t code;
        double p;
        bool in;
        MNTElementAnimation want;
    };
    const double O = 0.8;
    // Slides in end at p = 1 with 200 / 1024, about 0.195, still to go. Slides out run the curve
    // backwards: they begin with that remainder and reach the full width or height exactly. The
    // fades multiply the opacity in, 0.75 * 0.8 = 0.6 for the fade out, while the slide and
    // no-effect rows want alpha 1 despite the opacity of 0.8.
    const Case cases[] = {
        { "none", 0, 0.5, true, { 1, { 0, 0 }, 1 } },
        { "unknown code", 9, 0.5, false, { 1, { 0, 0 }, 1 } },
        { "fade in", 1, 0.25, true, { 1, { 0, 0 }, 0.25 * O } },
        { "fade out", 1, 0.25, false, { 1, { 0, 0 }, 0.75 * O } },
        { "scale up in starts at 0.3", 2, 0, true, { 0.3, { 0, 0 }, 0 } },
        { "scale up out ends at 6", 2, 1, false, { 6, { 0, 0 }, 0 } },
        { "scale down in starts at 5", 3, 0, true, { 5, { 0, 0 }, 0 } },
        { "scale down out ends at 0.3", 3, 1, false, { 1 - 0.7, { 0, 0 }, 0 } },
        { "slide left in from a width right", 4, 0, true, { 1, { 200, 0 }, 1 } },
        { "slide left in settles", 4, 1, true, { 1, { 200 * kLeft, 0 }, 1 } },
        { "slide left out to a width left", 4, 1, false, { 1, { -200, 0 }, 1 } },
        { "slide right in from a width left", 5, 0, true, { 1, { -200, 0 }, 1 } },
        { "slide right out starts in place", 5, 0, false, { 1, { 200 * kLeft, 0 }, 1 } },
        { "slide up in from below", 6, 0, true, { 1, { 0, 100 }, 1 } },
        { "slide up out leaves upwards", 6, 1, false, { 1, { 0, -100 }, 1 } },
        { "slide down in from above", 7, 0, true, { 1, { 0, -100 }, 1 } },
        { "slide down out leaves downwards", 7, 1, false, { 1, { 0, 100 }, 1 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = MNTElementAnimationEffect(c.code, c.p, c.in, O, kCanvas);
        EXPECT_NEAR(a.scale, c.want.scale, 1e-12);
        // Offsets run up to 200, so their tolerance is wider than that of scale and alpha.
        EXPECT_NEAR(a.offset.x, c.want.offset.x, 1e-9);
        EXPECT_NEAR(a.offset.y, c.want.offset.y, 1e-9);
        EXPECT_NEAR(a.alpha, c.want.alpha, 1e-12);
    }
}

TEST(ElementAnimation, PhaseAtTime) {
    struct Case {
        const char* name;
        double inLength, outLength;
        double t;
        double alpha;  // with fade in and fade out at opacity 0.5 over a clip from 2 s to 6 s
    };
    // In the overlap case the in phase covers 2 s to 5 s and the out phase 3 s to 6 s. At 3.5 s
    // the in phase is half done, giving 0.5 * 0.5 = 0.25; the out phase would give about 0.42, so
    // the value tells which one was used.
    const Case cases[] = {
        { "in at the start", 1, 1, 2, 0 },
        { "in halfway", 1, 1, 2.5, 0.25 },
        { "in ends at its end time", 1, 1, 3, 0.5 },
        { "steady at the opacity", 1, 1, 4, 0.5 },
        { "out halfway", 1, 1, 5.5, 0.25 },
        { "out at the end", 1, 1, 6, 0 },
        { "in wins where both overlap", 3, 3, 3.5, 0.25 },
        { "zero-length in is none", 0, 1, 2, 0.5 },
        { "zero-length out is none", 1, 0, 6, 0.5 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        MNTTextClip clip;
        clip.setStartTime(seconds(2));
        clip.setDuration(seconds(4));
        clip.setOpacity(0.5);
        clip.setAnimateInType(1);
        clip.setAnimateOutType(1);
        clip.setAnimateInDuration(seconds(c.inLength));
        clip.setAnimateOutDuration(seconds(c.outLength));
        auto a = MNTElementAnimationAtTime(clip, seconds(c.t), kCanvas);
        EXPECT_NEAR(a.alpha, c.alpha, 1e-9);
        // Fades must leave size and position alone.
        EXPECT_EQ(a.scale, 1);
        EXPECT_EQ(a.offset.x, 0);
        // A zero-length phase met at its own start would divide 0 by 0 if its progress were worked
        // out.
        EXPECT_FALSE(std::isnan(a.alpha));
    }
}
