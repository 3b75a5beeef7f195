/*
 * Renders text with MNTTextRenderer and checks the picture against widths and heights measured
 * separately through draw, then tests the font size search and the attributed string helpers.
 * Sizes come in two units: renderedSize and the measured boxes are in points, while pictures are
 * scanned in pixels, at 2 pixels per point for the requests built here. The factors of 2 in the
 * checks are therefore either this scale, the size multiplier or the number of lines, depending on
 * the place.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "draw/Font.hpp"
#include "draw/Text.hpp"
#include "model/MNTTextRenderer.hpp"
#include "model/NSAttributedStringExtras.hpp"

using foundation::Rect;

namespace {

constexpr const char* kFont = "BebasNeueBold";

// Measures the layout box in points without drawing, so it gives a reference that does not depend
// on the renderer.
double inkWidth(const std::string& text, const std::string& font, double size) {
    draw::TextAttributes a;
    a.font = draw::Font::named(font, size);
    return draw::boundingRectOfText(text, a).size.width;
}

double inkHeight(const std::string& text, const std::string& font, double size) {
    draw::TextAttributes a;
    a.font = draw::Font::named(font, size);
    return draw::boundingRectOfText(text, a).size.height;
}

// Columns holding ink in rows [y0, y1) of the picture: first and one past the last.
std::pair<int, int> inkColumns(const draw::Image& image, int y0, int y1) {
    // Starting from an inverted range makes a band without ink return { width, 0 }, a negative
    // width that the callers' width checks reject. Otherwise the end is exclusive: ink in columns
    // 10 to 20 gives { 10, 21 }. Rows are clamped, so a band may reach past the picture.
    int first = image.pixelWidth(), last = -1;
    for (int y = std::max(0, y0); y < std::min(y1, image.pixelHeight()); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if (image.pixelAt(x, y)->a > 0.5) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return { first, last + 1 };
}

// The effective font size is fontSize * multiplier: 40 points by default, 80 with a multiplier of
// 2. That is why the tests measure their references at 80 or 40.
MNTTextRenderRequest request(const std::string& text, int32_t alignment, double multiplier = 1) {
    MNTTextRenderRequest rq;
    rq.text = text;
    rq.fontName = kFont;
    rq.fontSize = 40;
    rq.textColor = foundation::Color::white();
    rq.textAlignment = alignment;
    rq.multiplier = multiplier;
    rq.screenScale = 2;
    return rq;
}

}  // namespace

TEST(TextRendering, TwoCentredLinesAtDoubleSize) {
    ASSERT_TRUE(draw::loadAppFonts().ok());
    auto result = MNTTextRenderer::render(request("MONTARO\nEDIT", MNTTextAlignmentCenter, 2));
    ASSERT_TRUE(result.image);
    double wide = inkWidth("MONTARO", kFont, 80), narrow = inkWidth("EDIT", kFont, 80);
    double lineHeight = draw::Font::named(kFont, 80)->lineHeight();
    EXPECT_NEAR(result.renderedSize.width, wide, 0.01);
    EXPECT_NEAR(result.renderedSize.height, 2 * lineHeight, 0.01);
    EXPECT_EQ(result.image->pixelWidth(), int(std::ceil(wide * 2)));
    // The first 2 is the number of lines and the last the screen scale: a line height of 96 points
    // would give 384 pixels. Pixel sizes are rounded up, while renderedSize keeps the fraction.
    EXPECT_EQ(result.image->pixelHeight(), int(std::ceil(2 * lineHeight * 2)));
    EXPECT_DOUBLE_EQ(result.image->scale(), 2);

    // The wide line spans the picture; the narrow one is centred in it.
    int rowsPerLine = int(lineHeight * 2);
    auto [l1, r1] = inkColumns(*result.image, 0, rowsPerLine);
    EXPECT_LE(l1, 2);
    EXPECT_GE(r1, result.image->pixelWidth() - 2);
    auto [l2, r2] = inkColumns(*result.image, rowsPerLine, result.image->pixelHeight());
    EXPECT_NEAR(r2 - l2, narrow * 2, 3);
    // Compares the left margin with the right one: in a picture 400 wide, ink from 150 to 250
    // leaves 150 on both sides.
    EXPECT_NEAR(l2, result.image->pixelWidth() - r2, 3);
    // Each line's glyph box starts at the top of its line.
    auto topRow = [&](int y0) {
        for (int y = y0; y < result.image->pixelHeight(); ++y)
            for (int x = 0; x < result.image->pixelWidth(); ++x)
                if (result.image->pixelAt(x, y)->a > 0.5)
                    return y;
        return -1;
    };
    EXPECT_LE(topRow(0), 2);
    // topRow returns a row counted from the top of the picture, not from y0, so the second line is
    // compared with rowsPerLine itself.
    EXPECT_NEAR(topRow(rowsPerLine), rowsPerLine, 3);
}

TEST(TextRendering, LeftAndRightAlignment) {
    struct Case {
        int32_t alignment;
        bool atLeft;
    } cases[] = { { MNTTextAlignmentLeft, true }, { MNTTextAlignmentRight, false } };
    for (const auto& c : cases) {
        // The short second line is the one examined. The longer first line sets the picture width
        // and touches both edges whatever the alignment is.
        auto result = MNTTextRenderer::render(request("MONTARO\nAB", c.alignment));
        ASSERT_TRUE(result.image);
        int rowsPerLine = int(draw::Font::named(kFont, 40)->lineHeight() * 2);
        auto [l, r] = inkColumns(*result.image, rowsPerLine, result.image->pixelHeight());
        if (c.atLeft) {
            EXPECT_LE(l, 2) << c.alignment;
        }
        else
            EXPECT_GE(r, result.image->pixelWidth() - 2) << c.alignment;
    }
}

TEST(TextRendering, SlabLinesShareTheFirstLineWidth) {
    auto result = MNTTextRenderer::render(request("W\nMONT", MNTTextAlignmentSlab, 2));
    ASSERT_TRUE(result.image);
    // The first line at the requested size sets the width for all lines: "W" at 40 points, times
    // the multiplier of 2.
    double target = inkWidth("W", kFont, 40) * 2;
    EXPECT_NEAR(result.renderedSize.width, target, target * 0.02);
    // The search runs on widths before the multiplier, so s1 and s2 are doubled below to get the
    // sizes that are really drawn.
    double s1 = NSAttributedStringExtras::getBestFontSizeOfText("W", 0, kFont, inkWidth("W", kFont, 40));
    double s2 = NSAttributedStringExtras::getBestFontSizeOfText("MONT", 0, kFont, inkWidth("W", kFont, 40));
    EXPECT_LT(s2, s1 / 2);  // four letters get a much smaller size
    double glyphs = inkHeight("W", kFont, s1 * 2) + inkHeight("MONT", kFont, s2 * 2);
    // Slab lines are stacked by the height of their glyph boxes, not by line height, plus a share
    // of 2 / 40: boxes adding up to 100 points give 105.
    EXPECT_NEAR(result.renderedSize.height, glyphs * (1 + 2.0 / 40), 0.01);
    // Both lines come out about as wide as the target.
    int firstRows = int(inkHeight("W", kFont, s1 * 2) * 2);
    auto [l1, r1] = inkColumns(*result.image, 0, firstRows);
    // Starting 4 rows lower keeps the bottom of the "W" out of the band, as its ink would hide the
    // width of the second line.
    auto [l2, r2] = inkColumns(*result.image, firstRows + 4, result.image->pixelHeight());
    EXPECT_NEAR(r1 - l1, target * 2, 4);
    EXPECT_NEAR(r2 - l2, target * 2, target * 2 * 0.05);
}

TEST(TextRendering, ShadowAddsThirtyPixelsEachWay) {
    for (const char* text : { "A", "Shadowed text", "two\nlines" }) {
        // The two renders differ only in hasShadow. The 30 pixels are the same for short, long and
        // two-line text and do not grow with the multiplier.
        auto rq = request(text, MNTTextAlignmentCenter, 1.5);
        auto plain = MNTTextRenderer::render(rq);
        rq.hasShadow = true;
        auto shadowed = MNTTextRenderer::render(rq);
        ASSERT_TRUE(plain.image && shadowed.image);
        EXPECT_EQ(shadowed.image->pixelWidth(), plain.image->pixelWidth() + 30) << text;
        EXPECT_EQ(shadowed.image->pixelHeight(), plain.image->pixelHeight() + 30) << text;
        // renderedSize leaves the shadow margin out, so with a shadow the pixel size can no longer
        // be worked out from it.
        EXPECT_EQ(shadowed.renderedSize, plain.renderedSize);
    }
    // The glow darkens the margin beside the glyphs; the picture sits 5 px from left and bottom.
    auto rq = request("I", MNTTextAlignmentCenter);
    rq.hasShadow = true;
    auto shadowed = MNTTextRenderer::render(rq);
    auto plain = MNTTextRenderer::render(request("I", MNTTextAlignmentCenter));
    // Of the 30 added rows 5 lie below the text and 25 above, hence the offset. A plain picture 80
    // high fills rows 25 to 104, with its middle at row 65.
    int midY = 25 + plain.image->pixelHeight() / 2;
    auto [l, r] = inkColumns(*shadowed.image, midY, midY + 1);
    EXPECT_NEAR(l, 5, 2);
    // Column 3 lies inside the 5 pixel left margin, so alpha found there comes from the glow and
    // not from the glyph.
    EXPECT_GT(shadowed.image->pixelAt(3, midY)->a, 0.02);
}

TEST(TextRendering, EmptyTextDrawsNothing) {
    auto result = MNTTextRenderer::render(request("", MNTTextAlignmentCenter));
    // Empty text yields a null image, so callers must check the pointer before they use the
    // picture.
    EXPECT_EQ(result.image, nullptr);
    EXPECT_EQ(result.renderedSize.width, 0);
}

TEST(SizeSearch, FindsTheLargestSizeThatFits) {
    struct Case {
        const char* text;
        const char* font;
        double width;
    } cases[] = {
        { "MONTARO", "BebasNeueBold", 300 },
        { "Hello world", "Raleway-Black", 300 },
        { "W", "SFProText-Regular", 120 },
        { "i", "SFProText-Regular", 300 },  // would be far above 1000
    };
    for (const auto& c : cases) {
        double s = NSAttributedStringExtras::getBestFontSizeOfText(c.text, 0, c.font, c.width);
        EXPECT_LE(s, 1000) << c.text;
        EXPECT_LE(inkWidth(c.text, c.font, s), c.width) << c.text;
        // At the cap of 1000 a larger size could still fit, so the upper check applies only below
        // it. There the result must lie within 0.3 of the first size that is too wide.
        if (s < 1000) {
            EXPECT_GT(inkWidth(c.text, c.font, s + 0.3), c.width) << c.text;
        }
    }
    EXPECT_EQ(NSAttributedStringExtras::getBestFontSizeOfText("i", 0, "SFProText-Regular", 300), 1000);
}

TEST(SizeSearch, DegenerateLinesEnd) {
    // No glyphs: nothing to divide by; the start fits as it is.
    double blank = NSAttributedStringExtras::getBestFontSizeOfText("   ", 0, kFont, 100);
    EXPECT_TRUE(std::isfinite(blank));
    // The search never goes below 1, even when that size is too wide, as with the widths 0.5 and
    // -10 below. A result of 1 therefore does not promise that the text fits.
    EXPECT_GE(blank, 1);
    // Too narrow for any size: the floor.
    EXPECT_EQ(NSAttributedStringExtras::getBestFontSizeOfText("MONTARO", 0, kFont, 0.5), 1);
    EXPECT_EQ(NSAttributedStringExtras::getBestFontSizeOfText("MONTARO", 0, kFont, -10), 1);
    // The plain-string form steps by 0.5.
    double s = NSStringTextMeasuring::getBestFontSizeWithFontName("MONTARO", kFont, 0, 300);
    EXPECT_LE(inkWidth("MONTARO", kFont, s), 300);
    // The margin of 0.6 is just over one step: if 41.3 were the true limit, a result of 41.0 fits
    // and 41.6 does not.
    EXPECT_GT(inkWidth("MONTARO", kFont, s + 0.6), 300);
}

TEST(AttributedStringExtras, SlabizedAndMultiplied) {
    draw::TextAttributes a;
    a.font = draw::Font::named(kFont, 30);
    draw::AttributedString s("WIDE LINE\nAB", a);
    auto slab = NSAttributedStringExtras::slabizedString(s);
    // The box of the whole string is as wide as its widest line, and slabbing must bring both
    // lines to that width.
    double total = NSAttributedStringExtras::boundingRect(s).size.width;
    double w1 = NSAttributedStringExtras::boundingRect(slab.substring(0, 9)).size.width;
    // The newline sits at index 9, after the nine characters of "WIDE LINE", so "AB" starts at 10.
    double w2 = NSAttributedStringExtras::boundingRect(slab.substring(10, 2)).size.width;
    EXPECT_NEAR(w1, total, total * 0.02);
    EXPECT_NEAR(w2, total, total * 0.02);
    auto doubled = NSAttributedStringExtras::newAttributedStringWithFontSizeMultiplier(s, 2);
    // Index 11 is the final "B" and index 0 the first letter, so the multiplier has to reach both
    // lines. It is applied to s, not to slab, which is why both give 30 * 2 = 60.
    EXPECT_DOUBLE_EQ(doubled.attributesAt(11).font->pointSize(), 60);
    EXPECT_DOUBLE_EQ(doubled.attributesAt(0).font->pointSize(), 60);
}
