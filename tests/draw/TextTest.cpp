/*
 * Looks fonts up by name, measures text set in them, and draws it to compare the painted pixels
 * with the measurements. A font travels inside TextAttributes to the measuring functions, to
 * TextLayout and to drawText, and inkOf then finds what was painted. Measured boxes are y-up from
 * the baseline, while scanned boxes count rows from the top, so a test that compares the two
 * positions has to convert.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "draw/Context.hpp"
#include "draw/Font.hpp"
#include "draw/Text.hpp"

using namespace draw;
using foundation::Rect;

namespace {

// Each name must resolve through Font::exact without falling back. A name need not resemble the
// family that answers to it: SFProText-Regular is served by Inter.
const char* kAppFontNames[] = {
    "SFProText-Regular", "NorvaleAlternateGotNo3D", "Amatic-Bold", "BebasNeueBold", "BebasNeueLight", "Chunkfive",
    "Exo-Regular", "GreatVibes-Regular", "OpenSans", "Raleway-Black", "Captureit", "ImpactLabel",
    "LeagueGothic-Italic", "MomsTypewriter", "Monoton-Regular", "Norwester-Regular", "Pacifico", "Palitoon-Regular",
    "PermanentMarker", "PlayfairDisplay-Regular", "Raleway-Thin", "SpicyRice-Regular", "TopSecret-Bold",
    "KomikaAxis", "Pricedown", "Edo", "Desyrel", "Molot", "Gagalin", "MovieLetters",
    "MountainsofChristmas-Regular", "DistantGalaxy", "Trek-Classic-Credits", "Battlestar",
    "SFTransRobotics-BoldItalic", "Impossible", "Godfather", "TerminatorRealNFI", "SinCity-Regular", "HarryP",
};

// Goes through Font::named, which answers an unknown name with a fallback font, so a misspelt name
// here changes the measurements instead of failing at once.
TextAttributes attrs(const std::string& font, double size) {
    TextAttributes a;
    a.font = Font::named(font, size);
    return a;
}

// Ink rows and columns of a rendered picture (alpha above a threshold).
Rect inkOf(const BitmapContext& ctx) {
    // The minimums start past the far edge and the maximums at -1, so the first inked pixel sets
    // all four. If maxX is still -1 after the scan, nothing was painted.
    int minX = ctx.pixelWidth(), minY = ctx.pixelHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < ctx.pixelHeight(); ++y)
        for (int x = 0; x < ctx.pixelWidth(); ++x)
            if (ctx.pixelAt(x, y)->a > 0.3) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0)
        return {};
    // Both ends are inclusive, hence the + 1: ink in columns 10 to 12 is 3 wide.
    return Rect::make(minX, minY, maxX - minX + 1, maxY - minY + 1);
}

}  // namespace

TEST(Fonts, ConfigurationLoads) {
    EXPECT_TRUE(loadAppFonts().ok());
    EXPECT_TRUE(loadAppFonts().ok());  // only the first call loads
}

TEST(Fonts, EveryAppFontNameHasAFace) {
    ASSERT_TRUE(loadAppFonts().ok());
    for (const char* name : kAppFontNames) {
        // The exact lookup returns null for a missing face, where the named one would hide the gap
        // behind a fallback. The ASSERT below stops at the first missing name.
        auto font = Font::exact(name, 20);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_FALSE(font->isFallback()) << name;
        EXPECT_GT(font->ascender(), 0) << name;
        // The descender is signed and lies below the baseline, so it is negative. Ascender minus
        // descender is therefore larger than the ascender alone.
        EXPECT_LT(font->descender(), 0) << name;
        EXPECT_GT(font->lineHeight(), font->ascender()) << name;
    }
    EXPECT_EQ(Font::named("BebasNeueBold", 20)->family(), "Bebas Neue");
    EXPECT_EQ(Font::named("SFProText-Regular", 20)->family(), "Inter");
}

TEST(Fonts, UnknownNameFallsBackToTheAppFont) {
    EXPECT_EQ(Font::exact("NoSuchFont-Anywhere", 20), nullptr);
    EXPECT_FALSE(Font::isAvailable("NoSuchFont-Anywhere"));
    // The fallback font takes its family from the app font but keeps the name that was asked for,
    // so callers can still see what was requested.
    auto font = Font::named("NoSuchFont-Anywhere", 20);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isFallback());
    EXPECT_EQ(font->family(), Font::appFont(20)->family());
    EXPECT_EQ(font->name(), "NoSuchFont-Anywhere");
    // The same text measures the same in both.
    EXPECT_EQ(boundingRectOfText("Hello", attrs("NoSuchFont-Anywhere", 30)),
              boundingRectOfText("Hello", attrs(kAppFontName, 30)));
}

TEST(Fonts, InstalledFacesAnswerToPostScriptNames) {
    // The PostScript name includes the style, while family() gives the plain family with its
    // space. DejaVu Sans Bold has to be among the faces the lookup can reach, or this test fails.
    auto font = Font::exact("DejaVuSans-Bold", 12);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->family(), "DejaVu Sans");
}

TEST(Fonts, MetricsScaleWithSize) {
    auto f10 = Font::named("BebasNeueBold", 10), f40 = f10->withSize(40);
    EXPECT_NEAR(f40->ascender(), 4 * f10->ascender(), 0.01);
    EXPECT_NEAR(f40->lineHeight(), 4 * f10->lineHeight(), 0.01);
    EXPECT_DOUBLE_EQ(f40->pointSize(), 40);
}

TEST(Text, InkBoundsScaleLinearly) {
    Rect r50 = boundingRectOfText("Montaro", attrs("Raleway-Black", 50));
    Rect r100 = boundingRectOfText("Montaro", attrs("Raleway-Black", 100));
    ASSERT_GT(r50.size.width, 0);
    // The slack is 5% of the smaller width: if the text is 200 wide at 50 points, anything from
    // 390 to 410 passes at 100 points.
    EXPECT_NEAR(r100.size.width, 2 * r50.size.width, 0.05 * r50.size.width);
    EXPECT_NEAR(r100.size.height, 2 * r50.size.height, 0.05 * r50.size.height);
    // Glyph box, not the typographic box: capitals sit on the baseline and rise to about the cap
    // height.
    Rect caps = boundingRectOfText("HHH", attrs("SFProText-Regular", 100));
    // An origin near 0 means that the box starts at the baseline, since H has no part below it.
    EXPECT_NEAR(caps.origin.y, 0, 1);
    EXPECT_LT(caps.size.height, Font::named("SFProText-Regular", 100)->ascender());
    // Descenders go below the baseline.
    EXPECT_LT(boundingRectOfText("gjp", attrs("SFProText-Regular", 100)).origin.y, -5);
}

TEST(Text, EmptyAndBlankLinesHaveNoInk) {
    EXPECT_EQ(boundingRectOfText("", attrs("OpenSans", 30)).size.width, 0);
    // Spaces move the pen but paint nothing, and the box measures ink only.
    EXPECT_EQ(boundingRectOfText("   ", attrs("OpenSans", 30)).size.width, 0);
}

TEST(Text, KerningWidensTheLine) {
    TextAttributes a = attrs("OpenSans", 40);
    double plain = boundingRectOfText("ABCDEF", a).size.width;
    a.kerning = 5;
    double spaced = boundingRectOfText("ABCDEF", a).size.width;
    // Six letters have five gaps between them; space added after the last letter would not be ink.
    // The tolerance of 3 is smaller than one gap, so a sixth gap, giving 30, would fail.
    EXPECT_NEAR(spaced - plain, 25, 3);  // five gaps of 5 points
}

TEST(Text, DrawnInkMatchesMeasuredInk) {
    TextAttributes a = attrs("BebasNeueBold", 60);
    a.color = Color::white();
    Rect r = boundingRectOfText("Edit", a);
    auto font = a.font;
    // Place the glyph box's top-left at (10, 10) the way the text clip renders its lines.
    double c = font->ascender() - r.size.height - r.origin.y;
    auto ctx = BitmapContext::create(200, 100);
    // drawText takes the top left of the line, and the baseline lies one ascender below it. The
    // ink therefore starts c below the drawing point. With ascender 54, height 42 and origin.y 0,
    // c is 12, so drawing at y = -2 puts the ink at 10.
    drawText(*ctx, AttributedString("Edit", a), { 10 - r.origin.x, 10 - c });
    Rect ink = inkOf(*ctx);
    EXPECT_NEAR(ink.origin.x, 10, 1.5);
    EXPECT_NEAR(ink.origin.y, 10, 1.5);
    EXPECT_NEAR(ink.size.width, r.size.width, 2);
    EXPECT_NEAR(ink.size.height, r.size.height, 2);
}

TEST(Text, WrappedLayoutBreaksLinesWithinTheWidth) {
    TextAttributes a = attrs("SFProText-Regular", 20);
    auto font = a.font;
    AttributedString s("one two three four five six seven eight nine ten", a);
    auto layout = TextLayout::wrapped(s, 120);
    EXPECT_GT(layout.lineCount(), 2);
    EXPECT_LE(layout.logicalRect().size.width, 120.5);
    // This wraps the text on its own, so it has to agree with the layout above on the number of
    // lines. One point of rounding is allowed for each line.
    double h = heightOfText(s.string(), font, 120);
    EXPECT_NEAR(h, layout.lineCount() * (font->ascender() - font->descender()), layout.lineCount() * 1.0);
    // oneLine stays at one line however long the text is, and unwrapped breaks at the newline
    // without being given a width.
    EXPECT_EQ(TextLayout::oneLine(s).lineCount(), 1);
    EXPECT_EQ(TextLayout::unwrapped(AttributedString("a\nb", a)).lineCount(), 2);
}

TEST(Text, AttributedRunsSplitAndMerge) {
    AttributedString s("Hello\nWorld", attrs("OpenSans", 10));
    // Index 6 is the W: Hello takes 0 to 4 and the newline is 5. Changing the font there cuts the
    // single run into 0 to 5 and 6 to 10, which is why index 8 below reports 30 points.
    s.setFont(6, 5, Font::named("BebasNeueBold", 30));
    ASSERT_EQ(s.runs().size(), 2u);
    EXPECT_EQ(s.attributesAt(0).font->pointSize(), 10);
    EXPECT_EQ(s.attributesAt(8).font->pointSize(), 30);
    EXPECT_EQ(s.substring(6, 5).string(), "World");
    EXPECT_EQ(s.uppercased().string(), "HELLO\nWORLD");
    // The second line's bigger font makes the one-line ink taller than the first line alone.
    EXPECT_GT(boundingRect(s).size.height, boundingRect(s.substring(0, 5)).size.height * 2);
}

TEST(Text, ShadowUnderText) {
    TextAttributes a = attrs("BebasNeueBold", 40);
    a.color = Color::white();
    auto ctx = BitmapContext::create(200, 80);
    ctx->setShadow({ 0, 0 }, 8, Color::black());
    drawText(*ctx, AttributedString("SHADOW", a), { 20, 20 });
    // The scan cannot tell shadow from glyph. Shadow pixels with alpha above 0.3 count as ink and
    // widen the box.
    Rect ink = inkOf(*ctx);
    // The shadow spreads the picture's coverage beyond the glyphs.
    auto plain = BitmapContext::create(200, 80);
    drawText(*plain, AttributedString("SHADOW", a), { 20, 20 });
    EXPECT_GT(ink.size.width, inkOf(*plain).size.width);
}

TEST(Text, UprightInBothOriginConventions) {
    TextAttributes a = attrs("BebasNeueBold", 40);
    a.color = Color::white();
    AttributedString s("T", a);
    auto top = BitmapContext::create(60, 60, Origin::TopLeft);
    drawText(*top, s, { 10, 10 });
    auto bottom = BitmapContext::create(60, 60, Origin::BottomLeft);
    drawText(*bottom, s, { 10, 50 });  // the same top left, in y-up coordinates
    // An exact byte comparison also catches a shift of part of a pixel, which would change the
    // smoothed edges of the glyph.
    EXPECT_EQ(bottom->makeImage()->rgbaBytes(), top->makeImage()->rgbaBytes());
}

TEST(Text, WrappedLinesFollowTheAlignment) {
    TextAttributes a = attrs("SFProText-Regular", 20);
    a.color = Color::white();
    struct Case {
        TextAlignment alignment;
        // Only 0 is a real position. -1 and -2 are marks for centre and right, which are turned
        // into positions below once the width of the text is known.
        double expectedLeft;  // of the short last line, in a 200-point box
    } cases[] = { { TextAlignment::Left, 0 }, { TextAlignment::Center, -1 }, { TextAlignment::Right, -2 } };
    for (const auto& c : cases) {
        a.alignment = c.alignment;
        AttributedString s("a longer first line\nab", a);
        auto ctx = BitmapContext::create(200, 80);
        // Lines are aligned within the layout width of 200, not within the longest line.
        TextLayout::wrapped(s, 200).draw(*ctx, { 0, 0 });
        double abWidth = boundingRectOfText("ab", a).size.width;
        // Ink of the second line only.
        int minX = 200, maxX = -1;
        // Starting at row 40, two font sizes down, keeps the first line's ink out of the scan.
        for (int y = 40; y < 80; ++y)
            for (int x = 0; x < 200; ++x)
                if (ctx->pixelAt(x, y)->a > 0.3) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        // With "ab" 22 wide, centre gives (200 - 22) / 2 = 89 and right gives 178. The tolerance
        // covers the small blank margins beside the glyphs, which the ink width leaves out.
        double want = c.expectedLeft == 0 ? 1 : c.expectedLeft == -1 ? (200 - abWidth) / 2 : 200 - abWidth;
        EXPECT_NEAR(minX, want, 3) << static_cast<int>(c.alignment);
    }
}
