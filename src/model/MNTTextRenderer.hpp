#pragma once
// Renders a text clip's lines into a picture: each line's glyph box is placed by the alignment
// (left, centre, right, or slab: every line sized to the width of the first visible line), lines
// advance by the font's line height (slab: by their own glyph height plus a fortieth of the
// total), and an optional black glow adds 30 pixels each way.
#include <optional>
#include <string>

#include "draw/Color.hpp"
#include "draw/Image.hpp"
#include "foundation/Geometry.hpp"

// Text alignment codes of a text clip.
enum MNTTextAlignment : int32_t {
    MNTTextAlignmentLeft = 1,
    MNTTextAlignmentCenter = 2,
    MNTTextAlignmentRight = 3,
    MNTTextAlignmentSlab = 4,
};

struct MNTTextRenderRequest {
    std::string text;
    std::string fontName;
    double fontSize { 0 };
    std::optional<foundation::Color> textColor;  // none: black
    int32_t textAlignment { MNTTextAlignmentCenter };
    double elementScale { 1 };  // the element's size factor (widens the glow)
    double multiplier { 1 };
    bool hasShadow { false };
    double screenScale { 2 };
};

struct MNTTextRendering {
    draw::ImagePtr image;           // none when the text has no size (nothing to draw)
    foundation::Size renderedSize;  // width and height in points of the lines
};

class MNTTextRenderer {
public:
    static MNTTextRendering render(const MNTTextRenderRequest& request);
};
