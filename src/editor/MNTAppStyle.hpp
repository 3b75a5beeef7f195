#pragma once
// The app's colours and fonts as the editor's views use them.
#include "model/MNTConstants.hpp"
#include "ui/Color.hpp"
#include "ui/Drawing.hpp"
#include "ui/View.hpp"

namespace mntstyle {

// 1 light foreground, 2 accent, 3 black (see MNTConstants); black for an unknown type.
inline ui::Color appColor(int type) { return MNTConstants::getAppColorWithType(type).value_or(ui::Color::black()); }
// The default app font, or the interface font when the face is missing.
inline ui::Font appFont(double size) {
    auto font = MNTConstants::getDefaultAppFontWithSize(size);
    return font ? font : ui::systemFont(size);
}
// A named icon recoloured; none when the name has no picture.
ui::Image tintedIcon(const std::string& name, const ui::Color& color);
// A screen shown as a card: corners rounded by 10, clipped, a border 1 wide in the colour at
// 0.7 opacity.
void styleCard(ui::View& view, const ui::Color& borderColor);

}  // namespace mntstyle
