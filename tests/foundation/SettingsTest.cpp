/*
 * Checks typed lookups in the JSON settings file, including fallback to the caller's default. The
 * fixture points an environment variable at a test file, tests write JSON there, and the values
 * are read through Settings::shared(). That object is shared by the tests in the process, so two
 * of them call reload() before reading again.
 */
#include <gtest/gtest.h>

#include "foundation/Files.hpp"
#include "foundation/Log.hpp"
#include "foundation/Settings.hpp"

using namespace foundation;

namespace {
// Points the settings at a file in the test's data folder for the test's duration.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        // The old value is copied into a string before setenv runs, because setenv may invalidate
        // the pointer getenv returned. A null result becomes an empty string, as std::string can't
        // be built from null.
        const char* old = getenv("MONTARO_SETTINGS_FILE");
        m_old = old ? old : "";
        m_path = paths::dataFolder() + "/test-settings.json";
        setenv("MONTARO_SETTINGS_FILE", m_path.c_str(), 1);
    }
    void TearDown() override { setenv("MONTARO_SETTINGS_FILE", m_old.c_str(), 1); }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, so
    // the calling test carries on.
    void write(const std::string& text) { ASSERT_TRUE(files::writeFileAtomically(m_path, text).ok()); }
    std::string m_path, m_old;
};
}  // namespace

TEST_F(SettingsTest, MissingFileGivesDefaults) {
    auto& s = Settings::shared();
    EXPECT_EQ(Settings::filePath(), m_path);
    EXPECT_EQ(s.stringValue("analytics.host", "https://example.invalid"), "https://example.invalid");
    EXPECT_EQ(s.integerValue("export.crf", 18), 18);
    EXPECT_EQ(s.doubleValue("screen.scale", 2), 2);
    // The default is true, so a getter that answers false for a missing key would fail here.
    EXPECT_TRUE(s.boolValue("flag", true));
}

TEST_F(SettingsTest, TypedValuesFlatAndNestedKeys) {
    // Covers both key forms: "export.crf" is a single key with a dot in its name, while
    // "screen.scale" is reached by going into the "screen" object.
    write(R"({"export.crf": 23, "screen": {"scale": 1.5, "width": 390}, "device": {"model": "Desktop"},
              "flag": false, "name": 5})");
    auto& s = Settings::shared();
    EXPECT_EQ(s.integerValue("export.crf", 18), 23);
    EXPECT_EQ(s.doubleValue("screen.scale", 2), 1.5);
    EXPECT_EQ(s.integerValue("screen.width", 0), 390);
    // An integer can be read as a double, but not the reverse: below, 1.5 read as an integer gives
    // the default 7, not a truncated 1.
    EXPECT_EQ(s.doubleValue("screen.width", 0), 390.0);
    EXPECT_EQ(s.stringValue("device.model", "x"), "Desktop");
    EXPECT_FALSE(s.boolValue("flag", true));
    EXPECT_EQ(s.stringValue("name", "fallback"), "fallback");  // wrong kind gives the default
    EXPECT_EQ(s.integerValue("screen.scale", 7), 7);
    EXPECT_TRUE(s.contains("screen"));
    EXPECT_FALSE(s.contains("screen.height"));
}

TEST_F(SettingsTest, ChangedFileIsReadAgain) {
    write(R"({"n": 1})");
    EXPECT_EQ(Settings::shared().integerValue("n", 0), 1);
    write(R"({"n": 22})");
    Settings::shared().reload();
    EXPECT_EQ(Settings::shared().integerValue("n", 0), 22);
}

TEST_F(SettingsTest, BrokenFileIsLoggedOnceAndUsesDefaults) {
    write("{ not json");
    std::vector<std::string> lines;
    // The sink holds lines by reference, so the previous sink is put back before lines goes out of
    // scope.
    auto old = setLogSink([&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(Settings::shared().integerValue("n", 5), 5);
    EXPECT_EQ(Settings::shared().stringValue("s", "d"), "d");
    Settings::shared().reload();
    EXPECT_EQ(Settings::shared().integerValue("n", 5), 5);
    setLogSink(old);
    // Three reads and one reload of the same broken text add up to a single message.
    EXPECT_EQ(lines.size(), 1u);
    write("[1, 2]");  // valid JSON but not an object
    // The key looks like an index, yet the array's first element, 1, must not be returned.
    EXPECT_EQ(Settings::shared().integerValue("0", 9), 9);
}
