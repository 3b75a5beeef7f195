/*
 * Connects the volume slider and a row of buttons to one music clip. Building, placing and filling
 * are separate steps: setup() creates the views, layoutSubviews() sizes them to the panel, and
 * setClip() loads the clip's values. Slider moves go straight into the held clip, while button
 * taps only travel on to the weakly held delegate and change nothing here. The value label is
 * updated after each layout, clip load and slider move, because it depends on both the slider's
 * value and its place.
 */
#include "panels/MNTMusicClipSettingsView.hpp"

#include <algorithm>

#include "editor/MNTSlider.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/NRVUtilities.hpp"
#include "panels/MNTPanelControls.hpp"
#include "panels/MNTPanelStyle.hpp"

using namespace mntpanels;

void MNTMusicClipSettingsView::setup() {
    MNTMenuToolView::setup();
    m_titleLabel = label(localized("MUSIC"), 14, appColor(0), ui::TextAlignment::Center);
    m_titleLabel->setTestId("music.title");
    addSubview(m_titleLabel);
    m_closeButton = makeDoneButton(appColor(1), weakAction(this, &MNTMusicClipSettingsView::closeButtonTapped));
    m_closeButton->setTestId("music.done");
    addSubview(m_closeButton);

    m_volumeSlider = ui::View::make<ui::Slider>();
    m_volumeSlider->setMinimumValue(0);
    m_volumeSlider->setMaximumValue(1);
    m_volumeSlider->setValue(1);
    m_volumeSlider->setContinuous(true);
    m_volumeSlider->setMinimumTrackTintColor(appColor(2));
    m_volumeSlider->setMaximumTrackTintColor(appColor(1));
    m_volumeSlider->setTestId("music.slider");
    // The panel owns the slider and the slider owns this callback, so a strong capture would form
    // a cycle that keeps both alive. The weak pointer also makes a late event do nothing once the
    // panel is gone.
    m_volumeSlider->addTarget(ui::ControlEventValueChanged, [weak = weak_from_this()](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTMusicClipSettingsView>(weak.lock()))
            self->volumeSliderValueChanged();
    });
    addSubview(m_volumeSlider);
    m_valueLabel = label("", 25, appColor(1), ui::TextAlignment::Center);
    m_valueLabel->setBounds(ui::Rect::make(0, 0, 45, 35));
    m_valueLabel->setAdjustsFontSizeToFitWidth(true);
    m_valueLabel->setMinimumScaleFactor(0.5);
    m_valueLabel->setTestId("music.value");
    addSubview(m_valueLabel);

    m_toolsMenuView = ui::View::make();
    m_toolsMenuView->setBackgroundColor(ui::rgba(0, 0, 0, 0.25));
    addSubview(m_toolsMenuView);
    // The tag given here is the index that menuButtonTapped() reports, so 1 (volume) and 2 (trim
    // and fade) must stay in step with the delegate.
    auto tool = [&](const std::string& title, int tag, const ui::Color& color, double size, const char* id) {
        auto b = makeToolButton(title, tag, color, appFont(size), MNTButton::ContentAlignment::Left);
        b->setTestId(id);
        b->addTarget(ui::ControlEventTouchUpInside, [weak = weak_from_this()](ui::Control& c) {
            if (auto self = std::static_pointer_cast<MNTMusicClipSettingsView>(weak.lock()))
                self->menuButtonTapped(static_cast<MNTButton&>(c));
        });
        m_toolsMenuView->addSubview(b);
        return b;
    };
    m_volumeToolButton = tool("VOLUME", 1, appColor(2), 14, "music.tool.volume");
    m_volumeToolButton->setContentEdgeInsets({ 0, 10, 0, 0 });
    m_trimToolButton = tool("TRIM & FADE", 2, appColor(1), 12, "music.tool.trim");
    m_trimToolButton->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    m_trimToolButton->titleLabel()->setMinimumScaleFactor(0.5);
    m_removeButton = makeRemoveButton(weakAction(this, &MNTMusicClipSettingsView::removeButtonTapped));
    m_removeButton->setTestId("music.remove");
    m_toolsMenuView->addSubview(m_removeButton);
    setNeedsLayout();
}

void MNTMusicClipSettingsView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width, h = bounds().size.height;
    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, 40));
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    // Clamped because the panel may be laid out while still narrow: a width of 320 gives a slider
    // of 280, and a width of 0 gives 0 instead of -40.
    m_volumeSlider->setFrame(ui::Rect::make(20, 65, std::max(0.0, w - 40), 50));
    m_toolsMenuView->setFrame(ui::Rect::make(0, 130, w, std::max(0.0, h - 130)));
    m_volumeToolButton->setFrame(ui::Rect::make(0, 0, 65, 40));
    m_trimToolButton->setFrame(ui::Rect::make(73, 0, 70, 40));
    m_removeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    // Runs after the slider has its frame, since the label follows the thumb.
    updateSliderValueLabel(*m_valueLabel, *m_volumeSlider);
}

// A null clip only clears the held pointer; the controls keep their last values, and later slider
// moves change the label alone.
void MNTMusicClipSettingsView::setClip(const std::shared_ptr<MNTMusicClip>& clip) {
    m_clip = clip;
    if (!clip)
        return;
    // Pending layout is done first so that the label is placed against the slider's current frame.
    layoutIfNeeded();
    m_volumeSlider->setValue(clip->volume());
    // The time shown is the length of the trimmed part, not of the whole song. This class builds
    // the title only here, so a new trim range appears after the next setClip().
    m_titleLabel->setText(localized("MUSIC") + " - " + titleName(clip->name()) + " (" +
                          stringFromCMTime(clip->trimTimeRange().duration, false) + ")");
    updateSliderValueLabel(*m_valueLabel, *m_volumeSlider);
}

void MNTMusicClipSettingsView::volumeSliderValueChanged() {
    if (m_clip)
        m_clip->setVolume(m_volumeSlider->value());
    updateSliderValueLabel(*m_valueLabel, *m_volumeSlider);
}

void MNTMusicClipSettingsView::menuButtonTapped(MNTButton& button) {
    if (auto d = delegate())
        d->musicClipSettingsViewTappedButtonAtIndex(*this, button.tag());
}

// The panel keeps its clip; taking it out of the project is left to the delegate.
void MNTMusicClipSettingsView::removeButtonTapped() {
    if (auto d = delegate())
        d->musicClipSettingsViewRemovedClip(*this, m_clip);
}

// There is nothing to save at this point, as each slider move has already reached the clip.
void MNTMusicClipSettingsView::closeButtonTapped() {
    if (auto d = delegate())
        d->musicClipSettingsViewAppliedWithClip(*this, m_clip);
}
