/*
 * Builds the animation controls once in setup; after that it moves values between them and the
 * clip. The selected state of the ANIMATE IN button is the mode flag: setClip resets it, a mode
 * tap changes it and reloads the slider, the value text and the highlight, and later edits read it
 * to decide which half of the clip to write. Without a clip the controls still respond, but
 * nothing is written.
 */
#include "panels/MNTClipAnimationSettingsView.hpp"

#include "model/MNTClipAnimationType.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTElementClip.hpp"
#include "panels/MNTPanelControls.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "ui/ScrollView.hpp"

using namespace mntpanels;
using foundation::Time;

namespace {
// The highlight is not stored anywhere else: isTypeHighlighted compares a button's image
// background with this colour, so painting and testing must share it.
const ui::Color& onColor() {
    static const ui::Color c = appColor(2);
    return c;
}
ui::Color offColor() { return ui::withAlpha(appColor(1), 0.5); }
}  // namespace

std::shared_ptr<MNTClipAnimationSettingsView> MNTClipAnimationSettingsView::init() {
    return ui::View::make<MNTClipAnimationSettingsView>();
}

void MNTClipAnimationSettingsView::setup() {
    MNTMenuToolView::setup();
    // The handlers live in controls this panel owns, so a strong pointer captured there would keep
    // the panel alive for ever. Each handler locks the weak one and does nothing once the panel is
    // gone.
    std::weak_ptr<ui::View> weak = weak_from_this();
    auto modeButton = [&](const char* title, const char* id) {
        auto b = makeToolButton(title, 0, appColor(1), appFont(14), MNTButton::ContentAlignment::Left);
        b->setTitleColor(appColor(2), ui::ControlStateSelected);
        b->setTestId(id);
        b->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::static_pointer_cast<MNTClipAnimationSettingsView>(weak.lock()))
                self->animateModeButtonTapped(static_cast<MNTButton&>(c));
        });
        addSubview(b);
        return b;
    };
    m_animateInButton = modeButton("ANIMATE IN", "animation.in");
    m_animateOutButton = modeButton("ANIMATE OUT", "animation.out");
    // One mode must be selected from the start, because editingIn reads this button even before a
    // clip is set.
    m_animateInButton->setSelected(true);

    m_closeButton = makeDoneButton(appColor(1), weakAction(this, &MNTClipAnimationSettingsView::closeButtonTapped));
    m_closeButton->setTestId("animation.done");
    addSubview(m_closeButton);

    m_strip = ui::View::make<ui::ScrollView>();
    m_strip->setClipsToBounds(true);
    m_strip->setTestId("animation.strip");
    addSubview(m_strip);
    m_types = MNTContentManager::getClipAnimationTypes();
    auto self = std::static_pointer_cast<MNTClipAnimationSettingsView>(shared());
    for (size_t i = 0; i < m_types.size(); ++i) {
        const auto& type = m_types[i];
        // A kind without an image name gets a null image and no lookup is made.
        ui::Image image = type->imageName().empty() ? nullptr : ui::imageNamed(type->imageName());
        auto b = MNTMenuButton::initWithImage(image, { 54, 54 }, 5, localized(type->name()), 5, offColor());
        b->setTextFont(appFont(12));
        // The tag holds the kind's code, which the highlight methods match against.
        b->setTag(type->animation());
        b->setCornerRadius(5);
        b->setDelegate(self);
        b->setTestId("animation.kind." + std::to_string(type->animation()));
        // Buttons are 55 wide with gaps of 10, so button 2 runs from 140 to 195. The content size
        // below adds the same gap at the end: three kinds give 205.
        b->setFrame(ui::Rect::make(10 + 65.0 * i, 2.5, 55, 80));
        m_strip->addSubview(b);
        m_typeButtons.push_back(b);
    }
    m_strip->setContentSize({ 10 + 65.0 * m_types.size(), 85 });
    // Code 0 is highlighted until setClip puts the clip's own code in its place.
    selectAnimationTypeButtonWithType(0);

    m_durationLabel = label(localized("DURATION"), 14, appColor(0), ui::TextAlignment::Left);
    addSubview(m_durationLabel);
    m_valueLabel = label("", 14, appColor(0), ui::TextAlignment::Right);
    m_valueLabel->setAdjustsFontSizeToFitWidth(true);
    m_valueLabel->setTestId("animation.value");
    addSubview(m_valueLabel);
    m_slider = ui::View::make<ui::Slider>();
    m_slider->setTestId("animation.slider");
    m_slider->addTarget(ui::ControlEventValueChanged, [weak](ui::Control&) {
        if (auto s = std::static_pointer_cast<MNTClipAnimationSettingsView>(weak.lock()))
            s->animationDurationSliderValueChanged();
    });
    addSubview(m_slider);
    setNeedsLayout();
}

