#pragma once
// The "main screen scale": pixels per point of pictures rendered for the screen and of element
// renderings. A setting (default 2, as on the phone); the app sets it at start. Thread-safe.
namespace draw {

inline constexpr double kDefaultScreenScale = 2;

double mainScreenScale();
// Values that are not positive and finite are ignored.
void setMainScreenScale(double scale);

}  // namespace draw
