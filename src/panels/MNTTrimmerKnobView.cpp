/*
 * Keeps one centred icon view at the size of the knob and hides it while dragging is off.
 */
#include "panels/MNTTrimmerKnobView.hpp"

#include "ui/Drawing.hpp"

std::shared_ptr<MNTTrimmerKnobView> MNTTrimmerKnobView::initWithFrame(const ui::Rect& frame) {
    return ui::View::make<MNTTrimmerKnobView>(frame);
}

void MNTTrimmerKnobView::setup() {
    m_knobImageView = ui::View::make<ui::ImageView>(ui::imageNamed("TrimmerKnobIcon"));
    m_knobImageView->setContentMode(ui::ContentMode::Center);
    m_knobImageView->setFrame(bounds());
    addSubview(m_knobImageView);
    // The qualified call sets only the base flag and leaves the icon's visibility alone.
    ui::View::setUserInteractionEnabled(true);
}

// Needs the icon view that setup() creates.
void MNTTrimmerKnobView::setUserInteractionEnabled(bool enabled) {
    ui::View::setUserInteractionEnabled(enabled);
    m_knobImageView->setHidden(!enabled);
}

void MNTTrimmerKnobView::layoutSubviews() { m_knobImageView->setFrame(bounds()); }