void MNTClipAnimationSettingsView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width;
    // Measured first because the second mode button starts where this one ends.
    const double inWidth = m_animateInButton->textWidth() + 14;
    m_animateInButton->setFrame(ui::Rect::make(8, 0, inWidth, 40));
    m_animateOutButton->setFrame(ui::Rect::make(8 + inWidth, 0, m_animateOutButton->textWidth() + 14, 40));
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    m_strip->setFrame(ui::Rect::make(0, 40, w, 85));
    m_durationLabel->setFrame(ui::Rect::make(10, 130, 70, 40));
    m_valueLabel->setFrame(ui::Rect::make(w - 60, 130, 50, 40));
    // The slider fills the space between the caption, which ends at 80, and the value text, which
    // starts at w - 60. A width of 320 leaves 180; below 140 the width stays at zero instead of
    // going negative.
    m_slider->setFrame(ui::Rect::make(80, 130, std::max(0.0, w - 60 - 80), 40));
}

// The first button with this tag decides the answer; a code that no button carries gives false.
bool MNTClipAnimationSettingsView::isTypeHighlighted(int code) const {
    for (auto& b : m_typeButtons)
        if (b->tag() == code)
            return b->imageView()->backgroundColor() == onColor();
    return false;
}

// Repaints the whole strip, so the previous choice is cleared in the same pass. A code that no
// button carries leaves nothing highlighted.
void MNTClipAnimationSettingsView::selectAnimationTypeButtonWithType(int code) {
    for (auto& b : m_typeButtons)
        b->setImageBackgroundColor(b->tag() == code ? onColor() : offColor());
}

void MNTClipAnimationSettingsView::showDuration(double seconds) { m_valueLabel->setText(formatNumber(localized("%0.1f secs"), seconds)); }

void MNTClipAnimationSettingsView::setClip(const std::shared_ptr<MNTElementClip>& clip) {
    m_clip = clip;
    m_animateInButton->setSelected(true);
    m_animateOutButton->setSelected(false);
    // A null clip resets the mode only; the slider, the value text and the highlight keep what
    // they last showed.
    if (!clip)
        return;
    m_slider->setMinimumValue(0);
    // Each animation may take at most half the clip, so the way in and the way out cannot overlap:
    // a 4 second clip allows 2 seconds for each. The range is set before the value, so that the
    // previous clip's limit plays no part.
    m_slider->setMaximumValue(secondsOf(clip->duration()) / 2);
    m_slider->setValue(secondsOf(clip->animateInDuration()));
    showDuration(secondsOf(clip->animateInDuration()));
    selectAnimationTypeButtonWithType(clip->animateInType());
}

void MNTClipAnimationSettingsView::animateModeButtonTapped(MNTButton& button) {
    // The button is recognised by its address, so any button other than ANIMATE IN selects the way
    // out.
    const bool in = &button == m_animateInButton.get();
    m_animateInButton->setSelected(in);
    m_animateOutButton->setSelected(!in);
    if (!m_clip)
        return;
    // Only the values are reloaded here. The slider's maximum stays, since both ways share the
    // same limit of half the clip.
    const Time duration = in ? m_clip->animateInDuration() : m_clip->animateOutDuration();
    m_slider->setValue(secondsOf(duration));
    showDuration(secondsOf(duration));
    selectAnimationTypeButtonWithType(in ? m_clip->animateInType() : m_clip->animateOutType());
}

void MNTClipAnimationSettingsView::animationDurationSliderValueChanged() {
    if (!m_clip)
        return;
    // The slider's value is single precision.
    const float value = static_cast<float>(m_slider->value());
    // The cast drops the fraction of a 600th: 1.2345 seconds becomes 740 / 600, about 1.2333.
    const Time duration = Time::make(static_cast<int64_t>(value * 600.0f), 600);
    if (editingIn())
        m_clip->setAnimateInDuration(duration);
    else
        m_clip->setAnimateOutDuration(duration);
    // Read back from the clip, so the text shows the duration the clip really holds and not the
    // slider's raw position.
    showDuration(secondsOf(editingIn() ? m_clip->animateInDuration() : m_clip->animateOutDuration()));
}

void MNTClipAnimationSettingsView::menuButtonTappedWithTag(MNTMenuButton&, int tag) {
    // The highlight follows the tap even when there is no clip to change.
    selectAnimationTypeButtonWithType(tag);
    if (tag < 0 || static_cast<size_t>(tag) >= m_types.size() || !m_clip)
        return;
    const int32_t code = m_types[static_cast<size_t>(tag)]->animation();
    if (editingIn())
        m_clip->setAnimateInType(code);
    else
        m_clip->setAnimateOutType(code);
    // Told after the write, so the delegate finds the new kind already in the clip.
    if (auto d = delegate())
        d->clipAnimationSettingsViewUpdatedClip(*this, m_clip);
}

// Nothing is committed here, because edits go into the clip as they are made. The clip passed on
// may be null.
void MNTClipAnimationSettingsView::closeButtonTapped() {
    if (auto d = delegate())
        d->clipAnimationSettingsViewAppliedWithClip(*this, m_clip);
}
