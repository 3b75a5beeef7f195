#pragma once
// Reads the app's settings file: JSON at $MONTARO_SETTINGS_FILE, else <data>/settings.json, an
// object of keys to values. A missing file, a broken file or a missing key gives the default.
// (A thin reader, kept until the foundation settings are in place.)
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace sys::settings {

std::string filePath();
// The value under key, or none (also when the file does not parse).
std::optional<nlohmann::json> value(const std::string& key);
std::string string(const std::string& key, const std::string& fallback);
// None when the key holds JSON null; the fallback when it is absent or not a text.
std::optional<std::string> optionalString(const std::string& key, std::optional<std::string> fallback);
double number(const std::string& key, double fallback);

}  // namespace sys::settings

namespace sys::bundle {

// The main bundle's Info values, each a setting "bundle.<InfoKey>" with the built-in value as
// its default (CFBundleIdentifier, CFBundleShortVersionString, CFBundleVersion,
// DQConfigurationVersion). None when the setting is null or the key has no value.
std::optional<std::string> infoString(const std::string& infoKey);
std::optional<std::string> identifier();
std::optional<std::string> shortVersion();
std::optional<std::string> buildVersion();

}  // namespace sys::bundle
