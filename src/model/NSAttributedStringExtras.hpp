#pragma once
// Measuring and resizing operations on attributed strings: one-line glyph bounds, bounds within
// a size, the font-size search that makes a line fill a width, slab sizing of every line and a
// font-size multiplier.
#include <string>

#include "draw/Text.hpp"
#include "foundation/Geometry.hpp"

struct NSAttributedStringExtras {
    // Glyph-path bounds of the whole string set in one line (origin at the baseline, y up).
    static foundation::Rect boundingRect(const draw::AttributedString& string);
    // The string's box within the size, measured from the line fragment origin.
    static foundation::Rect boundingRectWithSize(const draw::AttributedString& string, const foundation::Size& size);
    // A copy whose lines are each set, by the size search, to the one-line width of the whole string.
    static draw::AttributedString slabizedString(const draw::AttributedString& string);
    // A copy in which each line's font is the first font at its size times the multiplier.
    static draw::AttributedString newAttributedStringWithFontSizeMultiplier(const draw::AttributedString& string,
                                                                           double multiplier);
    // Glyph-path bounds of the text set in one line with the attributes.
    static foundation::Rect boundingRectOfText(const std::string& text, const draw::TextAttributes& attributes);
    // The largest size, stepping down by 0.2 from about 25 points above the linear estimate, at
    // which the text in the font with the kerning is no wider than width. Never below 1, never
    // above 1000; a line without visible glyphs fits at the starting size.
    static double getBestFontSizeOfText(const std::string& text, int32_t kerning, const std::string& fontName,
                                        double width);
};

// The same measures offered on plain strings.
struct NSStringTextMeasuring {
    // Height of the text in the font wrapped within the width (unbounded height).
    static double nrv_heightWithFont(const std::string& text, const draw::FontPtr& font, double width);
    static foundation::Rect boundingRectOfText(const std::string& text, const draw::TextAttributes& attributes);
    // As the size search above, stepping down by 0.5.
    static double getBestFontSizeWithFontName(const std::string& text, const std::string& fontName, int32_t kerning,
                                              double width);
};

// The size search with a step; shared by both forms.
double MNTBestFontSize(const std::string& text, int32_t kerning, const std::string& fontName, double width,
                       double step);
