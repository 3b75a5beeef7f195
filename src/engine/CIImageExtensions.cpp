/*
 * Builds images and places them in an output whose resolution may differ from the one the layout
 * was made for. resolutionFactor turns the two sizes into one scale, k, which the two placement
 * functions apply to both size and position. Each runs the image through orientation, scaling,
 * rotation with flips, and a final move, but in a different order, which changes what the
 * requested size means. The remaining functions make source images from pixel buffers, a plain
 * colour or a checkerboard.
 */
#include "engine/CIImageExtensions.hpp"

#include <algorithm>
#include <cmath>

#include "engine/MNTImageFiltersHandler.hpp"

using foundation::AffineTransform;
using foundation::Point;
using foundation::Rect;
using foundation::Size;
using imaging::Image;
using imaging::ImagePtr;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Moves the extent's lower corner to (0, 0), so later offsets are absolute: an origin of (-50, 20)
// is shifted by (50, -20). Null and infinite extents have no usable corner and pass through.
ImagePtr toOrigin(const ImagePtr& image) {
    const Rect& e = image->extent();
    if (e.isNull() || e.isInfinite())
        return image;
    return image->translated(-e.origin.x, -e.origin.y);
}

// Step shared by both placements: scale to the size in output pixels (each side rounded up in
// single precision).
ImagePtr scaledToSize(const ImagePtr& image, const Size& size, double k, int method) {
    const Rect& e = image->extent();
    // Guards the divisions below against empty sides.
    if (e.isNull() || e.isInfinite() || e.width() <= 0 || e.height() <= 0)
        return image;
    float w = std::ceil(static_cast<float>(size.width * k));
    float h = std::ceil(static_cast<float>(size.height * k));
    // Method 2 hands over only the width ratio, so the height does not influence it. Method 1
    // scales each side separately and may change the proportions. Other values keep the size.
    if (method == 2)
        return MNTImageFiltersHandler::sharedManager().scaleImage(image, w / e.width(), 2);
    if (method == 1)
        return image->transformed(AffineTransform::makeScale(w / e.width(), h / e.height()));
    return image;
}

// Turns by the negated angle in degrees, then mirrors, so flips act along the output's axes. Only
// negative factors are applied, with their magnitude: -1 mirrors, -2 mirrors and doubles, 2 does
// nothing. toOrigin drops the leftover offset.
ImagePtr rotatedAndFlipped(ImagePtr image, double angle, double sx, double sy) {
    const Rect& e = image->extent();
    AffineTransform t = AffineTransform::makeTranslation(-e.width() / 2, -e.height() / 2);
    t = t.concat(AffineTransform::makeRotation(-angle * kPi / 180));
    if (sx < 0)
        t = t.concat(AffineTransform::makeScale(sx, 1));
    if (sy < 0)
        t = t.concat(AffineTransform::makeScale(1, sy));
    return toOrigin(image->transformed(t));
}

}  // namespace

double CIImageExtensions::resolutionFactor(const Size& f, const Size& i) {
    double denominator = i.width * i.height;
    if (!(denominator > 0))
        return 1;
    // The root of the area ratio: 1920x1080 over 960x540 is 4, giving a factor of 2.
    return std::sqrt((f.width * f.height) / denominator);
}

ImagePtr CIImageExtensions::imageWithCVPixelBuffer(const av::PixelBufferPtr& buffer, const Size& resolution) {
    ImagePtr image = Image::withPixelBuffer(buffer);
    const Rect& e = image->extent();
    if (e.isNull() || e.width() <= 0 || e.height() <= 0)
        return image;
    return image->transformed(AffineTransform::makeScale(resolution.width / e.width(), resolution.height / e.height()));
}

ImagePtr CIImageExtensions::imageWithSize(const Size& size, const foundation::Color& color) {
    // Written as negated comparisons so that NaN sides also give the empty image.
    if (!(size.width > 0) || !(size.height > 0))
        return Image::empty();
    return Image::withColor(color)->cropped(Rect::make(0, 0, size.width, size.height));
}

