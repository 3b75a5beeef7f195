/*
 * Connects the colour picker to the panel's delegate. setColor starts a showing, a pick replaces
 * the remembered colour and is reported at once, and DONE reports whatever is remembered. The
 * remembered colour is kept apart from the picker's input colour, because the picker always shows
 * some colour while the remembered one may be none.
 */
#include "panels/MNTCustomColorPickerView.hpp"

#include <algorithm>

#include "panels/MNTPanelControls.hpp"
#include "panels/MNTPanelStyle.hpp"

using namespace mntpanels;

void MNTCustomColorPickerView::setup() {
    MNTMenuToolView::setup();
    m_titleLabel = label(localized("CHOOSE COLOR"), 14, appColor(0), ui::TextAlignment::Center);
    addSubview(m_titleLabel);
    m_closeButton = makeDoneButton(appColor(1), weakAction(this, &MNTCustomColorPickerView::closeButtonTapped));
    m_closeButton->setTestId("customColor.done");
    addSubview(m_closeButton);
    m_colorPickerView = NRVColorPickerView::init();
    m_colorPickerView->setDelegate(std::static_pointer_cast<MNTCustomColorPickerView>(shared()));
    // Only the picker starts out cyan. m_pickedColor stays empty, so DONE before any setColor or
    // pick reports no colour.
    m_colorPickerView->setInputColor(ui::rgba(0, 1, 1));
    m_colorPickerView->setTestId("customColor.picker");
    addSubview(m_colorPickerView);
    setNeedsLayout();
}

void MNTCustomColorPickerView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width;
    // The platform's default layout margins: 8 on either side.
    constexpr double kMargin = 8;
    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, 40));
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    m_colorPickerView->setFrame(ui::Rect::make(kMargin, 40, std::max(0.0, w - 2 * kMargin), kPickerHeight));
}

void MNTCustomColorPickerView::setColor(const std::optional<ui::Color>& color) {
    // Each showing starts from the clip's own colour, so DONE without a pick hands back that
    // colour (or none), never one picked for another clip.
    m_pickedColor = color;
    // With no colour the picker keeps showing its previous one, though m_pickedColor has just been
    // emptied.
    if (color && m_colorPickerView)
        m_colorPickerView->setInputColor(*color);
}

std::optional<ui::Color> MNTCustomColorPickerView::color() const {
    if (!m_colorPickerView)
        return std::nullopt;
    return m_colorPickerView->inputColor();
}

void MNTCustomColorPickerView::colorPickerViewPickedColor(NRVColorPickerView&, const ui::Color& color) {
    // Stored before the call, so a delegate that asks for pickedColor gets the new colour.
    m_pickedColor = color;
    if (auto d = delegate())
        d->customColorPickerViewPickedColor(*this, color);
}

void MNTCustomColorPickerView::closeButtonTapped() {
    if (auto d = delegate())
        d->customColorPickerViewClosedWithColor(*this, m_pickedColor);
}
