#pragma once
// The content backend's remote configuration: numbers by key. Defaults come from a JSON file of
// the app's resources ("RemoteConfigDefaults.json"); fetch() reads <backend>/remoteconfig.json
// (a JSON object of numbers) unless the last fetch is younger than the expiry; activate() makes
// the fetched numbers the ones numberForKey() answers. Thread-safe; completions on the main queue.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/Error.hpp"
#include "system/Clock.hpp"
#include "system/ContentBackend.hpp"
#include "system/Tasks.hpp"

namespace sys {

class RemoteConfig {
public:
    static constexpr const char* kDefaultsResource = "RemoteConfigDefaults.json";

    // The app's, on the shared backend, with the defaults of the resources.
    static std::shared_ptr<RemoteConfig> shared();

    RemoteConfig(std::shared_ptr<ContentBackend> backend, ClockPtr clock = systemClock());
    ~RemoteConfig();

    // Numbers of a JSON object file; other values are left out. An error when the file cannot
    // be read or is no object.
    foundation::Status setDefaultsFromFile(const std::string& path);
    void setDefaults(std::map<std::string, double> defaults);

    void fetch(double expirationSeconds, std::function<void(foundation::Status)> completion);
    // True when fetched values became active.
    bool activate();
    // The activated value, else the default, else 0.
    double numberForKey(const std::string& key) const;
    // Cancels and joins a running fetch; later fetches are not started.
    void shutdown() { m_tasks.shutdown(); }

private:
    std::shared_ptr<ContentBackend> m_backend;
    ClockPtr m_clock;
    TaskGroup m_tasks;
    mutable std::mutex m_mutex;
    std::map<std::string, double> m_defaults;
    std::map<std::string, double> m_active;
    std::optional<std::map<std::string, double>> m_fetched;
    std::optional<double> m_lastFetchTime;
};

}  // namespace sys
