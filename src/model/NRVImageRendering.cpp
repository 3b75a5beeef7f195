/*
 * Converts pictures between video pixel buffers, draw images and the bitmaps used for filtering,
 * and redraws rotated or mirrored pictures upright. The methods keep no state between calls; each
 * builds a new result from its input, apart from pictures that need no turning, which are passed
 * through. Both orientation entry points rely on redrawUpright for the geometry. Failure usually
 * shows as a null pointer, but the filter conversion gives an empty image and the decoder an
 * error.
 */
#include "model/NRVImageRendering.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "draw/Context.hpp"

using draw::BitmapContext;
using draw::Image;
using draw::ImagePtr;
using foundation::Rect;

// Accepts 32-bit BGRA or RGBA and gives null for other formats or an empty size.
draw::ImagePtr NRVImageRendering::imageFromPixelBuffer(const av::PixelBuffer& buffer) {
    const bool bgra = buffer.format() == av::PixelFormat::BGRA32;
    if (!bgra && buffer.format() != av::PixelFormat::RGBA32)
        return nullptr;
    const int w = buffer.width(), h = buffer.height();
    if (w <= 0 || h <= 0)
        return nullptr;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        // Rows are addressed through the stride because a buffer row may be longer than its
        // pixels; the destination is tightly packed.
        const uint8_t* src = buffer.plane(0) + static_cast<size_t>(y) * buffer.stride(0);
        uint8_t* dst = rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
        if (!bgra) {
            std::memcpy(dst, src, static_cast<size_t>(w) * 4);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            // BGRA to RGBA swaps bytes 0 and 2; green and alpha keep their places.
            dst[4 * x + 0] = src[4 * x + 2];
            dst[4 * x + 1] = src[4 * x + 1];
            dst[4 * x + 2] = src[4 * x + 0];
            dst[4 * x + 3] = src[4 * x + 3];
        }
    }
    return draw::Image::fromRGBA(w, h, rgba.data(), static_cast<size_t>(w) * 4);
}

// Draws the bitmap centred on white in a new BGRA buffer, keeping its proportions. Fractional
// sizes are cut down, so 100.7 becomes 100.
av::PixelBufferPtr NRVImageRendering::nrv_pixelBufferFromCGImage(const Image& bitmap, const foundation::Size& size,
                                                                 bool isSquare) {
    // Written as a negated test so that NaN is refused too.
    if (!(size.width >= 1 && size.height >= 1) || size.width > Image::kMaxSide || size.height > Image::kMaxSide)
        return nullptr;
    int sw = static_cast<int>(size.width), sh = static_cast<int>(size.height);
    auto ctx = BitmapContext::create(sw, sh, draw::Origin::BottomLeft);
    auto buffer = av::PixelBuffer::create(av::PixelFormat::BGRA32, sw, sh);
    if (!ctx || !buffer)
        return nullptr;
    ctx->setFillColor(draw::Color::white());
    ctx->fillRect(Rect::make(0, 0, sw, sh));
    double iw = bitmap.pixelWidth(), ih = bitmap.pixelHeight();
    bool landscape = ih <= iw;
    Rect place;
    // isSquare swaps the fitted side. A 200 by 100 bitmap in a 100 by 100 buffer is scaled by 0.5
    // and placed at y 25 when false; when true it is scaled by 1 and placed at x -50, so its sides
    // fall outside.
    if (landscape != isSquare) {
        double f = sw / iw;  // fitted to the width, centred vertically
        place = Rect::make(0, (sh - ih * f) / 2, iw * f, ih * f);
    } else {
        double f = sh / ih;  // fitted to the height, centred horizontally
        place = Rect::make((sw - iw * f) / 2, 0, iw * f, ih * f);
    }
    ctx->drawBitmap(bitmap, place);
    ImagePtr drawn = ctx->makeImage();
    std::vector<uint8_t> rgba = drawn->rgbaBytes();
    for (int y = 0; y < sh; ++y) {
        uint8_t* row = buffer->plane(0) + buffer->stride(0) * size_t(y);
        const uint8_t* src = rgba.data() + size_t(y) * sw * 4;
        for (int x = 0; x < sw; ++x) {
            row[4 * x] = src[4 * x + 2];
            row[4 * x + 1] = src[4 * x + 1];
            row[4 * x + 2] = src[4 * x];
            // The white fill lies under the whole picture, so the result is written as opaque.
            row[4 * x + 3] = 255;
        }
    }
    return buffer;
}

