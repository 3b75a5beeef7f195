#pragma once
// The "main screen scale": pixels per point of pictures rendered for the screen and of element
// renderings. Read once from the setting "screen.scale" (default 2, as on the phone).
// Thread-safe.
namespace draw {

inline constexpr double kDefaultScreenScale = 2;
inline constexpr const char* kScreenScaleSetting = "screen.scale";

double mainScreenScale();
// Overrides the setting; values that are not positive and finite (or above 16) are ignored.
void setMainScreenScale(double scale);

}  // namespace draw
