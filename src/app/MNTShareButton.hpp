#pragma once
// One cell of the share grid: a dimmed black backing, the icon and the white title.
#include <memory>
#include <string>

#include "ui/Control.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"

class MNTShareButton : public ui::Button {
public:
    using ui::Button::Button;
    // The colour and content-mode arguments are accepted and not used.
    static std::shared_ptr<MNTShareButton> initWithFrame(const ui::Rect& frame, const std::string& identity, const std::string& text,
                                                         const ui::Color& color, const ui::Image& icon, int contentMode);
    // The untranslated name the screen dispatches on ("PHOTOS", "EMAIL" …).
    const std::string& identity() const { return m_identity; }
    ui::Label* textLabel() const { return m_label.get(); }
    ui::ImageView* iconView() const { return m_icon.get(); }

private:
    std::string m_identity;
    std::shared_ptr<ui::View> m_backing;
    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_label;
};
