/*
 * Checks the image operations of the shared filter handler against values worked out by hand:
 * colour controls, named filters, blends, scaling, transitions and background effects. Most tests
 * build small solid or patterned images, pass them through one or two operations and compare
 * single pixels, extents or whole pictures. Colours are premultiplied by alpha, which the expected
 * blend results depend on. The last test runs one recipe on several threads, since all callers
 * share the one handler.
 */
#include <atomic>
#include <cmath>
#include <thread>

#include "ImagingFixtures.hpp"
#include "engine/CIImageExtensions.hpp"
#include "engine/MNTImageFiltersHandler.hpp"

using namespace enginetest;
using foundation::Point;
using foundation::Size;
using foundation::Color;
using imaging::ImagePtr;

namespace {
MNTImageFiltersHandler& handler() { return MNTImageFiltersHandler::sharedManager(); }
}  // namespace

TEST(FilterSet, SharedManagerIsOneObject) { EXPECT_EQ(&MNTImageFiltersHandler::sharedManager(), &handler()); }

// Both results are made before either is checked, so a setting left over from one control would
// show in the other's pixels. Contrast works around 0.5: 0.3 becomes (0.3 - 0.5) * 2 + 0.5 = 0.1.
TEST(FilterSet, EachColourControlAppliesOnlyItsOwnAdjustment) {
    auto first = solid(2, 2, { 0.2f, 0.4f, 0.6f, 1 });
    auto second = solid(2, 2, { 0.3f, 0.5f, 0.7f, 1 });
    auto brighter = handler().applyBrightness(0.1, first);
    auto contrasted = handler().applyContrast(2, second);
    expectPixel(contrasted, 0, 0, { 0.1f, 0.5f, 0.9f, 1 });
    expectPixel(brighter, 0, 0, { 0.3f, 0.5f, 0.7f, 1 });
    // Chained on one image they compose.
    expectPixel(handler().applyContrast(2, handler().applyBrightness(0.1, first)), 1, 1, { 0.1f, 0.5f, 0.9f, 1 });
    // Rec. 709 weights; for this colour the grey is about 0.372.
    float luma = 0.2126f * 0.2f + 0.7152f * 0.4f + 0.0722f * 0.6f;
    expectPixel(handler().applySaturation(0, first), 0, 0, { luma, luma, luma, 1 });
    expectPixel(handler().blackAndWhiteImage(first), 0, 0, { luma, luma, luma, 1 });
    // Exposure counts in stops: 1 doubles every component, and 0.6 becomes 1.2 without being
    // clamped. The -2 on the next line divides by four.
    expectPixel(handler().applyExposure(1, first), 0, 0, { 0.4f, 0.8f, 1.2f, 1 });
    expectPixel(handler().darkenImage(first, -2), 0, 0, { 0.05f, 0.1f, 0.15f, 1 });
    expectPixel(handler().applyVibrancy(0, first), 0, 0, { 0.2f, 0.4f, 0.6f, 1 });
}

// All four components scale together because the colour is premultiplied; scaling alpha alone
// would leave colour brighter than its alpha allows.
TEST(FilterSet, OpacityMultipliesAlpha) {
    auto image = solid(1, 1, { 0.2f, 0.4f, 0.6f, 0.8f });
    expectPixel(handler().applyOpacity(0.5, image), 0, 0, { 0.1f, 0.2f, 0.3f, 0.4f });
    expectPixel(handler().applyOpacity(0, image), 0, 0, { 0, 0, 0, 0 });
    expectPixel(handler().applyOpacity(1, image), 0, 0, { 0.2f, 0.4f, 0.6f, 0.8f });
}

TEST(FilterSet, FilterByNameAndUnknownNames) {
    auto image = solid(2, 2, { 0.2f, 0.4f, 0.6f, 1 });
    expectPixel(handler().applyFilterWithName("CIColorInvert", image), 0, 0, { 0.8f, 0.6f, 0.4f, 1 });
    // An unknown name must hand back the very same image object, not just an equal picture.
    EXPECT_EQ(handler().applyFilterWithName("CINotAFilter", image), image);
    expectPixel(handler().applyFilterWithName("CISepiaTone", image), 0, 0,
                { 0.393f * 0.2f + 0.769f * 0.4f + 0.189f * 0.6f, 0.349f * 0.2f + 0.686f * 0.4f + 0.168f * 0.6f,
                  0.272f * 0.2f + 0.534f * 0.4f + 0.131f * 0.6f, 1 });
}

