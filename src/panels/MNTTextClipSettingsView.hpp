/*
 * Declares a panel that is the delegate of its own duration ruler and reports closing, removal and
 * tool taps to an outer delegate. It shares ownership of the clip and the project with its caller
 * but refers to the delegate weakly. A caller sets the delegate and the project first and the clip
 * last, since setting the clip reads the project.
 */
#pragma once
// The text clip's panel: how long the text stays (the duration ruler), the text's tools
// (SETTINGS, FONT, COLOR, ANIMATION), REMOVE and DONE. It edits the clip in place.
#include <memory>

#include "panels/MNTButton.hpp"
#include "panels/MNTDurationPicker.hpp"
#include "panels/MNTMenuToolView.hpp"

class MNTTextClip;
class MNTVideoProject;
class MNTTextClipSettingsView;
namespace ui {
class Label;
class ScrollView;
}

class MNTTextClipSettingsViewDelegate {
public:
    virtual ~MNTTextClipSettingsViewDelegate() = default;
    virtual void textClipSettingsViewAppliedWithClip(MNTTextClipSettingsView& panel, const std::shared_ptr<MNTTextClip>& clip) = 0;
    virtual void textClipSettingsViewUpdatedClip(MNTTextClipSettingsView& panel, const std::shared_ptr<MNTTextClip>& clip) = 0;
    virtual void textClipSettingsViewRemovedClip(MNTTextClipSettingsView& panel, const std::shared_ptr<MNTTextClip>& clip) = 0;
    // The index is the tapped button's tag, 1 to 4 in the order SETTINGS, FONT, COLOR, ANIMATION.
    virtual void textClipSettingsViewTappedButtonAtIndex(MNTTextClipSettingsView& panel, int32_t index) = 0;
};

class MNTTextClipSettingsView : public MNTMenuToolView, public MNTDurationPickerDelegate {
public:
    static std::shared_ptr<MNTTextClipSettingsView> init();

    // Null when no delegate was set or it no longer exists, so each call through it is tested
    // first.
    std::shared_ptr<MNTTextClipSettingsViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTTextClipSettingsViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTTextClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTTextClip>& clip);
    std::shared_ptr<MNTVideoProject> videoProject() const { return m_videoProject; }
    // Only stores the project and does not refresh the ruler, which is filled in setClip.
    void setVideoProject(const std::shared_ptr<MNTVideoProject>& project) { m_videoProject = project; }

    MNTDurationPicker* durationPicker() const { return m_durationPicker.get(); }
    MNTButton* closeButton() const { return m_closeButton.get(); }
    MNTButton* removeButton() const { return m_removeButton.get(); }
    // Finds a tool button by its tag, not by its place in a list, and returns null for an unknown
    // one.
    MNTButton* toolButton(int index) const;

    void closeButtonTapped();
    void removeButtonTapped();
    void menuButtonTapped(MNTButton& button);
    void durationPickerChangedValue(MNTDurationPicker& picker, double seconds) override;
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::weak_ptr<MNTTextClipSettingsViewDelegate> m_delegate;
    // The caller's own clip, not a copy, so ruler changes are visible at once to everyone who
    // holds it.
    std::shared_ptr<MNTTextClip> m_clip;
    std::shared_ptr<MNTVideoProject> m_videoProject;
    std::shared_ptr<MNTButton> m_closeButton, m_removeButton;
    std::shared_ptr<ui::ScrollView> m_toolsMenuView;
    std::shared_ptr<ui::View> m_toolsMenuBackgroundView, m_propertiesView;
    std::shared_ptr<MNTButton> m_propertiesToolButton, m_fontToolButton, m_colorToolButton, m_animationToolButton;
    std::shared_ptr<ui::Label> m_durationLabel;
    std::shared_ptr<MNTDurationPicker> m_durationPicker;
};
