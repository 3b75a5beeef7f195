#pragma once
// How a text or image element enters and leaves the picture: a kind and a duration for the way in
// and another pair for the way out. Two mode buttons choose which pair the kind strip and the
// duration slider edit; both write into the clip at once.
#include <memory>
#include <vector>

#include "editor/MNTMenuButton.hpp"
#include "ui/Control.hpp"
#include "panels/MNTButton.hpp"
#include "panels/MNTMenuToolView.hpp"

class MNTElementClip;
class MNTClipAnimationType;
class MNTClipAnimationSettingsView;
namespace ui {
class Label;
class ScrollView;
}

class MNTClipAnimationSettingsViewDelegate {
public:
    virtual ~MNTClipAnimationSettingsViewDelegate() = default;
    virtual void clipAnimationSettingsViewAppliedWithClip(MNTClipAnimationSettingsView& panel, const std::shared_ptr<MNTElementClip>& clip) = 0;
    virtual void clipAnimationSettingsViewUpdatedClip(MNTClipAnimationSettingsView& panel, const std::shared_ptr<MNTElementClip>& clip) = 0;
};

class MNTClipAnimationSettingsView : public MNTMenuToolView, public MNTMenuButtonDelegate {
public:
    static std::shared_ptr<MNTClipAnimationSettingsView> init();

    std::shared_ptr<MNTClipAnimationSettingsViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTClipAnimationSettingsViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTElementClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTElementClip>& clip);

    MNTButton* animateInButton() const { return m_animateInButton.get(); }
    MNTButton* animateOutButton() const { return m_animateOutButton.get(); }
    ui::Slider* animationDurationSlider() const { return m_slider.get(); }
    ui::Label* animationDurationValueLabel() const { return m_valueLabel.get(); }
    MNTButton* closeButton() const { return m_closeButton.get(); }
    ui::ScrollView* animationTypesScrollView() const { return m_strip.get(); }
    const std::vector<std::shared_ptr<MNTMenuButton>>& typeButtons() const { return m_typeButtons; }
    // Whether the kind button with the code shows the chosen colour.
    bool isTypeHighlighted(int code) const;

    void selectAnimationTypeButtonWithType(int code);
    void animateModeButtonTapped(MNTButton& button);
    void animationDurationSliderValueChanged();
    void menuButtonTappedWithTag(MNTMenuButton& button, int tag) override;
    void closeButtonTapped();
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    bool editingIn() const { return m_animateInButton->isSelected(); }
    void showDuration(double seconds);
    std::weak_ptr<MNTClipAnimationSettingsViewDelegate> m_delegate;
    std::shared_ptr<MNTElementClip> m_clip;
    std::shared_ptr<MNTButton> m_animateInButton, m_animateOutButton, m_closeButton;
    std::shared_ptr<ui::ScrollView> m_strip;
    std::vector<std::shared_ptr<MNTClipAnimationType>> m_types;
    std::vector<std::shared_ptr<MNTMenuButton>> m_typeButtons;
    std::shared_ptr<ui::Label> m_durationLabel, m_valueLabel;
    std::shared_ptr<ui::Slider> m_slider;
};
