#pragma once
// The app's event-logging facade. Its operations do nothing: no event leaves the device through
// it. Tests install a sink to see what the screens report.
#include <map>
#include <memory>
#include <optional>
#include <string>

class MNTAnalyticsManager {
public:
    using Parameters = std::map<std::string, std::string>;

    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void event(const std::string& name, const Parameters& parameters) = 0;
        virtual void error(const std::string& name, const std::string& message) = 0;
    };

    static MNTAnalyticsManager& sharedManager();

    void logEvent(const std::string& name);
    void logEvent(const std::string& name, const Parameters& parameters);
    void logError(const std::string& name, const std::string& message, const std::optional<std::string>& exception = std::nullopt);
    void checkSearchAdsAttribution() {}

    // None removes it.
    void setSinkForTesting(std::shared_ptr<Sink> sink) { m_sink = std::move(sink); }

private:
    MNTAnalyticsManager() = default;
    std::shared_ptr<Sink> m_sink;
};