TEST(FilterSet, BlendsPutTheForegroundOverTheBackground) {
    // Premultiplied, so this is full red at half opacity. Over blue it gives 0.5 red plus half of
    // the blue.
    auto fg = solid(2, 2, { 0.5f, 0, 0, 0.5f });
    auto bg = solid(2, 2, { 0, 0, 1, 1 });
    expectPixel(handler().placeCIImage(fg, bg), 0, 0, { 0.5f, 0, 0.5f, 1 });
    // Screen is a + b - a * b, so green is 0.5 + 0.2 - 0.1 = 0.6. The overlay case further down
    // uses a foreground of 0.5, which leaves the backdrop unchanged in both branches: 2 * 0.5 *
    // 0.2 = 0.2 and 1 - 2 * 0.5 * 0.2 = 0.8.
    expectPixel(handler().screenBlendImage(solid(1, 1, { 0.5f, 0.5f, 0.5f, 1 }), solid(1, 1, { 0.5f, 0.2f, 0, 1 })), 0, 0,
                { 0.75f, 0.6f, 0.5f, 1 });
    expectPixel(handler().multiplyBlendImage(solid(1, 1, { 0.5f, 0.5f, 0.5f, 1 }), solid(1, 1, { 0.5f, 0.2f, 0, 1 })), 0, 0,
                { 0.25f, 0.1f, 0, 1 });
    // Overlay: the backdrop picks the branch (0.2 -> multiply, 0.8 -> screen).
    expectPixel(handler().overlayBlendImage(solid(1, 1, { 0.5f, 0.5f, 0.5f, 1 }), solid(1, 1, { 0.2f, 0.8f, 0.5f, 1 })), 0, 0,
                { 0.2f, 0.8f, 0.5f, 1 });
    // Exclusion is a + b - 2ab: the red channel is 1 + 0.25 - 0.5 = 0.75.
    expectPixel(handler().exclusionBlendImage(solid(1, 1, { 1, 0.5f, 0, 1 }), solid(1, 1, { 0.25f, 0.5f, 0.75f, 1 })), 0, 0,
                { 0.75f, 0.5f, 0.75f, 1 });
    // Lighten keeps the larger value of each channel.
    expectPixel(handler().lightenBlendImage(solid(1, 1, { 1, 0.5f, 0, 1 }), solid(1, 1, { 0.25f, 0.6f, 0.75f, 1 })), 0, 0,
                { 1, 0.6f, 0.75f, 1 });
    // Both mask pixels are opaque and differ only in green, so it is green, not alpha, that
    // selects: 0 shows the background and 1 the foreground.
    auto mask = pixels(2, 1, [](int i, int) { return RGBA { 0, float(i), 0, 1 }; });
    auto masked = handler().alphaMaskBlendImage(solid(2, 1, { 1, 1, 1, 1 }), solid(2, 1, { 0, 0, 0, 1 }), mask);
    expectPixel(masked, 0, 0, { 0, 0, 0, 1 });
    expectPixel(masked, 1, 0, { 1, 1, 1, 1 });
}

TEST(FilterSet, ScaleMethodsAndExtents) {
    auto image = solid(10, 4, { 1, 1, 1, 1 });
    // The first number scales both sides. The second has no effect on the extent: at scale 0.5,
    // both 2 and 0 give 5 x 2.
    expectExtent(handler().scaleImage(image, 2.5, 1), 0, 0, 25, 10);
    expectExtent(handler().scaleImage(image, 0.5, 2), 0, 0, 5, 2);
    expectExtent(handler().scaleImage(image, 0.5, 0), 0, 0, 5, 2);
}

// With no target the fade opens from the colour onto the source, so time 0 is all colour and time
// 1 all source. At 0.25 that is 0.75 red and 0.25 green.
TEST(FilterSet, ColorFadeWithoutTarget) {
    auto source = solid(4, 4, { 0, 1, 0, 1 });
    Color red { 1, 0, 0, 1 };
    expectPixel(handler().colorFadeTransitionWithImage(source, nullptr, red, 0), 1, 1, { 1, 0, 0, 1 });
    expectPixel(handler().colorFadeTransitionWithImage(source, nullptr, red, 1), 1, 1, { 0, 1, 0, 1 });
    expectPixel(handler().colorFadeTransitionWithImage(source, nullptr, red, 0.25), 1, 1, { 0.75f, 0.25f, 0, 1 });
}

