// Steps the pipeline leaves out or merges (a background under an opaque part of a layer, a
// canvas fill under one colour, a layer's opacity taken into its blend, bilinear taps known to
// lie inside, a filter mixed over an opaque part as one matrix, a background's colour step run
// in its blend) must not change a pixel: each recipe is rendered from sources the pipeline knows (video
// buffers, colour canvases) and from the same pixels given as plain float pixels, which claim
// nothing, and from a reference worked here.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ImagingTestSupport.hpp"
#include "imaging/Filters.hpp"
#include "imaging/detail/Kernels.hpp"

using namespace imagingtest;
using foundation::AffineTransform;
using foundation::Color;
using foundation::Rect;
using imaging::Image;
using imaging::ImagePtr;

namespace {

constexpr int kW = 70, kH = 46;  // odd tile fits and a chroma row of its own at the top

av::PixelBufferPtr patternBuffer() {
    auto b = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            b->plane(0)[b->stride(0) * y + x] = static_cast<uint8_t>(16 + (x * 7 + y * 13 + ((x ^ y) & 15)) % 220);
    for (int y = 0; y < b->planeHeight(1); ++y)
        for (int x = 0; x < b->planeWidth(1); ++x) {
            b->plane(1)[b->stride(1) * y + 2 * x] = static_cast<uint8_t>(16 + (x * 11 + y * 3) % 224);
            b->plane(1)[b->stride(1) * y + 2 * x + 1] = static_cast<uint8_t>(16 + (x * 5 + y * 17) % 224);
        }
    return b;
}

// The buffer's decoded pixels as float pixels: the same values, with nothing known of them.
ImagePtr plainCopy(const ImagePtr& image) {
    auto p = imaging::Context::create({ 1, 1024, 1024 })->renderPixels(image, 0, 0, kW, kH);
    return Image::withPixels(std::move(p));
}

ImagePtr colourCanvas(RGBA premultiplied, bool plain) {
    if (plain)
        return solid(kW + 10, kH + 6, premultiplied, -5, -3);
    double a = premultiplied[3];
    Color c { premultiplied[0] / a, premultiplied[1] / a, premultiplied[2] / a, a };
    return Image::withColor(c)->cropped(Rect::make(-5, -3, kW + 10, kH + 6));
}

AffineTransform placement() {
    // About the centre: 5 degrees and 110 %, as a clip is placed on a canvas.
    return AffineTransform::makeTranslation(-kW / 2.0, -kH / 2.0)
        .concat(AffineTransform::makeRotation(5 * M_PI / 180))
        .concat(AffineTransform::makeScale(1.1, 1.1))
        .concat(AffineTransform::makeTranslation(kW / 2.0 + 0.3, kH / 2.0 - 0.2));
}

struct Case {
    const char* name;
    // The recipe from a source and a factory of canvases of one premultiplied colour.
    std::function<ImagePtr(const ImagePtr& source, const std::function<ImagePtr(RGBA)>& canvas)> recipe;
};

const Case kCases[] = {
    { "opaque layer over a canvas", [](auto& s, auto& canvas) { return imaging::sourceOver(s, canvas({ 0.25f, 0, 0.5f, 1 })); } },
    { "opaque layer shifted by whole pixels, partly off the canvas",
      [](auto& s, auto& canvas) { return imaging::sourceOver(s->translated(13, -7), canvas({ 0, 0, 0, 1 })); } },
    { "cropped opaque layer", [](auto& s, auto& canvas) { return imaging::sourceOver(s->cropped(Rect::make(5, 3, 40, 30)), canvas({ 0, 0, 0, 1 })); } },
    { "colour controls keep a layer opaque",
      [](auto& s, auto& canvas) { return imaging::sourceOver(imaging::colorControls(s, 1.2, 0.05, 1.1), canvas({ 0, 0, 0, 1 })); } },
    { "half-strength layer over a canvas",
      [](auto& s, auto& canvas) { return imaging::sourceOver(imaging::multiplyAlpha(s, 0.5), canvas({ 0.5f, 0.25f, 0, 1 })); } },
    { "placed layer over a canvas", [](auto& s, auto& canvas) { return imaging::sourceOver(s->transformed(placement()), canvas({ 0, 0, 0, 1 })); } },
    { "placed layer over a half-transparent canvas",
      [](auto& s, auto& canvas) { return imaging::sourceOver(s->transformed(placement()), canvas({ 0.25f, 0.125f, 0, 0.5f })); } },
    { "colour controls at half strength on a placed layer over a half-transparent canvas",
      [](auto& s, auto& canvas) {
          auto layer = imaging::multiplyAlpha(imaging::colorControls(s->transformed(placement()), 1.2, 0.05, 1.1), 0.5);
          return imaging::sourceOver(layer, canvas({ 0.25f, 0.125f, 0, 0.5f }));
      } },
    { "opaque layer over a placed layer over a canvas",
      [](auto& s, auto& canvas) {
          auto placed = imaging::sourceOver(s->transformed(placement()), canvas({ 0, 0, 0, 1 }));
          return imaging::sourceOver(s->translated(30, 20), placed);
      } },
    { "a dissolve of two canvases with a screen layer",
      [](auto& s, auto& canvas) {
          auto a = imaging::sourceOver(imaging::exposureAdjust(s->transformed(placement()), 0.3), canvas({ 0, 0, 0, 1 }));
          auto b = imaging::sourceOver(s->translated(-9, 4), canvas({ 0, 0, 0, 1 }));
          return imaging::screenBlend(imaging::multiplyAlpha(s, 0.5), imaging::dissolveTransition(a, b, 0.4));
      } },
    { "a colour filter at half strength over a dissolve with a screen layer, opaque only over the canvas",
      [](auto& s, auto& canvas) {
          auto a = imaging::sourceOver(imaging::colorControls(s->transformed(placement()), 1.2, 0.05, 1.1), canvas({ 0, 0, 0, 1 }));
          auto b = imaging::sourceOver(s->translated(-9, 4), canvas({ 0, 0, 0, 1 }));
          auto mixed = imaging::screenBlend(imaging::multiplyAlpha(s, 0.5), imaging::dissolveTransition(a, b, 0.4));
          return imaging::sourceOver(imaging::multiplyAlpha(imaging::sepiaTone(mixed, 1), 0.5), mixed);
      } },
    { "a cropped screen layer at half strength over a colour filter at half strength on colour controls",
      [](auto& s, auto&) {
          auto adjusted = imaging::colorControls(s, 1.2, 0.05, 1.1);
          auto filtered = imaging::sourceOver(imaging::multiplyAlpha(imaging::sepiaTone(adjusted, 1), 0.5), adjusted);
          return imaging::screenBlend(imaging::multiplyAlpha(s->cropped(Rect::make(3, 2, 50, 36)), 0.5), filtered);
      } },
    { "a cropped layer at half strength over colour controls",
      [](auto& s, auto&) {
          return imaging::sourceOver(imaging::multiplyAlpha(s->cropped(Rect::make(3, 2, 50, 36)), 0.5), imaging::colorControls(s, 1.2, 0.05, 1.1));
      } },
    { "an opaque screen layer over an opaque picture", [](auto& s, auto&) { return imaging::screenBlend(s->translated(6, -4), s); } },
};

struct Mode {
    const char* name;
    ImagePtr (*blend)(const ImagePtr&, const ImagePtr&);
};
const Mode kModes[] = { { "source over", imaging::sourceOver }, { "screen", imaging::screenBlend },     { "multiply", imaging::multiplyBlend },
                        { "overlay", imaging::overlayBlend },   { "lighten", imaging::lightenBlend }, { "exclusion", imaging::exclusionBlend } };

void expectSamePixels(const ImagePtr& fast, const ImagePtr& plain) {
    // Several threads and small tiles: tiles wholly inside, across and outside every layer.
    auto context = imaging::Context::create({ 4, 16, 16 });
    auto f = context->renderPixels(fast, -8, -6, kW + 16, kH + 12);
    auto p = context->renderPixels(plain, -8, -6, kW + 16, kH + 12);
    ASSERT_EQ(f.rgba.size(), p.rgba.size());
    for (size_t i = 0; i < f.rgba.size(); ++i)
        ASSERT_NEAR(f.rgba[i], p.rgba[i], 1e-6f) << "component " << i % 4 << " of pixel " << i / 4;
    // And as written to a video buffer: within one code.
    auto fb = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, kW, kH);
    auto pb = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, kW, kH);
    ASSERT_TRUE(context->render(fast, *fb).ok());
    ASSERT_TRUE(context->render(plain, *pb).ok());
    for (int plane = 0; plane < 2; ++plane)
        for (int y = 0; y < fb->planeHeight(plane); ++y)
            for (int x = 0; x < (plane == 0 ? kW : 2 * fb->planeWidth(1)); ++x)
                ASSERT_NEAR(fb->plane(plane)[fb->stride(plane) * y + x], pb->plane(plane)[pb->stride(plane) * y + x], 1)
                    << "plane " << plane << " at " << x << ", " << y;
}

}  // namespace

