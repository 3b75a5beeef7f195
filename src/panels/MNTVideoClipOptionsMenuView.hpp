#pragma once
// The row of options for a main-track clip: edit, trim, duplicate, reverse, add a transition
// after it, done. Trim and reverse are left out for a clip made from a still image. The row is
// rebuilt for every clip set.
#include <memory>
#include <vector>

#include "editor/MNTMenuButton.hpp"
#include "panels/MNTMenuToolView.hpp"

class MNTVideoClip;
class MNTVideoClipOptionsMenuView;

class MNTVideoClipOptionsMenuViewDelegate {
public:
    virtual ~MNTVideoClipOptionsMenuViewDelegate() = default;
    virtual void videoClipOptionsMenuViewSelectedOptionAtIndex(MNTVideoClipOptionsMenuView& panel, int32_t index) = 0;
};

class MNTVideoClipOptionsMenuView : public MNTMenuToolView, public MNTMenuButtonDelegate {
public:
    static std::shared_ptr<MNTVideoClipOptionsMenuView> init();

    std::shared_ptr<MNTVideoClipOptionsMenuViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTVideoClipOptionsMenuViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTVideoClip> clip() const { return m_clip; }
    void setClip(const std::shared_ptr<MNTVideoClip>& clip);
    double menuButtonWidth() const { return m_menuButtonWidth; }
    ui::View* menuButtonsContainerView() const { return m_container.get(); }
    // The option buttons of the current build, left to right.
    std::vector<MNTMenuButton*> optionButtons() const;

    void setupMenuButtons();
    void menuButtonTappedWithTag(MNTMenuButton& button, int tag) override;
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    void layoutButtons();
    std::weak_ptr<MNTVideoClipOptionsMenuViewDelegate> m_delegate;
    std::shared_ptr<MNTVideoClip> m_clip;
    double m_menuButtonWidth { 60 };
    std::shared_ptr<ui::View> m_container;
    std::shared_ptr<MNTMenuButton> m_editClipButton, m_trimButton, m_duplicateButton, m_reverseButton, m_transitionButton, m_doneButton;
};
