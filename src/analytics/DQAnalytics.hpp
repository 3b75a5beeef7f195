#pragma once
// The maker's analytics client: installation report and stored app configuration, anonymous
// install identifier, launch counter, named events and ad attribution. It never throws and never
// reports errors to its callers: every failure yields none, and the failures worth knowing are
// printed as one plain console line. Request bodies, keys and tokens are never printed.
//
// Blocking members (postAnalyticsRequest, trackEventAndWait, reportInstallation, runAdTokenTask,
// ...) are meant for the client's own tasks; the app uses the start entry points, trackEvent and
// the notification handlers. Every task the client starts is cancelled and joined by shutdown().
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/DQAppConfiguration.hpp"
#include "analytics/DQDefaults.hpp"
#include "analytics/DQOnboardingFlow.hpp"
#include "foundation/NotificationCenter.hpp"
#include "system/AdAttribution.hpp"
#include "system/Clock.hpp"
#include "system/Device.hpp"
#include "system/HttpClient.hpp"
#include "system/Keychain.hpp"
#include "system/Tasks.hpp"

// The application notifications the client observes on the default notification centre.
inline constexpr const char* kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

using DQJSONObject = nlohmann::json;  // a JSON object: a map from text to any JSON value
using DQTextCompletion = std::function<void(std::optional<std::string>)>;

// Everything the client reaches outside itself. standard() gives the app's: settings, the
// standard user defaults, the keychain layer, the shared HTTP client, the system clock and the
// desktop's (unavailable) attribution services.
struct DQAnalyticsEnvironment {
    DQDefaultsPtr defaults;
    std::shared_ptr<DQAppConfiguration> appConfiguration;
    std::shared_ptr<sys::HttpClient> http;
    sys::keychain::StorePtr keychain;
    sys::ClockPtr clock;
    std::shared_ptr<sys::AdAttributionService> adServices;
    std::shared_ptr<sys::TrackingAuthorization> tracking;
    std::shared_ptr<sys::LegacyAdClientClass> legacyAdClientClass;
    // The main bundle's Info values ("CFBundleIdentifier", "CFBundleShortVersionString",
    // "DQConfigurationVersion").
    std::function<std::optional<std::string>(const std::string&)> infoString;
    std::function<sys::device::LocaleFacts()> locale;
    std::function<std::optional<std::string>()> identifierForVendor;
    std::string systemVersion;
    std::string deviceModel;
    std::string defaultHost;      // setting "analytics.host" (DQAnalytics::kPlaceholderHost)
    std::string defaultApiKey;    // setting "analytics.apiKey"
    std::string adServicesHost;   // setting "analytics.attributionHost"
    double requestTimeoutSeconds { 60 };
    double firstLaunchWaitSeconds { 8 };
    std::function<void(const std::string&)> log;

    static DQAnalyticsEnvironment standard();
};

// The install's facts that several reports carry.
class InfoHelper {
public:
    explicit InfoHelper(const DQAnalyticsEnvironment& environment) : m_environment(environment) {}
    std::optional<std::string> idfv() const;
    std::optional<std::string> appVersion() const;

private:
    const DQAnalyticsEnvironment& m_environment;
};

// The launch counter under "zv.analytics_launches_key"; saturates at the largest integer.
class NumberLaunches {
public:
    static constexpr const char* key = "zv.analytics_launches_key";
    explicit NumberLaunches(DQDefaultsPtr defaults) : m_defaults(std::move(defaults)) {}
    void increment();

private:
    DQDefaultsPtr m_defaults;
};

class DQAnalytics : public std::enable_shared_from_this<DQAnalytics> {
public:
    static constexpr const char* kKeychainService = "com.dunmore.analytics";
    static constexpr const char* kKeychainAccount = "anon-uuid";
    static constexpr const char* kAnonUUIDDefaultsKey = "DQAnalyticsAnonUUID";
    static constexpr const char* kUnknownBundleId = "bundle_id_unknown";
    // The built-in analytics host: an address that cannot resolve. Until the settings name a
    // host, no start sequence runs, so no key or device fact leaves the machine.
    static constexpr const char* kPlaceholderHost = "https://analytics.invalid/";

    // The app's one client, created on first use and never released.
    static std::shared_ptr<DQAnalytics> shared();
    static std::shared_ptr<DQAnalytics> create(DQAnalyticsEnvironment environment = DQAnalyticsEnvironment::standard());
    ~DQAnalytics();
    DQAnalytics(const DQAnalytics&) = delete;
    DQAnalytics& operator=(const DQAnalytics&) = delete;

    // ---- Fields ----
    std::optional<std::string> apiKey() const;
    std::optional<std::string> bundleId() const;
    std::optional<std::string> deviceUUID() const;
    std::optional<std::string> configurationVersion() const;
    std::string baseURL() const;
    const std::string& defaultHost() const { return m_environment.defaultHost; }
    const std::string& defaultApiKey() const { return m_environment.defaultApiKey; }
    const DQAnalyticsEnvironment& environment() const { return m_environment; }

    // ---- Start entry points ----
    // On the main thread: sets the fields, runs the rest of the start off the main thread and
    // calls completion on the main thread when it has finished.
    void startPassive(std::function<void()> completion = {});
    // Blocks until the start has finished; gives the stored app configuration.
    std::optional<std::string> initializeWithHost(const std::string& host, const std::string& apiKey, const std::optional<std::string>& bundleId,
                                                  const std::optional<std::string>& configurationVersion);
    // Blocks at most firstLaunchWaitSeconds (8) on a first launch, otherwise not at all.
    std::optional<std::string> initialize();
    // The awaitable forms: completion on the main thread once the start has finished.
    void initializeWithHostAsync(const std::string& host, const std::string& apiKey, const std::optional<std::string>& bundleId,
                                 const std::optional<std::string>& configurationVersion, std::function<void()> completion = {});
    void initializeAsync(std::function<void()> completion = {});

