/*
 * Declares a panel that is its own buttons' delegate: a tap arrives through
 * menuButtonTappedWithTag, and the delegate interface offers one call out, carrying the panel and
 * an effect code.
 */
#pragma once
// The background fills of the clip edit screen, one button each: solid colour, blur, pixellate,
// darken, monochrome. A tap reports the fill's effect code; the screen applies it to the clip.
#include <memory>

#include "editor/MNTMenuButton.hpp"
#include "panels/MNTMenuToolView.hpp"
#include "ui/ScrollView.hpp"

class MNTBackgroundEffectsMenuView;

class MNTBackgroundEffectsMenuViewDelegate {
public:
    virtual ~MNTBackgroundEffectsMenuViewDelegate() = default;
    // The panel passes itself along, so one delegate can serve several panels and tell them apart.
    virtual void backgroundEffectsMenuViewSelectedEffect(MNTBackgroundEffectsMenuView& panel, int32_t effect) = 0;
};

class MNTBackgroundEffectsMenuView : public MNTMenuToolView, public MNTMenuButtonDelegate {
public:
    static std::shared_ptr<MNTBackgroundEffectsMenuView> init();

    // Null when no delegate was set or it has since been destroyed, so test the result before
    // calling through it.
    std::shared_ptr<MNTBackgroundEffectsMenuViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTBackgroundEffectsMenuViewDelegate>& d) { m_delegate = d; }
    // This getter and the button getters below lend a raw pointer; the panel keeps ownership, and
    // the result is null until the view has been created.
    ui::ScrollView* containerScrollView() const { return m_containerScrollView.get(); }
    MNTMenuButton* solidColorButton() const { return m_solidColorButton.get(); }
    MNTMenuButton* blurButton() const { return m_blurButton.get(); }
    MNTMenuButton* pixellateButton() const { return m_pixellateButton.get(); }
    bool didSetupConstraints() const { return m_didSetupConstraints; }

    void menuButtonTappedWithTag(MNTMenuButton& button, int tag) override;
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::weak_ptr<MNTBackgroundEffectsMenuViewDelegate> m_delegate;
    std::shared_ptr<ui::ScrollView> m_containerScrollView;
    std::shared_ptr<MNTMenuButton> m_solidColorButton, m_blurButton, m_pixellateButton;
    bool m_didSetupConstraints { false };
};
