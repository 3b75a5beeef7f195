/*
 * Measures and draws text in two ways, chosen by whether the line limit is exactly 1. A single
 * line is first shrunk by effectiveFont when shrinking is on, then cut by displayedText if it is
 * still too wide, and placed by draw. Wrapped text may shrink too, but lines over the limit are
 * clipped rather than cut with an ellipsis. No layout is kept, so each call builds its own.
 */
#include "ui/Label.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/Utf8.hpp"

namespace ui {

void Label::setText(const std::string& text) {
    m_text = text;
    setNeedsDisplay();
}

// A null font means the 17-point system font, looked up at each use.
Font Label::font() const { return m_font ? m_font : systemFont(17); }

void Label::setFont(const Font& font) {
    m_font = font;
    setNeedsDisplay();
}

draw::AttributedString Label::attributed(const std::string& text, const Font& font) const {
    draw::TextAttributes a;
    a.font = font;
    a.color = toDraw(m_textColor);
    a.alignment = toDraw(m_alignment);
    return draw::AttributedString(text, a);
}

Font Label::effectiveFont() const {
    Font f = font();
    if (!m_shrink || m_text.empty())
        return f;
    if (m_lines != 1) {
        // Several lines: the largest size whose wrapped lines fit the line limit and the height.
        Size box = bounds().size;
        // An unset minimum scale still leaves a floor of 1%, which keeps the size above zero. At
        // the floor the loop stops whether or not the text fits.
        double floorSize = f->pointSize() * (m_minScale > 0 ? m_minScale : 0.01);
        auto fits = [&](const Font& g) {
            auto layout = draw::TextLayout::wrapped(attributed(m_text, g), box.width);
            return (m_lines <= 0 || layout.lineCount() <= m_lines) && layout.logicalRect().size.height <= box.height + 0.01;
        };
        Font g = f;
        for (double size = f->pointSize(); !fits(g) && size > floorSize;) {
            size = std::max(floorSize, size - 0.5);
            g = f->withSize(size);
        }
        return g;
    }
    double width = bounds().size.width;
    double textWidth = draw::TextLayout::oneLine(attributed(m_text, f)).logicalRect().size.width;
    if (textWidth <= width || textWidth <= 0)
        return f;
    // First guess by proportion, rounded down to half a point: 17 points with text 200 wide in 150
    // gives 12.75, so 12.5.
    double scale = std::max(m_minScale > 0 ? m_minScale : 0.01, width / textWidth);
    // Step down until it fits: glyph widths do not scale exactly with the size.
    double size = std::floor(f->pointSize() * scale * 2) / 2;
    double floorSize = f->pointSize() * (m_minScale > 0 ? m_minScale : 0.01);
    Font g = f->withSize(std::max(size, floorSize));
    while (size > floorSize && draw::TextLayout::oneLine(attributed(m_text, g)).logicalRect().size.width > width) {
        size -= 0.5;
        g = f->withSize(std::max(size, floorSize));
    }
    return g;
}

std::string Label::displayedText() const {
    if (m_lines != 1)
        return m_text;
    Font f = effectiveFont();
    double width = bounds().size.width;
    auto fits = [&](const std::string& s) { return draw::TextLayout::oneLine(attributed(s, f)).logicalRect().size.width <= width + 0.01; };
    if (m_text.empty() || fits(m_text))
        return m_text;
    // Tail truncation: the longest prefix that fits with an ellipsis.
    size_t lo = 0, hi = foundation::utf8::length(m_text);
    // Binary search in which lo is either 0 or a length known to fit. Rounding mid up matters:
    // with lo 3 and hi 4, rounding down would try 3 forever. If no prefix fits, the ellipsis
    // stands alone.
    while (lo < hi) {
        size_t mid = (lo + hi + 1) / 2;
        if (fits(m_text.substr(0, foundation::utf8::offsetOf(m_text, mid)) + "\u2026"))
            lo = mid;
        else
            hi = mid - 1;
    }
    return m_text.substr(0, foundation::utf8::offsetOf(m_text, lo)) + "\u2026";
}

// Measured with the unshrunk font, so the answer is the room needed without shrinking.
Size Label::sizeThatFits(const Size& size) const {
    if (m_text.empty())
        return { 0, 0 };
    if (m_lines == 1) {
        Rect r = draw::TextLayout::oneLine(attributed(m_text, font())).logicalRect();
        return { std::ceil(r.size.width), std::ceil(r.size.height) };
    }
    auto layout = draw::TextLayout::wrapped(attributed(m_text, font()), size.width);
    Rect r = layout.logicalRect();
    double h = r.size.height;
    if (m_lines > 0 && layout.lineCount() > m_lines)
        h = h * m_lines / layout.lineCount();
    return { std::ceil(r.size.width), std::ceil(h) };
}

void Label::draw(Canvas& canvas, const Rect&) {
    if (m_text.empty())
        return;
    Rect b = bounds();
    if (m_lines == 1) {
        auto layout = draw::TextLayout::oneLine(attributed(displayedText(), effectiveFont()));
        Rect r = layout.logicalRect();
        double x = 0;
        if (m_alignment == TextAlignment::Center)
            x = (b.size.width - r.size.width) / 2;
        else if (m_alignment == TextAlignment::Right)
            x = b.size.width - r.size.width;
        layout.draw(canvas, { b.origin.x + x, b.origin.y + (b.size.height - r.size.height) / 2 });
        return;
    }
    auto layout = draw::TextLayout::wrapped(attributed(m_text, effectiveFont()), b.size.width);
    Rect r = layout.logicalRect();
    double h = r.size.height;
    if (m_lines > 0 && layout.lineCount() > m_lines)
        h = h * m_lines / layout.lineCount();
    h = std::min(h, b.size.height);
    canvas.save();
    double y = b.origin.y + (b.size.height - h) / 2;
    // The layout holds every line, and the clip hides those past the limit or the bounds. With
    // bounds 100 high and 40 of text, y is 30 below the top. The save and restore keep the clip
    // from affecting later drawing.
    canvas.clipToRect(Rect::make(b.origin.x, y, b.size.width, h));
    layout.draw(canvas, { b.origin.x, y });
    canvas.restore();
}

}  // namespace ui
