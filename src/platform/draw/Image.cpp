/*
 * Turns PNG and JPEG bytes into bitmaps and back, holding each bitmap in a cairo ARGB32 surface of
 * premultiplied 32-bit words. loadImageFile feeds decodeImage, which picks a decoder by signature;
 * the decoder checks the size against DecodeLimits before it takes a surface, fills the surface
 * and hands it to Image::adoptSurface. Encoding starts from rgbaBytes, a copy in R, G, B, A order.
 * libjpeg errors arrive by longjmp, so its calls sit in runJpegDecode and runJpegEncode, whose
 * state belongs to their callers. Code that holds a raw surface must either destroy it or pass it
 * to adoptSurface.
 */
#include "draw/Image.hpp"

#include <cairo.h>
#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <png.h>

#include "foundation/Files.hpp"

namespace draw {

using foundation::Error;
using foundation::Result;

namespace {

Error drawError(long code, const std::string& message) { return Error(kDrawErrorDomain, code, message); }

// The sides are tested before the product, so both fit an int by then and w * h cannot overflow 64
// bits. Zero and negative sides fail.
bool sizeAllowed(int64_t w, int64_t h, const DecodeLimits& limits) {
    return w > 0 && h > 0 && w <= limits.maxSide && h <= limits.maxSide && w * h <= limits.maxPixels;
}

inline uint32_t packPremultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// Adding 127 rounds to the nearest value: c = 100 at a = 128 gives 12927 / 255 = 50. The result
// never exceeds a, as cairo requires of premultiplied colour.
inline uint8_t premultiply(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 127) / 255); }
// Reverses premultiply up to rounding: 50 at a = 128 gives 12814 / 128 = 100. At a = 0 the colour
// is lost, so 0 is returned. A component above its alpha is held at 255: 200 at a = 100 would give
// 510.
inline uint8_t unpremultiply(uint8_t c, uint8_t a) {
    if (a == 0)
        return 0;
    int v = (c * 255 + a / 2) / a;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// The caller owns the surface returned. cairo reports failure through an error surface and not a
// null pointer, hence the status test before anything touches the pixels.
cairo_surface_t* newSurface(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return s;
}

}  // namespace

ImageOrientation orientationFromExif(int v) {
    switch (v) {
    case 2: return ImageOrientation::UpMirrored;
    case 3: return ImageOrientation::Down;
    case 4: return ImageOrientation::DownMirrored;
    case 5: return ImageOrientation::LeftMirrored;
    case 6: return ImageOrientation::Right;
    case 7: return ImageOrientation::RightMirrored;
    case 8: return ImageOrientation::Left;
    default: return ImageOrientation::Up;
    }
}

bool orientationSwapsAxes(ImageOrientation o) {
    return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored ||
           o == ImageOrientation::RightMirrored;
}

Image::~Image() {
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

// Takes the caller's reference even when it refuses the surface, so the caller must not destroy it
// again. The checks on type, format and size let the pixel readers below treat rows as 32-bit
// words.
ImagePtr Image::adoptSurface(cairo_surface_t* surface, double scale, ImageOrientation orientation) {
    if (!surface)
        return nullptr;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_width(surface) <= 0 || cairo_image_surface_get_height(surface) <= 0) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    auto image = std::shared_ptr<Image>(new Image);
    image->m_surface = surface;
    image->m_width = cairo_image_surface_get_width(surface);
    image->m_height = cairo_image_surface_get_height(surface);
    // A scale of zero, below zero or NaN becomes 1, since size() divides by it.
    image->m_scale = scale > 0 ? scale : 1;
    image->m_orientation = orientation;
    return image;
}

