/*
 * Serves one JSON text from a memory cache in front of the defaults store. A read fills the cache
 * from the first stored text that parses; a write tests the text before it touches either place,
 * so a refused text leaves both as they were.
 */
#include "analytics/DQAppConfiguration.hpp"

#include <nlohmann/json.hpp>

std::shared_ptr<DQAppConfiguration> DQAppConfiguration::shared() {
    static auto* instance = new std::shared_ptr<DQAppConfiguration>(std::make_shared<DQAppConfiguration>(DQDefaults::standard()));
    return *instance;
}

DQAppConfiguration::DQAppConfiguration(DQDefaultsPtr defaults) : m_defaults(std::move(defaults)) {}

bool DQAppConfiguration::isJSON(const std::string& text) { return nlohmann::json::accept(text); }

std::optional<std::string> DQAppConfiguration::configuration() {
    std::lock_guard lock(m_mutex);
    // Only a found text is cached. While there is none, each call asks the store again, so a value
    // put there later is still picked up.
    if (m_configuration)
        return m_configuration;
    auto stored = m_defaults->object(prefKey);
    if (!stored)
        return std::nullopt;
    if (stored->is_string() && isJSON(stored->get<std::string>())) {
        m_configuration = stored->get<std::string>();
        return m_configuration;
    }
    m_defaults->removeObject(prefKey);
    return std::nullopt;
}

void DQAppConfiguration::setConfiguration(const std::optional<std::string>& text) {
    std::lock_guard lock(m_mutex);
    if (!text) {
        m_defaults->removeObject(prefKey);
        m_configuration.reset();
        return;
    }
    if (!isJSON(*text))
        return;
    m_defaults->setString(prefKey, *text);
    m_configuration = *text;
}
