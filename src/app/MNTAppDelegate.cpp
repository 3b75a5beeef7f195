/*
 * Runs the app's life from launch to termination. The launch connects application events and file
 * drops to the delegate, sets up remote configuration, defaults, folders and analytics, and then
 * shows a window with either onboarding or the gallery. Later events arrive through
 * handleApplicationEvent, which posts a notification and, for most events, calls the delegate's
 * own handler. A successful configuration fetch leads on to the rating prompt, which uses the
 * launch count kept in the user defaults. Termination first detaches the callbacks and then shuts
 * the clients down.
 */
#include "app/MNTAppDelegate.hpp"

#include "analytics/DQAnalytics.hpp"
#include "app/MNTAnalyticsManager.hpp"
#include "app/MNTDQAnalytics.hpp"
#include "app/MNTHandOffImport.hpp"
#include "app/MNTOnboardingViewController.hpp"
#include "app/MNTProjectsViewController.hpp"
#include "editor/MNTVideoPlayerView.hpp"
#include "foundation/Files.hpp"
#include "foundation/Log.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTConstants.hpp"
#include "model/NRVUtilities.hpp"
#include "system/ContentBackend.hpp"
#include "system/HttpClient.hpp"
#include "system/RemoteConfig.hpp"
#include "system/ReviewPrompter.hpp"
#include "ui/ProgressOverlay.hpp"

MNTAppDelegate::MNTAppDelegate(MNTAppDelegateEnvironment environment) : m_environment(std::move(environment)) {}

// The launch calls weak_from_this(), which yields an empty pointer unless a shared_ptr already
// owns the delegate. Creating it here under one keeps the callbacks working.
std::shared_ptr<MNTAppDelegate> MNTAppDelegate::make(MNTAppDelegateEnvironment environment) {
    std::shared_ptr<MNTAppDelegate> delegate(new MNTAppDelegate(std::move(environment)));
    MNTAppDelegateAccess::setShared(delegate);
    return delegate;
}

// Null when nothing is registered or the registered object is of another type.
std::shared_ptr<MNTAppDelegate> MNTAppDelegate::shared() { return std::dynamic_pointer_cast<MNTAppDelegate>(MNTAppDelegateAccess::shared()); }

