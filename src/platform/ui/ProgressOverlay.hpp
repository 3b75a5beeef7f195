#pragma once
// The app-wide progress and status overlay: one overlay over whatever screen is in front, showing
// a wait (with or without a status text) or an error text that goes away by itself. While it
// shows it takes the touches meant for the screen behind; every touch that goes down on it posts
// kProgressOverlayTouchNotification on the default notification centre (callers treat it as
// cancel). Main thread only.
#include <string>

#include "ui/Drawing.hpp"

namespace ui {

class Window;

// How the overlay looks; the app sets it once at start.
struct ProgressOverlayStyle {
    Font font;                      // none: the interface font at 15
    Image successImage;             // none: a drawn check mark
    Image errorImage;               // none: a drawn cross
    bool light { false };           // a light box with dark text instead of a dark one
    bool dimsBackground { false };  // a gradient dimming over the whole screen behind the box
    double cornerRadius { 14 };
    double ringThickness { 0 };     // the indicator's stroke (0: its own)
    double minimumDismissTime { 0 };  // an error or success message shows at least this long
};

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

    static void setStyle(const ProgressOverlayStyle& style);
    static const ProgressOverlayStyle& style();

    static bool isVisible();
    // What it shows now ("" for a wait without text).
    static std::string status();
    static bool isShowingError();
    static bool isShowingSuccess();
    // How long an error text stays, for a text of this length.
    static double errorDuration(const std::string& text);
};

}  // namespace ui
