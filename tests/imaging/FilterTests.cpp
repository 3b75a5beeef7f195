/*
 * Checks image filters by building tiny images, applying a filter and comparing rendered pixels
 * with values worked out by hand or by a reference formula. Pixels are premultiplied float RGBA,
 * and many expected values hinge on whether a filter works on those or on straight colour. Filters
 * return image nodes that are rendered only when a pixel is read, so some tests inspect the node's
 * kind or compare pointers to prove that steps were merged or skipped. Later tests drive the same
 * filters by name through Filter, and the last two compare shortcuts in source-over with the
 * general blend.
 */
#include <cmath>
#include <cstring>
#include <functional>

#include "ImagingTestSupport.hpp"
#include "imaging/Filter.hpp"
#include "imaging/Filters.hpp"

using namespace imagingtest;
using foundation::Point;
using foundation::Rect;
using foundation::Color;
using imaging::Image;
using imaging::ImagePtr;

namespace {

// The general compositing form with straight-colour blend function B, worked per component.
RGBA compose(RGBA s, RGBA d, const std::function<float(float, float)>& B) {
    RGBA out;
    // Example with screen: source 0.3 at alpha 0.5 and backdrop 0.2 at alpha 0.4 have straight
    // colours 0.6 and 0.5, so B gives 0.8. The result is 0.3 * 0.6 + 0.2 * 0.5 + 0.2 * 0.8 = 0.44,
    // with alpha 0.5 + 0.4 - 0.2 = 0.7.
    float as = s[3], ab = d[3];
    for (int c = 0; c < 3; ++c) {
        float cs = as > 0 ? s[c] / as : 0, cb = ab > 0 ? d[c] / ab : 0;
        out[c] = s[c] * (1 - ab) + d[c] * (1 - as) + as * ab * B(cs, cb);
    }
    out[3] = as + ab - as * ab;
    return out;
}

// Pairs a filter with a per-pixel formula that does not use the imaging code; both take the
// foreground first.
struct BlendCase {
    const char* name;
    std::function<ImagePtr(const ImagePtr&, const ImagePtr&)> apply;
    std::function<RGBA(RGBA, RGBA)> expected;
};

}  // namespace

TEST(ImagingFilters, BlendModesFollowTheirFormulasOnPremultipliedPixels) {
    // Source over is written directly on premultiplied values; the other modes go through compose
    // and differ only in B.
    const std::vector<BlendCase> cases = {
        { "source over", imaging::sourceOver,
          [](RGBA s, RGBA d) { return RGBA { s[0] + d[0] * (1 - s[3]), s[1] + d[1] * (1 - s[3]), s[2] + d[2] * (1 - s[3]), s[3] + d[3] * (1 - s[3]) }; } },
        { "screen", imaging::screenBlend, [](RGBA s, RGBA d) { return compose(s, d, [](float a, float b) { return a + b - a * b; }); } },
        { "multiply", imaging::multiplyBlend, [](RGBA s, RGBA d) { return compose(s, d, [](float a, float b) { return a * b; }); } },
        { "overlay", imaging::overlayBlend,
          [](RGBA s, RGBA d) {
              // The backdrop picks the branch, not the source. At cb = 0.5 both branches give cs,
              // so the curve has no jump there.
              return compose(s, d, [](float cs, float cb) { return cb <= 0.5f ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb); });
          } },
        { "lighten", imaging::lightenBlend, [](RGBA s, RGBA d) { return compose(s, d, [](float a, float b) { return std::max(a, b); }); } },
        { "exclusion", imaging::exclusionBlend,
          [](RGBA s, RGBA d) { return compose(s, d, [](float a, float b) { return a + b - 2 * a * b; }); } },
    };
    // Pixels: opaque, half transparent, dark and bright against both overlay branches.
    const std::vector<RGBA> sources = { { 0.6f, 0.2f, 0.9f, 1 }, { 0.3f, 0.1f, 0.05f, 0.5f }, { 0, 0, 0, 0 }, { 0.8f, 0.8f, 0.8f, 0.8f } };
    const std::vector<RGBA> backs = { { 0.25f, 0.75f, 0.5f, 1 }, { 0.2f, 0.35f, 0.1f, 0.4f }, { 0.9f, 0.05f, 0.45f, 1 }, { 0, 0, 0, 0 } };
    for (const auto& c : cases) {
        for (size_t i = 0; i < sources.size(); ++i) {
            // x + 2 * y numbers the four pixels 0 to 3. Adding i rotates the sources against fixed
            // backdrops, so four rounds cover all 16 pairs.
            auto fg = pixels(2, 2, [&](int x, int y) { return sources[(i + x + 2 * y) % sources.size()]; });
            auto bg = pixels(2, 2, [&](int x, int y) { return backs[(x + 2 * y) % backs.size()]; });
            auto out = c.apply(fg, bg);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x) {
                    SCOPED_TRACE(std::string(c.name) + " case " + std::to_string(i) + " pixel " + std::to_string(x + 2 * y));
                    expectPixel(out, x, y, c.expected(sources[(i + x + 2 * y) % sources.size()], backs[(x + 2 * y) % backs.size()]), 1e-5f);
                }
        }
    }
}

