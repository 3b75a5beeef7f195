/*
 * Two panels edit a video-effect clip in place, one its exposure and the other its volume. In
 * each, setup() builds the controls, setClip() copies the clip's value into them, and a slider
 * movement writes the new value back to the clip. The exposure panel also tells its delegate about
 * the change, while the volume panel's delegate hears only of closing. Delegates are held weakly
 * and checked before a call, so a panel without one still works.
 */
#include "panels/MNTVideoFXClipSettingsView.hpp"

#include <algorithm>

#include "model/MNTVideoEffectClip.hpp"
#include "panels/MNTPanelControls.hpp"
#include "panels/MNTPanelStyle.hpp"

using namespace mntpanels;

std::shared_ptr<MNTVideoFXClipSettingsView> MNTVideoFXClipSettingsView::init() { return ui::View::make<MNTVideoFXClipSettingsView>(); }

// The cast to int drops the fraction toward zero, so 0.256 shows 25 and -0.256 shows -25. The
// product is taken in float: 0.29 rounds to 29 there, while in double it is 28.999999999999996 and
// would show 28.
std::string MNTVideoFXClipSettingsView::exposureText(double value) {
    return formatInteger("%d", static_cast<int>(static_cast<float>(value) * 100.0f));
}

void MNTVideoFXClipSettingsView::setup() {
    MNTMenuToolView::setup();
    m_titleLabel = label(localized("VIDEO FX SETTINGS"), 14, appColor(0), ui::TextAlignment::Center);
    m_titleLabel->setTestId("vfx.title");
    addSubview(m_titleLabel);
    m_closeButton = makeDoneButton(ui::Color::white(), weakAction(this, &MNTVideoFXClipSettingsView::closeButtonTapped));
    m_closeButton->setTestId("vfx.done");
    addSubview(m_closeButton);
    m_exposureLabel = label(localized("EXPOSURE"), 14, appColor(0), ui::TextAlignment::Left);
    m_exposureLabel->setAdjustsFontSizeToFitWidth(true);
    addSubview(m_exposureLabel);
    m_exposureSlider = ui::View::make<ui::Slider>();
    // With these limits the value label runs from -50 to 50.
    m_exposureSlider->setMinimumValue(-0.5);
    m_exposureSlider->setMaximumValue(0.5);
    m_exposureSlider->setTestId("vfx.exposure");
    // The panel owns the slider and the slider owns this callback, so a strong pointer here would
    // keep the panel alive for good. Once the panel is gone the lock gives null and the event is
    // dropped.
    std::weak_ptr<ui::View> weak = weak_from_this();
    m_exposureSlider->addTarget(ui::ControlEventValueChanged, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTVideoFXClipSettingsView>(weak.lock()))
            self->exposureSliderValueChanged();
    });
    addSubview(m_exposureSlider);
    m_exposureValueLabel = label(exposureText(0), 14, appColor(0), ui::TextAlignment::Right);
    m_exposureValueLabel->setTestId("vfx.exposureValue");
    addSubview(m_exposureValueLabel);

    m_toolsMenuView = ui::View::make();
    m_toolsMenuView->setBackgroundColor(ui::rgba(0, 0, 0, 0.25));
    addSubview(m_toolsMenuView);
    // Builds a tool whose tap ends in menuButtonTapped(), which forwards the tag. The inner
    // handler copies weak because it outlives setup(); the outer lambda's captures by reference do
    // not.
    auto tool = [&](const char* title, int tag, int colour, const char* id) {
        auto b = makeToolButton(title, tag, appColor(colour), appFont(14), MNTButton::ContentAlignment::Left);
        b->setTestId(id);
        b->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::static_pointer_cast<MNTVideoFXClipSettingsView>(weak.lock()))
                self->menuButtonTapped(static_cast<MNTButton&>(c));
        });
        m_toolsMenuView->addSubview(b);
        return b;
    };
    m_propertiesToolButton = tool("SETTINGS", 1, 2, "vfx.settings");
    m_propertiesToolButton->setContentEdgeInsets({ 0, 10, 0, 0 });
    m_soundToolButton = tool("VOLUME", 2, 1, "vfx.volume");
    // Has its own action instead of a tag, so removal reaches the delegate with the clip and not
    // as a button index.
    m_removeButton = makeRemoveButton(weakAction(this, &MNTVideoFXClipSettingsView::removeButtonTapped));
    m_removeButton->setTestId("vfx.remove");
    m_toolsMenuView->addSubview(m_removeButton);
    setNeedsLayout();
}

void MNTVideoFXClipSettingsView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width, h = bounds().size.height;
    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, 40));
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    m_exposureLabel->setFrame(ui::Rect::make(10, 40, 60, 90));
    m_exposureValueLabel->setFrame(ui::Rect::make(w - 55, 40, 45, 90));
    // Fills the space between the label, which ends at 70, and the value label at w - 55. A width
    // of 375 gives 240; below 135 the result is held at zero instead of turning negative.
    m_exposureSlider->setFrame(ui::Rect::make(80, 40, std::max(0.0, w - 55 - 80), 90));
    m_toolsMenuView->setFrame(ui::Rect::make(0, 131, w, std::max(0.0, h - 131)));
    // Tool widths follow their text, so VOLUME is placed from the width of SETTINGS: a text of 60
    // gives a button of 74, and VOLUME starts at 84.
    const double settingsWidth = m_propertiesToolButton->textWidth() + 14;
    m_propertiesToolButton->setFrame(ui::Rect::make(0, 0, settingsWidth, 40));
    m_soundToolButton->setFrame(ui::Rect::make(settingsWidth + 10, 0, m_soundToolButton->textWidth() + 14, 40));
    m_removeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
}

