/*
 * Makes new images from old ones by drawing into fresh bitmap contexts: scaling, rotating, fading
 * and tinting; cropping copies stored pixels instead. Much of the scaling ends in drawnInto and
 * differs only in canvas, scale and placement. The proportional functions keep the asked canvas
 * and centre the picture, while the nrv_imageWithNewSize family shrinks or grows the canvas to the
 * picture. The source is not changed, and a context that cannot be made gives null, which callers
 * must expect.
 */
#include "model/UIImageExtras.hpp"
#include "foundation/Log.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "draw/Context.hpp"
#include "draw/Screen.hpp"

using draw::BitmapContext;
using draw::Image;
using draw::ImagePtr;
using foundation::Rect;
using foundation::Size;

namespace {

// Canvas and place are independent: a smaller place leaves margins, and whatever reaches beyond
// the canvas is cut off.
ImagePtr drawnInto(const Image& image, const Size& canvas, double scale, const Rect& place) {
    auto ctx = BitmapContext::createForSize(canvas, scale);
    if (!ctx)
        return nullptr;
    ctx->drawImage(image, place);
    return ctx->makeImage();
}

// Only logs; the null is still passed on to the caller.
ImagePtr scaledOrLog(ImagePtr result) {
    if (!result)
        foundation::logMessage("could not scale image");
    return result;
}

// The pixel size that the resizing operations start from.
Size orientedPixelSize(const Image& image) {
    if (image.orientation() == draw::ImageOrientation::Down)
        return { double(image.pixelWidth()), double(image.pixelHeight()) };
    Size s = image.size();
    // Partial pixels count as whole ones, but the small allowance keeps rounding noise from adding
    // one: 100.2 gives 101, 100.0000000001 stays 100.
    return { std::ceil(s.width - 1e-9), std::ceil(s.height - 1e-9) };
}

ImagePtr proportional(const Image& image, const Size& target, bool fill) {
    Size s = image.size();
    if (s == target)
        return drawnInto(image, target, 1, Rect::make(0, 0, s.width, s.height));
    double wf = target.width / s.width, hf = target.height / s.height;
    // The smaller factor fits the picture inside, the larger one covers the target. For 200x100
    // into 100x100 the factors are 0.5 and 1: fitting gives 100x50 at y = 25, filling gives
    // 200x100 at x = -50 with both sides cut.
    double f = fill ? std::max(wf, hf) : std::min(wf, hf);
    double sw = s.width * f, sh = s.height * f, x = 0, y = 0;
    // The side whose factor was chosen matches the target exactly, so only the other one is
    // centred. With equal factors both match and the offsets stay 0.
    bool widthChosen = fill ? wf > hf : wf < hf;
    bool heightChosen = fill ? hf > wf : hf < wf;
    if (widthChosen)
        y = (target.height - sh) / 2;
    else if (heightChosen)
        x = (target.width - sw) / 2;
    return drawnInto(image, target, 1, Rect::make(x, y, sw, sh));
}

}  // namespace

ImagePtr UIImageExtras::imageAtRect(const Image& image, const Rect& rect) {
    // The rectangle counts in stored pixels, not points. Clipping it to the picture keeps the
    // pointer arithmetic below inside the buffer; a rectangle wholly outside gives null.
    Rect r = foundation::intersection(rect.standardized().integral(),
                                      Rect::make(0, 0, image.pixelWidth(), image.pixelHeight()));
    if (r.isNull() || r.isEmpty())
        return nullptr;
    int x = int(r.minX()), y = int(r.minY()), w = int(r.width()), h = int(r.height());
    std::vector<uint8_t> rgba = image.rgbaBytes();
    size_t stride = size_t(image.pixelWidth()) * 4;
    // Rows of the crop still lie a full source row apart, so the source stride is passed on. In a
    // picture 100 pixels wide, a crop at x = 10, y = 2 starts at byte 2 * 400 + 40 = 840.
    return Image::fromRGBA(w, h, rgba.data() + size_t(y) * stride + size_t(x) * 4, stride, 1);
}

ImagePtr UIImageExtras::imageByScalingProportionallyToSize(const Image& image, const Size& size) {
    return scaledOrLog(proportional(image, size, false));
}

ImagePtr UIImageExtras::imageByScalingProportionallyToMinimumSize(const Image& image, const Size& size) {
    return scaledOrLog(proportional(image, size, true));
}

ImagePtr UIImageExtras::imageByScalingToSize(const Image& image, const Size& size) {
    return scaledOrLog(drawnInto(image, size, 1, Rect::make(0, 0, size.width, size.height)));
}

ImagePtr UIImageExtras::imageRotatedByDegrees(const Image& image, double degrees) {
    double radians = degrees * M_PI / 180;
    Size s = image.size();
    // The canvas is the box around the turned picture, so no corner is lost: 200x100 turned by 90
    // degrees needs 100x200.
    Rect box = foundation::applyTransform(Rect::make(0, 0, s.width, s.height),
                                          foundation::AffineTransform::makeRotation(radians));
    auto ctx = BitmapContext::createForSize(box.size, draw::mainScreenScale());
    if (!ctx)
        return nullptr;
    // The origin moves to the canvas centre before the turn, and the picture is drawn centred on
    // it, so it turns about its own middle. Changing the order of these calls would move it off
    // the canvas centre or mirror the angle.
    ctx->translate(box.width() / 2, box.height() / 2);
    ctx->rotate(radians);
    ctx->scaleBy(1, -1);
    ctx->drawBitmap(image, Rect::make(-s.width / 2, -s.height / 2, s.width, s.height));
    return ctx->makeImage();
}

