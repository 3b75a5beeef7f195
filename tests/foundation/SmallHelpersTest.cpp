/*
 * Checks four small helpers: parsing hex colors, making UUIDs, making random strings and looking
 * up translations. The color test runs a table of inputs, the identifier tests look at many
 * generated values, and the translation test points an environment variable at a folder holding
 * its own table.
 */
#include <gtest/gtest.h>
#include <set>

#include "foundation/Color.hpp"
#include "foundation/Files.hpp"
#include "foundation/Identifiers.hpp"
#include "foundation/Localization.hpp"

using namespace foundation;

TEST(ColorTest, FromHexText) {
    struct Case {
        const char* text;
        std::optional<Color> expected;
    };
    // Accepted inputs have 3, 6 or 8 hex digits, with an optional # and surrounding whitespace. In
    // the short form a digit stands for a full channel, so the f in "f00" gives 1, not 15/255.
    // With 8 digits the last pair is alpha: 80 gives 128/255, about 0.5. Other lengths, non-hex
    // letters and a 0x prefix give nullopt.
    const Case cases[] = {
        { "9c9c9c", Color { 0x9c / 255.0, 0x9c / 255.0, 0x9c / 255.0, 1 } },
        { "#EAF0FF", Color { 0xea / 255.0, 0xf0 / 255.0, 1, 1 } },
        { "  49ddce\n", Color { 0x49 / 255.0, 0xdd / 255.0, 0xce / 255.0, 1 } },
        { "f00", Color { 1, 0, 0, 1 } },
        { "#000000", Color { 0, 0, 0, 1 } },
        { "db1f3680", Color { 0xdb / 255.0, 0x1f / 255.0, 0x36 / 255.0, 0x80 / 255.0 } },
        { "", std::nullopt },
        { "#", std::nullopt },
        { "12345", std::nullopt },
        { "ggg", std::nullopt },
        { "0x9c9c9c", std::nullopt },
        { "9c9c9c9c9c", std::nullopt },
    };
    // Colors are compared exactly, which works because the expected channels use the same division
    // by 255. The text is printed to identify a failing row.
    for (const auto& c : cases)
        EXPECT_EQ(colorFromHexString(c.text), c.expected) << c.text;
}

TEST(IdentifiersTest, UUIDsAreWellFormedAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string u = makeUUIDString();
        // Stops the test on a wrong length, since the fixed positions below are read without
        // bounds checks.
        ASSERT_EQ(u.size(), 36u);
        EXPECT_EQ(u[8], '-');
        // In a random UUID, position 14 is the version digit 4 and position 19 the variant digit,
        // one of 8, 9, A or B.
        EXPECT_EQ(u[14], '4');
        EXPECT_NE(std::string("89AB").find(u[19]), std::string::npos);
        for (char c : u)
            EXPECT_TRUE(c == '-' || std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << u;
        // A set drops duplicates, so a repeated UUID would leave fewer than 100 entries.
        seen.insert(u);
        EXPECT_TRUE(files::isSafeFileName(globallyUniqueString()));
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(IdentifiersTest, RandomAlphanumericStrings) {
    EXPECT_EQ(randomAlphanumericString(0), "");
    std::set<char> used;
    for (int i = 0; i < 200; ++i) {
        std::string s = randomAlphanumericString(10);
        ASSERT_EQ(s.size(), 10u);
        for (char c : s) {
            // The cast matters because isalnum is undefined for negative char values.
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << s;
            used.insert(c);
        }
    }
    // Leaving out the digits would give at most 52 distinct characters and leaving out one letter
    // case at most 36, so the limit catches both.
    EXPECT_GT(used.size(), 55u);  // 2000 draws reach (nearly) all 62 characters
}

TEST(LocalizationTest, MissingKeysReturnTheKey) {
    std::string folder = paths::dataFolder() + "/res";
    ASSERT_TRUE(files::createDirectory(folder).ok());
    ASSERT_TRUE(files::writeFileAtomically(folder + "/Localizable.json", std::string(R"({"Cancel": "Abbrechen", "Empty": "", "N": 3})")).ok());
    // Copied before setenv, which may invalidate the pointer from getenv.
    std::string old = getenv("MONTARO_RESOURCES") ? getenv("MONTARO_RESOURCES") : "";
    setenv("MONTARO_RESOURCES", folder.c_str(), 1);
    EXPECT_EQ(localizedString("Cancel"), "Abbrechen");
    EXPECT_EQ(localizedString("Not there"), "Not there");
    EXPECT_EQ(localizedString("Empty"), "Empty");
    // The table does hold N, but as a number, so the lookup falls back to the key just as for an
    // absent entry.
    EXPECT_EQ(localizedString("N"), "N");
    setenv("MONTARO_RESOURCES", old.c_str(), 1);
    // The shipped table is valid (possibly empty) JSON.
    EXPECT_EQ(localizedString("Some text that is not translated"), "Some text that is not translated");
}
