/*
 * Lets an element on an overlay be selected, dragged, scaled and turned by gestures, with a border
 * and a corner handle as its chrome. The recognisers made in setup feed handlers that change the
 * centre or the transform, and the delegate hears when touches begin and end. The transform is the
 * source of truth: m_scale and m_rotationAngle are read back from it or tracked beside it. After a
 * scale change the chrome gets the inverse zoom, so it keeps its size on screen. setup has to run
 * before selection or layout, since both use the chrome views it creates.
 */
#include "editor/MNTBaseElementView.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/UIViewExtension.hpp"
#include "ui/Drawing.hpp"

using ui::GestureRecognizer;
using ui::GestureState;
using ui::Point;
using ui::Rect;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHandleSide = 25;

// The arithmetic stays in single precision, matching the float comparisons against the snap angle.
double degreesOf(float radians) { return double(radians * 180.0f / float(kPi)); }

}  // namespace

MNTBaseElementView::MNTBaseElementView() = default;

void MNTBaseElementView::setup() {
    setUserInteractionEnabled(true);
    setMultipleTouchEnabled(true);

    m_borderView = ui::View::make();
    m_borderView->setBorderColor(ui::Color::white());
    m_borderView->setBorderWidth(1);
    m_borderView->setCornerRadius(5);
    m_borderView->setBackgroundColor(ui::withAlpha(ui::Color::white(), 0.1));
    m_borderView->setShadowColor(ui::Color::black());
    m_borderView->setShadowOffset({ 0, 1 });
    m_borderView->setShadowRadius(1);
    m_borderView->setShadowOpacity(0.4);
    m_borderView->setUserInteractionEnabled(false);
    m_borderView->setHidden(true);
    m_borderView->setTestId("element-border");
    addSubview(m_borderView);

    m_rotateAndScaleButton = ui::View::make<ui::Button>(Rect::make(0, 0, kHandleSide, kHandleSide));
    m_rotateAndScaleButton->setImage(ui::imageNamed("ElementViewRotateAndScaleIcon"));
    m_rotateAndScaleButton->setBackgroundColor(ui::Color::clear());
    m_rotateAndScaleButton->setAlpha(0);
    m_rotateAndScaleButton->setTestId("element-handle");
    addSubview(m_rotateAndScaleButton);

    // Pinch, rotation and drag may run in one two-finger gesture. Each handler reports its own
    // beginning and end, so the delegate can hear both more than once for a single gesture.
    auto simultaneous = [](GestureRecognizer&, GestureRecognizer&) { return true; };
    m_doubleTap = std::make_shared<ui::TapGestureRecognizer>([this](GestureRecognizer& r) { elementViewDoubleTapped(r); });
    m_doubleTap->setNumberOfTapsRequired(2);
    m_handlePan = std::make_shared<ui::PanGestureRecognizer>([this](GestureRecognizer& r) { handleRotateAndScalePanGestureRecognizer(r); });
    m_longPress = std::make_shared<ui::LongPressGestureRecognizer>([this](GestureRecognizer& r) { elementViewDragged(r); });
    // A press of 0.1 s with unlimited movement acts as a drag: the finger may travel any distance
    // without making the recogniser fail.
    m_longPress->setMinimumPressDuration(0.1);
    m_longPress->setAllowableMovement(std::numeric_limits<double>::infinity());
    m_pinch = std::make_shared<ui::PinchGestureRecognizer>([this](GestureRecognizer& r) { handleScalePinchGestureRecognizer(r); });
    m_rotation = std::make_shared<ui::RotationGestureRecognizer>([this](GestureRecognizer& r) { handleRotationPinchGestureRecognizer(r); });
    // A double tap counts only once the long press has failed, so a touch held long enough to drag
    // is not taken for a tap.
    m_doubleTap->requireGestureRecognizerToFail(m_longPress);
    // The handle sits inside the element, so its touches could reach these recognisers as well;
    // waiting for the handle's pan to fail keeps one finger from both dragging and resizing.
    for (auto* r : std::initializer_list<GestureRecognizer*> { m_pinch.get(), m_rotation.get(), m_longPress.get() })
        r->requireGestureRecognizerToFail(m_handlePan);
    for (auto* r : std::initializer_list<GestureRecognizer*> { m_doubleTap.get(), m_handlePan.get(), m_longPress.get(), m_pinch.get(),
                                                               m_rotation.get() })
        r->shouldRecognizeSimultaneously = simultaneous;
    addGestureRecognizer(m_doubleTap);
    m_rotateAndScaleButton->addGestureRecognizer(m_handlePan);
    addGestureRecognizer(m_longPress);
    addGestureRecognizer(m_pinch);
    addGestureRecognizer(m_rotation);
}

