#pragma once
// Lazy images. An Image is an immutable recipe with an extent (its bounding rectangle in a plane
// whose y axis points up; it may be infinite): a pixel buffer, a bitmap, float pixels or a
// constant colour, or a filter applied to other images. Nothing is computed until a Context
// renders a region of it. Images are shared freely between threads.
//
// Pixel grid: the pixel (i, j) of a source covers [i, i+1) x [j, j+1) and is sampled at its
// centre. A buffer's or bitmap's top row is the image's top row (y = height - 1 .. height).
// Outside its extent every image is transparent black.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "av/PixelBuffer.hpp"
#include "foundation/Geometry.hpp"
#include "foundation/Color.hpp"

namespace imaging {

namespace detail {
struct Tile;
class RenderState;
}  // namespace detail

// Raw premultiplied RGBA memory, 8 bits a component, top row first.
struct Bitmap {
    int width { 0 };
    int height { 0 };
    size_t rowBytes { 0 };
    std::vector<uint8_t> data;

    // nullptr when the size is not positive or too large.
    static std::shared_ptr<Bitmap> create(int width, int height);
    uint8_t* row(int y) { return data.data() + rowBytes * static_cast<size_t>(y); }
    const uint8_t* row(int y) const { return data.data() + rowBytes * static_cast<size_t>(y); }
};

// Premultiplied float RGBA pixels of an integer rectangle, bottom row first (y up), as a
// context renders them and as tests build small exact inputs.
struct FloatPixels {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
    std::vector<float> rgba;  // 4 floats a pixel

    static FloatPixels make(int x, int y, int width, int height);
    // The pixel whose lower-left corner is (x + i, y + j).
    float* at(int i, int j) { return rgba.data() + 4 * (static_cast<size_t>(j) * width + i); }
    const float* at(int i, int j) const { return rgba.data() + 4 * (static_cast<size_t>(j) * width + i); }
};

class Image;
using ImagePtr = std::shared_ptr<const Image>;

class Image : public std::enable_shared_from_this<Image> {
public:
    virtual ~Image() = default;

    // Extent (0, 0, width, height). '420v' buffers are read with their own Y'CbCr encoding,
    // chroma upsampled linearly, and clamped to 0..1.
    // The buffer is read when the image renders: do not change it while a render may run.
    static ImagePtr withPixelBuffer(av::PixelBufferPtr buffer);
    // The bitmap is read when the image renders: do not change it afterwards.
    static ImagePtr withBitmap(std::shared_ptr<const Bitmap> bitmap);
    // Extent (x, y, width, height) of the pixels.
    static ImagePtr withPixels(FloatPixels pixels);
    // An infinite image of one colour.
    static ImagePtr withColor(const foundation::Color& color);
    // The empty image: empty extent, transparent everywhere.
    static ImagePtr empty();

    const foundation::Rect& extent() const { return m_extent; }
    bool isInfinite() const { return m_extent.isInfinite(); }

    // The image with a transform applied (bilinear resampling; consecutive transforms are merged
    // into one, and whole-pixel translations never resample).
    ImagePtr transformed(const foundation::AffineTransform& transform) const;
    ImagePtr translated(double dx, double dy) const;
    // The part of the image inside the rectangle.
    ImagePtr cropped(const foundation::Rect& rect) const;
    // This image over the background (source-over compositing).
    ImagePtr composited(const ImagePtr& background) const;

    // Rendering entry points for the pipeline itself.
    // Fills tile (whose rectangle is in this image's plane) with this image's pixels.
    virtual void render(detail::Tile& tile, detail::RenderState& state) const = 0;
    // A short name for debug output ("transform", "colorMatrix", ...).
    virtual const char* kind() const = 0;
    // Inputs, for the planner (shared subgraphs are rendered once a tile).
    virtual int inputCount() const { return 0; }
    virtual const ImagePtr& input(int index) const;
    // The region of input index needed to render region of this image.
    virtual foundation::Rect inputRegion(int index, const foundation::Rect& region) const { return region; }
    // Whether input index is rendered whole before the tiles (inputs read far from the tile).
    virtual bool materializesInput(int index) const { return false; }
    // Cheaper to render again than to keep a copy (constant colours and crops or shifts of them).
    virtual bool isCheap() const { return false; }
    // A rectangle of whole pixels whose alpha renders as exactly 1 (null when none is known), so
    // that work hidden under them can be left out.
    virtual foundation::Rect opaqueRect() const { return foundation::Rect::null(); }
    // A rectangle of whole pixels outside which every pixel renders as exactly transparent (null
    // when none is known), so that a blend can leave the rest of a tile as it is.
    virtual foundation::Rect drawnRect() const { return foundation::Rect::null(); }
    // Whether every pixel the image can show (its extent's cover) is opaque.
    bool isOpaque() const;
    // Whether an integer region is one premultiplied colour (then written to rgba), so that a
    // step over it needs no tile of it.
    virtual bool isConstantIn(const foundation::Rect& region, float rgba[4]) const { return false; }

protected:
    explicit Image(const foundation::Rect& extent) : m_extent(extent) {}
    ImagePtr self() const { return shared_from_this(); }

private:
    foundation::Rect m_extent;
};

}  // namespace imaging