TEST(ImagingFilters, BlendExtentsAreUnitedAndEachSideShowsAlone) {
    auto fg = solid(2, 2, { 0.5f, 0, 0, 0.5f }, 0, 0);
    auto bg = solid(2, 2, { 0, 0, 1, 1 }, 3, 1);
    auto out = imaging::screenBlend(fg, bg);
    // The foreground covers x 0 to 2 and y 0 to 2, the background x 3 to 5 and y 1 to 3. Pixel (2,
    // 2) lies in the union but in neither image, so it must be transparent.
    expectExtent(out, 0, 0, 5, 3);
    expectPixel(out, 0, 0, { 0.5f, 0, 0, 0.5f });
    expectPixel(out, 4, 2, { 0, 0, 1, 1 });
    expectPixel(out, 2, 2, { 0, 0, 0, 0 });
}

TEST(ImagingFilters, DissolveAndMaskBlend) {
    auto a = solid(2, 2, { 1, 0, 0, 1 });
    auto b = solid(2, 2, { 0, 0, 0.5f, 0.5f });
    // The mix is linear on premultiplied values, alpha included: 0.75 * 1 + 0.25 * 0.5 = 0.875.
    expectPixel(imaging::dissolveTransition(a, b, 0.25), 1, 1, { 0.75f, 0, 0.125f, 0.875f });
    expectPixel(imaging::dissolveTransition(a, b, 0), 0, 0, { 1, 0, 0, 1 });
    expectPixel(imaging::dissolveTransition(a, b, 1), 0, 0, { 0, 0, 0.5f, 0.5f });
    // Mask green 1, 0 and 0.25 in three pixels.
    auto mask = pixels(3, 1, [](int i, int) { return RGBA { 0, i == 0 ? 1.0f : (i == 1 ? 0.0f : 0.25f), 0, 1 }; });
    auto fg = solid(3, 1, { 1, 1, 1, 1 });
    auto bg = solid(3, 1, { 0, 0, 0, 1 });
    // The mask's red and blue are 0 and its alpha is 1 in every pixel, so reading any channel but
    // green would give one uniform result.
    auto out = imaging::blendWithMask(fg, bg, mask);
    expectPixel(out, 0, 0, { 1, 1, 1, 1 });
    expectPixel(out, 1, 0, { 0, 0, 0, 1 });
    expectPixel(out, 2, 0, { 0.25f, 0.25f, 0.25f, 1 });
}

TEST(ImagingFilters, ColorControlsOnStraightColourOfPremultipliedPixels) {
    // Straight colour (0.2, 0.4, 0.6) at alpha 0.5.
    auto image = solid(2, 2, { 0.1f, 0.2f, 0.3f, 0.5f });
    // The arguments are saturation, brightness and contrast. Red is (0.2 + 0.1) * 0.5 = 0.15;
    // adding 0.1 to the premultiplied value would give 0.2.
    expectPixel(imaging::colorControls(image, 1, 0.1, 1), 0, 0, { 0.15f, 0.25f, 0.35f, 0.5f });
    // Contrast pivots on 0.5: red becomes (0.2 - 0.5) * 2 + 0.5 = -0.1, then -0.05 after alpha.
    // The negative value must come through unclamped.
    expectPixel(imaging::colorControls(image, 1, 0, 2), 0, 0, { -0.05f, 0.15f, 0.35f, 0.5f });
    float luma = 0.2126f * 0.2f + 0.7152f * 0.4f + 0.0722f * 0.6f;
    expectPixel(imaging::colorControls(image, 0, 0, 1), 0, 0, { luma / 2, luma / 2, luma / 2, 0.5f });
    // Saturation scales the distance from luma. Luma is about 0.372, so red goes from 0.2 to about
    // 0.114, further from grey.
    float l2 = luma + (0.2f - luma) * 1.5f;
    EXPECT_NEAR(pixelAt(imaging::colorControls(image, 1.5, 0, 1), 0, 0)[0], l2 / 2, 1e-5);
    // Transparent pixels stay transparent (offsets scale with alpha).
    expectPixel(imaging::colorControls(solid(1, 1, { 0, 0, 0, 0 }), 1, 0.5, 2), 0, 0, { 0, 0, 0, 0 });
}

