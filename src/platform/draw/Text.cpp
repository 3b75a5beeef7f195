/*
 * Keeps styled UTF-8 text as a byte string plus runs and turns it into pango layouts that can be
 * measured and drawn. Runs are appended in text order and cover the text without gaps; range edits
 * split them through modify(), while substring() and uppercased() build a new string with
 * append(). TextLayout::make() feeds text and runs into a PangoLayout, which then no longer needs
 * the AttributedString. Layouts are created, measured, drawn and released under textLock(), since
 * they share one pango context.
 */
#include "draw/Text.hpp"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <pango/pangocairo.h>

#include "draw/Context.hpp"
#include "draw/TextInternal.hpp"

namespace draw {

using foundation::Rect;

namespace {

// Static, so that attributesAt() can return a reference that outlives the call when there are no
// runs.
const TextAttributes& defaultAttributes() {
    static const TextAttributes a {};
    return a;
}

// Maps 0..1 to pango's 16-bit colour range, clamping first so the cast cannot wrap: 0.5 becomes
// 32768 and 1.2 becomes 65535.
guint16 channel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// Justified and Natural both fall to left here; make() turns justification on separately.
PangoAlignment pangoAlignment(TextAlignment a) {
    switch (a) {
    case TextAlignment::Center: return PANGO_ALIGN_CENTER;
    case TextAlignment::Right: return PANGO_ALIGN_RIGHT;
    default: return PANGO_ALIGN_LEFT;
    }
}

}  // namespace

// AttributedString -------------------------------------------------------------------------------

AttributedString::AttributedString(std::string text, TextAttributes attributes) : m_text(std::move(text)) {
    if (!m_text.empty())
        m_runs.push_back({ 0, m_text.size(), std::move(attributes) });
}

const TextAttributes& AttributedString::attributesAt(size_t offset) const {
    for (const Run& r : m_runs)
        if (offset >= r.start && offset < r.start + r.length)
            return r.attributes;
    return m_runs.empty() ? defaultAttributes() : m_runs.back().attributes;
}

void AttributedString::append(const std::string& text, const TextAttributes& attributes) {
    if (text.empty())
        return;
    // The run must be recorded before the text grows, because its start is the old end of the
    // text.
    m_runs.push_back({ m_text.size(), text.size(), attributes });
    m_text += text;
}

void AttributedString::append(const AttributedString& other) {
    for (const Run& r : other.m_runs)
        append(other.m_text.substr(r.start, r.length), r.attributes);
}

template <class F>
void AttributedString::modify(size_t start, size_t length, F&& change) {
    start = std::min(start, m_text.size());
    // The length is limited to what remains before it is added, so a huge length meaning "to the
    // end" cannot overflow the sum.
    size_t end = std::min(m_text.size(), start + std::min(length, m_text.size() - start));
    if (start >= end)
        return;
    std::vector<Run> out;
    for (const Run& r : m_runs) {
        size_t rs = r.start, re = r.start + r.length;
        if (re <= start || rs >= end) {
            out.push_back(r);
            continue;
        }
        if (rs < start)
            out.push_back({ rs, start - rs, r.attributes });
        // The overlap of run and range. It starts with the run's own attributes, so a change to
        // one attribute keeps the others.
        Run mid { std::max(rs, start), std::min(re, end) - std::max(rs, start), r.attributes };
        change(mid.attributes);
        out.push_back(mid);
        if (re > end)
            out.push_back({ end, re - end, r.attributes });
    }
    m_runs = std::move(out);
}

void AttributedString::setAttributes(size_t start, size_t length, const TextAttributes& a) {
    modify(start, length, [&](TextAttributes& t) { t = a; });
}
void AttributedString::setFont(size_t start, size_t length, const FontPtr& font) {
    modify(start, length, [&](TextAttributes& t) { t.font = font; });
}
void AttributedString::setColor(size_t start, size_t length, const std::optional<Color>& color) {
    modify(start, length, [&](TextAttributes& t) { t.color = color; });
}
void AttributedString::setAlignment(size_t start, size_t length, TextAlignment alignment) {
    modify(start, length, [&](TextAttributes& t) { t.alignment = alignment; });
}
void AttributedString::setKerning(size_t start, size_t length, std::optional<double> kerning) {
    modify(start, length, [&](TextAttributes& t) { t.kerning = kerning; });
}

// Takes the overlap of each run with the range, and append() renumbers the pieces from 0. With
// runs 0..4 and 4..10, substring(2, 5) yields runs of 2 and 3 bytes starting at 0 and 2.
AttributedString AttributedString::substring(size_t start, size_t length) const {
    AttributedString out;
    start = std::min(start, m_text.size());
    size_t end = start + std::min(length, m_text.size() - start);
    for (const Run& r : m_runs) {
        size_t rs = std::max(r.start, start), re = std::min(r.start + r.length, end);
        if (rs < re)
            out.append(m_text.substr(rs, re - rs), r.attributes);
    }
    return out;
}

// Works run by run because upper-casing can change the byte count: the two-byte dotless i becomes
// a one-byte I. append() computes the new offsets, so each piece keeps its attributes.
AttributedString AttributedString::uppercased() const {
    AttributedString out;
    for (const Run& r : m_runs) {
        gchar* up = g_utf8_strup(m_text.data() + r.start, static_cast<gssize>(r.length));
        out.append(up ? std::string(up) : m_text.substr(r.start, r.length), r.attributes);
        g_free(up);
    }
    return out;
}

// TextLayout -------------------------------------------------------------------------------------

TextLayout TextLayout::make(const AttributedString& text, std::optional<double> width, bool singleLine) {
    std::lock_guard lock(detail::textLock());
    TextLayout out;
    out.m_layout = pango_layout_new(detail::pangoContext());
    FontPtr defaultFont = Font::appFont(kDefaultFontSize);
    pango_layout_set_font_description(out.m_layout, defaultFont->description());
    pango_layout_set_text(out.m_layout, text.string().c_str(), static_cast<int>(text.length()));
    PangoAttrList* attrs = pango_attr_list_new();
    for (const auto& run : text.runs()) {
        // Pango attribute ranges are byte offsets with an exclusive end, just as runs are. The
        // list takes ownership of the inserted attribute, so it is not freed here.
        auto add = [&](PangoAttribute* a) {
            a->start_index = static_cast<guint>(run.start);
            a->end_index = static_cast<guint>(run.start + run.length);
            pango_attr_list_insert(attrs, a);
        };
        const TextAttributes& a = run.attributes;
        add(pango_attr_font_desc_new((a.font ? a.font : defaultFont)->description()));
        if (a.color) {
            add(pango_attr_foreground_new(channel(a.color->r), channel(a.color->g), channel(a.color->b)));
            // Pango reads a foreground alpha of 0 as "not set" and would draw opaque text, so a
            // fully transparent colour is passed as 1 of 65535.
            if (a.color->a < 1)
                add(pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(a.color->a))));
        }
        // Letter spacing is in pango units, 1024 to the point: a kerning of 1.5 becomes 1536.
        if (a.kerning && *a.kerning != 0)
            add(pango_attr_letter_spacing_new(static_cast<int>(std::lround(*a.kerning * PANGO_SCALE))));
    }
    pango_layout_set_attributes(out.m_layout, attrs);
    // The layout holds its own reference to the list, so this drops just the local one.
    pango_attr_list_unref(attrs);
    // A pango layout has a single alignment, so the first run's decides for the whole text; later
    // runs' alignments have no effect.
    TextAlignment alignment = text.attributesAt(0).alignment;
    if (width) {
        // A negative width is raised to 0, because pango takes -1 as "no wrapping".
        pango_layout_set_width(out.m_layout, static_cast<int>(std::max(0.0, *width) * PANGO_SCALE));
        pango_layout_set_wrap(out.m_layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(out.m_layout, pangoAlignment(alignment));
        pango_layout_set_justify(out.m_layout, alignment == TextAlignment::Justified);
    } else if (singleLine) {
        pango_layout_set_single_paragraph_mode(out.m_layout, TRUE);
    } else {
        pango_layout_set_alignment(out.m_layout, pangoAlignment(alignment));
    }
    return out;
}

