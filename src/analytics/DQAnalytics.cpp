#include "analytics/DQAnalytics.hpp"

#include <regex>

#include "analytics/DQText.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Log.hpp"
#include "foundation/NotificationCenter.hpp"
#include "foundation/Settings.hpp"
#include "foundation/Utf8.hpp"
#include "system/Bundle.hpp"

namespace {

// The built-in values of the client's settings.
constexpr const char* kDefaultApiKey = "Qm7rTkPb2XwLnHd9Ca";
constexpr const char* kDefaultAttributionHost = "https://adservices.invalid";

bool isURLSafeVersion(const std::string& v) {
    if (v.empty())
        return false;
    for (unsigned char c : v)
        if (!(std::isalnum(c) || c == '.' || c == '_' || c == '-'))
            return false;
    return true;
}

}  // namespace

// ---- Environment ---------------------------------------------------------------------------

DQAnalyticsEnvironment DQAnalyticsEnvironment::standard() {
    DQAnalyticsEnvironment e;
    e.defaults = DQDefaults::standard();
    e.appConfiguration = DQAppConfiguration::shared();
    e.http = sys::HttpClient::shared();
    e.keychain = sys::keychain::defaultStore();
    e.clock = sys::systemClock();
    e.adServices = sys::desktopAdAttributionService();
    e.tracking = sys::desktopTrackingAuthorization();
    e.legacyAdClientClass = sys::desktopLegacyAdClientClass();
    e.infoString = [](const std::string& key) { return sys::bundle::infoString(key); };
    e.locale = [] { return sys::device::currentLocale(); };
    auto keychain = e.keychain;
    e.identifierForVendor = [keychain] { return sys::device::identifierForVendor(keychain); };
    e.systemVersion = sys::device::systemVersion();
    e.deviceModel = sys::device::model();
    auto& settings = foundation::Settings::shared();
    e.defaultHost = settings.stringValue("analytics.host", DQAnalytics::kPlaceholderHost);
    e.defaultApiKey = settings.stringValue("analytics.apiKey", kDefaultApiKey);
    e.adServicesHost = settings.stringValue("analytics.attributionHost", kDefaultAttributionHost);
    e.log = [](const std::string& line) { foundation::logMessage(line); };
    return e;
}

// ---- Construction --------------------------------------------------------------------------

std::shared_ptr<DQAnalytics> DQAnalytics::shared() {
    static auto* instance = new std::shared_ptr<DQAnalytics>(create());
    return *instance;
}

std::shared_ptr<DQAnalytics> DQAnalytics::create(DQAnalyticsEnvironment environment) {
    auto client = std::shared_ptr<DQAnalytics>(new DQAnalytics(std::move(environment)));
    // Observed for the client's whole life, on whatever thread posts them (main in the app).
    std::weak_ptr<DQAnalytics> weak = client;
    auto& center = foundation::NotificationCenter::defaultCenter();
    client->m_foregroundObserver = center.addObserver(kApplicationWillEnterForegroundNotification, [weak](const foundation::Notification&) {
        if (auto self = weak.lock())
            self->applicationWillEnterForegroundNotification();
    });
    client->m_activeObserver = center.addObserver(kApplicationDidBecomeActiveNotification, [weak](const foundation::Notification&) {
        if (auto self = weak.lock())
            self->applicationDidBecomeActiveNotification();
    });
    return client;
}

DQAnalytics::DQAnalytics(DQAnalyticsEnvironment environment) : m_environment(std::move(environment)), m_info(m_environment) {
    auto& e = m_environment;
    if (!e.defaults)
        e.defaults = std::make_shared<DQMemoryDefaults>();
    if (!e.appConfiguration)
        e.appConfiguration = std::make_shared<DQAppConfiguration>(e.defaults);
    if (!e.http)
        e.http = sys::HttpClient::shared();
    if (!e.clock)
        e.clock = sys::systemClock();
    if (!e.adServices)
        e.adServices = sys::desktopAdAttributionService();
    if (!e.tracking)
        e.tracking = sys::desktopTrackingAuthorization();
    if (!e.legacyAdClientClass)
        e.legacyAdClientClass = sys::desktopLegacyAdClientClass();
    if (!e.infoString)
        e.infoString = [](const std::string&) { return std::optional<std::string>(); };
    if (!e.locale)
        e.locale = [] { return sys::device::LocaleFacts {}; };
    if (!e.identifierForVendor)
        e.identifierForVendor = [] { return std::optional<std::string>(); };
}

