/*
 * Keeps three sets of numbers: defaults, fetched and active. A fetch runs as a background task and
 * stores its answer as fetched; lookups do not see it until activate() moves it to active. One
 * mutex guards the sets and the time of the last fetch, and it is not held during the network
 * request.
 */
#include "system/RemoteConfig.hpp"

#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Log.hpp"

namespace sys {
namespace {

// Needs a JSON object. {"a": 2, "b": "x", "c": true} gives just a = 2.0, since a JSON boolean is
// not a number.
std::map<std::string, double> numbersOf(const nlohmann::json& object) {
    std::map<std::string, double> numbers;
    for (const auto& [key, value] : object.items())
        if (value.is_number())
            numbers[key] = value.get<double>();
    return numbers;
}

}  // namespace

std::shared_ptr<RemoteConfig> RemoteConfig::shared() {
    static auto* config = [] {
        auto c = std::make_shared<RemoteConfig>(ContentBackend::shared());
        if (auto status = c->setDefaultsFromFile(foundation::paths::resourcePath(kDefaultsResource)); !status.ok())
            foundation::logMessage("Remote configuration defaults not read: " + status.error().message);
        return new std::shared_ptr<RemoteConfig>(c);
    }();
    return *config;
}

RemoteConfig::RemoteConfig(std::shared_ptr<ContentBackend> backend, ClockPtr clock)
    : m_backend(std::move(backend)), m_clock(clock ? std::move(clock) : systemClock()) {}

// The tasks use this object through a plain pointer. They must end here, before the members are
// destroyed, because the mutex and the maps are declared after m_tasks and so go first.
RemoteConfig::~RemoteConfig() { m_tasks.shutdown(); }

foundation::Status RemoteConfig::setDefaultsFromFile(const std::string& path) {
    auto bytes = foundation::files::readFile(path, 1 << 20);
    if (!bytes.ok())
        return bytes.error();
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so fails the next test. The earlier defaults stay in place on an error.
    auto object = nlohmann::json::parse(*bytes, nullptr, false);
    if (!object.is_object())
        return foundation::Error(kContentBackendErrorDomain, kContentBackendBadAnswer, "The remote configuration defaults are not a JSON object");
    setDefaults(numbersOf(object));
    return foundation::success();
}

void RemoteConfig::setDefaults(std::map<std::string, double> defaults) {
    std::lock_guard lock(m_mutex);
    m_defaults = std::move(defaults);
}

void RemoteConfig::fetch(double expirationSeconds, std::function<void(foundation::Status)> completion) {
    {
        std::lock_guard lock(m_mutex);
        // With an expiry of 3600 and a last fetch at 1000, a call at 4000 succeeds at once without
        // a request, while one at 4600 fetches. Success therefore does not promise new values to
        // activate.
        if (m_lastFetchTime && m_clock->now() - *m_lastFetchTime < expirationSeconds) {
            if (completion)
                foundation::dispatch::asyncMain([completion] { completion(foundation::success()); });
            return;
        }
    }
    m_tasks.spawn([this, completion](const Cancellation& cancellation) {
        auto answer = m_backend->fetchPublic("remoteconfig.json", &cancellation);
        foundation::Status status = foundation::success();
        if (!answer.ok()) {
            status = answer.error();
        } else if (!answer->is_object()) {
            status = foundation::Error(kContentBackendErrorDomain, kContentBackendBadAnswer, "The remote configuration is not a JSON object");
        } else {
            std::lock_guard lock(m_mutex);
            m_fetched = numbersOf(*answer);
            // The time is set on success only, so a failed fetch does not delay the next try.
            m_lastFetchTime = m_clock->now();
        }
        if (completion)
            foundation::dispatch::asyncMain([completion, status] { completion(status); });
    });
}

bool RemoteConfig::activate() {
    std::lock_guard lock(m_mutex);
    if (!m_fetched)
        return false;
    // The active set is replaced whole: a key missing from the new answer falls back to its
    // default, not to its earlier active value.
    m_active = std::move(*m_fetched);
    m_fetched.reset();
    return true;
}

double RemoteConfig::numberForKey(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    // The test is for presence, so an active value of 0 still wins over a default.
    if (auto it = m_active.find(key); it != m_active.end())
        return it->second;
    if (auto it = m_defaults.find(key); it != m_defaults.end())
        return it->second;
    return 0;
}

}  // namespace sys