// Codes 1 to 3 turn the picture, and 4 to 7 are 0 to 3 with a mirroring added; any other code
// draws it unchanged. The canvas takes the image's size() as the finished size.
ImagePtr NRVImageRendering::redrawUpright(const Image& image, int code) {
    foundation::Size s = image.size();
    double w = s.width, h = s.height;
    auto ctx = BitmapContext::createForSize(s, 1, draw::Origin::BottomLeft);
    if (!ctx)
        return nullptr;
    switch (code) {
    case 1: case 5: ctx->translate(w, h); ctx->rotate(M_PI); break;
    case 2: case 6: ctx->translate(w, 0); ctx->rotate(M_PI / 2); break;
    case 3: case 7: ctx->translate(0, h); ctx->rotate(-M_PI / 2); break;
    default: break;
    }
    // Mirroring happens in the already turned coordinates, where the width is h, hence the shift
    // by h for 6 and 7.
    switch (code) {
    case 4: case 5: ctx->translate(w, 0); ctx->scaleBy(-1, 1); break;
    case 6: case 7: ctx->translate(h, 0); ctx->scaleBy(-1, 1); break;
    default: break;
    }
    bool turned = code == 2 || code == 3 || code == 6 || code == 7;
    // A quarter turn swaps the sides: on a 300 by 400 canvas the picture is drawn into 400 by 300,
    // which the turn maps onto the full canvas.
    ctx->drawBitmap(image, turned ? Rect::make(0, 0, h, w) : Rect::make(0, 0, w, h));
    return ctx->makeImage();
}

// Gives an empty image, not null, for a null input or when no bitmap can be made.
imaging::ImagePtr NRVImageRendering::filterImageFromImage(const ImagePtr& image) {
    if (!image)
        return imaging::Image::empty();
    auto bitmap = imaging::Bitmap::create(image->pixelWidth(), image->pixelHeight());
    if (!bitmap)
        return imaging::Image::empty();
    std::vector<uint8_t> rgba = image->rgbaBytes();
    size_t rowBytes = size_t(image->pixelWidth()) * 4;
    for (int y = 0; y < image->pixelHeight(); ++y)
        std::memcpy(bitmap->row(y), rgba.data() + rowBytes * y, rowBytes);
    return imaging::Image::withBitmap(std::move(bitmap));
}

// A null or upright picture comes back as the same pointer, without a copy.
ImagePtr NRVImageRendering::nrv_fixOrientation(const ImagePtr& image) {
    if (!image || image->orientation() == draw::ImageOrientation::Up)
        return image;
    return redrawUpright(*image, static_cast<int>(image->orientation()));
}

ImagePtr NRVImageRendering::rectangleImageWithSize(const foundation::Size& size, const draw::Color& color) {
    auto ctx = BitmapContext::createForSize(size, 1);
    if (!ctx)
        return nullptr;
    ctx->setFillColor(color);
    ctx->fillRect(Rect::make(0, 0, size.width, size.height));
    return ctx->makeImage();
}

// A decoding error is returned unchanged, and orientation 0 skips the redraw. Other values use the
// same codes as redrawUpright, whose null result becomes an error here.
foundation::Result<ImagePtr> NRVImageRendering::nrv_createImageFromData(const std::string& data, int orientation) {
    auto decoded = draw::decodeImage(data);
    if (!decoded.ok())
        return decoded.error();
    if (orientation == 0)
        return decoded;
    ImagePtr upright = redrawUpright(**decoded, orientation);
    if (!upright)
        return foundation::Error(draw::kDrawErrorDomain, 3, "The picture is too large.");
    return upright;
}
