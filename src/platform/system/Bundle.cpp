/*
 * Looks an Info value up in three places in turn, the settings, the parsed Info.json and a
 * constant for the identifier; the named getters all go through the same lookup.
 */
#include "system/Bundle.hpp"

#include <nlohmann/json.hpp>

#include "foundation/Files.hpp"
#include "foundation/Settings.hpp"

namespace sys::bundle {
namespace {

constexpr const char* kBuiltInIdentifier = "com.dunmore.montaro";

std::optional<std::string> fromInfoFile(const std::string& key) {
    auto bytes = foundation::files::readFile(foundation::paths::resourcePath("Info.json"), 1 << 20);
    if (!bytes.ok())
        return std::nullopt;
    // With exceptions turned off, broken JSON comes back as a discarded value, which is no object
    // and so yields none.
    auto json = nlohmann::json::parse(*bytes, nullptr, false);
    if (!json.is_object() || !json.contains(key) || !json[key].is_string())
        return std::nullopt;
    return json[key].get<std::string>();
}

}  // namespace

std::optional<std::string> infoString(const std::string& infoKey) {
    auto& settings = foundation::Settings::shared();
    const std::string key = "bundle." + infoKey;
    std::optional<std::string> value;
    // Presence decides here, not content, so an empty setting still hides the file's value and
    // becomes none below.
    if (settings.contains(key))
        value = settings.stringValue(key, "");
    else if (auto fromFile = fromInfoFile(infoKey))
        value = fromFile;
    else if (infoKey == "CFBundleIdentifier")
        value = kBuiltInIdentifier;
    if (value && value->empty())
        return std::nullopt;
    return value;
}

std::optional<std::string> identifier() { return infoString("CFBundleIdentifier"); }
std::optional<std::string> shortVersion() { return infoString("CFBundleShortVersionString"); }
std::optional<std::string> buildVersion() { return infoString("CFBundleVersion"); }

}  // namespace sys::bundle
