// Colour steps. Linear ones (on premultiplied pixels) become one merged 4x4 matrix; the others
// work per pixel in place.
#include <algorithm>
#include <cmath>

#include "imaging/Filters.hpp"
#include "imaging/detail/Kernels.hpp"
#include "imaging/detail/Nodes.hpp"

namespace imaging {

using foundation::Color;

using foundation::Rect;
using namespace detail;

namespace detail {

ColorMatrix4 ColorMatrix4::then(const ColorMatrix4& next) const {
    ColorMatrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) {
            float s = 0;
            for (int j = 0; j < 4; ++j)
                s += next.m[i][j] * m[j][k];
            r.m[i][k] = s;
        }
    return r;
}

bool ColorMatrix4::isIdentity() const {
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            if (m[i][k] != (i == k ? 1.0f : 0.0f))
                return false;
    return true;
}

namespace {

class LinearColorImage final : public PointImage {
public:
    LinearColorImage(const ImagePtr& input, const ColorMatrix4& m) : PointImage(input), m_matrix(m) {
        m_alphaOnly = true;
        for (int k = 0; k < 3; ++k)
            if (m.m[3][k] != 0)
                m_alphaOnly = false;
    }
    const char* kind() const override { return "colorMatrix"; }
    const ColorMatrix4& matrix() const { return m_matrix; }
    Rect opaqueRect() const override { return keepsAlpha() ? m_input->opaqueRect() : Rect::null(); }
    bool keepsAlpha() const {
        const auto& a = m_matrix.m[3];
        return a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 1;
    }

    void apply(Tile& tile) const override {
        float m[4][4];
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k)
                m[i][k] = m_matrix.m[i][k];
        kernels::linear4(tile.p, tile.count(), m);
    }

private:
    ColorMatrix4 m_matrix;
    bool m_alphaOnly { true };
};

}  // namespace

const ColorMatrix4* linearColorMatrix(const Image& image) {
    auto* linear = dynamic_cast<const LinearColorImage*>(&image);
    return linear ? &linear->matrix() : nullptr;
}

const ImagePtr* uniformScaleOf(const ImagePtr& image, float& factor) {
    auto* linear = dynamic_cast<const LinearColorImage*>(image.get());
    if (!linear)
        return nullptr;
    const auto& m = linear->matrix().m;
    float k = m[0][0];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != (i == j ? k : 0.0f))
                return nullptr;
    factor = k;
    return &linear->input(0);
}

ImagePtr makeLinearColor(const ImagePtr& image, const ColorMatrix4& matrix) {
    if (!image)
        return nullptr;
    if (matrix.isIdentity() || image->extent().isNull())
        return image;
    // Colour steps commute with whole-pixel shifts: applied under the shift they merge with the
    // steps below it.
    if (int dx = 0, dy = 0; isWholePixelShift(*image, dx, dy))
        return makeLinearColor(image->input(0), matrix)->translated(dx, dy);
    if (auto* inner = dynamic_cast<const LinearColorImage*>(image.get())) {
        ColorMatrix4 merged = inner->matrix().then(matrix);
        if (merged.isIdentity())
            return inner->input(0);
        return std::make_shared<LinearColorImage>(inner->input(0), merged);
    }
    return std::make_shared<LinearColorImage>(image, matrix);
}

}  // namespace detail

namespace {

// A 3x3 colour matrix with an offset (straight colour), as a premultiplied 4x4 matrix.
ColorMatrix4 rgbMatrix(const float m[3][3], const float offset[3] = nullptr) {
    ColorMatrix4 r;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            r.m[i][k] = m[i][k];
        r.m[i][3] = offset ? offset[i] : 0.0f;
    }
    return r;
}

ColorMatrix4 saturationMatrix(float s) {
    const float w[3] = { kLumaR, kLumaG, kLumaB };
    float m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            m[i][k] = (1 - s) * w[k] + (i == k ? s : 0.0f);
    return rgbMatrix(m);
}

// Per-pixel steps on straight colour.
class StraightColorImage : public PointImage {
public:
    using PointImage::PointImage;
    void apply(Tile& tile) const override {
        size_t n = tile.count();
        float* R = tile.p[0];
        float* G = tile.p[1];
        float* B = tile.p[2];
        float* A = tile.p[3];
        for (size_t i = 0; i < n; ++i) {
            float a = A[i];
            if (a <= 0) {
                R[i] = G[i] = B[i] = A[i] = 0;
                continue;
            }
            float k = 1.0f / a;
            float c[4] = { R[i] * k, G[i] * k, B[i] * k, a };
            map(c);
            float na = std::clamp(c[3], 0.0f, 1.0f);
            R[i] = c[0] * na, G[i] = c[1] * na, B[i] = c[2] * na, A[i] = na;
        }
    }
    virtual void map(float c[4]) const = 0;
};

