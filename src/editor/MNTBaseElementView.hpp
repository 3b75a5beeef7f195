#pragma once
// The box by which a text, image or video-effect clip is shown and handled on the preview: a
// selection border and a rotate-and-scale handle that keep their size on screen, dragging after a
// short press, pinching, two-finger rotation, turning and scaling by the handle, scale limits,
// snapping upright and double taps. Every touch is reported to the delegate (the elements overlay).
#include <memory>

#include "editor/MNTBaseView.hpp"
#include "ui/Control.hpp"
#include "ui/GestureRecognizer.hpp"

class MNTClip;
class MNTBaseElementView;

// All messages are optional.
class MNTBaseElementViewDelegate {
public:
    virtual ~MNTBaseElementViewDelegate() = default;
    virtual void elementViewTouchesBegan(MNTBaseElementView&) {}
    virtual void elementViewTouchesChanged(MNTBaseElementView&) {}
    virtual void elementViewTouchesEnded(MNTBaseElementView&) {}
    virtual void elementViewSelected(MNTBaseElementView&) {}
    virtual void elementViewDoubleTapped(MNTBaseElementView&) {}
    virtual void elementViewDragChangedToPoint(MNTBaseElementView&, const ui::Point&) {}
    virtual void elementViewDragEndedAtPoint(MNTBaseElementView&, const ui::Point&) {}
};

class MNTBaseElementView : public MNTBaseView {
public:
    MNTBaseElementView();

    std::shared_ptr<MNTBaseElementViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MNTBaseElementViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<MNTClip> clip() const { return m_clip; }
    virtual void setClip(const std::shared_ptr<MNTClip>& clip) { m_clip = clip; }

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    virtual double opacity() const { return m_opacity; }
    virtual void setOpacity(double opacity) { m_opacity = opacity; }

    double maximumScale() const { return m_maximumScale; }
    void setMaximumScale(double v) { m_maximumScale = v; }
    double minimumScale() const { return m_minimumScale; }
    void setMinimumScale(double v) { m_minimumScale = v; }
    double scale() const { return m_scale; }
    void setScale(double v) { m_scale = v; }
    double rotationAngle() const { return m_rotationAngle; }  // degrees, clockwise on screen
    void setRotationAngle(double v) { m_rotationAngle = v; }
    bool allowsRotation() const { return m_allowsRotation; }
    void setAllowsRotation(bool v) { m_allowsRotation = v; }
    bool allowsDoubleTap() const { return m_allowsDoubleTap; }
    void setAllowsDoubleTap(bool v) { m_allowsDoubleTap = v; }

    ui::View* borderView() const { return m_borderView.get(); }
    ui::Button* rotateAndScaleButton() const { return m_rotateAndScaleButton.get(); }

    // The transform's uniform scale along x and y, in single precision.
    double xscale() const;
    double yscale() const;
    // The transform's angle, atan2(b, a), in degrees in single precision.
    double transformAngle() const;

    // Sets the bounds and lays the border and the handle out for the new width.
    void setBounds(const ui::Rect& bounds);
    // The handle scaled by s, the border's line s wide with a corner of 5 s (1.1 to 5).
    void setButtonsZoomScale(float s);
    void toggleButtons(bool show);
    // The end of a touch sequence: the delegate hears of it.
    using ui::View::touchesEnded;
    void touchesEnded();

    ui::View* hitTest(const ui::Point& point, const ui::Event* event) override;

    // Recognizer actions; the kinds override the three transform ones to write back to their clip.
    virtual void handleRotateAndScalePanGestureRecognizer(ui::GestureRecognizer& recognizer);
    virtual void handleScalePinchGestureRecognizer(ui::GestureRecognizer& recognizer);
    virtual void handleRotationPinchGestureRecognizer(ui::GestureRecognizer& recognizer);
    void elementViewDragged(ui::GestureRecognizer& recognizer);
    void elementViewDoubleTapped(ui::GestureRecognizer& recognizer);

    ui::PanGestureRecognizer& rotateAndScalePanRecognizer() const { return *m_handlePan; }
    ui::PinchGestureRecognizer& pinchRecognizer() const { return *m_pinch; }
    ui::RotationGestureRecognizer& rotationRecognizer() const { return *m_rotation; }
    ui::LongPressGestureRecognizer& dragRecognizer() const { return *m_longPress; }
    ui::TapGestureRecognizer& doubleTapRecognizer() const { return *m_doubleTap; }

    static constexpr double kSnapAngle = 3;

protected:
    void setup() override;
    void layoutSubviews() override;

    void protectedHandleRotateAndScalePanGestureRecognizer(ui::GestureRecognizer& recognizer);
    void protectedHandleScalePinchGestureRecognizer(ui::GestureRecognizer& recognizer);
    void protectedHandleRotationPinchGestureRecognizer(ui::GestureRecognizer& recognizer);
    // A cancelled gesture ends like a finished one, so nothing stays half done (the grid up).
    static bool isEnd(const ui::GestureRecognizer& r) {
        return r.state() == ui::GestureState::Ended || r.state() == ui::GestureState::Cancelled;
    }
    template <class F>
    void tellDelegate(F&& f) {
        if (auto d = delegate())
            f(*d);
    }

private:
    void layoutChrome();
    double limitedStep(double step) const;

    std::weak_ptr<MNTBaseElementViewDelegate> m_delegate;
    std::shared_ptr<MNTClip> m_clip;
    bool m_selected { false };
    double m_opacity { 1 };
    double m_maximumScale { 2 };
    double m_minimumScale { 0.5 };
    double m_scale { 1 };
    double m_rotationAngle { 0 };
    bool m_allowsRotation { false };
    bool m_allowsDoubleTap { false };
    std::shared_ptr<ui::View> m_borderView;
    std::shared_ptr<ui::Button> m_rotateAndScaleButton;

    ui::Point m_latestTouchPoint;
    double m_lastScaleForRotateAndScaleButton { 1 };
    double m_lastAngle { 0 };
    double m_lastScale { 1 };
    double m_firstLength { 0 };
    ui::Point m_centerPoint;
    ui::Point m_originalTouchPoint;
    double m_originalCenterX { 0 };
    double m_originalCenterY { 0 };

    std::shared_ptr<ui::TapGestureRecognizer> m_doubleTap;
    std::shared_ptr<ui::PanGestureRecognizer> m_handlePan;
    std::shared_ptr<ui::LongPressGestureRecognizer> m_longPress;
    std::shared_ptr<ui::PinchGestureRecognizer> m_pinch;
    std::shared_ptr<ui::RotationGestureRecognizer> m_rotation;
};
