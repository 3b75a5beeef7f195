/*
 * Shows the available transitions as a row of buttons with a duration slider below, and reports
 * choices to the delegate without changing the clip itself. setup builds the views and asks for
 * the list; setTransitionClip then sets the slider and rebuilds the row from what has been stored.
 * A button's tag is its index in both the transition list and the button list, which ties a tap to
 * its transition. The duration controls are governed twice, by alpha for whether a transition is
 * chosen and by hidden for whether a list exists.
 */
#include "panels/MNTTransitionSelectionView.hpp"

#include <algorithm>

#include "model/MNTContentManager.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "panels/MNTPanelControls.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "panels/MNTScrollAnimation.hpp"
#include "ui/Animation.hpp"
#include "ui/ImageView.hpp"
#include "ui/ScrollView.hpp"

using namespace mntpanels;

namespace {
// One source for all panels, made on first use. While it is empty, setup asks the content manager.
MNTTransitionSelectionView::TransitionsSource& source() {
    static MNTTransitionSelectionView::TransitionsSource s;
    return s;
}
}  // namespace

// Takes effect for panels made afterwards, because setup reads the source once. An empty function
// brings the content manager back.
void MNTTransitionSelectionView::setTransitionsSourceForTesting(TransitionsSource s) { source() = std::move(s); }

std::shared_ptr<MNTTransitionSelectionView> MNTTransitionSelectionView::init() { return ui::View::make<MNTTransitionSelectionView>(); }

void MNTTransitionSelectionView::setup() {
    MNTMenuToolView::setup();
    m_titleLabel = label(localized("TRANSITIONS"), 14, appColor(0), ui::TextAlignment::Center);
    addSubview(m_titleLabel);
    m_closeButton = makeDoneButton(appColor(1), weakAction(this, &MNTTransitionSelectionView::closeButtonTapped));
    m_closeButton->setTestId("transition.done");
    addSubview(m_closeButton);
    m_errorLabel = label(localized("Transitions can't be loaded, check your internet connection"), 15, appColor(0),
                         ui::TextAlignment::Center);
    m_errorLabel->setAdjustsFontSizeToFitWidth(true);
    // Hidden until loadTransitionButtons finds the list empty.
    m_errorLabel->setHidden(true);
    addSubview(m_errorLabel);
    m_listScrollView = ui::View::make<ui::ScrollView>();
    m_listScrollView->setTestId("transition.list");
    addSubview(m_listScrollView);
    m_durationLabel = label(localized("Duration"), 14, appColor(0), ui::TextAlignment::Left);
    // The three duration controls start transparent and not hidden, so that a tap on a transition
    // can fade them in.
    m_durationLabel->setAlpha(0);
    addSubview(m_durationLabel);
    m_durationSlider = ui::View::make<MNTSlider>();
    // Seconds, from 0.2 to 2; the slider's value goes to the delegate without conversion.
    m_durationSlider->setMinimumValue(0.2);
    m_durationSlider->setMaximumValue(2.0);
    m_durationSlider->setContinuous(true);
    m_durationSlider->setMinimumTrackTintColor(appColor(2));
    m_durationSlider->setMaximumTrackTintColor(appColor(1));
    m_durationSlider->setAlpha(0);
    m_durationSlider->setTestId("transition.duration");
    std::weak_ptr<ui::View> weak = weak_from_this();
    // Runs at every step of a drag and changes only the text; the delegate hears nothing yet.
    m_durationSlider->addTarget(ui::ControlEventValueChanged, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTTransitionSelectionView>(weak.lock()))
            self->durationSliderValueChanged();
    });
    // Tells the delegate once, when the finger lifts. Outside is included because a drag often
    // ends off the slider, and that value would otherwise go unreported.
    m_durationSlider->addTarget(ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTTransitionSelectionView>(weak.lock()))
            self->durationSliderTouchUp();
    });
    addSubview(m_durationSlider);
    m_durationValueLabel = label("", 14, appColor(0), ui::TextAlignment::Right);
    m_durationValueLabel->setAlpha(0);
    m_durationValueLabel->setTestId("transition.durationValue");
    addSubview(m_durationValueLabel);

    // The function pointer is wrapped so that both branches of the conditional have the same type.
    auto fetch = source() ? source() : TransitionsSource(&MNTContentManager::getTransitionsWithCompletionBlock);
    // Holds the panel weakly, since the answer may come after the panel has gone and is then
    // dropped. On an error the stored list stays as it was. The row itself is built from the list
    // by loadTransitionButtons.
    fetch([weak](std::vector<std::shared_ptr<MNTTransition>> list, std::optional<foundation::Error> error) {
        auto self = std::static_pointer_cast<MNTTransitionSelectionView>(weak.lock());
        if (self && !error)
            self->m_transitions = std::move(list);
    });
    setNeedsLayout();
}

