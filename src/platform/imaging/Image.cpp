/*
 * Builds the basic image nodes and renders them into tiles of four float planes. The factories
 * check their arguments and give back either a leaf node or the shared empty image, while
 * transforming and cropping wrap an existing node, or return a simpler one when the result is the
 * same. Rendering runs from the outermost node inwards: a wrapper works out which part of its
 * input a tile needs and has the RenderState render it, and a leaf writes the pixels. Nodes are
 * not changed after construction, and whatever a node does not cover must come out as zeros,
 * because tiles arrive with no promised contents.
 */
#include "imaging/Image.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/PixelLimits.hpp"
#include "imaging/Filters.hpp"
#include "imaging/detail/Kernels.hpp"
#include "imaging/detail/Nodes.hpp"

namespace imaging {

using foundation::Color;

using foundation::AffineTransform;
using foundation::Rect;
using namespace detail;

namespace {


class PixelBufferImage final : public Image {
public:
    // The base class is initialised before m_buffer, so the size is read before the pointer is
    // moved from. After that only m_buffer may be used, as the body does. The buffer must not be
    // null; withPixelBuffer checks this.
    explicit PixelBufferImage(av::PixelBufferPtr buffer)
        : Image(Rect::make(0, 0, buffer->width(), buffer->height())), m_buffer(std::move(buffer)) {
        av::YCbCrDecoder d(m_buffer->ycbcrEncoding());
        // The order is the one kernels::nv12Row reads its factors in, k[0] to k[5]; changing it
        // here means changing it there too.
        m_decode[0] = d.lumaOffset, m_decode[1] = d.lumaScale, m_decode[2] = d.crToR;
        m_decode[3] = d.cbToG, m_decode[4] = d.crToG, m_decode[5] = d.cbToB;
    }
    const char* kind() const override { return "pixelBuffer"; }
    // Y'CbCr frames have no alpha; RGBA buffers may.
    Rect opaqueRect() const override {
        // The kernel writes alpha as exactly 1 for this format, which is what an opaque rectangle
        // promises.
        return m_buffer->format() == av::PixelFormat::YUV420BiPlanarVideoRange ? extent() : Rect::null();
    }

