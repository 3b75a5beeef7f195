/*
 * Forwards events and errors to the installed sink, leaving out the exception text, and drops them
 * when there is none.
 */
#include "app/MNTAnalyticsManager.hpp"

MNTAnalyticsManager& MNTAnalyticsManager::sharedManager() {
    // Not deleted, so it stays usable while other statics are destroyed at exit.
    static auto* manager = new MNTAnalyticsManager();
    return *manager;
}

void MNTAnalyticsManager::logEvent(const std::string& name) { logEvent(name, {}); }

void MNTAnalyticsManager::logEvent(const std::string& name, const Parameters& parameters) {
    // The local copy keeps the sink alive through the call even if the sink is replaced meanwhile.
    if (auto sink = m_sink)
        sink->event(name, parameters);
}

void MNTAnalyticsManager::logError(const std::string& name, const std::string& message, const std::optional<std::string>&) {
    if (auto sink = m_sink)
        sink->error(name, message);
}
