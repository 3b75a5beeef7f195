// Neighbourhood effects, the Lanczos scale, the linear gradient and the ripple transition. Each
// renders only the region of its input that the tile needs (or, for inputs read far away, the
// whole input once per render).
#include <algorithm>
#include <cmath>

#include "imaging/Filters.hpp"
#include "imaging/detail/Nodes.hpp"

namespace imaging {

using foundation::Color;

using foundation::Point;
using foundation::Rect;
using namespace detail;

namespace {

// Pads a rect on every side. Infinite and null rects pass through unchanged, so that padding
// cannot turn "nothing" into a small real area.
Rect grow(const Rect& r, double by) {
    if (r.isInfinite() || r.isNull())
        return r;
    return r.insetBy(-by, -by);
}

// Box blur with a fractional radius: taps at |i| <= n weigh 1, the two at n + 1 weigh the
// fraction (radius = n + f), normalised; radius 0 is the identity. Separable, running sums.
class BoxBlurImage final : public UnaryImage {
public:
    // The extent grows by the rounded-up radius because the blur spreads colour that far. Radius
    // 2.4 gives m_n 2, m_f 0.4 and 3 pixels of growth; radius 3 gives m_n 3 and m_f 0, where the
    // outermost taps weigh nothing.
    BoxBlurImage(const ImagePtr& input, double radius)
        : UnaryImage(input, grow(input->extent(), std::ceil(radius))), m_n(int(std::floor(radius))),
          m_f(float(radius - std::floor(radius))) {}
    const char* kind() const override { return "boxBlur"; }
    // The extra pixel holds the two fractional taps. This margin has to match o in render, which
    // reads that far around the tile.
    Rect inputRegion(int, const Rect& region) const override { return grow(region, m_n + 1); }
    // A wide blur reads far around each tile: render its input once instead of per tile.
    bool materializesInput(int) const override { return m_n > 24; }

    // Blurs horizontally into mid, then vertically from mid into the tile. The first pass also
    // covers the margin rows above and below the tile, because the second one reads them.
    void render(Tile& tile, RenderState& state) const override {
        const int o = m_n + 1;
        ScratchTile src(tile.rect().expanded(o));
        state.renderInput(m_input, src.tile);
        const int sw = src.tile.w, sh = src.tile.h;
        ScratchTile mid(tile.x, tile.y - o, tile.w, sh);  // horizontal pass, every source row
        // The weights add up to 2n + 1 + 2f. For radius 1.5 that is 4, so the five taps weigh
        // 0.125, 0.25, 0.25, 0.25 and 0.125, and a flat colour keeps its value.
        const float norm = 1.0f / (2 * m_n + 1 + 2 * m_f);
        const int n = m_n;
        const float f = m_f;
        for (int c = 0; c < 4; ++c) {
            for (int j = 0; j < sh; ++j) {
                const float* row = src.tile.p[c] + static_cast<size_t>(j) * sw;
                float* out = mid.tile.p[c] + static_cast<size_t>(j) * tile.w;
                float s = 0;
                // Indices start at the left margin, so output i is centred on row[i + n + 1]. Its
                // full-weight taps are i + 1 to i + 2n + 1, and row[i] and row[i + 2n + 2] are the
                // fractional ones.
                for (int k = 1; k <= 2 * n + 1; ++k)
                    s += row[k];
                for (int i = 0; i < tile.w; ++i) {
                    out[i] = (s + f * (row[i] + row[i + 2 * n + 2])) * norm;
                    // Moving the window by one pixel adds the sample entering on the right and
                    // drops the one leaving on the left, so the cost per pixel does not depend on
                    // the radius. The sum starts afresh for each row, which keeps float rounding
                    // errors from building up across rows.
                    if (i + 1 < tile.w)
                        s += row[i + 2 * n + 2] - row[i + 1];
                }
            }
            // Vertical pass: column sums advanced row by row.
            const float* m = mid.tile.p[c];
            const size_t w = static_cast<size_t>(tile.w);
            // One sum per column lets this pass walk memory row by row instead of jumping down
            // each column.
            std::vector<float> sums(w, 0.0f);
            for (int k = 1; k <= 2 * n + 1; ++k)
                for (size_t i = 0; i < w; ++i)
                    sums[i] += m[k * w + i];
            for (int j = 0; j < tile.h; ++j) {
                float* out = tile.row(c, j);
                const float* lo = m + static_cast<size_t>(j) * w;
                // For the last tile row this is the last row of mid, so the margin of n + 1 is
                // just enough.
                const float* hi = m + static_cast<size_t>(j + 2 * n + 2) * w;
                for (size_t i = 0; i < w; ++i)
                    out[i] = (sums[i] + f * (lo[i] + hi[i])) * norm;
                if (j + 1 < tile.h) {
                    const float* add = hi;
                    // Row j already had only the fractional weight, so the row leaving the
                    // full-weight window is j + 1.
                    const float* sub = m + static_cast<size_t>(j + 1) * w;
                    for (size_t i = 0; i < w; ++i)
                        sums[i] += add[i] - sub[i];
                }
            }
        }
    }

private:
    int m_n;
    float m_f;
};

// Pixellate: square cells of the scale's size, one cell centred on the centre point; each cell
// takes the colour of the input pixel at its centre (clamped into the input's extent).
class PixellateImage final : public UnaryImage {
public:
    PixellateImage(const ImagePtr& input, const Point& center, double scale)
        : UnaryImage(input, input->extent()), m_cx(center.x), m_cy(center.y), m_s(scale) {}
    const char* kind() const override { return "pixellate"; }
    // A cell's centre is at most half a cell away from any of its pixels; the other two pixels are
    // slack for rounding. A cell size of 20 gives a margin of 12.
    Rect inputRegion(int, const Rect& region) const override { return grow(region, m_s / 2 + 2); }
    // Beyond this size each tile would need a margin of more than 26 pixels per side, so the input
    // is rendered whole instead.
    bool materializesInput(int) const override { return m_s > 48; }

