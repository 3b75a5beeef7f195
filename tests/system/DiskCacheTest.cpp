// The disk cache: expiry on the cache's clock, the size bound, broken files, threads.
#include <gtest/gtest.h>

#include <thread>

#include "foundation/Files.hpp"
#include "support/TestSupport.hpp"
#include "system/DiskCache.hpp"

using sys::DiskCache;

namespace {

struct DiskCacheTest : testing::Test {
    testsupport::TempDir dir;
    std::shared_ptr<sys::FakeClock> clock { std::make_shared<sys::FakeClock>() };
    std::string folder() const { return dir.file("cache"); }
    std::unique_ptr<DiskCache> make(uint64_t maxBytes = 1 << 20) {
        return std::make_unique<DiskCache>(folder(), maxBytes, clock);
    }
    std::string entryPath(const std::string& key) const { return folder() + "/" + sys::sha256Hex(key); }
};

TEST_F(DiskCacheTest, EntryLivesUntilExactlyItsTimeOut) {
    auto cache = make();
    ASSERT_TRUE(cache->store("type=movie&q=cat", "[1,2]", 100));
    EXPECT_TRUE(foundation::files::isRegularFile(entryPath("type=movie&q=cat")));
    clock->advance(99.99);
    EXPECT_TRUE(cache->contains("type=movie&q=cat"));
    EXPECT_EQ(cache->read("type=movie&q=cat"), "[1,2]");
    clock->advance(0.01);
    EXPECT_FALSE(cache->contains("type=movie&q=cat"));
    EXPECT_FALSE(cache->read("type=movie&q=cat"));
    EXPECT_FALSE(foundation::files::exists(entryPath("type=movie&q=cat")));  // an expired file goes
}

TEST_F(DiskCacheTest, EntriesOutliveTheCacheObjectAndStoresReplace) {
    {
        auto cache = make();
        cache->store("k", std::string("a\0b\nc", 5), 60);
        cache->store("k", "second", 60);
    }
    auto again = make();
    EXPECT_EQ(again->read("k"), "second");
    again->store("empty", "", 60);
    EXPECT_EQ(again->read("empty"), "");
    again->remove("k");
    EXPECT_FALSE(again->read("k"));
    EXPECT_FALSE(again->read("never stored"));
}

TEST_F(DiskCacheTest, BrokenFilesReadAsAbsentAndAreRemoved) {
    auto cache = make();
    cache->store("a", std::string(1000, 'x'), 60);
    cache->store("b", "payload", 60);
    auto bytes = foundation::files::readFile(entryPath("a"));
    ASSERT_TRUE(bytes.ok());
    struct Case {
        const char* name;
        std::string bytes;
    };
    for (const auto& c : std::vector<Case> {
             { "Truncated", bytes->substr(0, bytes->size() - 1) },
             { "Longer", *bytes + "x" },
             { "Empty", "" },
             { "Garbage", "not a cache file" },
             { "OtherKey", *foundation::files::readFile(entryPath("b")) },  // a file under another key's name
         }) {
        ASSERT_TRUE(foundation::files::writeFileAtomically(entryPath("a"), c.bytes).ok());
        EXPECT_FALSE(cache->read("a")) << c.name;
        EXPECT_FALSE(foundation::files::exists(entryPath("a"))) << c.name;
    }
    EXPECT_EQ(cache->read("b"), "payload");
}

TEST_F(DiskCacheTest, StoreDropsExpiredThenLeastRecentlyUsedEntries) {
    auto cache = make(4000);
    const std::string kilobyte(900, 'p');
    cache->store("short", kilobyte, 10);
    cache->store("old", kilobyte, 1000);
    cache->store("used", kilobyte, 1000);
    cache->store("middle", kilobyte, 1000);
    EXPECT_LE(cache->totalBytes(), 4000u);
    clock->advance(20);                        // "short" has expired
    EXPECT_TRUE(cache->read("old"));           // "old" is now the most recently used
    EXPECT_TRUE(cache->read("used"));
    cache->store("new", kilobyte, 1000);       // room made by the expired entry alone
    EXPECT_TRUE(cache->contains("old"));
    EXPECT_TRUE(cache->contains("middle"));
    cache->store("newer", kilobyte, 1000);     // the least recently used goes: "middle"
    EXPECT_FALSE(cache->contains("middle"));
    EXPECT_TRUE(cache->contains("old"));
    EXPECT_TRUE(cache->contains("used"));
    EXPECT_TRUE(cache->contains("newer"));
    EXPECT_LE(cache->totalBytes(), 4000u);
    EXPECT_FALSE(cache->store("huge", std::string(5000, 'h'), 1000));  // larger than the cache
    EXPECT_TRUE(cache->contains("newer"));
}

TEST_F(DiskCacheTest, BoundHoldsAcrossThreads) {
    auto cache = make(20'000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                std::string key = "k" + std::to_string((t * 7 + i) % 30);
                cache->store(key, std::string(1000, static_cast<char>('a' + t)), 1000);
                auto value = cache->read(key);
                if (value)
                    EXPECT_EQ(value->size(), 1000u);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_LE(cache->totalBytes(), 20'000u);
    uint64_t onDisk = 0;
    auto names = foundation::files::listDirectory(folder());
    ASSERT_TRUE(names.ok());
    for (const auto& name : *names)
        onDisk += *foundation::files::fileSize(folder() + "/" + name);
    EXPECT_EQ(onDisk, cache->totalBytes());
}

}  // namespace