void MNTTransitionSelectionView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width;
    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, 40));
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    m_listScrollView->setFrame(ui::Rect::make(0, 40, w, 90));
    // Covers the same area as the list, whose row is empty whenever this message is shown.
    m_errorLabel->setFrame(ui::Rect::make(0, 40, w, 70));
    m_durationLabel->setFrame(ui::Rect::make(10, 135, 60, 35));
    m_durationValueLabel->setFrame(ui::Rect::make(w - 70, 135, 60, 35));
    // In a panel 320 wide the slider is 165 wide and ends at 250, where the value label starts.
    // The lower bound of 0 covers panels narrower than 155.
    m_durationSlider->setFrame(ui::Rect::make(85, 135, std::max(0.0, w - 70 - 85), 35));
}

// The format itself is looked up as a translation, so every translation must keep exactly one
// floating-point placeholder. A value of 1.26 is shown as 1.3.
void MNTTransitionSelectionView::showDuration(double seconds) {
    m_durationValueLabel->setText(formatNumber(localized("%0.1f secs"), seconds));
}

// With a null clip the slider keeps its last value. The text is taken from the slider and not from
// the clip, so it shows the same number that later goes to the delegate.
void MNTTransitionSelectionView::setTransitionClip(const std::shared_ptr<MNTTransitionClip>& clip) {
    m_transitionClip = clip;
    if (clip)
        m_durationSlider->setValue(secondsOf(clip->duration()));
    showDuration(m_durationSlider->value());
    loadTransitionButtons();
}

void MNTTransitionSelectionView::loadTransitionButtons() {
    // Everything but picture views goes (the row keeps its own).
    auto subviews = m_listScrollView->subviews();
    // Walks a copy of the subview list, because removing a view changes the original.
    for (auto& v : subviews)
        if (!dynamic_cast<ui::ImageView*>(v.get()))
            v->removeFromSuperview();
    m_buttons.clear();

    std::shared_ptr<MNTTransition> current = m_transitionClip ? m_transitionClip->transition() : nullptr;
    // A clip without a transition and one whose transition is named "None" are treated alike: the
    // first entry of the list is marked as current and the duration controls are made transparent.
    const bool hasKind = current && current->name() != "None";
    if (!hasKind)
        current = m_transitions.empty() ? nullptr : m_transitions.front();
    const double controlsAlpha = hasKind ? 1 : 0;
    for (auto* v : { static_cast<ui::View*>(m_durationLabel.get()), static_cast<ui::View*>(m_durationSlider.get()),
                     static_cast<ui::View*>(m_durationValueLabel.get()) })
        v->setAlpha(controlsAlpha);

    // With nothing to show, the message replaces the row and the duration controls are hidden
    // outright, whatever their alpha. Returning here leaves the remembered row width untouched.
    if (m_transitions.empty()) {
        m_errorLabel->setHidden(false);
        m_durationLabel->setHidden(true);
        m_durationSlider->setHidden(true);
        m_durationValueLabel->setHidden(true);
        return;
    }
    // Without a clip this is false, so transitions that need two neighbouring clips are dimmed.
    const bool betweenTwo = m_transitionClip && m_transitionClip->placedBetweenTwoVideoClips();
    auto self = std::static_pointer_cast<MNTTransitionSelectionView>(shared());
    for (size_t i = 0; i < m_transitions.size(); ++i) {
        const auto& kind = m_transitions[i];
        auto b = MNTMenuButton::initWithImage(ui::imageNamed(kind->imageName()), { 70, 70 }, 5, localized(kind->name()), 2,
                                              ui::Color::clear());
        b->setFrame(ui::Rect::make(10 + 80.0 * i, 0, 70, 90));
        b->setTag(static_cast<int>(i));
        b->setTestId("transition.kind." + std::to_string(i));
        b->imageView()->setBackgroundColor(ui::rgba(0, 0, 0, 0.2));
        b->imageView()->setContentMode(ui::ContentMode::Center);
        // Compared by name, so the clip may hold a different object for the same transition than
        // the list does.
        const bool isCurrent = current && kind->name() == current->name();
        b->imageView()->setBorderColor(isCurrent ? appColor(2) : appColor(1));
        b->imageView()->setBorderWidth(isCurrent ? 2 : 1);
        // Dimmed only: the button keeps its delegate, and a tap on it is still reported.
        if (kind->needsToBeBetweenTwoVideoClips() && !betweenTwo)
            b->setAlpha(0.4);
        b->setDelegate(self);
        m_listScrollView->addSubview(b);
        m_buttons.push_back(b);
        // After the loop this is the right edge of the last button. Four buttons end at 10 + 240 +
        // 70 = 320, which makes the content 335 wide.
        m_lastX = b->frame().maxX();
    }
    m_listScrollView->setContentSize({ m_lastX + 15, 90 });
    // Scrolls only when the row has grown since the last load. If it ended at 320 before and now
    // ends at 480, the offset moves to 320 and brings the new buttons into view; reloading the
    // same list leaves the offset alone.
    if (m_previousLastX < m_lastX)
        MNTScrollAnimation::animateOffset(m_listScrollView, { m_previousLastX, 0 }, 0.5);
    // Must follow the comparison above, which would otherwise never find a longer row.
    m_previousLastX = m_lastX;
    // Undoes what an earlier load with an empty list did to the message and the duration controls.
    m_errorLabel->setHidden(true);
    m_durationLabel->setHidden(false);
    m_durationSlider->setHidden(false);
    m_durationValueLabel->setHidden(false);
    layoutIfNeeded();
}

