#pragma once
// The app configuration the analytics server sends back to the installation report: a JSON text
// kept unchanged in the user defaults under "DQAppConfigurationKey". Only texts that parse as
// JSON (a bare scalar included) are ever stored. Safe to use from any thread.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "analytics/DQDefaults.hpp"

class DQAppConfiguration {
public:
    static constexpr const char* prefKey = "DQAppConfigurationKey";

    // One per process, on the standard user defaults.
    static std::shared_ptr<DQAppConfiguration> shared();
    explicit DQAppConfiguration(DQDefaultsPtr defaults);

    // The stored text, or none. A stored value that no longer parses is removed.
    std::optional<std::string> configuration();
    // None removes the stored value; a text that does not parse changes nothing.
    void setConfiguration(const std::optional<std::string>& text);

    // True for any JSON text, scalars included.
    static bool isJSON(const std::string& text);

private:
    DQDefaultsPtr m_defaults;
    std::mutex m_mutex;  // held for the whole of each read or write of cache and defaults
    std::optional<std::string> m_configuration;
};
