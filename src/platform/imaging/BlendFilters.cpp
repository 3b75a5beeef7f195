// Compositing, blend modes and the two-image transitions. All formulas are on premultiplied
// components: s, d are the foreground's and background's, sa, da their alphas. Separable blend
// modes follow the usual compositing form
//   result = s·(1 − da) + d·(1 − sa) + sa·da·B(s/sa, d/da)
// with B the mode's function on straight colour; alpha = sa + da − sa·da.
#include <algorithm>
#include <cmath>

#include "imaging/Filters.hpp"
#include "imaging/detail/Kernels.hpp"
#include "imaging/detail/Nodes.hpp"

namespace imaging {

using foundation::Color;

using foundation::Point;
using foundation::Rect;
using namespace detail;

namespace {

enum class Mode { SourceOver, Screen, Multiply, Overlay, Lighten, Exclusion, Dissolve };

bool keepsAlpha(const ColorMatrix4& m) { return m.m[3][0] == 0 && m.m[3][1] == 0 && m.m[3][2] == 0 && m.m[3][3] == 1; }
// Whether an opaque rect (null when nothing is known) holds the area.
bool covers(const Rect& opaque, const Rect& area) { return !opaque.isNull() && opaque.containsRect(area); }

class BlendImage final : public Image {
public:
    // fg is laid at opacity k (its colour and alpha times k).
    BlendImage(Mode mode, const ImagePtr& fg, const ImagePtr& bg, float t = 0, float k = 1)
        : Image(foundation::unionRect(fg->extent(), bg->extent())), m_mode(mode), m_fg(fg), m_bg(bg), m_t(t), m_k(k) {}
    const char* kind() const override { return "blend"; }
    int inputCount() const override { return 2; }
    const ImagePtr& input(int i) const override { return i == 0 ? m_fg : m_bg; }
    // A dissolve is opaque where both are; every other mode where either is.
    Rect opaqueRect() const override {
        Rect f = m_k == 1 ? m_fg->opaqueRect() : Rect::null(), b = m_bg->opaqueRect();
        if (m_mode == Mode::Dissolve)
            return f.isNull() || b.isNull() ? Rect::null() : foundation::intersection(f, b);
        if (f.isNull() || f.isEmpty())
            return b;
        if (b.isNull() || b.isEmpty())
            return f;
        return f.width() * f.height() >= b.width() * b.height() ? f : b;
    }