void MNTTransitionSelectionView::menuButtonTappedWithTag(MNTMenuButton&, int tag) {
    // The tag is used as an index below, so one outside the list is ignored.
    if (tag < 0 || static_cast<size_t>(tag) >= m_transitions.size())
        return;
    // The first entry is the one that stands for no transition in the row, so choosing it does not
    // fade the duration controls in.
    if (tag > 0) {
        ui::Animator::animate(0.3, [this] {
            m_durationLabel->setAlpha(1);
            m_durationSlider->setAlpha(1);
            m_durationValueLabel->setAlpha(1);
        });
    }
    const auto& kind = m_transitions[static_cast<size_t>(tag)];
    const bool betweenTwo = m_transitionClip && m_transitionClip->placedBetweenTwoVideoClips();
    // The mark moves only to a transition this place can take. Otherwise the old mark stays, yet
    // the delegate is still told of the tap and can respond to it.
    if (!kind->needsToBeBetweenTwoVideoClips() || betweenTwo) {
        // Clearing every button first means the previous choice need not be known and only one
        // mark remains.
        for (auto& b : m_buttons) {
            b->imageView()->setBorderColor(appColor(1));
            b->imageView()->setBorderWidth(1);
        }
        m_buttons[static_cast<size_t>(tag)]->imageView()->setBorderColor(appColor(2));
        m_buttons[static_cast<size_t>(tag)]->imageView()->setBorderWidth(2);
    }
    // Sends the slider's current value along with the choice, so the delegate has both without
    // asking back.
    if (auto d = delegate())
        d->transitionSelectionViewSelectedTransitionDuration(*this, kind, m_durationSlider->value());
}

void MNTTransitionSelectionView::durationSliderValueChanged() { showDuration(m_durationSlider->value()); }

// Reports the final value of a drag; the transition is not passed, because it has not changed.
void MNTTransitionSelectionView::durationSliderTouchUp() {
    if (auto d = delegate())
        d->transitionSelectionViewChangedDuration(*this, m_durationSlider->value());
}

// The panel does not remove itself; without a delegate DONE has no effect.
void MNTTransitionSelectionView::closeButtonTapped() {
    if (auto d = delegate())
        d->transitionSelectionViewClosed(*this);
}
