#pragma once
// The app's delegate: the launch sequence (remote configuration, stored counters, the overlay's
// look, folders, the analytics start, the window and its first screen), the launch review prompt,
// the lifecycle notifications of the window's focus and minimised state, and the orderly end.
//
// Services a desktop does not have are adapters that do nothing: the attribution service (nothing
// to start at launch or on activation), the push service (no registration, no pending local
// notifications to remove) and the social sign-in (no token to clear).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/MNTAppDelegateAccess.hpp"
#include "foundation/NotificationCenter.hpp"
#include "ui/Application.hpp"
#include "ui/Window.hpp"

class MNTProjectsViewController;
namespace sys {
class HttpClient;
class RemoteConfig;
}

// The application notifications the delegate posts on the default centre besides the two the
// analytics client observes (kApplicationDidBecomeActiveNotification and
// kApplicationWillEnterForegroundNotification).
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";

struct MNTAppDelegateEnvironment {
    // None: sys::RemoteConfig::shared().
    std::shared_ptr<sys::RemoteConfig> remoteConfig;
    // None: MNTDQAnalytics::start.
    std::function<void()> startAnalytics;
    // The HTTP client shut down at the end (none: sys::HttpClient::shared()).
    std::shared_ptr<sys::HttpClient> httpClient;
};

class MNTAppDelegate : public MNTAppDelegateAccess, public std::enable_shared_from_this<MNTAppDelegate> {
public:
    static constexpr const char* kNumberOfTimesAppOpenedKey = "numberOfTimesAppOpened";
    static constexpr const char* kDeleteExportedVideosKey = "deleteExportedVideos";
    static constexpr double kRemoteConfigExpirationSeconds = 3600;

    // Made and registered as the app's delegate (MNTAppDelegateAccess::setShared).
    static std::shared_ptr<MNTAppDelegate> make(MNTAppDelegateEnvironment environment = {});
    // The registered delegate, if it is one of these.
    static std::shared_ptr<MNTAppDelegate> shared();

    // The launch sequence; always true.
    bool didFinishLaunchingWithOptions();
    // The gallery once "KEY_FIRST_OPEN_APP" is stored, else a new onboarding pager; the window
    // becomes key and visible.
    void setRootViewController();
    void initializeRemoteConfiguration();
    void startRatingPrompt();
    int getLaunchRatingFreq() const;
    int getShareRatingFreq() const;

    // Lifecycle: posts the event's notification, then runs the delegate step of it.
    void handleApplicationEvent(ui::ApplicationEvent event);
    void sendLaunch() {}
    void applicationDidBecomeActive() {}
    void applicationWillResignActive() {}
    void applicationDidEnterBackground() {}
    // The orderly end (window closed, SIGINT, SIGTERM): the editor's player stops, the analytics
    // client and every HTTP and remote-configuration task are cancelled and joined.
    void applicationWillTerminate();

    std::shared_ptr<ui::Window> window() override { return m_window; }
    void setWindow(std::shared_ptr<ui::Window> window) { m_window = std::move(window); }
    std::shared_ptr<MNTProjectsViewController> projectsViewController() const { return m_projectsViewController; }
    std::shared_ptr<sys::RemoteConfig> remoteConfig() const { return m_remoteConfig; }

private:
    explicit MNTAppDelegate(MNTAppDelegateEnvironment environment);
    void setAppearance();

    MNTAppDelegateEnvironment m_environment;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<MNTProjectsViewController> m_projectsViewController;
    std::shared_ptr<sys::RemoteConfig> m_remoteConfig;
    foundation::NotificationObserverToken m_sendLaunchObserver;
    bool m_launched { false };
};