TEST(ImagingFilters, ExposureOpacityInvertSepiaMonochrome) {
    auto image = solid(2, 2, { 0.1f, 0.2f, 0.3f, 0.5f });
    // Exposure is in stops: 1 doubles the colour and -2 quarters it, while alpha stays as it is.
    expectPixel(imaging::exposureAdjust(image, 1), 1, 0, { 0.2f, 0.4f, 0.6f, 0.5f });
    expectPixel(imaging::exposureAdjust(image, -2), 1, 0, { 0.025f, 0.05f, 0.075f, 0.5f });
    expectPixel(imaging::multiplyAlpha(image, 0.5), 0, 1, { 0.05f, 0.1f, 0.15f, 0.25f });
    // Inversion is on straight colour: red 1 - 0.2 = 0.8, times alpha 0.5, gives 0.4.
    expectPixel(imaging::colorInvert(image), 0, 0, { 0.4f, 0.3f, 0.2f, 0.5f });
    auto opaque = solid(1, 1, { 0.5f, 0.25f, 1, 1 });
    expectPixel(imaging::sepiaTone(opaque, 1), 0, 0,
                { 0.393f * 0.5f + 0.769f * 0.25f + 0.189f, 0.349f * 0.5f + 0.686f * 0.25f + 0.168f, 0.272f * 0.5f + 0.534f * 0.25f + 0.131f, 1 });
    expectPixel(imaging::sepiaTone(opaque, 0), 0, 0, { 0.5f, 0.25f, 1, 1 });
    float luma = 0.2126f * 0.5f + 0.7152f * 0.25f + 0.0722f;
    // The picture keeps 0.6 and the tint adds 0.4 * luma to green alone. The tint's own alpha of
    // 0.5 must not weaken it.
    expectPixel(imaging::colorMonochrome(opaque, { 0, 1, 0, 0.5 }, 0.4), 0, 0, { 0.6f * 0.5f, 0.6f * 0.25f + 0.4f * luma, 0.6f, 1 });
}

TEST(ImagingFilters, GeneralColorMatrixWorksOnStraightColour) {
    // Alpha from red: not linear on premultiplied pixels.
    auto image = solid(1, 1, { 0.25f, 0.1f, 0.1f, 0.5f });  // straight (0.5, 0.2, 0.2)
    // The fourth vector makes output alpha from the input's straight red, 0.5. The last vector is
    // added afterwards, which is why red becomes 0.6 while alpha stays 0.5.
    auto out = imaging::colorMatrix(image, { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 1, 0, 0, 0 }, { 0.1, 0, 0, 0 });
    // Straight result (0.6, 0.2, 0.2), alpha 0.5.
    expectPixel(out, 0, 0, { 0.3f, 0.1f, 0.1f, 0.5f });
    // Halving alpha must also halve the stored colour: straight red 0.5 at the new alpha 0.25 is
    // 0.125.
    auto opacity = imaging::colorMatrix(image, { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 0.5 }, {});
    expectPixel(opacity, 0, 0, { 0.125f, 0.05f, 0.05f, 0.25f });
}

TEST(ImagingFilters, LinearColourStepsMergeIntoOne) {
    auto image = solid(2, 2, { 0.2f, 0.4f, 0.6f, 1 });
    auto chain = imaging::exposureAdjust(imaging::colorControls(imaging::colorControls(image, 1, 0.1, 1), 1, 0, 1.1), 0.5);
    chain = imaging::multiplyAlpha(imaging::sepiaTone(chain, 0.3), 0.5);
    // Five calls must leave a single node that reads the original image directly. Comparing the
    // input by pointer rules out a leftover step in between.
    EXPECT_STREQ(chain->kind(), "colorMatrix");
    EXPECT_EQ(chain->input(0), image);
    // Same numbers as step by step: ((0.2 + 0.1 - 0.5) * 1.1 + 0.5) * 2^0.5 for red before sepia.
    float r = float(((0.2 + 0.1 - 0.5) * 1.1 + 0.5) * std::sqrt(2.0));
    float g = float(((0.4 + 0.1 - 0.5) * 1.1 + 0.5) * std::sqrt(2.0));
    // Blue reaches about 1.018 here and enters the sepia sum unclamped. Clamping between steps
    // would make the merged result differ.
    float b = float(((0.6 + 0.1 - 0.5) * 1.1 + 0.5) * std::sqrt(2.0));
    // Sepia at 0.3 keeps 0.7 of the colour. The final opacity of 0.5 then scales both the
    // premultiplied red and the alpha.
    float sr = 0.7f * r + 0.3f * (0.393f * r + 0.769f * g + 0.189f * b);
    EXPECT_NEAR(pixelAt(chain, 0, 0)[0], sr * 0.5f, 1e-5);
    EXPECT_NEAR(pixelAt(chain, 0, 0)[3], 0.5f, 1e-6);
    // Neutral steps vanish.
    EXPECT_EQ(imaging::colorControls(image, 1, 0, 1), image);
    EXPECT_EQ(imaging::exposureAdjust(image, 0), image);
}