    // Snaps a coordinate to the centre of its cell. With c 0 and cells of 10, the cell around 0
    // covers -5 up to but not including 5, so 4.5 gives 0 and 7.5 gives floor(1.25) * 10 = 10.
    double cellCentre(double p, double c) const { return c + std::floor((p - c) / m_s + 0.5) * m_s; }

    void render(Tile& tile, RenderState& state) const override {
        IRect roi = intersect(coverRect(grow(tile.rect().rect(), m_s / 2 + 2)), coverRect(m_input->extent()));
        // A tile with no input within reach has nothing to sample and becomes transparent. Leaving
        // here also protects the clamps below, which need a range of at least one pixel.
        if (roi.empty()) {
            tile.clear();
            return;
        }
        ScratchTile src(roi);
        state.renderInput(m_input, src.tile);
        const float* planes[4] = { src.tile.p[0], src.tile.p[1], src.tile.p[2], src.tile.p[3] };
        IRect valid = intersect(roi, coverRect(m_input->extent()));
        for (int j = 0; j < tile.h; ++j) {
            double cy = cellCentre(tile.y + j + 0.5, m_cy);
            // The centre of a border cell may lie outside the input. Clamping takes the nearest
            // edge pixel instead: a centre at 102 over an input covering 0 to 100 reads row 99.
            int py = std::clamp(int(std::floor(cy)), valid.y, valid.maxY() - 1) - roi.y;
            for (int i = 0; i < tile.w; ++i) {
                double cx = cellCentre(tile.x + i + 0.5, m_cx);
                int px = std::clamp(int(std::floor(cx)), valid.x, valid.maxX() - 1) - roi.x;
                size_t k = static_cast<size_t>(py) * roi.w + px;
                for (int c = 0; c < 4; ++c)
                    tile.row(c, j)[i] = planes[c][k];
            }
        }
        // Clamping also gave colour to pixels beyond the input, so they are cleared to keep the
        // result within its extent.
        tile.clearOutside(centersInside(extent()));
    }

private:
    double m_cx, m_cy, m_s;
};

// Zoom blur: each pixel averages the input along the segment from itself towards the centre,
// a fraction amount / 1000 of its distance long (amount 20 streaks 20 pixels at 1000 pixels
// from the centre).
class ZoomBlurImage final : public UnaryImage {
public:
    // The limit of 1 is where a streak reaches the centre itself. A negative amount makes the
    // streak run away from the centre.
    ZoomBlurImage(const ImagePtr& input, const Point& center, double amount)
        : UnaryImage(input, input->extent()), m_c(center), m_k(std::clamp(amount / 1000.0, -1.0, 1.0)) {}
    const char* kind() const override { return "zoomBlur"; }
    bool materializesInput(int) const override { return std::fabs(m_k) > 0.05; }
    Rect inputRegion(int, const Rect& region) const override { return grow(reach(region), 2); }

