/*
 * Keeps text sharp on the preview by rendering it at the size it is shown at, rather than
 * stretching a picture. updateTextLabel sets the font size from the view's scale, lets the label
 * render the clip, and cancels the view's scale on the label. The base class handles a running
 * gesture; at its end writeBackAtEnd renders again and stores angle and scale in the clip. The
 * label keeps one blurred copy of its picture, which draw uses for the shadow.
 */
#include "editor/MNTTextElementView.hpp"

#include <cmath>

#include "draw/Context.hpp"
#include "draw/Screen.hpp"
#include "model/MNTTextClip.hpp"

using ui::Rect;

std::shared_ptr<MNTTextLabel> MNTTextLabel::initWithFrame(const Rect& frame) {
    auto label = ui::View::make<MNTTextLabel>(frame);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

// The bounds turn pixels into points: a picture 300 pixels wide on a screen of scale 3 gives 100
// points. With no picture the bounds become empty, and updateTextLabel then leaves the element's
// own bounds alone.
void MNTTextLabel::setTextClip(const std::shared_ptr<MNTTextClip>& clip) {
    m_textClip = clip;
    if (!clip)
        return;
    clip->clearRenderCache();
    clip->renderAsImageWithMultiplier(1, false);
    m_renderCount++;
    ui::Image picture = clip->renderedPicture();
    setImage(picture);
    const double screenScale = draw::mainScreenScale();
    if (picture && screenScale > 0)
        setBounds(Rect::make(0, 0, picture->pixelWidth() / screenScale, picture->pixelHeight() / screenScale));
    else
        setBounds(Rect {});
    clip->clearRenderCache();
}

void MNTTextLabel::setTextShadowOpacity(double o) {
    m_shadowOpacity = o;
    setNeedsDisplay();
}

void MNTTextLabel::setTextShadowRadius(double r) {
    m_shadowRadius = r;
    setNeedsDisplay();
}

void MNTTextLabel::draw(ui::Canvas& canvas, const Rect& rect) {
    ui::Image picture = image();
    if (!picture || m_shadowOpacity <= 0 || !(m_shadowRadius > 0)) {
        ui::ImageView::draw(canvas, rect);
        return;
    }
    const Rect b = bounds();
    // Opacity isn't part of this check, so fading the shadow reuses the blurred copy, while a new
    // picture or radius makes a new one.
    if (m_shadowed == nullptr || m_shadowedFrom != picture || m_shadowedRadius != m_shadowRadius) {
        // The blur is worked out once for this picture and radius, not on every frame.
        const double margin = std::ceil(2 * m_shadowRadius);
        // Pixels per point of the picture itself, so that the copy has the same resolution as the
        // letters.
        const double scale = b.size.width > 0 ? picture->pixelWidth() / b.size.width : draw::mainScreenScale();
        auto ctx = draw::BitmapContext::createForSize({ b.size.width + 2 * margin, b.size.height + 2 * margin }, scale);
        if (!ctx) {
            ui::ImageView::draw(canvas, rect);
            return;
        }
        ctx->setShadow({ 0, 0 }, m_shadowRadius, draw::Color { 0, 0, 0, 1 });
        ctx->drawImage(*picture, Rect::make(margin, margin, b.size.width, b.size.height));
        m_shadowed = ctx->makeImage();
        m_shadowedFrom = picture;
        m_shadowedRadius = m_shadowRadius;
        m_shadowMargin = margin;
        m_shadowRenderCount++;
    }
    // The shadow's strength follows the opacity; the letters themselves stay opaque.
    const double m = m_shadowMargin;
    // The copy is larger than the label by the margin on each side: radius 1.5 gives margin 3, so
    // a 100 x 40 label draws 106 x 46 from (-3, -3).
    const Rect where = Rect::make(-m, -m, b.size.width + 2 * m, b.size.height + 2 * m);
    canvas.save();
    canvas.setAlpha(m_shadowOpacity);
    canvas.drawImage(*m_shadowed, where);
    canvas.restore();
    // The copy contains the letters too, so at full opacity it is enough; below that they fade
    // with the shadow and have to be drawn again on top.
    if (m_shadowOpacity < 1)
        canvas.drawImage(*picture, b);
}

std::shared_ptr<MNTTextElementView> MNTTextElementView::initWithTextClip(const std::shared_ptr<MNTTextClip>& clip) {
    auto view = ui::View::make<MNTTextElementView>();
    view->setBackgroundColor(ui::Color::clear());
    view->setAllowsRotation(true);
    view->setAllowsDoubleTap(true);
    view->m_originalFontSize = 25;
    view->m_textLabel = MNTTextLabel::initWithFrame(Rect {});
    view->m_textLabel->setTextShadowRadius(1);
    view->m_textLabel->setTestId("element-text");
    // The content lies under the border and the handle.
    view->insertSubview(view->m_textLabel, 0);
    const double scale = clip && clip->scale() > 0 ? clip->scale() : 1;
    view->setScale(scale);
    view->setTransform(ui::AffineTransform::makeScale(scale, scale));
    view->setMinimumScale(0.6);
    view->setMaximumScale(8);
    // The label and the scale must be in place by now: setClip runs updateTextLabel, which does
    // nothing without a label and takes the font size from the scale.
    view->setClip(clip);
    view->toggleShadow(clip && clip->hasShadow());
    return view;
}

// A clip that isn't a text clip still reaches the base class but leaves m_textClip null, and
// updates and write-back then do nothing.
void MNTTextElementView::setClip(const std::shared_ptr<MNTClip>& clip) {
    MNTBaseElementView::setClip(clip);
    m_textClip = std::dynamic_pointer_cast<MNTTextClip>(clip);
    if (!m_textClip)
        return;
    setRotationAngle(m_textClip->rotationAngle());
    updateTextLabel();
}

void MNTTextElementView::updateTextLabel() {
    if (!m_textClip || !m_textLabel)
        return;
    const double s = scale();
    m_textClip->setFontSize(m_originalFontSize * s);
    m_textLabel->setTextClip(m_textClip);
    setCenter(m_textClip->position());
    setOpacity(m_textClip->opacity());
    // At scale 2 the font size is 50; a text rendered 200 points wide is shrunk to 100 here, and
    // the view's own scale brings it back to 200 on the preview.
    m_textLabel->setTransform(ui::AffineTransform::makeScale(1 / s, 1 / s));
    const Rect f = m_textLabel->frame();
    const Rect lb = m_textLabel->bounds();
    const bool finite = std::isfinite(lb.origin.x) && std::isfinite(lb.origin.y) && std::isfinite(lb.size.width) && std::isfinite(lb.size.height);
    if (!f.isEmpty() && finite) {
        m_textLabel->setCenter({ f.size.width / 2, f.size.height / 2 });
        // The radius grows with the font size, so the shadow keeps its proportion to the letters.
        m_textLabel->setTextShadowRadius(s);
        setBounds(Rect::make(0, 0, f.size.width, f.size.height));
    }
}

void MNTTextElementView::toggleShadow(bool on) { m_textLabel->setTextShadowOpacity(on ? 1 : 0); }

double MNTTextElementView::opacity() const { return m_textLabel->alpha(); }

void MNTTextElementView::setOpacity(double opacity) { m_textLabel->setAlpha(opacity); }

void MNTTextElementView::resizeToMatchTextSize() { setBounds(m_textLabel->bounds()); }

void MNTTextElementView::writeBackAtEnd(const ui::GestureRecognizer& r) {
    if (!isEnd(r) || !m_textClip)
        return;
    updateTextLabel();
    m_textClip->setRotationAngle(rotationAngle());
    m_textClip->setScale(scale());
}

void MNTTextElementView::handleRotateAndScalePanGestureRecognizer(ui::GestureRecognizer& r) {
    protectedHandleRotateAndScalePanGestureRecognizer(r);
    writeBackAtEnd(r);
}

void MNTTextElementView::handleScalePinchGestureRecognizer(ui::GestureRecognizer& r) {
    protectedHandleScalePinchGestureRecognizer(r);
    writeBackAtEnd(r);
}

void MNTTextElementView::handleRotationPinchGestureRecognizer(ui::GestureRecognizer& r) {
    protectedHandleRotationPinchGestureRecognizer(r);
    // With rotation switched off, the clip is neither rendered again nor written.
    if (allowsRotation())
        writeBackAtEnd(r);
}
