#pragma once
// Shows a picture in its bounds by the content mode (fill, aspect fit, aspect fill, centre...).
#include "ui/Drawing.hpp"
#include "ui/View.hpp"

namespace ui {

class ImageView : public View {
public:
    using View::View;
    explicit ImageView(const Image& image);

    Image image() const { return m_image; }
    void setImage(const Image& image);
    Image highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(const Image& image) { m_highlightedImage = image; setNeedsDisplay(); }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool h) { m_highlighted = h; setNeedsDisplay(); }
    // Where the picture lands in the bounds.
    Rect imageRect() const;

    Size sizeThatFits(const Size& size) const override;
    void draw(Canvas& canvas, const Rect& rect) override;

protected:
    // Pictures do not take touches unless asked to, as on the platform.
    void setup() override { setUserInteractionEnabled(false); }

private:
    Image m_image;
    Image m_highlightedImage;
    bool m_highlighted { false };
};

}  // namespace ui