    // Scaling the region about the centre by 1 - m_k gives the far ends of its segments, and the
    // union's box holds everything between. With the centre at 0 and m_k 0.1, the span 900 to 1000
    // also needs 810 to 900, so 810 to 1000 is read.
    Rect reach(const Rect& r) const {
        if (r.isInfinite() || r.isNull())
            return r;
        double s = 1 - m_k;
        Rect shrunk = Rect::make(m_c.x + (r.minX() - m_c.x) * s, m_c.y + (r.minY() - m_c.y) * s, r.width() * s, r.height() * s);
        return foundation::unionRect(r, shrunk.standardized());
    }

    void render(Tile& tile, RenderState& state) const override {
        // The two pixels around the reach leave room for bilinear neighbours, and the extra pixel
        // around the input does the same at its border. Cutting to the input avoids rendering
        // empty space.
        IRect roi = intersect(coverRect(reach(tile.rect().rect())).expanded(2), coverRect(m_input->extent()).expanded(1));
        if (roi.empty()) {
            tile.clear();
            return;
        }
        ScratchTile src(roi);
        state.renderInput(m_input, src.tile);
        const float* planes[4] = { src.tile.p[0], src.tile.p[1], src.tile.p[2], src.tile.p[3] };
        // Enough samples that neighbouring ones are about a pixel apart at the tile's far corner.
        double far = 0;
        // No point of the tile is farther from the centre than its farthest corner, so checking
        // the four corners is enough.
        for (double x : { double(tile.x), double(tile.x + tile.w) })
            for (double y : { double(tile.y), double(tile.y + tile.h) })
                far = std::max(far, std::hypot(x - m_c.x, y - m_c.y));
        // With far 1000 and m_k 0.02 the streak is 20 pixels long and gets 21 samples. The cap
        // bounds the cost: at m_k 0.1 the same tile would want 101 samples but takes 48, spaced
        // about two pixels apart.
        int samples = std::clamp(int(std::ceil(far * std::fabs(m_k))) + 1, 1, 48);
        for (int j = 0; j < tile.h; ++j) {
            for (int i = 0; i < tile.w; ++i) {
                double px = tile.x + i + 0.5 - m_c.x, py = tile.y + j + 0.5 - m_c.y;
                float acc[4] = { 0, 0, 0, 0 };
                for (int k = 0; k < samples; ++k) {
                    // The first sample is the pixel itself and the last lies at the segment's far
                    // end. A single sample is handled apart because samples - 1 would divide by
                    // zero.
                    double s = samples == 1 ? 1 : 1 - m_k * k / (samples - 1);
                    float out[4];
                    // Positions refer to pixel centres while the sampler takes pixel indices,
                    // hence the 0.5: position roi.x + 0.5 is index 0.
                    sampleBilinear(planes, roi.w, roi.h, float(m_c.x + px * s - roi.x - 0.5), float(m_c.y + py * s - roi.y - 0.5), out);
                    for (int c = 0; c < 4; ++c)
                        acc[c] += out[c];
                }
                for (int c = 0; c < 4; ++c)
                    tile.row(c, j)[i] = acc[c] / samples;
            }
        }
    }

private:
    Point m_c;
    double m_k;
};

// Displacement: each pixel reads the input at its own position moved by
// scale · (red − ½·alpha, green − ½·alpha) of the displacement image (premultiplied, so a
// transparent displacement moves nothing and a weaker alpha moves less).
class DisplacementImage final : public Image {
public:
    DisplacementImage(const ImagePtr& input, const ImagePtr& displacement, double scale)
        : Image(input->extent()), m_input(input), m_displacement(displacement), m_scale(float(scale)) {}
    const char* kind() const override { return "displacement"; }
    int inputCount() const override { return 2; }
    const ImagePtr& input(int i) const override { return i == 0 ? m_input : m_displacement; }
    // Only the input is read away from the pixel being drawn. The displacement image is read at
    // the same position, so a tile-sized piece of it is enough.
    bool materializesInput(int i) const override { return i == 0; }
    Rect inputRegion(int i, const Rect& region) const override {
        // Premultiplied red and green lie between 0 and alpha, so the offset stays within half the
        // scale. A scale of 100 gives 50 pixels plus 2 for bilinear neighbours.
        return i == 0 ? grow(region, std::fabs(m_scale) / 2 + 2) : region;
    }
    void render(Tile& tile, RenderState& state) const override {
        ScratchTile disp(tile.rect());
        state.renderInput(m_displacement, disp.tile);
        // The whole input may not have been rendered ahead; the pointer is then null and the tile
        // renders just the area it can reach.
        const Planes* whole = state.materialized(m_input.get());
        // Declared outside the branch because planes points into its pixels until the end of the
        // loop.
        std::unique_ptr<ScratchTile> local;
        const float* planes[4];
        IRect area;
        if (whole) {
            for (int c = 0; c < 4; ++c)
                planes[c] = whole->plane(c);
            area = whole->rect;
        } else {
            area = coverRect(grow(tile.rect().rect(), std::fabs(m_scale) / 2 + 2));
            local = std::make_unique<ScratchTile>(area);
            state.renderInput(m_input, local->tile);
            for (int c = 0; c < 4; ++c)
                planes[c] = local->tile.p[c];
        }
        for (int j = 0; j < tile.h; ++j) {
            for (int i = 0; i < tile.w; ++i) {
                // At scale 100, an opaque displacement pixel with red 0.75 moves the read by 100 *
                // (0.75 - 0.5) = 25 pixels to the right, so the picture appears to shift left.
                float a = disp.tile.row(3, j)[i];
                float dx = m_scale * (disp.tile.row(0, j)[i] - 0.5f * a);
                float dy = m_scale * (disp.tile.row(1, j)[i] - 0.5f * a);
                float out[4];
                // No half-pixel correction is needed: the offset starts from a whole pixel index,
                // not from a pixel centre.
                sampleBilinear(planes, area.w, area.h, tile.x + i + dx - area.x, tile.y + j + dy - area.y, out);
                for (int c = 0; c < 4; ++c)
                    tile.row(c, j)[i] = out[c];
            }
        }
        // A pixel outside the input can still read colour from inside it, so the result is cut
        // back to the extent.
        tile.clearOutside(coverRect(extent()));
    }

private:
    ImagePtr m_input, m_displacement;
    float m_scale;
};

// Lanczos (a = 3) resampling by (scale · aspect, scale); when shrinking, the kernel widens by
// the inverse factor so that it also filters.
class LanczosImage final : public UnaryImage {
public:
    LanczosImage(const ImagePtr& input, double sx, double sy)
        : UnaryImage(input, foundation::applyTransform(input->extent(), foundation::AffineTransform::makeScale(sx, sy))),
          m_sx(sx), m_sy(sy) {}
    const char* kind() const override { return "lanczos"; }
    // The kernel's reach in input pixels: 3 when enlarging, and 12 at a scale of 0.25, where each
    // output pixel has to average a wider stretch of input.
    double supportX() const { return 3 * std::max(1.0, 1 / m_sx); }
    double supportY() const { return 3 * std::max(1.0, 1 / m_sy); }
    Rect inputRegion(int, const Rect& r) const override {
        if (r.isInfinite() || r.isNull())
            return r;
        // Dividing by the scale maps the output region back to the input. One spare pixel beyond
        // the support goes on each side, so the size grows by twice the support plus 2.
        return Rect::make(r.minX() / m_sx - supportX() - 1, r.minY() / m_sy - supportY() - 1, r.width() / m_sx + 2 * supportX() + 2,
                          r.height() / m_sy + 2 * supportY() + 2);
    }

