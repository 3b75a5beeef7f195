#pragma once
// Picture operations: cropping, fit/fill/stretch scaling, rotation, orientation angles, redrawing
// into bounds, alpha, tinting, pixel sampling and resizing. Sizes are in points unless pixels are
// named; results that cannot be made (a zero or huge size) are none.
#include <cstdint>
#include <optional>

#include "draw/Color.hpp"
#include "draw/Image.hpp"
#include "foundation/Geometry.hpp"

struct UIImageExtras {
    // That rectangle of the bitmap, in bitmap pixels (clipped to it), at scale 1, upright.
    static draw::ImagePtr imageAtRect(const draw::Image& image, const foundation::Rect& rect);
    // The picture fitted into the size (the smaller factor) and centred, at scale 1.
    static draw::ImagePtr imageByScalingProportionallyToSize(const draw::Image& image, const foundation::Size& size);
    // The picture filling the size (the larger factor), centred and cut, at scale 1.
    static draw::ImagePtr imageByScalingProportionallyToMinimumSize(const draw::Image& image,
                                                                    const foundation::Size& size);
    // The picture stretched to the size, at scale 1.
    static draw::ImagePtr imageByScalingToSize(const draw::Image& image, const foundation::Size& size);
    // The bitmap turned about its centre on a canvas of the turned bounding box, at the main
    // screen's scale.
    static draw::ImagePtr imageRotatedByDegrees(const draw::Image& image, double degrees);
    static draw::ImagePtr imageRotatedByRadians(const draw::Image& image, double radians);
    static double radiansFromUIImageOrientation(int orientation);
    // Orientation down: the image's own bitmap; otherwise the picture drawn upright into a bitmap
    // of its point size at scale 1.
    static draw::ImagePtr copyCGImageWithCorrectOrientation(const draw::Image& image);
    // An image of the rectangle's size at scale 1 with the picture drawn into the rectangle.
    static draw::ImagePtr drawImageInBounds(const draw::Image& image, const foundation::Rect& bounds);
    // Same size at the main screen's scale, drawn in the screen blend mode at that alpha.
    static draw::ImagePtr nrv_imageWithAlpha(const draw::Image& image, double alpha);
    // Same size and scale; every covered pixel takes the colour with its own coverage.
    static draw::ImagePtr nrv_maskWithColor(const draw::Image& image, const draw::Color& color);
    // The stored (premultiplied) pixel at the point in bitmap pixels; none outside the bitmap.
    static std::optional<draw::Color> nrv_colorOfPixelAtPoint(const draw::Image& image, const foundation::Point& p);
    // Resized by the smaller (fit) or larger factor of the target over the oriented pixel size.
    static draw::ImagePtr nrv_imageWithNewSize(const draw::Image& image, const foundation::Size& size,
                                               bool respectToLongerSide);
    static draw::ImagePtr nrv_imageWithNewSizeWithRespectToWidth(const draw::Image& image, uint64_t width);
    static draw::ImagePtr nrv_imageWithNewSizeWithRespectToHeight(const draw::Image& image, uint64_t height);
    // Fitted into the size, in a context of the fitted size at scale k.
    static draw::ImagePtr nrv_imageWithNewSizeScale(const draw::Image& image, const foundation::Size& size, double scale);
    static draw::ImagePtr nrv_imageFromColor(const draw::Color& color);
};