    // ---- Requests ----
    // A JSON POST (or other method) to baseURL + path with the common fields; the response
    // text or none. Blocking.
    std::optional<std::string> postAnalyticsRequest(const std::string& path, const std::string& method, const std::optional<DQJSONObject>& body,
                                                    const sys::Cancellation* cancellation = nullptr);
    // A named event; completion (optional) on the main thread with the response text or none.
    void trackEvent(const std::string& name, const std::optional<DQJSONObject>& parameters, DQTextCompletion completion = {});
    std::optional<std::string> trackEventAndWait(const std::string& name, const std::optional<DQJSONObject>& parameters,
                                                 const sys::Cancellation* cancellation = nullptr);
    // Lower-cased, runs outside [a-z0-9_-] made one "_", "_" trimmed; none when nothing is left.
    static std::optional<std::string> normalizedEventName(const std::string& name);

    void setLaunchContextToken(const std::optional<std::string>& token);
    std::optional<std::string> launchContextToken() const;

    // ---- Installation report ----
    void reportInstallation(const sys::Cancellation* cancellation = nullptr);
    // "/app_installation/?version=<v>" when the version is made of [A-Za-z0-9._-], else
    // "/app_installation".
    std::string installationPath() const;
    DQJSONObject installationBody();

    // ---- Anonymous identifier and launches ----
    std::string anonymousID();
    std::optional<std::string> readStoredAnonymousID();
    bool storeAnonymousID(const std::string& identifier);
    NumberLaunches& launches();

    // ---- Ad attribution ----
    void startAdTokenTask(bool force);
    void runAdTokenTask(bool force, const sys::Cancellation& cancellation);
    std::optional<DQJSONObject> fetchAdServicesAttribution(const std::string& token, const sys::Cancellation* cancellation = nullptr);
    void runDeviceAttribution(const std::string& token, const sys::Cancellation& cancellation);
    void applicationWillEnterForegroundNotification();
    void applicationDidBecomeActiveNotification();
    bool isAdTokenTaskRunning() const;
    // Waits (real time) for the running token task, if any, to end.
    bool waitForAdTokenTask(double timeoutSeconds);
    // "/" -> "_", "+" -> "-", "=" removed.
    static std::string tokenKeyPart(const std::string& token);
    // min(2^n, cap) seconds.
    static double backoffSeconds(int64_t failures, double capSeconds);

    // ---- Legacy attribution ----
    void reportLegacyAttribution(bool force, const std::string& ackKey, const std::string& attemptKey, double capSeconds,
                                 const sys::Cancellation& cancellation);
    std::optional<DQJSONObject> cachedADClientAttribution(const sys::Cancellation* cancellation = nullptr);
    std::optional<DQJSONObject> fetchADClientAttribution(const sys::Cancellation* cancellation = nullptr);

    // ---- Onboarding (DQAnalyticsOnboarding.cpp) ----
    // The remote flow of the stored configuration (then cached), else the cached one, validated
    // against these screens and the build (the bundle's "CFBundleVersion" when none is given).
    std::optional<DQOnboardingFlow> onboardingFlow(const std::set<std::string>& supportedScreenIDs,
                                                   std::optional<int64_t> buildNumber = std::nullopt);
    // One "onboarding_step" event; completion (optional) on the main thread when the request is over.
    void trackOnboardingStep(const std::string& step, int64_t stepIndex, const std::string& flowRevision,
                             const std::string& screenID, const std::vector<std::string>& choiceIDs,
                             const std::optional<std::string>& nextScreenID, std::function<void()> completion = {});
    // The older form with "step" and "step_index" only.
    void trackOnboardingStep(const std::string& step, int64_t stepIndex, std::function<void()> completion = {});

    // Cancels and joins every task of the client. Later starts and events do nothing.
    void shutdown();

private:
    explicit DQAnalytics(DQAnalyticsEnvironment environment);
    void log(const std::string& line) const;
    // True, with one log line per client, when the host is the placeholder: the start is skipped.
    bool skipsStartFor(const std::string& host);
    void setStartFields(const std::string& host, const std::string& apiKey, const std::optional<std::string>& bundleId,
                        const std::optional<std::string>& configurationVersion);
    // Steps 5 to 7 of every start: report, count, token task.
    void finishStart(const sys::Cancellation& cancellation);
    // "idfv", "app_version", "os_version" and "device_model", missing values as empty texts.
    DQJSONObject deviceFields();
    void clearAdTokenTask(uint64_t generation);

    DQAnalyticsEnvironment m_environment;
    InfoHelper m_info;
    foundation::NotificationObserverToken m_foregroundObserver;
    foundation::NotificationObserverToken m_activeObserver;
    sys::TaskGroup m_tasks;

    mutable std::mutex m_fieldsMutex;
    std::unique_ptr<NumberLaunches> m_launches;
    std::optional<std::string> m_apiKey;
    std::optional<std::string> m_bundleId;
    std::optional<std::string> m_deviceUUID;
    std::optional<std::string> m_configurationVersion;
    std::string m_baseURL;
    bool m_didAttemptFirstLaunchConfigWait { false };
    std::atomic<bool> m_loggedPlaceholderHost { false };

    mutable std::mutex m_launchContextLock;
    std::optional<std::string> m_launchContextToken;

    mutable std::mutex m_adTokenMutex;
    sys::TaskHandlePtr m_adTokenTask;
    uint64_t m_adTokenGeneration { 0 };

    std::mutex m_attributionCacheMutex;
    std::optional<DQJSONObject> m_adClientAttributionCache;
    bool m_adClientAttributionCacheLoaded { false };
};
