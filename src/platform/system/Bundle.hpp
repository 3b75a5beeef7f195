#pragma once
// The main bundle's Info values. Each is a setting "bundle.<InfoKey>" (CFBundleIdentifier,
// CFBundleShortVersionString, CFBundleVersion, DQConfigurationVersion); without one, the value
// of the app's resources/Info.json, and for the identifier the built-in "com.dunmore.montaro".
// An empty setting stands for "no value".
#include <optional>
#include <string>

namespace sys::bundle {

std::optional<std::string> infoString(const std::string& infoKey);
std::optional<std::string> identifier();
std::optional<std::string> shortVersion();
std::optional<std::string> buildVersion();

}  // namespace sys::bundle
