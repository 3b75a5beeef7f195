/*
 * Gathers the system version, a stored random identifier and the user's locale facts from the
 * system, the keychain store and the environment. Locale names go through splitLocale, which
 * reduces them to a language and a region or to nothing; currentLocale uses an empty language to
 * skip unusable entries. makeUUID feeds identifierForVendor, whose check for 36 characters matches
 * the length of that format.
 */
#include "system/Device.hpp"

#include <langinfo.h>
#include <locale.h>
#include <openssl/rand.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "foundation/Format.hpp"

namespace sys::device {
namespace {

std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string stripQuotes(std::string s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return s;
}

bool isAlpha(const std::string& s) {
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!std::isalpha(c))
            return false;
    return true;
}

// "de_DE.UTF-8@euro" -> {"de", "DE"}.
std::pair<std::string, std::string> splitLocale(const std::string& id) {
    std::string base = id.substr(0, id.find_first_of(".@"));
    auto sep = base.find_first_of("_-");
    std::string language = base.substr(0, sep);
    std::string region = sep == std::string::npos ? "" : base.substr(sep + 1);
    // "en_US_POSIX" leaves "US_POSIX" after the first cut and "US" after this one.
    if (auto more = region.find_first_of("_-"); more != std::string::npos)
        region = region.substr(0, more);
    if (language == "C" || language == "POSIX" || !isAlpha(language))
        return {};
    for (auto& c : language)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Just two-letter regions are kept: "es_419" gives "es" with no region.
    if (!isAlpha(region) || region.size() != 2)
        region.clear();
    for (auto& c : region)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return { language, region };
}

std::string currencyFor(const std::string& localeName) {
    if (localeName.empty())
        return {};
    // This fails for a locale that is not installed, so the currency can stay unknown even for a
    // well-formed name.
    locale_t loc = newlocale(LC_MONETARY_MASK, localeName.c_str(), static_cast<locale_t>(0));
    if (!loc)
        return {};
    // The text belongs to the locale, so it must be copied before freelocale. It can end in a
    // separator, as in "EUR ", which the loop removes.
    std::string symbol = nl_langinfo_l(INT_CURR_SYMBOL, loc);
    freelocale(loc);
    while (!symbol.empty() && symbol.back() == ' ')
        symbol.pop_back();
    return symbol.size() == 3 && isAlpha(symbol) ? symbol : std::string();
}

}  // namespace

std::string systemVersion() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VERSION_ID=", 0) == 0) {
            auto v = stripQuotes(line.substr(11));
            if (!v.empty())
                return v;
        }
    struct utsname u {};
    if (uname(&u) == 0)
        return u.release;
    return "0";
}

std::string model() { return "Desktop"; }

std::string makeUUID() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) {
        std::random_device rd;
        for (auto& c : b)
            c = static_cast<unsigned char>(rd());
    }
    // These masks set UUID version 4 and its variant bits: a byte C7 becomes 47 here and would
    // become 87 in b[8], so the third group starts with 4 and the fourth with 8, 9, A or B.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    return foundation::format("%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                              b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

std::optional<std::string> identifierForVendor(const keychain::StorePtr& store) {
    if (!store)
        return std::nullopt;
    const keychain::Query query { "org.montaro.device", "identifier-for-vendor" };
    std::string data;
    if (store->read(query, data) == keychain::kSuccess && data.size() == 36)
        return data;
    std::string fresh = makeUUID();
    auto status = store->add(query, fresh, keychain::Accessibility::AfterFirstUnlockThisDeviceOnly);
    // An item of another length was not accepted above but still holds its place, so a refused add
    // turns into an update.
    if (status == keychain::kDuplicateItem)
        status = store->update(query, fresh);
    // An identifier that could not be saved is not returned, since the next call would make a
    // different one.
    if (status == keychain::kSuccess)
        return fresh;
    return std::nullopt;
}

std::string languageCode(const std::string& id) { return splitLocale(id).first; }
std::string regionCode(const std::string& id) { return splitLocale(id).second; }

LocaleFacts currentLocale() {
    LocaleFacts facts;
    std::string messages = envValue("LC_ALL");
    if (messages.empty())
        messages = envValue("LC_MESSAGES");
    if (messages.empty())
        messages = envValue("LANG");
    // $LANGUAGE is honoured only with a real locale, as gettext does.
    if (!languageCode(messages).empty()) {
        std::string list = envValue("LANGUAGE");
        size_t start = 0;
        // For "de:" the second round starts at 3, the list's size; substr then gives an empty
        // item, which is skipped.
        while (start <= list.size() && !list.empty()) {
            auto end = list.find(':', start);
            std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!languageCode(item).empty())
                facts.preferredLanguages.push_back(item);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        if (facts.preferredLanguages.empty())
            facts.preferredLanguages.push_back(messages);
    }
    // Region and currency follow LC_MONETARY, not the language: with LANG=en_US.UTF-8 and
    // LC_MONETARY=de_DE.UTF-8 the country is "DE".
    std::string regional = envValue("LC_ALL");
    if (regional.empty())
        regional = envValue("LC_MONETARY");
    if (regional.empty())
        regional = envValue("LANG");
    facts.countryCode = regionCode(regional);
    facts.currencyCode = currencyFor(regional);
    return facts;
}

}  // namespace sys::device
