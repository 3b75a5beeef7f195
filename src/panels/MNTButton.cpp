/*
 * Measures a button's title and shifts the image and title together to one side, after the base
 * class has laid them out.
 */
#include "panels/MNTButton.hpp"

#include <algorithm>

#include "ui/ImageView.hpp"
#include "ui/Label.hpp"

double MNTButton::textWidth() {
    auto probe = ui::View::make<ui::Label>();
    probe->setFont(titleLabel()->font());
    probe->setText(currentTitle());
    return probe->sizeThatFits({ 1e9, 1e9 }).width;
}

void MNTButton::layoutSubviews() {
    ui::Button::layoutSubviews();
    if (m_alignment == ContentAlignment::Center)
        return;
    ui::Rect content = ui::insetRect(bounds(), contentEdgeInsets());
    ui::View* parts[] = { imageView(), titleLabel() };
    // These start values are reversed on purpose: if no part has any width, left stays greater
    // than right and nothing moves.
    double left = 1e18, right = -1e18;
    for (auto* p : parts) {
        if (p->frame().size.width <= 0)
            continue;
        left = std::min(left, p->frame().minX());
        right = std::max(right, p->frame().maxX());
    }
    if (left > right)
        return;
    // One shift for both parts keeps their spacing. With content from 10 to 190 and parts spanning
    // 60 to 140, Left gives -50 and Right gives +50.
    double dx = m_alignment == ContentAlignment::Left ? content.minX() - left : content.maxX() - right;
    for (auto* p : parts) {
        ui::Rect f = p->frame();
        p->setFrame(ui::Rect::make(f.origin.x + dx, f.origin.y, f.size.width, f.size.height));
    }
}