// A null clip is stored too, which stops later slider moves from changing the former clip, but the
// controls go on showing the former values.
void MNTVideoFXClipSettingsView::setClip(const std::shared_ptr<MNTVideoEffectClip>& clip) {
    m_clip = clip;
    if (!clip)
        return;
    m_exposureSlider->setValue(clip->exposure());
    m_exposureValueLabel->setText(exposureText(clip->exposure()));
    m_titleLabel->setText("VFX - " + titleName(clip->name()));
}

void MNTVideoFXClipSettingsView::exposureSliderValueChanged() {
    const double value = m_exposureSlider->value();
    m_exposureValueLabel->setText(exposureText(value));
    if (!m_clip)
        return;
    // The clip is changed before the delegate is told, so a delegate that reads the clip already
    // finds the new exposure.
    m_clip->setExposure(value);
    if (auto d = delegate())
        d->videoFXClipSettingsViewUpdatedClip(*this, m_clip);
}

void MNTVideoFXClipSettingsView::menuButtonTapped(MNTButton& button) {
    if (auto d = delegate())
        d->videoFXClipSettingsViewTappedButtonAtIndex(*this, button.tag());
}

// The panel only asks for the removal: it keeps its own reference, and passes m_clip as it stands,
// null if no clip is set.
void MNTVideoFXClipSettingsView::removeButtonTapped() {
    if (auto d = delegate())
        d->videoFXClipSettingsViewRemovedClip(*this, m_clip);
}

void MNTVideoFXClipSettingsView::closeButtonTapped() {
    if (auto d = delegate())
        d->videoFXClipSettingsViewClosed(*this);
}

// Effect volume -----------------------------------------------------------------------------------

std::shared_ptr<MNTSoundVolumeSettingsView> MNTSoundVolumeSettingsView::init() { return ui::View::make<MNTSoundVolumeSettingsView>(); }

void MNTSoundVolumeSettingsView::setup() {
    MNTMenuToolView::setup();
    m_titleLabel = label(localized("FX VOLUME"), 14, appColor(0), ui::TextAlignment::Center);
    addSubview(m_titleLabel);
    m_closeButton = makeDoneButton(ui::Color::white(), weakAction(this, &MNTSoundVolumeSettingsView::closeButtonTapped));
    m_closeButton->setTestId("fxVolume.done");
    addSubview(m_closeButton);
    m_volumeSlider = ui::View::make<ui::Slider>();
    m_volumeSlider->setMinimumValue(0);
    m_volumeSlider->setMaximumValue(1);
    m_volumeSlider->setValue(1);
    m_volumeSlider->setContinuous(true);
    m_volumeSlider->setMinimumTrackTintColor(appColor(2));
    m_volumeSlider->setMaximumTrackTintColor(appColor(1));
    m_volumeSlider->setTestId("fxVolume.slider");
    std::weak_ptr<ui::View> weak = weak_from_this();
    m_volumeSlider->addTarget(ui::ControlEventValueChanged, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTSoundVolumeSettingsView>(weak.lock()))
            self->volumeSliderValueChanged();
    });
    addSubview(m_volumeSlider);
    // Stays empty until setClip() with a clip, or a slider movement, fills it in.
    m_valueLabel = label("", 30, appColor(1), ui::TextAlignment::Center);
    m_valueLabel->setBounds(ui::Rect::make(0, 0, 40, 35));
    m_valueLabel->setTestId("fxVolume.value");
    addSubview(m_valueLabel);
    setNeedsLayout();
}

void MNTSoundVolumeSettingsView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width;
    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, 40));
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    m_volumeSlider->setFrame(ui::Rect::make(20, 65, std::max(0.0, w - 40), 50));
}

void MNTSoundVolumeSettingsView::setClip(const std::shared_ptr<MNTVideoEffectClip>& clip) {
    m_clip = clip;
    if (!clip)
        return;
    // Any pending layout is done first, so that the slider passed to updateSliderValueLabel()
    // below already has its frame.
    layoutIfNeeded();
    m_volumeSlider->setValue(clip->volume());
    updateSliderValueLabel(*m_valueLabel, *m_volumeSlider);
}

// The value label follows the slider even without a clip. With one, the volume is written straight
// to it and no delegate call follows.
void MNTSoundVolumeSettingsView::volumeSliderValueChanged() {
    if (m_clip)
        m_clip->setVolume(m_volumeSlider->value());
    updateSliderValueLabel(*m_valueLabel, *m_volumeSlider);
}

void MNTSoundVolumeSettingsView::closeButtonTapped() {
    if (auto d = delegate())
        d->soundVolumeSettingsViewClosed(*this);
}
