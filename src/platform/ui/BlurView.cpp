#include "ui/BlurView.hpp"

#include <algorithm>
#include <cmath>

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
    return gray(0.11, 0.73);
}

void BlurView::draw(Canvas& canvas, const Rect& rect) {
    Rect b = bounds();
    AffineTransform ctm = canvas.currentTransform();
    Rect px = applyTransform(b, ctm).integral();
    Rect all = Rect::make(0, 0, canvas.pixelWidth(), canvas.pixelHeight());
    Rect area = foundation::intersection(px, all);
    double scale = std::sqrt(std::fabs(ctm.determinant()));
    if (!area.isNull() && area.size.width >= 1 && area.size.height >= 1) {
        // Take what is behind, with a margin so the edges blur with their surroundings.
        double margin = std::ceil(m_radius * scale);
        Rect grab = foundation::intersection(area.insetBy(-margin, -margin), all);
        Image backdrop = canvas.makeImage();
        if (backdrop) {
            auto bytes = backdrop->rgbaBytes();
            size_t stride = size_t(backdrop->pixelWidth()) * 4;
            int gx = int(grab.origin.x), gy = int(grab.origin.y), gw = int(grab.size.width), gh = int(grab.size.height);
            Image piece = draw::Image::fromRGBA(gw, gh, bytes.data() + size_t(gy) * stride + size_t(gx) * 4, stride);
            if (piece) {
                draw::blurSurface(piece->surface(), m_radius * scale);
                Rect user = applyTransform(grab, ctm.inverted());
                canvas.save();
                canvas.clipToRect(b);
                canvas.setBlendMode(draw::BlendMode::Copy);
                canvas.drawImage(*piece, user);
                canvas.restore();
            }
        }
    }
    canvas.setFillColor(toDraw(tint()));
    canvas.fillRect(b);
}

}  // namespace ui
