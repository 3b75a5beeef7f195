// The generated built-in pack files: one distinct, decodable MP3 per built-in row.
#include <gtest/gtest.h>

#include <set>

#include "foundation/Files.hpp"
#include "media/MNTCatalogueRows.hpp"
#include "system/DiskCache.hpp"
#include "system/MusicLibrary.hpp"

TEST(BuiltInSounds, EveryRowHasItsOwnPlayableFile) {
    auto names = mntBuiltInFileNames();
    ASSERT_EQ(names.size(), 65u);
    // Files with equal content have equal digests and fold into one entry, so a duplicate makes
    // the set smaller than the list of names.
    std::set<std::string> digests;
    for (const auto& name : names) {
        auto path = mntBuiltInSoundPath(name);
        auto bytes = foundation::files::readFile(path);
        ASSERT_TRUE(bytes.ok()) << path;
        EXPECT_GT(bytes->size(), 1000u) << path;
        digests.insert(sys::sha256Hex(*bytes));
    }
    EXPECT_EQ(digests.size(), names.size());
    // The first file's folder stands for the whole pack. The scan must find exactly as many items
    // there as there are names, so a stray sound file would fail too.
    auto folder = foundation::files::parentPath(mntBuiltInSoundPath(names.front()));
    auto items = sys::MusicLibrary(folder).scan();
    ASSERT_EQ(items.size(), names.size());
    for (const auto& item : items)
        EXPECT_TRUE(item.playable) << item.path;
}
