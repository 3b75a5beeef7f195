/*
 * Checks a key-value store in memory and on disk: typed reads, removal, saving, reloading, a moved
 * data folder and a file that cannot be parsed. Most steps go through the one shared store from
 * standard(), so values set earlier in a test stay visible to its later lines. synchronize()
 * carries changes to the file, and resetStandardForTesting() makes the next read start from that
 * file.
 */
#include <gtest/gtest.h>

#include "foundation/Files.hpp"
#include "foundation/Log.hpp"
#include "foundation/UserDefaults.hpp"

using namespace foundation;

TEST(UserDefaultsTest, TypedValuesPresenceAndRemoval) {
    auto& d = UserDefaults::standard();
    // Needs a store that does not hold this key yet. The typed getters answer false and 0 for a
    // missing key, so only objectForKey can tell absent from stored.
    EXPECT_FALSE(d.objectForKey("OverlayTrackID"));
    EXPECT_FALSE(d.boolForKey("missing"));
    EXPECT_EQ(d.integerForKey("missing"), 0);

    d.setInteger("OverlayTrackID", 17);
    d.setBool("deleteExportedVideos", true);
    d.setDouble("ratio", 0.25);
    d.setString("name", "Montaro");
    d.setObject("blob", DefaultsData { 1, 2, 3 });
    d.setObject("list", DefaultsStringList { "a", "b" });
    d.setObject("dict", DefaultsStringDictionary { { "k", "v" } });
    d.setBool("asked", false);

    EXPECT_EQ(d.integerForKey("OverlayTrackID"), 17);
    EXPECT_TRUE(d.boolForKey("deleteExportedVideos"));
    EXPECT_EQ(d.doubleForKey("ratio"), 0.25);
    EXPECT_EQ(d.stringForKey("name"), "Montaro");
    // The value was stored as an integer; the string getter converts it to decimal text.
    EXPECT_EQ(d.stringForKey("OverlayTrackID"), "17");
    EXPECT_EQ(d.dataForKey("blob"), (DefaultsData { 1, 2, 3 }));
    EXPECT_EQ(d.stringArrayForKey("list"), (DefaultsStringList { "a", "b" }));
    EXPECT_EQ(d.dictionaryForKey("dict")->at("k"), "v");
    // A stored NO is present, unlike a missing key.
    EXPECT_TRUE(d.objectForKey("asked"));
    EXPECT_FALSE(d.boolForKey("asked"));

    d.removeObjectForKey("name");
    EXPECT_FALSE(d.objectForKey("name"));
}

TEST(UserDefaultsTest, SynchronizeWritesTheFileAndAFreshStoreReadsIt) {
    auto& d = UserDefaults::standard();
    d.setInteger("OverlayTrackID", 42);
    d.setObject("list", DefaultsStringList { "x" });
    ASSERT_TRUE(d.synchronize().ok());
    std::string path = UserDefaults::standardFilePath();
    EXPECT_EQ(path, paths::dataFolder() + "/Preferences/defaults.plist");
    EXPECT_TRUE(files::isRegularFile(path));
    auto names = files::listDirectory(files::parentPath(path));
    ASSERT_TRUE(names.ok());
    EXPECT_EQ(names.value(), (std::vector<std::string> { "defaults.plist" }));  // no temporary left

    // Built from the path rather than taken from standard(), so its values can only have come
    // through the file.
    UserDefaults other(path);
    EXPECT_EQ(other.integerForKey("OverlayTrackID"), 42);
    EXPECT_EQ(other.stringArrayForKey("list"), (DefaultsStringList { "x" }));

    // Unsynchronised changes are dropped by a reset; synchronised ones come back.
    d.setInteger("OverlayTrackID", 7);
    // The 7 was never synchronised, so the reread gives 42. standard() is called again here
    // instead of using d, a reference taken before the reset.
    UserDefaults::resetStandardForTesting();
    EXPECT_EQ(UserDefaults::standard().integerForKey("OverlayTrackID"), 42);
}

TEST(UserDefaultsTest, StandardFollowsTheDataFolder) {
    UserDefaults::standard().setInteger("n", 1);
    ASSERT_TRUE(UserDefaults::standard().synchronize().ok());
    std::string first = UserDefaults::standard().filePath();
    std::string otherHome = paths::dataFolder() + "/other";
    ASSERT_TRUE(files::createDirectory(otherHome).ok());
    std::string oldHome = paths::dataFolder();
    // Both folder paths were worked out before this line because dataFolder() follows the
    // variable. No reset is called, so standard() itself has to notice the change.
    setenv("MONTARO_HOME", otherHome.c_str(), 1);
    EXPECT_NE(UserDefaults::standard().filePath(), first);
    EXPECT_FALSE(UserDefaults::standard().objectForKey("n"));
    setenv("MONTARO_HOME", oldHome.c_str(), 1);
    EXPECT_EQ(UserDefaults::standard().integerForKey("n"), 1);
}

TEST(UserDefaultsTest, BrokenFileReadsAsEmptyAndIsReplaced) {
    std::string path = UserDefaults::standardFilePath();
    ASSERT_TRUE(files::createDirectory(files::parentPath(path)).ok());
    ASSERT_TRUE(files::writeFileAtomically(path, std::string("bplist00 not really")).ok());
    // Forces the next standard() call to read the broken file instead of values already in memory.
    UserDefaults::resetStandardForTesting();
    std::vector<std::string> lines;
    // The sink captures the local vector by reference, so the old sink must be back in place
    // before the test returns.
    auto old = setLogSink([&](const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(UserDefaults::standard().objectForKey("x"));
    setLogSink(old);
    EXPECT_EQ(lines.size(), 1u);
    UserDefaults::standard().setBool("x", true);
    ASSERT_TRUE(UserDefaults::standard().synchronize().ok());
    UserDefaults fresh(path);
    EXPECT_TRUE(fresh.boolForKey("x"));
}
