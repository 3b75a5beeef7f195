#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "system/Device.hpp"

using namespace sys::device;

TEST(Device, LocaleIdentifiersSplitIntoLanguageAndRegion) {
    struct Case {
        const char* id;
        const char* language;
        const char* region;
    };
    const Case cases[] = {
        { "de_DE.UTF-8", "de", "DE" }, { "en-US", "en", "US" },   { "fr", "fr", "" },        { "pt_BR@euro", "pt", "BR" },
        { "C", "", "" },               { "POSIX", "", "" },        { "", "", "" },            { "zh_Hant_TW", "zh", "" },
        { "C.UTF-8", "", "" },
    };
    for (auto& k : cases) {
        EXPECT_EQ(languageCode(k.id), k.language) << k.id;
        EXPECT_EQ(regionCode(k.id), k.region) << k.id;
    }
}

TEST(Device, PreferredLanguagesFollowTheEnvironment) {
    const char* names[] = { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "LC_MONETARY" };
    std::map<std::string, std::optional<std::string>> saved;
    for (auto* n : names) {
        const char* v = std::getenv(n);
        saved[n] = v ? std::optional<std::string>(v) : std::nullopt;
        unsetenv(n);
    }
    EXPECT_TRUE(currentLocale().preferredLanguages.empty());
    setenv("LANG", "C", 1);
    EXPECT_TRUE(currentLocale().preferredLanguages.empty());
    setenv("LANG", "de_AT.UTF-8", 1);
    setenv("LANGUAGE", "fr_FR:en", 1);
    auto facts = currentLocale();
    EXPECT_EQ(facts.preferredLanguages, (std::vector<std::string> { "fr_FR", "en" }));
    EXPECT_EQ(facts.countryCode, "AT");
    for (auto& [n, v] : saved) {
        if (v)
            setenv(n.c_str(), v->c_str(), 1);
        else
            unsetenv(n.c_str());
    }
}

TEST(Device, UUIDsAreRandomUpperCaseVersionFour) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        auto id = makeUUID();
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"))) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(Device, VendorIdentifierIsKeptOnceInTheKeychain) {
    auto store = std::make_shared<sys::keychain::MemoryStore>();
    auto first = identifierForVendor(store);
    ASSERT_TRUE(first);
    EXPECT_EQ(identifierForVendor(store), first);
    store->setFailure(sys::keychain::MemoryStore::Operation::Read, sys::keychain::kInteractionNotAllowed);
    store->setFailure(sys::keychain::MemoryStore::Operation::Add, sys::keychain::kInteractionNotAllowed);
    EXPECT_FALSE(identifierForVendor(store));
    EXPECT_FALSE(systemVersion().empty());
}