TEST(ImagingFilters, PosterizeAndVibrance) {
    auto ramp = pixels(4, 1, [](int i, int) { return RGBA { i * 0.3f, 0.99f, 0.16f, 1 }; });
    // A value falls in bin floor(v * 6) and comes out as bin / 5. Green 0.99 * 6 = 5.94 is bin 5
    // and gives 1; blue 0.16 * 6 = 0.96 is bin 0 and gives 0.
    auto out = imaging::colorPosterize(ramp, 6);
    // Six bins of 1/6: 0 -> 0, 0.3 -> bin 1 -> 0.2, 0.6 -> bin 3 -> 0.6, 0.9 -> bin 5 -> 1.
    expectPixel(out, 0, 0, { 0, 1, 0, 1 });
    expectPixel(out, 1, 0, { 0.2f, 1, 0, 1 });
    expectPixel(out, 2, 0, { 0.6f, 1, 0, 1 });
    expectPixel(out, 3, 0, { 1, 1, 0, 1 });
    // Vibrance: a grey stays grey; a dull colour moves further from grey than a vivid one.
    auto grey = solid(1, 1, { 0.5f, 0.5f, 0.5f, 1 });
    expectPixel(imaging::vibrance(grey, 1), 0, 0, { 0.5f, 0.5f, 0.5f, 1 });
    auto dull = solid(1, 1, { 0.55f, 0.5f, 0.5f, 1 });
    auto vivid = solid(1, 1, { 0.95f, 0.1f, 0.1f, 1 });
    // Gain is the red-green spread after the filter divided by the spread before, 0.05 for the
    // dull pixel and 0.85 for the vivid one.
    float dullGain = (pixelAt(imaging::vibrance(dull, 1), 0, 0)[0] - pixelAt(imaging::vibrance(dull, 1), 0, 0)[1]) / 0.05f;
    float vividGain = (pixelAt(imaging::vibrance(vivid, 1), 0, 0)[0] - pixelAt(imaging::vibrance(vivid, 1), 0, 0)[1]) / 0.85f;
    EXPECT_GT(dullGain, vividGain);
    // 1.95 is 1 + (1 - 0.05): at amount 1, a small spread is almost doubled.
    EXPECT_NEAR(dullGain, 1.95f, 1e-3);
}

TEST(ImagingFilters, BoxBlurWeightsAndExtent) {
    auto impulse = pixels(7, 1, [](int i, int) { return i == 3 ? RGBA { 1, 1, 1, 1 } : RGBA { 0, 0, 0, 0 }; });
    auto one = imaging::boxBlur(impulse, 1);
    // The blur reaches one pixel beyond the 7 by 1 image on each side, rows above and below
    // included.
    expectExtent(one, -1, -1, 9, 3);
    // Radius 1: a 3x3 box, so the impulse spreads as 1/9 over the centre row's neighbours.
    expectPixel(one, 2, 0, { 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f });
    expectPixel(one, 3, 1, { 1 / 9.f, 1 / 9.f, 1 / 9.f, 1 / 9.f });
    expectPixel(one, 1, 0, { 0, 0, 0, 0 });
    // Radius 0.5: taps (0.5, 1, 0.5) / 2 along each axis.
    auto half = imaging::boxBlur(impulse, 0.5);
    // The normalised weights are 0.25, 0.5 and 0.25 per axis and multiply across axes: 0.5 * 0.5
    // at the centre, 0.25 * 0.5 beside it, 0.25 * 0.25 on the diagonal.
    expectPixel(half, 3, 0, { 0.25f, 0.25f, 0.25f, 0.25f });
    expectPixel(half, 4, 0, { 0.125f, 0.125f, 0.125f, 0.125f });
    expectPixel(half, 4, 1, { 0.0625f, 0.0625f, 0.0625f, 0.0625f });
    EXPECT_EQ(imaging::boxBlur(impulse, 0), impulse);
    // A flat field stays flat inside.
    auto flat = imaging::boxBlur(solid(20, 20, { 0.3f, 0.3f, 0.3f, 1 }), 3.5);
    // Pixel (10, 10) is farther from each edge than the radius, so no transparent pixel from
    // outside enters its average.
    expectPixel(flat, 10, 10, { 0.3f, 0.3f, 0.3f, 1 });
}

TEST(ImagingFilters, PixellateTakesEachCellsCentre) {
    auto image = pixels(8, 8, [](int i, int j) { return RGBA { float(i), float(j), 0, 1 }; });
    // Cells of 4 centred on (4, 4): cells [2, 6) x [2, 6) and neighbours; each takes the pixel at its centre.
    auto out = imaging::pixellate(image, { 4, 4 }, 4);
    // Each pixel stores its own coordinates, so the output colour names the pixel that was
    // sampled.
    expectPixel(out, 2, 5, { 4, 4, 0, 1 });
    expectPixel(out, 5, 2, { 4, 4, 0, 1 });
    expectPixel(out, 1, 1, { 0, 0, 0, 1 });  // the cell centred on (0, 0)
    expectPixel(out, 6, 7, { 7, 7, 0, 1 });  // centre (8, 8) clamped into the image
    // A cell size of zero hands back the input object itself.
    EXPECT_EQ(imaging::pixellate(image, { 4, 4 }, 0), image);
    expectExtent(out, 0, 0, 8, 8);
}

