#pragma once
// Picture preparation: a pixel buffer from a bitmap (fitted, over white), upright redrawing of
// turned pictures, plain colour rectangles and decoding with a given orientation.
#include <string>

#include "av/PixelBuffer.hpp"
#include "draw/Color.hpp"
#include "draw/Image.hpp"
#include "foundation/Error.hpp"
#include "foundation/Geometry.hpp"
#include "imaging/Image.hpp"

class NRVImageRendering {
public:
    // A 32-bit BGRA buffer of the size (truncated to whole pixels), opaque: white, with the
    // bitmap scaled and centred over it (landscape pictures are fitted to the width, portrait to
    // the height; square swaps the two). none for a size that is not positive.
    static av::PixelBufferPtr nrv_pixelBufferFromCGImage(const draw::Image& bitmap, const foundation::Size& size,
                                                         bool isSquare);
    // The pixels of a BGRA or RGBA buffer as a bitmap at scale 1; none for other formats.
    static draw::ImagePtr imageFromPixelBuffer(const av::PixelBuffer& buffer);
    // The image redrawn upright at scale 1; an upright image is returned as it is.
    static draw::ImagePtr nrv_fixOrientation(const draw::ImagePtr& image);
    static draw::ImagePtr rectangleImageWithSize(const foundation::Size& size, const draw::Color& color);
    // Decodes the data; code 0 returns it as decoded, any other code redraws it upright as if it
    // had that orientation. Broken or oversized data gives an error.
    static foundation::Result<draw::ImagePtr> nrv_createImageFromData(const std::string& data, int orientation);

    // The stored pixels of a picture as a filter-pipeline image (extent in pixels, top row on top);
    // the empty image for none.
    static imaging::ImagePtr filterImageFromImage(const draw::ImagePtr& image);

    // The upright redrawing for a given orientation code (0 up ... 7 right mirrored).
    static draw::ImagePtr redrawUpright(const draw::Image& image, int orientation);
};
