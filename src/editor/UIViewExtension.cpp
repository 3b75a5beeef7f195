/*
 * Stateless helpers that adjust view frames, round corners, sample colours, flip between two
 * views, measure points and lines, and fit labels to text. Frame setters read the whole frame,
 * change one value and write it back. Corner rounding goes through cornerSet, and both colour
 * functions share one sampler that redraws the view for every call.
 */
#include "editor/UIViewExtension.hpp"

#include <cmath>

#include "ui/Animation.hpp"
#include "ui/Drawing.hpp"
#include "ui/Render.hpp"

void UIViewExtension::nrv_setVerticalPosition(ui::View& v, float y) {
    ui::Rect f = v.frame();
    v.setFrame(ui::Rect::make(f.origin.x, y, f.size.width, f.size.height));
}

void UIViewExtension::nrv_setHorizontalPosition(ui::View& v, float x) {
    ui::Rect f = v.frame();
    v.setFrame(ui::Rect::make(x, f.origin.y, f.size.width, f.size.height));
}

void UIViewExtension::nrv_setWidth(ui::View& v, float w) {
    ui::Rect f = v.frame();
    v.setFrame(ui::Rect::make(f.origin.x, f.origin.y, w, f.size.height));
}

void UIViewExtension::nrv_setHeight(ui::View& v, float h) {
    ui::Rect f = v.frame();
    v.setFrame(ui::Rect::make(f.origin.x, f.origin.y, f.size.width, h));
}

double UIViewExtension::nrv_bottom(const ui::View& v) { return v.frame().origin.y + v.frame().size.height; }
double UIViewExtension::nrv_right(const ui::View& v) { return v.frame().origin.x + v.frame().size.width; }

// The order of the tests decides mixed cases. Three flags give one side pair: top left, top right
// and bottom right yield the right side. Diagonals yield one corner: top left with bottom right
// gives bottom right. No flags at all give top left.
unsigned UIViewExtension::cornerSet(bool tl, bool tr, bool bl, bool br) {
    if (tl && tr && bl && br)
        return ui::CornerAll;
    if (tr && br)
        return ui::CornerTopRight | ui::CornerBottomRight;
    if (tl && bl)
        return ui::CornerTopLeft | ui::CornerBottomLeft;
    if (bl && br)
        return ui::CornerBottomLeft | ui::CornerBottomRight;
    if (tl && tr)
        return ui::CornerTopLeft | ui::CornerTopRight;
    if (br)
        return ui::CornerBottomRight;
    if (bl)
        return ui::CornerBottomLeft;
    if (tr)
        return ui::CornerTopRight;
    return ui::CornerTopLeft;
}

void UIViewExtension::nrv_roundCorners(ui::View& v, bool tl, bool tr, bool bl, bool br, float radius) {
    v.setMaskCorners(cornerSet(tl, tr, bl, br), radius);
}

namespace {
ui::Color sample(ui::View& view, double x, double y) {
    auto ctx = draw::BitmapContext::create(1, 1);
    if (!ctx)
        return ui::Color::clear();
    // Pending layout is applied first so the drawing is current. The shift then brings the wanted
    // point onto the bitmap's only pixel: for (30, 12), everything moves by (-30, -12).
    view.layoutIfNeeded();
    ctx->translate(-x, -y);
    ui::renderViewContent(*ctx, view);
    return ctx->pixelAt(0, 0).value_or(ui::Color::clear());
}
}  // namespace

ui::Color UIViewExtension::colorOfPoint(ui::View& v, const ui::Point& p) { return sample(v, p.x, p.y); }

ui::Color UIViewExtension::nrv_colorAtPoint(ui::View& v, const ui::Point& p) { return sample(v, v.frame().size.width / 2, p.y); }

void UIViewExtension::animateWithFromView(const std::shared_ptr<ui::View>& from, const std::shared_ptr<ui::View>& to, double wait,
                                          std::function<void()> completion) {
    from->setHidden(false);
    to->setHidden(true);
    ui::Transform3D perspective;
    // This entry adds perspective; without it the turn would look like plain horizontal squeezing.
    perspective.at(3, 4) = -0.003;
    // The incoming view waits hidden and already edge-on, so the second half only has to turn it
    // back to identity.
    to->setLayerTransform(perspective.rotated(M_PI / 2, 0, 1, 0));
    ui::Animator::animate(
        0.3, wait, ui::AnimationOptionCurveLinear, [from, perspective] { from->setLayerTransform(perspective.rotated(M_PI / 2, 0, -1, 0)); },
        [from, to, completion](bool) {
            // The swap happens while both views are edge-on, so it is not noticeable. The outgoing
            // view stays hidden with its turned transform.
            from->setHidden(true);
            to->setHidden(false);
            ui::Animator::animate(
                0.3, 0, ui::AnimationOptionCurveLinear, [to] { to->setLayerTransform(ui::Transform3D::identity()); },
                [completion](bool) {
                    if (completion)
                        completion();
                });
        });
}

double NRVGeometry::nrv_distanceBetweenPoint(const ui::Point& a, const ui::Point& b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

double NRVGeometry::nrv_angleBetweenLinesInDegreesBeginLineA(const ui::Point& a0, const ui::Point& a1, const ui::Point& b0,
                                                             const ui::Point& b1) {
    double ax = a1.x - a0.x, ay = a1.y - a0.y, bx = b1.x - b0.x, by = b1.y - b0.y;
    // Each angle is measured from the y axis, and the difference is not wrapped, so it can lie
    // between -360 and 360. A along x and B along y give 90 - 0 = 90.
    return (std::atan2(ax, ay) - std::atan2(bx, by)) * 57.29577951308232;
}

void UILabelExtension::nrv_resizeHeightDependingOnText(ui::Label& label) {
    ui::Rect f = label.frame();
    double h = draw::heightOfText(label.text(), label.font(), f.size.width);
    label.setFrame(ui::Rect::make(f.origin.x, f.origin.y, f.size.width, h));
}

void UILabelExtension::nrv_adjustFontSizeToFillItsContents(ui::Label& label) {
    ui::Rect f = label.frame();
    std::string name = label.font()->name();
    for (int size = 35; size >= 4; --size) {
        auto font = draw::Font::named(name, size);
        draw::TextAttributes a;
        a.font = font;
        // The box is as wide as the frame but practically unlimited in height, so h is the full
        // wrapped height. Counting down makes the first fit the largest.
        double h = draw::boundingRectWithSize(draw::AttributedString(label.text(), a), { f.size.width, 1e7 }).size.height;
        if (h <= f.size.height) {
            label.setFont(font);
            return;
        }
    }
}