TEST(ImagingFilters, LinearGradientAndVignette) {
    auto g = imaging::linearGradient({ 0, 0 }, { 4, 0 }, Color::black(), { 1, 1, 1, 0.5 });
    EXPECT_TRUE(g->isInfinite());
    // Pixel 1 is sampled at its centre, x = 1.5, so t = 1.5 / 4 = 0.375; y does not matter. The
    // stops are mixed premultiplied, giving colour 0.375 * 0.5 = 0.1875. Mixing straight and then
    // applying alpha would give about 0.305.
    expectPixel(g, 1, 7, { 0.375f * 0.5f, 0.375f * 0.5f, 0.375f * 0.5f, 1 - 0.375f * 0.5f });
    // Beyond either end point the nearer stop's colour continues.
    expectPixel(g, -3, 0, { 0, 0, 0, 1 });
    expectPixel(g, 9, 0, { 0.5f, 0.5f, 0.5f, 0.5f });
    // Vignette: centre untouched, corners darker, zero intensity is the identity.
    auto flat = solid(8, 8, { 1, 1, 1, 1 });
    auto v = imaging::vignette(flat, 1, 1);
    float centre = pixelAt(v, 4, 4)[0], corner = pixelAt(v, 0, 0)[0];
    // Pixel (4, 4) has its centre at (4.5, 4.5), slightly off the image's middle, so it comes out
    // just under 1, at about 0.992.
    EXPECT_GT(centre, 0.98f);
    EXPECT_LT(corner, centre);
    // Corner pixel centre at 0.878 half-diagonals, radius 1 halves it: 1 / (1 + 0.439^2)^2.
    float x = std::hypot(3.5f, 3.5f) / std::hypot(4.f, 4.f) / 2;
    EXPECT_NEAR(corner, 1 / std::pow(1 + x * x, 2.0f), 1e-5);
    EXPECT_EQ(imaging::vignette(flat, 1, 0), flat);
}

TEST(ImagingFilters, LanczosScaleExtentAndFlatField) {
    auto flat = solid(40, 24, { 0.4f, 0.5f, 0.6f, 1 });
    auto up = imaging::lanczosScale(flat, 2);
    expectExtent(up, 0, 0, 80, 48);
    expectPixel(up, 40, 24, { 0.4f, 0.5f, 0.6f, 1 }, 1e-4f);
    // The third argument stretches the width only: 40 * 0.5 * 2 = 40 wide and 24 * 0.5 = 12 high.
    auto down = imaging::lanczosScale(flat, 0.5, 2);
    expectExtent(down, 0, 0, 40, 12);
    expectPixel(down, 20, 6, { 0.4f, 0.5f, 0.6f, 1 }, 1e-4f);
    // A ramp scaled up stays monotonic.
    auto ramp = pixels(8, 1, [](int i, int) { return RGBA { i / 7.f, 0, 0, 1 }; });
    // Reads x 6 to 17 of the 24 enlarged pixels, keeping off both ends of the ramp. A Lanczos
    // kernel has negative lobes, so the comparison below leaves a little slack for ripple.
    auto fine = context()->renderPixels(imaging::lanczosScale(ramp, 3), 6, 1, 12, 1);
    for (int i = 1; i < 12; ++i)
        EXPECT_GE(fine.at(i, 0)[0], fine.at(i - 1, 0)[0] - 1e-4f);
}

TEST(ImagingFilters, ZoomBlurAndDisplacement) {
    auto flat = solid(16, 16, { 0.5f, 0.5f, 0.5f, 1 });
    expectPixel(imaging::zoomBlur(flat, { 8, 8 }, 100), 12, 12, { 0.5f, 0.5f, 0.5f, 1 }, 1e-5f);
    EXPECT_EQ(imaging::zoomBlur(flat, { 8, 8 }, 0), flat);
    // A neutral displacement (red = green = alpha / 2) moves nothing; red 1 moves the read by scale / 2.
    auto image = pixels(8, 1, [](int i, int) { return RGBA { float(i), 0, 0, 1 }; });
    expectPixel(imaging::displacementDistortion(image, solid(8, 1, { 0.5f, 0.5f, 0, 1 }), 10), 3, 0, { 3, 0, 0, 1 });
    // The offset is (0.7 - 0.5) * 10 = 2, so pixel 3 reads pixel 5. The map moves where a pixel is
    // read from, not where it is written.
    expectPixel(imaging::displacementDistortion(image, solid(8, 1, { 0.7f, 0.5f, 0, 1 }), 10), 3, 0, { 5, 0, 0, 1 }, 1e-4f);
}