ImagePtr Image::fromRGBA(int w, int h, const uint8_t* rgba, size_t stride, double scale, ImageOrientation o) {
    // The size test comes first because it rules out a negative w, which size_t(w) would turn into
    // a huge number. The stride may be larger than a row; the padding is skipped.
    if (!rgba || !sizeAllowed(w, h, {}) || stride < size_t(w) * 4)
        return nullptr;
    cairo_surface_t* s = newSurface(w, h);
    if (!s)
        return nullptr;
    uint8_t* dst = cairo_image_surface_get_data(s);
    int dstStride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = rgba + size_t(y) * stride;
        auto* row = reinterpret_cast<uint32_t*>(dst + size_t(y) * dstStride);
        for (int x = 0; x < w; ++x)
            row[x] = packPremultiplied(src[4 * x], src[4 * x + 1], src[4 * x + 2], src[4 * x + 3]);
    }
    // Needed after writing to the pixel memory directly, so that cairo drops what it may have
    // cached of the surface.
    cairo_surface_mark_dirty(s);
    return adoptSurface(s, scale, o);
}

ImagePtr Image::filled(int w, int h, const Color& c, double scale) {
    if (!sizeAllowed(w, h, {}))
        return nullptr;
    cairo_surface_t* s = newSurface(w, h);
    if (!s)
        return nullptr;
    cairo_t* cr = cairo_create(s);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_paint(cr);
    cairo_destroy(cr);
    return adoptSurface(s, scale);
}

// Example: 300 x 200 pixels at scale 2 give 150 x 100 points, or 100 x 150 when the orientation is
// Right.
foundation::Size Image::size() const {
    double w = m_width / m_scale, h = m_height / m_scale;
    return orientationSwapsAxes(m_orientation) ? foundation::Size { h, w } : foundation::Size { w, h };
}

ImagePtr Image::withScale(double scale, ImageOrientation orientation) const {
    // adoptSurface consumes a reference, so one is added first; without it both images would
    // release the same one. The pixels are shared, not copied.
    cairo_surface_reference(m_surface);
    return adoptSurface(m_surface, scale, orientation);
}

std::vector<uint8_t> Image::rgbaBytes() const {
    std::vector<uint8_t> out(size_t(m_width) * m_height * 4);
    const uint8_t* src = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    for (int y = 0; y < m_height; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(src + size_t(y) * stride);
        uint8_t* d = out.data() + size_t(y) * m_width * 4;
        for (int x = 0; x < m_width; ++x) {
            uint32_t p = row[x];
            d[4 * x] = (p >> 16) & 0xff;
            d[4 * x + 1] = (p >> 8) & 0xff;
            d[4 * x + 2] = p & 0xff;
            d[4 * x + 3] = p >> 24;
        }
    }
    return out;
}

std::optional<Color> Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return std::nullopt;
    const uint8_t* src = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    uint32_t p = reinterpret_cast<const uint32_t*>(src + size_t(y) * stride)[x];
    return Color { ((p >> 16) & 0xff) / 255.0, ((p >> 8) & 0xff) / 255.0, (p & 0xff) / 255.0, (p >> 24) / 255.0 };
}

// A missing pixel and a fully transparent one are returned unchanged, since there is no dividing
// by an alpha of 0. Components are capped at 1 for pixels whose colour exceeds their alpha.
std::optional<Color> Image::unpremultipliedPixelAt(int x, int y) const {
    auto c = pixelAt(x, y);
    if (!c || c->a <= 0)
        return c;
    return Color { std::min(1.0, c->r / c->a), std::min(1.0, c->g / c->a),
                   std::min(1.0, c->b / c->a), c->a };
}

// PNG ---------------------------------------------------------------------------------------------

namespace {

Result<ImagePtr> tooLarge() { return drawError(3, "The picture is too large."); }

// Cairo's pixels are 32-bit words (alpha in the high byte); these formats put the bytes of one
// word in memory order.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr png_uint_32 kPngNativeFormat = PNG_FORMAT_BGRA;
// The EXT colour spaces are libjpeg-turbo extensions that fill the alpha byte with 255, so decoded
// JPEG pixels count as premultiplied already.
constexpr J_COLOR_SPACE kJpegNativeSpace = JCS_EXT_BGRA;
#else
constexpr png_uint_32 kPngNativeFormat = PNG_FORMAT_ARGB;
constexpr J_COLOR_SPACE kJpegNativeSpace = JCS_EXT_ARGB;
#endif

// Expects plain colour, as libpng delivers it; a second run would darken translucent pixels again.
// Opaque pixels are skipped because multiplying by 255 / 255 changes nothing.
void premultiplyInPlace(cairo_surface_t* s) {
    uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            uint8_t a = p >> 24;
            if (a == 255)
                continue;
            row[x] = packPremultiplied(premultiply((p >> 16) & 0xff, a), premultiply((p >> 8) & 0xff, a),
                                       premultiply(p & 0xff, a), a);
        }
    }
}

