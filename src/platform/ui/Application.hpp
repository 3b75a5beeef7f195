#pragma once
// The application: its windows, the frame step that runs main-queue work, timers, display links,
// animations and layout, and the two ways to run. On screen, SDL2 shows the key window at the
// screen's size in points, scaled to fit the display, and routes mouse, wheel, keys, text input
// and touch to it. Headless, nothing is shown: the clock is manual and time moves only when
// advance() is called (tests and the render tool).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Error.hpp"
#include "ui/Clock.hpp"
#include "ui/Window.hpp"

namespace ui {

// The application's states as the windowing reports them: active (the window has the focus),
// inactive (shown without the focus) and background (minimised).
enum class ApplicationState { Active = 1, Inactive = 2, Background = 3 };
enum class ApplicationEvent { DidBecomeActive = 1, WillResignActive = 2, WillEnterForeground = 3, DidEnterBackground = 4 };

class Application {
public:
    static Application& shared();

    // Headless mode installs a manual clock (at the current time) and keeps it until turned off.
    void setHeadless(bool headless);
    bool isHeadless() const { return m_headless; }
    ManualClock* manualClock() const { return m_manualClock.get(); }

    std::shared_ptr<Window> keyWindow() const { return m_keyWindow.lock(); }
    void setKeyWindow(const std::shared_ptr<Window>& window);

    // One frame: main-queue tasks, due timers, display links, animations, layout.
    void step();
    // Headless: moves the manual clock forward in frames of 1/60 s, stepping each frame.
    void advance(double seconds);
    // Headless: steps until the predicate holds or the simulated timeout passes.
    bool advanceUntil(const std::function<bool()>& predicate, double timeoutSeconds);

    // On screen: opens an SDL window for the key window and runs until it is closed. Fails with
    // a clear error when no display can be opened.
    foundation::Status runWindowed(const std::string& title);
    void quit() { m_quit = true; }
    // For a scripted window run (screenshots): quit after this many seconds (0: never).
    void setQuitAfter(double seconds) { m_quitAfter = seconds; }
    // Before quitting that way, the window's pixels as shown are written to this PNG file.
    void setScreenshotPath(const std::string& path) { m_screenshotPath = path; }

    // On screen: told the seconds of UI-thread work of each frame drawn (events, main-queue work,
    // timers, layout, drawing and upload; not the wait for the display).
    void setFrameWorkObserver(std::function<void(double seconds)> observer) { m_frameWork = std::move(observer); }

    void setNeedsRedraw() { m_redraw = true; }
    // Text input on or off (the first responder takes text).
    void textInputChanged(bool active);
    bool isTextInputActive() const { return m_textInput; }

    // Opening addresses in other apps or the system settings (the platform's open-URL). The
    // handler is replaceable; the default logs and, for web addresses, asks xdg-open.
    void openURL(const std::string& url);
    std::function<void(const std::string&)> openURLHandler;
    // A file dropped on the window (its absolute path); the app's hand-off decides what it is.
    std::function<void(const std::string& path)> fileDropHandler;
    void dropFile(const std::string& path);
    const std::vector<std::string>& openedURLs() const { return m_opened; }
    // The address of the app's own page in the system settings.
    static constexpr const char* kOpenSettingsURL = "app-settings:";

    // The platform idle timer: while disabled the screen saver is held off (SDL's on screen).
    void setIdleTimerDisabled(bool disabled);
    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }

    // Lifecycle: the window's focus and minimised state move the application between its states;
    // each change is told to the handler as the events it makes, in order (a minimised active app
    // first resigns, then enters the background; a restored one enters the foreground and becomes
    // active with the focus). Focus reported in the state it already has tells nothing.
    ApplicationState applicationState() const { return m_state; }
    void windowFocusChanged(bool focused);
    void windowMinimizedChanged(bool minimized);
    // The launch's own activation: active, told once, whatever the focus was.
    void becomeActiveAtLaunch();
    std::function<void(ApplicationEvent)> lifecycleHandler;

    // The clipboard (SDL's on screen, in memory headless).
    std::string clipboardText() const;
    void setClipboardText(const std::string& text);

private:
    Application() = default;
    bool m_headless { false };
    bool m_idleTimerDisabled { false };
    std::shared_ptr<ManualClock> m_manualClock;
    std::weak_ptr<Window> m_keyWindow;
    void tell(ApplicationEvent event);
    ApplicationState m_state { ApplicationState::Inactive };
    bool m_quit { false };
    double m_quitAfter { 0 };
    bool m_redraw { true };
    bool m_textInput { false };
    bool m_windowed { false };
    std::vector<std::string> m_opened;
    std::string m_clipboard;
    std::string m_screenshotPath;
    std::function<void(double)> m_frameWork;
};

}  // namespace ui
