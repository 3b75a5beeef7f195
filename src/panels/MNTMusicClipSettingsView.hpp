#pragma once
// The music clip's panel: its name and used length in the title, the volume with its value riding
// over the thumb, the tools VOLUME and TRIM & FADE, REMOVE and DONE. The volume is written into the
// clip at once; the menu relays DONE and REMOVE to the editor and answers the tools itself.
#include <cstdint>
#include <memory>
#include <optional>

#include "panels/MNTButton.hpp"
#include "panels/MNTMenuToolView.hpp"
#include "ui/Color.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"

class MNTMusicClip;
class MNTMusicClipSettingsView;

class MNTMusicClipSettingsViewDelegate {
public:
    virtual ~MNTMusicClipSettingsViewDelegate() = default;
    virtual void musicClipSettingsViewAppliedWithClip(MNTMusicClipSettingsView& panel, const std::shared_ptr<MNTMusicClip>& clip) = 0;
    virtual void musicClipSettingsViewRemovedClip(MNTMusicClipSettingsView& panel, const std::shared_ptr<MNTMusicClip>& clip) = 0;
    virtual void musicClipSettingsViewTappedButtonAtIndex(MNTMusicClipSettingsView& panel, int32_t index) = 0;
};

class MNTMusicClipSettingsView : public MNTMenuToolView {
public:
    static std::shared_ptr<MNTMusicClipSettingsView> init() { return ui::View::make<MNTMusicClipSettingsView>(); }

    std::shared_ptr<MNTMusicClipSettingsViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTMusicClipSettingsViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTMusicClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTMusicClip>& clip);
    // This panel plays nothing and holds no timer.
    void pausePlaying() {}
    void invalidate() {}

    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    MNTButton* closeButton() const { return m_closeButton.get(); }
    ui::Slider* volumeSlider() const { return m_volumeSlider.get(); }
    ui::Label* volumeSliderValueLabel() const { return m_valueLabel.get(); }
    ui::View* toolsMenuView() const { return m_toolsMenuView.get(); }
    MNTButton* volumeToolButton() const { return m_volumeToolButton.get(); }
    MNTButton* trimToolButton() const { return m_trimToolButton.get(); }
    MNTButton* removeButton() const { return m_removeButton.get(); }

    void volumeSliderValueChanged();
    void menuButtonTapped(MNTButton& button);
    void removeButtonTapped();
    void closeButtonTapped();
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::weak_ptr<MNTMusicClipSettingsViewDelegate> m_delegate;
    std::shared_ptr<MNTMusicClip> m_clip;
    std::shared_ptr<ui::Label> m_titleLabel, m_valueLabel;
    std::shared_ptr<MNTButton> m_closeButton, m_volumeToolButton, m_trimToolButton, m_removeButton;
    std::shared_ptr<ui::Slider> m_volumeSlider;
    std::shared_ptr<ui::View> m_toolsMenuView;
};
