/*
 * Checks how CIImageExtensions orients, flips, turns, sizes and positions pictures, and what the
 * easing functions return. The geometry tests often use a picture whose pixels store their own
 * coordinates, so a pixel read back names the source pixel that landed there. Solid pictures serve
 * where only the extent matters. The easing tests compare table entries with values worked out by
 * hand, then check that easingValueWithTime picks the right entries.
 */
#include <cmath>

#include "ImagingFixtures.hpp"
#include "engine/CIImageExtensions.hpp"
#include "engine/MNTEasing.hpp"

using namespace enginetest;
using foundation::AffineTransform;
using foundation::Point;
using foundation::Rect;
using foundation::Size;
using imaging::ImagePtr;

namespace {

// Pixel (i, j) holds its own coordinates: easy to follow through turns and flips.
ImagePtr coordinates(int w, int h) {
    return pixels(w, h, [](int i, int j) { return RGBA { float(i), float(j), 0.5f, 1 }; });
}

const Size kSame { 100, 100 };  // final = initial: k = 1

// Both resolutions are kSame, so k is 1 and a test's size and position are already in output
// pixels.
ImagePtr placeAt(const ImagePtr& image, double angle, double sx, double sy, int method, Size size = { 0, 0 },
                 Point position = { 0, 0 }, AffineTransform t = {}) {
    return CIImageExtensions::renderImageForFinalResolutionAtPosition(image, kSame, kSame, t, position, size, angle, sx, sy, method);
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

TEST(Placement, ResolutionFactor) {
    // The factor is the square root of the ratio of areas: (1920 * 1080) / (960 * 540) = 4, whose
    // root is 2.
    EXPECT_DOUBLE_EQ(CIImageExtensions::resolutionFactor({ 1920, 1080 }, { 960, 540 }), 2);
    EXPECT_DOUBLE_EQ(CIImageExtensions::resolutionFactor({ 1280, 720 }, { 390, 219.375 }), std::sqrt(1280.0 * 720 / (390 * 219.375)));
}

TEST(Placement, IdentityTransformLeavesThePictureUnturned) {
    auto image = coordinates(4, 2);
    // Compares the pointers: the identity must hand back the same image, not an equal copy.
    EXPECT_EQ(CIImageExtensions::orientedImage(image, AffineTransform::identity()), image);
}

TEST(Placement, QuarterTurnTransformTurnsThePictureAsShownOnScreen) {
    // A track rotated by 90 degrees (b = 1, a = 0, with its translation).
    auto image = coordinates(2, 3);
    // Maps (x, y) to (3 - y, x). With y pointing down this is a clockwise quarter turn, and the
    // translation of 3 brings the 2 x 3 picture back into the box 0..3 by 0..2.
    AffineTransform t { 0, 1, -1, 0, 3, 0 };
    auto out = CIImageExtensions::orientedImage(image, t);
    expectExtent(out, 0, 0, 3, 2);
    // Clockwise on screen: the top-left pixel (0, 2) goes to the top-right (2, 1), the
    // bottom-left (0, 0) to the top-left (0, 1).
    expectPixel(out, 2, 1, { 0, 2, 0.5f, 1 });
    expectPixel(out, 0, 1, { 0, 0, 0.5f, 1 });
    // The top-right source pixel (1, 2) lands at the bottom right, which rules out a mirrored
    // result.
    expectPixel(out, 2, 0, { 1, 2, 0.5f, 1 });
}

TEST(Placement, OnlyTheCorrectionUsesTheRoundedAngle) {
    auto image = coordinates(8, 4);
    // 89.6 rounds to 90, which selects the correction of -180. Doubling the unrounded angle would
    // give -179.2 and a final turn of -89.6, the picture named wrong below.
    double a = 89.6 * kPi / 180;
    AffineTransform t = AffineTransform::makeRotation(a);
    auto out = CIImageExtensions::orientedImage(image, t);
    // Correction -180 degrees: the picture ends up turned by -90.4 degrees (90.4 clockwise on screen).
    auto turned = image->transformed(AffineTransform::makeRotation((89.6 - 180) * kPi / 180));
    // The turn is about the origin and moves the box off it, so the reference is shifted back to
    // start at (0, 0) like the output.
    turned = turned->translated(-turned->extent().origin.x, -turned->extent().origin.y);
    expectExtent(out, 0, 0, turned->extent().size.width, turned->extent().size.height);
    // The turned 8 x 4 picture measures about 4.06 x 8.03, so 5 x 9 pixels cover all of it, edges
    // included.
    expectSameImage(out, turned, 0, 0, 5, 9);
    auto wrong = image->transformed(AffineTransform::makeRotation(-89.6 * kPi / 180));
    wrong = wrong->translated(-wrong->extent().origin.x, -wrong->extent().origin.y);
    auto a1 = context()->renderPixels(out, 0, 0, 5, 9), a2 = context()->renderPixels(wrong, 0, 0, 5, 9);
    float diff = 0;
    for (size_t i = 0; i < a1.rgba.size(); ++i)
        diff = std::max(diff, std::fabs(a1.rgba[i] - a2.rgba[i]));
    // Proves that the comparison above can tell the two angles apart: they differ by far more than
    // its tolerance of 1e-4.
    EXPECT_GT(diff, 0.01f);
}

TEST(Placement, FlipsOnlyForNegativeFactors) {
    auto image = coordinates(3, 2);
    // Only the sign of a factor counts here: 0.5 and 0.25 neither shrink nor flip the picture.
    for (auto [sx, sy] : { std::pair { 1.0, 1.0 }, { 0.5, 1.0 }, { 1.0, 0.25 } }) {
        auto out = placeAt(image, 0, sx, sy, 0);
        expectExtent(out, 0, 0, 3, 2);
        expectSameImage(out, image, 0, 0, 3, 2);
    }
    auto mirrored = placeAt(image, 0, -1, 1, 0);
    expectExtent(mirrored, 0, 0, 3, 2);
    // In a width of 3 the mirror maps x to 2 - x, so column 0 shows source column 2.
    expectPixel(mirrored, 0, 0, { 2, 0, 0.5f, 1 });
    expectPixel(mirrored, 2, 1, { 0, 1, 0.5f, 1 });
    auto upsideDown = placeAt(image, 0, 1, -1, 0);
    expectPixel(upsideDown, 0, 0, { 0, 1, 0.5f, 1 });
}

TEST(Placement, RotationIsClockwiseAndTheBoxStartsAtTheOrigin) {
    auto image = coordinates(2, 3);
    auto out = placeAt(image, 90, 1, 1, 0);
    expectExtent(out, 0, 0, 3, 2);
    expectPixel(out, 2, 1, { 0, 2, 0.5f, 1 });
    auto half = placeAt(coordinates(10, 10), 45, 1, 1, 0);
    // A square of side 10 turned by 45 degrees has a box of about 14.14. Method 0 leaves that
    // fraction unrounded.
    expectExtent(half, 0, 0, 10 * std::sqrt(2.0), 10 * std::sqrt(2.0));
}

TEST(Placement, SizeIsRoundedUpInBothMethods) {
    auto image = solid(100, 50, { 1, 1, 1, 1 });
    auto exact = placeAt(image, 0, 1, 1, 1, { 200.2, 100.1 });
    // Method 1 scales each side on its own: 200.2 becomes 201 and 100.1 becomes 101.
    expectExtent(exact, 0, 0, 201, 101);
    auto lanczos = placeAt(image, 0, 1, 1, 2, { 200.2, 0 });
    // With method 2 and a height of 0 the height follows the width: the scale is 201 / 100 = 2.01,
    // and 50 * 2.01 = 100.5 is not rounded again.
    expectExtent(lanczos, 0, 0, 201, 100.5);
    auto none = placeAt(image, 30, 1, 1, 0, { 200.2, 100.1 });
    // Method 0 ignores the requested size, so this is the box of the 100 x 50 picture turned by 30
    // degrees, about 111.6 x 93.3.
    expectExtent(none, 0, 0, 100 * std::cos(kPi / 6) + 50 * 0.5, 100 * 0.5 + 50 * std::cos(kPi / 6));
    // With k = 2 the size and the position are both taken in output pixels, rounded up.
    auto scaled = CIImageExtensions::renderImageForFinalResolutionAtPosition(image, { 200, 200 }, { 100, 100 }, {}, { 10.2, 5.5 },
                                                                              { 50.05, 25 }, 0, 1, 1, 1);
    // Scaling comes before rounding up: 10.2 * 2 = 20.4 gives 21, 5.5 * 2 gives 11, and 50.05 * 2
    // = 100.1 gives 101.
    expectExtent(scaled, 21, 11, 101, 50);
}

TEST(Placement, SizeAppliesToTheRotatedBoxAtAPositionAndToThePictureAtACentre) {
    auto image = solid(40, 20, { 1, 1, 1, 1 });
    auto atPosition = placeAt(image, 90, 1, 1, 1, { 30, 60 });
    // Here the turn comes first: 40 x 20 becomes 20 x 40, and that box is then scaled to 30 x 60.
    expectExtent(atPosition, 0, 0, 30, 60);
    auto atCentre = CIImageExtensions::renderImageForFinalResolutionAtCenter(image, { 200, 200 }, { 100, 100 }, {}, { 50, 40 },
                                                                             { 30, 10 }, 90, 1, 1, 1);
    // 60 x 20 scaled, then turned: 20 x 60, centred on (100, 80).
    expectExtent(atCentre, 90, 50, 20, 60);
    auto turned = CIImageExtensions::renderImageForFinalResolutionAtCenter(image, { 200, 200 }, { 100, 100 }, {}, { 50, 40 },
                                                                           { 30, 10 }, 45, 1, 1, 1);
    // At 45 degrees the box grows to about 56.6 on each side, but its centre must stay at twice
    // (50, 40).
    EXPECT_NEAR(turned->extent().midX(), 100, 1e-9);
    EXPECT_NEAR(turned->extent().midY(), 80, 1e-9);
}

TEST(Placement, PixelBufferAtAResolution) {
    auto buffer = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, 160, 90);
    buffer->fill(255, 255, 255);
    auto image = CIImageExtensions::imageWithCVPixelBuffer(buffer, { 1920, 1080 });
    expectExtent(image, 0, 0, 1920, 1080);
    // The buffer is 16:9 and the target is not, so each axis is scaled separately, with no bars or
    // cropping.
    auto stretched = CIImageExtensions::imageWithCVPixelBuffer(buffer, { 100, 300 });
    expectExtent(stretched, 0, 0, 100, 300);
    EXPECT_NEAR(pixelAt(stretched, 50, 150)[1], 1, 0.01);
}

TEST(Placement, SolidImageOfASize) {
    auto image = CIImageExtensions::imageWithSize({ 6, 4 }, { 0, 0, 1, 0.5 });
    expectExtent(image, 0, 0, 6, 4);
    // Rendered components are premultiplied by alpha: blue 1 at alpha 0.5 reads back as 0.5.
    expectPixel(image, 5, 3, { 0, 0, 0.5f, 0.5f });
    // Column 6 is the first one outside the 6-pixel width and reads as transparent.
    expectPixel(image, 6, 3, { 0, 0, 0, 0 });
}

TEST(Placement, CheckerBoardLayout) {
    // With tiles of 50, a width of 1280 holds 25 whole columns and 30 spare pixels; a height of
    // 720 holds 14 whole rows and a cut one of 20.
    auto board = CIImageExtensions::createCheckerBoardImageWithSize({ 1280, 720 }, { 50, 50 });
    expectExtent(board, 0, 0, 1280, 720);
    // Rows counted from the top: image y = 719 - row.
    auto at = [&](int x, int rowFromTop) { return pixelAt(board, x, 719 - rowFromTop); };
    // A grey of 0.329 weighted 0.3 over white, about 0.799.
    float dark = (0.329f * 0.3f + 0.7f);
    EXPECT_NEAR(at(10, 10)[0], dark, 0.003);                 // top-left tile dark
    EXPECT_NEAR(at(60, 10)[0], 1, 1e-6);                     // next one white
    EXPECT_NEAR(at(1210, 10)[0], dark, 0.003);               // column 24 (even) dark in row 0
    EXPECT_NEAR(at(1260, 10)[0], 1, 1e-6);                   // the rightmost 30 pixels stay white
    EXPECT_NEAR(at(60, 60)[0], dark, 0.003);                 // row 1 starts at column 1
    EXPECT_NEAR(at(10, 710)[0], dark, 0.003);                // 15th row (index 14), cut to 20 pixels
    EXPECT_NEAR(at(60, 710)[0], 1, 1e-6);
    EXPECT_NEAR(at(10, 710)[3], 1, 1e-6);
    EXPECT_NEAR(at(1275, 719)[0], 1, 1e-6);
}

TEST(Easing, TableEntries) {
    // m is the midpoint of a and b. The in-out curves run from a to m in the first half and from m
    // to b in the second.
    const double a = 10, b = 30, m = 20;
    struct Case {
        int index;
        double p;
        double expected;
    };
    // Quadratic in-out at 0.25 is halfway through the first half: 0.5 squared is 0.25, so 0.25 *
    // 20 + 0.75 * 10 = 12.5. The exponential curves miss one end by 1/1024 of the range, because 2
    // to the power -10 is not zero.
    const std::vector<Case> cases = {
        { MNTEasingLinear, 0.25, 15 },
        { MNTEasingQuadraticIn, 0.5, 15 },
        { MNTEasingQuadraticOut, 0.5, 25 },
        { MNTEasingQuadraticInOut, 0.5, m },
        { MNTEasingQuadraticInOut, 0.25, 0.25 * m + 0.75 * a },
        { MNTEasingQuadraticInOut, 0.75, 0.75 * b + 0.25 * m },
        { MNTEasingCubicIn, 0.5, 12.5 },
        { MNTEasingCubicOut, 0.5, 27.5 },
        { MNTEasingCubicInOut, 0.5, m },
        { MNTEasingCubicInOut, 0.75, 0.875 * b + 0.125 * m },
        { MNTEasingExponentialIn, 0, a + (b - a) / 1024 },
        { MNTEasingExponentialIn, 1, b },
        { MNTEasingExponentialOut, 0, a },
        { MNTEasingExponentialOut, 1, a + (b - a) * (1 - 1.0 / 1024) },
        { MNTEasingExponentialInOut, 0.5, m },
        { MNTEasingExponentialInOut, 0, a + (m - a) / 1024 },
        { MNTEasingSineIn, 1, b },
        { MNTEasingSineOut, 1, b },
        { MNTEasingSineInOut, 0.5, m },
        { MNTEasingSineIn, 0, a },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.index << " at " << c.p);
        EXPECT_NEAR(kMNTEasingTable[c.index](c.p, a, b), c.expected, 1e-5);
    }
    // One linear entry plus in, out and in-out for four curves make 13. Below, a progress of 2
    // gives 10 + 2 * 20 = 50.
    EXPECT_EQ(kMNTEasingTable.size(), 13u);
    // Progress is not clamped.
    EXPECT_DOUBLE_EQ(kMNTEasingTable[MNTEasingLinear](2, a, b), 50);
}

