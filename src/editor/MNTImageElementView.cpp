/*
 * Shows an image clip's picture and keeps the clip in step with the view. The factory reads scale,
 * position and proportions from the clip, then attaches it. After that data flows the other way:
 * each gesture handler lets the base class move the view first, then copies the resulting geometry
 * into the clip and tells the delegate.
 */
#include "editor/MNTImageElementView.hpp"

#include <cmath>

#include "model/MNTImageClip.hpp"
#include "model/UIImageExtras.hpp"

using ui::Rect;

std::shared_ptr<MNTImageElementView> MNTImageElementView::initWithImageClip(const std::shared_ptr<MNTImageClip>& clip) {
    auto view = ui::View::make<MNTImageElementView>();
    view->setBackgroundColor(ui::Color::clear());
    view->setAllowsRotation(true);
    view->setAllowsDoubleTap(false);
    // A missing clip or a scale of zero or less counts as 1, so the transform below never
    // collapses the view.
    const double scale = clip && clip->scale() > 0 ? clip->scale() : 1;
    view->setScale(scale);
    view->setMinimumScale(0.6);
    view->setMaximumScale(10);
    draw::ImagePtr picture = clip ? clip->image() : nullptr;
    if (picture) {
        foundation::Size size = picture->size();
        // A picture with an unusable size keeps the default aspect of 1 and gets a square view. A
        // 4000 x 3000 picture gives 0.75, so the content is 100 x 75.
        if (size.width > 0 && size.height > 0 && std::isfinite(size.height / size.width))
            view->m_aspect = size.height / size.width;
    }
    view->m_imageView = ui::View::make<ui::ImageView>(Rect::make(0, 0, kContentWidth, kContentWidth * view->m_aspect));
    // Shown from a copy fitted to 400 x 400: large photos are not redrawn at full size.
    if (picture)
        view->m_imageView->setImage(UIImageExtras::nrv_imageWithNewSize(*picture, { 400, 400 }, true));
    view->m_imageView->setTestId("element-image");
    // Index 0 keeps the picture under any subviews the view already has.
    view->insertSubview(view->m_imageView, 0);
    view->setBounds(Rect::make(0, 0, kContentWidth, kContentWidth * view->m_aspect));
    if (clip)
        view->setCenter(clip->position());
    view->setTransform(ui::AffineTransform::makeScale(scale, scale));
    view->setClip(clip);
    return view;
}

// A clip that is not an image clip leaves m_imageClip null, and gestures then write nothing.
void MNTImageElementView::setClip(const std::shared_ptr<MNTClip>& clip) {
    MNTBaseElementView::setClip(clip);
    m_imageClip = std::dynamic_pointer_cast<MNTImageClip>(clip);
    if (m_imageClip)
        setRotationAngle(m_imageClip->rotationAngle());
}

// Opacity belongs to the picture alone, so fading it leaves the element's other subviews as they
// are.
double MNTImageElementView::opacity() const { return m_imageView->alpha(); }

void MNTImageElementView::setOpacity(double opacity) { m_imageView->setAlpha(opacity); }

void MNTImageElementView::handleGestureRecognizer(ui::GestureRecognizer& r) {
    if (!m_imageClip)
        return;
    const bool step = r.state() == ui::GestureState::Changed || r.state() == ui::GestureState::Began;
    if (!step && !isEnd(r))
        return;
    // The last step of a handle pan comes with its end: the size follows it too, so the export
    // draws the picture as large as the preview shows it.
    m_imageClip->setSize({ kContentWidth * scale(), kContentWidth * m_aspect * scale() });
    m_imageClip->setPosition(center());
    m_imageClip->setRotationAngle(rotationAngle());
    m_imageClip->setScale(scale());
    // The end of a gesture is written to the clip but sends no touches-changed message from here.
    if (step)
        tellDelegate([&](auto& d) { d.elementViewTouchesChanged(*this); });
}

// The base handler must come first, because the clip is filled from the scale, angle and centre it
// has just updated. The two handlers below keep the same order.
void MNTImageElementView::handleRotateAndScalePanGestureRecognizer(ui::GestureRecognizer& r) {
    protectedHandleRotateAndScalePanGestureRecognizer(r);
    handleGestureRecognizer(r);
}

void MNTImageElementView::handleScalePinchGestureRecognizer(ui::GestureRecognizer& r) {
    protectedHandleScalePinchGestureRecognizer(r);
    handleGestureRecognizer(r);
}

void MNTImageElementView::handleRotationPinchGestureRecognizer(ui::GestureRecognizer& r) {
    protectedHandleRotationPinchGestureRecognizer(r);
    handleGestureRecognizer(r);
}
