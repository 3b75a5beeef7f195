#pragma once
// The app's icons: image names mapped to icons of one icon set (resources/icons.json), drawn from
// the set's SVG files at the screen scale.
//
// icons.json maps an image name to {"icon": set name, "style": "outline" | "filled",
// "size": points (default 24), "color": "#RRGGBB" (default white)}.
#include <string>
#include <vector>

#include "ui/Drawing.hpp"

namespace ui {

// The folder holding the set's "outline" and "filled" folders: $MONTARO_ICON_DIR when set, else
// where the set-up script installs it.
std::string iconSetFolder();
// The names mapped in icons.json, sorted.
std::vector<std::string> mappedIconNames();
// The mapped icon drawn at `scale`; nullptr for a name without a mapping or a missing SVG file.
Image iconNamed(const std::string& name, double scale);
// What is shown for a name with no picture: a visible crossed box, never a blank.
Image placeholderImage(double scale);

}  // namespace ui