void MNTBaseElementView::setSelected(bool selected) {
    // Setting the same state again does nothing, so the delegate hears of a selection once;
    // deselecting is not reported to it.
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_borderView->setHidden(!selected);
    toggleButtons(selected);
    if (selected)
        tellDelegate([&](auto& d) { d.elementViewSelected(*this); });
}

// Length of the pair (a, c), which a turn leaves unchanged under uniform scaling: scale 2 turned
// by 90 degrees has a = 0 and c = -2, and still gives 2.
double MNTBaseElementView::xscale() const {
    float a = float(transform().a), c = float(transform().c);
    return double(std::sqrt(a * a + c * c));
}

double MNTBaseElementView::yscale() const {
    float b = float(transform().b), d = float(transform().d);
    return double(std::sqrt(b * b + d * d));
}

// Direction of the transformed x axis in degrees, from -180 to 180.
double MNTBaseElementView::transformAngle() const { return degreesOf(std::atan2(float(transform().b), float(transform().a))); }

void MNTBaseElementView::setBounds(const Rect& bounds) {
    ui::View::setBounds(bounds);
    layoutChrome();
}

void MNTBaseElementView::layoutSubviews() {
    MNTBaseView::layoutSubviews();
    layoutChrome();
}

// Margins are proportional to the width, with 150 as the unit. At width 300 the factor is 2: the
// border starts at -20 and is 340 wide, and the handle's centre lies at x = 300 - 5.5 + 25 =
// 319.5.
void MNTBaseElementView::layoutChrome() {
    const double w = bounds().size.width, h = bounds().size.height;
    const double a = w / 150;
    m_borderView->setFrame(Rect::make(-10 * a, -10 * a, w + 20 * a, h + 20 * a));
    // The corner spot grows with the width; the handle itself stays 25 x 25 about its centre.
    Rect spot = Rect::make(w - 2.75 * a, h - 2.75 * a, kHandleSide * a, kHandleSide * a);
    m_rotateAndScaleButton->setFrame(Rect::make(spot.midX() - kHandleSide / 2, spot.midY() - kHandleSide / 2, kHandleSide, kHandleSide));
    if (m_scale > 0 && std::isfinite(m_scale))
        setButtonsZoomScale(float(1 / m_scale));
}

// Takes the inverse of the element's scale. At scale 2 it gets 0.5, so the handle still shows at
// 25 points and the border at 1. The corner radius is held between 1.1 and 5. Zero, negative and
// non-finite values are ignored, which covers callers dividing by a zero scale.
void MNTBaseElementView::setButtonsZoomScale(float s) {
    if (!std::isfinite(s) || s <= 0)
        return;
    m_rotateAndScaleButton->setTransform(ui::AffineTransform::makeScale(s, s));
    m_borderView->setBorderWidth(s);
    m_borderView->setCornerRadius(std::clamp(5.0 * s, 1.1, 5.0));
}

void MNTBaseElementView::toggleButtons(bool show) { m_rotateAndScaleButton->setAlpha(show ? 1 : 0); }

void MNTBaseElementView::touchesEnded() {
    tellDelegate([&](auto& d) { d.elementViewTouchesEnded(*this); });
}

// Unselected elements let touches through. The handle is tested first because its area, widened by
// 20 to the right and below, overlaps the border's. A selected element also claims touches
// anywhere else on its overlay, so a gesture can start beside it.
ui::View* MNTBaseElementView::hitTest(const Point& p, const ui::Event*) {
    if (!isUserInteractionEnabled() || isHidden() || !m_selected)
        return nullptr;
    Rect handle = m_rotateAndScaleButton->frame();
    if (Rect::make(handle.origin.x, handle.origin.y, handle.size.width + 20, handle.size.height + 20).containsPoint(p))
        return m_rotateAndScaleButton.get();
    Rect border = m_borderView->bounds();
    if (Rect::make(-10, -10, border.size.width + 10, border.size.height + 10).containsPoint(p))
        return this;
    if (auto* overlay = superview(); overlay && overlay->bounds().containsPoint(convertPointTo(p, overlay)))
        return this;
    return nullptr;
}

