/*
 * Measures text and searches for the font size at which a line fits a width. Both public searches
 * end in MNTBestFontSize and differ only in their step; it walks down with cheap scaled widths
 * first and then checks with real layouts. Slab sizing takes the one-line width of the whole
 * string as its target and runs that search for each line that is not empty. The size multiplier
 * splits lines the same way but measures nothing.
 */
#include "model/NSAttributedStringExtras.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using draw::AttributedString;
using draw::Font;
using draw::TextAttributes;
using foundation::Rect;

namespace {

// Sets the text with the font loaded at exactly this size and the kerning unscaled. It is the
// slow, exact counterpart of WidthMeasurer and has the last word in the search.
double lineWidth(const std::string& text, int32_t kerning, const std::string& fontName, double size) {
    TextAttributes a;
    a.font = Font::named(fontName, size);
    a.kerning = kerning;
    return draw::boundingRectOfText(text, a).size.width;
}

// One-line widths at many sizes. Unhinted glyph outlines scale linearly, so a line is set once at
// a reference size (with the kerning scaled inversely) and its width scaled: loading the font at
// every size tried would cost milliseconds a step.
class WidthMeasurer {
public:
    WidthMeasurer(const std::string& text, int32_t kerning, const std::string& fontName)
        : m_text(text), m_kerning(kerning), m_font(Font::named(fontName, kReference)) {}

    double at(double size) {
        // Also keeps zero out of the kerning division below.
        if (size <= 0)
            return 0;
        // Without kerning the reference width is the same for every size, so it is measured once
        // and kept.
        if (m_kerning == 0) {
            if (!m_plain)
                m_plain = measure(0);
            return *m_plain * size / kReference;
        }
        // Kerning does not grow with the font, so it is scaled the other way first: kerning 2 at
        // size 20 is measured as 10 at size 100, and the factor 0.2 brings it back to 2. The
        // reference kerning thus depends on the size, and every call measures again.
        return measure(m_kerning * kReference / size) * size / kReference;
    }

private:
    static constexpr double kReference = 100;
    double measure(double kerning) const {
        TextAttributes a;
        a.font = m_font;
        a.kerning = kerning;
        return draw::boundingRectOfText(m_text, a).size.width;
    }
    // A reference, not a copy: the text must outlive the measurer.
    const std::string& m_text;
    int32_t m_kerning;
    draw::FontPtr m_font;
    // An optional, because a width of 0 is a valid result and could not mark "not measured yet".
    std::optional<double> m_plain;
};

// Byte ranges of the lines of a text split at "\n".
std::vector<std::pair<size_t, size_t>> lineRanges(const std::string& text) {
    // Pairs of start and length, without the newline: "ab\n\nc" gives (0,2), (3,0), (4,1). An
    // empty text, or one ending in a newline, gives a last range of length 0.
    std::vector<std::pair<size_t, size_t>> out;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            out.emplace_back(start, text.size() - start);
            return out;
        }
        out.emplace_back(start, nl - start);
        start = nl + 1;
    }
}

// The cap also bounds the search: from 1000 down to 1 in steps of 0.2 is about 5000 steps.
constexpr float kMaxFontSize = 1000;
constexpr float kMinFontSize = 1;

}  // namespace