class GeneralColorMatrixImage final : public StraightColorImage {
public:
    GeneralColorMatrixImage(const ImagePtr& input, const float m[4][5]) : StraightColorImage(input) {
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 5; ++k)
                m_m[i][k] = m[i][k];
    }
    const char* kind() const override { return "colorMatrixGeneral"; }
    void map(float c[4]) const override {
        float o[4];
        for (int i = 0; i < 4; ++i)
            o[i] = m_m[i][0] * c[0] + m_m[i][1] * c[1] + m_m[i][2] * c[2] + m_m[i][3] * c[3] + m_m[i][4];
        std::copy(o, o + 4, c);
    }

private:
    float m_m[4][5];
};

// Vibrance: saturation raised (or lowered) more where the colour is dull, so vivid colours and
// skin stay natural: factor = 1 + amount * (1 - (max - min)).
class VibranceImage final : public StraightColorImage {
public:
    VibranceImage(const ImagePtr& input, float amount) : StraightColorImage(input), m_amount(amount) {}
    const char* kind() const override { return "vibrance"; }
    void map(float c[4]) const override {
        float mx = std::max({ c[0], c[1], c[2] }), mn = std::min({ c[0], c[1], c[2] });
        float sat = std::clamp(mx - mn, 0.0f, 1.0f);
        float f = 1 + m_amount * (1 - sat);
        float l = kLumaR * c[0] + kLumaG * c[1] + kLumaB * c[2];
        for (int i = 0; i < 3; ++i)
            c[i] = l + (c[i] - l) * f;
    }

private:
    float m_amount;
};

// Posterize: each component falls into one of `levels` equal bins, mapped evenly onto 0..1
// (bin k of n gives k / (n - 1)).
class PosterizeImage final : public StraightColorImage {
public:
    PosterizeImage(const ImagePtr& input, float levels) : StraightColorImage(input), m_levels(std::max(2.0f, levels)) {}
    const char* kind() const override { return "posterize"; }
    void map(float c[4]) const override {
        for (int i = 0; i < 3; ++i) {
            float v = std::clamp(c[i], 0.0f, 1.0f);
            float bin = std::min(std::floor(v * m_levels), m_levels - 1);
            c[i] = bin / (m_levels - 1);
        }
    }

private:
    float m_levels;
};

// Vignette: natural lens fall-off, cos^4 of the angle off axis. r is the distance from the
// extent's centre in half-diagonals; the radius sets how soon the fall-off starts
// (x = r * radius / (radius + 1)), and the intensity how much of it applies:
// factor = 1 - intensity * (1 - 1 / (1 + x^2)^2). Intensity 0 leaves the image unchanged,
// negative values brighten.
class VignetteImage final : public UnaryImage {
public:
    VignetteImage(const ImagePtr& input, double radius, double intensity)
        : UnaryImage(input, input->extent()), m_intensity(float(intensity)) {
        Rect e = input->extent();
        if (e.isInfinite() || e.isNull()) {
            m_cx = m_cy = 0;
            m_invHalfDiagonal = 0;
        } else {
            m_cx = float(e.midX()), m_cy = float(e.midY());
            double hd = std::hypot(e.width(), e.height()) / 2;
            m_invHalfDiagonal = hd > 0 ? float(1 / hd) : 0;
        }
        double rad = std::max(0.0, radius);
        m_reach = float(rad / (rad + 1));
    }
    const char* kind() const override { return "vignette"; }
    void render(Tile& tile, RenderState& state) const override {
        state.renderInput(m_input, tile);
        for (int j = 0; j < tile.h; ++j) {
            float dy = (tile.y + j + 0.5f - m_cy) * m_invHalfDiagonal;
            for (int i = 0; i < tile.w; ++i) {
                float dx = (tile.x + i + 0.5f - m_cx) * m_invHalfDiagonal;
                float x2 = (dx * dx + dy * dy) * m_reach * m_reach;
                float q = 1 / (1 + x2);
                float f = 1 - m_intensity * (1 - q * q);
                for (int c = 0; c < 3; ++c)
                    tile.row(c, j)[i] *= f;
            }
        }
    }

private:
    float m_intensity;
    float m_cx { 0 }, m_cy { 0 }, m_invHalfDiagonal { 0 };
    float m_reach { 0.5f };
};