    void render(Tile& tile, RenderState&) const override {
        const av::PixelBuffer& b = *m_buffer;
        IRect in = intersect(tile.rect(), { 0, 0, b.width(), b.height() });
        tile.clearOutside(in);
        if (in.empty())
            return;
        int height = b.height();
        bool nv12 = b.format() == av::PixelFormat::YUV420BiPlanarVideoRange;
        // Rows of a tile are a buffer stride apart, too far for the hardware to guess: the
        // first rows are asked for at once, then each row a few ahead of the one decoded.
        if (nv12)
            for (int y = in.y; y < std::min(in.maxY(), in.y + kFetchAhead); ++y)
                fetchRow(height - 1 - y, in.x, in.w);
        for (int y = in.y; y < in.maxY(); ++y) {
            // Tiles count rows upwards and buffers downwards: with a height of 1080, y = 0 reads
            // row 1079 and y = 1079 reads row 0.
            int r = height - 1 - y;
            int j = y - tile.y;
            float* R = tile.row(0, j) + (in.x - tile.x);
            float* G = tile.row(1, j) + (in.x - tile.x);
            float* B = tile.row(2, j) + (in.x - tile.x);
            float* A = tile.row(3, j) + (in.x - tile.x);
            int n = in.w;
            if (nv12) {
                const uint8_t* yr = b.plane(0) + b.stride(0) * static_cast<size_t>(r) + in.x;
                // Chroma row j sits between luma rows 2j and 2j + 1: a quarter of the neighbour
                // above (even rows) or below (odd rows).
                int chromaRows = b.planeHeight(1);
                // This j is a chroma row and hides the tile row above, which is no longer needed
                // here. Luma row 5 takes chroma row 2 mixed with row 3, and luma row 4 takes row 2
                // mixed with row 1. At the top and bottom edges the clamp makes both rows the
                // same, so the mix changes nothing.
                int j = r / 2, other = (r & 1) ? std::min(j + 1, chromaRows - 1) : std::max(j - 1, 0);
                // The luma pointer already starts at column in.x, but both chroma pointers start
                // at column 0, since the kernel finds the pair itself from the absolute column.
                // The weight 0.25 is also the only one its AVX2 path accepts; another value falls
                // back to the portable loop.
                kernels::NV12Row row { yr, b.plane(1) + b.stride(1) * static_cast<size_t>(j), b.plane(1) + b.stride(1) * static_cast<size_t>(other),
                                       0.25f, b.planeWidth(1) };
                // The row a few ahead, so that its lines are on their way.
                if (y + kFetchAhead < in.maxY())
                    fetchRow(r - kFetchAhead, in.x, n);
                kernels::nv12Row(row, in.x, n, m_decode, R, G, B, A);
            } else {
                // Every format other than '420v' is read here as four bytes a pixel, in BGRA order
                // when the format says so and in RGBA order otherwise.
                const uint8_t* p = b.plane(0) + b.stride(0) * static_cast<size_t>(r) + 4 * static_cast<size_t>(in.x);
                bool bgra = b.format() == av::PixelFormat::BGRA32;
                const float k = 1.0f / 255.0f;
                for (int i = 0; i < n; ++i) {
                    const uint8_t* q = p + 4 * i;
                    R[i] = (bgra ? q[2] : q[0]) * k;
                    G[i] = q[1] * k;
                    B[i] = (bgra ? q[0] : q[2]) * k;
                    A[i] = q[3] * k;
                }
            }
        }
    }

private:
    static constexpr int kFetchAhead = 4;
    // Every cache line of a '420v' row's span of n pixels from column x, and of its chroma row.
    void fetchRow(int r, int x, int n) const {
        const av::PixelBuffer& b = *m_buffer;
        fetchLines(b.plane(0) + b.stride(0) * static_cast<size_t>(r) + x, static_cast<size_t>(n));
        // A chroma pair is two bytes for two columns, so the pair of column x starts at byte x
        // rounded down to even. The two extra bytes cover the pair to the right that an odd last
        // column is averaged with: columns 4 to 7 use pairs 2 to 4, bytes 4 to 9.
        fetchLines(b.plane(1) + b.stride(1) * static_cast<size_t>(r / 2) + (x & ~1), static_cast<size_t>(n) + 2);
    }
    static void fetchLines(const uint8_t* from, size_t bytes) {
        constexpr uintptr_t kLine = 64;
        const uint8_t* end = from + bytes;
        // Starting at the beginning of the line keeps the last line from being missed. For 64
        // bytes from address 130, steps from 130 would stop before 194 and skip the line at 192;
        // steps from 128 reach it.
        for (const uint8_t* q = from - (reinterpret_cast<uintptr_t>(from) & (kLine - 1)); q < end; q += kLine) {
#if defined(__x86_64__) && defined(__GNUC__)
            // As an instruction of its own: the compiler counts the builtin as having no effect
            // and drops a function made only of it.
            asm volatile("prefetcht0 %0" : : "m"(*q));
#else
            __builtin_prefetch(q);
#endif
        }
    }
    av::PixelBufferPtr m_buffer;
    float m_decode[6];
};

// Keeps the base class's null opaqueRect, so even a bitmap whose alpha is 255 throughout is not
// treated as hiding what lies under it.
class BitmapImage final : public Image {
public:
    explicit BitmapImage(std::shared_ptr<const Bitmap> bitmap)
        : Image(Rect::make(0, 0, bitmap->width, bitmap->height)), m_bitmap(std::move(bitmap)) {}
    const char* kind() const override { return "bitmap"; }
    void render(Tile& tile, RenderState&) const override {
        const Bitmap& b = *m_bitmap;
        IRect in = intersect(tile.rect(), { 0, 0, b.width, b.height });
        tile.clearOutside(in);
        const float k = 1.0f / 255.0f;
        for (int y = in.y; y < in.maxY(); ++y) {
            const uint8_t* p = b.row(b.height - 1 - y) + 4 * static_cast<size_t>(in.x);
            int j = y - tile.y, o = in.x - tile.x;
            for (int c = 0; c < 4; ++c) {
                float* d = tile.row(c, j) + o;
                for (int i = 0; i < in.w; ++i)
                    d[i] = p[4 * i + c] * k;
            }
        }
    }

private:
    std::shared_ptr<const Bitmap> m_bitmap;
};

class FloatPixelsImage final : public Image {
public:
    explicit FloatPixelsImage(FloatPixels pixels)
        : Image(Rect::make(pixels.x, pixels.y, pixels.width, pixels.height)), m_pixels(std::move(pixels)) {}
    const char* kind() const override { return "pixels"; }
    void render(Tile& tile, RenderState&) const override {
        const FloatPixels& f = m_pixels;
        IRect in = intersect(tile.rect(), { f.x, f.y, f.width, f.height });
        tile.clearOutside(in);
        for (int y = in.y; y < in.maxY(); ++y)
            for (int x = in.x; x < in.maxX(); ++x) {
                // Rows are stored bottom first, like the tile's, so there is no flip; only the
                // rectangle's own origin is taken off.
                const float* q = f.at(x - f.x, y - f.y);
                for (int c = 0; c < 4; ++c)
                    tile.row(c, y - tile.y)[x - tile.x] = q[c];
            }
    }

private:
    FloatPixels m_pixels;
};

class ColorImage final : public Image {
public:
    explicit ColorImage(const Color& c) : Image(Rect::infinite()) {
        // Only alpha is clamped; colour components may lie outside 0..1 and are then multiplied by
        // the clamped alpha. A colour of (1, 0.5, 0) at alpha 0.5 is stored as (0.5, 0.25, 0,
        // 0.5).
        float a = static_cast<float>(std::clamp(c.a, 0.0, 1.0));
        m_value = { float(c.r) * a, float(c.g) * a, float(c.b) * a, a };
    }
    const char* kind() const override { return "color"; }
    bool isCheap() const override { return true; }
    Rect opaqueRect() const override { return m_value[3] >= 1 ? Rect::infinite() : Rect::null(); }
    bool isConstantIn(const Rect&, float rgba[4]) const override {
        std::copy(m_value.begin(), m_value.end(), rgba);
        return true;
    }
    void render(Tile& tile, RenderState&) const override {
        size_t n = tile.count();
        for (int c = 0; c < 4; ++c)
            std::fill(tile.p[c], tile.p[c] + n, m_value[c]);
    }

private:
    std::array<float, 4> m_value {};
};

class EmptyImage final : public Image {
public:
    EmptyImage() : Image(Rect::null()) {}
    const char* kind() const override { return "empty"; }
    bool isCheap() const override { return true; }
    void render(Tile& tile, RenderState&) const override { tile.clear(); }
};

bool isIntegral(double v) { return std::fabs(v - std::round(v)) < 1e-9; }

// Rotations by quarter turns leave rounding dust (cos 90° = 6e-17); snapping it keeps such
// transforms exact (a pure permutation of pixels, or a whole-pixel shift).
AffineTransform snapped(AffineTransform t) {
    for (double* v : { &t.a, &t.b, &t.c, &t.d, &t.tx, &t.ty })
        if (std::fabs(*v - std::round(*v)) < 1e-9)
            *v = std::round(*v);
    return t;
}

// Works in one of two modes fixed at construction. A whole-pixel shift passes the input through
// under a moved origin, keeping its opaque and constant regions; any other transform resamples,
// walking the output pixels and finding each one's source position with the inverse.
class TransformImage final : public UnaryImage {
public:
    // The extent and the matrix both use the snapped transform, so that the bounds agree with the
    // pixels drawn.
    TransformImage(const ImagePtr& input, const AffineTransform& transform)
        : UnaryImage(input, foundation::applyTransform(input->extent(), snapped(transform))), m_transform(snapped(transform)),
          m_inverse(m_transform.inverted()) {
        const AffineTransform& t = m_transform;
        m_shiftOnly = t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && isIntegral(t.tx) && isIntegral(t.ty);
        if (m_shiftOnly) {
            m_dx = static_cast<int>(std::lround(t.tx));
            m_dy = static_cast<int>(std::lround(t.ty));
        }
    }
    const char* kind() const override { return "transform"; }
    bool isCheap() const override { return m_shiftOnly && m_input->isCheap(); }
    // Resampled edges blend with transparency: only whole-pixel shifts keep opaque pixels.
    Rect opaqueRect() const override {
        Rect o = m_input->opaqueRect();
        if (!m_shiftOnly || o.isNull() || o.isInfinite())
            return m_shiftOnly ? o : Rect::null();
        return o.offsetBy(m_dx, m_dy);
    }
    bool isConstantIn(const Rect& region, float rgba[4]) const override {
        // The region is in this image's plane and has to be moved back into the input's: with m_dx
        // = 10, columns 30 to 40 here are columns 20 to 30 there.
        return m_shiftOnly && m_input->isConstantIn(region.offsetBy(-m_dx, -m_dy), rgba);
    }
    Rect drawnRect() const override { return m_shiftOnly ? Rect::null() : drawnCover().rect(); }
    const AffineTransform& transform() const { return m_transform; }
    // The offsets are written in either case and are 0 when the transform resamples, so callers
    // must look at the result.
    bool shiftOnly(int& dx, int& dy) const {
        dx = m_dx, dy = m_dy;
        return m_shiftOnly;
    }

