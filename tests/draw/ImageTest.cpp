/*
 * Draws into bitmap contexts and passes pictures through PNG and JPEG, then samples pixels to see
 * what arrived. The samples count rows from the top whatever origin the context has, and their
 * colours are premultiplied by alpha, so the expected values are written that way. The quadrants
 * picture has differently coloured corners, which makes a flip or a turn visible. The screen scale
 * is a setting shared by the whole process, so the test that changes it has to put the default
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "draw/Context.hpp"
#include "draw/Image.hpp"
#include "draw/Screen.hpp"
#include "support/DrawFixtures.hpp"

using namespace draw;
using foundation::Rect;

namespace {

using testsupport::quadrants;

// The ASSERT leaves only this helper: a missing pixel fails the test without an empty optional
// being read, and the caller carries on. The default tolerance of 0.02 is about five steps of an
// 8-bit channel.
void expectColor(const std::optional<Color>& c, double r, double g, double b, double a = 1, double tol = 0.02) {
    ASSERT_TRUE(c.has_value());
    EXPECT_NEAR(c->r, r, tol);
    EXPECT_NEAR(c->g, g, tol);
    EXPECT_NEAR(c->b, b, tol);
    EXPECT_NEAR(c->a, a, tol);
}

}  // namespace

TEST(BitmapContext, OriginConventions) {
    auto top = BitmapContext::create(10, 10, Origin::TopLeft);
    top->setFillColor(Color { 1, 0, 0 });
    top->fillRect(Rect::make(0, 0, 10, 2));
    expectColor(top->pixelAt(5, 0), 1, 0, 0);
    expectColor(top->pixelAt(5, 9), 0, 0, 0, 0);

    auto bottom = BitmapContext::create(10, 10, Origin::BottomLeft);
    bottom->setFillColor(Color { 1, 0, 0 });
    // The same rectangle, y from 0 to 2, now lies at the bottom edge. Sampling still counts from
    // the top, so the red shows up in row 9 and row 0 stays clear.
    bottom->fillRect(Rect::make(0, 0, 10, 2));
    expectColor(bottom->pixelAt(5, 9), 1, 0, 0);
    expectColor(bottom->pixelAt(5, 0), 0, 0, 0, 0);
}

TEST(BitmapContext, ScaleAndPremultipliedPixels) {
    // Points times scale gives pixels: 10.5 x 2 = 21 and 4 x 2 = 8. The half point checks that
    // scaling happens before any rounding to whole pixels.
    auto ctx = BitmapContext::createForSize({ 10.5, 4 }, 2);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->pixelWidth(), 21);
    EXPECT_EQ(ctx->pixelHeight(), 8);
    ctx->setFillColor(Color { 1, 0, 0, 0.5 });
    ctx->fillRect(Rect::make(0, 0, 1, 1));
    // One point covers pixels 0 and 1 in each direction, so (1, 1) is the last one filled. Red 1
    // at alpha 0.5 is stored as 0.5.
    expectColor(ctx->pixelAt(1, 1), 0.5, 0, 0, 0.5);
    auto image = ctx->makeImage();
    EXPECT_DOUBLE_EQ(image->scale(), 2);
    EXPECT_DOUBLE_EQ(image->size().width, 10.5);
    expectColor(image->pixelAt(0, 0), 0.5, 0, 0, 0.5);
    // Valid columns are 0 to 20. A position outside gives an empty optional, not a clamped edge
    // pixel.
    EXPECT_FALSE(image->pixelAt(21, 0).has_value());
    EXPECT_FALSE(image->pixelAt(-1, 0).has_value());
}

TEST(BitmapContext, RefusesBadSizes) {
    EXPECT_EQ(BitmapContext::create(0, 10), nullptr);
    // 100000 x 100000 is 10^10 pixels, a product that overflows 32 bits. In the next case the
    // width alone, 2 x 10^12 pixels, is already out of that range.
    EXPECT_EQ(BitmapContext::create(100000, 100000), nullptr);
    EXPECT_EQ(BitmapContext::createForSize({ 1e12, 1 }, 2), nullptr);
}

TEST(BitmapContext, ClippingAndRoundedCorners) {
    auto ctx = BitmapContext::create(40, 40);
    // Only the top-left corner is rounded, about a centre at (20, 20). The middle of pixel (1, 1)
    // is about 26 points from there, beyond the radius of 20, so the clip removes it.
    ctx->clipToPath(Path::roundedRect(Rect::make(0, 0, 40, 40), 20, CornerTopLeft));
    ctx->setFillColor(Color::white());
    ctx->fillRect(Rect::make(0, 0, 40, 40));
    expectColor(ctx->pixelAt(1, 1), 0, 0, 0, 0);     // rounded away
    expectColor(ctx->pixelAt(38, 1), 1, 1, 1);       // square corner
    expectColor(ctx->pixelAt(1, 38), 1, 1, 1);
}

TEST(BitmapContext, ShadowIsBlurredAndOffset) {
    auto ctx = BitmapContext::create(60, 60);
    ctx->setShadow({ 0, 0 }, 6, Color::black());
    ctx->setFillColor(Color::white());
    ctx->fillRect(Rect::make(20, 20, 20, 20));
    expectColor(ctx->pixelAt(30, 30), 1, 1, 1);
    // The middle of this pixel is 1.5 points left of the square's edge at 20, within the reach of
    // the blur. The bounds on alpha ask for a partial value: neither a hard edge nor no shadow.
    auto outside = ctx->pixelAt(18, 30);  // just outside the square: some shadow
    ASSERT_TRUE(outside);
    EXPECT_GT(outside->a, 0.1);
    EXPECT_LT(outside->a, 0.9);
    EXPECT_NEAR(outside->r, 0, 0.01);
    EXPECT_NEAR(ctx->pixelAt(2, 30)->a, 0, 0.01);  // far away: none
}

TEST(Image, PngRoundTripKeepsPixels) {
    auto image = quadrants(8, 6);
    auto png = encodePNG(*image);
    ASSERT_TRUE(png.ok());
    auto back = decodeImage(*png);
    ASSERT_TRUE(back.ok()) << back.error().description();
    EXPECT_EQ((*back)->pixelWidth(), 8);
    EXPECT_EQ((*back)->pixelHeight(), 6);
    // PNG is lossless, so the bytes must match exactly, with no tolerance.
    EXPECT_EQ((*back)->rgbaBytes(), image->rgbaBytes());
}

TEST(Image, PngKeepsPartialAlpha) {
    auto image = Image::filled(4, 4, Color { 0, 0, 1, 0.5 });
    auto back = decodeImage(*encodePNG(*image));
    ASSERT_TRUE(back.ok());
    // PNG stores colour unpremultiplied while the samples are premultiplied, so blue 1 at alpha
    // 0.5 must come back as 0.5. Multiplying twice would give 0.25.
    expectColor((*back)->pixelAt(2, 2), 0, 0, 0.5, 0.5);
}

TEST(Image, JpegRoundTripIsClose) {
    auto image = quadrants(64, 48);
    auto jpeg = encodeJPEG(*image, 0.95);
    ASSERT_TRUE(jpeg.ok());
    auto back = decodeImage(*jpeg);
    ASSERT_TRUE(back.ok()) << back.error().description();
    EXPECT_EQ((*back)->orientation(), ImageOrientation::Up);
    // JPEG is lossy, hence the wider tolerance. Both samples lie at least 16 pixels from the
    // borders between quadrants, where compression smears the colours.
    expectColor((*back)->pixelAt(8, 8), 1, 0, 0, 1, 0.08);
    expectColor((*back)->pixelAt(56, 40), 1, 1, 1, 1, 0.08);
}

TEST(Image, JpegExifOrientationIsHonoured) {
    std::string jpeg = *encodeJPEG(*quadrants(64, 32), 0.95);
    // EXIF orientation 6: the stored pixels are shown turned a quarter clockwise.
    // Insert an APP1 Exif block with orientation 6 right after SOI.
    const unsigned char app1[] = { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8,
                                   0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0 };
    // The length is passed explicitly because the block contains zero bytes; inserted as a plain C
    // string it would end at the first of them.
    jpeg.insert(2, reinterpret_cast<const char*>(app1), sizeof app1);
    auto image = decodeImage(jpeg);
    ASSERT_TRUE(image.ok()) << image.error().description();
    EXPECT_EQ((*image)->orientation(), ImageOrientation::Right);
    // The picture was stored 64 x 32. The reported size is the one after the quarter turn, so the
    // sides are swapped.
    EXPECT_EQ((*image)->size().width, 32);
    EXPECT_EQ((*image)->size().height, 64);
    // Drawn upright: the stored top-left (red) lands at the top right.
    auto ctx = BitmapContext::create(32, 64);
    ctx->drawImage(**image, Rect::make(0, 0, 32, 64));
    expectColor(ctx->pixelAt(24, 8), 1, 0, 0, 1, 0.1);
    expectColor(ctx->pixelAt(8, 8), 0, 0, 1, 1, 0.1);     // stored bottom left
    expectColor(ctx->pixelAt(8, 56), 1, 1, 1, 1, 0.1);    // stored bottom right
}

// The first image row goes to the high-y edge of the rectangle. That edge is the top in a
// bottom-left context and the bottom in a top-left one, so the same call gives opposite results.
TEST(Image, DrawBitmapFollowsBitmapConvention) {
    auto image = quadrants(8, 8);
    auto ctx = BitmapContext::create(8, 8, Origin::BottomLeft);
    ctx->drawBitmap(*image, Rect::make(0, 0, 8, 8));
    expectColor(ctx->pixelAt(1, 1), 1, 0, 0);  // first row on top: upright
    auto flipped = BitmapContext::create(8, 8, Origin::TopLeft);
    flipped->drawBitmap(*image, Rect::make(0, 0, 8, 8));
    expectColor(flipped->pixelAt(1, 1), 0, 0, 1);  // upside down in a top-left context
}

TEST(Image, BrokenFilesGiveErrors) {
    auto png = *encodePNG(*quadrants(16, 16));
    auto jpeg = *encodeJPEG(*quadrants(16, 16));
    // The 33 bytes of the header-only case are the 8-byte PNG signature plus the 25-byte IHDR
    // chunk: a valid start with no pixel data behind it.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "text", "this is not a picture at all" },
        { "truncated png", png.substr(0, png.size() / 2) },
        { "truncated jpeg", jpeg.substr(0, 40) },
        { "png header only", png.substr(0, 33) },
    };
    for (const auto& c : cases) {
        auto r = decodeImage(c.bytes);
        EXPECT_FALSE(r.ok()) << c.name;
    }
}

TEST(Image, HugeDimensionsAreRefusedBeforeAllocation) {
    // A PNG header claiming 60000 x 60000 pixels.
    auto png = *encodePNG(*Image::filled(1, 1, Color::white()));
    std::string huge = png;
    // Writes big-endian, as PNG does: 60000 is 0xEA60 and becomes 00 00 EA 60. Width sits at
    // offset 16, after the signature (8), chunk length (4) and chunk type (4), and height follows
    // at 20.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            huge[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    };
    put32(16, 60000);
    put32(20, 60000);
    auto r = decodeImage(huge);
    ASSERT_FALSE(r.ok());
    // A limit below the picture's size refuses it too.
    DecodeLimits small;
    // The limit is inclusive: 20 x 20 = 400 pixels is refused, while 10 x 10 = 100 just passes.
    small.maxPixels = 100;
    EXPECT_FALSE(decodeImage(*encodePNG(*quadrants(20, 20)), small).ok());
    EXPECT_TRUE(decodeImage(*encodePNG(*quadrants(10, 10)), small).ok());
}

TEST(Image, MissingFileIsAnError) {
    EXPECT_FALSE(loadImageFile("/nonexistent/picture.png").ok());
}

TEST(Screen, ScaleIsASettingThatCanBeOverridden) {
    EXPECT_GT(mainScreenScale(), 0);
    setMainScreenScale(3);
    EXPECT_EQ(mainScreenScale(), 3);
    // A negative scale is ignored, and the last good value of 3 stays.
    setMainScreenScale(-1);
    EXPECT_EQ(mainScreenScale(), 3);
    setMainScreenScale(kDefaultScreenScale);
}

TEST(BitmapContext, StrokesAndAlpha) {
    auto ctx = BitmapContext::create(20, 20);
    ctx->setStrokeColor(Color { 0, 1, 0 });
    ctx->setLineWidth(2);
    // The line is centred on the rectangle's edge, so a width of 2 around x = 5 covers 4 to 6 and
    // fills pixel column 5 completely.
    ctx->strokeRect(Rect::make(5, 5, 10, 10));
    expectColor(ctx->pixelAt(5, 10), 0, 1, 0);    // on the outline
    expectColor(ctx->pixelAt(10, 10), 0, 0, 0, 0);  // inside stays clear
    // The context alpha multiplies the fill's own alpha of 1. Over a clear pixel that leaves red
    // 0.5 at alpha 0.5.
    ctx->setAlpha(0.5);
    ctx->setFillColor(Color { 1, 0, 0 });
    ctx->fillRect(Rect::make(8, 8, 4, 4));
    expectColor(ctx->pixelAt(10, 10), 0.5, 0, 0, 0.5);
}
