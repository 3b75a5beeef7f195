#pragma once
// A transparent box over a video effect that the compositor draws into the video: it lets the user
// move and resize a fitted effect, and writes every step to the clip's crop. A fill-mode effect
// covers the whole preview and takes no touches.
#include "editor/MNTBaseElementView.hpp"
#include "ui/Label.hpp"

class MNTVideoEffectClip;

class MNTVideoEffectElementView : public MNTBaseElementView {
public:
    static std::shared_ptr<MNTVideoEffectElementView> initWithVideoEffectClip(const std::shared_ptr<MNTVideoEffectClip>& clip,
                                                                              const ui::Size& size);

    std::shared_ptr<MNTVideoEffectClip> videoEffectClip() const { return m_effectClip; }
    ui::Label* instructionLabel() const { return m_instructionLabel.get(); }

    void setClip(const std::shared_ptr<MNTClip>& clip) override;
    // Writes the gesture's result to the clip: crop size and place, scale and angle.
    void handleGestureRecognizer(ui::GestureRecognizer& r);

    void handleRotateAndScalePanGestureRecognizer(ui::GestureRecognizer& r) override;
    void handleScalePinchGestureRecognizer(ui::GestureRecognizer& r) override;
    void handleRotationPinchGestureRecognizer(ui::GestureRecognizer& r) override;

    static constexpr double kHintSeconds = 5;

private:
    std::shared_ptr<MNTVideoEffectClip> m_effectClip;
    std::shared_ptr<ui::Label> m_instructionLabel;
};