    Rect inputRegion(int, const Rect& region) const override {
        if (m_shiftOnly)
            return region.offsetBy(-m_dx, -m_dy);
        // A negative inset grows the rectangle. Two pixels hold all that render reads: rounding
        // out to whole pixels takes less than one, and the ring for the taps takes one more.
        return foundation::applyTransform(region, m_inverse).insetBy(-2, -2);
    }

    void render(Tile& tile, RenderState& state) const override {
        if (m_shiftOnly) {
            // The copy refers to the same planes with a different origin, so the input writes
            // straight into the caller's tile and nothing needs copying back.
            Tile shifted = tile;
            shifted.x -= m_dx;
            shifted.y -= m_dy;
            state.renderInput(m_input, shifted);
            return;
        }
        // Image::transformed rejects a zero determinant before snapping, but snapping can produce
        // one: a scale of 1e-10 on both axes passes there and becomes 0 here.
        if (m_transform.determinant() == 0) {
            tile.clear();
            return;
        }
        // Only the part of the tile that can be drawn is sampled (a layer smaller than the frame
        // leaves most of its tiles' pixels out).
        const IRect source = coverRect(m_input->extent()).expanded(1);
        IRect live = intersect(tile.rect(), drawnCover());
        // Pixel centres lie inside the part sampled, and a tap reaches less than a pixel past a
        // sample position: one pixel around its cover holds every tap.
        IRect roi = live.empty() ? IRect {} : intersect(coverRect(foundation::applyTransform(live.rect(), m_inverse)).expanded(1), source);
        if (roi.empty()) {
            tile.clear();
            return;
        }
        tile.clearOutside(live);
        // The input's region, interleaved so that each bilinear tap is one 4-float load.
        ScratchTile planar(roi), interleaved(roi);
        // When the input has already been rendered whole, its region is copied instead of being
        // rendered again.
        if (const Planes* whole = state.materialized(m_input.get()))
            copyFromPlanes(*whole, planar.tile);
        else
            state.renderInput(m_input, planar.tile);
        // The interleaved pixels take 4 floats each starting at the first plane, so this relies on
        // the scratch tile's four planes lying end to end in memory.
        float* rgba = interleaved.tile.p[0];
        kernels::interleave(planar.tile.p, planar.tile.count(), rgba);
        const AffineTransform& m = m_inverse;
        float du = float(m.a), dv = float(m.b);
        const int o = live.x - tile.x;
        for (int j = live.y - tile.y; j < live.maxY() - tile.y; ++j) {
            double X = live.x + 0.5, Y = tile.y + j + 0.5;
            // Pixel centres are mapped through the inverse, then made relative to roi, where whole
            // numbers are centres. Under a doubling with live.x = 5, the centre 5.5 maps to 2.75;
            // roi.x is 1, so u = 1.25, a quarter of the way from input column 2 to column 3. The
            // subtraction is done in double, before narrowing, so that positions far from the
            // origin keep their fraction.
            float u = float(m.a * X + m.c * Y + m.tx - roi.x - 0.5);
            float v = float(m.b * X + m.d * Y + m.ty - roi.y - 0.5);
            float* out[4] = { tile.row(0, j) + o, tile.row(1, j) + o, tile.row(2, j) + o, tile.row(3, j) + o };
            kernels::sampleLineInterleaved(rgba, roi.w, roi.h, u, v, du, dv, live.w, out);
        }
    }

private:
    // A pixel whose taps all lie a pixel or more outside the input is transparent: the pixels
    // drawn lie over the input's cover grown by a pixel.
    IRect drawnCover() const { return coverRect(foundation::applyTransform(coverRect(m_input->extent()).expanded(1).rect(), m_transform)); }
    AffineTransform m_transform;
    AffineTransform m_inverse;
    bool m_shiftOnly { false };
    int m_dx { 0 }, m_dy { 0 };
};

// The extent may have fractional edges, but pixels are kept or dropped whole, by m_keep. That
// comes from the crop rectangle alone; the input itself supplies the transparency outside its own
// extent.
class CropImage final : public UnaryImage {
public:
    CropImage(const ImagePtr& input, const Rect& rect)
        : UnaryImage(input, foundation::intersection(input->extent(), rect)), m_keep(centersInside(rect)) {}
    const char* kind() const override { return "crop"; }
    bool isCheap() const override { return m_input->isCheap(); }
    bool isConstantIn(const Rect& region, float rgba[4]) const override {
        // A region that crosses the crop's edge holds both the colour and transparency, so it must
        // lie wholly inside.
        return m_keep.rect().containsRect(region) && m_input->isConstantIn(region, rgba);
    }
    Rect opaqueRect() const override {
        Rect in = m_input->opaqueRect();
        if (in.isNull() || m_keep.empty())
            return Rect::null();
        return foundation::intersection(in, m_keep.rect());
    }
    void render(Tile& tile, RenderState& state) const override {
        IRect in = intersect(m_keep, tile.rect());
        if (in.empty()) {
            tile.clear();
            return;
        }
        // The input fills the whole tile first and is trimmed afterwards, which needs no scratch
        // memory. The order matters, as rendering the input would overwrite pixels already
        // cleared.
        state.renderInput(m_input, tile);
        tile.clearOutside(in);
    }

private:
    IRect m_keep;
};

}  // namespace

// For an image that is not a transform, dx and dy are left untouched; use them only when the
// result is true.
bool detail::isWholePixelShift(const Image& image, int& dx, int& dy) {
    auto* t = dynamic_cast<const TransformImage*>(&image);
    return t && t->shiftOnly(dx, dy);
}

bool Image::isOpaque() const {
    IRect cover = coverRect(m_extent);
    // An image that covers no pixels counts as not opaque.
    if (cover.empty())
        return false;
    Rect o = opaqueRect();
    return !o.isNull() && !o.isEmpty() && o.containsRect(cover.rect());
}

const ImagePtr& Image::input(int) const {
    // The function returns a reference, so the null pointer handed out needs static storage.
    static const ImagePtr none;
    return none;
}

std::shared_ptr<Bitmap> Bitmap::create(int width, int height) {
    if (!foundation::checkPixelSize(width, height))
        return nullptr;
    auto b = std::make_shared<Bitmap>();
    b->width = width;
    b->height = height;
    // Widened before multiplying, so the byte counts are not computed in int. Rows are packed
    // without padding, and the zero fill below makes a new bitmap transparent black.
    b->rowBytes = static_cast<size_t>(width) * 4;
    b->data.assign(b->rowBytes * static_cast<size_t>(height), 0);
    return b;
}

// When the size is refused the result keeps its origin but has zero width and height, and
// withPixels turns that into the empty image.
FloatPixels FloatPixels::make(int x, int y, int width, int height) {
    FloatPixels f;
    f.x = x, f.y = y;
    if (foundation::checkPixelSize(width, height)) {
        f.width = width, f.height = height;
        f.rgba.assign(4 * static_cast<size_t>(width) * height, 0.0f);
    }
    return f;
}

ImagePtr Image::withPixelBuffer(av::PixelBufferPtr buffer) {
    if (!buffer || buffer->width() <= 0 || buffer->height() <= 0)
        return empty();
    return std::make_shared<PixelBufferImage>(std::move(buffer));
}

ImagePtr Image::withBitmap(std::shared_ptr<const Bitmap> bitmap) {
    // Padded rows are accepted, and the padding counts for the last row too: 10 pixels by 2 rows
    // with rowBytes 48 needs 96 bytes, not 88. These checks matter because render indexes the data
    // without any of its own.
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0 ||
        bitmap->data.size() < bitmap->rowBytes * static_cast<size_t>(bitmap->height) ||
        bitmap->rowBytes < static_cast<size_t>(bitmap->width) * 4)
        return empty();
    return std::make_shared<BitmapImage>(std::move(bitmap));
}

