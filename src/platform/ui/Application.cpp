/*
 * Drives the interface one frame at a time, on real or manual time, passes addresses on to the
 * desktop and turns window events into lifecycle events. The time-moving calls all come down to
 * step(), which lays out last. The window callbacks share one state value, which decides which
 * events a change still has to tell.
 */
#include "ui/Application.hpp"

#include <algorithm>
#include <cmath>
#include <spawn.h>
#include <sys/wait.h>

// Handed to the spawned program so that it inherits this process's environment.
extern char** environ;

#include "foundation/Dispatch.hpp"
#include "foundation/Log.hpp"
#include "system/Handoff.hpp"
#include "system/HttpClient.hpp"
#include "ui/Ticker.hpp"

namespace ui {

Application& Application::shared() {
    static Application app;
    return app;
}

// Asking for the current mode changes nothing, so a repeated call does not reset the manual time.
// The clock starts on a whole second: 12.7 becomes 12.
void Application::setHeadless(bool headless) {
    if (headless == m_headless)
        return;
    m_headless = headless;
    if (headless) {
        m_manualClock = std::make_shared<ManualClock>();
        m_manualClock->set(std::floor(ui::now()));
        setClock(m_manualClock);
    } else {
        m_manualClock.reset();
        setClock(nullptr);
    }
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
    m_keyWindow = window;
    m_redraw = true;
}

void Application::step() {
    foundation::dispatch::runMainLoopOnce(0);
    // Layout follows the tasks and ticks so that their changes show in the same frame.
    tickAll();
    if (auto w = keyWindow())
        w->layoutTree();
}

// The first step handles work already due, even for zero seconds. Frame times are computed from
// the start, so rounding does not add up, and the last is cut to the target: 0.04 s gives frames
// at 1/60, 2/60 and 0.04.
void Application::advance(double seconds) {
    step();
    if (!m_manualClock || seconds <= 0)
        return;
    const double start = m_manualClock->now();
    const double target = start + seconds;
    for (long k = 1;; ++k) {
        double t = std::min(target, start + k / 60.0);
        m_manualClock->set(t);
        step();
        if (t >= target)
            break;
    }
}

// The predicate is tested before the timeout, so a timeout of 0 still gets one step and one test.
bool Application::advanceUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    double waited = 0;
    step();
    while (!predicate()) {
        if (waited >= timeoutSeconds)
            return false;
        advance(1.0 / 60);
        waited += 1.0 / 60;
    }
    return true;
}

void Application::dropFile(const std::string& path) {
    if (fileDropHandler)
        fileDropHandler(path);
    else
        foundation::logMessage("a dropped file was not taken");
}

void Application::openURL(const std::string& url) {
    // Recorded first, so openedURLs() lists the address whichever way it goes.
    m_opened.push_back(url);
    if (openURLHandler) {
        openURLHandler(url);
        return;
    }
    // Web and mail addresses go to the desktop's handler (no shell: the address is one argument);
    // another scheme goes there only when a desktop app claims it; anything else, such as the
    // app's settings page, has no desktop counterpart and is logged.
    bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("mailto:", 0) == 0;
    if (m_headless) {
        foundation::logFormat("open %s", url.c_str());
        return;
    }
    if (!web) {
        // The settings address is ruled out first and is never offered to another app.
        if (url != kOpenSettingsURL && sys::Handoff::shared().canOpenURL(url) && sys::Handoff::shared().openURL(url))
            return;
        foundation::logFormat("open %s", url.c_str());
        return;
    }
    char* const argv[] = { const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr };
    pid_t pid = 0;
    // posix_spawnp returns an error number rather than -1, and `pid` counts only on success.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        foundation::logFormat("could not open %s", url.c_str());
    else
        // Reaped on a worker so that no zombie is left behind.
        foundation::dispatch::async(foundation::dispatch::globalQueue(), [pid] { waitpid(pid, nullptr, 0); });
}

void Application::tell(ApplicationEvent event) {
    if (lifecycleHandler)
        lifecycleHandler(event);
}

// The first focus report then finds the state already active and tells nothing.
void Application::becomeActiveAtLaunch() {
    m_state = ApplicationState::Active;
    tell(ApplicationEvent::DidBecomeActive);
}

void Application::windowFocusChanged(bool focused) {
    if (focused) {
        if (m_state == ApplicationState::Active)
            return;
        // Focus without a restore first (some window managers send only the focus).
        if (m_state == ApplicationState::Background)
            tell(ApplicationEvent::WillEnterForeground);
        m_state = ApplicationState::Active;
        tell(ApplicationEvent::DidBecomeActive);
    } else if (m_state == ApplicationState::Active) {
        m_state = ApplicationState::Inactive;
        tell(ApplicationEvent::WillResignActive);
    }
}

void Application::windowMinimizedChanged(bool minimized) {
    if (minimized) {
        if (m_state == ApplicationState::Background)
            return;
        // If the focus went first, the resignation has been told already and only the background
        // event follows.
        if (m_state == ApplicationState::Active)
            tell(ApplicationEvent::WillResignActive);
        m_state = ApplicationState::Background;
        tell(ApplicationEvent::DidEnterBackground);
    } else if (m_state == ApplicationState::Background) {
        // Inactive only: becoming active waits for the focus.
        m_state = ApplicationState::Inactive;
        tell(ApplicationEvent::WillEnterForeground);
    }
}

}  // namespace ui