TEST(ImagingShortcuts, KnownSourcesRenderAsTheSamePixelsGivenPlainly) {
    auto source = Image::withPixelBuffer(patternBuffer());
    auto plain = plainCopy(source);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto fast = c.recipe(source, [](RGBA v) { return colourCanvas(v, false); });
        auto slow = c.recipe(plain, [](RGBA v) { return colourCanvas(v, true); });
        expectSamePixels(fast, slow);
    }
}

TEST(ImagingShortcuts, ALayerAtAnOpacityBlendsAsItsPixelsScaledFirst) {
    // The scaled layer rendered on its own and given plainly is the two-step reference (cut in
    // the same tiles, so that the placement samples the same positions).
    auto source = Image::withPixelBuffer(patternBuffer());
    ImagePtr layer = imaging::multiplyAlpha(source->transformed(placement()), 0.6);
    ImagePtr scaled = Image::withPixels(imaging::Context::create({ 4, 16, 16 })->renderPixels(layer, -8, -6, kW + 16, kH + 12));
    ImagePtr background = imaging::sourceOver(imaging::multiplyAlpha(source->translated(-9, 4), 0.5), colourCanvas({ 0.25f, 0.125f, 0, 0.5f }, true));
    for (const auto& m : kModes) {
        SCOPED_TRACE(m.name);
        expectSamePixels(m.blend(layer, background), m.blend(scaled, background));
        // Over one colour.
        expectSamePixels(m.blend(layer, colourCanvas({ 0.5f, 0.25f, 0, 1 }, false)), m.blend(scaled, colourCanvas({ 0.5f, 0.25f, 0, 1 }, true)));
    }
}