ImagePtr Image::withPixels(FloatPixels pixels) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.rgba.size() < 4 * static_cast<size_t>(pixels.width) * pixels.height)
        return empty();
    return std::make_shared<FloatPixelsImage>(std::move(pixels));
}

ImagePtr Image::withColor(const Color& color) { return std::make_shared<ColorImage>(color); }

ImagePtr Image::empty() {
    // One instance serves all callers; its initialisation is thread-safe in C++11 and later.
    static const ImagePtr e = std::make_shared<EmptyImage>();
    return e;
}

ImagePtr Image::transformed(const AffineTransform& t) const {
    if (t.isIdentity() || m_extent.isNull())
        return self();
    // A transform with non-finite entries, or one that flattens the plane, leaves nothing.
    for (double v : { t.a, t.b, t.c, t.d, t.tx, t.ty })
        if (!std::isfinite(v))
            return empty();
    if (t.determinant() == 0 || !std::isfinite(t.determinant()))
        return empty();
    // A constant colour over the whole plane looks the same under any invertible transform. This
    // comes after the determinant test, so a flattening transform still gives the empty image.
    if (dynamic_cast<const ColorImage*>(this))
        return self();
    if (auto* inner = dynamic_cast<const TransformImage*>(this)) {
        // The inner transform applies first, then t. Merging means pixels are resampled at most
        // once: two shifts of 0.5 become a whole-pixel shift that does not resample, and a shift
        // of 10 followed by one of -10 returns the original input.
        AffineTransform merged = snapped(inner->transform().concat(t));
        if (merged.isIdentity())
            return inner->input(0);
        return std::make_shared<TransformImage>(inner->input(0), merged);
    }
    return std::make_shared<TransformImage>(self(), t);
}

