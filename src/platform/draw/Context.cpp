/*
 * Draws paths and images in points onto an ARGB32 cairo surface, with blend modes, alpha, shadows
 * and nested layers. Fills, strokes and images go through paint, which draws straight to the
 * surface when it can and otherwise renders a temporary layer and hands it to composite. Colours,
 * blend mode, alpha and shadow live in a state stack of the class, while transform, clip and line
 * settings live in cairo, so save and restore move both together. While a layer is open, m_cr
 * points at that layer's context, and drawing reaches the base surface only once the layer ends.
 */
#include "draw/Context.hpp"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>

namespace draw {

using foundation::Rect;

namespace {

cairo_operator_t cairoOperator(BlendMode m) {
    switch (m) {
    case BlendMode::Normal: return CAIRO_OPERATOR_OVER;
    case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::SourceAtop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::SourceIn: return CAIRO_OPERATOR_IN;
    case BlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    }
    // Reached only by a value outside the enumerators, which then draws as Normal.
    return CAIRO_OPERATOR_OVER;
}

// Stored pixels to displayed pixels for each orientation.
cairo_matrix_t orientationMatrix(ImageOrientation o, double pw, double ph) {
    cairo_matrix_t m;
    switch (o) {
    case ImageOrientation::Up: cairo_matrix_init(&m, 1, 0, 0, 1, 0, 0); break;
    case ImageOrientation::Down: cairo_matrix_init(&m, -1, 0, 0, -1, pw, ph); break;
    case ImageOrientation::Left: cairo_matrix_init(&m, 0, -1, 1, 0, 0, pw); break;
    // The arguments are xx, yx, xy, yy, x0, y0, so here x' = ph - y and y' = x. A stored 400x300
    // image becomes 300x400: its corner (0, 0) goes to (300, 0) and (400, 300) to (0, 400).
    case ImageOrientation::Right: cairo_matrix_init(&m, 0, 1, -1, 0, ph, 0); break;
    case ImageOrientation::UpMirrored: cairo_matrix_init(&m, -1, 0, 0, 1, pw, 0); break;
    case ImageOrientation::DownMirrored: cairo_matrix_init(&m, 1, 0, 0, -1, 0, ph); break;
    case ImageOrientation::LeftMirrored: cairo_matrix_init(&m, 0, 1, 1, 0, 0, 0); break;
    case ImageOrientation::RightMirrored: cairo_matrix_init(&m, 0, -1, -1, 0, ph, pw); break;
    }
    return m;
}

void paintBitmapUnit(cairo_t* cr, cairo_surface_t* surface, int pw, int ph) {
    cairo_set_source_surface(cr, surface, 0, 0);
    // Padding repeats the edge pixels, so a scaled image does not fade into transparency at its
    // border. Extend and filter belong to the source pattern and must be set after it is chosen.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, pw, ph);
    cairo_fill(cr);
}

// Strides count pixels, not bytes, and src and dst must be different buffers. Every channel gets
// the same weights, so premultiplied colours do not exceed their alpha.
void boxBlurH(const uint32_t* src, uint32_t* dst, int w, int h, int stride, int r) {
    // Sliding sum over 2r+1 pixels per channel, edges clamped to transparent.
    int window = 2 * r + 1;
    for (int y = 0; y < h; ++y) {
        const uint32_t* in = src + size_t(y) * stride;
        uint32_t* out = dst + size_t(y) * stride;
        long sum[4] = { 0, 0, 0, 0 };
        for (int x = -r; x < w + r; ++x) {
            // Pixel x + r enters the window as x - r - 1 leaves it; starting at -r fills the sum
            // before the first output. With r = 1, a channel row of 0, 90, 0 becomes 30, 30, 30.
            int add = x + r, sub = x - r - 1;
            if (add < w && add >= 0)
                for (int c = 0; c < 4; ++c)
                    sum[c] += (in[add] >> (8 * c)) & 0xff;
            if (sub >= 0 && sub < w)
                for (int c = 0; c < 4; ++c)
                    sum[c] -= (in[sub] >> (8 * c)) & 0xff;
            if (x >= 0 && x < w) {
                uint32_t p = 0;
                for (int c = 0; c < 4; ++c)
                    p |= uint32_t((sum[c] + window / 2) / window) << (8 * c);
                out[x] = p;
            }
        }
    }
}

// The result has h columns and w rows, so dstStride must be at least h.
void transpose(const uint32_t* src, uint32_t* dst, int w, int h, int srcStride, int dstStride) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dst[size_t(x) * dstStride + y] = src[size_t(y) * srcStride + x];
}

}  // namespace

