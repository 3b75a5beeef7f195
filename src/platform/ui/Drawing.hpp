#pragma once
// Bridges from the view layer's values to the draw layer's, and the fonts and images views use.
#include <string>

#include "draw/Color.hpp"
#include "draw/Context.hpp"
#include "draw/Font.hpp"
#include "draw/Image.hpp"
#include "draw/Text.hpp"
#include "ui/Color.hpp"
#include "ui/Types.hpp"

namespace ui {

using Font = draw::FontPtr;
using Image = draw::ImagePtr;

inline const draw::Color& toDraw(const Color& c) { return c; }
draw::TextAlignment toDraw(TextAlignment a);

// The interface's default font (the app font at the size).
Font systemFont(double size);
// A picture from the resources' images folder by name ("Name" finds Name.png or Name@2x.png).
Image imageNamed(const std::string& name);
// The picture with every painted pixel recoloured (alpha kept).
Image tintedImage(const Image& image, const Color& color);

}  // namespace ui
