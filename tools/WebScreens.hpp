#pragma once
// The web page, terms and info screens over pages served by a local server of the render tool.
#include <memory>

namespace ui {
class Simulator;
class ViewController;
}

// Each presents its screen over the root and waits (in real time, a few seconds at most) until
// the page has loaded or failed.
std::shared_ptr<void> showWebPageScreen(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root);
std::shared_ptr<void> showTermsScreen(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root);
std::shared_ptr<void> showInfoScreen(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root);
// Runs main-queue work in real time, up to the seconds, until no web view of the screens loads.
void settleWebScreens(ui::Simulator& sim, double seconds);
