// Preview cache names, custom-scheme addresses and the cache's age and size bounds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>

#include <chrono>
#include <set>

#include "foundation/Files.hpp"
#include "media/ZOWStringExtras.hpp"
#include "media/ZOWVideoCache.hpp"
#include "media/ZOWVideoPlayerRecords.hpp"
#include "support/TestSupport.hpp"

namespace files = foundation::files;

// Checks how preview files are named, how address schemes get their prefix and lose it, and how
// the video cache makes room when a new video comes in. The first tests call plain helpers with
// literal text. The later ones share a fixture that builds a cache in a temporary folder with
// small limits, fills it with files of chosen size and age, and then calls cacheVideoWithData,
// which trims the folder before it writes. Results are read back from disk through the path the
// cache gives for an address.
TEST(PreviewCacheNames, DigestAndSuffixHelpers) {
    EXPECT_EQ(ZOWMD5String(""), std::nullopt);
    EXPECT_EQ(ZOWMD5String("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(ZOWMD5String("The quick brown fox jumps over the lazy dog"), "9E107D9D372BB6826BD81D3542A419D6");
    // Only the bytes before a zero byte count.
    EXPECT_EQ(ZOWMD5String(std::string("abc\0def", 7)), "900150983CD24FB0D6963F7D28E17F72");

    struct Case {
        std::string text, suffix, pure;
    };
    for (const Case& c : std::vector<Case> {
             { "https://h/v.mp4", "mp4", "https://h/v" },
             { "https://cdn.example.com/video", "com/video", "https://cdn" },
             { "https://h/v.mp4?x=1.2", "2", "https://h/v" },
             { "name.", "", "name" },
             { "plain", "plain", "plain" },
         }) {
        EXPECT_EQ(ZOWSuffix(c.text), c.suffix) << c.text;
        EXPECT_EQ(ZOWPureStringWithoutSuffix(c.text), c.pure) << c.text;
    }
    EXPECT_EQ(ZOWGenerateStringWithSuffix("ABC.def", "mp4"), "ABC.mp4");
    // The capture must exist before the call below, whose refusal shows both as an empty optional
    // and as a log line.
    testsupport::LogCapture log;
    EXPECT_EQ(ZOWGenerateStringWithSuffix("ABC", ""), std::nullopt);
    EXPECT_TRUE(log.has("attempt to add blank suffix."));
}

TEST(PreviewCacheNames, FileNamesKeepOnlyAPlainExtension) {
    // Dereferencing is fine here because only empty text gives no digest, and the addresses in the
    // table are not empty.
    auto digits = [](const std::string& url) { return *ZOWMD5String(url); };
    struct Case {
        std::string url, name;
    };
    // The digest covers the whole address, query included, while the extension comes from the path
    // alone and keeps its case: "v.MOV?token=a.b/c" ends in ".MOV". A slash after the dot, a
    // hyphen or the twelve letters of "averylongext" leave the bare digest.
    for (const Case& c : std::vector<Case> {
             { "https://h/v.mp4", digits("https://h/v.mp4") + ".mp4" },
             { "https://h/v.MOV?token=a.b/c", digits("https://h/v.MOV?token=a.b/c") + ".MOV" },
             { "https://cdn.example.com/video", digits("https://cdn.example.com/video") },
             { "https://h/x./../../evil", digits("https://h/x./../../evil") },
             { "https://h/v.mp4/", digits("https://h/v.mp4/") },
             { "https://h/v.averylongext", digits("https://h/v.averylongext") },
             { "https://h/v.m-4", digits("https://h/v.m-4") },
         })
        EXPECT_EQ(ZOWCacheFileName(c.url), c.name) << c.url;
    EXPECT_EQ(ZOWCacheFileName(""), "");
}

TEST(SchemedURL, ConvertsThereAndBack) {
    for (std::string url : { "https://h.example/v.mp4?q=1", "http://127.0.0.1:8080/a.mov" }) {
        auto schemed = ZOWSchemedURL::getSchemedURLWithOriginalURL(url, kZOWCustomScheme);
        ASSERT_TRUE(schemed);
        EXPECT_EQ(*schemed, "ZOW" + url);
        EXPECT_EQ(ZOWSchemedURL::getOriginalURLWithSchemedURL(schemed, kZOWCustomScheme), url);
    }
    // A scheme that came back lower-cased keeps its prefix: the removal is case-sensitive.
    EXPECT_EQ(ZOWSchemedURL::getOriginalURLWithSchemedURL(std::string("zowhttps://h/v.mp4"), kZOWCustomScheme), "zowhttps://h/v.mp4");
    // Only the scheme loses the prefix.
    EXPECT_EQ(ZOWSchemedURL::getOriginalURLWithSchemedURL(std::string("ZOWhttps://h/ZOW.mp4"), kZOWCustomScheme), "https://h/ZOW.mp4");
    EXPECT_EQ(ZOWSchemedURL::getSchemedURLWithOriginalURL(std::nullopt, kZOWCustomScheme), std::nullopt);
    EXPECT_EQ(ZOWSchemedURL::getOriginalURLWithSchemedURL(std::nullopt, kZOWCustomScheme), std::nullopt);

    auto a = ZOWVideoPlayerItemObject::playerItemWithVideoURL("https://h/v.mp4");
    auto b = ZOWVideoPlayerItemObject::playerItemWithVideoURL("https://h/v.mp4");
    // This compares the text behind the handle; the next check compares the handles themselves.
    EXPECT_EQ(*a->schemedVideoURL, "ZOWhttps://h/v.mp4");
    EXPECT_NE(a->schemedVideoURL, b->schemedVideoURL);  // the same text, another record
    EXPECT_FALSE(a->isItemStartedStreaming);
    EXPECT_EQ(a->status, 0u);
}

namespace {

constexpr uint64_t KiB = 1024;

// Deletes what it is told to refuse only in the real file system's stead.
class StubbornFileSystem : public ZOWVideoCacheFileSystem {
public:
    // Holds last path components, not full paths, so a name is refused in whatever folder it lies.
    std::set<std::string> undeletable;
    bool removeFile(const std::string& path) override {
        if (undeletable.count(files::lastComponent(path)))
            return false;
        return ZOWVideoCacheFileSystem::removeFile(path);
    }
};

class PreviewCacheTest : public testing::Test {
protected:
    void SetUp() override {
        cache = std::make_shared<ZOWVideoCache>(dir.file("com.ZOWVideoCache"), fs);
        cache->setMaxCacheSize(100 * KiB);
        cache->setEnduranceSize(150 * KiB);
        cache->setMaxCacheAge(3600);
        // put() writes straight into this folder, so it has to exist before the first file.
        ASSERT_TRUE(files::createDirectory(cache->videoCachedDirectoryPath()).ok());
    }
    // A file of the size, last written the seconds ago.
    void put(const std::string& name, uint64_t bytes, double secondsAgo) {
        // The file is written first and backdated afterwards, since writing sets its modification
        // time to now.
        std::string path = files::join(cache->videoCachedDirectoryPath(), name);
        ASSERT_TRUE(files::writeFileAtomically(path, std::string(bytes, 'x')).ok());
        using namespace std::chrono;
        double when = duration<double>(system_clock::now().time_since_epoch()).count() - secondsAgo;
        timespec times[2];
        // Entry 0 is the access time and entry 1 the modification time. The moment is split into
        // whole seconds and a nanosecond rest: 1000.25 becomes 1000 and 250000000. Taking off the
        // floor keeps the rest within the range utimensat accepts.
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when);
        times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((when - std::floor(when)) * 1e9);
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    bool has(const std::string& name) { return files::exists(files::join(cache->videoCachedDirectoryPath(), name)); }

    // Members are destroyed in reverse order, so the folder object outlives the cache that works
    // in it.
    testsupport::TempDir dir;
    std::shared_ptr<StubbornFileSystem> fs { std::make_shared<StubbornFileSystem>() };
    std::shared_ptr<ZOWVideoCache> cache;
};

}  // namespace

TEST_F(PreviewCacheTest, FullCacheDropsTheOldestUntilUnderHalfThenWrites) {
    // 120 KiB of young files against 100: the oldest go until under 50.
    for (int k = 0; k < 6; ++k)
        put("f" + std::to_string(k), 20 * KiB, 600 - k * 60);
    // The files are 600 down to 300 seconds old, so the age limit of 3600 spares them and only
    // size counts. Dropping f0 to f3 takes 120 KiB to 100, 80, 60 and 40. The incoming 10 KiB are
    // not part of the sum: from 130, four deletions would leave exactly 50, which is not under
    // half.
    cache->cacheVideoWithData(std::string(10 * KiB, 'v'), "https://h/new.mp4");
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(has("f" + std::to_string(k))) << k;
    EXPECT_TRUE(has("f4"));
    EXPECT_TRUE(has("f5"));
    EXPECT_TRUE(cache->ifVideoCacheWithOriginalURLString("https://h/new.mp4"));
    EXPECT_EQ(files::readFile(cache->getVideoCachePathForURLString("https://h/new.mp4")).value(), std::string(10 * KiB, 'v'));
}

TEST_F(PreviewCacheTest, AgeLimitIsInclusive) {
    // Together the files hold 110 KiB, over the limit of 100. The expired one has to go before the
    // size is summed; only then do the 50 KiB left need no trimming.
    put("old", 60 * KiB, 3600);
    put("young", 50 * KiB, 3500);
    cache->cacheVideoWithData("data", "https://h/a.mp4");
    EXPECT_FALSE(has("old"));
    EXPECT_TRUE(has("young"));  // 50 KiB left is not over the limit
}

TEST_F(PreviewCacheTest, UndeletableOverflowWipesTheFolder) {
    // Eight files of 20 KiB make 160 KiB, above the endurance size of 150, and each refuses to be
    // deleted singly. Trimming cannot lower the total, so the whole folder is wiped, which does
    // not depend on removeFile agreeing.
    for (int k = 0; k < 8; ++k) {
        put("u" + std::to_string(k), 20 * KiB, 100);
        fs->undeletable.insert("u" + std::to_string(k));
    }
    cache->cacheVideoWithData("data", "https://h/a.mp4");
    for (int k = 0; k < 8; ++k)
        EXPECT_FALSE(has("u" + std::to_string(k)));
    EXPECT_TRUE(cache->ifVideoCacheWithOriginalURLString("https://h/a.mp4"));
    // Only the four bytes of "data" remain, so the new file was written after the wipe.
    EXPECT_EQ(cache->getCacheSize(), 4u);
}

TEST_F(PreviewCacheTest, AddressesNameTheirOwnFilesInsideTheFolder) {
    cache->cacheVideoWithData("one", "https://h/v.mp4?a=1");
    cache->cacheVideoWithData("two", "https://h/v.mp4?a=2");
    EXPECT_NE(cache->getVideoCachePathForURLString("https://h/v.mp4?a=1"), cache->getVideoCachePathForURLString("https://h/v.mp4?a=2"));
    EXPECT_EQ(files::readFile(cache->getVideoCachePathForURLString("https://h/v.mp4?a=1")).value(), "one");
    EXPECT_EQ(files::readFile(cache->getVideoCachePathForURLString("https://h/v.mp4?a=2")).value(), "two");

    // Joined to the folder as it stands, "x./../../evil" would climb out: the first ".." undoes
    // "x.", the second leaves the cache folder. That would end at "evil" in the temporary folder,
    // the place checked below.
    cache->cacheVideoWithData("evil", "https://h/x./../../evil");
    const std::string path = cache->getVideoCachePathForURLString("https://h/x./../../evil");
    EXPECT_EQ(files::parentPath(path), cache->videoCachedDirectoryPath());
    EXPECT_EQ(files::readFile(path).value(), "evil");
    EXPECT_FALSE(files::exists(dir.file("evil")));

    cache->clearAllCache();
    // Clearing takes away the folder itself, not just its files.
    EXPECT_FALSE(files::exists(cache->videoCachedDirectoryPath()));
    EXPECT_FALSE(cache->ifVideoCacheWithOriginalURLString("https://h/v.mp4?a=1"));
    EXPECT_EQ(ZOWVideoCache::sharedVideoCache()->videoCachedDirectoryPath(), files::join(foundation::paths::cacheFolder(), "com.ZOWVideoCache"));
}