double MNTBestFontSize(const std::string& text, int32_t kerning, const std::string& fontName, double width,
                       double step) {
    WidthMeasurer widthAt(text, kerning, fontName);
    double w1 = widthAt.at(1), w100 = widthAt.at(100), w101 = widthAt.at(101);
    // The extra width for one more point of size. With 12 per point and a width of 300 the
    // estimate is (300 - 12) / 12 = 24, so the search starts at 49 and, in steps of 0.5, stops at
    // 25.
    double growth = w101 - w100;
    float size;
    if (!(growth > 0) || !std::isfinite(width)) {
        // No visible glyphs (or a width that says nothing): the estimate has nothing to divide by.
        size = 200;
    } else {
        double estimate = std::trunc((width - w1) / growth);
        // Casting a double outside the int32 range is undefined, hence the clamp; the sum below is
        // done in 64 bits so that adding 25 cannot overflow.
        estimate = std::clamp(estimate, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max()));
        int32_t n = static_cast<int32_t>(estimate);
        size = n < -25 ? 200.0f : static_cast<float>(int64_t(n) + 25);
    }
    // Any start above the cap ends at the cap when the text fits there, so start no higher.
    size = std::min(size, kMaxFontSize);
    // Sizes are kept as float, so each step is rounded. The second loop goes on from where this
    // one stops and normally needs few of the costly layouts.
    while (size > kMinFontSize && widthAt.at(size) > width)
        size = static_cast<float>(double(size) - step);
    // The scaled widths agree with a layout at the size to rounding; the true width decides.
    while (size > kMinFontSize && lineWidth(text, kerning, fontName, size) > width)
        size = static_cast<float>(double(size) - step);
    // The last step can land below the minimum, for example 1.1 - 0.2 = 0.9. At size 1 the text
    // may still be wider than asked.
    size = std::max(size, kMinFontSize);
    return size > kMaxFontSize ? kMaxFontSize : size;
}

Rect NSAttributedStringExtras::boundingRect(const AttributedString& string) { return draw::boundingRect(string); }

Rect NSAttributedStringExtras::boundingRectWithSize(const AttributedString& string, const foundation::Size& size) {
    return draw::boundingRectWithSize(string, size);
}

Rect NSAttributedStringExtras::boundingRectOfText(const std::string& text, const TextAttributes& attributes) {
    return draw::boundingRectOfText(text, attributes);
}

double NSAttributedStringExtras::getBestFontSizeOfText(const std::string& text, int32_t kerning,
                                                       const std::string& fontName, double width) {
    return MNTBestFontSize(text, kerning, fontName, width, 0.2);
}

AttributedString NSAttributedStringExtras::slabizedString(const AttributedString& string) {
    AttributedString out = string;
    if (string.empty())
        return out;
    // Taken from the untouched input, since the fonts in the copy are cleared below.
    double width = boundingRect(string).size.width;
    draw::FontPtr first = string.attributesAt(0).font ? string.attributesAt(0).font : Font::appFont(draw::kDefaultFontSize);
    // Newlines lie outside the line ranges, so they stay without a font and keep no old size.
    out.setFont(0, out.length(), nullptr);
    for (auto [start, length] : lineRanges(string.string())) {
        if (length == 0)
            continue;
        double size = getBestFontSizeOfText(string.string().substr(start, length), 0, first->name(), width);
        out.setFont(start, length, Font::named(first->name(), size));
        out.setAlignment(start, length, draw::TextAlignment::Natural);
    }
    return out;
}

AttributedString NSAttributedStringExtras::newAttributedStringWithFontSizeMultiplier(const AttributedString& string,
                                                                                     double multiplier) {
    AttributedString out = string;
    if (string.empty())
        return out;
    // The first character's font decides for all lines: at 20 points and a multiplier of 1.5 every
    // line gets 30, even one that was set at 12. Newlines keep the font they had.
    draw::FontPtr first = string.attributesAt(0).font ? string.attributesAt(0).font : Font::appFont(draw::kDefaultFontSize);
    draw::FontPtr scaled = first->withSize(first->pointSize() * multiplier);
    for (auto [start, length] : lineRanges(string.string()))
        out.setFont(start, length, scaled);
    return out;
}

double NSStringTextMeasuring::nrv_heightWithFont(const std::string& text, const draw::FontPtr& font, double width) {
    return draw::heightOfText(text, font, width);
}

Rect NSStringTextMeasuring::boundingRectOfText(const std::string& text, const TextAttributes& attributes) {
    return draw::boundingRectOfText(text, attributes);
}

double NSStringTextMeasuring::getBestFontSizeWithFontName(const std::string& text, const std::string& fontName,
                                                          int32_t kerning, double width) {
    return MNTBestFontSize(text, kerning, fontName, width, 0.5);
}
