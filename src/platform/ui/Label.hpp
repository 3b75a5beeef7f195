#pragma once
// A text label: one or more lines, alignment, tail truncation, and shrinking the font to fit the
// width down to a minimum scale factor. Text is centred vertically in the bounds.
#include <string>

#include "ui/Drawing.hpp"
#include "ui/View.hpp"

namespace ui {

class Label : public View {
public:
    using View::View;

    const std::string& text() const { return m_text; }
    void setText(const std::string& text);
    Font font() const;
    void setFont(const Font& font);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color& c) { m_textColor = c; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment a) { m_alignment = a; setNeedsDisplay(); }
    // 0: as many lines as the text needs.
    int numberOfLines() const { return m_lines; }
    void setNumberOfLines(int n) { m_lines = n; setNeedsDisplay(); }
    bool adjustsFontSizeToFitWidth() const { return m_shrink; }
    void setAdjustsFontSizeToFitWidth(bool v) { m_shrink = v; setNeedsDisplay(); }
    double minimumScaleFactor() const { return m_minScale; }
    void setMinimumScaleFactor(double s) { m_minScale = s; setNeedsDisplay(); }

    // The font the text is drawn with after shrinking to fit.
    Font effectiveFont() const;
    // The text as drawn in one line (tail-truncated with an ellipsis when it does not fit).
    std::string displayedText() const;
    Size sizeThatFits(const Size& size) const override;
    void draw(Canvas& canvas, const Rect& rect) override;

protected:
    // Labels do not take touches unless asked to, as on the platform.
    void setup() override { setUserInteractionEnabled(false); }

private:
    draw::AttributedString attributed(const std::string& text, const Font& font) const;
    std::string m_text;
    Font m_font;
    Color m_textColor { Color::black() };
    TextAlignment m_alignment { TextAlignment::Natural };
    int m_lines { 1 };
    bool m_shrink { false };
    double m_minScale { 0 };
};

}  // namespace ui