// Blurs in place. Cairo must be flushed before its pixels are touched and told afterwards that
// they changed, or it could go on using stale contents.
void blurSurface(cairo_surface_t* surface, double radius) {
    if (radius <= 0)
        return;
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface) / 4;
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    // Three box passes approximate a gaussian whose standard deviation is half the radius.
    double sigma = radius / 2;
    // Finds the odd box widths around the ideal one and how many passes use the smaller. For
    // radius 10, sigma is 5 and the ideal 10.05, so wl = 9, wu = 11 and m = 2: the widths 9, 9, 11
    // give half widths 4, 4, 5.
    double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int boxes[3];
    int wl = static_cast<int>(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    int wu = wl + 2;
    int m = static_cast<int>(std::lround((12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4.0 * wl - 4)));
    for (int i = 0; i < 3; ++i)
        boxes[i] = ((i < m ? wl : wu) - 1) / 2;
    std::vector<uint32_t> a(size_t(w) * h), b(size_t(w) * h), t(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&a[size_t(y) * w], px + size_t(y) * stride, size_t(w) * 4);
    for (int r : boxes) {
        // Small radii round to a width of one pixel, which changes nothing; at radius 1 all three
        // passes are skipped.
        if (r <= 0)
            continue;
        boxBlurH(a.data(), b.data(), w, h, w, r);
        // The vertical pass is the horizontal one run on the transposed image, whose width is h;
        // the second transpose turns the result back into a.
        transpose(b.data(), t.data(), w, h, w, h);
        boxBlurH(t.data(), b.data(), h, w, h, r);
        transpose(b.data(), a.data(), h, w, h, w);
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(px + size_t(y) * stride, &a[size_t(y) * w], size_t(w) * 4);
    cairo_surface_mark_dirty(surface);
}

// Gives null for a size that is refused, a scale that is not positive and finite, or a surface
// that cannot be made. The negated comparison also rejects NaN.
std::unique_ptr<BitmapContext> BitmapContext::create(int pw, int ph, Origin origin, double scale) {
    if (!foundation::checkPixelSize(pw, ph) || !(scale > 0) || !std::isfinite(scale))
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    // Cairo reports failure through an error object rather than a null pointer, so the status must
    // be asked.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    auto ctx = std::unique_ptr<BitmapContext>(new BitmapContext);
    ctx->m_surface = s;
    ctx->m_cr = cairo_create(s);
    ctx->m_width = pw;
    ctx->m_height = ph;
    ctx->m_scale = scale;
    ctx->m_origin = origin;
    if (origin == Origin::BottomLeft) {
        // Flips the y axis so that drawing counts upward from the bottom. With 200 pixels at scale
        // 2, y = 0 maps to pixel 200 and y = 100 to pixel 0.
        cairo_translate(ctx->m_cr, 0, ph);
        cairo_scale(ctx->m_cr, scale, -scale);
    } else {
        cairo_scale(ctx->m_cr, scale, scale);
    }
    return ctx;
}

std::unique_ptr<BitmapContext> BitmapContext::createForSize(const foundation::Size& points, double scale, Origin origin) {
    // The small allowance absorbs rounding noise: 300.0000000001 stays 300 pixels, while 300.5
    // becomes 301. The limits are tested as doubles because converting an out-of-range value to
    // int is undefined.
    double w = std::ceil(points.width * scale - 1e-9), h = std::ceil(points.height * scale - 1e-9);
    if (!(w >= 1 && h >= 1 && w <= Image::kMaxSide && h <= Image::kMaxSide))
        return nullptr;
    return create(static_cast<int>(w), static_cast<int>(h), origin, scale);
}

// Layers still open are dropped without being composited, innermost first. Each step destroys the
// layer's context and goes back to its parent, until m_cr is the base context.
BitmapContext::~BitmapContext() {
    while (!m_layers.empty()) {
        cairo_destroy(m_cr);
        m_cr = m_layers.back().parent;
        cairo_surface_destroy(m_layers.back().surface);
        m_layers.pop_back();
    }
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

void BitmapContext::save() {
    cairo_save(m_cr);
    m_states.push_back(m_states.back());
}

// The bottom state is never popped, so an unmatched restore is ignored and cairo_restore is not
// called without its save.
void BitmapContext::restore() {
    if (m_states.size() <= 1)
        return;
    cairo_restore(m_cr);
    m_states.pop_back();
}

void BitmapContext::translate(double tx, double ty) { cairo_translate(m_cr, tx, ty); }
void BitmapContext::scaleBy(double sx, double sy) { cairo_scale(m_cr, sx, sy); }
void BitmapContext::rotate(double radians) { cairo_rotate(m_cr, radians); }

// The new transform applies to points before the ones already set, as with translate and scaleBy.
void BitmapContext::concat(const foundation::AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cr, &m);
}

// Includes the base scale and flip: a fresh bottom-left context 200 pixels high at scale 2 gives {
// 2, 0, 0, -2, 0, 200 }.
foundation::AffineTransform BitmapContext::currentTransform() const {
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    return { m.xx, m.yx, m.xy, m.yy, m.x0, m.y0 };
}

void BitmapContext::setFillColor(const Color& c) { m_states.back().fill = c; }
void BitmapContext::setStrokeColor(const Color& c) { m_states.back().stroke = c; }
void BitmapContext::setLineWidth(double w) { cairo_set_line_width(m_cr, w); }

void BitmapContext::setLineCap(LineCap cap) {
    cairo_set_line_cap(m_cr, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                             : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                      : CAIRO_LINE_CAP_BUTT);
}

void BitmapContext::setLineJoin(LineJoin join) {
    cairo_set_line_join(m_cr, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                              : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                        : CAIRO_LINE_JOIN_MITER);
}

void BitmapContext::setBlendMode(BlendMode mode) { m_states.back().blend = mode; }
// Clamped so that an alpha of 1.5 counts as 1 and paint can still take its direct path.
void BitmapContext::setAlpha(double alpha) { m_states.back().alpha = std::clamp(alpha, 0.0, 1.0); }

void BitmapContext::setShadow(const foundation::Size& offset, double blur, const Color& color) {
    State& st = m_states.back();
    st.shadowOffset = offset;
    st.shadowBlur = std::max(0.0, blur);
    st.shadowColor = color;
}

void BitmapContext::clearShadow() { setShadow({}, 0, Color::clear()); }

// The callback must draw with the context it is given, since that is either m_cr or a temporary
// layer. Operator, source and fill rule set inside it do not outlive the call.
void BitmapContext::paint(const std::function<void(cairo_t*)>& draw) {
    const State& st = m_states.back();
    if (!st.hasShadow() && st.alpha >= 1) {
        cairo_save(m_cr);
        cairo_set_operator(m_cr, cairoOperator(st.blend));
        draw(m_cr);
        cairo_restore(m_cr);
        return;
    }
    // Shadow or alpha: draw into a layer first, then composite it.
    cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
    cairo_t* lcr = cairo_create(layer);
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    // A new context starts with default settings, so the transform and line settings are copied.
    // The clip is not needed here, because composite draws through m_cr, which still has it.
    cairo_set_matrix(lcr, &m);
    cairo_set_line_width(lcr, cairo_get_line_width(m_cr));
    cairo_set_line_cap(lcr, cairo_get_line_cap(m_cr));
    cairo_set_line_join(lcr, cairo_get_line_join(m_cr));
    draw(lcr);
    cairo_destroy(lcr);
    composite(layer, st);
    cairo_surface_destroy(layer);
}

void BitmapContext::composite(cairo_surface_t* layer, const State& st) {
    cairo_surface_flush(layer);
    cairo_save(m_cr);
    // The layer already holds device pixels, so the current transform must not apply a second
    // time.
    cairo_identity_matrix(m_cr);
    cairo_set_operator(m_cr, cairoOperator(st.blend));
    if (st.hasShadow()) {
        cairo_surface_t* shadow = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
        cairo_t* scr = cairo_create(shadow);
        const Color& c = st.shadowColor;
        cairo_set_source_rgba(scr, c.r, c.g, c.b, c.a);
        // Uses the layer's alpha as a stencil for the shadow colour, so the shadow follows the
        // drawn shape whatever its colours.
        cairo_mask_surface(scr, layer, 0, 0);
        cairo_destroy(scr);
        // Blur and offset are in points, whatever the current transform.
        blurSurface(shadow, st.shadowBlur * m_scale);
        double dx = st.shadowOffset.width * m_scale;
        // Surface rows count downward, so with a bottom-left origin a positive offset must turn
        // negative: a height of 3 at scale 2 gives dy = -6.
        double dy = st.shadowOffset.height * m_scale * (m_origin == Origin::BottomLeft ? -1 : 1);
        cairo_set_source_surface(m_cr, shadow, dx, dy);
        cairo_paint_with_alpha(m_cr, st.alpha);
        cairo_surface_destroy(shadow);
    }
    // Drawn after the shadow so that the content lies on top of it; the state's alpha applies to
    // both.
    cairo_set_source_surface(m_cr, layer, 0, 0);
    cairo_paint_with_alpha(m_cr, st.alpha);
    cairo_restore(m_cr);
}

void BitmapContext::fillRect(const Rect& r) { fillPath(Path::rect(r)); }

void BitmapContext::strokeRect(const Rect& r) { strokePath(Path::rect(r)); }

// Bypasses paint, so the state's alpha, blend mode and shadow have no effect; the clip and
// transform still do.
void BitmapContext::clearRect(const Rect& r) {
    cairo_save(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    Path::rect(r).apply(m_cr);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void BitmapContext::fillPath(const Path& p, bool evenOdd) {
    Color c = m_states.back().fill;
    paint([&](cairo_t* cr) {
        p.apply(cr);
        cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_fill(cr);
    });
}

void BitmapContext::strokePath(const Path& p) {
    Color c = m_states.back().stroke;
    paint([&](cairo_t* cr) {
        p.apply(cr);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_stroke(cr);
    });
}

void BitmapContext::clipToRect(const Rect& r) { clipToPath(Path::rect(r)); }

// Cairo intersects the new path with the present clip, so the clip can only shrink until a restore
// brings the earlier one back.
void BitmapContext::clipToPath(const Path& p, bool evenOdd) {
    p.apply(m_cr);
    cairo_set_fill_rule(m_cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_cr);
    // Set outside any save, so the rule is put back for later drawing on this context.
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
}

void BitmapContext::drawImage(const Image& image, const Rect& r0) {
    Rect r = r0.standardized();
    if (r.width() <= 0 || r.height() <= 0)
        return;
    int pw = image.pixelWidth(), ph = image.pixelHeight();
    bool swap = orientationSwapsAxes(image.orientation());
    // A stored 400x300 image turned to the right is shown as 300x400, so a 30x40 rectangle gives a
    // scale of 0.1 on both axes.
    double dw = swap ? ph : pw, dh = swap ? pw : ph;  // displayed pixels
    bool flip = m_origin == Origin::BottomLeft;
    paint([&](cairo_t* cr) {
        if (flip) {
            // Mirrors y within the rectangle, so the image stands upright in a y-up context: for y
            // from 10 to 30, 10 maps to 30 and 30 to 10.
            cairo_translate(cr, 0, r.minY() + r.maxY());
            cairo_scale(cr, 1, -1);
        }
        cairo_translate(cr, r.minX(), r.minY());
        cairo_scale(cr, r.width() / dw, r.height() / dh);
        // Cairo applies the last transform first, so stored pixels are oriented, then scaled to
        // the rectangle, then moved and flipped.
        cairo_matrix_t m = orientationMatrix(image.orientation(), pw, ph);
        cairo_transform(cr, &m);
        paintBitmapUnit(cr, image.surface(), pw, ph);
    });
}

void BitmapContext::drawBitmap(const Image& image, const Rect& r0) {
    Rect r = r0.standardized();
    if (r.width() <= 0 || r.height() <= 0)
        return;
    int pw = image.pixelWidth(), ph = image.pixelHeight();
    paint([&](cairo_t* cr) {
        // Puts the first stored row at maxY whatever the origin and ignores the image's
        // orientation, unlike drawImage. The image is upright when y counts upward and upside down
        // when it counts downward.
        cairo_translate(cr, r.minX(), r.maxY());
        cairo_scale(cr, r.width() / pw, -r.height() / ph);
        paintBitmapUnit(cr, image.surface(), pw, ph);
    });
}

void BitmapContext::beginLayer() {
    cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
    cairo_t* lcr = cairo_create(layer);
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    cairo_set_matrix(lcr, &m);
    // Keeps the parent context and the state in force now; endLayer composites the whole layer
    // with that state.
    m_layers.push_back({ m_cr, layer, m_states.back() });
    m_cr = lcr;
    State inner = m_states.back();
    // Alpha, blend mode and shadow are neutral inside the layer, otherwise they would apply once
    // to each shape and again to the whole.
    inner.alpha = 1;
    inner.blend = BlendMode::Normal;
    inner.shadowColor = Color::clear();
    m_states.push_back(inner);
}

// Without an open layer this does nothing. Saves made inside the layer must be restored first, as
// just one state is popped here.
void BitmapContext::endLayer() {
    if (m_layers.empty())
        return;
    Layer layer = m_layers.back();
    m_layers.pop_back();
    cairo_destroy(m_cr);
    // The parent must be back in m_cr before composite, which draws onto m_cr.
    m_cr = layer.parent;
    m_states.pop_back();
    composite(layer.surface, layer.state);
    cairo_surface_destroy(layer.surface);
}

// Copies the base surface, so later drawing does not change the image; the contents of layers
// still open are not in it.
ImagePtr BitmapContext::makeImage() const {
    cairo_surface_flush(m_surface);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    cairo_surface_flush(copy);
    int ss = cairo_image_surface_get_stride(m_surface), ds = cairo_image_surface_get_stride(copy);
    const uint8_t* src = cairo_image_surface_get_data(m_surface);
    uint8_t* dst = cairo_image_surface_get_data(copy);
    // Copied row by row because the two strides are queried separately and need not match.
    for (int y = 0; y < m_height; ++y)
        std::memcpy(dst + size_t(y) * ds, src + size_t(y) * ss, size_t(m_width) * 4);
    cairo_surface_mark_dirty(copy);
    return Image::adoptSurface(copy, m_scale);
}

// Takes surface pixels, not points, with row 0 at the top for either origin. Outside the surface
// there is no value.
std::optional<Color> BitmapContext::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return std::nullopt;
    cairo_surface_flush(m_surface);
    const uint8_t* src = cairo_image_surface_get_data(m_surface);
    uint32_t p = reinterpret_cast<const uint32_t*>(src + size_t(y) * cairo_image_surface_get_stride(m_surface))[x];
    // ARGB32 is one native-endian word with alpha in the top byte: 0xFF336699 gives red 0.2, green
    // 0.4, blue 0.6 and alpha 1.
    return Color { ((p >> 16) & 0xff) / 255.0, ((p >> 8) & 0xff) / 255.0, (p & 0xff) / 255.0, (p >> 24) / 255.0 };
}

}  // namespace draw
