#pragma once
// The app-wide progress and status overlay: one overlay over whatever screen is in front, showing
// a wait (with or without a status text) or an error text that goes away by itself. While it
// shows it takes the touches meant for the screen behind; every touch that goes down on it posts
// kProgressOverlayTouchNotification on the default notification centre (callers treat it as
// cancel). Main thread only.
#include <string>

namespace ui {

class Window;

inline constexpr const char* kProgressOverlayTouchNotification = "ProgressOverlayDidReceiveTouchEvent";

class ProgressOverlay {
public:
    static void show();
    // A later call replaces the text in place (download percentages).
    static void showWithStatus(const std::string& status);
    static void showError(const std::string& text);
    // A check mark with the text; goes away by itself like an error.
    static void showSuccess(const std::string& text);
    static void dismiss();

    static bool isVisible();
    // What it shows now ("" for a wait without text).
    static std::string status();
    static bool isShowingError();
    static bool isShowingSuccess();
    // How long an error text stays, for a text of this length.
    static double errorDuration(const std::string& text);
};

}  // namespace ui
