/*
 * Builds small float images from a per-pixel function and checks how other images render or how
 * large they are. Pixel checks render the requested rectangle through one shared context, while
 * extent checks read the image's geometry and render nothing.
 */
#pragma once
// Small exact images for the filter-set and placement tests.
#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "imaging/Context.hpp"
#include "imaging/Image.hpp"

namespace enginetest {

using RGBA = std::array<float, 4>;

// Row j is image y, which grows upwards: in a picture of height 3 the top row is j = 2.
inline imaging::ImagePtr pixels(int w, int h, const std::function<RGBA(int, int)>& f) {
    auto p = imaging::FloatPixels::make(0, 0, w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            RGBA v = f(i, j);
            std::copy(v.begin(), v.end(), p.at(i, j));
        }
    return imaging::Image::withPixels(std::move(p));
}

inline imaging::ImagePtr solid(int w, int h, RGBA v) {
    return pixels(w, h, [v](int, int) { return v; });
}

// A static in an inline function is one object for the whole program, created on first use, so the
// sources that include this share one context.
inline const imaging::ContextPtr& context() {
    static imaging::ContextPtr c = imaging::Context::create({ 2, 16, 16 });
    return c;
}

inline RGBA pixelAt(const imaging::ImagePtr& image, int x, int y) {
    auto p = context()->renderPixels(image, x, y, 1, 1);
    return { p.rgba[0], p.rgba[1], p.rgba[2], p.rgba[3] };
}

inline void expectPixel(const imaging::ImagePtr& image, int x, int y, RGBA expected, float tolerance = 1e-4f) {
    RGBA got = pixelAt(image, x, y);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], expected[c], tolerance) << "component " << c << " at (" << x << ", " << y << ")";
}

// Every pixel of the rectangle equal in both images.
inline void expectSameImage(const imaging::ImagePtr& a, const imaging::ImagePtr& b, int x, int y, int w, int h,
                            float tolerance = 1e-4f) {
    // Both renders cover the same rectangle, so one index addresses the same component in both.
    // The assertion stops at the first mismatch.
    auto pa = context()->renderPixels(a, x, y, w, h);
    auto pb = context()->renderPixels(b, x, y, w, h);
    for (size_t i = 0; i < pa.rgba.size(); ++i)
        ASSERT_NEAR(pa.rgba[i], pb.rgba[i], tolerance) << "pixel " << i / 4 << " component " << i % 4;
}

inline void expectExtent(const imaging::ImagePtr& image, double x, double y, double w, double h, double tolerance = 1e-6) {
    const auto& e = image->extent();
    EXPECT_NEAR(e.origin.x, x, tolerance);
    EXPECT_NEAR(e.origin.y, y, tolerance);
    EXPECT_NEAR(e.size.width, w, tolerance);
    EXPECT_NEAR(e.size.height, h, tolerance);
}

}  // namespace enginetest