    // A sinc windowed by a sinc three times as wide. The formula is 0 / 0 at zero, so its limit 1
    // is returned there. The kernel is negative between 1 and 2, so results can overshoot the
    // input's range near sharp edges; nothing here clamps them.
    static double lanczos(double x) {
        x = std::fabs(x);
        if (x < 1e-9)
            return 1;
        if (x >= 3)
            return 0;
        double px = M_PI * x;
        return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
    }

    // For output i, the taps are count[i] neighbouring input pixels from first[i] on, with their
    // weights starting at i * stride. first may be negative where the kernel hangs over the edge
    // of the rendered area.
    struct Taps {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<float> weights;  // count per output, packed
        int stride { 0 };
    };
    // Weights for outputs [o0, o0 + n) along one axis, in input pixel indices relative to base.
    static Taps taps(int o0, int n, double scale, int base) {
        Taps t;
        double support = 3 * std::max(1.0, 1 / scale);
        double filterScale = std::max(1.0, 1 / scale);
        // A span of twice the support holds at most that many whole positions plus one, so the
        // slots suffice: at scale 0.5 the support is 6, with up to 13 taps in 14 slots.
        t.stride = int(std::ceil(2 * support)) + 2;
        t.first.resize(n);
        t.count.resize(n);
        t.weights.assign(static_cast<size_t>(n) * t.stride, 0.0f);
        for (int i = 0; i < n; ++i) {
            // Maps the centre of an output pixel to the input: at scale 0.5, output 0 gives 0.5 /
            // 0.5 - 0.5 = 0.5, halfway between input pixels 0 and 1.
            double centre = (o0 + i + 0.5) / scale - 0.5;  // in input pixel index space
            int lo = int(std::ceil(centre - support)), hi = int(std::floor(centre + support));
            hi = std::min(hi, lo + t.stride - 1);
            // The sampled kernel does not add up to exactly 1, and its sum varies with the
            // position between pixels. Dividing by it keeps flat areas from showing ripples in
            // brightness.
            double sum = 0;
            for (int k = lo; k <= hi; ++k)
                sum += lanczos((k - centre) / filterScale);
            t.first[i] = lo - base;
            t.count[i] = hi - lo + 1;
            for (int k = lo; k <= hi; ++k)
                t.weights[static_cast<size_t>(i) * t.stride + (k - lo)] = float(sum != 0 ? lanczos((k - centre) / filterScale) / sum : 0);
        }
        return t;
    }

