/*
 * Shows an image centred on a coloured block and marks selection with a border. setup creates the
 * image view that the layout and image methods use without a check, so it has to run before them.
 */
#include "editor/MNTClipBlockView.hpp"

#include "editor/MNTAppStyle.hpp"

void MNTClipBlockView::setup() {
    setBackgroundColor(mntstyle::appColor(1));
    setClipsToBounds(true);
    m_imageView = ui::View::make<ui::ImageView>(ui::Rect::make(0, 0, 20, 20));
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    addSubview(m_imageView);
    setSelected(false);
}

void MNTClipBlockView::layoutSubviews() {
    ui::Rect b = bounds();
    // Only the centre moves; the image view keeps its 20 by 20 size.
    m_imageView->setCenter({ b.midX(), b.midY() });
}

void MNTClipBlockView::setSelected(bool selected) {
    m_selected = selected;
    if (selected) {
        setBorderWidth(2);
        setBorderColor(mntstyle::appColor(2));
    } else {
        setBorderWidth(0);
        setBorderColor(ui::Color::clear());
    }
}

void MNTClipBlockView::setImage(const ui::Image& image) {
    m_image = image;
    m_imageView->setImage(image);
}
