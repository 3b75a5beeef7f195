/*
 * Paints a view tree by mutual recursion: renderSubtree applies a view's transform, alpha and
 * shadow, then renderViewContent paints its background, content and subviews and comes back to
 * renderSubtree for each child. Snapshots enter at renderViewContent, so the root's own transform,
 * alpha, shadow and hidden flag have no effect on the picture.
 */
#include "ui/Render.hpp"

#include <algorithm>
#include <cmath>

#include "ui/Window.hpp"

namespace ui {

namespace {

draw::Path backgroundPath(const Rect& b, double radius, unsigned corners) {
    if (radius <= 0)
        return draw::Path::rect(b);
    return draw::Path::roundedRect(b, radius, corners);
}

}  // namespace

void renderViewContent(Canvas& canvas, View& view) {
    Rect b = view.presentationBounds();
    // The mask also cuts the border, and it is not undone here: the caller's save and restore, or
    // a throwaway context, must bound it.
    if (view.maskRadius() > 0 || view.maskCornerSet() != 0)
        canvas.clipToPath(backgroundPath(b, view.maskRadius(), view.maskCornerSet()));
    Color bg = view.presentationBackgroundColor();
    if (bg.a > 0) {
        canvas.setFillColor(toDraw(bg));
        canvas.fillPath(backgroundPath(b, view.cornerRadius(), view.maskedCorners()));
    }
    // The outer save ends the bounds clip before the border is drawn; the inner one keeps state
    // set by draw from reaching the subviews.
    canvas.save();
    if (view.clipsToBounds())
        canvas.clipToPath(backgroundPath(b, view.cornerRadius(), view.maskedCorners()));
    canvas.save();
    view.draw(canvas, b);
    canvas.restore();
    for (auto& sub : view.subviews())
        renderSubtree(canvas, *sub);
    canvas.restore();
    if (view.borderWidth() > 0 && view.borderColor().a > 0) {
        double w = view.borderWidth();
        canvas.setStrokeColor(toDraw(view.borderColor()));
        canvas.setLineWidth(w);
        // Inset by half the line so the stroke stays inside the bounds: width 2 and radius 10 give
        // an inset of 1 and radius 9.
        canvas.strokePath(backgroundPath(b.insetBy(w / 2, w / 2), std::max(0.0, view.cornerRadius() - w / 2), view.maskedCorners()));
    }
}

void renderSubtree(Canvas& canvas, View& view) {
    if (view.isHidden())
        return;
    double alpha = view.presentationAlpha();
    if (alpha <= 0.001)
        return;
    AffineTransform t = view.presentationTransformToSuperview();
    // Such a transform flattens the view to a line or a point, so there is nothing to paint.
    if (t.determinant() == 0)
        return;
    canvas.save();
    canvas.concat(t);
    bool shadow = view.shadowOpacity() > 0 && view.shadowColor().a > 0;
    // With a layer the subtree is blended as one picture; otherwise a half-transparent view would
    // show its background through its own children.
    bool layer = alpha < 0.999 || shadow;
    if (layer) {
        canvas.setAlpha(alpha);
        if (shadow)
            canvas.setShadow(view.shadowOffset(), view.shadowRadius(), toDraw(withAlpha(view.shadowColor(), view.shadowColor().a * view.shadowOpacity())));
        canvas.beginLayer();
    }
    renderViewContent(canvas, view);
    if (layer)
        canvas.endLayer();
    canvas.restore();
}

Image snapshotView(View& view, double scale) {
    if (auto* w = dynamic_cast<Window*>(&view))
        w->layoutTree();
    else
        view.layoutIfNeeded();
    Rect b = view.presentationBounds();
    auto ctx = draw::BitmapContext::createForSize(b.size, scale);
    if (!ctx)
        return nullptr;
    // Moves the bounds origin to the picture's corner, which matters for a scrolled view whose
    // origin is not zero.
    ctx->translate(-b.origin.x, -b.origin.y);
    renderViewContent(*ctx, view);
    return ctx->makeImage();
}

foundation::Status writeSnapshotPNG(View& view, const std::string& path, double scale) {
    Image img = snapshotView(view, scale);
    if (!img)
        return foundation::Error("ui", 1, "The screen could not be drawn.");
    return draw::writePNG(*img, path);
}

}  // namespace ui
