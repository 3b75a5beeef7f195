#pragma once
// The app's delegate: the launch sequence (remote configuration, stored counters, the overlay's
// look, folders, the analytics start, the window and its first screen), the launch review prompt,
// the lifecycle notifications of the window's focus and minimised state, and the orderly end.
//
// Services a desktop does not have are adapters that do nothing: the attribution service (nothing
// to start at launch or on activation), the push service (no registration, no pending local
// notifications to remove) and the social sign-in (no token to clear).
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "editor/MNTAppDelegateAccess.hpp"
#include "foundation/Error.hpp"
#include "foundation/NotificationCenter.hpp"
#include "ui/Application.hpp"
#include "ui/Window.hpp"

class MNTInstallConversionSource;
class MNTInstallSourceReporter;
namespace sys::instance {
class Listener;
}
class MNTProjectsViewController;
namespace sys {
class HttpClient;
class RemoteConfig;
namespace oauth {
class LoopbackAuthorizationFlow;
}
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

    // Files from other apps (the command line, a drop on the window, a later instance), as a
    // "file://" URL or an absolute path: an existing picture or movie becomes a new project opened
    // in the editor over the gallery, once the gallery shows (an open editor is left and saved
    // first). False for anything else.
    bool applicationOpenURL(const std::string& url);
    // Whether a hand-off is under way or waiting.
    bool hasPendingHandOffs() const { return m_handingOff || !m_handOffs.empty(); }
    // Takes what later instances hand over in the socket folder until the app ends.
    foundation::Status listenForOtherInstances(const std::string& socketFolder);
    // A push message as an alert over the top-most screen (a desktop has no push service).
    void handleNotification(const nlohmann::json& payload);
    // Reports the install's source each time the conversion source delivers its data.
    void startInstallSourceReport(const std::shared_ptr<MNTInstallConversionSource>& source);

    std::shared_ptr<ui::Window> window() override { return m_window; }
    void setWindow(std::shared_ptr<ui::Window> window) { m_window = std::move(window); }
    std::shared_ptr<MNTProjectsViewController> projectsViewController() const { return m_projectsViewController; }
    std::shared_ptr<sys::RemoteConfig> remoteConfig() const { return m_remoteConfig; }
    // The pending sign-in of the video-service upload: set when it starts, cleared when its
    // redirect (or its end) comes back.
    std::shared_ptr<sys::oauth::LoopbackAuthorizationFlow> currentAuthorizationFlow() const { return m_currentAuthorizationFlow; }
    void setCurrentAuthorizationFlow(std::shared_ptr<sys::oauth::LoopbackAuthorizationFlow> flow) { m_currentAuthorizationFlow = std::move(flow); }

private:
    explicit MNTAppDelegate(MNTAppDelegateEnvironment environment);
    void setAppearance();
    // Hand-offs run one after another: each opens its editor before the next starts.
    void startNextHandOff();

    MNTAppDelegateEnvironment m_environment;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<MNTProjectsViewController> m_projectsViewController;
    std::shared_ptr<sys::RemoteConfig> m_remoteConfig;
    std::shared_ptr<sys::oauth::LoopbackAuthorizationFlow> m_currentAuthorizationFlow;
    foundation::NotificationObserverToken m_sendLaunchObserver;
    bool m_launched { false };
    std::deque<std::string> m_handOffs;
    bool m_handingOff { false };
    std::shared_ptr<sys::instance::Listener> m_instanceListener;
    std::shared_ptr<MNTInstallSourceReporter> m_installReporter;
};