DQAnalytics::~DQAnalytics() {
    m_foregroundObserver.reset();
    m_activeObserver.reset();
    m_tasks.shutdown();
}

void DQAnalytics::shutdown() {
    m_foregroundObserver.reset();
    m_activeObserver.reset();
    m_tasks.shutdown();
}

void DQAnalytics::log(const std::string& line) const {
    if (m_environment.log)
        m_environment.log(line);
}

std::optional<std::string> DQAnalytics::apiKey() const {
    std::lock_guard lock(m_fieldsMutex);
    return m_apiKey;
}
std::optional<std::string> DQAnalytics::bundleId() const {
    std::lock_guard lock(m_fieldsMutex);
    return m_bundleId;
}
std::optional<std::string> DQAnalytics::deviceUUID() const {
    std::lock_guard lock(m_fieldsMutex);
    return m_deviceUUID;
}
std::optional<std::string> DQAnalytics::configurationVersion() const {
    std::lock_guard lock(m_fieldsMutex);
    return m_configurationVersion;
}
std::string DQAnalytics::baseURL() const {
    std::lock_guard lock(m_fieldsMutex);
    return m_baseURL;
}

NumberLaunches& DQAnalytics::launches() {
    std::lock_guard lock(m_fieldsMutex);
    if (!m_launches)
        m_launches = std::make_unique<NumberLaunches>(m_environment.defaults);
    return *m_launches;
}

// ---- Request layer -------------------------------------------------------------------------

std::optional<std::string> DQAnalytics::postAnalyticsRequest(const std::string& path, const std::string& method,
                                                             const std::optional<DQJSONObject>& bodyIn, const sys::Cancellation* cancellation) {
    if (!bodyIn)
        return std::nullopt;
    if (!bodyIn->is_object()) {
        log("Request to " + path + " not sent: its body is not a JSON object");
        return std::nullopt;
    }
    DQJSONObject body = *bodyIn;
    std::string base;
    {
        std::lock_guard lock(m_fieldsMutex);
        const std::pair<const char*, const std::optional<std::string>*> common[] = {
            { "_api_key", &m_apiKey },
            { "bundle_id", &m_bundleId },
            { "anon_id", &m_deviceUUID },
        };
        for (auto& [key, value] : common) {
            if (*value)
                body[key] = **value;
            else
                body.erase(key);
        }
        base = m_baseURL;
    }
    if (path.rfind("/app_installation", 0) == 0 || path.rfind("/adtoken", 0) == 0) {
        if (auto token = launchContextToken())
            body["launch_context_token"] = *token;
    }
    const std::string url = base + path;
    if (auto check = sys::checkURL(url); !check.ok() && check.error().code != sys::kURLErrorAppTransportSecurity) {
        log(url + " is invalid");
        return std::nullopt;
    }
    std::string payload;
    try {
        payload = body.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    sys::HttpRequest request;
    request.method = method;
    request.url = url;
    request.headers = { { "Content-Type", "application/json" } };
    request.body = std::move(payload);
    request.timeoutSeconds = m_environment.requestTimeoutSeconds;
    request.redirects = sys::RedirectPolicy::Refuse;
    auto response = m_environment.http->perform(request, cancellation);
    if (!response.ok())
        return std::nullopt;
    if (response->status < 200 || response->status > 299) {
        log("Request to " + path + " failed with status " + std::to_string(response->status));
        return std::nullopt;
    }
    if (!foundation::utf8::isValid(response->body)) {
        log("Failed to convert " + std::to_string(response->body.size()) + " bytes to string");
        return std::nullopt;
    }
    return response->body;
}

std::optional<std::string> DQAnalytics::normalizedEventName(const std::string& name) {
    std::string lower;
    lower.reserve(name.size());
    for (unsigned char c : name)
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    // Every run of bytes outside the set becomes one "_" (a non-ASCII character is such a run).
    std::string out;
    bool inRun = false;
    for (unsigned char c : lower) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (keep) {
            out += static_cast<char>(c);
            inRun = false;
        } else if (!inRun) {
            out += '_';
            inRun = true;
        }
    }
    auto first = out.find_first_not_of('_');
    if (first == std::string::npos)
        return std::nullopt;
    auto last = out.find_last_not_of('_');
    return out.substr(first, last - first + 1);
}

