#pragma once
// Attributed text (runs of font, colour, alignment and kerning over UTF-8 byte ranges) and its
// layout on pango: one line or wrapped to a width, with ink (glyph-path) bounds, logical size and
// baselines, drawn into a bitmap context.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Color.hpp"
#include "draw/Font.hpp"
#include "foundation/Geometry.hpp"

typedef struct _PangoLayout PangoLayout;

namespace draw {

class BitmapContext;

enum class TextAlignment { Left, Center, Right, Justified, Natural };

struct TextAttributes {
    FontPtr font;                   // none: the app font at 12 points
    std::optional<Color> color;     // none: black
    TextAlignment alignment { TextAlignment::Natural };
    std::optional<double> kerning;  // extra advance after each character, in points
};

inline constexpr double kDefaultFontSize = 12;

class AttributedString {
public:
    struct Run {
        size_t start;   // byte offset in the UTF-8 text
        size_t length;  // bytes
        TextAttributes attributes;
    };

    AttributedString() = default;
    AttributedString(std::string text, TextAttributes attributes = {});

    const std::string& string() const { return m_text; }
    size_t length() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    const std::vector<Run>& runs() const { return m_runs; }
    // The attributes at a byte offset (those of the last run past the end; defaults when empty).
    const TextAttributes& attributesAt(size_t offset) const;

    void append(const std::string& text, const TextAttributes& attributes);
    void append(const AttributedString& other);
    // Replaces the attributes over a byte range (clamped to the text).
    void setAttributes(size_t start, size_t length, const TextAttributes& attributes);
    // Changes one attribute over a range, keeping the others.
    void setFont(size_t start, size_t length, const FontPtr& font);
    void setColor(size_t start, size_t length, const std::optional<Color>& color);
    void setAlignment(size_t start, size_t length, TextAlignment alignment);
    void setKerning(size_t start, size_t length, std::optional<double> kerning);
    AttributedString substring(size_t start, size_t length) const;
    AttributedString uppercased() const;

private:
    template <class F>
    void modify(size_t start, size_t length, F&& change);
    void normalize();
    std::string m_text;
    std::vector<Run> m_runs;
};

class TextLayout {
public:
    // One line: no wrapping; line separators are set as characters of the line.
    static TextLayout oneLine(const AttributedString& text);
    // Not wrapped: lines break only at "\n" and are aligned to the widest one.
    static TextLayout unwrapped(const AttributedString& text);
    // Wrapped at word boundaries (characters where a word is too long) to a width; "\n" starts a
    // new line.
    static TextLayout wrapped(const AttributedString& text, double width);
    ~TextLayout();
    TextLayout(TextLayout&& other) noexcept;
    TextLayout& operator=(TextLayout&& other) noexcept;
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Glyph-path bounds in line coordinates: origin at the first baseline, y up (the ink's bottom
    // is y, its top y + height). Zero rectangle when nothing is visible.
    foundation::Rect inkBounds() const;
    // Glyph-path bounds in layout coordinates: origin at the layout's top left, y down.
    foundation::Rect inkRect() const;
    // The typographic box from the top left: used width and the height of all lines.
    foundation::Rect logicalRect() const;
    double firstBaseline() const;  // distance from the top to the first baseline
    // The caret before the character at a UTF-8 byte offset (clamped to the text), in layout
    // coordinates: as high as its line, zero wide; wrapping and alignment applied.
    foundation::Rect cursorRect(size_t byteOffset) const;
    int lineCount() const;
    // Draws with the layout's top left at the point (user space, y down in a top-left context;
    // in a bottom-left context the point is the top left as well and the text stays upright).
    void draw(BitmapContext& context, const foundation::Point& topLeft) const;

private:
    TextLayout() = default;
    static TextLayout make(const AttributedString& text, std::optional<double> width, bool singleLine);
    PangoLayout* m_layout { nullptr };
};

// Glyph-path bounds of the text set in one line (see TextLayout::inkBounds).
foundation::Rect boundingRectOfText(const std::string& text, const TextAttributes& attributes);
foundation::Rect boundingRect(const AttributedString& text);
// The logical box of the text wrapped within a size, from the line fragment origin (0, 0).
foundation::Rect boundingRectWithSize(const AttributedString& text, const foundation::Size& size);
// The height of the text in a font wrapped within a width.
double heightOfText(const std::string& text, const FontPtr& font, double width);
// Draws an attributed string (lines broken at "\n") with its top left at the point.
void drawText(BitmapContext& context, const AttributedString& text, const foundation::Point& topLeft);

}  // namespace draw