TEST(ImagingShortcuts, APlacedLayerIsBlendedOnlyWhereItDraws) {
    // A small placed layer (most tiles only partly under it), and one enlarged so that its edge
    // taps reach past its extent, against the same pixels given plainly (which claim nothing).
    // A resampled edge depends on where tiles are cut, so each grid has its own plain copy.
    auto source = Image::withPixelBuffer(patternBuffer());
    ImagePtr background = imaging::sourceOver(source->translated(-9, 4), colourCanvas({ 0.25f, 0.125f, 0, 0.5f }, true));
    const std::pair<const char*, ImagePtr> layers[] = {
        { "small", source->cropped(Rect::make(10, 8, 20, 14))->transformed(placement()) },
        { "enlarged",
          source->cropped(Rect::make(10, 8, 8, 6))->transformed(AffineTransform::makeScale(3, 3).concat(AffineTransform::makeTranslation(-12.6, -10.3))) },
    };
    for (auto [tileW, tileH] : { std::pair { 16, 16 }, std::pair { 10, 6 } }) {
        auto context = imaging::Context::create({ 4, tileW, tileH });
        auto render = [&](const ImagePtr& image) { return context->renderPixels(image, -8, -6, kW + 16, kH + 12); };
        for (const auto& [name, layer] : layers) {
            ImagePtr plain = Image::withPixels(render(layer));
            // The dissolve shows the background faded where the layer is clear: it is drawn all over.
            auto dissolve = [](const ImagePtr& fg, const ImagePtr& bg) { return imaging::dissolveTransition(fg, bg, 0.4); };
            std::vector<std::pair<std::string, std::function<ImagePtr(const ImagePtr&, const ImagePtr&)>>> modes { { "dissolve", dissolve } };
            for (const auto& m : kModes)
                modes.push_back({ m.name, m.blend });
            for (const auto& [mode, blend] : modes) {
                SCOPED_TRACE(std::string(name) + ", " + mode + ", " + std::to_string(tileW) + " x " + std::to_string(tileH) + " tiles");
                auto fast = render(blend(layer, background)), slow = render(blend(plain, background));
                for (size_t i = 0; i < fast.rgba.size(); ++i)
                    ASSERT_NEAR(fast.rgba[i], slow.rgba[i], 1e-6f) << "component " << i % 4 << " of pixel " << i / 4;
            }
        }
    }
}