ImagePtr UIImageExtras::imageRotatedByRadians(const Image& image, double radians) {
    return imageRotatedByDegrees(image, radians * 180 / M_PI);
}

double UIImageExtras::radiansFromUIImageOrientation(int orientation) {
    switch (orientation) {
    case 1: return -M_PI / 2;
    case 2: return 0;
    case 3: return M_PI;
    case 4: return M_PI / 2;
    case 5: return -M_PI / 2;
    case 6: return 0;
    case 7: return M_PI;
    // Covers 0 and every code outside 1 to 7. Codes 4 to 7 repeat the angles of 0 to 3.
    default: return M_PI / 2;
    }
}

ImagePtr UIImageExtras::copyCGImageWithCorrectOrientation(const Image& image) {
    if (image.orientation() == draw::ImageOrientation::Down)
        return image.withScale(1, draw::ImageOrientation::Up);
    Size s = image.size();
    return drawnInto(image, s, 1, Rect::make(0, 0, s.width, s.height));
}

ImagePtr UIImageExtras::drawImageInBounds(const Image& image, const Rect& bounds) {
    // The origin of the bounds still counts: (10, 0, 50, 50) gives a 50x50 canvas with the picture
    // starting 10 from the left and its last 10 cut.
    return drawnInto(image, bounds.size, 1, bounds);
}

ImagePtr UIImageExtras::nrv_imageWithAlpha(const Image& image, double alpha) {
    Size s = image.size();
    auto ctx = BitmapContext::createForSize(s, draw::mainScreenScale());
    if (!ctx)
        return nullptr;
    // Blend mode and alpha act on later drawing only, so both come before drawImage.
    ctx->setBlendMode(draw::BlendMode::Screen);
    ctx->setAlpha(alpha);
    ctx->drawImage(image, Rect::make(0, 0, s.width, s.height));
    return ctx->makeImage();
}

ImagePtr UIImageExtras::nrv_maskWithColor(const Image& image, const draw::Color& color) {
    Size s = image.size();
    auto ctx = BitmapContext::createForSize(s, image.scale());
    if (!ctx)
        return nullptr;
    Rect all = Rect::make(0, 0, s.width, s.height);
    ctx->drawImage(image, all);
    // Source-atop paints only where the canvas is already covered, so the picture must be drawn
    // first; its transparent parts stay transparent and its outline is kept.
    ctx->setBlendMode(draw::BlendMode::SourceAtop);
    ctx->setFillColor(color);
    ctx->fillRect(all);
    return ctx->makeImage();
}

std::optional<draw::Color> UIImageExtras::nrv_colorOfPixelAtPoint(const Image& image, const foundation::Point& p) {
    // Casting NaN or a value beyond the int range is undefined; the limit of 1e9 stays below the
    // largest 32-bit int.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e9 || std::fabs(p.y) > 1e9)
        return std::nullopt;
    // Rounds down and not towards zero, so -0.5 becomes -1 and is not taken for the first pixel.
    return image.pixelAt(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

ImagePtr UIImageExtras::nrv_imageWithNewSize(const Image& image, const Size& size, bool respectToLongerSide) {
    Size px = orientedPixelSize(image);
    double wf = size.width / px.width, hf = size.height / px.height;
    // For 400x200 and a size of 100x100 the factors are 0.25 and 0.5: true gives 100x50, false
    // gives 200x100, which is wider than asked.
    double f = respectToLongerSide ? std::min(wf, hf) : std::max(wf, hf);
    return drawImageInBounds(image, Rect::make(0, 0, std::round(f * px.width), std::round(f * px.height)));
}

ImagePtr UIImageExtras::nrv_imageWithNewSizeWithRespectToWidth(const Image& image, uint64_t width) {
    Size px = orientedPixelSize(image);
    double n = double(width);
    // The width is met exactly and the height rounded: 300x200 at width 100 gives 66.67, so 67.
    return drawImageInBounds(image, Rect::make(0, 0, n, std::round(n / px.width * px.height)));
}

ImagePtr UIImageExtras::nrv_imageWithNewSizeWithRespectToHeight(const Image& image, uint64_t height) {
    Size px = orientedPixelSize(image);
    double n = double(height);
    return drawImageInBounds(image, Rect::make(0, 0, std::round(n / px.height * px.width), n));
}

ImagePtr UIImageExtras::nrv_imageWithNewSizeScale(const Image& image, const Size& size, double scale) {
    Size px = orientedPixelSize(image);
    // The picture is always fitted inside the size; the scale goes only to the canvas and has no
    // part in the fitting.
    double f = std::min(size.width / px.width, size.height / px.height);
    Size fitted { std::round(f * px.width), std::round(f * px.height) };
    return drawnInto(image, fitted, scale, Rect::make(0, 0, fitted.width, fitted.height));
}

ImagePtr UIImageExtras::nrv_imageFromColor(const draw::Color& color) { return Image::filled(1, 1, color, 1); }
