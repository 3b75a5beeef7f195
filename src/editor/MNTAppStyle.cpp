#include "editor/MNTAppStyle.hpp"

#include "model/UIImageExtras.hpp"

namespace mntstyle {

ui::Image tintedIcon(const std::string& name, const ui::Color& color) {
    auto image = ui::imageNamed(name);
    return image ? UIImageExtras::nrv_maskWithColor(*image, color) : nullptr;
}

}  // namespace mntstyle