TEST(ImagingShortcuts, PlacedLayerMatchesBilinearSamplingWorkedHere) {
    // Wide enough for long runs of taps inside, with edges where taps fall outside.
    auto value = [](int i, int j) { return RGBA { (i % 17) / 17.f, (j % 11) / 11.f, ((i + j) % 5) / 5.f, 1 }; };
    auto source = pixels(150, 40, value);
    auto at = [&](int i, int j, int c) -> double {
        if (i < 0 || j < 0 || i >= 150 || j >= 40)
            return 0;
        return value(i, j)[c];
    };
    // As a clip is placed, and enlarged three times (its edge taps then reach pixels past its
    // extent) by a fraction of a pixel off the grid.
    const std::pair<const char*, AffineTransform> placements[] = {
        { "rotated and scaled", AffineTransform::makeRotation(5 * M_PI / 180).concat(AffineTransform::makeScale(1.1, 1.1)).concat(
                                    AffineTransform::makeTranslation(3.3, -2.7)) },
        { "enlarged", AffineTransform::makeScale(3, 3).concat(AffineTransform::makeTranslation(20.4, 10.7)) },
    };
    for (const auto& [name, t] : placements) {
        AffineTransform inverse = t.inverted();
        // Large tiles (long runs inside) and small ones (regions cut inside the source, so that
        // runs end at a region's edge).
        for (auto [tileW, tileH] : { std::pair { 128, 64 }, std::pair { 16, 16 }, std::pair { 40, 6 } }) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(tileW) + " x " + std::to_string(tileH) + " tiles");
            auto context = imaging::Context::create({ 2, tileW, tileH });
            auto out = context->renderPixels(source->transformed(t), -4, -4, 172, 60);
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x) {
                    double X = out.x + x + 0.5, Y = out.y + y + 0.5;
                    double u = inverse.a * X + inverse.c * Y + inverse.tx - 0.5, v = inverse.b * X + inverse.d * Y + inverse.ty - 0.5;
                    int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
                    double wx = u - i, wy = v - j;
                    for (int c = 0; c < 4; ++c) {
                        double expected =
                            (at(i, j, c) * (1 - wx) + at(i + 1, j, c) * wx) * (1 - wy) + (at(i, j + 1, c) * (1 - wx) + at(i + 1, j + 1, c) * wx) * wy;
                        ASSERT_NEAR(out.at(x, y)[c], expected, 1e-4) << "component " << c << " at " << x << ", " << y;
                    }
                }
        }
    }
}

TEST(ImagingShortcuts, BlendWithTheBackgroundsColourStepMatchesTheTwoSteps) {
    // The fused kernel against the colour step and then the blend, over lengths that leave a
    // tail after the wide steps; opaque inputs both with the alpha planes known to be 1 and not.
    namespace k = imaging::detail::kernels;
    const float adjust[4][4] = { { 1.1f, 0.05f, -0.02f, 0.04f }, { 0.03f, 0.9f, 0.01f, 0.02f }, { -0.01f, 0.07f, 1.2f, -0.03f }, { 0, 0, 0, 1 } };
    const float general[4][4] = { { 0.8f, 0.1f, 0, 0.05f }, { 0, 1, 0.2f, 0 }, { 0.1f, 0, 0.9f, 0 }, { 0.1f, 0.05f, 0, 0.7f } };
    struct Case {
        const char* name;
        k::BlendMode mode;
        const float (*m)[4];
        bool opaqueInputs, claimOpaque;
    };
    const Case cases[] = {
        { "screen, opaque", k::BlendMode::Screen, adjust, true, true },
        { "screen, opaque not claimed", k::BlendMode::Screen, adjust, true, false },
        { "screen, translucent", k::BlendMode::Screen, general, false, false },
        { "source over, opaque", k::BlendMode::SourceOver, adjust, true, true },
        { "source over, translucent", k::BlendMode::SourceOver, general, false, false },
        { "multiply, translucent", k::BlendMode::Multiply, general, false, false },
    };
    for (const auto& c : cases)
        for (size_t n : { size_t(1), size_t(37), size_t(64) }) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(n) + " pixels");
            std::vector<float> bg(4 * n), fg(4 * n);
            for (size_t i = 0; i < n; ++i) {
                float a = c.opaqueInputs ? 1 : 0.2f + 0.8f * ((i * 7) % 11) / 10.0f, fa = c.opaqueInputs ? 1 : 0.1f + 0.9f * ((i * 5) % 13) / 12.0f;
                for (int p = 0; p < 3; ++p) {
                    bg[p * n + i] = a * ((i * (p + 3) + 1) % 17) / 16.0f;
                    fg[p * n + i] = fa * ((i * (p + 5) + 2) % 19) / 18.0f;
                }
                bg[3 * n + i] = a, fg[3 * n + i] = fa;
            }
            std::vector<float> fused = bg, reference = bg;
            float* const d[4] = { fused.data(), fused.data() + n, fused.data() + 2 * n, fused.data() + 3 * n };
            float* const r[4] = { reference.data(), reference.data() + n, reference.data() + 2 * n, reference.data() + 3 * n };
            const float* const s[4] = { fg.data(), fg.data() + n, fg.data() + 2 * n, fg.data() + 3 * n };
            k::linearBlend(c.mode, d, s, n, c.m, 0.5f, c.claimOpaque);
            k::linear4(r, n, c.m);
            k::blend(c.mode, r, s, n, 0, 0.5f);
            for (size_t i = 0; i < 4 * n; ++i)
                ASSERT_NEAR(fused[i], reference[i], 1e-6f) << "component " << i / n << " of pixel " << i % n;
        }
}
