// Saving movies into the videos folder: fresh names, the temporary name, full disks.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <algorithm>

#include "support/TestSupport.hpp"
#include "system/PhotoLibrary.hpp"

namespace fs = std::filesystem;

namespace {

// dir must stay declared before library, which takes its paths from it during construction.
struct PhotoLibraryTest : testing::Test {
    testsupport::TempDir dir;
    sys::PhotoLibrary library { dir.file("Pictures"), dir.file("Videos") };
    // The content is just the letter m repeated: saving copies bytes and does not need a playable
    // movie. Each call rewrites the same path.
    std::string movie(size_t bytes) {
        std::string path = dir.file("export_720_30_12_50.mov");
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'm');
        return path;
    }
    // Lists every name in the folder, leftover temporary files included. A missing folder counts
    // as empty, because iterating over it would throw. Directory order is unspecified, hence the
    // sort.
    std::vector<std::string> saved() const {
        std::vector<std::string> names;
        if (fs::exists(library.savedVideosFolder()))
            for (auto& entry : fs::directory_iterator(library.savedVideosFolder()))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // 2026-05-01 12:00:00 local time.
    static std::time_t noon() {
        std::tm t {};
        // Years count from 1900 and months from 0, so 126 and 4 give May 2026. With -1, mktime
        // works out daylight saving itself.
        t.tm_year = 126, t.tm_mon = 4, t.tm_mday = 1, t.tm_hour = 12, t.tm_isdst = -1;
        return std::mktime(&t);
    }
};

TEST_F(PhotoLibraryTest, SavesCopiesUnderFreshNamesAndNeverOverwrites) {
    std::string source = movie(3 << 20);
    auto first = library.saveVideo(source, noon());
    // The same time again yields the same base name, which forces the numbered suffix, starting at
    // (2).
    auto second = library.saveVideo(source, noon());
    auto third = library.saveVideo(source, noon());
    ASSERT_TRUE(first.ok() && second.ok() && third.ok());
    EXPECT_EQ(fs::path(*first).filename(), "Montaro 2026-05-01 12-00-00.mov");
    EXPECT_EQ(fs::path(*second).filename(), "Montaro 2026-05-01 12-00-00 (2).mov");
    EXPECT_EQ(fs::path(*third).filename(), "Montaro 2026-05-01 12-00-00 (3).mov");
    // Nobody made the Montaro subfolder beforehand; saving creates it.
    EXPECT_EQ(fs::path(*first).parent_path(), dir.file("Videos") + "/Montaro");
    EXPECT_EQ(fs::file_size(*second), 3u << 20);
    EXPECT_TRUE(fs::exists(source));
    EXPECT_EQ(saved().size(), 3u);  // no temporary file stays
}

TEST_F(PhotoLibraryTest, DiskFullingMidCopyGivesLowDiskErrorAndNoFile) {
    std::string source = movie(3 << 20);
    // A full disk and an exhausted quota must both end in the same error code.
    for (int errnum : { ENOSPC, EDQUOT }) {
        size_t written = 0;
        // Mimics ::write: -1 with errno set on failure. The first calls really write, and it fails
        // once more than 1 MiB of the 3 MiB has gone through, so a partial file exists that saving
        // must remove.
        library.setWriterForTesting([&](int fd, const void* bytes, size_t size) -> ssize_t {
            if (written > (1 << 20)) {
                errno = errnum;
                return -1;
            }
            written += size;
            return ::write(fd, bytes, size);
        });
        auto result = library.saveVideo(source, noon());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().code, sys::PhotoLibrary::kLowDiskErrorCode);
        EXPECT_TRUE(saved().empty());
    }
    // An empty function brings back normal writing and drops the lambda, whose reference to
    // written ended with the loop.
    library.setWriterForTesting({});
    // A stream creates no folders, so this relies on the failed saves having left Videos/Montaro
    // in place.
    std::ofstream(dir.file("Videos/Montaro/Montaro 2026-05-01 12-00-00.mov")) << "mine";
    ASSERT_TRUE(library.saveVideo(source, noon()).ok());
    std::ifstream kept(dir.file("Videos/Montaro/Montaro 2026-05-01 12-00-00.mov"));
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "mine");
}

TEST_F(PhotoLibraryTest, UnwritableFolderOrMissingMovieIsAnError) {
    EXPECT_FALSE(library.saveVideo(dir.file("missing.mov"), noon()).ok());
    // A regular file where the folder should be blocks saving whatever rights the test runs with,
    // unlike permission bits.
    std::ofstream(dir.file("Blocked")) << "a file, not a folder";
    sys::PhotoLibrary blocked(dir.file("Pictures"), dir.file("Blocked"));
    EXPECT_FALSE(blocked.canSaveVideos());
    auto result = blocked.saveVideo(movie(10), noon());
    ASSERT_FALSE(result.ok());
    // Only lack of space may use the low disk code.
    EXPECT_NE(result.error().code, sys::PhotoLibrary::kLowDiskErrorCode);
}

TEST(PhotoLibraryFolders, UserDirsFileNamesTheVideosFolder) {
    testsupport::TempDir dir;
    // $HOME is written literally and expanded during the lookup. PICTURES has no entry, so it
    // falls back to the given name below HOME.
    std::ofstream(dir.file("user-dirs.dirs")) << "# comment\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
    std::string oldConfig = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(sys::PhotoLibrary::defaultUserFolder("VIDEOS", "Videos"), "/home/someone/Filme");
    EXPECT_EQ(sys::PhotoLibrary::defaultUserFolder("PICTURES", "Pictures"), "/home/someone/Pictures");
    setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
