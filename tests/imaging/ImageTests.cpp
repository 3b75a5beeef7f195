/*
 * Renders small image recipes and compares their pixels, stored bytes and extents with values
 * worked out here. A typical test builds an image from float pixels or a pixel buffer, applies
 * transforms, crops or filters, and reads single pixels back through a shared context; others
 * render into a buffer and inspect its codes. Image y runs upwards from the bottom, while buffer
 * rows run downwards from the top. For the encodings, codesOf turns a colour into codes and
 * bufferOfCodes fills a buffer with them, so decoding and encoding are each checked against
 * formulas outside the pipeline. The last test bypasses images and calls the row kernels directly.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <thread>

#include "ImagingTestSupport.hpp"
#include "imaging/Filters.hpp"
#include "imaging/detail/Kernels.hpp"

using namespace imagingtest;
using foundation::AffineTransform;
using foundation::Rect;
using imaging::Image;

TEST(ImagingImage, FloatPixelsRenderBackExactlyAndAreClearOutside) {
    // The image is placed at (3, 4), so image pixel (4, 5) is f(1, 1) = (0.1, 0.2, 0.3, 0.5). The
    // zero tolerances below demand that float pixels pass through without any rounding.
    auto image = pixels(2, 2, [](int i, int j) { return RGBA { 0.1f * i, 0.2f * j, 0.3f, 0.5f }; }, 3, 4);
    expectExtent(image, 3, 4, 2, 2);
    expectPixel(image, 4, 5, { 0.1f, 0.2f, 0.3f, 0.5f }, 0);
    expectPixel(image, 3, 4, { 0, 0, 0.3f, 0.5f }, 0);
    // The extent covers x from 3 up to but not including 5, so 5 and 2 are the first columns
    // outside on either side.
    expectPixel(image, 5, 4, { 0, 0, 0, 0 }, 0);
    expectPixel(image, 2, 4, { 0, 0, 0, 0 }, 0);
}

TEST(ImagingImage, BufferTopRowIsTheImageTopRow) {
    auto buffer = av::PixelBuffer::create(av::PixelFormat::BGRA32, 2, 2);
    // Bytes lie in the order blue, green, red, alpha. Buffer row 0 is image row y = 1 in this
    // two-row image.
    uint8_t* top = buffer->plane(0);
    top[0] = 255, top[3] = 255;  // blue at (0, top)
    // Step by the stride and not by 4 * width, since a row may be padded.
    uint8_t* bottom = buffer->plane(0) + buffer->stride(0);
    bottom[4 + 2] = 128, bottom[4 + 3] = 128;  // half-alpha red, premultiplied, at (1, bottom)
    auto image = Image::withPixelBuffer(buffer);
    expectExtent(image, 0, 0, 2, 2);
    expectPixel(image, 0, 1, { 0, 0, 1, 1 });
    expectPixel(image, 1, 0, { 128 / 255.f, 0, 0, 128 / 255.f });
    // This pixel was never written, so the check also relies on a new buffer starting out zeroed.
    expectPixel(image, 0, 0, { 0, 0, 0, 0 });
}

TEST(ImagingImage, VideoRangeBufferConvertsBothWays) {
    auto source = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, 4, 4);
    source->fill(200, 100, 50);
    auto image = Image::withPixelBuffer(source);
    // The fill is uniform, so any pixel would do. The tolerance of 0.02 is about five steps of
    // 1/255, which leaves room for the rounding of luma and chroma to whole codes.
    RGBA p = pixelAt(image, 1, 2);
    EXPECT_NEAR(p[0], 200 / 255.0, 0.02);
    EXPECT_NEAR(p[1], 100 / 255.0, 0.02);
    EXPECT_NEAR(p[2], 50 / 255.0, 0.02);
    EXPECT_EQ(p[3], 1.0f);

    auto out = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, 4, 4);
    ASSERT_TRUE(context()->render(image, *out).ok());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_NEAR(out->plane(0)[out->stride(0) * y + x], source->plane(0)[source->stride(0) * y + x], 1);
    // The first chroma row of a buffer 4 pixels wide holds two Cb Cr pairs, hence four bytes.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out->plane(1)[i], source->plane(1)[i], 1);
}

TEST(ImagingImage, ChromaIsAveragedOverEachBlock) {
    // Left column white, right column black: every 2x2 block is half white.
    auto image = pixels(2, 2, [](int i, int) { return i == 0 ? RGBA { 1, 1, 1, 1 } : RGBA { 0, 0, 0, 1 }; });
    auto out = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, 2, 2);
    ASSERT_TRUE(context()->render(image, *out).ok());
    // Luma is kept per pixel: white is 16 + 219 = 235 and black is 16. Greys have no colour
    // difference, which is stored as 128.
    EXPECT_EQ(out->plane(0)[0], 235);
    EXPECT_EQ(out->plane(0)[1], 16);
    EXPECT_EQ(out->plane(1)[0], 128);
    EXPECT_EQ(out->plane(1)[1], 128);
}

TEST(ImagingImage, RenderRejectsBoundsOfAnotherSize) {
    auto out = av::PixelBuffer::create(av::PixelFormat::RGBA32, 4, 4);
    EXPECT_FALSE(context()->render(Image::withColor(foundation::Color::white()), *out, Rect::make(0, 0, 5, 4)).ok());
    // The size matches here, but the origin is off the pixel grid, which must be refused as well.
    EXPECT_FALSE(context()->render(Image::withColor(foundation::Color::white()), *out, Rect::make(0.5, 0, 4, 4)).ok());
}

TEST(ImagingImage, RGBAOutputIsClampedPremultipliedBytes) {
    // Premultiplied colour may not exceed alpha, so 0.9 and 1.5 both come down to 0.5, stored as
    // 127.5 rounded up to 128. The negative blue becomes 0.
    auto image = solid(1, 1, { 0.9f, 1.5f, -0.2f, 0.5f });
    auto out = av::PixelBuffer::create(av::PixelFormat::RGBA32, 1, 1);
    ASSERT_TRUE(context()->render(image, *out).ok());
    const uint8_t* q = out->plane(0);
    EXPECT_EQ(q[0], 128);  // colour limited to alpha
    EXPECT_EQ(q[1], 128);
    EXPECT_EQ(q[2], 0);
    EXPECT_EQ(q[3], 128);
}

TEST(ImagingImage, TransformExtents) {
    auto image = solid(4, 2, { 1, 1, 1, 1 }, 1, 1);
    expectExtent(image->transformed(AffineTransform::makeScale(2, 3)), 2, 3, 8, 6);
    // A quarter turn maps (x, y) to (-y, x): x from 1 to 5 and y from 1 to 3 become x from -3 to
    // -1 and y from 1 to 5.
    expectExtent(image->transformed(AffineTransform::makeRotation(M_PI / 2)), -3, 1, 2, 4);
    expectExtent(image->translated(0.5, -1), 1.5, 0, 4, 2);
    // Consecutive transforms merge into one step.
    auto twice = image->translated(3, 0)->transformed(AffineTransform::makeScale(2, 2));
    // The input is the original image and not the translated one, which shows that no intermediate
    // step was kept. The shift applies before the scale, so the left edge is (1 + 3) * 2 = 8.
    EXPECT_EQ(twice->input(0), image);
    expectExtent(twice, 8, 2, 8, 4);
    // Shifts that cancel out must return the very same image object, not merely an equal one.
    EXPECT_EQ(image->translated(2, 0)->translated(-2, 0), image);
}

TEST(ImagingImage, CropExtentsAndPixels) {
    auto image = pixels(4, 4, [](int i, int j) { return RGBA { float(i), float(j), 0, 1 }; });
    // The crop reaches past the image and is cut to it: x from 1 to 11 meets 0 to 4, leaving a
    // width of 3.
    auto cropped = image->cropped(Rect::make(1, 1, 10, 2));
    expectExtent(cropped, 1, 1, 3, 2);
    expectPixel(cropped, 3, 2, { 3, 2, 0, 1 });
    expectPixel(cropped, 0, 2, { 0, 0, 0, 0 });
    expectPixel(cropped, 2, 3, { 0, 0, 0, 0 });
    EXPECT_TRUE(image->cropped(Rect::make(10, 10, 2, 2))->extent().isNull());
    // A crop that contains the whole extent changes nothing and hands back the same object.
    EXPECT_EQ(image->cropped(Rect::make(-1, -1, 6, 6)), image);
    // A plain colour has no edges, so it needs a crop before it has a finite extent.
    auto infinite = Image::withColor({ 1, 0, 0, 1 });
    EXPECT_TRUE(infinite->isInfinite());
    expectExtent(infinite->cropped(Rect::make(0, 0, 3, 2)), 0, 0, 3, 2);
    expectPixel(infinite->cropped(Rect::make(0, 0, 3, 2)), 2, 1, { 1, 0, 0, 1 });
}

TEST(ImagingImage, QuarterTurnIsAnExactPermutation) {
    // 2 wide, 3 tall; rotating a quarter turn counter-clockwise about the origin maps (x, y) to (-y, x).
    auto image = pixels(2, 3, [](int i, int j) { return RGBA { float(i), float(j), 0.5f, 1 }; });
    auto turned = image->transformed(AffineTransform::makeRotation(M_PI / 2));
    expectExtent(turned, -3, 0, 3, 2);
    // Pixel (i, j) covers x from i to i + 1 and y from j to j + 1. After the turn it covers x from
    // -j - 1 to -j, which is why its new column is -j - 1 and not -j.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i)
            expectPixel(turned, -j - 1, i, { float(i), float(j), 0.5f, 1 }, 1e-6f);
}

TEST(ImagingImage, WholePixelShiftsCopyAndHalfPixelShiftsAverage) {
    auto image = pixels(2, 1, [](int i, int) { return i == 0 ? RGBA { 1, 0, 0, 1 } : RGBA { 0, 1, 0, 1 }; });
    expectPixel(image->translated(5, 7), 6, 7, { 0, 1, 0, 1 }, 0);
    auto half = image->translated(0.5, 0);
    expectExtent(half, 0.5, 0, 2, 1);
    // Output centre 1.5 maps back to 1.0, halfway between the input centres 0.5 and 1.5, so red
    // and green count equally.
    expectPixel(half, 1, 0, { 0.5f, 0.5f, 0, 1 });
    // The half-covered edge pixels get half alpha (premultiplied).
    expectPixel(half, 0, 0, { 0.5f, 0, 0, 0.5f });
    expectPixel(half, 2, 0, { 0, 0.5f, 0, 0.5f });
}

TEST(ImagingImage, ScaleUpByTwoInterpolatesBetweenCentres) {
    auto image = pixels(2, 1, [](int i, int) { return RGBA { float(i), 0, 0, 1 }; });
    auto scaled = image->transformed(AffineTransform::makeScale(2, 1));
    expectExtent(scaled, 0, 0, 4, 1);
    // Output centre 1.5 maps to input 0.75: a quarter of the way from pixel 0 to pixel 1.
    expectPixel(scaled, 1, 0, { 0.25f, 0, 0, 1 });
    // Output centre 2.5 maps to 1.25, three quarters of the way from centre 0.5 to centre 1.5.
    expectPixel(scaled, 2, 0, { 0.75f, 0, 0, 1 });
}

TEST(ImagingImage, TiledMultiThreadedRenderMatchesSingleTile) {
    auto base = pixels(37, 29, [](int i, int j) { return RGBA { i / 37.f, j / 29.f, (i * j % 7) / 7.f, 1 }; });
    // The chain is resampled, then used both as filtered layer and as background, then blurred.
    // The blur needs pixels from beyond a tile's border, so a tile that fetched too little of its
    // surroundings would show up as a seam.
    auto chain = imaging::colorControls(base->transformed(AffineTransform::makeRotation(0.3).scaledBy(1.7, 1.3)), 1.2, 0.05, 1.1);
    chain = imaging::sourceOver(imaging::multiplyAlpha(imaging::sepiaTone(chain, 1), 0.5), chain);
    chain = imaging::boxBlur(chain, 2.5);
    // The 80 x 70 region fits in one 1024 x 1024 tile, which makes this the reference without any
    // tile borders. The region starts at negative coordinates, so tiles are also cut left of and
    // below the origin.
    auto one = imaging::Context::create({ 1, 1024, 1024 })->renderPixels(chain, -20, -10, 80, 70);
    auto many = imaging::Context::create({ 0, 16, 16 })->renderPixels(chain, -20, -10, 80, 70);
    ASSERT_EQ(one.rgba.size(), many.rgba.size());
    for (size_t i = 0; i < one.rgba.size(); ++i)
        ASSERT_NEAR(one.rgba[i], many.rgba[i], 1e-4f) << i;
}

TEST(ImagingImage, ConcurrentRendersOfOneRecipeAgree) {
    // A quarter of the way from red to blue gives red 0.75 * 255 = 191.25, stored as 191, and blue
    // 0.25 * 255 = 63.75, stored as 64.
    auto chain = imaging::dissolveTransition(Image::withColor({ 1, 0, 0, 1 })->cropped(Rect::make(0, 0, 64, 64)),
                                             Image::withColor({ 0, 0, 1, 1 })->cropped(Rect::make(0, 0, 64, 64)), 0.25);
    auto context = imaging::Context::create({ 4, 16, 16 });
    std::vector<std::thread> threads;
    // The threads only count failures here; the single expectation runs on the main thread once
    // they have finished.
    std::atomic<int> bad { 0 };
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int k = 0; k < 20; ++k) {
                // Each render writes to a bitmap of its own, so the context and the recipe are all
                // that the threads share.
                auto bitmap = imaging::Bitmap::create(64, 64);
                if (!context->render(chain, *bitmap).ok() || bitmap->data[0] != 191 || bitmap->data[2] != 64)
                    ++bad;
            }
        });
    // The threads hold references to the context, the chain and the counter, so they must end
    // before these go out of scope.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(bad, 0);
}

TEST(ImagingImage, DegenerateTransformsLeaveNothing) {
    auto image = solid(4, 4, { 1, 1, 1, 1 });
    EXPECT_TRUE(image->transformed(AffineTransform::makeScale(0, 1))->extent().isNull());
    EXPECT_TRUE(image->transformed(AffineTransform { std::nan(""), 0, 0, 1, 0, 0 })->extent().isNull());
    EXPECT_TRUE(image->translated(INFINITY, 0)->extent().isNull());
    auto out = av::PixelBuffer::create(av::PixelFormat::RGBA32, 4, 4);
    // Drawing an image with nothing left in it is not an error: the render succeeds and leaves the
    // buffer clear.
    EXPECT_TRUE(context()->render(image->transformed(AffineTransform::makeScale(0, 0)), *out).ok());
    EXPECT_EQ(out->plane(0)[3], 0);
}

TEST(ImagingImage, OddSizedVideoRangeBuffersRoundTrip) {
    // 5 x 3: the last chroma column and row cover a single pixel column or row.
    auto source = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, 5, 3);
    source->fill(30, 200, 90);
    auto image = Image::withPixelBuffer(source);
    expectExtent(image, 0, 0, 5, 3);
    auto out = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, 5, 3);
    ASSERT_TRUE(imaging::Context::create({ 0, 16, 16 })->render(image, *out).ok());
    // Plane 1 counts its width in Cb Cr pairs, so a row has twice as many bytes: 3 pairs and 6
    // bytes for 5 pixels.
    for (int p = 0; p < 2; ++p)
        for (int y = 0; y < out->planeHeight(p); ++y)
            for (int x = 0; x < out->planeWidth(p) * (p == 0 ? 1 : 2); ++x)
                EXPECT_NEAR(out->plane(p)[out->stride(p) * y + x], source->plane(p)[source->stride(p) * y + x], 1) << p << " " << x << " " << y;
}

namespace {

// Pairs an encoding with a label that names it in failure messages.
struct EncodingCase {
    const char* name;
    av::YCbCrEncoding encoding;
};

const EncodingCase kEncodings[] = {
    { "BT.601 video range", { av::YCbCrMatrix::BT601, false } },
    { "BT.601 full range", { av::YCbCrMatrix::BT601, true } },
    { "BT.709 video range", { av::YCbCrMatrix::BT709, false } },
    { "BT.709 full range", { av::YCbCrMatrix::BT709, true } },
};

// The codes of an RGB colour (0..1) in an encoding, worked here from the standard's formulas.
std::array<double, 3> codesOf(const RGBA& c, const av::YCbCrEncoding& e) {
    // Only the two matrices in kEncodings are told apart; anything but BT.709 gets the BT.601
    // weights.
    bool hd = e.matrix == av::YCbCrMatrix::BT709;
    double kr = hd ? 0.2126 : 0.299, kb = hd ? 0.0722 : 0.114;
    double y = kr * c[0] + (1 - kr - kb) * c[1] + kb * c[2];
    // The divisors bring both differences to the range -0.5 to 0.5. For pure blue in BT.709, y =
    // 0.0722 and cb = 0.9278 / 1.8556 = 0.5.
    double cb = (c[2] - y) / (2 * (1 - kb)), cr = (c[0] - y) / (2 * (1 - kr));
    if (e.fullRange)
        return { 255 * y, 128 + 255 * cb, 128 + 255 * cr };
    // Luma spans 16 to 235 and chroma 16 to 240. The results stay unrounded, so callers can
    // compare within one code.
    return { 16 + 219 * y, 128 + 224 * cb, 128 + 224 * cr };
}

// Fills a whole buffer with one colour given as Y, Cb, Cr codes. The encoding set on the buffer
// decides how the codes are read, even full range under a pixel format named for video range.
av::PixelBufferPtr bufferOfCodes(const std::array<double, 3>& codes, const av::YCbCrEncoding& e, int w = 4, int h = 4) {
    auto buffer = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, w, h);
    buffer->setYCbCrEncoding(e);
    // Rounds first and clamps after, because full-range chroma can reach 128 + 127.5 = 255.5,
    // which rounds to 256 and would wrap to 0 in a byte. The bounds are long to match the result
    // of lround.
    auto code = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
    for (int y = 0; y < h; ++y)
        std::fill_n(buffer->plane(0) + buffer->stride(0) * y, w, code(codes[0]));
    for (int y = 0; y < buffer->planeHeight(1); ++y)
        for (int x = 0; x < buffer->planeWidth(1); ++x) {
            buffer->plane(1)[buffer->stride(1) * y + 2 * x] = code(codes[1]);
            buffer->plane(1)[buffer->stride(1) * y + 2 * x + 1] = code(codes[2]);
        }
    return buffer;
}

}  // namespace

TEST(ImagingImage, EachBufferIsReadAndWrittenWithItsOwnEncoding) {
    const RGBA colours[] = { { 0, 0.749f, 0, 1 }, { 0.749f, 0, 0, 1 }, { 0, 0, 0.749f, 1 }, { 0.5f, 0.5f, 0.5f, 1 }, { 0.9f, 0.6f, 0.3f, 1 } };
    for (const auto& e : kEncodings) {
        for (const auto& colour : colours) {
            SCOPED_TRACE(std::string(e.name) + " colour " + std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," +
                         std::to_string(colour[2]));
            // These codes serve both directions: rounded into a source buffer for reading, and
            // unrounded as the expected output for writing.
            auto codes = codesOf(colour, e.encoding);
            // Reading: one code of rounding is at most about 1.5% in any component.
            expectPixel(Image::withPixelBuffer(bufferOfCodes(codes, e.encoding)), 1, 1, colour, 0.016f);
            // Writing: the codes of the encoding, within one.
            auto out = av::PixelBuffer::create(av::PixelFormat::YUV420BiPlanarVideoRange, 4, 4);
            // The encoding has to be set before the render, which converts to whatever the target
            // buffer carries.
            out->setYCbCrEncoding(e.encoding);
            ASSERT_TRUE(context()->render(solid(4, 4, colour), *out).ok());
            EXPECT_NEAR(out->plane(0)[out->stride(0) + 1], codes[0], 1);
            EXPECT_NEAR(out->plane(1)[0], codes[1], 1);
            EXPECT_NEAR(out->plane(1)[1], codes[2], 1);
        }
    }
}

TEST(ImagingImage, DecodedSourcesAreClampedToTheNominalRange) {
    // Video-range codes above white and below black, and chroma beyond the gamut.
    const av::YCbCrEncoding bt709 { av::YCbCrMatrix::BT709, false };
    // Code 250 decodes to (250 - 16) / 219 = 1.07 and code 4 to -0.05; both must end at the
    // nearest limit.
    expectPixel(Image::withPixelBuffer(bufferOfCodes({ 250, 128, 128 }, bt709)), 0, 0, { 1, 1, 1, 1 });
    expectPixel(Image::withPixelBuffer(bufferOfCodes({ 4, 128, 128 }, bt709)), 0, 0, { 0, 0, 0, 1 });
    // Black luma with both chroma codes at their upper limit gives a green of about -0.33 before
    // clamping.
    RGBA p = pixelAt(Image::withPixelBuffer(bufferOfCodes({ 16, 240, 240 }, bt709)), 0, 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(p[c], 0.0f);
        EXPECT_LE(p[c], 1.0f);
    }
}

TEST(ImagingImage, ChromaIsUpsampledBetweenSamples) {
    // Two chroma columns: neutral, then red. Luma column 1 lies between them, column 2
    // on the second; rows read a quarter of the neighbouring chroma row.
    const av::YCbCrEncoding bt709 { av::YCbCrMatrix::BT709, false };
    auto buffer = bufferOfCodes({ 126, 128, 128 }, bt709, 4, 2);
    // Raises only Cr of the second pair. Red there is about 0.50 + 0.37 = 0.87, still below 1, so
    // clamping does not disturb the halfway check.
    buffer->plane(1)[2] = 128, buffer->plane(1)[3] = 180;
    auto image = Image::withPixelBuffer(buffer);
    float neutral = pixelAt(image, 0, 0)[0], between = pixelAt(image, 1, 0)[0], red = pixelAt(image, 2, 0)[0];
    EXPECT_NEAR(between, (neutral + red) / 2, 1e-3f);
    EXPECT_GT(red, neutral + 0.3f);
}

TEST(ImagingImage, ColourFiltersFollowTheirFormulasOnBT709Input) {
    const av::YCbCrEncoding bt709 { av::YCbCrMatrix::BT709, false };
    const RGBA colour { 0.2f, 0.7f, 0.4f, 1 };
    auto source = Image::withPixelBuffer(bufferOfCodes(codesOf(colour, bt709), bt709));
    // The expected values start from the colour as decoded, not from the colour asked for. This
    // keeps the rounding to 8-bit codes out of the comparison and allows a tolerance of 1e-4.
    RGBA read = pixelAt(source, 1, 1);
    const float luma = 0.2126f * read[0] + 0.7152f * read[1] + 0.0722f * read[2];
    struct Case {
        const char* name;
        imaging::ImagePtr image;
        RGBA expected;
    };
    const float s[3][3] = { { 0.393f, 0.769f, 0.189f }, { 0.349f, 0.686f, 0.168f }, { 0.272f, 0.534f, 0.131f } };
    auto sepia = [&](int row) { return s[row][0] * read[0] + s[row][1] * read[1] + s[row][2] * read[2]; };
    // Saturation moves away from luma, luma + 1.2 * (c - luma), then brightness is added and
    // contrast scales around 0.5. For red near 0.2 and luma near 0.57 this gives about 0.14.
    auto controls = [&](int c) { return ((1.2f * read[c] - 0.2f * luma) + 0.05f - 0.5f) * 1.1f + 0.5f; };
    const Case cases[] = {
        { "saturation 0 is the BT.709 luma grey", imaging::colorControls(source, 0, 0, 1), { luma, luma, luma, 1 } },
        { "sepia", imaging::sepiaTone(source, 1), { sepia(0), sepia(1), sepia(2), 1 } },
        { "colour controls", imaging::colorControls(source, 1.2, 0.05, 1.1), { controls(0), controls(1), controls(2), 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectPixel(c.image, 1, 1, c.expected, 1e-4f);
    }
}

TEST(ImagingImage, VideoRangeRowKernelsFollowTheirFormulaAtEveryOffsetAndLength) {
    // Rows long enough for the wide steps, read from odd and even columns and to the right edge.
    namespace k = imaging::detail::kernels;
    constexpr int kPairs = 24;
    std::array<uint8_t, 2 * kPairs> near {}, other {};
    std::array<uint8_t, 2 * kPairs> luma {};
    // Fixed multipliers give varied bytes that are the same on every run.
    for (int i = 0; i < 2 * kPairs; ++i) {
        near[i] = static_cast<uint8_t>((i * 37 + 11) % 256);
        other[i] = static_cast<uint8_t>((i * 53 + 101) % 256);
        luma[i] = static_cast<uint8_t>((i * 71 + 5) % 256);
    }
    const float decode[6] = { 16, 1 / 219.0f, 1.5748f * 255 / 224, -0.1873f * 255 / 224, -0.4681f * 255 / 224, 1.8556f * 255 / 224 };
    // Mixes the two chroma rows 3 to 1, matching the 0.25 handed to the kernel, and removes the
    // neutral 128. The index stops at the last pair, so column 47, which asks for pair 24, repeats
    // pair 23.
    auto pair = [&](int q, int c) { return 0.75f * near[2 * std::min(q, kPairs - 1) + c] + 0.25f * other[2 * std::min(q, kPairs - 1) + c] - 128; };
    for (auto [x0, n] : { std::pair { 0, 48 }, std::pair { 1, 47 }, std::pair { 2, 33 }, std::pair { 6, 40 }, std::pair { 15, 17 } }) {
        SCOPED_TRACE("from " + std::to_string(x0) + ", " + std::to_string(n) + " pixels");
        std::array<float, 48> r {}, g {}, b {}, a {};
        // Written results are clamped to 0..1, so -1 can only mean an untouched element.
        for (auto* plane : { &r, &g, &b, &a })
            plane->fill(-1);  // nothing past the n pixels is written
        // Only the luma pointer is moved to x0. The chroma rows stay at their start, and the
        // kernel finds its pair from the x0 passed separately.
        k::NV12Row row { luma.data() + x0, near.data(), other.data(), 0.25f, kPairs };
        k::nv12Row(row, x0, n, decode, r.data(), g.data(), b.data(), a.data());
        for (int i = n; i < 48; ++i)
            ASSERT_TRUE(r[i] == -1 && g[i] == -1 && b[i] == -1 && a[i] == -1) << "written past the row at " << i;
        for (int i = 0; i < n; ++i) {
            // Even columns sit on a chroma sample and odd ones halfway to the next: column 15
            // averages pairs 7 and 8.
            int x = x0 + i, q = x / 2;
            float u = x % 2 ? 0.5f * (pair(q, 0) + pair(q + 1, 0)) : pair(q, 0);
            float v = x % 2 ? 0.5f * (pair(q, 1) + pair(q + 1, 1)) : pair(q, 1);
            float y = (luma[x] - decode[0]) * decode[1];
            ASSERT_NEAR(r[i], std::clamp(y + decode[2] * v, 0.0f, 1.0f), 1e-5) << i;
            ASSERT_NEAR(g[i], std::clamp(y + decode[3] * u + decode[4] * v, 0.0f, 1.0f), 1e-5) << i;
            ASSERT_NEAR(b[i], std::clamp(y + decode[5] * u, 0.0f, 1.0f), 1e-5) << i;
            ASSERT_EQ(a[i], 1.0f) << i;
        }
    }
    // Back to chroma: one Cb Cr pair per 2x2 block of the two rows (or of one row, doubled).
    std::array<std::array<float, 48>, 3> top {}, bottom {};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 48; ++i) {
            // Runs from -0.1 to 1.1, so that some inputs lie outside the nominal range on both
            // sides.
            top[c][i] = -0.1f + 0.03f * ((i * (c + 3)) % 41);
            bottom[c][i] = 0.02f * ((i * (c + 5) + 7) % 53);
        }
    // Three weights for Cb, then three for Cr. Each set sums to zero, so a grey adds nothing and
    // lands on 128.
    const float encode[6] = { -25.6f, -86.4f, 112.0f, 112.0f, -101.7f, -10.3f };
    // A width of 17 leaves a last block of one column, which still yields a full pair in bytes 16
    // and 17.
    for (int n : { 48, 34, 17 })
        for (bool twoRows : { true, false }) {
            SCOPED_TRACE(std::to_string(n) + (twoRows ? " columns, two rows" : " columns, one row"));
            const float* rowA[3] = { top[0].data(), top[1].data(), top[2].data() };
            const float* rowB[3] = { bottom[0].data(), bottom[1].data(), bottom[2].data() };
            std::array<uint8_t, 48> out {};
            k::chromaRow(rowA, twoRows ? rowB : nullptr, n, encode, out.data());
            for (int i = 0; i < n; i += 2) {
                float mean[3];
                int columns = i + 1 < n ? 2 : 1;
                for (int c = 0; c < 3; ++c) {
                    float sum = 0;
                    // Each sample is clamped before averaging. Clamping the mean instead would let
                    // an overshoot in one pixel cancel part of its neighbour.
                    for (int j = i; j < i + columns; ++j)
                        sum += std::clamp(top[c][j], 0.0f, 1.0f) + std::clamp(twoRows ? bottom[c][j] : top[c][j], 0.0f, 1.0f);
                    // Four samples for a full block, two at an odd right edge. A missing second
                    // row counts the first one twice, so the divisor stays the same.
                    mean[c] = sum / (2 * columns);
                }
                // The offset is the neutral 128 plus a half, which makes the floor below round to
                // the nearest code.
                float cb = 128.5f + encode[0] * mean[0] + encode[1] * mean[1] + encode[2] * mean[2];
                float cr = 128.5f + encode[3] * mean[0] + encode[4] * mean[1] + encode[5] * mean[2];
                EXPECT_NEAR(out[i], std::floor(cb), 1) << i;
                EXPECT_NEAR(out[i + 1], std::floor(cr), 1) << i;
            }
        }
}