    void render(Tile& tile, RenderState& state) const override {
        if (m_sx <= 0 || m_sy <= 0) {
            tile.clear();
            return;
        }
        // Input beyond its extent adds nothing, so the region is cut to it, with one pixel to
        // spare. If nothing remains, the tile lies out of the kernel's reach.
        IRect roi = intersect(coverRect(inputRegion(0, tile.rect().rect())), coverRect(m_input->extent()).expanded(1));
        if (roi.empty()) {
            tile.clear();
            return;
        }
        ScratchTile src(roi);
        state.renderInput(m_input, src.tile);
        // Passing roi's origin as the base makes the tap indices count from roi's first column and
        // row, which is how src and mid are addressed.
        Taps tx = taps(tile.x, tile.w, m_sx, roi.x);
        Taps ty = taps(tile.y, tile.h, m_sy, roi.y);
        // As wide as the tile but as tall as roi, because the vertical pass needs the rows above
        // and below the tile.
        ScratchTile mid(tile.x, roi.y, tile.w, roi.h);
        for (int c = 0; c < 4; ++c) {
            for (int j = 0; j < roi.h; ++j) {
                const float* row = src.tile.p[c] + static_cast<size_t>(j) * roi.w;
                float* out = mid.tile.p[c] + static_cast<size_t>(j) * tile.w;
                for (int i = 0; i < tile.w; ++i) {
                    float s = 0;
                    const float* w = &tx.weights[static_cast<size_t>(i) * tx.stride];
                    for (int k = 0; k < tx.count[i]; ++k) {
                        int x = tx.first[i] + k;
                        // Taps outside roi are skipped without rescaling the others, so they count
                        // as transparent and the image's border fades out instead of repeating its
                        // edge pixels.
                        if (x >= 0 && x < roi.w)
                            s += row[x] * w[k];
                    }
                    out[i] = s;
                }
            }
            for (int j = 0; j < tile.h; ++j) {
                float* out = tile.row(c, j);
                // The rows below are added into out, so it has to start at zero.
                std::fill(out, out + tile.w, 0.0f);
                const float* w = &ty.weights[static_cast<size_t>(j) * ty.stride];
                for (int k = 0; k < ty.count[j]; ++k) {
                    int y = ty.first[j] + k;
                    if (y < 0 || y >= roi.h)
                        continue;
                    const float* row = mid.tile.p[c] + static_cast<size_t>(y) * tile.w;
                    for (int i = 0; i < tile.w; ++i)
                        out[i] += row[i] * w[k];
                }
            }
        }
    }

private:
    double m_sx, m_sy;
};

// The colour depends only on how far a pixel centre lies along the line from p0 to p1, so it is
// constant across that line, and beyond either end the end colour continues. The extent is
// infinite.
class LinearGradientImage final : public Image {
public:
    LinearGradientImage(const Point& p0, const Point& p1, const Color& c0, const Color& c1) : Image(Rect::infinite()) {
        m_x0 = float(p0.x), m_y0 = float(p0.y);
        float dx = float(p1.x - p0.x), dy = float(p1.y - p0.y);
        float len2 = dx * dx + dy * dy;
        // Dividing the direction by its squared length makes the dot product in render 0 at p0 and
        // 1 at p1: for points 200 apart in x, m_ux is 0.005 and an offset of 50 gives 0.25. If
        // both points coincide the factors are 0, so the whole plane takes c0.
        m_ux = len2 > 0 ? dx / len2 : 0;
        m_uy = len2 > 0 ? dy / len2 : 0;
        // Colours are premultiplied before they are mixed, so a transparent end adds none of its
        // hue to the blend. Only alpha is clamped; colour components may go beyond 1.
        auto pm = [](const Color& c) {
            float a = float(std::clamp(c.a, 0.0, 1.0));
            return std::array<float, 4> { float(c.r) * a, float(c.g) * a, float(c.b) * a, a };
        };
        m_c0 = pm(c0);
        m_c1 = pm(c1);
    }
    const char* kind() const override { return "linearGradient"; }
    void render(Tile& tile, RenderState&) const override {
        for (int j = 0; j < tile.h; ++j) {
            float y = tile.y + j + 0.5f - m_y0;
            for (int i = 0; i < tile.w; ++i) {
                float x = tile.x + i + 0.5f - m_x0;
                float t = std::clamp(x * m_ux + y * m_uy, 0.0f, 1.0f);
                for (int c = 0; c < 4; ++c)
                    tile.row(c, j)[i] = m_c0[c] + (m_c1[c] - m_c0[c]) * t;
            }
        }
    }

private:
    float m_x0, m_y0, m_ux, m_uy;
    std::array<float, 4> m_c0 {}, m_c1 {};
};

// Ripple: a ring of the given width expands from the centre, reaching the effect extent's
// farthest corner at time 1. Inside the ring the target shows, outside the source; across the
// ring the two mix, the source is pushed along the radius by up to scale pixels (a sine wave
// across the ring) and the shading image is added, weighted by the ring's profile.
class RippleImage final : public Image {
public:
    // The input order is fixed: 0 is the source, 1 the target, 2 the shading. An absent shading
    // image becomes the empty image, so render needs no special case for it.
    RippleImage(const ImagePtr& source, const ImagePtr& target, const RippleParameters& p)
        : Image(foundation::unionRect(source->extent(), target->extent())),
          m_inputs { source, target, p.shadingImage ? p.shadingImage : Image::empty() } {
        m_cx = float(p.center.x), m_cy = float(p.center.y);
        Rect e = p.extent.standardized();
        float far = 0;
        for (double x : { e.minX(), e.maxX() })
            for (double y : { e.minY(), e.maxY() })
                far = std::max(far, float(std::hypot(x - p.center.x, y - p.center.y)));
        // The minimum keeps the division by m_half in render defined even for a ring of width 0.
        m_half = float(std::max(0.5, p.width / 2));
        m_time = float(std::clamp(p.time, 0.0, 1.0));
        // The ring starts and ends just out of sight. At time 0 its outer edge is at distance 0,
        // and at time 1 its inner edge reaches the farthest corner. With far 500 and m_half 50,
        // time 0.5 puts the middle at -50 + 0.5 * 600 = 250.
        m_ring = -m_half + m_time * (far + 2 * m_half);
        m_scale = float(p.scale);
    }
    const char* kind() const override { return "ripple"; }
    int inputCount() const override { return 3; }
    const ImagePtr& input(int i) const override { return m_inputs[i]; }
    // Only the source is read at displaced positions, by at most the scale, so the target and the
    // shading need no margin.
    Rect inputRegion(int i, const Rect& region) const override { return i == 0 ? grow(region, std::fabs(m_scale) + 2) : region; }

