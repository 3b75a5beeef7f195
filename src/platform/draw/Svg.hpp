#pragma once
// Vector pictures: an SVG document drawn by librsvg into a bitmap of a given size.
#include <string>

#include "draw/Image.hpp"
#include "foundation/Error.hpp"

namespace draw {

// Draws the document scaled to fit a box of `width` x `height` points at `scale` pixels per
// point (aspect kept, centred). Fails on a document librsvg cannot read or a bad size.
foundation::Result<ImagePtr> renderSvg(const std::string& document, double width, double height, double scale);

}  // namespace draw
