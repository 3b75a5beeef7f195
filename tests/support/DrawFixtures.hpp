#pragma once
// Small drawn images for tests that check where pixels end up.
#include "draw/Context.hpp"
#include "draw/Image.hpp"

#include <string>

namespace testsupport {

// Red top left, green top right, blue bottom left, white bottom right.
inline draw::ImagePtr quadrants(int w, int h) {
    using draw::Color;
    using foundation::Rect;
    auto ctx = draw::BitmapContext::create(w, h);
    ctx->setFillColor(Color { 1, 0, 0 });
    ctx->fillRect(Rect::make(0, 0, w / 2.0, h / 2.0));
    ctx->setFillColor(Color { 0, 1, 0 });
    ctx->fillRect(Rect::make(w / 2.0, 0, w / 2.0, h / 2.0));
    ctx->setFillColor(Color { 0, 0, 1 });
    ctx->fillRect(Rect::make(0, h / 2.0, w / 2.0, h / 2.0));
    ctx->setFillColor(Color::white());
    ctx->fillRect(Rect::make(w / 2.0, h / 2.0, w / 2.0, h / 2.0));
    return ctx->makeImage();
}

// A JPEG of the picture carrying an EXIF orientation tag (1..8) in an APP1 block after SOI.
inline std::string jpegWithExifOrientation(const draw::Image& image, int orientation, double quality = 0.95) {
    std::string jpeg = *draw::encodeJPEG(image, quality);
    const unsigned char app1[] = { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8,
                                   0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<unsigned char>(orientation), 0, 0, 0, 0, 0, 0, 0, 0 };
    jpeg.insert(2, reinterpret_cast<const char*>(app1), sizeof app1);
    return jpeg;
}

}  // namespace testsupport