bool MNTAppDelegate::didFinishLaunchingWithOptions() {
    if (m_launched)
        return true;
    // Set before the work starts, so a repeated or nested call returns at once and does not
    // register the handlers twice.
    m_launched = true;
    auto& defaults = foundation::UserDefaults::standard();
    // 1, 2: the attribution service has nothing to start on a desktop; sendLaunch stays its hook.
    std::weak_ptr<MNTAppDelegate> weak = weak_from_this();
    // The callbacks hold the delegate weakly: they do not keep it alive, and they do nothing once
    // it is gone. This one is reached through the notification that handleApplicationEvent posts.
    m_sendLaunchObserver = foundation::NotificationCenter::defaultCenter().addObserver(kApplicationDidBecomeActiveNotification,
                                                                                       [weak](const foundation::Notification&) {
                                                                                           if (auto self = weak.lock())
                                                                                               self->sendLaunch();
                                                                                       });
    ui::Application::shared().lifecycleHandler = [weak](ui::ApplicationEvent event) {
        if (auto self = weak.lock())
            self->handleApplicationEvent(event);
    };
    // A file dropped on the window is handed over as another app's would be.
    ui::Application::shared().fileDropHandler = [weak](const std::string& path) {
        if (auto self = weak.lock())
            (void)self->applicationOpenURL(MNTHandOffImport::fileURLForPath(path));
    };
    // 3, 4: the one gallery (its screen loads when first shown) and the event facade.
    m_projectsViewController = std::make_shared<MNTProjectsViewController>();
    (void)MNTAnalyticsManager::sharedManager();
    // 5, 6: the backend client, configured from the settings once, and its remote configuration.
    (void)sys::ContentBackend::shared();
    initializeRemoteConfiguration();
    // 7.
    MNTAnalyticsManager::sharedManager().checkSearchAdsAttribution();
    // 8.
    if (!defaults.objectForKey(kNumberOfTimesAppOpenedKey)) {
        // Stored only when the key is absent, so a later launch does not reset the count. If the
        // fetch completes after this step, startRatingPrompt finds the 1 and raises it to 2 within
        // the same launch.
        defaults.setInteger(kNumberOfTimesAppOpenedKey, 1);
        (void)defaults.synchronize();
    }
    // 9: no push service on a desktop. 10.
    setAppearance();
    // 11.
    if (!defaults.objectForKey(kDeleteExportedVideosKey)) {
        // An existing choice, true or false, is left as it is.
        defaults.setBool(kDeleteExportedVideosKey, false);
        (void)defaults.synchronize();
    }
    // 12: failures surface in the operations that use the folders.
    (void)NRVFileUtils::nrv_createFolderAtPath(MNTConstants::getApplicationTempDirectory(), true);
    (void)NRVFileUtils::nrv_createFolderAtPath(MNTConstants::getApplicationExportDirectory(), true);
    // 13.
    if (m_environment.startAnalytics)
        m_environment.startAnalytics();
    else
        MNTDQAnalytics::start();
    // 14: screens look up the window (its insets, the overlay) while they load.
    if (!m_window) {
        m_window = ui::View::make<ui::Window>(ui::Screen::main().bounds());
        // The phone-shaped window keeps a phone's top and bottom insets.
        if (ui::Screen::main().idiom == ui::Screen::Idiom::Phone)
            m_window->setSafeAreaInsets({ 47, 0, 34, 0 });
    }
    m_window->makeKeyAndVisible();
    // Needs the window made above, since it returns without doing anything when there is none.
    setRootViewController();
    // 15: no social sign-in survives a launch, and a desktop has none to clear.
    return true;
}

void MNTAppDelegate::setAppearance() {
    ui::ProgressOverlayStyle style;
    style.font = MNTConstants::getDefaultAppFontWithSize(20);
    style.successImage = ui::imageNamed("DoneIcon");
    style.errorImage = ui::imageNamed("WarningIcon");
    style.light = true;
    style.dimsBackground = true;
    style.cornerRadius = 8;
    style.ringThickness = 4;
    style.minimumDismissTime = 3;
    ui::ProgressOverlay::setStyle(style);
}

void MNTAppDelegate::setRootViewController() {
    if (!m_window)
        return;
    // Only the presence of the key counts, not its value: a stored false also leads to the
    // gallery.
    if (foundation::UserDefaults::standard().objectForKey(MNTOnboardingViewController::kFirstOpenKey)) {
        // Skips setting the gallery again when it is already the root.
        if (m_window->rootViewController() != m_projectsViewController)
            m_window->setRootViewController(m_projectsViewController);
    } else {
        // While the key is absent, each call starts a new onboarding screen.
        m_window->setRootViewController(std::make_shared<MNTOnboardingViewController>());
    }
    m_window->makeKeyAndVisible();
}

void MNTAppDelegate::initializeRemoteConfiguration() {
    // Kept in a member because the frequency getters and the shutdown must use the same instance
    // as the fetch.
    m_remoteConfig = m_environment.remoteConfig ? m_environment.remoteConfig : sys::RemoteConfig::shared();
    // A failure to load the defaults is only logged, and the fetch still goes ahead.
    if (auto loaded = m_remoteConfig->setDefaultsFromFile(foundation::paths::resourcePath(sys::RemoteConfig::kDefaultsResource)); !loaded.ok())
        foundation::logMessage(loaded.error().description());
    std::weak_ptr<MNTAppDelegate> weak = weak_from_this();
    m_remoteConfig->fetch(kRemoteConfigExpirationSeconds, [weak](foundation::Status status) {
        auto self = weak.lock();
        if (!self)
            return;
        if (status.ok()) {
            foundation::logMessage("Config fetched!");
            (void)self->m_remoteConfig->activate();
            // Comes after activate(), so that the launch frequency it reads can come from the
            // values just fetched.
            self->startRatingPrompt();
        } else {
            foundation::logMessage("Config not fetched");
            foundation::logMessage("Error " + status.error().message);
        }
    });
}

