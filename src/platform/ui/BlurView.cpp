/*
 * Draws a blurred copy of the pixels already in the canvas's target under the view, then lays the
 * style's tint over it. draw() works in device pixels: it finds the view's area there, grabs it
 * with a margin, and compares a digest of those pixels with the key of the kept blur to decide
 * whether to blur again. m_key describes the picture in m_blurred, so the two are set together. A
 * target whose pixels cannot be read directly gets the tint alone.
 */
#include "ui/BlurView.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/Drawing.hpp"

namespace ui {

BlurView::BlurView(BlurStyle style, const Rect& frame) : View(frame), m_style(style) {}

Color BlurView::tint() const {
    switch (m_style) {
    case BlurStyle::ExtraLight:
        return gray(0.97, 0.8);
    case BlurStyle::Light:
        return gray(1, 0.3);
    case BlurStyle::Dark:
        return gray(0.11, 0.73);
    case BlurStyle::Regular:
    case BlurStyle::Prominent:
        return gray(0.9, 0.6);
    }
    // Reached by a value outside the named styles, such as 3, which gets the same tint as Dark.
    return gray(0.11, 0.73);
}

namespace {

// A 64-bit digest of a pixel region (FNV-1a over 64-bit words): equal digests mean the same
// backdrop, so the blur made from it can be drawn again.
uint64_t digest(const uint8_t* data, size_t stride, int x, int y, int w, int h) {
    uint64_t hash = 1469598103934665603ull;
    for (int row = 0; row < h; ++row) {
        const uint8_t* p = data + size_t(y + row) * stride + size_t(x) * 4;
        size_t bytes = size_t(w) * 4, k = 0;
        for (; k + 8 <= bytes; k += 8) {
            uint64_t v;
            // memcpy because a row can start at an address that is not a multiple of 8, for
            // instance when x is odd.
            std::memcpy(&v, p + k, 8);
            hash = (hash ^ v) * 1099511628211ull;
        }
        // An odd width leaves one pixel over: 5 pixels are 20 bytes, so two words and then 4
        // single bytes.
        for (; k < bytes; ++k)
            hash = (hash ^ p[k]) * 1099511628211ull;
    }
    return hash;
}

}  // namespace

void BlurView::draw(Canvas& canvas, const Rect& rect) {
    Rect b = bounds();
    AffineTransform ctm = canvas.currentTransform();
    Rect px = applyTransform(b, ctm).integral();
    Rect all = Rect::make(0, 0, canvas.pixelWidth(), canvas.pixelHeight());
    Rect area = foundation::intersection(px, all);
    // The determinant is the area scale, so its root is the length scale: at 2x it is 4, and a
    // radius of 20 points becomes 40 pixels.
    double scale = std::sqrt(std::fabs(ctm.determinant()));
    cairo_surface_t* target = cairo_get_target(canvas.cairo());
    // The digest and the copy below index raw memory at 4 bytes a pixel up to the canvas's size,
    // so the type, format and both dimensions must match.
    bool readable = target && cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
                    cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32 && cairo_image_surface_get_width(target) == canvas.pixelWidth() &&
                    cairo_image_surface_get_height(target) == canvas.pixelHeight();
    if (readable && !area.isNull() && area.size.width >= 1 && area.size.height >= 1) {
        // Take what is behind, with a margin so the edges blur with their surroundings.
        double margin = std::ceil(m_radius * scale);
        Rect grab = foundation::intersection(area.insetBy(-margin, -margin), all);
        // Cairo may hold pending drawing; it must be flushed before the pixels are read directly.
        cairo_surface_flush(target);
        const uint8_t* data = cairo_image_surface_get_data(target);
        size_t stride = size_t(cairo_image_surface_get_stride(target));
        int gx = int(grab.origin.x), gy = int(grab.origin.y), gw = int(grab.size.width), gh = int(grab.size.height);
        // A repaint of only part of the window (a view in front changed) leaves the backdrop as
        // it was: the kept blur is drawn again without looking.
        double cx0, cy0, cx1, cy1;
        // Cairo gives the clip in user space, so it goes through the transform to be compared with
        // the pixel rectangle, with half a pixel allowed for rounding.
        cairo_clip_extents(canvas.cairo(), &cx0, &cy0, &cx1, &cy1);
        Rect clip = applyTransform(Rect::make(cx0, cy0, cx1 - cx0, cy1 - cy0), ctm);
        bool partial = !(clip.origin.x <= grab.origin.x + 0.5 && clip.origin.y <= grab.origin.y + 0.5 &&
                         clip.maxX() >= grab.maxX() - 0.5 && clip.maxY() >= grab.maxY() - 0.5);
        bool samePlace = m_blurred && m_key.x == gx && m_key.y == gy && m_key.w == gw && m_key.h == gh && m_key.radius == m_radius * scale;
        // Blurred again only when what is behind changed (or the place, size or radius did).
        CacheKey key = partial && samePlace ? m_key : CacheKey { digest(data, stride, gx, gy, gw, gh), gx, gy, gw, gh, m_radius * scale };
        if (!m_blurred || !(key == m_key)) {
            cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gw, gh);
            if (cairo_surface_status(copy) == CAIRO_STATUS_SUCCESS) {
                uint8_t* dst = cairo_image_surface_get_data(copy);
                size_t dstStride = size_t(cairo_image_surface_get_stride(copy));
                for (int row = 0; row < gh; ++row)
                    std::memcpy(dst + size_t(row) * dstStride, data + size_t(gy + row) * stride + size_t(gx) * 4, size_t(gw) * 4);
                // Cairo has to be told that the pixels were written behind its back.
                cairo_surface_mark_dirty(copy);
                draw::blurSurface(copy, m_radius * scale);
                m_blurred = draw::Image::adoptSurface(copy);
                // Stored only after a successful blur, so the key keeps matching the picture.
                m_key = key;
                ++m_blurCount;
            } else {
                cairo_surface_destroy(copy);
                // With no picture the next draw tries again, and this one falls through to the
                // plain tint.
                m_blurred = nullptr;
            }
        }
        if (m_blurred) {
            // The grabbed pixels are mapped back to user space so the picture lands exactly where
            // it was taken; the clip then cuts off the margin.
            Rect user = applyTransform(grab, ctm.inverted());
            canvas.save();
            canvas.clipToRect(b);
            // Copy replaces the sharp pixels instead of mixing with them. The restore ends this
            // mode before the tint, which has to blend over the blur.
            canvas.setBlendMode(draw::BlendMode::Copy);
            canvas.drawImage(*m_blurred, user);
            canvas.restore();
        }
    }
    canvas.setFillColor(toDraw(tint()));
    canvas.fillRect(b);
}

}  // namespace ui
