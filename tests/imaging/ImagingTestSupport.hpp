/*
 * Builds images from a function of pixel position, renders single pixels back, and compares pixels
 * and extents component by component. The pixel checks go through one shared context, while
 * extents are read from the image without rendering.
 */
#pragma once
// Small exact images for the pipeline tests.
#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "imaging/Context.hpp"
#include "imaging/Image.hpp"

namespace imagingtest {

using RGBA = std::array<float, 4>;

// A w x h image at (x, y) whose pixel (i, j) (j counted from the bottom) is f(i, j), premultiplied.
inline imaging::ImagePtr pixels(int w, int h, const std::function<RGBA(int, int)>& f, int x = 0, int y = 0) {
    auto p = imaging::FloatPixels::make(x, y, w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // The loop indices are local to the image; its position (x, y) is held by the pixels
            // themselves.
            RGBA v = f(i, j);
            std::copy(v.begin(), v.end(), p.at(i, j));
        }
    return imaging::Image::withPixels(std::move(p));
}

inline imaging::ImagePtr solid(int w, int h, RGBA v, int x = 0, int y = 0) {
    return pixels(w, h, [v](int, int) { return v; }, x, y);
}

inline const imaging::ContextPtr& context() {
    // Created on first use and kept for later calls: one thread and 16 x 16 tiles.
    static imaging::ContextPtr c = imaging::Context::create({ 1, 16, 16 });
    return c;
}

inline RGBA pixelAt(const imaging::ImagePtr& image, int x, int y) {
    // Renders a 1 x 1 region at (x, y), so its only pixel has local index (0, 0).
    auto p = context()->renderPixels(image, x, y, 1, 1);
    const float* q = p.at(0, 0);
    return { q[0], q[1], q[2], q[3] };
}

inline void expectPixel(const imaging::ImagePtr& image, int x, int y, RGBA expected, float tolerance = 1e-4f) {
    RGBA got = pixelAt(image, x, y);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], expected[c], tolerance) << "component " << c << " at (" << x << ", " << y << ")";
}

inline void expectExtent(const imaging::ImagePtr& image, double x, double y, double w, double h, double tolerance = 1e-9) {
    const auto& e = image->extent();
    EXPECT_NEAR(e.origin.x, x, tolerance);
    EXPECT_NEAR(e.origin.y, y, tolerance);
    EXPECT_NEAR(e.size.width, w, tolerance);
    EXPECT_NEAR(e.size.height, h, tolerance);
}

}  // namespace imagingtest
