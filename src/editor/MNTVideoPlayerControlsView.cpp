/*
 * Builds the button, the two time labels and the slider once in setup, then places them by plain
 * arithmetic on each layout pass. The button and labels get fixed places measured from the left
 * and right edges, and the slider takes what is left between them. Nothing here reacts to a tap or
 * computes a time.
 */
#include "editor/MNTVideoPlayerControlsView.hpp"

#include "model/MNTConstants.hpp"
#include "model/UIImageExtras.hpp"
#include "ui/Drawing.hpp"

void MNTVideoPlayerControlsView::setup() {
    m_videoPlayButton = ui::View::make<ui::Button>();
    m_videoPlayButton->setTestId("controls.play");
    // A missing icon leaves the button without a picture, but it is still created and added, so
    // layoutSubviews can use it unchecked.
    if (ui::Image icon = ui::imageNamed("SmallPlayIcon")) {
        m_videoPlayButton->setImage(icon, ui::ControlStateNormal);
        // The selected state shows the same icon tinted with the app colour, or white when that
        // colour is not available.
        m_videoPlayButton->setImage(UIImageExtras::nrv_maskWithColor(*icon, MNTConstants::getAppColorWithType(2).value_or(ui::Color::white())),
                                    ui::ControlStateSelected);
    }
    addSubview(m_videoPlayButton);

    ui::Color grey = MNTConstants::getAppColorWithType(0).value_or(ui::gray(0.6));
    m_currentVideoTimeLabel = ui::View::make<ui::Label>();
    m_currentVideoTimeLabel->setText("0:00");
    m_currentVideoTimeLabel->setTextAlignment(ui::TextAlignment::Center);
    m_currentVideoTimeLabel->setTextColor(grey);
    m_currentVideoTimeLabel->setFont(MNTConstants::getDefaultAppFontWithSize(14));
    m_currentVideoTimeLabel->setTestId("controls.current");
    addSubview(m_currentVideoTimeLabel);

    m_totalVideoTimeLabel = ui::View::make<ui::Label>();
    m_totalVideoTimeLabel->setTextAlignment(ui::TextAlignment::Right);
    m_totalVideoTimeLabel->setTextColor(grey);
    m_totalVideoTimeLabel->setFont(MNTConstants::getDefaultAppFontWithSize(14));
    m_totalVideoTimeLabel->setTestId("controls.total");
    addSubview(m_totalVideoTimeLabel);

    m_videoTimeSlider = ui::View::make<MNTSlider>();
    m_videoTimeSlider->setMinimumValue(0);
    m_videoTimeSlider->setUserInteractionEnabled(true);
    m_videoTimeSlider->setTestId("controls.slider");
    addSubview(m_videoTimeSlider);
}

void MNTVideoPlayerControlsView::layoutSubviews() {
    // The rules are set up once; they are applied on every layout pass.
    m_didSetupConstraints = true;
    double W = bounds().size.width, H = bounds().size.height;
    m_videoPlayButton->setFrame(ui::Rect::make(0, 0, H, H));
    m_currentVideoTimeLabel->setFrame(ui::Rect::make(H, 0, 50, H));
    m_totalVideoTimeLabel->setFrame(ui::Rect::make(W - 10 - 50, 0, 50, H));
    // With W = 320 and H = 40 the slider runs from 90 to 260, so it is 170 wide. With W = 140 the
    // right end, 80, falls before the left end, 90, and the width is held at 0 instead of going
    // negative.
    double left = H + 50, right = W - 10 - 50;
    // The slider's rules give way first when the view is too narrow.
    m_videoTimeSlider->setFrame(ui::Rect::make(left, 0, std::max(0.0, right - left), H));
}