// Each half of the time is a full fade of its own: 0.25 is half way from source to colour, and
// 0.75 half way from colour to target. In the final check, white at alpha 0.5 adds 0.5 to every
// channel over half of the green source, giving 0.5, 1, 0.5.
TEST(FilterSet, ColorFadeWithTargetDarkensToTheColourThenOpensOnTheTarget) {
    auto source = solid(4, 4, { 0, 1, 0, 1 });
    auto target = solid(4, 4, { 0, 0, 1, 1 });
    Color black = Color::black();
    expectPixel(handler().colorFadeTransitionWithImage(source, target, black, 0), 0, 0, { 0, 1, 0, 1 });
    expectPixel(handler().colorFadeTransitionWithImage(source, target, black, 0.25), 0, 0, { 0, 0.5f, 0, 1 });
    expectPixel(handler().colorFadeTransitionWithImage(source, target, black, 0.5), 0, 0, { 0, 0, 0, 1 });
    expectPixel(handler().colorFadeTransitionWithImage(source, target, black, 0.75), 0, 0, { 0, 0, 0.5f, 1 });
    expectPixel(handler().colorFadeTransitionWithImage(source, target, black, 1), 0, 0, { 0, 0, 1, 1 });
    // At exactly 0.5 the background is the source: a half-transparent colour shows it.
    expectPixel(handler().colorFadeTransitionWithImage(source, target, { 1, 1, 1, 0.5 }, 0.5), 0, 0, { 0.5f, 1, 0.5f, 1 });
}

TEST(FilterSet, DissolveBasedTransitionsAreCleanAtBothEnds) {
    // Patterned pictures, because any leftover shift or blur at the ends would be invisible on
    // solid ones.
    auto source = pixels(24, 16, [](int i, int j) { return RGBA { i / 24.f, j / 16.f, 0.2f, 1 }; });
    auto target = pixels(24, 16, [](int i, int j) { return RGBA { 0.9f, (i * j % 5) / 5.f, j / 16.f, 1 }; });
    Point centre { 12, 8 };
    for (double t : { 0.0, 1.0 }) {
        SCOPED_TRACE(t);
        auto expected = t == 0 ? source : target;
        expectSameImage(handler().pixellateTransitionImage(source, target, centre, t), expected, 0, 0, 24, 16);
        expectSameImage(handler().blurTransitionImage(source, target, t), expected, 0, 0, 24, 16);
        expectSameImage(handler().zoomBlurTransitionWithImage(source, target, centre, t), expected, 0, 0, 24, 16);
        expectSameImage(handler().dissolveTransitionWithImage(source, target, t), expected, 0, 0, 24, 16);
        expectSameImage(handler().rippleTransitionWithImage(source, target, centre, t), expected, 0, 0, 24, 16);
        expectSameImage(handler().swipeTransitionWithImage(source, target, 0, Size { 24, 16 }, t), expected, 0, 0, 24, 16);
        expectSameImage(handler().barsSwipeTransitionWithImage(source, target, 0, 0, 0, t), expected, 0, 0, 24, 16);
        expectSameImage(handler().flashTransitionWithImage(source, target, centre, Size {}, Color::black(), t), expected, 0, 0, 24,
                        16);
    }
    // Half way the blur is at its strongest (radius 100): the 12 x 16 white half spreads over a
    // 201 x 201 box, transparent beyond the picture.
    auto edge = pixels(24, 16, [](int i, int) { return i < 12 ? RGBA { 1, 1, 1, 1 } : RGBA { 0, 0, 0, 1 }; });
    // Source and target are the same picture, so the dissolve between them changes nothing and
    // only the blur is measured. The box reaches 100 pixels each way and covers the whole picture
    // from (13, 8), hence 192 white and 384 opaque pixels out of 40401.
    auto mid = handler().blurTransitionImage(edge, edge, 0.5);
    EXPECT_NEAR(pixelAt(mid, 13, 8)[0], 12.0 * 16 / (201.0 * 201), 1e-5);
    EXPECT_NEAR(pixelAt(mid, 13, 8)[3], 24.0 * 16 / (201.0 * 201), 1e-5);
}

// Callers may pass any angle and still get the picture drawn for angle 0; a change that starts
// using the angle breaks this test.
TEST(FilterSet, SwipeIgnoresTheAngleArgument) {
    auto source = solid(30, 20, { 1, 0, 0, 1 });
    auto target = solid(30, 20, { 0, 0, 1, 1 });
    auto reference = handler().swipeTransitionWithImage(source, target, 0, Size { 30, 20 }, 0.4);
    for (double angle : { 0.7, 1.57, 3.14, -2.0 })
        expectSameImage(handler().swipeTransitionWithImage(source, target, angle, Size { 30, 20 }, 0.4), reference, 0, 0, 30, 20);
}

