/*
 * Builds the text colour controls and carries their edits into the clip. setup lays out one swatch
 * per palette colour and gives it the colour's index as its tag, by which colorButtonTapped finds
 * the colour again. A swatch tap or a slider move writes to the clip first and tells the delegate
 * second, so the delegate sees the clip already changed. The custom colour button and DONE write
 * nothing themselves; they only call the delegate.
 */
#include "panels/MNTColorSelectionView.hpp"

#include <algorithm>

#include "model/MNTContentManager.hpp"
#include "model/MNTTextClip.hpp"
#include "panels/MNTPanelControls.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "ui/ScrollView.hpp"

using namespace mntpanels;

// Shows whole percents only: 0.256 becomes 25.6 and is shown as 26 %. The doubled percent sign in
// the format prints a single one.
std::string MNTColorSelectionView::opacityText(double value) { return formatNumber(localized("%0.f %%"), value * 100); }

void MNTColorSelectionView::setup() {
    MNTMenuToolView::setup();
    m_colorsArray = MNTContentManager::getColors();

    m_titleLabel = label(localized("CHOOSE COLOR"), 14, appColor(0), ui::TextAlignment::Center);
    addSubview(m_titleLabel);
    m_closeButton = makeDoneButton(appColor(1), weakAction(this, &MNTColorSelectionView::closeButtonTapped));
    m_closeButton->setTestId("colour.done");
    addSubview(m_closeButton);
    m_opacityLabel = label(localized("OPACITY"), 14, appColor(0), ui::TextAlignment::Left);
    addSubview(m_opacityLabel);
    m_opacitySlider = ui::View::make<MNTSlider>();
    // The slider uses the clip's own opacity scale, 0 to 1, so values pass both ways without
    // conversion; only the text multiplies by 100.
    m_opacitySlider->setMinimumValue(0);
    m_opacitySlider->setMaximumValue(1);
    m_opacitySlider->setValue(1);
    m_opacitySlider->setContinuous(true);
    m_opacitySlider->setMinimumTrackTintColor(appColor(2));
    m_opacitySlider->setMaximumTrackTintColor(appColor(1));
    m_opacitySlider->setTestId("colour.opacity");
    // A weak pointer, because the controls belong to the panel and keep these handlers; a strong
    // one would form a cycle.
    std::weak_ptr<ui::View> weak = weak_from_this();
    m_opacitySlider->addTarget(ui::ControlEventValueChanged, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTColorSelectionView>(weak.lock()))
            self->opacitySliderValueChanged();
    });
    addSubview(m_opacitySlider);
    m_opacityValueLabel = label("", 14, appColor(0), ui::TextAlignment::Right);
    m_opacityValueLabel->setTestId("colour.opacityValue");
    addSubview(m_opacityValueLabel);

    m_customColorPickerButton = ui::View::make<ui::Button>();
    m_customColorPickerButton->setBackgroundImage(ui::imageNamed("CustomColorIcon"));
    m_customColorPickerButton->setTestId("colour.custom");
    m_customColorPickerButton->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTColorSelectionView>(weak.lock()))
            self->customColorPickerButtonTapped();
    });
    addSubview(m_customColorPickerButton);

    m_colorsScrollView = ui::View::make<ui::ScrollView>();
    m_colorsScrollView->setShowsHorizontalScrollIndicator(false);
    m_colorsScrollView->setShowsVerticalScrollIndicator(false);
    // With clipping off, swatches scrolled past the edge of this view are still drawn.
    m_colorsScrollView->setClipsToBounds(false);
    m_colorsScrollView->setTestId("colour.swatches");
    addSubview(m_colorsScrollView);
    for (size_t i = 0; i < m_colorsArray.size(); ++i) {
        // Swatches touch with no gap: swatch 3 covers 120 to 160, and ten colours make a content
        // width of 400.
        auto swatch = ui::View::make<ui::Button>(ui::Rect::make(i * kSwatchSize, 0, kSwatchSize, kSwatchSize));
        swatch->setBackgroundColor(m_colorsArray[i]);
        // The tag indexes m_colorsArray, so the array must keep its order once the swatches exist.
        swatch->setTag(static_cast<int>(i));
        swatch->setTestId("colour.swatch." + std::to_string(i));
        swatch->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::static_pointer_cast<MNTColorSelectionView>(weak.lock()))
                self->colorButtonTapped(c);
        });
        m_colorsScrollView->addSubview(swatch);
    }
    m_colorsScrollView->setContentSize({ m_colorsArray.size() * kSwatchSize, kSwatchSize });
    setNeedsLayout();
}

void MNTColorSelectionView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width;
    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, 40));
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    m_opacityLabel->setFrame(ui::Rect::make(10, 40, 60, 30));
    m_opacityValueLabel->setFrame(ui::Rect::make(w - 10 - 45, 40, 45, 30));
    const double sliderX = 10 + 60 + 15;
    // The slider starts at 85 and ends where the value text begins, 55 from the right edge. A
    // width of 320 leaves 180, and a panel too narrow for it gets zero.
    m_opacitySlider->setFrame(ui::Rect::make(sliderX, 40, std::max(0.0, w - 10 - 45 - sliderX), 30));
    const double rowY = 40 + 30 + 15;
    m_customColorPickerButton->setFrame(ui::Rect::make(0, rowY, kSwatchSize, kSwatchSize));
    // The swatch strip starts right after the custom colour button, which takes up one swatch
    // width and does not scroll.
    m_colorsScrollView->setFrame(ui::Rect::make(kSwatchSize, rowY, std::max(0.0, w - kSwatchSize), kSwatchSize));
}

void MNTColorSelectionView::setClip(const std::shared_ptr<MNTTextClip>& clip) {
    m_clip = clip;
    // Without a clip the slider keeps its last position. The text is refreshed in either case,
    // since it is created empty.
    if (clip)
        m_opacitySlider->setValue(clip->opacity());
    showOpacityValue();
}

void MNTColorSelectionView::showOpacityValue() { m_opacityValueLabel->setText(opacityText(m_opacitySlider->value())); }

void MNTColorSelectionView::opacitySliderValueChanged() {
    // The text follows the slider even when there is no clip to write to.
    showOpacityValue();
    if (!m_clip)
        return;
    m_clip->setOpacity(m_opacitySlider->value());
    // The reported opacity is read back from the clip, so the delegate gets the value the clip
    // holds.
    if (auto d = delegate())
        d->colorSelectionViewChangedOpacityOfClip(*this, m_clip->opacity(), m_clip);
}

void MNTColorSelectionView::colorButtonTapped(ui::Control& swatch) {
    const int tag = swatch.tag();
    // A tag outside the palette is ignored, as is a tap without a clip; neither reaches the
    // delegate.
    if (!m_clip || tag < 0 || static_cast<size_t>(tag) >= m_colorsArray.size())
        return;
    m_clip->setTextColor(m_colorsArray[static_cast<size_t>(tag)]);
    if (auto d = delegate())
        d->colorSelectionViewUpdatedClip(*this, m_clip);
}

// Works without a clip as well, since only the panel is passed on.
void MNTColorSelectionView::customColorPickerButtonTapped() {
    if (auto d = delegate())
        d->colorSelectionViewShowCustomColorPickerView(*this);
}

void MNTColorSelectionView::closeButtonTapped() {
    // The clip may be null if none was set, so the delegate has to allow for that.
    if (auto d = delegate())
        d->colorSelectionViewAppliedWithClip(*this, m_clip);
}
