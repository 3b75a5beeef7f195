#pragma once
// Small drawn images for tests that check where pixels end up.
#include "draw/Context.hpp"
#include "draw/Image.hpp"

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

}  // namespace testsupport