// Decodes straight into the surface: no second copy of the pixels.
Result<ImagePtr> decodePNG(const void* data, size_t size, const DecodeLimits& limits) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return drawError(2, std::string("The picture could not be read: ") + png.message);
    // Only the header has been read at this point, so an oversized picture is refused before its
    // pixels take memory.
    if (!sizeAllowed(png.width, png.height, limits)) {
        png_image_free(&png);
        return tooLarge();
    }
    // Has libpng convert palette, grey or 16-bit pictures to 8-bit pixels in cairo's byte order,
    // with alpha 255 where the file has none.
    png.format = kPngNativeFormat;
    cairo_surface_t* s = newSurface(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!s) {
        png_image_free(&png);
        return tooLarge();
    }
    cairo_surface_flush(s);
    int stride = cairo_image_surface_get_stride(s);
    // The stride counts components, which here equal bytes. libpng writes colour that is not
    // premultiplied, so premultiplyInPlace must follow before cairo uses the surface.
    if (!png_image_finish_read(&png, nullptr, cairo_image_surface_get_data(s), stride, nullptr)) {
        std::string message = png.message;
        png_image_free(&png);
        cairo_surface_destroy(s);
        return drawError(2, "The picture could not be read: " + message);
    }
    png_image_free(&png);
    premultiplyInPlace(s);
    cairo_surface_mark_dirty(s);
    ImagePtr image = Image::adoptSurface(s);
    if (!image)
        return tooLarge();
    return image;
}

// JPEG --------------------------------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: jpegFail casts cinfo->err, a pointer to mgr, back to the whole
    // JpegError.
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit not to return. The text is formatted before the jump because the
// setjmp branch destroys cinfo. The jump runs no destructors, so frames it skips must hold no
// objects that need them.
void jpegFail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    longjmp(err->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// Walks the markers kept by jpeg_save_markers, so it must run before cinfo is finished or
// destroyed. Other APP1 data, such as XMP, lacks the Exif prefix and is passed over. The first
// block libexif accepts decides; without a usable tag the answer is 1, upright.
int exifOrientation(jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
            continue;
        ExifData* exif = exif_data_new_from_data(m->data, m->data_length);
        if (!exif)
            continue;
        int value = 1;
        if (ExifEntry* e = exif_data_get_entry(exif, EXIF_TAG_ORIENTATION)) {
            if (e->format == EXIF_FORMAT_SHORT && e->components >= 1)
                value = exif_get_short(e->data, exif_data_get_byte_order(exif));
        }
        exif_data_unref(exif);
        return value;
    }
    return 1;
}

// Kept out of the function that calls setjmp so that no object with a destructor lives across it.
struct JpegDecodeState {
    // The struct lives on the heap in decodeJPEG, so values set after setjmp survive a longjmp,
    // which is not guaranteed for changed local variables.
    jpeg_decompress_struct cinfo;
    JpegError err;
    cairo_surface_t* surface { nullptr };  // owned by the caller
    int width { 0 };
    int height { 0 };
    int orientation { 1 };
    bool tooLarge { false };
};