// Turns a requested factor into one that keeps the scale within its limits: at scale 2 with a
// maximum of 3, a step of 1.8 becomes 1.5. A non-finite step becomes 1, which changes nothing.
double MNTBaseElementView::limitedStep(double step) const {
    if (!std::isfinite(step))
        return 1;
    const double s = xscale();
    if (s > 0) {
        step = std::min(step, m_maximumScale / s);
        step = std::max(step, m_minimumScale / s);
    }
    // Once the element fills the overlay it still grows, but by at most a tenth a step.
    if (auto* overlay = superview(); overlay && step > 1.1) {
        const double a = bounds().size.width / 150;
        // The border's frame is in the element's own coordinates, hence the multiplication by the
        // current scale before comparing with the overlay.
        const Rect border = m_borderView->frame();
        if (border.size.width * xscale() + a >= overlay->bounds().size.width)
            step = 1.1;
        if (step > 1.1 && border.size.height * yscale() + a >= overlay->bounds().size.height)
            step = 1.1;
    }
    return step;
}

void MNTBaseElementView::elementViewDragged(GestureRecognizer& r) {
    ui::View* overlay = superview();
    if (!m_selected || !overlay)
        return;
    const Point touch = r.locationInView(overlay);
    if (r.state() == GestureState::Began) {
        tellDelegate([&](auto& d) { d.elementViewTouchesBegan(*this); });
        m_originalTouchPoint = touch;
        m_originalCenterX = center().x;
        m_originalCenterY = center().y;
    } else if (r.state() == GestureState::Changed) {
        // Measured from where the drag began, not from the last event, so no error builds up: a
        // centre at 100 with the touch going from 40 to 55 lands on 115.
        Point moved { m_originalCenterX + touch.x - m_originalTouchPoint.x, m_originalCenterY + touch.y - m_originalTouchPoint.y };
        setCenter(moved);
        tellDelegate([&](auto& d) { d.elementViewDragChangedToPoint(*this, moved); });
    } else if (isEnd(r)) {
        m_centerPoint = center();
        tellDelegate([&](auto& d) { d.elementViewDragEndedAtPoint(*this, m_centerPoint); });
        // Written again after the delegate call, so the element rests on m_centerPoint even if the
        // delegate moved it meanwhile.
        setCenter(m_centerPoint);
        touchesEnded();
    }
    overlay->setNeedsDisplay();
}

void MNTBaseElementView::elementViewDoubleTapped(GestureRecognizer&) {
    if (m_allowsDoubleTap && m_selected)
        tellDelegate([&](auto& d) { d.elementViewDoubleTapped(*this); });
}

// The recognisers are bound to these entry points; the work is done in the protected counterparts.
void MNTBaseElementView::handleRotateAndScalePanGestureRecognizer(GestureRecognizer& r) { protectedHandleRotateAndScalePanGestureRecognizer(r); }
void MNTBaseElementView::handleScalePinchGestureRecognizer(GestureRecognizer& r) { protectedHandleScalePinchGestureRecognizer(r); }
void MNTBaseElementView::handleRotationPinchGestureRecognizer(GestureRecognizer& r) { protectedHandleRotationPinchGestureRecognizer(r); }