std::optional<std::string> DQAnalytics::trackEventAndWait(const std::string& name, const std::optional<DQJSONObject>& parameters,
                                                          const sys::Cancellation* cancellation) {
    {
        std::lock_guard lock(m_fieldsMutex);
        if (!m_apiKey || !m_bundleId || !m_deviceUUID)
            return std::nullopt;
    }
    auto normalized = normalizedEventName(name);
    if (!normalized)
        return std::nullopt;
    return postAnalyticsRequest("/" + *normalized, "POST", parameters, cancellation);
}

void DQAnalytics::trackEvent(const std::string& name, const std::optional<DQJSONObject>& parameters, DQTextCompletion completion) {
    std::weak_ptr<DQAnalytics> weak = weak_from_this();
    m_tasks.spawn([weak, name, parameters, completion](const sys::Cancellation& cancellation) {
        std::optional<std::string> result;
        if (auto self = weak.lock())
            result = self->trackEventAndWait(name, parameters, &cancellation);
        if (completion)
            foundation::dispatch::asyncMain([completion, result] { completion(result); });
    });
}

void DQAnalytics::setLaunchContextToken(const std::optional<std::string>& token) {
    std::optional<std::string> value;
    if (token) {
        std::string trimmed = dqTrimmedWhitespaceAndLineBreaks(*token);
        if (!trimmed.empty() && foundation::utf8::length(trimmed) <= 256)
            value = trimmed;
    }
    std::lock_guard lock(m_launchContextLock);
    m_launchContextToken = value;
}

std::optional<std::string> DQAnalytics::launchContextToken() const {
    std::lock_guard lock(m_launchContextLock);
    return m_launchContextToken;
}

// ---- Start ---------------------------------------------------------------------------------

void DQAnalytics::setStartFields(const std::string& host, const std::string& apiKey, const std::optional<std::string>& bundleId,
                                 const std::optional<std::string>& configurationVersion) {
    {
        std::lock_guard lock(m_fieldsMutex);
        m_baseURL = host;
        m_apiKey = apiKey;
        m_bundleId = bundleId ? *bundleId : std::string(kUnknownBundleId);
    }
    std::string identifier = anonymousID();
    std::lock_guard lock(m_fieldsMutex);
    m_deviceUUID = identifier;
    if (configurationVersion)
        m_configurationVersion = configurationVersion;
}

void DQAnalytics::finishStart(const sys::Cancellation& cancellation) {
    reportInstallation(&cancellation);
    launches().increment();
    if (!cancellation.isCancelled())
        startAdTokenTask(false);
}

namespace {

std::optional<std::string> nonEmpty(const std::optional<std::string>& v) {
    if (v && !v->empty())
        return v;
    return std::nullopt;
}

}  // namespace

bool DQAnalytics::skipsStartFor(const std::string& host) {
    if (host != kPlaceholderHost)
        return false;
    if (!m_loggedPlaceholderHost.exchange(true))
        log("Analytics start skipped: no analytics host is configured (setting \"analytics.host\")");
    return true;
}

void DQAnalytics::startPassive(std::function<void()> completion) {
    if (skipsStartFor(m_environment.defaultHost)) {
        if (completion)
            foundation::dispatch::asyncMain(completion);
        return;
    }
    setStartFields(m_environment.defaultHost, m_environment.defaultApiKey, nonEmpty(m_environment.infoString("CFBundleIdentifier")),
                   nonEmpty(m_environment.infoString("DQConfigurationVersion")));
    std::weak_ptr<DQAnalytics> weak = weak_from_this();
    m_tasks.spawn([weak, completion](const sys::Cancellation& cancellation) {
        if (auto self = weak.lock())
            self->finishStart(cancellation);
        if (completion)
            foundation::dispatch::asyncMain(completion);
    });
}

std::optional<std::string> DQAnalytics::initializeWithHost(const std::string& host, const std::string& apiKey,
                                                           const std::optional<std::string>& bundleId,
                                                           const std::optional<std::string>& configurationVersion) {
    if (skipsStartFor(host))
        return m_environment.appConfiguration->configuration();
    std::weak_ptr<DQAnalytics> weak = weak_from_this();
    auto task = m_tasks.spawn([weak, host, apiKey, bundleId, configurationVersion](const sys::Cancellation& cancellation) {
        if (auto self = weak.lock()) {
            self->setStartFields(host, apiKey, bundleId, configurationVersion);
            self->finishStart(cancellation);
        }
    });
    task->wait();
    return m_environment.appConfiguration->configuration();
}

