/*
 * Builds a share cell by hand from its frame, with all positions derived from the height. At
 * height 60 the icon is a 30-point square at x 20 and y 15, and the title starts at 60; without an
 * icon the title starts at 20 and iconView() stays null.
 */
#include "app/MNTShareButton.hpp"

#include "editor/MNTAppStyle.hpp"

std::shared_ptr<MNTShareButton> MNTShareButton::initWithFrame(const ui::Rect& frame, const std::string& identity, const std::string& text,
                                                              const ui::Color&, const ui::Image& icon, int) {
    auto button = ui::View::make<MNTShareButton>(frame);
    button->m_identity = identity;
    double w = frame.size.width, h = frame.size.height;
    // One point at the right edge stays uncovered, which shows as a thin divider between
    // neighbouring cells.
    button->m_backing = ui::View::make(ui::Rect::make(0, 0, w - 1, h));
    button->m_backing->setBackgroundColor(ui::withAlpha(ui::Color::black(), 0.3));
    // Backing and icon take no touches, so a tap on them reaches the button itself.
    button->m_backing->setUserInteractionEnabled(false);
    button->addSubview(button->m_backing);
    double labelX = 0.25 * h + 5;
    if (icon) {
        button->m_icon = ui::View::make<ui::ImageView>(ui::Rect::make(0.25 * h + 5, 0.25 * h, 0.5 * h, 0.5 * h));
        button->m_icon->setImage(icon);
        button->m_icon->setContentMode(ui::ContentMode::Center);
        button->m_icon->setUserInteractionEnabled(false);
        button->addSubview(button->m_icon);
        labelX = button->m_icon->frame().maxX() + 10;
    }
    button->m_label = ui::View::make<ui::Label>(ui::Rect::make(labelX, 0, w, h));
    button->m_label->setText(text);
    button->m_label->setTextColor(ui::Color::white());
    button->m_label->setFont(mntstyle::appFont(17));
    button->m_label->setTextAlignment(ui::TextAlignment::Left);
    button->addSubview(button->m_label);
    button->setTestId("share." + identity);
    return button;
}
