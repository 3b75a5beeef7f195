/*
 * Builds recoloured icons, handing back null before the masking step when a name has no picture,
 * and sets the card look directly on a view's properties.
 */
#include "editor/MNTAppStyle.hpp"

#include "model/UIImageExtras.hpp"

namespace mntstyle {

ui::Image tintedIcon(const std::string& name, const ui::Color& color) {
    auto image = ui::imageNamed(name);
    return image ? UIImageExtras::nrv_maskWithColor(*image, color) : nullptr;
}

void styleCard(ui::View& view, const ui::Color& borderColor) {
    view.setCornerRadius(10);
    view.setBorderWidth(1);
    view.setBorderColor(ui::withAlpha(borderColor, 0.7));
    view.setClipsToBounds(true);
}

}  // namespace mntstyle
