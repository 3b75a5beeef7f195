/*
 * Tests the free utility functions and NRVFileUtils: time texts, random strings, list moves, error
 * values, device facts, folders and dates. Many are plain calls compared with tables or literals,
 * while the folder and deletion tests create real entries below the data folder. Two tests change
 * process-wide state, the log sink and the TZ variable, and put the earlier value back at their
 * end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Files.hpp"
#include "foundation/Log.hpp"
#include "model/NRVUtilities.hpp"

using foundation::Time;
namespace files = foundation::files;

TEST(NRVUtilitiesTest, TimeTexts) {
    struct Case {
        double seconds;
        bool tenths;
        const char* text;
    };
    // Time is cut, not rounded: 5.97 with tenths is 05.9, and 59.99 is 59.9 instead of 01:00.0.
    // Hours appear only from 3600 s on and without padding. Below a minute the tenths form drops
    // the minutes, while the plain form keeps them, as in 00:00.
    const Case cases[] = {
        { 75.46, false, "01:15" },  { 3725, false, "1:02:05" },   { 5.97, true, "05.9" },       { 75.46, true, "01:15.4" },
        { 3725.5, true, "1:02:05.5" }, { 59.99, true, "59.9" },   { 60.0, true, "01:00.0" },    { 3599.9, false, "59:59" },
        { 0, false, "00:00" },      { 0, true, "00.0" },          { 36000, false, "10:00:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringFromCMTime(Time::makeWithSeconds(c.seconds, 600), c.tenths), c.text) << c.seconds;
    EXPECT_EQ(stringFromCMTime(Time::invalid(), false), "00:00");
    EXPECT_EQ(stringFromCMTime(Time::make(-30, 1), false), "00:00");
}

TEST(NRVUtilitiesTest, RandomStrings) {
    std::string s = nrv_generateRandomStringWithLength(10);
    ASSERT_EQ(s.size(), 10u);
    for (char c : s)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << s;
    EXPECT_NE(nrv_generateRandomStringWithLength(10), s);
}

TEST(NRVUtilitiesTest, StringOperations) {
    // Only the last dot ends the name, so song.v2 keeps its own. Without the separator there is no
    // result at all, not the whole name.
    EXPECT_EQ(nrv_getRestFromLastSeperatorWithoutExtension("a/b/song.v2.mp3", '/'), "song.v2");
    EXPECT_EQ(nrv_getRestFromLastSeperatorWithoutExtension("a/b/noext", '/'), "noext");
    EXPECT_EQ(nrv_getRestFromLastSeperatorWithoutExtension("plain.mp3", '/'), std::nullopt);
    // The separators &, = and / are escaped too, so the result can stand inside a single query
    // value. The é becomes its two UTF-8 bytes C3 A9, and ~ stays.
    EXPECT_EQ(nrv_urlEncode("a b&c=d/é~"), "a%20b%26c%3Dd%2F%C3%A9~");
}

TEST(NRVUtilitiesTest, ArrayOperations) {
    std::vector<int> v { 0, 1, 2, 3 };
    // The target is a gap counted before the element is taken out: moving index 1 to gap 3 puts
    // the 1 in front of the 3, so it ends at index 2. Gap 4, equal to the size, means the end.
    EXPECT_TRUE(nrv_moveObjectAtIndex(v, 1, 3));
    EXPECT_EQ(v, (std::vector<int> { 0, 2, 1, 3 }));
    EXPECT_TRUE(nrv_moveObjectAtIndex(v, 3, 0));
    EXPECT_EQ(v, (std::vector<int> { 3, 0, 2, 1 }));
    EXPECT_TRUE(nrv_moveObjectAtIndex(v, 0, 4));
    EXPECT_EQ(v, (std::vector<int> { 0, 2, 1, 3 }));
    // The source must be below the size, the target at most equal to it. A refused move leaves the
    // list as it was, which the reversal below confirms.
    EXPECT_FALSE(nrv_moveObjectAtIndex(v, 4, 0));
    EXPECT_FALSE(nrv_moveObjectAtIndex(v, 0, 5));
    nrv_reverse(v);
    EXPECT_EQ(v, (std::vector<int> { 3, 1, 2, 0 }));
    std::vector<int> odd { 1, 2, 3 }, empty;
    nrv_reverse(odd);
    nrv_reverse(empty);
    EXPECT_EQ(odd, (std::vector<int> { 3, 2, 1 }));
}

TEST(NRVUtilitiesTest, ErrorValues) {
    struct Case {
        long code;
        const char* text;
    };
    // An unknown code such as 42 keeps its number and only borrows the text of code 1.
    const Case cases[] = { { 0, "No internet connection" }, { 1, "Non categorized error occured" }, { 2, "File not found" },
                           { 4, "Cannot be saved" },        { 8, "Cannot be created" },          { 9, "Cannot get data" },
                           { -1, "Unknown error occured" }, { 42, "Non categorized error occured" } };
    for (const auto& c : cases) {
        auto e = nrv_Error(c.code);
        EXPECT_EQ(e.domain, "com.norvale");
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.text) << c.code;
    }
    auto t = errorFromText("the internet connection appears to be offline.");
    EXPECT_EQ(t.domain, "com.company");
    EXPECT_EQ(t.code, 0);
    EXPECT_EQ(t.message, "the internet connection appears to be offline.");
}

TEST(NRVUtilitiesTest, DeviceFacts) {
    EXPECT_EQ(nrv_machineIdentifier(), "Desktop");
    EXPECT_EQ(nrv_deviceModelName(), "Desktop");
    EXPECT_EQ(nrv_deviceModelNameForIdentifier("iPhone8,1"), "iPhone 6S");
    EXPECT_EQ(nrv_deviceModelNameForIdentifier("iPod5,1"), "iPod 5th Gen");
    EXPECT_EQ(nrv_deviceModelNameForIdentifier("Pixel9,9"), "Pixel9,9");

    std::string info = nrv_detailedDeviceInfo();
    EXPECT_EQ(info.rfind("iOS Version : ", 0), 0u);
    EXPECT_NE(info.find(" \r\n Device Version : Desktop (Desktop)\r\n"), std::string::npos) << info;
    EXPECT_NE(info.find(" App Version : 1.0 1 \r\n"), std::string::npos) << info;
    const std::string last = " App Name : montaro \r\n";
    ASSERT_GE(info.size(), last.size());
    EXPECT_EQ(info.substr(info.size() - last.size()), last);

    EXPECT_EQ(nrv_deviceSize(568), 2);
    EXPECT_EQ(nrv_deviceSize(844), 0);
}

TEST(NRVUtilitiesTest, CreateFolder) {
    std::string base = foundation::paths::dataFolder();
    EXPECT_TRUE(NRVFileUtils::nrv_createFolderAtPath(base + "/a/b/c", true));
    EXPECT_TRUE(files::isDirectory(base + "/a/b/c"));
    EXPECT_TRUE(NRVFileUtils::nrv_createFolderAtPath(base + "/a/b/c", false));  // already there
    EXPECT_FALSE(NRVFileUtils::nrv_createFolderAtPath(base + "/x/y", false));  // no intermediates
    ASSERT_TRUE(files::writeFileAtomically(base + "/file", std::string("x")).ok());
    EXPECT_FALSE(NRVFileUtils::nrv_createFolderAtPath(base + "/file", true));  // a plain file stands there
    EXPECT_TRUE(files::isRegularFile(base + "/file"));
}

TEST(NRVUtilitiesTest, DeleteFile) {
    std::vector<std::string> lines;
    // The sink writes to the local lines by reference, so the old sink has to be back before the
    // test ends. A missing path counts as deleted and logs nothing.
    auto old = foundation::setLogSink([&](const std::string& l) { lines.push_back(l); });
    std::string base = foundation::paths::dataFolder();
    EXPECT_TRUE(NRVFileUtils::nrv_deleteFileWithPath(base + "/missing"));
    EXPECT_TRUE(lines.empty());

    // A link to a folder is removed, the folder it points at stays.
    ASSERT_TRUE(files::createDirectory(base + "/target").ok());
    ASSERT_TRUE(files::writeFileAtomically(base + "/target/keep", std::string("x")).ok());
    ASSERT_EQ(symlink((base + "/target").c_str(), (base + "/link").c_str()), 0);
    EXPECT_TRUE(NRVFileUtils::nrv_deleteFileWithPath(base + "/link"));
    EXPECT_FALSE(files::exists(base + "/link"));
    EXPECT_TRUE(files::exists(base + "/target/keep"));
    EXPECT_TRUE(NRVFileUtils::nrv_deleteFileWithPath(base + "/target"));
    EXPECT_FALSE(files::exists(base + "/target"));

    if (geteuid() != 0) {  // root ignores folder permissions
        ASSERT_TRUE(files::createDirectory(base + "/locked/inner").ok());
        // Removing an entry needs write permission on its parent; 0500 takes it away, so inner
        // cannot be deleted. 0700 is set again so that the folder can be removed later.
        chmod((base + "/locked").c_str(), 0500);
        EXPECT_FALSE(NRVFileUtils::nrv_deleteFileWithPath(base + "/locked/inner"));
        chmod((base + "/locked").c_str(), 0700);
        EXPECT_EQ(lines, (std::vector<std::string> { "Can't delete file" }));
    }
    foundation::setLogSink(old);
    EXPECT_EQ(NRVFileUtils::nrv_getFullDocumentURLString("a.txt"), base + "/a.txt");
}

TEST(NRVUtilitiesTest, LocalizedDateShiftsByTheZoneOffset) {
    const char* oldTz = getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv. After that, oldTz only
    // tells an unset variable from an empty one.
    std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC-2", 1);  // POSIX sign: two hours east of GMT
    tzset();
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    // The result is a shifted time point, 7200 s after the given instant, not a formatted text.
    EXPECT_EQ(nrv_localizedDate(now) - now, std::chrono::hours(2));
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library read the restored TZ, so the test's zone does not linger for later
    // tests.
    tzset();
}
