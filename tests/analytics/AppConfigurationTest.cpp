/*
 * Checks that DQAppConfiguration keeps a text only if it parses as JSON, and clears a stored value
 * it cannot read. Each test looks at both the holder and the defaults behind it, since the two
 * must agree.
 */
#include <gtest/gtest.h>

#include "analytics/DQAppConfiguration.hpp"

TEST(DQAppConfiguration, StoresOnlyJSONTextsScalarsIncluded) {
    auto defaults = std::make_shared<DQMemoryDefaults>();
    DQAppConfiguration configuration(defaults);
    EXPECT_FALSE(configuration.configuration());
    // The last text keeps its spaces: what is stored is the given text, not a rewritten form of
    // the parsed value.
    const char* accepted[] = { "{\"a\":[1,2]}", "null", "42", "\"text\"", "true", " [ ] " };
    for (const char* text : accepted) {
        configuration.setConfiguration(std::string(text));
        EXPECT_EQ(configuration.configuration(), text);
        EXPECT_EQ(defaults->string(DQAppConfiguration::prefKey), text);
    }
    // Gives the rejected texts something to damage, so a setter that stored or cleared on bad
    // input would show.
    configuration.setConfiguration(std::string("{\"keep\":true}"));
    const std::string rejected[] = { "", "not json", "{\"a\":", "{} {}", std::string("\"\xff\""), "NaN" };
    for (auto& text : rejected) {
        configuration.setConfiguration(text);
        EXPECT_EQ(configuration.configuration(), "{\"keep\":true}") << text;
        EXPECT_EQ(defaults->string(DQAppConfiguration::prefKey), "{\"keep\":true}") << text;
    }
    // A fresh holder (a later launch) reads the stored text.
    DQAppConfiguration later(defaults);
    EXPECT_EQ(later.configuration(), "{\"keep\":true}");
    configuration.setConfiguration(std::nullopt);
    EXPECT_FALSE(configuration.configuration());
    EXPECT_FALSE(defaults->object(DQAppConfiguration::prefKey));
}

TEST(DQAppConfiguration, StoredValueThatNoLongerParsesIsRemovedOnRead) {
    auto defaults = std::make_shared<DQMemoryDefaults>();
    // Written straight to defaults, past the check in setConfiguration.
    defaults->setString(DQAppConfiguration::prefKey, "{broken");
    DQAppConfiguration configuration(defaults);
    EXPECT_FALSE(configuration.configuration());
    EXPECT_FALSE(defaults->object(DQAppConfiguration::prefKey));

    defaults->setInteger(DQAppConfiguration::prefKey, 5);  // not a text at all
    DQAppConfiguration other(defaults);
    EXPECT_FALSE(other.configuration());
    EXPECT_FALSE(defaults->object(DQAppConfiguration::prefKey));
}
