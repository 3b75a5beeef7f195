/*
 * Declares a panel that is the delegate of its own buttons and passes their taps on to a delegate
 * of its own, so a tap crosses two interfaces before anything acts on it. The outer delegate is
 * held weakly and must be kept alive by someone else.
 */
#pragma once
// The four orientation actions of the clip edit screen: rotate right (1), rotate left (2), flip
// horizontally (3), flip vertically (4), evenly spread over a centred row 320 points wide.
#include <memory>

#include "editor/MNTMenuButton.hpp"
#include "panels/MNTMenuToolView.hpp"

class MNTOrientationOptionsMenuView;

// The implementer carries out the action; the number it gets is the tag of the tapped button.
class MNTOrientationOptionsMenuViewDelegate {
public:
    virtual ~MNTOrientationOptionsMenuViewDelegate() = default;
    virtual void orientationOptionsMenuViewSelectedAction(MNTOrientationOptionsMenuView& panel, int32_t action) = 0;
};

class MNTOrientationOptionsMenuView : public MNTMenuToolView, public MNTMenuButtonDelegate {
public:
    static constexpr double kContainerWidth = 320;
    static std::shared_ptr<MNTOrientationOptionsMenuView> init();

    // Gives null when no delegate was set or it has been destroyed, so the result is checked
    // before use.
    std::shared_ptr<MNTOrientationOptionsMenuViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTOrientationOptionsMenuViewDelegate>& d) { m_delegate = d; }
    // This and the button accessors return pointers that the panel still owns; they are null until
    // setup() has run.
    ui::View* containerView() const { return m_containerView.get(); }
    MNTMenuButton* rotateRightButton() const { return m_rotateRightButton.get(); }
    MNTMenuButton* rotateLeftButton() const { return m_rotateLeftButton.get(); }
    MNTMenuButton* flipHorizontalButton() const { return m_flipHorizontalButton.get(); }
    MNTMenuButton* flipVerticalButton() const { return m_flipVerticalButton.get(); }
    bool didSetupConstraints() const { return m_didSetupConstraints; }

    void menuButtonTappedWithTag(MNTMenuButton& button, int tag) override;
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::weak_ptr<MNTOrientationOptionsMenuViewDelegate> m_delegate;
    std::shared_ptr<ui::View> m_containerView;
    std::shared_ptr<MNTMenuButton> m_rotateRightButton, m_rotateLeftButton, m_flipHorizontalButton, m_flipVerticalButton;
    // Becomes true at the first layout and is not set back; layoutSubviews() does its full work
    // each time regardless.
    bool m_didSetupConstraints { false };
};