    void render(Tile& tile, RenderState& state) const override {
        const Rect area = tile.rect().rect();
        bool fgHere = m_fg->extent().intersects(area);
        if (m_mode == Mode::SourceOver && fgHere) {
            // s + d·(1 − 1) is s: a tile under an opaque part of the foreground is not rendered.
            if (m_k == 1) {
                Rect opaque = m_fg->opaqueRect();
                if (!opaque.isNull() && opaque.containsRect(area)) {
                    state.renderInput(m_fg, tile);
                    return;
                }
            }
            // Over one colour (a canvas): no background tile to fill and read.
            float color[4];
            if (m_bg->isConstantIn(area, color)) {
                // A colour step of the foreground runs in the same pass.
                if (const ColorMatrix4* m = linearColorMatrix(*m_fg)) {
                    state.renderInput(m_fg->input(0), tile);
                    float f[4][4];
                    for (int i = 0; i < 4; ++i)
                        for (int j = 0; j < 4; ++j)
                            f[i][j] = m->m[i][j];
                    kernels::linearOverColor(tile.p, tile.count(), f, color, m_k);
                    return;
                }
                state.renderInput(m_fg, tile);
                kernels::sourceOverColor(tile.p, tile.count(), color, m_k);
                return;
            }
        }
        if (fgHere && (m_mode == Mode::Screen || m_mode == Mode::SourceOver) && !state.materialized(m_bg.get())) {
            // A colour step of the background runs in the blend's pass, and where both sides
            // are opaque the alpha planes are left as they are (1).
            const ColorMatrix4* m = linearColorMatrix(*m_bg);
            const ImagePtr& under = m ? m_bg->input(0) : m_bg;
            bool opaque = (!m || keepsAlpha(*m)) && covers(under->opaqueRect(), area) && covers(m_fg->opaqueRect(), area);
            if (m || opaque) {
                state.renderInput(under, tile);
                ScratchTile fgTile(tile.rect());
                state.renderInput(m_fg, fgTile.tile);
                float f[4][4];
                ColorMatrix4 identity;
                const ColorMatrix4& step = m ? *m : identity;
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        f[i][j] = step.m[i][j];
                kernels::linearBlend(kernelMode(), tile.p, fgTile.tile.p, tile.count(), f, m_k, opaque);
                return;
            }
        }
        state.renderInput(m_bg, tile);
        if (!fgHere) {
            if (m_mode == Mode::Dissolve)
                scale(tile, m_t);
            return;
        }
        // Where the foreground is transparent every mode but the dissolve leaves the background
        // as it is (s = 0, sa = 0): only the part it draws is rendered and blended.
        IRect drawn = tile.rect();
        if (Rect r = m_fg->drawnRect(); m_mode != Mode::Dissolve && !r.isNull())
            drawn = intersect(drawn, coverRect(r));
        if (drawn.empty())
            return;
        ScratchTile fgTile(drawn);
        Tile& f = fgTile.tile;
        state.renderInput(m_fg, f);
        if (drawn == tile.rect()) {
            kernels::blend(kernelMode(), tile.p, f.p, tile.count(), m_t, m_k);
            return;
        }
        for (int j = 0; j < f.h; ++j) {
            float* const d[4] = { tile.row(0, f.y - tile.y + j) + (f.x - tile.x), tile.row(1, f.y - tile.y + j) + (f.x - tile.x),
                                  tile.row(2, f.y - tile.y + j) + (f.x - tile.x), tile.row(3, f.y - tile.y + j) + (f.x - tile.x) };
            const float* const s[4] = { f.row(0, j), f.row(1, j), f.row(2, j), f.row(3, j) };
            kernels::blend(kernelMode(), d, s, static_cast<size_t>(f.w), m_t, m_k);
        }
    }

private:
    kernels::BlendMode kernelMode() const {
        switch (m_mode) {
        case Mode::SourceOver: return kernels::BlendMode::SourceOver;
        case Mode::Screen: return kernels::BlendMode::Screen;
        case Mode::Multiply: return kernels::BlendMode::Multiply;
        case Mode::Overlay: return kernels::BlendMode::Overlay;
        case Mode::Lighten: return kernels::BlendMode::Lighten;
        case Mode::Exclusion: return kernels::BlendMode::Exclusion;
        case Mode::Dissolve: return kernels::BlendMode::Dissolve;
        }
        return kernels::BlendMode::SourceOver;
    }
    static void scale(Tile& tile, float k) {
        size_t n = tile.count();
        for (int c = 0; c < 4; ++c)
            for (size_t i = 0; i < n; ++i)
                tile.p[c][i] *= k;
    }
    Mode m_mode;
    ImagePtr m_fg, m_bg;
    float m_t;
    float m_k;
};

bool scalesAlphaOnly(const ColorMatrix4& m) { return m.m[3][0] == 0 && m.m[3][1] == 0 && m.m[3][2] == 0; }

// Where the picture is opaque, a colour step over it (or over another colour step of it) that
// only scales alpha is itself linear: the foreground's alpha there is the ratio of the alpha
// scales, and the mix is one matrix. False when it is not such a pair.
bool mixOverOpaque(const ColorMatrix4& over, const ColorMatrix4& under, ColorMatrix4& mixed) {
    if (!scalesAlphaOnly(over) || !scalesAlphaOnly(under) || !(under.m[3][3] > 0))
        return false;
    float t = over.m[3][3] / under.m[3][3];
    if (!(t >= 0 && t <= 1))
        return false;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            mixed.m[i][k] = over.m[i][k] + (1 - t) * under.m[i][k];
    return true;
}

// A picture with two colour matrices, the first laid over the second (source-over) in one step.
class LinearOverImage final : public UnaryImage {
public:
    LinearOverImage(const ImagePtr& input, const ColorMatrix4& over, const ColorMatrix4& under)
        : UnaryImage(input, input->extent()), m_over(over), m_under(under) {
        // Over the picture's opaque part the background's alpha is 1 when the under step keeps
        // alpha as it is.
        m_mixes = under.m[3][3] == 1 && mixOverOpaque(over, under, m_mixed);
    }
    const char* kind() const override { return "linearOver"; }
    Rect opaqueRect() const override {
        const auto& a = m_under.m[3];
        return a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 1 ? m_input->opaqueRect() : Rect::null();
    }
    void render(Tile& tile, RenderState& state) const override {
        state.renderInput(m_input, tile);
        float f[4][4], x[4][4];
        // A tile where the picture is opaque takes the one matrix.
        if (m_mixes) {
            Rect opaque = m_input->opaqueRect();
            if (!opaque.isNull() && opaque.containsRect(tile.rect().rect())) {
                for (int i = 0; i < 4; ++i)
                    for (int k = 0; k < 4; ++k)
                        f[i][k] = m_mixed.m[i][k];
                kernels::linear4(tile.p, tile.count(), f);
                return;
            }
        }
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k)
                f[i][k] = m_over.m[i][k], x[i][k] = m_under.m[i][k];
        kernels::linearOver(tile.p, tile.count(), f, x);
    }

private:
    ColorMatrix4 m_over, m_under, m_mixed;
    bool m_mixes { false };
};

// Whether the foreground is opaque over every pixel the background can show.
bool hides(const ImagePtr& fg, const ImagePtr& bg) {
    IRect cover = coverRect(bg->extent());
    Rect opaque = fg->opaqueRect();
    return !cover.empty() && !opaque.isNull() && !opaque.isEmpty() && opaque.containsRect(cover.rect());
}

// A colour step of a picture laid over the picture (or over another colour step of the same
// picture), as a filter is mixed in at a strength: one step instead of two renders and a blend;
// over an opaque picture the mix is itself linear and merges into one matrix.
ImagePtr linearOverItself(const ImagePtr& fg, const ImagePtr& bg) {
    // Both shifted alike: the mix of the unshifted pair, shifted.
    if (int fx = 0, fy = 0, bx = 0, by = 0; isWholePixelShift(*fg, fx, fy) && isWholePixelShift(*bg, bx, by)) {
        if (fx != bx || fy != by)
            return nullptr;
        ImagePtr inner = linearOverItself(fg->input(0), bg->input(0));
        return inner ? inner->translated(fx, fy) : nullptr;
    }
    const ColorMatrix4* over = linearColorMatrix(*fg);
    if (!over)
        return nullptr;
    const ImagePtr& picture = fg->input(0);
    ColorMatrix4 under;
    if (bg != picture) {
        const ColorMatrix4* m = linearColorMatrix(*bg);
        if (!m || bg->input(0) != picture)
            return nullptr;
        under = *m;
    }
    if (ColorMatrix4 mixed; bg->isOpaque() && mixOverOpaque(*over, under, mixed))
        return makeLinearColor(picture, mixed);
    return std::make_shared<LinearOverImage>(picture, *over, under);
}

ImagePtr blend(Mode mode, const ImagePtr& fg, const ImagePtr& bg) {
    if (!fg || !bg)
        return nullptr;
    if (fg->extent().isNull())
        return bg;
    if (bg->extent().isNull())
        return fg;
    if (mode == Mode::SourceOver) {
        if (hides(fg, bg))
            return fg;
        if (auto mixed = linearOverItself(fg, bg))
            return mixed;
    }
    // A foreground at an opacity is blended with the factor, not scaled in a step of its own.
    float k = 1;
    if (const ImagePtr* inner = uniformScaleOf(fg, k))
        return std::make_shared<BlendImage>(mode, *inner, bg, 0.0f, k);
    return std::make_shared<BlendImage>(mode, fg, bg);
}

class MaskBlendImage final : public Image {
public:
    MaskBlendImage(const ImagePtr& fg, const ImagePtr& bg, const ImagePtr& mask)
        : Image(foundation::unionRect(fg->extent(), bg->extent())), m_inputs { fg, bg, mask } {}
    const char* kind() const override { return "blendWithMask"; }
    int inputCount() const override { return 3; }
    const ImagePtr& input(int i) const override { return m_inputs[i]; }
    void render(Tile& tile, RenderState& state) const override {
        state.renderInput(m_inputs[1], tile);
        ScratchTile fg(tile.rect()), mask(tile.rect());
        state.renderInput(m_inputs[0], fg.tile);
        state.renderInput(m_inputs[2], mask.tile);
        size_t n = tile.count();
        const float* m = mask.tile.p[1];
        for (int c = 0; c < 4; ++c) {
            float* d = tile.p[c];
            const float* s = fg.tile.p[c];
            for (size_t i = 0; i < n; ++i) {
                float k = std::clamp(m[i], 0.0f, 1.0f);
                d[i] = d[i] + (s[i] - d[i]) * k;
            }
        }
    }

private:
    ImagePtr m_inputs[3];
};

// A transition decided per pixel from its position: weight w of the target (0..1), then a
// colour laid over with coverage k.
class PositionalTransition : public Image {
public:
    PositionalTransition(const ImagePtr& source, const ImagePtr& target)
        : Image(foundation::unionRect(source->extent(), target->extent())), m_source(source), m_target(target) {}
    int inputCount() const override { return 2; }
    const ImagePtr& input(int i) const override { return i == 0 ? m_source : m_target; }
    void render(Tile& tile, RenderState& state) const override {
        state.renderInput(m_source, tile);
        ScratchTile target(tile.rect());
        state.renderInput(m_target, target.tile);
        for (int j = 0; j < tile.h; ++j) {
            float y = tile.y + j + 0.5f;
            for (int i = 0; i < tile.w; ++i) {
                float x = tile.x + i + 0.5f;
                float w = 0, k = 0;
                weights(x, y, w, k);
                for (int c = 0; c < 4; ++c) {
                    float& d = tile.row(c, j)[i];
                    float v = d + (target.tile.row(c, j)[i] - d) * w;
                    d = v + (m_color[c] - v) * k;
                }
            }
        }
    }
    virtual void weights(float x, float y, float& targetWeight, float& colorCoverage) const = 0;

protected:
    void setColor(const Color& c, double opacity = 1) {
        float a = float(std::clamp(c.a, 0.0, 1.0));
        m_color = { float(c.r) * a, float(c.g) * a, float(c.b) * a, a };
        m_opacity = float(std::clamp(opacity, 0.0, 1.0));
    }
    ImagePtr m_source, m_target;
    std::array<float, 4> m_color { 0, 0, 0, 0 };
    float m_opacity { 0 };
};

// Projection range of a rectangle onto a direction.
void projectRange(const Rect& r, float dx, float dy, float& lo, float& hi) {
    const float xs[2] = { float(r.minX()), float(r.maxX()) }, ys[2] = { float(r.minY()), float(r.maxY()) };
    lo = 1e30f, hi = -1e30f;
    for (float x : xs)
        for (float y : ys) {
            float s = x * dx + y * dy;
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
}

// Swipe: a straight front crosses the effect extent along the angle's direction. Behind the
// front the target shows, ahead of it the source; across a band of the given width the two mix
// and the colour lies over the band at the given opacity.
class SwipeImage final : public PositionalTransition {
public:
    SwipeImage(const ImagePtr& s, const ImagePtr& t, const SwipeParameters& p) : PositionalTransition(s, t) {
        m_dx = float(std::cos(p.angle)), m_dy = float(std::sin(p.angle));
        float lo, hi;
        projectRange(p.extent.standardized(), m_dx, m_dy, lo, hi);
        m_width = float(std::max(1e-3, p.width));
        float time = float(std::clamp(p.time, 0.0, 1.0));
        m_front = lo - m_width + time * (hi - lo + m_width);
        setColor(p.color, p.opacity);
    }
    const char* kind() const override { return "swipe"; }
    void weights(float x, float y, float& w, float& k) const override {
        float u = (x * m_dx + y * m_dy - m_front) / m_width;  // 0 at the target side of the band
        float clamped = std::clamp(u, 0.0f, 1.0f);
        w = 1 - clamped;
        k = (u > 0 && u < 1) ? m_opacity : 0;
    }

private:
    float m_dx, m_dy, m_width, m_front;
};

// Bars: the image is cut into bars of the given width across the swipe direction; each bar's
// front crosses like a swipe, every second bar lagging by the bar offset.
class BarsSwipeImage final : public PositionalTransition {
public:
    BarsSwipeImage(const ImagePtr& s, const ImagePtr& t, const BarsSwipeParameters& p) : PositionalTransition(s, t) {
        m_dx = float(std::cos(p.angle)), m_dy = float(std::sin(p.angle));
        Rect e = extent();
        if (e.isInfinite() || e.isNull())
            e = Rect::make(0, 0, 300, 300);
        projectRange(e, m_dx, m_dy, m_lo, m_hi);
        m_width = float(std::max(1.0, p.width));
        m_offset = float(std::max(0.0, p.barOffset));
        m_time = float(std::clamp(p.time, 0.0, 1.0));
    }
    const char* kind() const override { return "barsSwipe"; }
    void weights(float x, float y, float& w, float& k) const override {
        float s = x * m_dx + y * m_dy;
        float q = -x * m_dy + y * m_dx;
        bool odd = (static_cast<long>(std::floor(q / m_width)) & 1) != 0;
        float front = m_lo - m_offset + m_time * (m_hi - m_lo + m_offset) + (odd ? 0 : m_offset);
        w = (m_time >= 1 || s < front) ? 1.0f : 0.0f;
        k = 0;
    }

private:
    float m_dx, m_dy, m_lo, m_hi, m_width, m_offset, m_time;
};

// Flash: a burst of the colour grows from the centre, with radial striations, covers the whole
// picture at the midpoint (where the source gives way to the target) and fades again.
// Strength g = 1 − |2t − 1|; the burst's radius is D · g² / (1 − g) (D the distance from the
// centre to the extent's farthest corner); striations modulate the edge by the striation
// strength, with contrast sharpening them; the fade threshold sets how early the burst turns
// solid (coverage is full once g passes it).
class FlashImage final : public PositionalTransition {
public:
    FlashImage(const ImagePtr& s, const ImagePtr& t, const FlashParameters& p) : PositionalTransition(s, t) {
        m_cx = float(p.center.x), m_cy = float(p.center.y);
        Rect e = p.extent.standardized();
        float far = 0;
        const double xs[2] = { e.minX(), e.maxX() }, ys[2] = { e.minY(), e.maxY() };
        for (double x : xs)
            for (double y : ys)
                far = std::max(far, float(std::hypot(x - p.center.x, y - p.center.y)));
        m_far = std::max(far, 1.0f);
        float time = float(std::clamp(p.time, 0.0, 1.0));
        m_afterMidpoint = time > 0.5f;
        float g = 1 - std::fabs(2 * time - 1);
        m_strength = g;
        float threshold = float(std::clamp(p.fadeThreshold, 0.0, 1.0));
        m_solid = g >= 1 || (threshold < 1 && g >= threshold + (1 - threshold) * 0.5f);
        m_radius = g <= 0 ? 0 : m_far * g * g / std::max(1e-4f, 1 - g);
        m_striation = float(std::clamp(p.striationStrength, 0.0, 1.0));
        m_contrast = float(std::max(0.1, p.striationContrast));
        m_rays = float(std::max(1.0, p.maxStriationRadius * 8));
        setColor(p.color);
    }
    const char* kind() const override { return "flash"; }
    void weights(float x, float y, float& w, float& k) const override {
        w = m_afterMidpoint ? 1.0f : 0.0f;
        if (m_strength <= 0) {
            k = 0;
            return;
        }
        if (m_solid) {
            k = 1;
            return;
        }
        float dx = x - m_cx, dy = y - m_cy;
        float d = std::sqrt(dx * dx + dy * dy);
        float ray = 0.5f + 0.5f * std::sin(std::atan2(dy, dx) * m_rays);
        ray = std::pow(ray, m_contrast);
        float reach = m_radius * (1 + m_striation * (ray - 0.5f));
        float burst = reach <= 0 ? 0 : std::clamp(1 - d / reach, 0.0f, 1.0f);
        k = std::clamp(burst + 0.5f * m_strength * m_strength, 0.0f, 1.0f);
    }

private:
    float m_cx, m_cy, m_far, m_strength, m_radius, m_striation, m_contrast, m_rays;
    bool m_afterMidpoint { false }, m_solid { false };
};

}  // namespace

ImagePtr sourceOver(const ImagePtr& fg, const ImagePtr& bg) { return blend(Mode::SourceOver, fg, bg); }
ImagePtr screenBlend(const ImagePtr& fg, const ImagePtr& bg) { return blend(Mode::Screen, fg, bg); }
ImagePtr multiplyBlend(const ImagePtr& fg, const ImagePtr& bg) { return blend(Mode::Multiply, fg, bg); }
ImagePtr overlayBlend(const ImagePtr& fg, const ImagePtr& bg) { return blend(Mode::Overlay, fg, bg); }
ImagePtr lightenBlend(const ImagePtr& fg, const ImagePtr& bg) { return blend(Mode::Lighten, fg, bg); }
ImagePtr exclusionBlend(const ImagePtr& fg, const ImagePtr& bg) { return blend(Mode::Exclusion, fg, bg); }

ImagePtr blendWithMask(const ImagePtr& fg, const ImagePtr& bg, const ImagePtr& mask) {
    if (!fg || !bg)
        return nullptr;
    if (!mask)
        return bg;
    return std::make_shared<MaskBlendImage>(fg, bg, mask);
}

ImagePtr dissolveTransition(const ImagePtr& source, const ImagePtr& target, double time) {
    if (!source || !target)
        return nullptr;
    float t = float(std::clamp(time, 0.0, 1.0));
    // Dissolve keeps the source as foreground of the node: result = source·(1 − t) + target·t.
    return std::make_shared<BlendImage>(Mode::Dissolve, source, target, t);
}

ImagePtr swipeTransition(const ImagePtr& source, const ImagePtr& target, const SwipeParameters& p) {
    if (!source || !target)
        return nullptr;
    return std::make_shared<SwipeImage>(source, target, p);
}

ImagePtr barsSwipeTransition(const ImagePtr& source, const ImagePtr& target, const BarsSwipeParameters& p) {
    if (!source || !target)
        return nullptr;
    return std::make_shared<BarsSwipeImage>(source, target, p);
}

ImagePtr flashTransition(const ImagePtr& source, const ImagePtr& target, const FlashParameters& p) {
    if (!source || !target)
        return nullptr;
    return std::make_shared<FlashImage>(source, target, p);
}

}  // namespace imaging
