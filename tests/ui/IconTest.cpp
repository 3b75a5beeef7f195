/*
 * Judges icons by rendering them and looking at their pixels, with no stored reference pictures.
 * One helper walks an image and reports how many pixels are painted and whether they match a
 * colour; the tests use the count to rule out blank icons and the flag to tell white icons from
 * coloured ones. The last test hands bad documents straight to the vector renderer and expects
 * error results.
 */
#include <gtest/gtest.h>

#include "draw/Svg.hpp"
#include "ui/Icons.hpp"

using namespace ui;

namespace {

// Pixels with any coverage, and whether every covered pixel has the colour (premultiplied).
struct Coverage {
    int painted { 0 };
    // Stays true for an image with nothing painted, so it means something only beside a nonzero
    // count.
    bool allColour { true };
};

Coverage coverage(const Image& image, const Color& colour) {
    Coverage c;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            auto p = image->unpremultipliedPixelAt(x, y).value();
            if (p.a < 0.5)
                continue;
            ++c.painted;
            // The tolerance of 0.02 per channel is about 5 steps out of 255, enough to absorb
            // rounding when the premultiplied alpha is divided out.
            if (std::abs(p.r - colour.r) > 0.02 || std::abs(p.g - colour.g) > 0.02 || std::abs(p.b - colour.b) > 0.02)
                c.allColour = false;
        }
    }
    return c;
}

}  // namespace

TEST(Icons, EveryMappedNameDrawsAVisibleIconAtTheScreenScale) {
    auto names = mappedIconNames();
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        Image icon = iconNamed(name, 2);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->scale(), 2);
        EXPECT_GE(icon->pixelWidth(), 16);
        EXPECT_GT(coverage(icon, Color::white()).painted, 10);
    }
}

TEST(Icons, IconsAreWhiteUnlessTheMappingNamesAColour) {
    Image play = iconNamed("SmallPlayIcon", 2);
    ASSERT_TRUE(play);
    EXPECT_EQ(play->pixelWidth(), 48);
    EXPECT_TRUE(coverage(play, Color::white()).allColour);
    Image selected = iconNamed("Music Note Selected", 1);
    ASSERT_TRUE(selected);
    EXPECT_FALSE(coverage(selected, Color::white()).allColour);
}

TEST(Icons, AnUnknownNameDrawsThePlaceholderNeverABlank) {
    EXPECT_FALSE(iconNamed("NoSuchPictureAnywhere", 2));
    Image shown = imageNamed("NoSuchPictureAnywhere");
    ASSERT_TRUE(shown);
    EXPECT_GT(coverage(shown, Color::white()).painted, 10);
}

TEST(Icons, BrokenVectorDocumentsFailCleanly) {
    EXPECT_FALSE(draw::renderSvg("<svg", 24, 24, 2).ok());
    EXPECT_FALSE(draw::renderSvg("not a picture", 24, 24, 2).ok());
    EXPECT_FALSE(draw::renderSvg("<svg xmlns='http://www.w3.org/2000/svg'/>", 0, 24, 2).ok());
}
