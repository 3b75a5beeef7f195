#pragma once
// The app shell's screens in the render tool: the launch on a fresh data folder (the onboarding
// pager) and the project gallery, empty or over generated projects.
#include <functional>
#include <memory>

namespace ui {
class Simulator;
class Window;
}
class MNTVideoProject;

// Runs the app's launch on the window in a fresh data folder; the pager shows.
std::shared_ptr<void> buildOnboardingScreen(ui::Simulator& sim, const std::shared_ptr<ui::Window>& window);
// The gallery after its start-up fade. makeProject (may be empty) gives the projects to list;
// termsNotice shows the notice of a newer terms version.
std::shared_ptr<void> buildGalleryScreen(ui::Simulator& sim, const std::shared_ptr<ui::Window>& window,
                                         const std::function<std::shared_ptr<MNTVideoProject>()>& makeProject, bool termsNotice);