TextLayout TextLayout::oneLine(const AttributedString& text) { return make(text, std::nullopt, true); }
TextLayout TextLayout::unwrapped(const AttributedString& text) { return make(text, std::nullopt, false); }
TextLayout TextLayout::wrapped(const AttributedString& text, double width) { return make(text, width, false); }

// A moved-from layout holds null and is skipped. The lock covers the unref because releasing the
// last reference runs pango code.
TextLayout::~TextLayout() {
    if (m_layout) {
        std::lock_guard lock(detail::textLock());
        g_object_unref(m_layout);
    }
}

TextLayout::TextLayout(TextLayout&& other) noexcept : m_layout(other.m_layout) { other.m_layout = nullptr; }

// Swapping hands the old layout to the other object, whose destructor releases it.
TextLayout& TextLayout::operator=(TextLayout&& other) noexcept {
    std::swap(m_layout, other.m_layout);
    return *this;
}

Rect TextLayout::inkRect() const {
    std::lock_guard lock(detail::textLock());
    PangoRectangle ink;
    pango_layout_get_extents(m_layout, &ink, nullptr);
    // Text without visible glyphs, such as spaces, gives an all-zero rectangle, which inkBounds()
    // recognises by its width.
    if (ink.width <= 0 || ink.height <= 0)
        return Rect {};
    return Rect::make(ink.x / double(PANGO_SCALE), ink.y / double(PANGO_SCALE), ink.width / double(PANGO_SCALE),
                      ink.height / double(PANGO_SCALE));
}