// Returns false after a libjpeg error, with err.message filled, or after a size refusal, with
// tooLarge set. A surface already made stays in st on failure, for the caller to release.
bool runJpegDecode(JpegDecodeState& st, const void* data, size_t size, const DecodeLimits& limits) {
    // The error manager goes in before jpeg_create_decompress, which keeps err and clears the rest
    // of cinfo.
    st.cinfo.err = jpeg_std_error(&st.err.mgr);
    st.err.mgr.error_exit = jpegFail;
    st.err.mgr.emit_message = jpegQuiet;
    st.err.message[0] = 0;
    jpeg_create_decompress(&st.cinfo);
    if (setjmp(st.err.jump)) {
        jpeg_destroy_decompress(&st.cinfo);
        return false;
    }
    st.cinfo.mem->max_memory_to_use = 512L * 1024 * 1024;
    jpeg_mem_src(&st.cinfo, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    // Must precede jpeg_read_header, since libjpeg discards APP1 markers by default. 0xffff keeps
    // the whole segment.
    jpeg_save_markers(&st.cinfo, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&st.cinfo, TRUE);
    if (!sizeAllowed(st.cinfo.image_width, st.cinfo.image_height, limits)) {
        bool fits = false;
        for (unsigned denom = 2; limits.scaleDown && !fits && denom <= 8; denom *= 2) {
            // Rounds up as libjpeg does when scaling, so the size tested is the size decoded:
            // 10001 pixels at 1/2 give 5001.
            fits = sizeAllowed((st.cinfo.image_width + denom - 1) / denom, (st.cinfo.image_height + denom - 1) / denom, limits);
            if (fits) {
                st.cinfo.scale_num = 1;
                st.cinfo.scale_denom = denom;
            }
        }
        if (!fits) {
            st.tooLarge = true;
            jpeg_destroy_decompress(&st.cinfo);
            return false;
        }
    }
    st.orientation = exifOrientation(st.cinfo);
    // Output settings belong between jpeg_read_header, which sets defaults, and
    // jpeg_start_decompress, which fixes output_width and output_height.
    st.cinfo.out_color_space = kJpegNativeSpace;
    jpeg_start_decompress(&st.cinfo);
    st.width = static_cast<int>(st.cinfo.output_width);
    st.height = static_cast<int>(st.cinfo.output_height);
    st.surface = newSurface(st.width, st.height);
    if (!st.surface) {
        st.tooLarge = true;
        jpeg_destroy_decompress(&st.cinfo);
        return false;
    }
    cairo_surface_flush(st.surface);
    uint8_t* pixels = cairo_image_surface_get_data(st.surface);
    size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(st.surface));
    while (st.cinfo.output_scanline < st.cinfo.output_height) {
        JSAMPROW row = pixels + size_t(st.cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&st.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&st.cinfo);
    jpeg_destroy_decompress(&st.cinfo);
    return true;
}

// A surface left over from a failed decode is destroyed here; on success adoptSurface takes it
// over. tooLarge is tested before ok because a size refusal leaves err.message empty.
Result<ImagePtr> decodeJPEG(const void* data, size_t size, const DecodeLimits& limits) {
    auto st = std::make_unique<JpegDecodeState>();
    bool ok = runJpegDecode(*st, data, size, limits);
    if (!ok && st->surface)
        cairo_surface_destroy(st->surface);
    if (st->tooLarge)
        return tooLarge();
    if (!ok)
        return drawError(2, std::string("The picture could not be read: ") + st->err.message);
    cairo_surface_mark_dirty(st->surface);
    ImagePtr image = Image::adoptSurface(st->surface, 1, orientationFromExif(st->orientation));
    if (!image)
        return tooLarge();
    return image;
}

struct JpegEncodeState {
    jpeg_compress_struct cinfo;
    JpegError err;
    unsigned char* out { nullptr };
    unsigned long outSize { 0 };
};

// rgb must hold w * h * 3 bytes without padding, and quality lies in 1..100. Errors come back
// through the same setjmp scheme as in runJpegDecode.
bool runJpegEncode(JpegEncodeState& st, const std::vector<uint8_t>& rgb, int w, int h, int quality) {
    st.cinfo.err = jpeg_std_error(&st.err.mgr);
    st.err.mgr.error_exit = jpegFail;
    st.err.mgr.emit_message = jpegQuiet;
    jpeg_create_compress(&st.cinfo);
    if (setjmp(st.err.jump)) {
        jpeg_destroy_compress(&st.cinfo);
        return false;
    }
    jpeg_mem_dest(&st.cinfo, &st.out, &st.outSize);
    st.cinfo.image_width = static_cast<JDIMENSION>(w);
    st.cinfo.image_height = static_cast<JDIMENSION>(h);
    st.cinfo.input_components = 3;
    st.cinfo.in_color_space = JCS_RGB;
    // Reads in_color_space, so that must be set first; it also sets a default quality, so
    // jpeg_set_quality must come after.
    jpeg_set_defaults(&st.cinfo);
    jpeg_set_quality(&st.cinfo, quality, TRUE);
    jpeg_start_compress(&st.cinfo, TRUE);
    while (st.cinfo.next_scanline < st.cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + size_t(st.cinfo.next_scanline) * w * 3;
        jpeg_write_scanlines(&st.cinfo, &row, 1);
    }
    jpeg_finish_compress(&st.cinfo);
    jpeg_destroy_compress(&st.cinfo);
    return true;
}

}  // namespace