TEST(FilterSet, GradientBlendScreensAGradientOverThePicture) {
    auto image = solid(4, 10, { 0.2f, 0.2f, 0.2f, 1 });
    auto out = handler().gradientBlendImage(image, { 2, 0 }, { 2, 10 }, Color::clear(), { 1, 0, 0, 1 }, 0.5);
    expectExtent(out, 0, 0, 4, 10);
    // Bottom row: 5 % of the way, the gradient is red at alpha 0.05, halved by the intensity.
    float g = 0.05f * 0.5f;
    // Pixel centres lie at half rows, so row 0 is 0.5 / 10 along the gradient and row 9 is 9.5 /
    // 10. Red comes out as 0.2 + 0.025 - 0.005 = 0.22 here and as 0.58 at the top; green and blue
    // keep 0.2 because the gradient has none.
    expectPixel(out, 1, 0, { 0.2f + g - 0.2f * g, 0.2f, 0.2f, 1 });
    float top = 0.95f * 0.5f;
    expectPixel(out, 1, 9, { 0.2f + top - 0.2f * top, 0.2f, 0.2f, 1 });
}

TEST(FilterSet, BackgroundEffectsProduceImagesOfTheirInputsSize) {
    auto image = pixels(16, 16, [](int i, int j) { return RGBA { i / 16.f, j / 16.f, 0.5f, 1 }; });
    // The blur grows the extent by its radius on every side, 16 + 2 * 15 = 46, so a caller wanting
    // the original size has to crop. Pixellate keeps the extent.
    expectExtent(handler().blurImage(image, 15), -15, -15, 46, 46);
    expectExtent(handler().pixellateImage(image, { 8, 8 }, 8), 0, 0, 16, 16);
    // Bloom screens a soft copy over the picture: no component darker, the whole brighter.
    auto bloomed = handler().bloomImage(image, 10, 1);
    for (int x : { 0, 8, 15 }) {
        RGBA before = pixelAt(image, x, 8), after = pixelAt(bloomed, x, 8);
        for (int c = 0; c < 3; ++c)
            EXPECT_GE(after[c], before[c] - 1e-4f) << x << " component " << c;
        // The single components may stay equal, so the sum has to rise by more than 0.1 to show
        // that the bloom did something.
        EXPECT_GT(after[0] + after[1] + after[2], before[0] + before[1] + before[2] + 0.1f) << x;
    }
    expectExtent(handler().applyVignetteToImage(image, 10, 1), 0, 0, 16, 16);
    // A map value of 0.5 in red and green means no shift, so even a scale of 1300 must leave the
    // picture as it was.
    auto displaced = handler().applyDisplacementDistortionToImage(image, solid(16, 16, { 0.5f, 0.5f, 0, 1 }), 1300);
    expectSameImage(displaced, image, 0, 0, 16, 16);
}

TEST(FilterSet, OperationsRunOnSeveralThreadsAtOnce) {
    auto source = pixels(32, 32, [](int i, int j) { return RGBA { i / 32.f, j / 32.f, 0.5f, 1 }; });
    // Rendered before any thread starts, so the reference cannot be affected by concurrent use.
    auto reference = context()->renderPixels(
        handler().placeCIImage(handler().applyOpacity(0.5, handler().applyFilterWithName("CISepiaTone", source)),
                               handler().applyContrast(1.2, handler().applyBrightness(0.1, source))),
        0, 0, 32, 32);
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 30; ++k) {
                // Interleave other operations between the steps of the same recipe.
                auto other = handler().applyBrightness(0.05 * t, source);
                // The same recipe as the reference, split into steps with unrelated brightness and
                // contrast calls between them. Their amounts depend on t, so state shared inside
                // the handler would leak a different value from each thread.
                auto picture = handler().applyContrast(1.2, handler().applyBrightness(0.1, source));
                (void)handler().applyContrast(0.5 + t, other);
                auto f = handler().placeCIImage(handler().applyOpacity(0.5, handler().applyFilterWithName("CISepiaTone", source)), picture);
                auto out = context()->renderPixels(f, 0, 0, 32, 32);
                for (size_t i = 0; i < out.rgba.size(); ++i)
                    if (std::fabs(out.rgba[i] - reference.rgba[i]) > 1e-5f) {
                        // Counts a bad render once and moves on, so the total is the number of
                        // wrong pictures out of 180.
                        ++mismatches;
                        break;
                    }
            }
        });
    // All threads are joined before the counter is read, and the check itself stays on the main
    // thread.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches, 0);
}
