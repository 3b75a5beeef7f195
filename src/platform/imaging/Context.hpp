#pragma once
// Renders lazy images. Every step works on premultiplied float RGBA held in planes per tile
// (a tile stays in the core's cache through the whole chain); sources are converted once when
// sampled and the result once when written. The output is cut into tiles that run on a pool
// of render threads; the calling thread renders tiles too, so a render started from any thread
// (several at once) always makes progress. A Context may be shared by several threads.
#include <memory>

#include "av/PixelBuffer.hpp"
#include "foundation/Error.hpp"
#include "foundation/Geometry.hpp"
#include "imaging/Image.hpp"

namespace imaging {

struct ContextOptions {
    // Render threads for one render, the calling one included; 0 = every core.
    int threads { 0 };
    int tileWidth { 128 };
    int tileHeight { 64 };
};

class Context {
public:
    static std::shared_ptr<Context> create(const ContextOptions& options = {});

    // Renders bounds of the image (default: (0, 0, buffer width, buffer height)) into the
    // buffer: the bounds' top row becomes the buffer's first row. '420v' is written in the
    // buffer's Y'CbCr encoding (BT.709 video range for a new buffer), chroma averaged over each 2x2 block; RGBA and BGRA buffers get
    // premultiplied 8-bit components. Components are clamped to 0..1 at this step only.
    foundation::Status render(const ImagePtr& image, av::PixelBuffer& buffer) const;
    foundation::Status render(const ImagePtr& image, av::PixelBuffer& buffer, const foundation::Rect& bounds) const;
    foundation::Status render(const ImagePtr& image, Bitmap& bitmap) const;
    foundation::Status render(const ImagePtr& image, Bitmap& bitmap, const foundation::Rect& bounds) const;
    // The exact float pixels of an integer rectangle (no clamping).
    FloatPixels renderPixels(const ImagePtr& image, int x, int y, int width, int height) const;

    const ContextOptions& options() const { return m_options; }
    int threadCount() const;

private:
    ContextOptions m_options;
};

using ContextPtr = std::shared_ptr<Context>;

}  // namespace imaging
