#pragma once
// The install-source report to the app's own backend: when an attribution service delivers the
// install's conversion data, POST {"user_id", "bundle_id", "source"} to "/api/installations" on
// the app backend ("appBackend.baseURL"). A desktop has no attribution service: a conversion
// source behind the interface below delivers the data (tests use a fake one).
//
// Conversion data is a JSON object with "status" ("Non-organic" or "Organic"), "media_source",
// "partner" and "campaign".
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class MNTInstallConversionSource {
public:
    virtual ~MNTInstallConversionSource() = default;
    // Calls back (main queue) each time conversion data arrives, or with the failure's text.
    virtual void start(std::function<void(const nlohmann::json& data)> delivered, std::function<void(const std::string& error)> failed) = 0;
};

class MNTInstallSourceReporter {
public:
    // The body to send for the conversion data; none when nothing is sent (another status, or
    // neither a media source nor a partner on a non-organic install).
    static std::optional<nlohmann::json> reportBody(const nlohmann::json& conversionData, const std::string& userID,
                                                    const std::string& bundleID);
    static std::string installationsURL();

    // Listens to the source for the process's life.
    void start(const std::shared_ptr<MNTInstallConversionSource>& source);
    // The conversion-data callback: builds and sends the report (nothing is retried or stored).
    void conversionDataDelivered(const nlohmann::json& data);
    void conversionDataFailed(const std::string& error);

    // Told each finished send: the HTTP status, or 0 on a connection error (tests).
    std::function<void(long status)> onSent;

private:
    std::shared_ptr<MNTInstallConversionSource> m_source;
};