TEST(Easing, SinglePrecisionWhereTheTableSaysSo) {
    double p = 0.3;
    // The power is computed in float and only then widened. The comparison is exact, so an entry
    // computed in double would fail in its last digits.
    double e = 1.0f - std::pow(2.0f, static_cast<float>(-10 * p));
    EXPECT_EQ(kMNTEasingTable[MNTEasingExponentialOut](p, 0, 1), e * 1 + (1 - e) * 0);
    double s = std::sin(static_cast<float>(p * kPi / 2));
    EXPECT_EQ(kMNTEasingTable[MNTEasingSineOut](p, 0, 1), s);
}

TEST(Easing, ElementsUseExponentialOutInAndExponentialInOut) {
    // Slide-left of width 1000: at p = 0 exactly W to the right, at p = 1 still W / 1024.
    EXPECT_DOUBLE_EQ(easingValueWithTime(0, 1000, 0, true), 1000);
    // The out curve stops 1/1024 short of its target, so about 0.98 of the 1000 remains at p = 1.
    EXPECT_NEAR(easingValueWithTime(1, 1000, 0, true), 1000.0 / 1024, 1e-9);
    EXPECT_NEAR(easingValueWithTime(0, 0, -1000, false), -1000.0 / 1024, 1e-9);
    EXPECT_DOUBLE_EQ(easingValueWithTime(1, 0, -1000, false), -1000);
    // The flag selects the curve: true gives the ExponentialOut entry and false the ExponentialIn
    // entry.
    EXPECT_EQ(easingValueWithTime(0.4, 3, 7, true), kMNTEasingTable[MNTEasingExponentialOut](0.4, 3, 7));
    EXPECT_EQ(easingValueWithTime(0.4, 3, 7, false), kMNTEasingTable[MNTEasingExponentialIn](0.4, 3, 7));
}