void MNTBaseElementView::protectedHandleRotateAndScalePanGestureRecognizer(GestureRecognizer& r) {
    ui::View* overlay = superview();
    if (!overlay)
        return;
    const Point touch = r.locationInView(overlay);
    const Point c = center();
    if (r.state() == GestureState::Began) {
        tellDelegate([&](auto& d) { d.elementViewTouchesBegan(*this); });
        m_latestTouchPoint = touch;
        m_firstLength = NRVGeometry::nrv_distanceBetweenPoint(c, touch);
        m_lastScaleForRotateAndScaleButton = 1;
        m_lastAngle = transformAngle();
    } else if (r.state() == GestureState::Changed || isEnd(r)) {
        // A touch on the centre gives no length to scale by; the step is then left out.
        if (m_firstLength > 0) {
            const double ratio = NRVGeometry::nrv_distanceBetweenPoint(c, touch) / m_firstLength;
            // Each event contributes only the change in ratio since the previous one. With a first
            // length of 100, touches at 120 and then 150 ask for steps of 1.2 and 1.3.
            const double step = limitedStep(ratio - m_lastScaleForRotateAndScaleButton + 1);
            setTransform(transform().scaledBy(step, step));
            double angle = NRVGeometry::nrv_angleBetweenLinesInDegreesBeginLineA(c, m_latestTouchPoint, c, touch);
            if (!std::isfinite(angle))
                angle = 0;
            m_lastAngle += angle;
            // Keeps the running angle within half a turn either way: 175 plus 10 gives 185, which
            // becomes -175.
            if (m_lastAngle > 180)
                m_lastAngle -= 360;
            else if (m_lastAngle < -180)
                m_lastAngle += 360;
            if (m_allowsRotation)
                setTransform(transform().rotatedBy(angle * kPi / 180));
            else
                m_rotationAngle = 0;
            // The finger's ratio is stored even when the step was limited, so travel beyond a
            // limit is not saved up and moving back takes effect at once.
            m_lastScaleForRotateAndScaleButton = ratio;
            m_latestTouchPoint = touch;
            m_rotationAngle = double(float(m_lastAngle));
            m_scale = xscale();
        }
        // Outside the length check, so a gesture that began on the centre still snaps and reports
        // its end.
        if (isEnd(r)) {
            // Angles are kept in single precision, so a turn to 3 degrees stays at 3.
            const float angle = float(m_lastAngle);
            if (-float(kSnapAngle) < angle && angle < float(kSnapAngle)) {
                m_lastAngle = 0;
                // Rebuilding the transform from the scale alone removes the turn completely, with
                // no rounding remainder.
                setTransform(ui::AffineTransform::makeScale(xscale(), xscale()));
            }
            m_rotationAngle = double(float(m_lastAngle));
            m_scale = xscale();
            touchesEnded();
        }
    }
    setButtonsZoomScale(float(1 / m_scale));
}

void MNTBaseElementView::protectedHandleScalePinchGestureRecognizer(GestureRecognizer& r) {
    auto& pinch = static_cast<ui::PinchGestureRecognizer&>(r);
    if (r.state() == GestureState::Began) {
        // From the pinch's identity, so the first step counts too: one notch of the wheel is a
        // whole pinch, and two fingers move the element from the first moment.
        m_lastScale = 1;
        tellDelegate([&](auto& d) { d.elementViewTouchesBegan(*this); });
    }
    if (r.state() == GestureState::Began || r.state() == GestureState::Changed) {
        const double step = limitedStep(pinch.scale() - m_lastScale + 1);
        setTransform(transform().scaledBy(step, step));
        // The pinch's scale is cumulative and is not reset, so the last value is kept to find the
        // next step: 1.2 and then 1.3 give steps of 1.2 and 1.1.
        m_lastScale = pinch.scale();
        m_scale = xscale();
    } else if (isEnd(r)) {
        m_scale = xscale();
        touchesEnded();
    }
    m_rotationAngle = transformAngle();
    setButtonsZoomScale(float(1 / m_scale));
}

void MNTBaseElementView::protectedHandleRotationPinchGestureRecognizer(GestureRecognizer& r) {
    if (!m_allowsRotation)
        return;
    auto& rotation = static_cast<ui::RotationGestureRecognizer&>(r);
    if (r.state() == GestureState::Began)
        tellDelegate([&](auto& d) { d.elementViewTouchesBegan(*this); });
    if (r.state() == GestureState::Began || r.state() == GestureState::Changed) {
        // The turn a gesture begins with counts too (one notch of the wheel is a whole turn).
        setTransform(transform().rotatedBy(rotation.rotation()));
        // Resetting the recogniser makes its next value an increment; without this, turns already
        // applied would be added again.
        rotation.setRotation(0);
    } else if (isEnd(r)) {
        const float alpha = float(transformAngle());
        // Turns back by the measured angle, which leaves the scale alone. The bounds are
        // exclusive, so an angle of exactly kSnapAngle stays.
        if (-float(kSnapAngle) < alpha && alpha < float(kSnapAngle))
            setTransform(transform().rotatedBy(-double(alpha) * kPi / 180));
        m_rotationAngle = transformAngle();
        touchesEnded();
    }
}