ImagePtr Image::translated(double dx, double dy) const { return transformed(AffineTransform::makeTranslation(dx, dy)); }

ImagePtr Image::cropped(const Rect& rect) const {
    Rect r = rect.standardized();
    if (m_extent.isNull() || r.isNull() || r.isEmpty())
        return empty();
    // A crop that removes nothing adds no node, which keeps later transforms able to merge with a
    // transform underneath.
    if (!r.isInfinite() && !m_extent.isInfinite() && r.containsRect(m_extent))
        return self();
    if (r.isInfinite())
        return self();
    // The intersection only decides whether anything is left; the node receives the full rectangle
    // and intersects the extents itself.
    Rect e = foundation::intersection(m_extent, r);
    if (e.isNull() || e.isEmpty())
        return empty();
    return std::make_shared<CropImage>(self(), r);
}

ImagePtr Image::composited(const ImagePtr& background) const { return sourceOver(self(), background); }

// A null image stays null here and in crop below, so calls can be chained without a check between
// them.
ImagePtr affineTransform(const ImagePtr& image, const AffineTransform& transform) {
    return image ? image->transformed(transform) : nullptr;
}

ImagePtr crop(const ImagePtr& image, const Rect& rect) { return image ? image->cropped(rect) : nullptr; }

}  // namespace imaging
