#pragma once
// Facts about this computer and its user's locale, in the forms the app's reports use.
#include <optional>
#include <string>
#include <vector>

#include "system/Keychain.hpp"

namespace sys::device {

// The operating system's version (os-release VERSION_ID, else the kernel release).
std::string systemVersion();
// The kind of device, not a hardware identifier.
std::string model();
// A random identifier kept once in the keychain layer; none when the store can neither give nor
// keep one. Never derived from the machine's own identifiers.
std::optional<std::string> identifierForVendor(const keychain::StorePtr& store = keychain::defaultStore());

// A new random UUID, upper-case, 8-4-4-4-12.
std::string makeUUID();

struct LocaleFacts {
    std::string currencyCode;  // "EUR"; "" when unknown
    std::string countryCode;   // "DE"; "" when unknown
    std::vector<std::string> preferredLanguages;  // locale identifiers, most wanted first
};
// From $LANGUAGE, $LC_ALL, $LC_MESSAGES, $LANG (and $LC_MONETARY for the currency).
LocaleFacts currentLocale();
// "de_DE.UTF-8" or "de-DE" -> "de"; "" for "C", "POSIX" and empty texts.
std::string languageCode(const std::string& localeIdentifier);
// "de_DE.UTF-8" -> "DE"; "" when the identifier names no region.
std::string regionCode(const std::string& localeIdentifier);

}  // namespace sys::device
