#pragma once
// An image clip on the preview: its picture 100 points wide, scaled by the view; every step of a
// pinch, turn or handle pan is written to the clip at once.
#include "editor/MNTBaseElementView.hpp"
#include "ui/ImageView.hpp"

class MNTImageClip;

class MNTImageElementView : public MNTBaseElementView {
public:
    static std::shared_ptr<MNTImageElementView> initWithImageClip(const std::shared_ptr<MNTImageClip>& clip);

    std::shared_ptr<MNTImageClip> imageClip() const { return m_imageClip; }
    ui::ImageView* imageView() const { return m_imageView.get(); }

    void setClip(const std::shared_ptr<MNTClip>& clip) override;
    double opacity() const override;
    void setOpacity(double opacity) override;
    // Writes the gesture's result to the clip: size, centre, angle and scale on every step.
    void handleGestureRecognizer(ui::GestureRecognizer& r);

    void handleRotateAndScalePanGestureRecognizer(ui::GestureRecognizer& r) override;
    void handleScalePinchGestureRecognizer(ui::GestureRecognizer& r) override;
    void handleRotationPinchGestureRecognizer(ui::GestureRecognizer& r) override;

    static constexpr double kContentWidth = 100;

private:
    std::shared_ptr<MNTImageClip> m_imageClip;
    std::shared_ptr<ui::ImageView> m_imageView;
    double m_aspect { 1 };  // picture height / width
};
