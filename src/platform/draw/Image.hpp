#pragma once
// Immutable bitmaps: premultiplied 8-bit RGBA pixels (held as a cairo image surface), a scale
// (pixels per point) and an orientation that says how the stored pixels are turned for display.
// PNG and JPEG decoding (JPEG EXIF orientation honoured) and encoding.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Color.hpp"
#include "foundation/Error.hpp"
#include "foundation/PixelLimits.hpp"
#include "foundation/Geometry.hpp"

typedef struct _cairo_surface cairo_surface_t;

namespace draw {

// The platform's orientation codes: how the stored pixels must be turned to be upright.
enum class ImageOrientation : int {
    Up = 0,
    Down = 1,           // turned 180 degrees
    Left = 2,           // turned 90 degrees counter-clockwise
    Right = 3,          // turned 90 degrees clockwise
    UpMirrored = 4,
    DownMirrored = 5,
    LeftMirrored = 6,
    RightMirrored = 7,
};

// The orientation for an EXIF orientation tag value (1..8); Up for anything else.
ImageOrientation orientationFromExif(int exifValue);
// Left, Right and their mirrored forms swap width and height for display.
bool orientationSwapsAxes(ImageOrientation orientation);

class Image;
using ImagePtr = std::shared_ptr<const Image>;

class Image {
public:
    // Sizes above these limits are refused (no unbounded allocation).
    static constexpr int kMaxSide = foundation::kMaxPixelSide;
    static constexpr int64_t kMaxPixels = foundation::kMaxPixelCount;

    // A copy of tightly or loosely packed premultiplied RGBA rows; nullptr on a bad size.
    static ImagePtr fromRGBA(int width, int height, const uint8_t* rgba, size_t stride, double scale = 1,
                             ImageOrientation orientation = ImageOrientation::Up);
    // An image filled with one colour.
    static ImagePtr filled(int width, int height, const Color& color, double scale = 1);
    // Takes over a reference to a cairo image surface in CAIRO_FORMAT_ARGB32.
    static ImagePtr adoptSurface(cairo_surface_t* surface, double scale = 1,
                                 ImageOrientation orientation = ImageOrientation::Up);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int pixelWidth() const { return m_width; }
    int pixelHeight() const { return m_height; }
    double scale() const { return m_scale; }
    ImageOrientation orientation() const { return m_orientation; }
    // Size in points as displayed: pixel size over scale, axes swapped for turned orientations.
    foundation::Size size() const;
    // The same pixels with another scale or orientation.
    ImagePtr withScale(double scale, ImageOrientation orientation) const;

    cairo_surface_t* surface() const { return m_surface; }
    // Premultiplied RGBA bytes, rows of 4 * width bytes, as stored (orientation not applied).
    std::vector<uint8_t> rgbaBytes() const;
    // The stored pixel at (x, y), premultiplied components over 255; none outside the bitmap.
    std::optional<Color> pixelAt(int x, int y) const;
    // The same pixel with the premultiplication undone.
    std::optional<Color> unpremultipliedPixelAt(int x, int y) const;

private:
    Image() = default;
    cairo_surface_t* m_surface { nullptr };
    int m_width { 0 };
    int m_height { 0 };
    double m_scale { 1 };
    ImageOrientation m_orientation { ImageOrientation::Up };
};

struct DecodeLimits {
    int maxSide { Image::kMaxSide };
    int64_t maxPixels { Image::kMaxPixels };
    // A JPEG larger than the limits is decoded at 1/2, 1/4 or 1/8 of its size, the first that
    // fits (its size is read before any pixel memory is taken); other pictures are refused.
    bool scaleDown { false };
};

// Decodes PNG or JPEG bytes (chosen by signature). A JPEG's EXIF orientation becomes the image's
// orientation. Broken, truncated, unsupported or oversized pictures give an error.
foundation::Result<ImagePtr> decodeImage(const void* data, size_t size, const DecodeLimits& limits = {});
foundation::Result<ImagePtr> decodeImage(const std::string& bytes, const DecodeLimits& limits = {});
foundation::Result<ImagePtr> loadImageFile(const std::string& path, const DecodeLimits& limits = {});

// Encodes the stored pixels (orientation not applied). PNG keeps alpha (unpremultiplied, as the
// format wants); JPEG drops it over black. quality in 0..1.
foundation::Result<std::string> encodePNG(const Image& image);
foundation::Result<std::string> encodeJPEG(const Image& image, double quality = 0.9);
// Encodes and writes atomically.
foundation::Status writePNG(const Image& image, const std::string& path);
foundation::Status writeJPEG(const Image& image, const std::string& path, double quality = 0.9);

inline constexpr const char* kDrawErrorDomain = "draw";

}  // namespace draw
