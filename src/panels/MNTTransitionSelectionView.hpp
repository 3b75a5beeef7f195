/*
 * Declares a panel that takes its list of transitions through a callback and reports to a delegate
 * it does not own. The source hands back a list together with an optional error, so a caller has
 * to be ready for either. Button taps come in through the MNTMenuButtonDelegate base, while slider
 * movement and slider release have separate handlers. The delegate gets one call for a chosen
 * transition, one for a changed duration and one for closing.
 */
#pragma once
// The transition panel: a row of transition kinds with the current one marked and the kinds that
// need a clip on both sides dimmed after the last clip, and a duration slider from 0.2 s to 2 s.
// It changes nothing itself; every choice goes to its delegate.
#include <memory>
#include <optional>
#include <vector>

#include "editor/MNTMenuButton.hpp"
#include "editor/MNTSlider.hpp"
#include "foundation/Error.hpp"
#include "panels/MNTButton.hpp"
#include "panels/MNTMenuToolView.hpp"

class MNTTransition;
class MNTTransitionClip;
class MNTTransitionSelectionView;
namespace ui {
class Label;
class ScrollView;
}

class MNTTransitionSelectionViewDelegate {
public:
    virtual ~MNTTransitionSelectionViewDelegate() = default;
    // The transition and its length travel together, so the receiver needs no second call to learn
    // how long the chosen transition lasts.
    virtual void transitionSelectionViewSelectedTransitionDuration(MNTTransitionSelectionView& panel,
                                                                   const std::shared_ptr<MNTTransition>& transition, double seconds) = 0;
    virtual void transitionSelectionViewChangedDuration(MNTTransitionSelectionView& panel, double seconds) = 0;
    virtual void transitionSelectionViewClosed(MNTTransitionSelectionView& panel) = 0;
};

class MNTTransitionSelectionView : public MNTMenuToolView, public MNTMenuButtonDelegate {
public:
    using TransitionsSource = std::function<void(
        const std::function<void(std::vector<std::shared_ptr<MNTTransition>>, std::optional<foundation::Error>)>&)>;

    static std::shared_ptr<MNTTransitionSelectionView> init();
    // Where panels made afterwards fetch their list (none: the content library's).
    static void setTransitionsSourceForTesting(TransitionsSource source);

    // Locks the weak reference: the result is null when no delegate was set or it has since been
    // destroyed, so test it before use.
    std::shared_ptr<MNTTransitionSelectionViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTTransitionSelectionViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTTransitionClip> transitionClip() const { return m_transitionClip; }
    void setTransitionClip(const std::shared_ptr<MNTTransitionClip>& clip);
    const std::vector<std::shared_ptr<MNTTransition>>& transitions() const { return m_transitions; }

    // This and the other raw view pointers are borrowed from the panel's shared members. They must
    // not be deleted or kept after the panel lets go of the views.
    ui::ScrollView* listScrollView() const { return m_listScrollView.get(); }
    ui::Label* errorLabel() const { return m_errorLabel.get(); }
    ui::Label* durationLabel() const { return m_durationLabel.get(); }
    // Handed out as the base type ui::Slider, although the member is an MNTSlider.
    ui::Slider* durationSlider() const { return m_durationSlider.get(); }
    ui::Label* durationValueLabel() const { return m_durationValueLabel.get(); }
    const std::vector<std::shared_ptr<MNTMenuButton>>& transitionButtons() const { return m_buttons; }
    double lastOverlayButtonXPosition() const { return m_lastX; }
    double previousLastOverlayButtonXPosition() const { return m_previousLastX; }

    void loadTransitionButtons();
    void menuButtonTappedWithTag(MNTMenuButton& button, int tag) override;
    void durationSliderValueChanged();
    void durationSliderTouchUp();
    void closeButtonTapped();
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    void showDuration(double seconds);
    // Weak, so a delegate that owns the panel does not form a cycle with it.
    std::weak_ptr<MNTTransitionSelectionViewDelegate> m_delegate;
    // A strong reference: the clip stays alive for as long as the panel holds it here.
    std::shared_ptr<MNTTransitionClip> m_transitionClip;
    std::vector<std::shared_ptr<MNTTransition>> m_transitions;
    std::shared_ptr<ui::Label> m_titleLabel, m_errorLabel, m_durationLabel, m_durationValueLabel;
    std::shared_ptr<MNTButton> m_closeButton;
    std::shared_ptr<ui::ScrollView> m_listScrollView;
    std::shared_ptr<MNTSlider> m_durationSlider;
    std::vector<std::shared_ptr<MNTMenuButton>> m_buttons;
    // Both positions start at 0, which is what their accessors return until a value is stored.
    double m_lastX { 0 };
    double m_previousLastX { 0 };
};
