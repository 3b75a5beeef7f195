/*
 * Declares two panels that work on the same clip type, each with its own delegate interface. Each
 * panel shares ownership of the clip it edits but refers to its delegate weakly. The exposure
 * panel's interface carries edits, removal, tool taps and closing, while the volume panel's
 * carries closing alone. The handlers are public, so they can be called directly as well as by the
 * controls.
 */
#pragma once
// The video-effect clip's panel: the effect's name, an exposure slider and the tools SETTINGS,
// VOLUME and REMOVE; and the effect volume panel ("FX VOLUME") that VOLUME opens.
#include <memory>

#include "ui/Control.hpp"
#include "panels/MNTButton.hpp"
#include "panels/MNTMenuToolView.hpp"

class MNTVideoEffectClip;
class MNTVideoFXClipSettingsView;
class MNTSoundVolumeSettingsView;
namespace ui {
class Label;
}

class MNTVideoFXClipSettingsViewDelegate {
public:
    virtual ~MNTVideoFXClipSettingsViewDelegate() = default;
    virtual void videoFXClipSettingsViewClosed(MNTVideoFXClipSettingsView& panel) = 0;
    // Sent after the exposure has been written to the clip, once for each value change the slider
    // reports, so it can come many times during one drag.
    virtual void videoFXClipSettingsViewUpdatedClip(MNTVideoFXClipSettingsView& panel, const std::shared_ptr<MNTVideoEffectClip>& clip) = 0;
    virtual void videoFXClipSettingsViewRemovedClip(MNTVideoFXClipSettingsView& panel, const std::shared_ptr<MNTVideoEffectClip>& clip) = 0;
    // The index is the tapped button's tag: 1 for SETTINGS and 2 for VOLUME. REMOVE arrives
    // through the call above instead.
    virtual void videoFXClipSettingsViewTappedButtonAtIndex(MNTVideoFXClipSettingsView& panel, int32_t index) = 0;
};

class MNTVideoFXClipSettingsView : public MNTMenuToolView {
public:
    static std::shared_ptr<MNTVideoFXClipSettingsView> init();

    // Null when no delegate is set or it has been destroyed, so callers test the result.
    std::shared_ptr<MNTVideoFXClipSettingsViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTVideoFXClipSettingsViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTVideoEffectClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTVideoEffectClip>& clip);

    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::Slider* exposureSlider() const { return m_exposureSlider.get(); }
    ui::Label* exposureValueLabel() const { return m_exposureValueLabel.get(); }

    void exposureSliderValueChanged();
    void menuButtonTapped(MNTButton& button);
    void removeButtonTapped();
    void closeButtonTapped();
    void layoutSubviews() override;

    // The exposure as the value label shows it: "%d" of the value x 100, like the other sliders.
    static std::string exposureText(double value);

protected:
    void setup() override;

private:
    std::weak_ptr<MNTVideoFXClipSettingsViewDelegate> m_delegate;
    // Shared with the clip's other holders: a slider movement changes the same object they see,
    // not a copy.
    std::shared_ptr<MNTVideoEffectClip> m_clip;
    std::shared_ptr<ui::Label> m_titleLabel, m_exposureLabel, m_exposureValueLabel;
    std::shared_ptr<MNTButton> m_closeButton, m_propertiesToolButton, m_soundToolButton, m_removeButton;
    std::shared_ptr<ui::Slider> m_exposureSlider;
    std::shared_ptr<ui::View> m_toolsMenuView;
};

class MNTSoundVolumeSettingsViewDelegate {
public:
    virtual ~MNTSoundVolumeSettingsViewDelegate() = default;
    virtual void soundVolumeSettingsViewClosed(MNTSoundVolumeSettingsView& panel) = 0;
};

// Edits the volume of the clip it is given, over a slider range of 0 to 1. Whoever needs to know
// about a new volume has to read it from the clip.
class MNTSoundVolumeSettingsView : public MNTMenuToolView {
public:
    static std::shared_ptr<MNTSoundVolumeSettingsView> init();

    std::shared_ptr<MNTSoundVolumeSettingsViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTSoundVolumeSettingsViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTVideoEffectClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTVideoEffectClip>& clip);

    ui::Slider* volumeSlider() const { return m_volumeSlider.get(); }
    ui::Label* volumeSliderValueLabel() const { return m_valueLabel.get(); }

    void volumeSliderValueChanged();
    void closeButtonTapped();
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::weak_ptr<MNTSoundVolumeSettingsViewDelegate> m_delegate;
    std::shared_ptr<MNTVideoEffectClip> m_clip;
    std::shared_ptr<ui::Label> m_titleLabel, m_valueLabel;
    std::shared_ptr<MNTButton> m_closeButton;
    std::shared_ptr<ui::Slider> m_volumeSlider;
};
