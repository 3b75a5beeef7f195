/*
 * Works in two passes: the first splits the text, gives each line its font and adds up the widest
 * line and the total height; the second draws the lines into a bitmap of that size. A Line carries
 * the measured string and box between the passes. A shadow comes last, by drawing the finished
 * picture into a larger bitmap.
 */
#include "model/MNTTextRenderer.hpp"

#include <cmath>
#include <vector>

#include "draw/Context.hpp"
#include "draw/Text.hpp"
#include "model/NSAttributedStringExtras.hpp"

using draw::AttributedString;
using draw::Font;
using draw::FontPtr;
using foundation::Rect;

namespace {

// Keeps empty lines, so blank rows still take part in the layout: "a\n" gives "a" and "", and an
// empty text gives one empty line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
}

struct Line {
    AttributedString string;
    Rect bounds;
    // Font size with the multiplier already in it; the drawing pass must not multiply again.
    double slabSize { 0 };
};

constexpr int kShadowGrowth = 30;  // pixels added to each side of a shadowed picture
constexpr int kShadowInset = 5;    // the picture's place from the left and bottom

}  // namespace

MNTTextRendering MNTTextRenderer::render(const MNTTextRenderRequest& rq) {
    const double m = rq.multiplier;
    const bool slab = rq.textAlignment == MNTTextAlignmentSlab;
    // Slab fitting measures at this unscaled size, and the multiplier is applied to the fitted
    // size afterwards.
    FontPtr nominal = Font::named(rq.fontName, rq.fontSize);
    FontPtr scaled = Font::named(rq.fontName, rq.fontSize * m);
    draw::TextAttributes attributes;
    attributes.font = nominal;
    attributes.color = rq.textColor;
    attributes.alignment = draw::TextAlignment::Center;

    std::vector<Line> lines;
    double widest = 0, height = 0, slabWidth = 0;
    for (const std::string& text : splitLines(rq.text)) {
        Line line;
        line.string = AttributedString(text, attributes);
        double slabSize = rq.fontSize;
        if (slab) {
            // Stays 0 while lines measure no width, so the first line with a width sets the target
            // for those after it.
            if (slabWidth == 0)
                slabWidth = NSAttributedStringExtras::boundingRect(line.string).size.width;
            // Lines without visible glyphs have no width to fill; they keep the nominal size.
            if (slabWidth > 0 && NSAttributedStringExtras::boundingRect(line.string).size.width > 0)
                slabSize = NSAttributedStringExtras::getBestFontSizeOfText(text, 0, rq.fontName, slabWidth);
        }
        FontPtr lineFont = slab ? Font::named(rq.fontName, slabSize * m) : scaled;
        line.string.setFont(0, line.string.length(), lineFont);
        line.bounds = NSAttributedStringExtras::boundingRect(line.string);
        line.slabSize = slabSize * m;
        widest = std::max(widest, line.bounds.size.width);
        height += slab ? line.bounds.size.height : scaled->lineHeight();
        lines.push_back(std::move(line));
    }
    if (slab)
        height += height / 40 * double(lines.size());

    MNTTextRendering out;
    // Set before the bitmap is created, so the caller gets the measured size even when there is no
    // image.
    out.renderedSize = { widest, height };
    auto ctx = draw::BitmapContext::createForSize({ widest, height }, rq.screenScale);
    if (!ctx)
        return out;
    double y = 0, gap = slab ? height / 40 : 0;
    for (const Line& line : lines) {
        const Rect& r = line.bounds;
        double ascender = slab ? Font::named(rq.fontName, line.slabSize)->ascender() : scaled->ascender();
        // The blank space between the ascender and the top of the glyph box: ascender 40, box
        // height 30 and origin -5 give 15. Drawing at y - c takes it off.
        double c = ascender - r.size.height - r.origin.y, x = 0;
        switch (rq.textAlignment) {
        case MNTTextAlignmentSlab:
        case MNTTextAlignmentLeft: break;
        case MNTTextAlignmentCenter: x = (widest - r.size.width) * 0.5; break;
        case MNTTextAlignmentRight: x = widest - r.size.width; break;
        // An unknown alignment code draws from the left and keeps the space above the glyphs.
        default: c = 0; break;
        }
        // Subtracting the box's own origin makes the visible glyphs, not the pen position, start
        // at x.
        draw::drawText(*ctx, line.string, { x - r.origin.x, y - c });
        y += slab ? r.size.height + gap : scaled->lineHeight();
    }
    draw::ImagePtr picture = ctx->makeImage();
    if (picture && rq.hasShadow) {
        // A 200 by 80 picture becomes 230 by 110, with 5 pixels free at the left and bottom and 25
        // at the right and top. The reported renderedSize does not include this growth.
        int w = picture->pixelWidth() + kShadowGrowth, h = picture->pixelHeight() + kShadowGrowth;
        auto glow = draw::BitmapContext::create(w, h, draw::Origin::BottomLeft);
        // Without the larger bitmap the picture without a glow is returned.
        if (glow) {
            glow->setShadow({ 0, 0 }, rq.elementScale * m * 3, draw::Color::black());
            glow->drawBitmap(*picture, Rect::make(kShadowInset, kShadowInset, picture->pixelWidth(), picture->pixelHeight()));
            picture = glow->makeImage();
        }
    }
    out.image = picture;
    return out;
}