TEST(ImagingFilters, TransitionsShowSourceAtZeroAndTargetAtOne) {
    auto source = solid(40, 30, { 1, 0, 0, 1 });
    auto target = solid(40, 30, { 0, 0, 1, 1 });
    imaging::SwipeParameters swipe;
    swipe.extent = Rect::make(0, 0, 40, 30);
    swipe.width = 10;
    imaging::RippleParameters ripple;
    ripple.center = { 20, 15 };
    ripple.extent = Rect::make(0, 0, 40, 30);
    imaging::FlashParameters flash;
    flash.center = { 20, 15 };
    // Each lambda sets the time on its own copy or a new object, so calls at 0 and 1 leave the
    // shared parameters unchanged.
    const std::vector<std::pair<const char*, std::function<ImagePtr(double)>>> transitions = {
        { "swipe", [&](double t) { auto p = swipe; p.time = t; return imaging::swipeTransition(source, target, p); } },
        { "bars", [&](double t) { imaging::BarsSwipeParameters p; p.time = t; return imaging::barsSwipeTransition(source, target, p); } },
        { "flash", [&](double t) { auto p = flash; p.time = t; return imaging::flashTransition(source, target, p); } },
        { "ripple", [&](double t) { auto p = ripple; p.time = t; return imaging::rippleTransition(source, target, p); } },
    };
    for (auto& [name, make] : transitions) {
        SCOPED_TRACE(name);
        // Two opposite corners, the effect's centre and an off-centre point: any glow, ring or
        // soft edge still showing at time 0 or 1 would be caught.
        for (auto [x, y] : { std::pair { 0, 0 }, { 39, 29 }, { 20, 15 }, { 5, 25 } }) {
            expectPixel(make(0), x, y, { 1, 0, 0, 1 });
            expectPixel(make(1), x, y, { 0, 0, 1, 1 });
        }
    }
    // Half way, the swipe's front has crossed part of the extent.
    auto p = swipe;
    p.time = 0.5;
    auto mid = imaging::swipeTransition(source, target, p);
    // The left side already shows the target and the right side still the source, so the front
    // travels left to right by default.
    expectPixel(mid, 1, 10, { 0, 0, 1, 1 });
    expectPixel(mid, 38, 10, { 1, 0, 0, 1 });
    // At the flash's midpoint the colour covers everything.
    flash.time = 0.5;
    // This colour belongs to neither picture. It is the parameters' default, as the test sets only
    // the centre and the time.
    expectPixel(imaging::flashTransition(source, target, flash), 3, 3, { 1, 0.8f, 0.6f, 1 });
}