// Gives 0 before the configuration is set. The conversion drops the fraction, so 2.9 becomes 2 and
// 0.5 becomes 0, which turns the launch prompt off.
int MNTAppDelegate::getLaunchRatingFreq() const { return m_remoteConfig ? int(m_remoteConfig->numberForKey("launch_rating_frequency")) : 0; }
int MNTAppDelegate::getShareRatingFreq() const { return m_remoteConfig ? int(m_remoteConfig->numberForKey("share_rating_frequency")) : 0; }

void MNTAppDelegate::startRatingPrompt() {
    auto& defaults = foundation::UserDefaults::standard();
    if (!defaults.objectForKey(kNumberOfTimesAppOpenedKey)) {
        defaults.setInteger(kNumberOfTimesAppOpenedKey, 1);
        (void)defaults.synchronize();
        // A count that starts here does not ask for a review in the same call.
        return;
    }
    int64_t n = defaults.integerForKey(kNumberOfTimesAppOpenedKey);
    // n is the count before this call, and n + 1 is what gets stored and tested. With n = 4 and a
    // frequency of 5, 5 is stored and 5 % 5 == 0 asks for a review. The stored count stops at 60.
    if (n < 60) {
        defaults.setInteger(kNumberOfTimesAppOpenedKey, n + 1);
        (void)defaults.synchronize();
    }
    int f = getLaunchRatingFreq();
    foundation::logFormat("Start Rating Frequency %d", f);
    // The last count that can ask is 59, from n = 58. With n = 59 the count still moves to 60, but
    // the call ends here.
    if (n >= 59)
        return;
    // -1 asks every time, 0 never (and divides by nothing).
    if (f != 0 && (n + 1) % f == 0)
        sys::ReviewPrompter::requestReview();
}

void MNTAppDelegate::handleApplicationEvent(ui::ApplicationEvent event) {
    auto& center = foundation::NotificationCenter::defaultCenter();
    switch (event) {
    case ui::ApplicationEvent::DidBecomeActive:
        // The notification goes out before the delegate's own handler is called, and the other
        // cases keep that order. The launch observer hangs on this post, so without it sendLaunch
        // would not be called from here.
        center.post(kApplicationDidBecomeActiveNotification);
        applicationDidBecomeActive();
        break;
    case ui::ApplicationEvent::WillResignActive:
        center.post(kApplicationWillResignActiveNotification);
        applicationWillResignActive();
        break;
    case ui::ApplicationEvent::WillEnterForeground:
        // Observers alone handle this event; the delegate has no step of its own for it.
        center.post(kApplicationWillEnterForegroundNotification);
        break;
    case ui::ApplicationEvent::DidEnterBackground:
        center.post(kApplicationDidEnterBackgroundNotification);
        applicationDidEnterBackground();
        break;
    }
}

void MNTAppDelegate::applicationWillTerminate() {
    // The callbacks are detached first, so that no lifecycle event or dropped file starts new work
    // through them while the rest is being taken down.
    ui::Application::shared().lifecycleHandler = nullptr;
    m_sendLaunchObserver.reset();
    ui::Application::shared().fileDropHandler = nullptr;
    m_instanceListener.reset();
    m_handOffs.clear();
    // A player still running in an editor (a quit that did not go through its back button) stops
    // before the clients do.
    if (m_projectsViewController)
        if (auto editor = m_projectsViewController->editor())
            if (auto* player = editor->videoPlayerView())
                player->invalidate();
    // Analytics shuts down first, then the remote configuration if the launch set one, and the
    // HTTP client last. That is the environment's client when it was given one, else the shared
    // one.
    MNTDQAnalytics::client()->shutdown();
    if (m_remoteConfig)
        m_remoteConfig->shutdown();
    (m_environment.httpClient ? m_environment.httpClient : sys::HttpClient::shared())->shutdown();
}
