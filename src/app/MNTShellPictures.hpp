#pragma once
// The pictures of the gallery and the onboarding pager that are not icons, drawn by the app: the
// gallery's background, the logo, the three canvas outlines of the start buttons and the slides
// "Slide_<class>_<n>" (device classes "5.5", "6.7", "12.9"; slides 1 to 5).
#include <string>

#include "ui/Drawing.hpp"

namespace mntpictures {

// "ProjectsScreenBackgroundIPhone" or "ProjectsScreenBackgroundIPad", at the screen's size.
ui::Image projectsBackground(bool pad);
// "MontaroLogo", 50 x 50 points.
ui::Image logo();
// A white 1 pt outline of the ratio's canvas: 32 x 18 (tag 0), 18 x 18 (1), 10 x 18 (2).
ui::Image ratioOutline(int tag);
// A drawn slide for its name; none for a name that is not a slide's.
ui::Image slideNamed(const std::string& name);
// Any picture of this file by name, else ui::imageNamed.
ui::Image imageNamed(const std::string& name);

}  // namespace mntpictures