// Flips inkRect() to y up, measured from the first baseline. With the baseline at 10 and ink from
// y 3 to 12, the result has y -2 and height 9, so 2 points hang below the baseline. For several
// lines the lower ones lie at negative y.
Rect TextLayout::inkBounds() const {
    Rect ink = inkRect();
    if (ink.size.width <= 0)
        return Rect {};
    double baseline = firstBaseline();
    return Rect::make(ink.origin.x, baseline - (ink.origin.y + ink.size.height), ink.size.width, ink.size.height);
}

// Just the size is taken from pango; the origin is reported as (0, 0) even if alignment shifts the
// lines within the width.
Rect TextLayout::logicalRect() const {
    std::lock_guard lock(detail::textLock());
    PangoRectangle logical;
    pango_layout_get_extents(m_layout, nullptr, &logical);
    return Rect::make(0, 0, logical.width / double(PANGO_SCALE), logical.height / double(PANGO_SCALE));
}

double TextLayout::firstBaseline() const {
    std::lock_guard lock(detail::textLock());
    return pango_layout_get_baseline(m_layout) / double(PANGO_SCALE);
}

Rect TextLayout::cursorRect(size_t byteOffset) const {
    std::lock_guard lock(detail::textLock());
    // Clamped before the cast to int, so an offset past the end gives the caret after the last
    // character.
    const size_t length = std::strlen(pango_layout_get_text(m_layout));
    PangoRectangle strong;
    pango_layout_get_cursor_pos(m_layout, static_cast<int>(std::min(byteOffset, length)), &strong, nullptr);
    return Rect::make(strong.x / double(PANGO_SCALE), strong.y / double(PANGO_SCALE), 0, strong.height / double(PANGO_SCALE));
}

int TextLayout::lineCount() const {
    std::lock_guard lock(detail::textLock());
    return pango_layout_get_line_count(m_layout);
}

void TextLayout::draw(BitmapContext& context, const foundation::Point& p) const {
    bool flip = context.origin() == Origin::BottomLeft;
    PangoLayout* layout = m_layout;
    context.paint([&](cairo_t* cr) {
        // Taken inside the callback, so this method does not yet hold the text lock when it calls
        // paint().
        std::lock_guard lock(detail::textLock());
        cairo_translate(cr, p.x, p.y);
        // Pango draws with y down, so a y-up context needs a mirror to keep glyphs upright. It
        // follows the translation so that the mirroring is about p, which stays the top left.
        if (flip)
            cairo_scale(cr, 1, -1);
        // Black applies to runs without a colour; a foreground attribute overrides it.
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout(cr, layout);
    });
}

// Helpers ----------------------------------------------------------------------------------------

Rect boundingRectOfText(const std::string& text, const TextAttributes& attributes) {
    return TextLayout::oneLine(AttributedString(text, attributes)).inkBounds();
}

Rect boundingRect(const AttributedString& text) { return TextLayout::oneLine(text).inkBounds(); }

Rect boundingRectWithSize(const AttributedString& text, const foundation::Size& size) {
    Rect r = TextLayout::wrapped(text, size.width).logicalRect();
    return r;
}

// Sets just the font, so the other attributes keep their defaults; the result is the height of all
// wrapped lines in points.
double heightOfText(const std::string& text, const FontPtr& font, double width) {
    TextAttributes a;
    a.font = font;
    return TextLayout::wrapped(AttributedString(text, a), width).logicalRect().size.height;
}

void drawText(BitmapContext& context, const AttributedString& text, const foundation::Point& topLeft) {
    TextLayout::unwrapped(text).draw(context, topLeft);
}

}  // namespace draw