TEST(ImagingFilters, PhotoEffectsAreStableLooks) {
    auto image = solid(1, 1, { 0.6f, 0.4f, 0.2f, 1 });
    // Greyscale looks give grey; the others keep some colour. Reference values pin the looks.
    struct Case {
        imaging::PhotoEffect effect;
        const char* name;
        RGBA expected;
    };
    // Mono, Noir and Tonal have three equal components; the other five do not. Values are rounded
    // to four decimals, which the 2e-4 tolerance allows for.
    const std::vector<Case> cases = {
        { imaging::PhotoEffect::Chrome, "CIPhotoEffectChrome", { 0.6688f, 0.3787f, 0.1105f, 1 } },
        { imaging::PhotoEffect::Fade, "CIPhotoEffectFade", { 0.5627f, 0.4379f, 0.3127f, 1 } },
        { imaging::PhotoEffect::Instant, "CIPhotoEffectInstant", { 0.6263f, 0.4176f, 0.2197f, 1 } },
        { imaging::PhotoEffect::Mono, "CIPhotoEffectMono", { 0.4281f, 0.4281f, 0.4281f, 1 } },
        { imaging::PhotoEffect::Noir, "CIPhotoEffectNoir", { 0.3819f, 0.3819f, 0.3819f, 1 } },
        { imaging::PhotoEffect::Process, "CIPhotoEffectProcess", { 0.6620f, 0.3873f, 0.2740f, 1 } },
        { imaging::PhotoEffect::Tonal, "CIPhotoEffectTonal", { 0.4353f, 0.4353f, 0.4353f, 1 } },
        { imaging::PhotoEffect::Transfer, "CIPhotoEffectTransfer", { 0.6868f, 0.3959f, 0.1905f, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPixel(imaging::photoEffect(image, c.effect), 0, 0, c.expected, 2e-4f);
        // The same numbers must come out through the string name, which ties each name to its
        // effect.
        imaging::Filter f(c.name);
        f.setValue(imaging::kInputImageKey, image);
        expectPixel(f.outputImage(), 0, 0, c.expected, 2e-4f);
    }
}

TEST(ImagingFilters, FilterByNameUsesDefaultsAndKeys) {
    auto image = solid(2, 2, { 0.1f, 0.2f, 0.3f, 0.5f });
    imaging::Filter controls("CIColorControls");
    EXPECT_TRUE(controls.isKnown());
    controls.setValue(imaging::kInputImageKey, image);
    EXPECT_EQ(controls.outputImage(), image);  // defaults are neutral
    controls.setValue(imaging::kInputBrightnessKey, 0.1);
    auto brighter = controls.outputImage();
    controls.setValue(imaging::kInputBrightnessKey, 0.0);
    // An image taken earlier is not changed by later inputs.
    expectPixel(brighter, 0, 0, { 0.15f, 0.25f, 0.35f, 0.5f });
    // Resets the numbers but keeps the input image, as the two checks below show.
    controls.setDefaults();
    // std::get throws if the value holds another type, so this also pins the default as a double.
    EXPECT_EQ(std::get<double>(*controls.value(imaging::kInputSaturationKey)), 1.0);
    EXPECT_TRUE(controls.value(imaging::kInputImageKey).has_value());

    imaging::Filter sepia("CISepiaTone");
    EXPECT_EQ(std::get<double>(*sepia.value(imaging::kInputIntensityKey)), 1.0);
    imaging::Filter posterize("CIColorPosterize");
    EXPECT_EQ(std::get<double>(*posterize.value("inputLevels")), 6.0);
    imaging::Filter vignette("CIVignette");
    EXPECT_EQ(std::get<double>(*vignette.value(imaging::kInputRadiusKey)), 1.0);
    EXPECT_EQ(std::get<double>(*vignette.value(imaging::kInputIntensityKey)), 0.0);

    imaging::Filter matrix("CIColorMonochrome");
    matrix.setValue(imaging::kInputImageKey, solid(1, 1, { 0.5f, 0.5f, 0.5f, 1 }));
    matrix.setValue(imaging::kInputColorKey, Color { 0, 1, 0, 0.5 });
    matrix.setValue(imaging::kInputIntensityKey, 0.4);
    // The luma of this grey is 0.5: red and blue keep 0.6 * 0.5 = 0.3, and green gains 0.4 * 0.5
    // for a total of 0.5.
    expectPixel(matrix.outputImage(), 0, 0, { 0.3f, 0.5f, 0.3f, 1 });

    // Blend filters need their background; without it there is no output.
    imaging::Filter screen("CIScreenBlendMode");
    screen.setValue(imaging::kInputImageKey, image);
    EXPECT_EQ(screen.outputImage(), nullptr);
    screen.setValue(imaging::kInputBackgroundImageKey, image);
    EXPECT_NE(screen.outputImage(), nullptr);
}

TEST(ImagingFilters, UnknownFilterNameIsTheIdentity) {
    auto image = solid(2, 2, { 0.1f, 0.2f, 0.3f, 1 });
    imaging::Filter unknown("CINoSuchFilter");
    EXPECT_FALSE(unknown.isKnown());
    unknown.setValue(imaging::kInputImageKey, image);
    // The very same object must come back, not a copy with equal pixels.
    EXPECT_EQ(unknown.outputImage(), image);
    EXPECT_EQ(unknown.outputImage(), image);  // logged once, same result
    imaging::Filter none("None");
    none.setValue(imaging::kInputImageKey, image);
    EXPECT_EQ(none.outputImage(), image);
}

TEST(ImagingFilters, EveryKnownFilterRendersItsDefaults) {
    auto image = pixels(6, 4, [](int i, int j) { return RGBA { i / 6.f, j / 4.f, 0.5f, 1 }; });
    for (const auto& name : imaging::Filter::knownNames()) {
        SCOPED_TRACE(name);
        imaging::Filter f(name);
        // Setting every image input lets one loop serve blends, masks, transitions and
        // displacement. A filter must tolerate inputs it does not use.
        f.setValue(imaging::kInputImageKey, image);
        f.setValue(imaging::kInputBackgroundImageKey, image);
        f.setValue(imaging::kInputTargetImageKey, image);
        f.setValue(imaging::kInputMaskImageKey, image);
        f.setValue("inputDisplacementImage", image);
        auto out = f.outputImage();
        ASSERT_NE(out, nullptr);
        // A fixed window keeps the render bounded even if a filter's output is infinite.
        auto px = context()->renderPixels(out, 0, 0, 6, 4);
        // A default that leads to a division by zero would show up here as an infinity or a NaN.
        for (float v : px.rgba)
            ASSERT_TRUE(std::isfinite(v));
    }
}

namespace {

// A 6 x 4 video-range frame with a different colour in every pixel.
av::PixelBufferPtr patternFrame() {
    auto frame = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, 6, 4);
    // Luma runs from 30 to 30 + 150 + 27 = 207, inside the video range of 16 to 235. The rows add
    // at most 27, less than one column step of 30, so no two pixels share a value.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            frame->plane(0)[frame->stride(0) * y + x] = static_cast<uint8_t>(30 + 30 * x + 9 * y);
    // Chroma has half the resolution each way: 3 by 2 interleaved Cb and Cr pairs, one for each 2
    // by 2 block of luma. Rows are addressed by stride, which may exceed the visible width.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            frame->plane(1)[frame->stride(1) * y + 2 * x] = static_cast<uint8_t>(90 + 25 * x);
            frame->plane(1)[frame->stride(1) * y + 2 * x + 1] = static_cast<uint8_t>(160 - 30 * y);
        }
    return frame;
}

// Renders both images over the same area and compares every component. Positions in a failure
// message count from the area's corner. A failed ASSERT leaves only this helper, so the calling
// test goes on.
void expectSamePixels(const ImagePtr& got, const ImagePtr& want, const Rect& area, float tolerance = 2e-6f) {
    auto a = context()->renderPixels(got, int(area.origin.x), int(area.origin.y), int(area.size.width), int(area.size.height));
    auto b = context()->renderPixels(want, int(area.origin.x), int(area.origin.y), int(area.size.width), int(area.size.height));
    for (int j = 0; j < a.height; ++j)
        for (int i = 0; i < a.width; ++i)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(a.at(i, j)[c], b.at(i, j)[c], tolerance) << "component " << c << " at (" << i << ", " << j << ")";
}

}  // namespace

