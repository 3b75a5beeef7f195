/*
 * Turns delivered conversion data into a small JSON report and posts it to the backend. start
 * hooks the reporter to a source, each delivery goes through reportBody, and a body that comes
 * back empty ends the matter without a request. Failures are only logged.
 */
#include "app/MNTInstallSourceReporter.hpp"

#include "foundation/Log.hpp"
#include "foundation/Settings.hpp"
#include "system/Bundle.hpp"
#include "system/Device.hpp"
#include "system/HttpClient.hpp"

namespace {

// Missing and null both give "". A string comes back without its quotes, anything else as its JSON
// text, so the number 42 becomes "42".
std::string textOf(const nlohmann::json& data, const char* key) {
    auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

// The status must match exactly, capitals included. A non-organic install takes media_source, or
// partner when that is missing or null: a null media_source with partner "p1" reports "p1". An
// organic one reports the word "Organic" itself.
std::optional<nlohmann::json> MNTInstallSourceReporter::reportBody(const nlohmann::json& data, const std::string& userID,
                                                                   const std::string& bundleID) {
    if (!data.is_object())
        return std::nullopt;
    std::string status = textOf(data, "status");
    std::string source;
    if (status == "Non-organic") {
        auto media = data.find("media_source");
        source = media == data.end() || media->is_null() ? textOf(data, "partner") : textOf(data, "media_source");
        foundation::logFormat("This is a none organic install. Media source: %s  Campaign: %s", source.c_str(), textOf(data, "campaign").c_str());
        if (source.empty()) {
            foundation::logMessage("Install report not sent: the conversion data names neither a media source nor a partner");
            return std::nullopt;
        }
    } else if (status == "Organic") {
        foundation::logMessage("This is an organic install.");
        foundation::logFormat("%s", data.dump().c_str());
        foundation::logMessage("This is an organic installation.");
        source = status;
    } else {
        return std::nullopt;
    }
    return nlohmann::json { { "user_id", userID }, { "bundle_id", bundleID }, { "source", source } };
}

// Trailing slashes are dropped so the join has just one: a base of "a//" gives
// "a/api/installations".
std::string MNTInstallSourceReporter::installationsURL() {
    std::string base = foundation::Settings::shared().stringValue("appBackend.baseURL", "https://backend.montaro.invalid");
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/api/installations";
}

// Keeps the source alive through m_source. The callbacks hold a plain this, so the reporter has to
// outlive the source's deliveries.
void MNTInstallSourceReporter::start(const std::shared_ptr<MNTInstallConversionSource>& source) {
    m_source = source;
    if (!source)
        return;
    source->start([this](const nlohmann::json& data) { conversionDataDelivered(data); },
                  [this](const std::string& error) { conversionDataFailed(error); });
}

void MNTInstallSourceReporter::conversionDataFailed(const std::string& error) { foundation::logFormat("%s", error.c_str()); }

void MNTInstallSourceReporter::conversionDataDelivered(const nlohmann::json& data) {
    // An identifier the system can't give is sent as an empty string; it doesn't stop the report.
    auto body = reportBody(data, sys::device::identifierForVendor().value_or(""), sys::bundle::identifier().value_or(""));
    if (!body)
        return;
    sys::HttpRequest request;
    request.method = "POST";
    request.url = installationsURL();
    request.headers = { { "Content-Type", "application/json" } };
    request.body = body->dump();
    // Copied so that the completion needs nothing from the reporter, and a later change of onSent
    // doesn't affect a request under way.
    auto told = onSent;
    sys::HttpClient::shared()->send(std::move(request), [told](foundation::Result<sys::HttpResponse> response) {
        // Stays 0 when no response came, which is how the listener tells a connection error from
        // an HTTP status.
        long status = 0;
        if (!response.ok()) {
            foundation::logMessage("Cannot connect to backend server");
        } else {
            status = response->status;
            foundation::logFormat("Received code %ld from backend", status);
        }
        if (told)
            told(status);
    });
}
