/*
 * Builds the web, store, social and support addresses from settings, which are read anew at each
 * call. Values that end up as a query parameter or an account name pass through percentEncoded(),
 * while base addresses are taken as configured. Building checks nothing: openAddress() runs the
 * finished text through checkedAddress() and hands it to the system only when that returns a
 * value.
 */
#include "app/MNTSiteAddresses.hpp"

#include <algorithm>
#include <cctype>

#include "foundation/Log.hpp"
#include "foundation/Settings.hpp"
#include "system/HttpClient.hpp"
#include "ui/Application.hpp"

namespace mntsite {

std::string setting(const std::string& key, const std::string& fallback) { return foundation::Settings::shared().stringValue(key, fallback); }

namespace {
std::string withoutTrailingSlash(std::string text) {
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}
std::string storePage(const std::string& key, const std::string& fallback) { return setting(key, fallback); }
// A configured page that already has a query gets "&" instead of a second "?": "p?l=en" and "mt=8"
// give "p?l=en&mt=8".
std::string joined(const std::string& base, const std::string& query) {
    return base + (base.find('?') == std::string::npos ? "?" : "&") + query;
}
}  // namespace

std::string siteURL(const std::string& path) { return withoutTrailingSlash(setting("site.baseURL", "https://montaro.invalid")) + path; }
std::string faqURL() { return siteURL("/montaro/faq/"); }
std::string termsOfUseURL() { return siteURL("/termsofuse.html"); }
std::string privacyPolicyURL() { return siteURL("/privacypolicy.html"); }

std::string reviewURL() { return joined(storePage("store.appPageURL", "https://apps.montaro.invalid/app/id0000000000"), "mt=8&action=write-review"); }

std::string companionAppURL() {
    return joined(storePage("store.companionAppPageURL", "https://apps.montaro.invalid/app/id0000000001"),
                  "pt=" + percentEncoded(setting("store.providerToken", "000000")) + "&ct=" +
                      percentEncoded(setting("info.bannerCampaign", "montaro-info")) + "&mt=8");
}

std::string otherAppURL() {
    return joined(storePage("store.otherAppPageURL", "https://apps.montaro.invalid/app/id0000000002"),
                  "ct=" + percentEncoded(setting("info.bannerCampaign", "montaro-info")) + "&mt=8");
}

std::string instagramStoreURL() { return setting("share.instagramStoreURL", "https://apps.apple.com/app/instagram/id389801252"); }
std::string instagramAppURL() { return "instagram://user?username=" + percentEncoded(setting("social.instagramAccount", "montaro.invalid")); }
std::string twitterAppURL() { return "twitter://user?screen_name=" + percentEncoded(setting("social.twitterAccount", "montaro_invalid")); }
std::string twitterWebURL() {
    return withoutTrailingSlash(setting("social.twitterWebURL", "https://twitter.montaro.invalid")) + "/" +
           percentEncoded(setting("social.twitterAccount", "montaro_invalid"));
}
std::string facebookAppURL() { return "fb://profile/" + percentEncoded(setting("social.facebookPageID", "000000000000000")); }
std::string facebookWebURL() {
    return withoutTrailingSlash(setting("social.facebookWebURL", "https://facebook.montaro.invalid")) + "/" +
           percentEncoded(setting("social.facebookPageID", "000000000000000"));
}
std::string supportEmail() { return setting("support.email", "support@montaro.invalid"); }

std::string percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned, or one above 0x7F could turn into a negative index into hex.
    // Text is encoded byte by byte: "/" is 0x2F, so the high half gives "2", the low half "F", and
    // the result is "%2F".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> checkedAddress(const std::string& url, bool allowAppScheme) {
    bool bad = std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
    if (bad || url.empty())
        return std::nullopt;
    size_t sep = url.find("://");
    if (sep == std::string::npos || sep + 3 >= url.size())
        return std::nullopt;
    std::string scheme = url.substr(0, sep);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (scheme == "https")
        return url.find_first_of("/?#", sep + 3) == sep + 3 ? std::nullopt : std::optional<std::string>(url);
    if (!allowAppScheme || scheme == "http" || scheme == "file" || scheme == "javascript")
        return std::nullopt;
    bool plain = std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
    // The first character must be a letter. This also stops an empty scheme ("://x"), which all_of
    // accepts; scheme[0] is then the terminating zero, which is no letter.
    return plain && std::isalpha(static_cast<unsigned char>(scheme[0])) ? std::optional<std::string>(url) : std::nullopt;
}

bool openAddress(const std::string& url, bool allowAppScheme) {
    auto checked = checkedAddress(url, allowAppScheme);
    if (!checked) {
        foundation::logFormat("not opened: the address %s is not a plain https address", sys::redactedURL(url).c_str());
        return false;
    }
    ui::Application::shared().openURL(*checked);
    return true;
}

}  // namespace mntsite
