#pragma once
// The maker's pages, store pages, social accounts and support address, each built from settings
// whose defaults are placeholders. Every address is checked before it leaves the app.
#include <optional>
#include <string>

namespace mntsite {

std::string setting(const std::string& key, const std::string& fallback);
// The maker's site ("site.baseURL") joined with a path that starts with "/".
std::string siteURL(const std::string& path);
std::string faqURL();
std::string termsOfUseURL();
std::string privacyPolicyURL();
// The app's store page with the write-review action.
std::string reviewURL();
// The companion app's store page through the info banner's campaign link.
std::string companionAppURL();
// The maker's other app's store page through the same campaign.
std::string otherAppURL();
std::string instagramStoreURL();
std::string instagramAppURL();
std::string twitterAppURL();
std::string twitterWebURL();
std::string facebookAppURL();
std::string facebookWebURL();
std::string supportEmail();

// Letters, digits and "-._~" stay; everything else is %XX.
std::string percentEncoded(const std::string& text);
// The address when it is https (or, for an app's own scheme, when allowAppScheme) with a host
// and no spaces or control characters; none otherwise.
std::optional<std::string> checkedAddress(const std::string& url, bool allowAppScheme = false);
// Opens a checked address with the system; false (and a log line) when the check refuses it.
bool openAddress(const std::string& url, bool allowAppScheme = false);

}  // namespace mntsite
