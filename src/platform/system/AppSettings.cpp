/*
 * Looks up settings in one JSON file, and bundle strings that have built-in values which the same
 * file can override. Lookups all go through value, which reads and parses the file anew, so an
 * edit takes effect at the next call. The typed getters return the caller's fallback when a key is
 * missing or has the wrong type.
 */
#include "system/AppSettings.hpp"

#include <cstdlib>
#include <map>

#include "foundation/Files.hpp"

namespace sys::settings {

std::string filePath() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("MONTARO_SETTINGS_FILE"); env && *env)
        return env;
    return foundation::files::join(foundation::paths::dataFolder(), "settings.json");
}

std::optional<nlohmann::json> value(const std::string& key) {
    auto text = foundation::files::readFile(filePath(), 4 << 20);
    if (!text.ok())
        return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so ends as nullopt below.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object() || !json.contains(key))
        return std::nullopt;
    return json[key];
}

std::string string(const std::string& key, const std::string& fallback) {
    auto v = value(key);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

std::optional<std::string> optionalString(const std::string& key, std::optional<std::string> fallback) {
    auto v = value(key);
    if (!v)
        return fallback;
    // An explicit null in the file removes the value, even where a fallback exists.
    if (v->is_null())
        return std::nullopt;
    return v->is_string() ? std::optional<std::string>(v->get<std::string>()) : fallback;
}

double number(const std::string& key, double fallback) {
    auto v = value(key);
    return v && v->is_number() ? v->get<double>() : fallback;
}

}  // namespace sys::settings

namespace sys::bundle {

std::optional<std::string> infoString(const std::string& infoKey) {
    static const std::map<std::string, std::string> builtIn = {
        { "CFBundleIdentifier", "com.dunmore.montaro" },
        { "CFBundleShortVersionString", "1.0.0" },
        { "CFBundleVersion", "1" },
    };
    auto it = builtIn.find(infoKey);
    std::optional<std::string> fallback;
    if (it != builtIn.end())
        fallback = it->second;
    // The dot is part of one flat key, such as "bundle.CFBundleVersion", not a path into a nested
    // object.
    return settings::optionalString("bundle." + infoKey, fallback);
}

std::optional<std::string> identifier() { return infoString("CFBundleIdentifier"); }
std::optional<std::string> shortVersion() { return infoString("CFBundleShortVersionString"); }
std::optional<std::string> buildVersion() { return infoString("CFBundleVersion"); }

}  // namespace sys::bundle
