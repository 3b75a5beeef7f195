#pragma once
// The render tool's trim screens: the clip trim screen presented over a root on the first clip of
// a project, and the asset trim screen pushed on a navigation stack. Delegate messages are
// printed. The results keep the screens' delegates alive.
#include <memory>
#include <string>

namespace ui {
class Window;
}
class MNTVideoProject;

std::shared_ptr<void> showClipTrimScreen(ui::Window& window, const std::shared_ptr<MNTVideoProject>& project);
std::shared_ptr<void> showAssetTrimScreen(ui::Window& window, const std::string& moviePath);