// The photo-effect looks: a saturation matrix, then a tone curve per channel made of
//   y = lift + gain * mix(x, smoothstep(x), contrast)      (x clamped to 0..1)
// These numbers define the looks; keep them stable (saved projects name the effects).
struct ToneCurve {
    float lift { 0 }, gain { 1 }, contrast { 0 };
};
struct Look {
    float saturation;
    ToneCurve r, g, b;
};

const Look& lookFor(PhotoEffect e) {
    // Chrome: vivid colour with a little more contrast.
    static const Look chrome { 1.30f, { 0, 1, 0.25f }, { 0, 1, 0.25f }, { 0, 1, 0.25f } };
    // Fade: muted colour, lifted blacks and dimmed whites, a touch warm.
    static const Look fade { 0.65f, { 0.12f, 0.82f, 0 }, { 0.11f, 0.80f, 0 }, { 0.10f, 0.76f, 0 } };
    // Instant: instant-film warmth, soft blacks, gentle contrast.
    static const Look instant { 0.85f, { 0.06f, 0.98f, 0.10f }, { 0.05f, 0.92f, 0.10f }, { 0.04f, 0.80f, 0.10f } };
    // Mono: plain greyscale.
    static const Look mono { 0.0f, { 0, 1, 0 }, { 0, 1, 0 }, { 0, 1, 0 } };
    // Noir: greyscale with hard contrast.
    static const Look noir { 0.0f, { -0.03f, 1.03f, 0.80f }, { -0.03f, 1.03f, 0.80f }, { -0.03f, 1.03f, 0.80f } };
    // Process: cross-processed: punchy red and green, flat lifted blue.
    static const Look process { 1.10f, { 0, 1.04f, 0.35f }, { 0, 1.0f, 0.20f }, { 0.15f, 0.70f, 0 } };
    // Tonal: greyscale with a flat, soft tonal range.
    static const Look tonal { 0.0f, { 0.05f, 0.90f, 0 }, { 0.05f, 0.90f, 0 }, { 0.05f, 0.90f, 0 } };
    // Transfer: warm vintage transfer print.
    static const Look transfer { 1.10f, { 0.03f, 1.05f, 0.15f }, { 0.01f, 0.99f, 0.15f }, { 0.06f, 0.80f, 0.15f } };
    switch (e) {
    case PhotoEffect::Chrome: return chrome;
    case PhotoEffect::Fade: return fade;
    case PhotoEffect::Instant: return instant;
    case PhotoEffect::Mono: return mono;
    case PhotoEffect::Noir: return noir;
    case PhotoEffect::Process: return process;
    case PhotoEffect::Tonal: return tonal;
    case PhotoEffect::Transfer: return transfer;
    }
    return mono;
}

float toneValue(const ToneCurve& t, float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    float s = x * x * (3 - 2 * x);
    return std::clamp(t.lift + t.gain * (x + (s - x) * t.contrast), 0.0f, 1.0f);
}

class PhotoEffectImage final : public StraightColorImage {
public:
    static constexpr int kSize = 1024;
    PhotoEffectImage(const ImagePtr& input, PhotoEffect e) : StraightColorImage(input) {
        const Look& look = lookFor(e);
        m_saturation = look.saturation;
        const ToneCurve* curves[3] = { &look.r, &look.g, &look.b };
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i <= kSize; ++i)
                m_lut[c][i] = toneValue(*curves[c], float(i) / kSize);
    }
    const char* kind() const override { return "photoEffect"; }
    void map(float c[4]) const override {
        float l = kLumaR * c[0] + kLumaG * c[1] + kLumaB * c[2];
        for (int i = 0; i < 3; ++i) {
            float v = std::clamp(l + (c[i] - l) * m_saturation, 0.0f, 1.0f) * kSize;
            int k = std::min(int(v), kSize - 1);
            float f = v - k;
            c[i] = m_lut[i][k] + (m_lut[i][k + 1] - m_lut[i][k]) * f;
        }
    }

private:
    float m_saturation { 1 };
    float m_lut[3][kSize + 1];
};

}  // namespace

