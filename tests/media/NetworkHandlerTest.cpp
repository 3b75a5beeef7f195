/*
 * Runs MNTNetworkHandler against a local HTTP server that plays scripted replies, and checks what
 * reaches the callbacks, the image cache and the temporary folder. Image tests swap in a cache on
 * a manual clock through CacheScope, then use fetch to turn the callback into a plain result.
 * Video tests pace their replies in small chunks, so that progress and cancelling can be seen in
 * the middle of a transfer. The song test needs no server: it converts local files and examines
 * the output with ffprobe.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "av/Asset.hpp"
#include "draw/Image.hpp"
#include "foundation/Files.hpp"
#include "media/MNTNetworkHandler.hpp"
#include "model/MNTConstants.hpp"
#include "support/LocalHttpServer.hpp"
#include "system/HttpClient.hpp"
#include "support/TestSupport.hpp"

using testsupport::LocalHttpServer;
using testsupport::ScriptedReply;

namespace {

std::string pngBytes(int w, int h) {
    auto image = draw::Image::filled(w, h, draw::Color { 1, 0, 0, 1 });
    return draw::encodePNG(*image).value();
}

// A file that can't be opened reads as an empty string, so a missing download shows up as a
// mismatch with the expected body.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A handler on a cache of its own, on a manual clock, for one test.
struct CacheScope {
    // Declared first and so destroyed last: the cache folder outlives the clock and the destructor
    // body, which takes the cache away from the handler.
    testsupport::TempDir dir;
    std::shared_ptr<foundation::ManualClock> clock = std::make_shared<foundation::ManualClock>();
    CacheScope() { MNTNetworkHandler::setImageCache(std::make_shared<sys::DiskCache>(dir.file("cache"), 1 << 20, clock)); }
    ~CacheScope() { MNTNetworkHandler::setImageCache(nullptr); }
};

struct ImageResult {
    bool done { false };
    draw::ImagePtr image;
    std::optional<foundation::Error> error;
};

// Waits for the callback, so callers can read the result on the next line. The callback fills r by
// reference, which is why the wait comes before the return. It serves both hits, which answer at
// once, and misses, which need the server.
ImageResult fetch(const std::string& url, int days) {
    ImageResult r;
    MNTNetworkHandler::getImageFromURL(url, days, [&](draw::ImagePtr image, std::optional<foundation::Error> error) {
        r.image = image;
        r.error = error;
        r.done = true;
    });
    EXPECT_TRUE(testsupport::waitFor(r.done, 10));
    return r;
}

}  // namespace

TEST(NetworkHandler, ImagesComeFromTheCacheWithinTheirLifetime) {
    CacheScope cache;
    LocalHttpServer server;
    // The declared type is image/jpg while the body is a PNG, and the picture must still decode.
    // The URL carries a query as well, so the cache has to cope with one.
    server.setDefaultReply({ 200, pngBytes(8, 6), "image/jpg" });
    std::string url = server.baseURL() + "/thumb.png?size=2";
    auto first = fetch(url, 2);
    ASSERT_TRUE(first.image) << (first.error ? first.error->message : "");
    EXPECT_EQ(first.image->pixelWidth(), 8);
    EXPECT_EQ(server.requestCount(), 1u);

    // A hit answers before returning, with no request.
    bool answered = false;
    // No wait follows this call: answered can only be true below if the callback ran inside it.
    MNTNetworkHandler::getImageFromURL(url, 2, [&](draw::ImagePtr image, std::optional<foundation::Error>) {
        answered = image != nullptr;
    });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(MNTNetworkHandler::isImageCachedForURL(url));
    EXPECT_EQ(server.requestCount(), 1u);

    // The lifetime is 2 days, or 172800 seconds, and the clock moves to 172801, one second past
    // it. The entry then counts as not cached, and the next fetch raises the request count from 1
    // to 2.
    cache.clock->advance(2 * 86400 + 1);
    EXPECT_FALSE(MNTNetworkHandler::isImageCachedForURL(url));
    ASSERT_TRUE(fetch(url, 2).image);
    EXPECT_EQ(server.requestCount(), 2u);
    // Colons, slashes, dots, question marks and equals signs are all escaped, so the key holds no
    // path separator.
    EXPECT_EQ(MNTNetworkHandler::imageCacheKey("https://a.b/c?d=1"), "https%3A%2F%2Fa%2Eb%2Fc%3Fd%3D1");
}

TEST(NetworkHandler, WhatIsNotAPictureErrsAndIsNotCached) {
    // Each reply breaks in a different place: an error status with HTML, a good status with HTML,
    // a picture type over bytes that don't decode, and a real PNG under status 500. The last shows
    // that a decodable body doesn't make up for the status.
    std::vector<ScriptedReply> replies = {
        { 404, "<html>Not Found</html>", "text/html" },
        { 200, "<html>hello</html>", "text/html" },
        { 200, "not really a png", "image/png" },
        { 500, pngBytes(4, 4), "image/png" },
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.body);
        // A new cache and server for each reply keep one case from answering for the next.
        CacheScope cache;
        LocalHttpServer server;
        server.setDefaultReply(reply);
        std::string url = server.baseURL() + "/x.png";
        auto r = fetch(url, 2);
        EXPECT_FALSE(r.image);
        ASSERT_TRUE(r.error);
        EXPECT_FALSE(MNTNetworkHandler::isImageCachedForURL(url));
    }
}

TEST(NetworkHandler, VideoDownloadReportsWholePercentsAndLandsInTheTemporaryFile) {
    std::string body(1000, 'v');
    LocalHttpServer server;
    // The 1000 bytes arrive as 379, 758 and 1000. The first step is 37.9 percent, which must be
    // reported as 37, cut down and not rounded up to 38. The delay keeps the chunks apart, so that
    // this step is seen by itself.
    server.enqueue({ .status = 200, .body = body, .contentType = "video/quicktime", .chunkBytes = 379, .chunkDelaySeconds = 0.15 });
    std::vector<int32_t> percents;
    std::optional<std::string> path;
    std::optional<foundation::Error> error;
    bool done = false;
    MNTNetworkHandler::getVideoFromURL(
        server.baseURL() + "/clip.mp4", [&](int32_t p) { percents.push_back(p); },
        [&](std::optional<std::string> p, std::optional<foundation::Error> e) {
            path = p;
            error = e;
            done = true;
        });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    ASSERT_TRUE(path) << (error ? error->message : "");
    // The name is fixed: the file ends in .mov although the URL ends in .mp4.
    EXPECT_EQ(*path, MNTConstants::getApplicationTempDirectory() + "/downloadedTempFile.mov");
    EXPECT_EQ(readBytes(*path), body);
    EXPECT_NE(std::find(percents.begin(), percents.end(), 37), percents.end());
    EXPECT_EQ(percents.back(), 100);
    // Only the finished file is left in the temporary folder.
    auto names = foundation::files::listDirectory(MNTConstants::getApplicationTempDirectory()).value();
    EXPECT_EQ(names, std::vector<std::string> { "downloadedTempFile.mov" });
}

TEST(NetworkHandler, CancellingStopsOnlyTheLatestVideoDownload) {
    LocalHttpServer server;
    // The first body is 4 chunks, about 0.4 seconds. The second is 100 chunks, about 10 seconds,
    // so it is still under way when the cancel comes.
    server.setHandler([](const testsupport::RecordedRequest& r) {
        if (r.target == "/first.mp4")
            return ScriptedReply { .status = 200, .body = std::string(4000, '1'), .chunkBytes = 1000, .chunkDelaySeconds = 0.1 };
        return ScriptedReply { .status = 200, .body = std::string(100000, '2'), .chunkBytes = 1000, .chunkDelaySeconds = 0.1 };
    });
    std::optional<std::string> firstPath;
    std::optional<foundation::Error> secondError;
    // Counts both completions, so the test doesn't depend on which download ends first.
    int ends = 0;
    MNTNetworkHandler::getVideoFromURL(server.baseURL() + "/first.mp4", {},
                                       [&](std::optional<std::string> p, std::optional<foundation::Error>) {
                                           firstPath = p;
                                           ++ends;
                                       });
    MNTNetworkHandler::getVideoFromURL(server.baseURL() + "/second.mp4", {},
                                       [&](std::optional<std::string>, std::optional<foundation::Error> e) {
                                           secondError = e;
                                           ++ends;
                                       });
    // Both requests must have reached the server, or the cancel would not be choosing between two
    // started downloads.
    ASSERT_TRUE(server.waitForRequests(2, 5));
    MNTNetworkHandler::cancelGetVideoFromURL();
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return ends == 2; }, 15));
    ASSERT_TRUE(firstPath);
    // The cancelled download must not have touched the finished file of the first one.
    EXPECT_EQ(readBytes(*firstPath), std::string(4000, '1'));
    ASSERT_TRUE(secondError);
    EXPECT_EQ(secondError->code, sys::kURLErrorCancelled);
    // The second reply may still have most of its paced chunks ahead, so the delays are ended
    // before the server goes out of scope.
    server.stopDelays();
}

TEST(NetworkHandler, AFailedVideoDownloadLeavesNoFile) {
    LocalHttpServer server;
    server.enqueue({ 404, "<html>gone</html>", "text/html" });
    bool done = false;
    std::optional<std::string> path;
    MNTNetworkHandler::getVideoFromURL(server.baseURL() + "/gone.mp4", {},
                                       [&](std::optional<std::string> p, std::optional<foundation::Error>) {
                                           path = p;
                                           done = true;
                                       });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    EXPECT_FALSE(path);
    // The whole folder is listed, so a partial file or a saved HTML body under any name would fail
    // the test.
    auto names = foundation::files::listDirectory(MNTConstants::getApplicationTempDirectory()).value();
    EXPECT_TRUE(names.empty());
}

TEST(NetworkHandler, SongsBecomeAacInM4aOfTheSameLength) {
    testsupport::TempDir dir;
    for (const char* name : { "song.mp3", "song.wav" }) {
        SCOPED_TRACE(name);
        std::string source = dir.file(name);
        ASSERT_TRUE(testsupport::makeAudio(source, 2.5));
        std::string target = dir.file(std::string(name) + ".m4a");
        // Puts a file in the way at the target, so the export has to replace it and not fail or
        // append.
        std::ofstream(target) << "an older export";
        bool done = false;
        bool ok = false;
        MNTNetworkHandler::sharedManager()->saveMusicFromURL(source, target, [&](bool d, std::optional<foundation::Error> e) {
            if (e) {
                ADD_FAILURE() << e->message;
            }
            ok = d;
            done = true;
        });
        ASSERT_TRUE(testsupport::waitFor(done, 20));
        ASSERT_TRUE(ok);
        std::string probe;
        // Asks ffprobe about the written file, so the codec and container are judged by content
        // and not by the .m4a ending. Its format name for this container family is a list that
        // includes mp4, hence the substring search below.
        ASSERT_EQ(testsupport::run({ "ffprobe", "-v", "error", "-show_entries", "stream=codec_name:format=format_name,duration",
                                     "-of", "default=nw=1", target },
                                   &probe),
                  0);
        EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
        EXPECT_NE(probe.find("mp4"), std::string::npos) << probe;
        auto asset = av::URLAsset::make(target);
        // AAC is coded in whole frames, so the length may differ slightly from 2.5 seconds.
        EXPECT_NEAR(asset->duration().seconds(), 2.5, 0.1);
    }
    bool failed = false;
    // The flag turns true only when the result is false and an error comes with it. A callback
    // with just one of the two would let the wait run out.
    MNTNetworkHandler::sharedManager()->saveMusicFromURL(dir.file("missing.mp3"), dir.file("x.m4a"),
                                                         [&](bool d, std::optional<foundation::Error> e) { failed = !d && e; });
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return failed; }, 10));
    EXPECT_FALSE(foundation::files::exists(dir.file("x.m4a")));
}
