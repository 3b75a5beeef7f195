/*
 * Draws one of two pictures, placed by the content mode; the highlighted one is used only while
 * highlighted and set, otherwise the normal one.
 */
#include "ui/ImageView.hpp"

namespace ui {

ImageView::ImageView(const Image& image) : View(Rect::make(0, 0, image ? image->size().width : 0, image ? image->size().height : 0)) {
    m_image = image;
    setUserInteractionEnabled(false);
}

void ImageView::setImage(const Image& image) {
    m_image = image;
    setNeedsDisplay();
}

Rect ImageView::imageRect() const {
    Image img = (m_highlighted && m_highlightedImage) ? m_highlightedImage : m_image;
    if (!img)
        return {};
    return contentRect(contentMode(), img->size(), bounds());
}

// Ignores the offered size and the highlighted picture: the answer is the normal picture's own
// size, or zero without one.
Size ImageView::sizeThatFits(const Size&) const { return m_image ? m_image->size() : Size {}; }

void ImageView::draw(Canvas& canvas, const Rect&) {
    Image img = (m_highlighted && m_highlightedImage) ? m_highlightedImage : m_image;
    if (!img)
        return;
    canvas.drawImage(*img, contentRect(contentMode(), img->size(), bounds()));
}

}  // namespace ui