ImagePtr colorMatrix(const ImagePtr& image, const Vector4& r, const Vector4& g, const Vector4& b, const Vector4& a,
                     const Vector4& bias) {
    if (!image)
        return nullptr;
    // Alpha kept up to a factor and never offset: a linear step on premultiplied pixels.
    if (a.x == 0 && a.y == 0 && a.z == 0 && bias.w == 0) {
        const Vector4* rows[3] = { &r, &g, &b };
        const double offsets[3] = { bias.x, bias.y, bias.z };
        ColorMatrix4 m;
        double k = a.w;
        for (int i = 0; i < 3; ++i) {
            m.m[i][0] = float(rows[i]->x * k);
            m.m[i][1] = float(rows[i]->y * k);
            m.m[i][2] = float(rows[i]->z * k);
            m.m[i][3] = float((rows[i]->w + offsets[i]) * k);
        }
        m.m[3][0] = m.m[3][1] = m.m[3][2] = 0;
        m.m[3][3] = float(k);
        if (k < 0 || k > 1) {
            // Alpha would leave 0..1; the general path clamps it.
        } else {
            return makeLinearColor(image, m);
        }
    }
    float m[4][5] = {
        { float(r.x), float(r.y), float(r.z), float(r.w), float(bias.x) },
        { float(g.x), float(g.y), float(g.z), float(g.w), float(bias.y) },
        { float(b.x), float(b.y), float(b.z), float(b.w), float(bias.z) },
        { float(a.x), float(a.y), float(a.z), float(a.w), float(bias.w) },
    };
    return std::make_shared<GeneralColorMatrixImage>(image, m);
}

ImagePtr multiplyAlpha(const ImagePtr& image, double factor) {
    ColorMatrix4 m;
    float f = float(std::clamp(factor, 0.0, 1.0));
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = f;
    return makeLinearColor(image, m);
}

// Colour controls on straight colour, in this order: saturation (mix with Rec. 709 luma),
// brightness (added), contrast (about mid grey). Not clamped: later steps see the full range.
ImagePtr colorControls(const ImagePtr& image, double saturation, double brightness, double contrast) {
    ColorMatrix4 sat = saturationMatrix(float(saturation));
    ColorMatrix4 bright;
    for (int i = 0; i < 3; ++i)
        bright.m[i][3] = float(brightness);
    ColorMatrix4 con;
    for (int i = 0; i < 3; ++i) {
        con.m[i][i] = float(contrast);
        con.m[i][3] = float(0.5 * (1 - contrast));
    }
    return makeLinearColor(image, sat.then(bright).then(con));
}

ImagePtr exposureAdjust(const ImagePtr& image, double ev) {
    ColorMatrix4 m;
    float f = float(std::exp2(ev));
    for (int i = 0; i < 3; ++i)
        m.m[i][i] = f;
    return makeLinearColor(image, m);
}

ImagePtr vibrance(const ImagePtr& image, double amount) {
    if (!image || amount == 0)
        return image;
    return std::make_shared<VibranceImage>(image, float(amount));
}

ImagePtr colorInvert(const ImagePtr& image) {
    ColorMatrix4 m;
    for (int i = 0; i < 3; ++i) {
        m.m[i][i] = -1;
        m.m[i][3] = 1;
    }
    return makeLinearColor(image, m);
}

// Sepia: the classic sepia matrix, mixed with the original by the intensity.
ImagePtr sepiaTone(const ImagePtr& image, double intensity) {
    const float s[3][3] = { { 0.393f, 0.769f, 0.189f }, { 0.349f, 0.686f, 0.168f }, { 0.272f, 0.534f, 0.131f } };
    float k = float(intensity);
    float m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = k * s[i][j] + (1 - k) * (i == j ? 1.0f : 0.0f);
    return makeLinearColor(image, rgbMatrix(m));
}

ImagePtr colorPosterize(const ImagePtr& image, double levels) {
    if (!image)
        return nullptr;
    return std::make_shared<PosterizeImage>(image, float(levels));
}

// Monochrome: the Rec. 709 luma times the colour, mixed with the original by the intensity.
ImagePtr colorMonochrome(const ImagePtr& image, const Color& color, double intensity) {
    const float w[3] = { kLumaR, kLumaG, kLumaB };
    const float tint[3] = { float(color.r), float(color.g), float(color.b) };
    float k = float(intensity);
    float m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = k * tint[i] * w[j] + (1 - k) * (i == j ? 1.0f : 0.0f);
    return makeLinearColor(image, rgbMatrix(m));
}

ImagePtr vignette(const ImagePtr& image, double radius, double intensity) {
    if (!image || intensity == 0)
        return image;
    return std::make_shared<VignetteImage>(image, radius, intensity);
}

ImagePtr photoEffect(const ImagePtr& image, PhotoEffect effect) {
    if (!image)
        return nullptr;
    return std::make_shared<PhotoEffectImage>(image, effect);
}

}  // namespace imaging