std::optional<std::string> DQAnalytics::initialize() {
    if (skipsStartFor(m_environment.defaultHost))
        return m_environment.appConfiguration->configuration();
    auto done = std::make_shared<sys::Cancellation>();  // "cancelled" once the start has finished
    std::weak_ptr<DQAnalytics> weak = weak_from_this();
    auto start = [this, weak, done] {
        m_tasks.spawn([weak, done](const sys::Cancellation& cancellation) {
            if (auto self = weak.lock()) {
                auto& e = self->m_environment;
                self->setStartFields(e.defaultHost, e.defaultApiKey, nonEmpty(e.infoString("CFBundleIdentifier")),
                                     nonEmpty(e.infoString("DQConfigurationVersion")));
                self->finishStart(cancellation);
            }
            done->cancel();
        });
    };
    if (auto stored = m_environment.appConfiguration->configuration()) {
        start();
        return stored;
    }
    bool wait = false;
    {
        std::lock_guard lock(m_fieldsMutex);
        if (!m_didAttemptFirstLaunchConfigWait) {
            m_didAttemptFirstLaunchConfigWait = true;
            wait = true;
        }
    }
    start();
    if (wait)
        m_environment.clock->sleep(m_environment.firstLaunchWaitSeconds, done.get());
    return m_environment.appConfiguration->configuration();
}

void DQAnalytics::initializeWithHostAsync(const std::string& host, const std::string& apiKey, const std::optional<std::string>& bundleId,
                                          const std::optional<std::string>& configurationVersion, std::function<void()> completion) {
    if (skipsStartFor(host)) {
        if (completion)
            foundation::dispatch::asyncMain(completion);
        return;
    }
    std::weak_ptr<DQAnalytics> weak = weak_from_this();
    m_tasks.spawn([weak, host, apiKey, bundleId, configurationVersion, completion](const sys::Cancellation& cancellation) {
        if (auto self = weak.lock()) {
            self->setStartFields(host, apiKey, bundleId, configurationVersion);
            self->finishStart(cancellation);
        }
        if (completion)
            foundation::dispatch::asyncMain(completion);
    });
}

void DQAnalytics::initializeAsync(std::function<void()> completion) {
    if (skipsStartFor(m_environment.defaultHost)) {
        if (completion)
            foundation::dispatch::asyncMain(completion);
        return;
    }
    std::weak_ptr<DQAnalytics> weak = weak_from_this();
    m_tasks.spawn([weak, completion](const sys::Cancellation& cancellation) {
        if (auto self = weak.lock()) {
            auto& e = self->m_environment;
            self->setStartFields(e.defaultHost, e.defaultApiKey, nonEmpty(e.infoString("CFBundleIdentifier")),
                                 nonEmpty(e.infoString("DQConfigurationVersion")));
            self->finishStart(cancellation);
        }
        if (completion)
            foundation::dispatch::asyncMain(completion);
    });
}

// ---- Installation report -------------------------------------------------------------------

std::string DQAnalytics::installationPath() const {
    auto version = configurationVersion();
    if (!version)
        return "/app_installation";
    if (!isURLSafeVersion(*version)) {
        log("Configuration version left out of the installation report: it holds characters not allowed in a URL");
        return "/app_installation";
    }
    return "/app_installation/?version=" + *version;
}

DQJSONObject DQAnalytics::installationBody() {
    auto locale = m_environment.locale();
    DQJSONObject body = DQJSONObject::object();
    body["currency"] = locale.currencyCode;
    body["locale"] = locale.preferredLanguages.empty() ? std::string() : sys::device::languageCode(locale.preferredLanguages.front());
    body["country"] = locale.countryCode;
    body["idfv"] = m_info.idfv().value_or("");
    body["app_version"] = m_info.appVersion().value_or("");
    body["os_version"] = m_environment.systemVersion;
    body["device_model"] = m_environment.deviceModel;
    if (m_environment.adServices->isAvailable()) {
        auto token = m_environment.adServices->attributionToken();
        if (token.ok() && !token->empty())
            body["adservices_token"] = *token;
    }
    return body;
}

void DQAnalytics::reportInstallation(const sys::Cancellation* cancellation) {
    DQJSONObject body = installationBody();
    std::string path = installationPath();
    auto response = postAnalyticsRequest(path, "POST", body, cancellation);
    if (!response)
        return;
    log("Path " + path + " Length " + std::to_string(foundation::utf8::length(*response)));
    m_environment.appConfiguration->setConfiguration(*response);
}
