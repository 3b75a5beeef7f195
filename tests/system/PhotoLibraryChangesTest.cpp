// Photo library changes: change details of two listings, and the folder watch's batches.
#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "support/TestSupport.hpp"
#include "system/PhotoLibrary.hpp"
#include "system/PhotoLibraryChanges.hpp"

namespace {

// Sets just the identifier and the width. Two assets with the same identifier but different widths
// therefore play one file before and after an edit.
sys::PhotoAssetPtr asset(const std::string& id, int width = 10) {
    auto a = std::make_shared<sys::PhotoAsset>();
    a->localIdentifier = id;
    a->pixelWidth = width;
    return a;
}

}  // namespace

TEST(PhotoLibraryChanges, DetailsOfTwoListings) {
    // Removed indexes count in the old listing and inserted ones in the new. In "one gone", b sat
    // at 1 before; in "new first", d sits at 0 afterwards.
    struct Case {
        std::string name;
        std::vector<sys::PhotoAssetPtr> before, after;
        std::vector<size_t> removed, inserted, changed;
        bool incremental;
    };
    auto a = asset("a"), b = asset("b"), c = asset("c"), d = asset("d");
    for (const Case& k : std::vector<Case> {
             { "nothing", { a, b }, { a, b }, {}, {}, {}, true },
             { "new first", { a, b }, { d, a, b }, {}, { 0 }, {}, true },
             { "one gone", { a, b, c }, { a, c }, { 1 }, {}, {}, true },
             { "resized", { a, b }, { a, asset("b", 20) }, {}, {}, { 1 }, true },
             { "reordered", { a, b, c }, { c, a, b }, {}, {}, {}, false },
         }) {
        auto details = sys::photoFetchChangeDetails(k.before, k.after);
        EXPECT_EQ(details.removedIndexes, k.removed) << k.name;
        EXPECT_EQ(details.insertedIndexes, k.inserted) << k.name;
        EXPECT_EQ(details.changedIndexes, k.changed) << k.name;
        // A pure move has nothing removed, inserted or changed, so the index lists cannot describe
        // it. The flag turns false to say so.
        EXPECT_EQ(details.hasIncrementalChanges, k.incremental) << k.name;
        // The reordered case must still count as a change although its three lists are empty, so
        // hasChanges() cannot rest on the lists alone.
        EXPECT_EQ(details.hasChanges(), k.name != "nothing") << k.name;
    }
}

TEST(PhotoLibraryChanges, AFileAddedToTheFoldersIsReportedOnTheMainQueueInOneBatch) {
    testsupport::TempDir dir;
    const std::string pictures = dir.file("Pictures");
    ASSERT_TRUE(foundation::files::createDirectory(pictures).ok());
    sys::PhotoLibrary library(pictures, dir.file("Videos"));
    // Both variables are declared before the watcher, whose callback holds references to them, so
    // they outlive it.
    int batches = 0;
    bool onMain = false;
    sys::PhotoLibraryWatcher watcher(library.roots(), [&] {
        ++batches;
        onMain = foundation::dispatch::isMainThread();
    });
    // The test creates only Pictures, and watching must work without it having made Videos.
    ASSERT_TRUE(watcher.isWatching());
    // Taken before the move, as the old side of the comparison below.
    auto before = library.fetchAssetsWithMediaType(sys::PhotoAssetMediaTypeImage);
    // A folder of three pictures moved in at once.
    testsupport::TempDir staging;
    ASSERT_TRUE(foundation::files::createDirectory(staging.file("New")).ok());
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(testsupport::makeImage(staging.file("New/p" + std::to_string(k) + ".png"), 8, 8, "green"));
    // The rename makes the finished folder appear in one step, with no half-written pictures seen
    // on the way. It needs both temporary folders on the same file system.
    ASSERT_EQ(::rename(staging.file("New").c_str(), (pictures + "/New").c_str()), 0);
    // The callback arrives through the main queue, so nothing is reported unless this thread runs
    // the loop.
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return batches > 0; }, 10));
    EXPECT_TRUE(onMain);
    auto details = sys::photoFetchChangeDetails(before, library.fetchAssetsWithMediaType(sys::PhotoAssetMediaTypeImage));
    EXPECT_EQ(details.insertedIndexes.size(), 3u);
    EXPECT_TRUE(details.hasIncrementalChanges);
    // The folder that arrived is watched too.
    const int seen = batches;
    // Compared with the count so far, since the first batch has already made it positive.
    ASSERT_TRUE(testsupport::makeImage(pictures + "/New/late.png", 8, 8, "green"));
    EXPECT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return batches > seen; }, 10));
}