    void render(Tile& tile, RenderState& state) const override {
        // The target goes straight into the tile and the loop mixes the source over it, so pixels
        // inside the ring are already finished. At time 1 that is the whole result, and the other
        // inputs are not rendered.
        state.renderInput(m_inputs[1], tile);
        if (m_time >= 1)
            return;
        IRect roi = coverRect(grow(tile.rect().rect(), std::fabs(m_scale) + 2));
        ScratchTile src(roi), shade(tile.rect());
        state.renderInput(m_inputs[0], src.tile);
        state.renderInput(m_inputs[2], shade.tile);
        const float* planes[4] = { src.tile.p[0], src.tile.p[1], src.tile.p[2], src.tile.p[3] };
        for (int j = 0; j < tile.h; ++j) {
            for (int i = 0; i < tile.w; ++i) {
                float x = tile.x + i + 0.5f, y = tile.y + j + 0.5f;
                float dx = x - m_cx, dy = y - m_cy;
                float d = std::sqrt(dx * dx + dy * dy);
                float u = (d - m_ring) / m_half;  // -1 inner edge, +1 outer edge
                if (u < -1)
                    continue;  // inside: the target
                // These defaults stand for a pixel outside the ring: source unmoved, no target, no
                // shading.
                float sx = x, sy = y, w = 0, profile = 0;
                if (u < 1) {
                    profile = 1 - std::fabs(u);
                    // The push is 0 at both edges and in the middle, so the picture does not jump
                    // where the ring begins. At u 0.5 with scale 40 it is 40 * 1 * 0.5 = 20 pixels
                    // outwards; in the inner half its sign is reversed.
                    float push = m_scale * std::sin(float(M_PI) * u) * profile;
                    // At the centre itself there is no direction to push in, and dividing by d
                    // would fail.
                    if (d > 1e-3f) {
                        sx += dx / d * push;
                        sy += dy / d * push;
                    }
                    // The target's share falls from 1 at the inner edge through 0.5 in the middle
                    // to 0 at the outer edge, which joins smoothly with both sides.
                    w = (1 - u) / 2;
                }
                float s[4];
                sampleBilinear(planes, roi.w, roi.h, sx - roi.x - 0.5f, sy - roi.y - 0.5f, s);
                for (int c = 0; c < 4; ++c) {
                    float& o = tile.row(c, j)[i];
                    // o still holds the target's value here, so it has to be read before the mix
                    // replaces it.
                    float v = s[c] + (o - s[c]) * w;
                    o = v + shade.tile.row(c, j)[i] * profile;
                }
            }
        }
    }

private:
    ImagePtr m_inputs[3];
    float m_cx, m_cy, m_half, m_time, m_ring, m_scale;
};

}  // namespace

ImagePtr boxBlur(const ImagePtr& image, double radius) {
    // Written as a negated comparison so that a NaN radius also returns the image unchanged.
    // Larger radii are capped at 500, which bounds the margin.
    if (!image || !(radius > 0))
        return image;
    return std::make_shared<BoxBlurImage>(image, std::min(radius, 500.0));
}

// Bloom: the image screened with a soft copy of itself (two box passes of half the radius,
// close to a Gaussian of that radius), the copy weighted by the intensity.
ImagePtr bloom(const ImagePtr& image, double radius, double intensity) {
    if (!image || !(intensity > 0))
        return image;
    // A radius of 10 becomes two passes of 5. With radius 0 boxBlur hands the image back, so the
    // image is then screened with itself.
    ImagePtr soft = boxBlur(boxBlur(image, radius / 2), radius / 2);
    return screenBlend(multiplyAlpha(soft, intensity), image);
}

ImagePtr pixellate(const ImagePtr& image, const Point& center, double scale) {
    // Cells of one pixel or less would change nothing worth seeing, so the input is returned as it
    // is.
    if (!image || !(scale > 1))
        return image;
    return std::make_shared<PixellateImage>(image, center, std::min(scale, 2000.0));
}

ImagePtr zoomBlur(const ImagePtr& image, const Point& center, double amount) {
    // Only an amount of exactly 0 is skipped; negative ones are valid and streak the other way.
    if (!image || amount == 0)
        return image;
    return std::make_shared<ZoomBlurImage>(image, center, amount);
}

ImagePtr displacementDistortion(const ImagePtr& image, const ImagePtr& displacement, double scale) {
    // Without a displacement image or with scale 0 no pixel would move. The limits below also
    // bound the margin that inputRegion asks for.
    if (!image || !displacement || scale == 0)
        return image;
    return std::make_shared<DisplacementImage>(image, displacement, std::clamp(scale, -20000.0, 20000.0));
}

ImagePtr lanczosScale(const ImagePtr& image, double scale, double aspectRatio) {
    if (!image)
        return nullptr;
    // The aspect ratio changes only the width: scale 2 with aspect 0.5 gives factors 1 and 2,
    // which doubles the height alone.
    double sx = scale * aspectRatio, sy = scale;
    // Returning the input itself avoids a pass of resampling that would change nothing.
    if (sx == 1 && sy == 1)
        return image;
    // Zero, negative and NaN factors give the empty image, so a caller can tell a bad scale from a
    // null input, which returns null.
    if (!(sx > 0) || !(sy > 0))
        return Image::empty();
    return std::make_shared<LanczosImage>(image, sx, sy);
}

ImagePtr linearGradient(const Point& p0, const Point& p1, const Color& c0, const Color& c1) {
    return std::make_shared<LinearGradientImage>(p0, p1, c0, c1);
}

ImagePtr rippleTransition(const ImagePtr& source, const ImagePtr& target, const RippleParameters& p) {
    // Both pictures are required, so a missing one gives null rather than the other picture
    // unchanged.
    if (!source || !target)
        return nullptr;
    return std::make_shared<RippleImage>(source, target, p);
}

}  // namespace imaging