TEST(ImagingFilters, FilterLaidOverItsOwnPictureIsOneStepWithTheSamePixels) {
    // The reference is the general blend: the same picture under another image object, so the
    // blend cannot see that both sides read one picture.
    auto frame = patternFrame();
    // Alpha runs from 0.2 to 0.85, so no pixel is opaque. Each call builds a new image, which
    // gives the picture and its twin equal pixels in different objects.
    auto translucent = [] {
        return pixels(6, 4, [](int i, int j) {
            float a = 0.2f + 0.13f * i;
            return RGBA { 0.9f * a, (0.1f + 0.1f * j) * a, 0.5f * a, a };
        });
    };
    struct Source {
        const char* name;
        ImagePtr picture, twin;
        const char* merged;  // the kind the mix becomes
    };
    // Laying k * sepia over the base gives k * sepia + base * (1 - k * a). With a = 1 this is
    // linear in the base and fits one colour matrix. With a below 1 it contains base times alpha,
    // which no matrix can express, hence the separate kind.
    const Source sources[] = {
        { "opaque frame", Image::withPixelBuffer(frame), Image::withPixelBuffer(frame), "colorMatrix" },
        { "translucent pixels", translucent(), translucent(), "linearOver" },
    };
    struct Under {
        const char* name;
        std::function<ImagePtr(const ImagePtr&)> apply;
    };
    const Under unders[] = {
        { "plain", [](const ImagePtr& p) { return p; } },
        { "colour controls", [](const ImagePtr& p) { return imaging::colorControls(p, 1.2, 0.05, 1.1); } },
        { "colour controls, shifted", [](const ImagePtr& p) { return imaging::colorControls(p, 1.2, 0.05, 1.1)->translated(2, -1); } },
    };
    for (const auto& source : sources)
        for (const auto& under : unders)
            for (double strength : { 0.0, 0.5, 1.0 }) {
                SCOPED_TRACE(std::string(source.name) + ", " + under.name + ", strength " + std::to_string(strength));
                ImagePtr base = under.apply(source.picture);
                // The same base object is on both sides here; the reference below puts the twin
                // underneath instead.
                ImagePtr fast = imaging::sourceOver(imaging::multiplyAlpha(imaging::sepiaTone(base, 1), strength), base);
                ImagePtr twin = under.apply(source.twin);
                ImagePtr reference = imaging::sourceOver(imaging::multiplyAlpha(imaging::sepiaTone(base, 1), strength), twin);
                // At strength 0 and 1 the node kinds are left open and only the pixels are
                // compared.
                if (strength > 0 && strength < 1) {
                    // A shift ends up as the outermost node, so the merged step has to be looked
                    // for in its input.
                    bool shifted = std::strcmp(fast->kind(), "transform") == 0;
                    EXPECT_STREQ((shifted ? fast->input(0) : fast)->kind(), source.merged);
                    EXPECT_STREQ(reference->kind(), "blend");
                }
                // The area leaves a margin around the picture even when it is shifted by (2, -1),
                // so stray pixels outside its extent would be noticed too.
                expectSamePixels(fast, reference, Rect::make(-2, -2, 11, 8));
            }
}

TEST(ImagingFilters, OpaquePictureOverABackgroundItCoversHidesIt) {
    auto frame = patternFrame();
    ImagePtr picture = Image::withPixelBuffer(frame);
    ImagePtr canvas = Image::withColor({ 0.2, 0.7, 0.1, 1 })->cropped(Rect::make(0, 0, 6, 4));
    struct Case {
        const char* name;
        ImagePtr foreground;
        bool hidden;
    };
    // The shortcut may apply only if the foreground is opaque over the whole canvas. Colour
    // controls leave alpha alone, so they qualify. Either shift or the crop uncovers at least part
    // of an edge column, and half opacity lets the canvas through everywhere.
    const Case cases[] = {
        { "the frame", picture, true },
        { "with colour controls", imaging::colorControls(picture, 0.5, 0.1, 1.2), true },
        { "shifted off one column", picture->translated(1, 0), false },
        { "shifted by half a pixel", picture->translated(0.5, 0), false },
        { "cropped", picture->cropped(Rect::make(0, 0, 5, 4)), false },
        { "at half opacity", imaging::multiplyAlpha(picture, 0.5), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr composed = imaging::sourceOver(c.foreground, canvas);
        // When the canvas is hidden, sourceOver must return the foreground object itself;
        // otherwise it must return a different one.
        EXPECT_EQ(composed == c.foreground, c.hidden);
        // Against the blend itself: the same foreground as plain pixels, not known to be opaque.
        ImagePtr blended = imaging::sourceOver(Image::withPixels(context()->renderPixels(c.foreground, -1, -1, 8, 6)), canvas);
        // Guards the reference: if it had taken the shortcut as well, the pixel comparison would
        // prove nothing.
        EXPECT_STREQ(blended->kind(), "blend");
        // The window runs from -1 to 7 across and -1 to 5 down, so it takes in the picture shifted
        // by a column and a border around the canvas.
        expectSamePixels(composed, blended, Rect::make(-1, -1, 8, 6));
    }
}
