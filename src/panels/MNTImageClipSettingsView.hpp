/*
 * Declares the panel that edits an image clip's duration and hands its other actions to a
 * delegate. The panel is itself the delegate of its duration ruler, so ruler changes come back to
 * it and go into the held clip. It shares ownership of clip and project, but refers weakly to the
 * delegate that receives DONE, REMOVE and tool taps.
 */
#pragma once
// The image clip's panel: how long the picture stays (the duration ruler), the ANIMATION tool,
// REMOVE and DONE. It edits the clip in place; unlike the text panel it keeps the animations of a
// clip that fits the project.
#include <memory>

#include "panels/MNTButton.hpp"
#include "panels/MNTDurationPicker.hpp"
#include "panels/MNTMenuToolView.hpp"

class MNTImageClip;
class MNTVideoProject;
class MNTImageClipSettingsView;
namespace ui {
class Label;
class ScrollView;
}

class MNTImageClipSettingsViewDelegate {
public:
    virtual ~MNTImageClipSettingsViewDelegate() = default;
    // The user pressed DONE. The duration is already in the clip by then, and the clip is null if
    // none was set.
    virtual void imageClipSettingsViewAppliedWithClip(MNTImageClipSettingsView& panel, const std::shared_ptr<MNTImageClip>& clip) = 0;
    virtual void imageClipSettingsViewRemovedClip(MNTImageClipSettingsView& panel, const std::shared_ptr<MNTImageClip>& clip) = 0;
    // The index is the tapped button's tag. SETTINGS carries 1 but has no action, so a tap reports
    // 2, for ANIMATION.
    virtual void imageClipSettingsViewTappedButtonAtIndex(MNTImageClipSettingsView& panel, int32_t index) = 0;
};

class MNTImageClipSettingsView : public MNTMenuToolView, public MNTDurationPickerDelegate {
public:
    static std::shared_ptr<MNTImageClipSettingsView> init();

    std::shared_ptr<MNTImageClipSettingsViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTImageClipSettingsViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTImageClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTImageClip>& clip);
    std::shared_ptr<MNTVideoProject> videoProject() const { return m_videoProject; }
    // Only stores the project and does not refresh the ruler; set it before setClip(), which reads
    // it.
    void setVideoProject(const std::shared_ptr<MNTVideoProject>& project) { m_videoProject = project; }

    MNTDurationPicker* durationPicker() const { return m_durationPicker.get(); }
    MNTButton* closeButton() const { return m_closeButton.get(); }
    MNTButton* removeButton() const { return m_removeButton.get(); }
    // Gives the button whose tag equals the index, or null.
    MNTButton* toolButton(int index) const;

    void closeButtonTapped();
    void removeButtonTapped();
    void menuButtonTapped(MNTButton& button);
    void durationPickerChangedValue(MNTDurationPicker& picker, double seconds) override;
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    // Weak, so that an owner acting as delegate does not form an ownership cycle with its panel.
    std::weak_ptr<MNTImageClipSettingsViewDelegate> m_delegate;
    std::shared_ptr<MNTImageClip> m_clip;
    // May stay null; setClip() passes it on as a plain pointer.
    std::shared_ptr<MNTVideoProject> m_videoProject;
    std::shared_ptr<MNTButton> m_closeButton, m_removeButton;
    std::shared_ptr<ui::ScrollView> m_toolsMenuView;
    std::shared_ptr<ui::View> m_toolsMenuBackgroundView, m_propertiesView;
    std::shared_ptr<MNTButton> m_propertiesToolButton, m_animationToolButton;
    std::shared_ptr<ui::Label> m_durationLabel;
    std::shared_ptr<MNTDurationPicker> m_durationPicker;
};