ImagePtr CIImageExtensions::orientedImage(const ImagePtr& image, const AffineTransform& t) {
    if (!image || t.isIdentity())
        return image;
    float theta = std::atan2(static_cast<float>(t.b), static_cast<float>(t.a)) * 57.29577951308232f;
    theta = std::round(theta);  // halves away from zero
    // Reverses the direction of the rotation held in t: 90 degrees followed by -180 leaves -90,
    // while 180 followed by -360 stays 180. Any translation in t is lost in toOrigin.
    AffineTransform corrected = t.concat(AffineTransform::makeRotation(-2.0 * theta * kPi / 180));
    return toOrigin(image->transformed(corrected));
}

ImagePtr CIImageExtensions::renderImageForFinalResolutionAtPosition(const ImagePtr& image, const Size& F, const Size& I,
                                                                    const AffineTransform& T, const Point& P, const Size& S,
                                                                    double angle, double sx, double sy, int method) {
    if (!image || image->extent().isNull() || image->isInfinite())
        return image;
    double k = resolutionFactor(F, I);
    ImagePtr out = orientedImage(image, T);
    // Rotation comes before scaling, so S is the size of the rotated bounding box. P places its
    // corner, rounded up: 10.2 at k = 2 becomes 21.
    out = rotatedAndFlipped(out, angle, sx, sy);
    out = scaledToSize(out, S, k, method);
    return out->translated(std::ceil(static_cast<float>(P.x * k)), std::ceil(static_cast<float>(P.y * k)));
}

ImagePtr CIImageExtensions::renderImageForFinalResolutionAtCenter(const ImagePtr& image, const Size& F, const Size& I,
                                                                  const AffineTransform& T, const Point& C, const Size& S,
                                                                  double angle, double sx, double sy, int method) {
    if (!image || image->extent().isNull() || image->isInfinite())
        return image;
    double k = resolutionFactor(F, I);
    ImagePtr out = orientedImage(image, T);
    // Scaling comes before rotation, so S is the size of the upright image and the rotated box may
    // be larger.
    out = scaledToSize(out, S, k, method);
    out = rotatedAndFlipped(out, angle, sx, sy);
    const Rect& e = out->extent();
    // Half of the rotated extent is subtracted to put its middle on C: 100 at k = 2 with a width
    // of 80 starts at 160. Nothing is rounded here.
    return out->translated(C.x * k - e.width() / 2, C.y * k - e.height() / 2);
}

ImagePtr CIImageExtensions::createCheckerBoardImageWithSize(const Size& board, const Size& tile) {
    int width = static_cast<int>(std::ceil(board.width)), height = static_cast<int>(std::ceil(board.height));
    auto bitmap = imaging::Bitmap::create(width, height);
    if (!bitmap)
        return Image::empty();
    // White board; dark tiles are (0.329, 0.36, 0.368) at alpha 0.3 drawn over it.
    auto over = [](double c) { return static_cast<uint8_t>(std::lround((c * 0.3 + 0.7) * 255)); };
    const uint8_t white[4] = { 255, 255, 255, 255 };
    // The blend is computed once and stored opaque: 0.329 becomes 0.7987, stored as 204.
    const uint8_t dark[4] = { over(0.329), over(0.36), over(0.368), 255 };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy(white, white + 4, bitmap->row(y) + 4 * x);
    if (tile.width > 0 && tile.height > 0) {
        int n = static_cast<int>(board.width / tile.width);
        for (int r = 0; r < n; ++r) {
            // Starting at r % 2 staggers the rows: columns 0, 2, 4 in even rows and 1, 3, 5 in odd
            // ones.
            for (int c = r % 2; c < n; c += 2) {
                // Rows counted from the top, as the drawing context does.
                int x0 = static_cast<int>(std::lround(c * tile.width)), x1 = static_cast<int>(std::lround((c + 1) * tile.width));
                // Neighbouring tiles round the same product for their common edge, so fractional
                // sizes leave no gap or overlap: 10.4 gives edges 0, 10, 21, 31.
                int y0 = static_cast<int>(std::lround(r * tile.height)), y1 = static_cast<int>(std::lround((r + 1) * tile.height));
                // Clamping to the bitmap keeps rounded tile edges from writing outside its rows.
                for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
                    for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
                        std::copy(dark, dark + 4, bitmap->row(y) + 4 * x);
            }
        }
    }
    return Image::withBitmap(bitmap);
}