Result<ImagePtr> decodeImage(const void* data, size_t size, const DecodeLimits& limits) {
    const auto* b = static_cast<const uint8_t*>(data);
    // Eight bytes cover the longer of the two signatures, so the comparisons below stay inside the
    // data.
    if (!data || size < 8)
        return drawError(1, "The file is not a picture.");
    static const uint8_t pngSig[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (std::memcmp(b, pngSig, 8) == 0)
        return decodePNG(data, size, limits);
    if (b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff)
        return decodeJPEG(data, size, limits);
    return drawError(1, "The file is not a picture.");
}

Result<ImagePtr> decodeImage(const std::string& bytes, const DecodeLimits& limits) {
    return decodeImage(bytes.data(), bytes.size(), limits);
}

Result<ImagePtr> loadImageFile(const std::string& path, const DecodeLimits& limits) {
    // A compressed picture is far smaller than its pixels; this bounds the read.
    auto bytes = foundation::files::readFile(path, uint64_t(limits.maxPixels) * 4 + (1 << 20));
    if (!bytes.ok())
        return bytes.error();
    return decodeImage(*bytes, limits);
}

Result<std::string> encodePNG(const Image& image) {
    std::vector<uint8_t> rgba = image.rgbaBytes();
    for (size_t i = 0; i < rgba.size(); i += 4) {
        uint8_t a = rgba[i + 3];
        rgba[i] = unpremultiply(rgba[i], a);
        rgba[i + 1] = unpremultiply(rgba[i + 1], a);
        rgba[i + 2] = unpremultiply(rgba[i + 2], a);
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.pixelWidth());
    png.height = static_cast<png_uint_32>(image.pixelHeight());
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer this call only works out the size. The second call does the writing and
    // updates size to the bytes used, which resize then applies.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return drawError(4, std::string("The picture could not be encoded: ") + png.message);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr))
        return drawError(4, std::string("The picture could not be encoded: ") + png.message);
    out.resize(size);
    return out;
}

Result<std::string> encodeJPEG(const Image& image, double quality) {
    int w = image.pixelWidth(), h = image.pixelHeight();
    std::vector<uint8_t> rgba = image.rgbaBytes();
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) {
        rgb[j] = rgba[i];  // premultiplied = composited over black
        rgb[j + 1] = rgba[i + 1];
        rgb[j + 2] = rgba[i + 2];
    }
    // 0.9 becomes 90, and values outside 0..1 are clamped. The max below raises 0 to 1, the bottom
    // of libjpeg's scale.
    int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    auto st = std::make_unique<JpegEncodeState>();
    bool ok = runJpegEncode(*st, rgb, w, h, std::max(1, q));
    std::string out;
    if (ok && st->out)
        out.assign(reinterpret_cast<char*>(st->out), st->outSize);
    // The buffer from jpeg_mem_dest comes from malloc and jpeg_destroy_compress does not release
    // it, hence free and not delete.
    if (st->out)
        free(st->out);
    if (!ok)
        return drawError(4, std::string("The picture could not be encoded: ") + st->err.message);
    return out;
}

// An encoding error returns before the file is touched, so an existing file at path stays as it
// was.
foundation::Status writePNG(const Image& image, const std::string& path) {
    auto bytes = encodePNG(image);
    if (!bytes.ok())
        return bytes.error();
    return foundation::files::writeFileAtomically(path, *bytes);
}

foundation::Status writeJPEG(const Image& image, const std::string& path, double quality) {
    auto bytes = encodeJPEG(image, quality);
    if (!bytes.ok())
        return bytes.error();
    return foundation::files::writeFileAtomically(path, *bytes);
}

}  // namespace draw
