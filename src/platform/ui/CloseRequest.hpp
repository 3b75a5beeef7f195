#pragma once
// What the window's close button does: a handler may take it over (a screen that saves before
// the app ends) and quit later by itself. Main thread only.
#include <functional>

namespace ui {

// true from the handler keeps the app running; false, or no handler, quits at once.
void setCloseRequestHandler(std::function<bool()> handler);
bool closeRequestKeepsRunning();

}  // namespace ui
