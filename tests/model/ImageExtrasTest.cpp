/*
 * Checks the picture helpers of UIImageExtras and NRVImageRendering by the sizes and pixels they
 * give back. Geometry tests start from a four-coloured quadrants picture (red top left, green top
 * right, blue bottom left, white bottom right), so one sampled pixel tells which part of the
 * source landed there. Samples go through expectColor and keep away from the borders between
 * colours. The main screen scale is global state: tests whose result depends on it set it to 1 and
 * put the default back at their end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "draw/Context.hpp"
#include "draw/Screen.hpp"
#include "support/DrawFixtures.hpp"
#include "model/NRVImageRendering.hpp"
#include "model/UIImageExtras.hpp"

using draw::Color;
using draw::Image;
using draw::ImagePtr;
using foundation::Rect;

namespace {

using testsupport::quadrants;

// Takes an optional, so a missing sample fails here instead of being dereferenced. ASSERT_TRUE
// leaves only this helper; the calling test runs on. Colours are compared as premultiplied values,
// and the tolerance of 0.03 allows about 7 steps of 255 for resampling and rounding.
void expectColor(const std::optional<Color>& c, const Color& want, double tol = 0.03) {
    ASSERT_TRUE(c.has_value());
    EXPECT_NEAR(c->r, want.r, tol);
    EXPECT_NEAR(c->g, want.g, tol);
    EXPECT_NEAR(c->b, want.b, tol);
    EXPECT_NEAR(c->a, want.a, tol);
}

const Color kRed { 1, 0, 0 }, kGreen { 0, 1, 0 }, kBlue { 0, 0, 1 }, kWhite { 1, 1, 1 }, kClear { 0, 0, 0, 0 };

}  // namespace

TEST(UIImageExtras, CropInBitmapPixels) {
    auto image = quadrants(40, 20)->withScale(2, draw::ImageOrientation::Up);
    // The rectangle counts stored pixels, not points: at scale 2 the picture is 20 x 10 points,
    // and x = 20 read as points would already lie on the right edge.
    auto crop = UIImageExtras::imageAtRect(*image, Rect::make(20, 0, 30, 10));  // clipped to 20 x 10
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->pixelWidth(), 20);
    EXPECT_EQ(crop->pixelHeight(), 10);
    EXPECT_EQ(crop->scale(), 1);
    expectColor(crop->pixelAt(5, 5), kGreen);
    EXPECT_EQ(UIImageExtras::imageAtRect(*image, Rect::make(100, 100, 5, 5)), nullptr);
}

TEST(UIImageExtras, FitAndFillScaling) {
    auto image = quadrants(40, 20);
    // The smaller factor wins, min(20/40, 20/20) = 0.5, and the result keeps the full 20 x 20
    // target with clear bands above and below. The fill below takes the larger factor, 1.
    auto fit = UIImageExtras::imageByScalingProportionallyToSize(*image, { 20, 20 });
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->pixelWidth(), 20);
    // Fitted to the width: 20 x 10, moved down by 5.
    expectColor(fit->pixelAt(10, 2), kClear);
    expectColor(fit->pixelAt(2, 7), kRed);
    expectColor(fit->pixelAt(17, 13), kWhite);
    expectColor(fit->pixelAt(10, 17), kClear);

    auto fill = UIImageExtras::imageByScalingProportionallyToMinimumSize(*image, { 20, 20 });
    ASSERT_TRUE(fill);
    // Filled to the height: 40 x 20, moved left by 10: the middle columns of the picture.
    expectColor(fill->pixelAt(2, 2), kRed);
    expectColor(fill->pixelAt(17, 2), kGreen);
    expectColor(fill->pixelAt(17, 17), kWhite);

    auto stretched = UIImageExtras::imageByScalingToSize(*image, { 10, 30 });
    EXPECT_EQ(stretched->pixelWidth(), 10);
    EXPECT_EQ(stretched->pixelHeight(), 30);
    expectColor(stretched->pixelAt(7, 25), kWhite);
    EXPECT_EQ(UIImageExtras::imageByScalingToSize(*image, { 0, 30 }), nullptr);
}

TEST(UIImageExtras, RotationTurnsAboutTheCentre) {
    draw::setMainScreenScale(1);
    auto turned = UIImageExtras::imageRotatedByDegrees(*quadrants(40, 20), 90);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->pixelWidth(), 20);
    EXPECT_EQ(turned->pixelHeight(), 40);
    // A quarter turn clockwise on screen: the top-left red goes to the top right.
    expectColor(turned->pixelAt(15, 5), kRed);
    expectColor(turned->pixelAt(5, 5), kBlue);
    expectColor(turned->pixelAt(5, 35), kWhite);
    auto same = UIImageExtras::imageRotatedByRadians(*quadrants(40, 20), M_PI / 2);
    EXPECT_EQ(same->rgbaBytes(), turned->rgbaBytes());
    draw::setMainScreenScale(draw::kDefaultScreenScale);
}

TEST(UIImageExtras, OrientationAngles) {
    // Indexed by the orientation code. The angles repeat with a period of four, so 8 gets the same
    // value as 0 and 4.
    const double expected[] = { M_PI / 2, -M_PI / 2, 0, M_PI, M_PI / 2, -M_PI / 2, 0, M_PI, M_PI / 2 };
    for (int code = 0; code <= 8; ++code)
        EXPECT_DOUBLE_EQ(UIImageExtras::radiansFromUIImageOrientation(code), expected[code]) << code;
}

TEST(UIImageExtras, ResizingFitsOrFillsTheTarget) {
    auto big = Image::filled(4000, 3000, kBlue);
    // The factors are 1080/4000 = 0.27 and 1080/3000 = 0.36. Fit takes the smaller, fill the
    // larger, and the result has the scaled picture's own size: no bands are added and nothing is
    // cropped, unlike the two proportional helpers tested above.
    auto fit = UIImageExtras::nrv_imageWithNewSize(*big, { 1080, 1080 }, true);
    auto fill = UIImageExtras::nrv_imageWithNewSize(*big, { 1080, 1080 }, false);
    EXPECT_EQ(fit->pixelWidth(), 1080);
    EXPECT_EQ(fit->pixelHeight(), 810);
    EXPECT_EQ(fill->pixelWidth(), 1440);
    EXPECT_EQ(fill->pixelHeight(), 1080);
    auto small = Image::filled(30, 20, kBlue);
    auto byWidth = UIImageExtras::nrv_imageWithNewSizeWithRespectToWidth(*small, 45);
    EXPECT_EQ(byWidth->pixelWidth(), 45);
    EXPECT_EQ(byWidth->pixelHeight(), 30);
    auto byHeight = UIImageExtras::nrv_imageWithNewSizeWithRespectToHeight(*small, 5);
    EXPECT_EQ(byHeight->pixelWidth(), 8);  // 7.5 rounds away from zero
    // The target is in points: 30 x 20 fits into 15 x 15 as 15 x 10 points, which at scale 2 are
    // 30 x 20 pixels.
    auto scaled = UIImageExtras::nrv_imageWithNewSizeScale(*small, { 15, 15 }, 2);
    EXPECT_EQ(scaled->pixelWidth(), 30);
    EXPECT_EQ(scaled->pixelHeight(), 20);
    EXPECT_DOUBLE_EQ(scaled->scale(), 2);
}

TEST(UIImageExtras, TurnedPicturesResizeByTheirUprightSize) {
    // Stored as 40 x 20 but shown as 20 x 40. Fitting must use the upright size: min(10/20, 10/40)
    // = 0.25 gives 5 x 10, where the stored size would give 10 x 5.
    auto stored = Image::filled(40, 20, kBlue)->withScale(1, draw::ImageOrientation::Right);
    auto copy = UIImageExtras::copyCGImageWithCorrectOrientation(*stored);
    EXPECT_EQ(copy->pixelWidth(), 20);
    EXPECT_EQ(copy->pixelHeight(), 40);
    auto resized = UIImageExtras::nrv_imageWithNewSize(*stored, { 10, 10 }, true);
    EXPECT_EQ(resized->pixelWidth(), 5);
    EXPECT_EQ(resized->pixelHeight(), 10);
}

TEST(UIImageExtras, AlphaTintAndSampling) {
    draw::setMainScreenScale(1);
    auto half = UIImageExtras::nrv_imageWithAlpha(*Image::filled(4, 4, kRed), 0.5);
    expectColor(half->pixelAt(1, 1), Color { 0.5, 0, 0, 0.5 });
    draw::setMainScreenScale(draw::kDefaultScreenScale);

    // A template icon: an opaque square on a transparent canvas takes the colour, the rest stays clear.
    auto ctx = draw::BitmapContext::create(10, 10);
    ctx->setFillColor(Color { 0, 0, 0, 0.5 });
    ctx->fillRect(Rect::make(0, 0, 5, 10));
    // The tint keeps the icon's alpha and replaces its colour: black at 0.5 on the left half
    // becomes green at 0.5, premultiplied.
    auto tinted = UIImageExtras::nrv_maskWithColor(*ctx->makeImage(), kGreen);
    expectColor(tinted->pixelAt(2, 5), Color { 0, 0.5, 0, 0.5 });
    expectColor(tinted->pixelAt(7, 5), kClear);

    auto sample = Image::filled(3, 3, Color { 1, 0, 0, 0.5 });
    expectColor(UIImageExtras::nrv_colorOfPixelAtPoint(*sample, { 1.7, 2.2 }), Color { 0.5, 0, 0, 0.5 });
    EXPECT_FALSE(UIImageExtras::nrv_colorOfPixelAtPoint(*sample, { 3, 0 }).has_value());
    // Truncating -0.5 to int gives 0, a valid column, so the sign has to be tested on the
    // floating-point value.
    EXPECT_FALSE(UIImageExtras::nrv_colorOfPixelAtPoint(*sample, { -0.5, 0 }).has_value());
    // 1e300 fits no int, and converting it would be undefined behaviour, so the range check has to
    // come before the conversion.
    EXPECT_FALSE(UIImageExtras::nrv_colorOfPixelAtPoint(*sample, { 1e300, 0 }).has_value());

    auto dot = UIImageExtras::nrv_imageFromColor(kGreen);
    EXPECT_EQ(dot->pixelWidth(), 1);
    expectColor(dot->pixelAt(0, 0), kGreen);
}

TEST(NRVImageRendering, PixelBufferPlacesThePictureOverWhite) {
    // In the square cases the picture covers the whole 40 x 40 buffer, as 40 x 20 is doubled to 80
    // x 40. The second sample is therefore expected to be blue there, not margin.
    struct Case {
        int iw, ih;
        bool square;
        int sw, sh;
        // A sample inside the picture and one in the white margin.
        int inX, inY, outX, outY;
    } cases[] = {
        { 40, 20, false, 40, 40, 20, 20, 20, 3 },   // landscape fitted to the width
        { 20, 40, false, 40, 40, 20, 20, 3, 20 },   // portrait fitted to the height
        { 40, 20, true, 40, 40, 20, 20, 20, 1 },    // square: landscape scaled by height, overflowing
        { 20, 40, true, 40, 40, 20, 20, 20, 1 },    // square: portrait scaled by width, overflowing
    };
    auto blue = [](int w, int h) { return Image::filled(w, h, kBlue); };
    for (const auto& c : cases) {
        auto buffer = NRVImageRendering::nrv_pixelBufferFromCGImage(*blue(c.iw, c.ih), { c.sw + 0.7, double(c.sh) }, c.square);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->width(), c.sw);  // truncated
        EXPECT_EQ(buffer->format(), av::PixelFormat::BGRA32);
        auto px = [&](int x, int y) { return buffer->plane(0) + buffer->stride(0) * y + 4 * x; };
        EXPECT_EQ(px(c.inX, c.inY)[0], 255);  // blue
        EXPECT_EQ(px(c.inX, c.inY)[2], 0);
        EXPECT_EQ(px(c.inX, c.inY)[3], 255);
        // Byte 2 is red in BGRA order: 255 in the white margin, 0 in the blue picture.
        bool marginIsWhite = px(c.outX, c.outY)[2] == 255;
        EXPECT_EQ(marginIsWhite, !c.square) << c.iw << "x" << c.ih << " square " << c.square;
    }
    EXPECT_EQ(NRVImageRendering::nrv_pixelBufferFromCGImage(*blue(4, 4), { 0.5, 10 }, false), nullptr);
}

TEST(NRVImageRendering, FixOrientation) {
    auto up = quadrants(40, 20);
    EXPECT_EQ(NRVImageRendering::nrv_fixOrientation(up), up);  // the same object
    // w and h are the upright size: the quarter turns Right and Left swap the sides of the 40 x 20
    // source. Two corners of the top edge tell these orientations apart.
    struct Case {
        draw::ImageOrientation orientation;
        int w, h;
        Color topLeft, topRight;
    } cases[] = {
        { draw::ImageOrientation::Down, 40, 20, kWhite, kBlue },
        { draw::ImageOrientation::Right, 20, 40, kBlue, kRed },
        { draw::ImageOrientation::Left, 20, 40, kGreen, kWhite },
        { draw::ImageOrientation::UpMirrored, 40, 20, kGreen, kRed },
    };
    for (const auto& c : cases) {
        auto turned = up->withScale(1, c.orientation);
        auto fixed = NRVImageRendering::nrv_fixOrientation(turned);
        ASSERT_TRUE(fixed);
        EXPECT_EQ(fixed->orientation(), draw::ImageOrientation::Up);
        EXPECT_EQ(fixed->pixelWidth(), c.w);
        EXPECT_EQ(fixed->pixelHeight(), c.h);
        expectColor(fixed->pixelAt(2, 2), c.topLeft);
        expectColor(fixed->pixelAt(c.w - 3, 2), c.topRight);
        // Drawing the turned image upright gives the same picture.
        auto ctx = draw::BitmapContext::create(c.w, c.h);
        // drawImage applies the orientation itself, so the two ways of turning check each other to
        // the byte.
        ctx->drawImage(*turned, Rect::make(0, 0, c.w, c.h));
        EXPECT_EQ(ctx->makeImage()->rgbaBytes(), fixed->rgbaBytes()) << static_cast<int>(c.orientation);
    }
}

TEST(NRVImageRendering, CreateFromDataWithOrientation) {
    auto png = *draw::encodePNG(*quadrants(40, 20));
    auto asIs = NRVImageRendering::nrv_createImageFromData(png, 0);
    ASSERT_TRUE(asIs.ok());
    EXPECT_EQ((*asIs)->pixelWidth(), 40);
    // Code 3: turned by -pi/2 into a canvas of the picture's point size.
    auto turned = NRVImageRendering::nrv_createImageFromData(png, 3);
    ASSERT_TRUE(turned.ok());
    // The canvas keeps 40 x 20 despite the quarter turn, whereas imageRotatedByDegrees gives one
    // with swapped sides.
    EXPECT_EQ((*turned)->pixelWidth(), 40);
    EXPECT_EQ((*turned)->pixelHeight(), 20);
    EXPECT_FALSE(NRVImageRendering::nrv_createImageFromData("not a picture", 0).ok());
    auto rect = NRVImageRendering::rectangleImageWithSize({ 3, 2 }, kRed);
    EXPECT_EQ(rect->pixelWidth(), 3);
    expectColor(rect->pixelAt(2, 1), kRed);
}
