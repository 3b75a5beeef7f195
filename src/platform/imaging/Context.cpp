/*
 * Turns a lazy image into finished pixels in a pixel buffer, a bitmap or a float array. A render
 * into a buffer or bitmap first checks that the bounds are whole numbers matching the
 * destination's size. Each render then makes a plan for the area and hands renderTiles a callback
 * that copies a finished tile to its place in the destination. Image y grows upwards while 8-bit
 * destinations store the top row first, so their writers flip rows, whereas renderPixels keeps the
 * image's order. The const render methods only read the options that create has settled, so
 * concurrent renders change nothing in the context.
 */
#include "imaging/Context.hpp"

#include <algorithm>
#include <cmath>

#include "imaging/detail/Kernels.hpp"
#include "imaging/detail/Render.hpp"

namespace imaging {

using foundation::Error;
using foundation::Rect;
using namespace detail;

namespace {

constexpr const char* kDomain = "imaging";

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline uint8_t toByte(float v) { return static_cast<uint8_t>(clamp01(v) * 255.0f + 0.5f); }

// Leaves out untouched when it fails. The tolerance absorbs rounding noise from computed bounds: a
// width of 1919.9999999 becomes 1920, while an origin of 10.5 is refused because it would need
// resampling.
bool integralBounds(const Rect& r, IRect& out) {
    if (r.isNull() || r.isInfinite() || r.isEmpty())
        return false;
    Rect s = r.standardized();
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
    if (!whole(s.origin.x) || !whole(s.origin.y) || !whole(s.size.width) || !whole(s.size.height))
        return false;
    out = { int(std::lround(s.origin.x)), int(std::lround(s.origin.y)), int(std::lround(s.size.width)), int(std::lround(s.size.height)) };
    return true;
}

// Writes one finished tile into a '420v' buffer whose top row is image row top (y = top - 1), in
// the buffer's encoding.
void writeNV12(const Tile& t, av::PixelBuffer& buf, int bx, int top) {
    const av::YCbCrEncoder e(buf.ycbcrEncoding());
    const float luma[4] = { e.lumaOffset, e.lumaR, e.lumaG, e.lumaB };
    const float chroma[6] = { e.cbR, e.cbG, e.cbB, e.crR, e.crG, e.crB };
    // The flip counts down from the top edge: with top 1080, a 64-row tile at y 1016 starts at
    // buffer row 0 and one at y 0 starts at row 1016.
    int r0 = top - (t.y + t.h);  // buffer row of the tile's top row
    int c0 = t.x - bx;
    uint8_t* Y = buf.plane(0);
    uint8_t* C = buf.plane(1);
    size_t ys = buf.stride(0), cs = buf.stride(1);
    for (int k = 0; k < t.h; ++k) {
        int j = t.h - 1 - k;  // tile row of buffer row r0 + k
        kernels::lumaRow(t.row(0, j), t.row(1, j), t.row(2, j), t.w, luma, Y + ys * static_cast<size_t>(r0 + k) + c0);
    }
    // Chroma: one sample per 2x2 block (tile origins are even in buffer rows and columns).
    for (int k = 0; k < t.h; k += 2) {
        // With an odd tile height the last pass has just one row left (height 5, k 4 gives ja 0,
        // jb -1), so the kernel gets null instead of a second row.
        int ja = t.h - 1 - k, jb = ja - 1;
        const float* a[3] = { t.row(0, ja), t.row(1, ja), t.row(2, ja) };
        const float* b[3] = { jb >= 0 ? t.row(0, jb) : nullptr, jb >= 0 ? t.row(1, jb) : nullptr, jb >= 0 ? t.row(2, jb) : nullptr };
        // Cb and Cr share this plane, two bytes per block, so column 128 starts at byte 2 * 64. An
        // odd r0 or c0 would be rounded down here and shift the chroma against the luma.
        kernels::chromaRow(a, jb >= 0 ? b : nullptr, t.w, chroma, C + cs * static_cast<size_t>((r0 + k) / 2) + 2 * static_cast<size_t>(c0 / 2));
    }
}

// The stride is applied per row, so padded rows work. Tiles that do not overlap write separate
// bytes, which lets them be written from several threads without a lock.
void writeRGBA(const Tile& t, uint8_t* base, size_t stride, int bx, int top, bool bgra) {
    int r0 = top - (t.y + t.h);
    int c0 = t.x - bx;
    for (int k = 0; k < t.h; ++k) {
        int j = t.h - 1 - k;
        const float* R = t.row(0, j);
        const float* G = t.row(1, j);
        const float* B = t.row(2, j);
        const float* A = t.row(3, j);
        uint8_t* out = base + stride * static_cast<size_t>(r0 + k) + 4 * static_cast<size_t>(c0);
        kernels::rgbaRow(R, G, B, A, t.w, bgra, out);
    }
}

}  // namespace

std::shared_ptr<Context> Context::create(const ContextOptions& options) {
    auto c = std::shared_ptr<Context>(new Context());
    c->m_options = options;
    // Out-of-range sizes are corrected rather than refused: a width of 0 becomes 16. The thread
    // count is kept as given, because threadCount resolves it at each call.
    c->m_options.tileWidth = std::clamp(options.tileWidth, 16, 4096);
    c->m_options.tileHeight = std::clamp(options.tileHeight, 16, 4096);
    return c;
}

int Context::threadCount() const { return m_options.threads > 0 ? m_options.threads : hardwareThreads(); }

foundation::Status Context::render(const ImagePtr& image, av::PixelBuffer& buffer) const {
    return render(image, buffer, Rect::make(0, 0, buffer.width(), buffer.height()));
}

foundation::Status Context::render(const ImagePtr& image, av::PixelBuffer& buffer, const Rect& bounds) const {
    // Bounds choose a position, not a scale: their size has to equal the buffer's, so (100, 50,
    // 1920, 1080) fits only a 1920 by 1080 buffer.
    IRect area;
    if (!integralBounds(bounds, area) || area.w != buffer.width() || area.h != buffer.height())
        return Error(kDomain, 1, "The render bounds do not match the pixel buffer");
    if (buffer.format() == av::PixelFormat::None || buffer.byteSize() == 0)
        return Error(kDomain, 2, "The pixel buffer has no pixels");
    // A null image is drawn as the empty image, so the call still runs through the tiles instead
    // of failing.
    ImagePtr src = image ? image : Image::empty();
    auto plan = makePlan(src, area.rect(), threadCount(), m_options.tileWidth, m_options.tileHeight);
    // This is the exclusive upper edge of the area, from which the writers count rows downwards.
    int top = area.maxY();
    av::PixelBuffer* out = &buffer;
    auto format = buffer.format();
    renderTiles(*plan, src, area, threadCount(), m_options.tileWidth, m_options.tileHeight, [&](const Tile& t) {
        // Any format other than '420v' is treated as four bytes per pixel in plane 0; None was
        // turned away above.
        if (format == av::PixelFormat::YUV420BiPlanarVideoRange)
            writeNV12(t, *out, area.x, top);
        else
            writeRGBA(t, out->plane(0), out->stride(0), area.x, top, format == av::PixelFormat::BGRA32);
    }, true);
    return foundation::success();
}

foundation::Status Context::render(const ImagePtr& image, Bitmap& bitmap) const {
    return render(image, bitmap, Rect::make(0, 0, bitmap.width, bitmap.height));
}

foundation::Status Context::render(const ImagePtr& image, Bitmap& bitmap, const Rect& bounds) const {
    IRect area;
    if (!integralBounds(bounds, area) || area.w != bitmap.width || area.h != bitmap.height)
        return Error(kDomain, 1, "The render bounds do not match the bitmap");
    // The memory test goes by rowBytes since rows may be padded: 10 rows of 448 bytes need 4480
    // bytes even if only 100 pixels (400 bytes) of each are used.
    if (bitmap.rowBytes < static_cast<size_t>(bitmap.width) * 4 || bitmap.data.size() < bitmap.rowBytes * bitmap.height)
        return Error(kDomain, 2, "The bitmap's memory is too small");
    ImagePtr src = image ? image : Image::empty();
    auto plan = makePlan(src, area.rect(), threadCount(), m_options.tileWidth, m_options.tileHeight);
    int top = area.maxY();
    renderTiles(*plan, src, area, threadCount(), m_options.tileWidth, m_options.tileHeight, [&](const Tile& t) {
        writeRGBA(t, bitmap.data.data(), bitmap.rowBytes, area.x, top, false);
    }, false);
    return foundation::success();
}

FloatPixels Context::renderPixels(const ImagePtr& image, int x, int y, int width, int height) const {
    FloatPixels out = FloatPixels::make(x, y, width, height);
    if (out.width == 0)
        return out;
    ImagePtr src = image ? image : Image::empty();
    IRect area { x, y, width, height };
    auto plan = makePlan(src, area.rect(), threadCount(), m_options.tileWidth, m_options.tileHeight);
    renderTiles(*plan, src, area, threadCount(), m_options.tileWidth, m_options.tileHeight, [&](const Tile& t) {
        for (int j = 0; j < t.h; ++j)
            for (int i = 0; i < t.w; ++i) {
                // Tile coordinates are absolute, so the origin is taken off: with x 10, pixel 2 of
                // a tile at 138 lands in column 130. Row 0 of the result is the lowest y, without
                // a flip.
                float* q = out.at(t.x + i - x, t.y + j - y);
                for (int c = 0; c < 4; ++c)
                    q[c] = t.row(c, j)[i];
            }
    }, false);
    return out;
}

}  // namespace imaging
