// The streaming source loader on a local server: one download per address, loading requests
// answered as the bytes arrive, outcomes reported, only whole downloads cached.
#include <gtest/gtest.h>

#include "foundation/Files.hpp"
#include "media/ZOWVideoSourceLoader.hpp"
#include "support/LocalHttpServer.hpp"
#include "support/TestSupport.hpp"

using testsupport::LocalHttpServer;
using testsupport::ScriptedReply;

// Checks the range arithmetic without a server. A request covers offset to offset + length,
// current is how far it has been served, and received is how many bytes have arrived from the
// start of the file.
TEST(StreamingLoaderArithmetic, RequestRanges) {
    struct Case {
        int64_t offset, length, current, received;
        ZOWResponseRange expected;
    };
    // In the row 100, 50, 120, 160 the range ends at 150 and bytes up to 120 are served. 160 bytes
    // have arrived, so 30 bytes from 120 complete it. With 90 received the start stays at 100 and
    // the length is 0 rather than negative.
    for (const Case& c : std::vector<Case> {
             { 0, 2, 0, 0, { 0, 0, false } },
             { 0, 2, 0, 1, { 0, 1, false } },
             { 0, 2, 0, 2, { 0, 2, true } },
             { 0, 2, 0, 5000, { 0, 2, true } },
             { 100, 50, 0, 90, { 100, 0, false } },     // the range has not arrived yet
             { 100, 50, 0, 120, { 100, 20, false } },
             { 100, 50, 120, 160, { 120, 30, true } },  // served from the moved offset, never past the range
             { 100, 50, 150, 150, { 150, 0, true } },
         }) {
        auto r = ZOWRespondRange(c.offset, c.length, c.current, c.received);
        EXPECT_EQ(r.start, c.expected.start) << c.offset << "+" << c.length << " @" << c.current << " have " << c.received;
        EXPECT_EQ(r.length, c.expected.length) << c.offset << "+" << c.length << " @" << c.current << " have " << c.received;
        EXPECT_EQ(r.answered, c.expected.answered) << c.offset << "+" << c.length << " @" << c.current << " have " << c.received;
    }
}

namespace files = foundation::files;

namespace {

// Waits by running the main loop instead of sleeping, so work queued on the main thread goes on
// while the condition is polled.
bool until(const std::function<bool()>& condition, double seconds) { return foundation::dispatch::runMainLoopUntil(condition, seconds); }

// Test content in which a shifted slice is noticed. The first letters are a, h, o. With k * 7
// alone the text would repeat every 26 bytes; k / 251 moves it on, so byte 251 is q, from 1758 %
// 26 = 16.
std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t k = 0; k < n; ++k)
        s[k] = static_cast<char>('a' + (k * 7 + k / 251) % 26);
    return s;
}

// Counts the three kinds of ending separately, so a test can show that a download ended once and
// in one way, not just that it ended.
struct Outcomes : ZOWVideoSourceLoaderDelegate {
    int successes { 0 };
    int cancels { 0 };
    int failures { 0 };
    std::string data;
    std::optional<foundation::Error> error;
    bool ended() const { return successes + cancels + failures > 0; }
    void sourceLoaderTaskDidSuccessWithData(ZOWVideoSourceLoader&, const sys::TaskHandlePtr&, const std::string& d) override {
        ++successes;
        data = d;
    }
    void sourceLoaderTaskDidCancel(ZOWVideoSourceLoader&, const sys::TaskHandlePtr&) override { ++cancels; }
    void sourceLoaderTaskDidFailedWithError(ZOWVideoSourceLoader&, const sys::TaskHandlePtr&, const foundation::Error& e) override {
        ++failures;
        error = e;
    }
};

class StreamingLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        http->setTimeoutLimit(10);
        cache = std::make_shared<ZOWVideoCache>(dir.file("previews"));
        makeLoader(0);
    }
    void TearDown() override { server.stopDelays(); }
    // Replaces the loader but keeps the client, the cache and the recorder, so a test can change
    // the size bound between cases. With 0 the complete downloads in these tests pass unbounded.
    void makeLoader(uint64_t maxBytes) {
        ZOWVideoSourceLoader::Options o;
        o.http = http;
        o.cache = cache;
        o.maxDownloadBytes = maxBytes;
        loader = ZOWVideoSourceLoader::make(o);
        loader->setDelegate(outcomes);
    }
    // With the defaults a body of 20000 bytes goes out in 20 pieces and takes about 0.6 seconds,
    // long enough to look at the state in between.
    ScriptedReply throttled(const std::string& body, size_t chunk = 1000, double delay = 0.03) {
        ScriptedReply r { 200, body, "video/mp4" };
        r.chunkBytes = chunk;
        r.chunkDelaySeconds = delay;
        return r;
    }
    // Hands the loader a request as a player would, with the ZOW prefix on the address. The cache
    // and stopLoadingURL take the plain address. EXPECT is used because a function that returns a
    // value cannot use ASSERT.
    ZOWLoadingRequestPtr ask(int64_t offset, int64_t length, const std::string& url) {
        auto request = std::make_shared<ZOWLoadingRequest>(offset, length);
        EXPECT_TRUE(loader->resourceLoaderShouldWaitForLoadingOfRequestedResource("ZOW" + url, request));
        return request;
    }
    std::string url(const std::string& path = "/clip.mp4") const { return server.baseURL() + path; }
    bool cached(const std::string& u) { return cache->ifVideoCacheWithOriginalURLString(u); }

    // Members are destroyed in reverse order, so the loader goes before the recorder, the cache,
    // the client, the server and the temporary directory.
    testsupport::TempDir dir;
    LocalHttpServer server;
    std::shared_ptr<sys::HttpClient> http { std::make_shared<sys::HttpClient>() };
    std::shared_ptr<ZOWVideoCache> cache;
    std::shared_ptr<Outcomes> outcomes { std::make_shared<Outcomes>() };
    ZOWVideoSourceLoaderPtr loader;
};

}  // namespace

TEST_F(StreamingLoaderTest, RequestsFinishAsTheirBytesArrive) {
    const std::string body = pattern(20000);
    server.setDefaultReply(throttled(body));
    // The first piece of 1000 bytes is enough for this request. The one below needs bytes up to
    // 15100, so it has to wait for the sixteenth piece.
    auto head = ask(0, 2, url());
    auto later = ask(15000, 100, url());
    ASSERT_TRUE(until([&] { return head->isFinished(); }, 10));
    // The two bytes are answered while most of the body is still on its way.
    EXPECT_FALSE(later->isFinished());
    EXPECT_FALSE(outcomes->ended());
    auto info = head->contentInformation();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->contentLength, 20000);
    EXPECT_EQ(info->contentType, "video/mp4");
    EXPECT_EQ(head->waitForData().value(), body.substr(0, 2));

    ASSERT_TRUE(until([&] { return later->isFinished(); }, 10));
    EXPECT_EQ(later->waitForData().value(), body.substr(15000, 100));
    ASSERT_TRUE(until([&] { return outcomes->ended(); }, 10));
    EXPECT_EQ(outcomes->successes, 1);
    EXPECT_EQ(outcomes->data, body);
    EXPECT_TRUE(cached(url()));
    // The finished download is no longer counted as a running task.
    EXPECT_EQ(loader->launchedTaskCount(), 0u);
}

TEST_F(StreamingLoaderTest, TwoAssetsOfOneAddressShareOneDownload) {
    const std::string body = pattern(8000);
    server.setDefaultReply(throttled(body));
    auto first = loader->byteSourceForSchemedURL("ZOW" + url());
    auto second = loader->byteSourceForSchemedURL("ZOW" + url());
    std::string a(3000, '\0'), b(3000, '\0');
    // The value -2 marks a read that has not returned yet. The variables are atomic because the
    // reading threads write them while the main thread polls them.
    std::atomic<int64_t> readA { -2 }, readB { -2 };
    // The reads run on their own threads so the main thread can keep its loop going. They cover
    // bytes 1000 to 4000 and 4000 to 7000, two different parts of the same download.
    std::thread ta([&] { readA = first->read(1000, reinterpret_cast<uint8_t*>(a.data()), 3000); });
    std::thread tb([&] { readB = second->read(4000, reinterpret_cast<uint8_t*>(b.data()), 3000); });
    ASSERT_TRUE(until([&] { return readA != -2 && readB != -2; }, 10));
    ta.join();
    tb.join();
    EXPECT_EQ(readA, 3000);
    EXPECT_EQ(readB, 3000);
    EXPECT_EQ(a, body.substr(1000, 3000));
    EXPECT_EQ(b, body.substr(4000, 3000));
    EXPECT_EQ(first->size(), 8000);
    ASSERT_TRUE(until([&] { return outcomes->ended(); }, 10));
    // Both sources were served by a single GET, although each was made separately and read another
    // range.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(first->availableBytes(), 8000);
    // A read past the end is the end.
    uint8_t byte = 0;
    EXPECT_EQ(first->read(8000, &byte, 1), 0);
}

TEST_F(StreamingLoaderTest, StopCancelsCachesNothingAndTheNextPlayDownloadsAgain) {
    const std::string body = pattern(30000);
    // Thirty pieces at 0.05 seconds take about 1.5 seconds, so the request for bytes from 25000 on
    // is still open when the loader is stopped.
    server.setDefaultReply(throttled(body, 1000, 0.05));
    auto request = ask(25000, 10, url());
    // The server has to have seen the request and the loader has to count its task before the
    // stop, so that a running download is cancelled and not one that has yet to begin.
    ASSERT_TRUE(server.waitForRequests(1, 5));
    ASSERT_TRUE(until([&] { return loader->launchedTaskCount() == 1; }, 5));
    loader->stopLoadingURL(url());
    ASSERT_TRUE(until([&] { return outcomes->ended(); }, 10));
    EXPECT_EQ(outcomes->cancels, 1);
    EXPECT_EQ(outcomes->successes + outcomes->failures, 0);
    EXPECT_FALSE(request->waitForData().ok());
    EXPECT_FALSE(cached(url()));
    // A cancelled download does not even leave the cache directory behind.
    EXPECT_FALSE(files::exists(cache->videoCachedDirectoryPath()));

    server.stopDelays();
    server.setDefaultReply({ 200, body, "video/mp4" });
    auto again = ask(0, 2, url());
    // Just two bytes were asked for, yet the whole body is downloaded and cached. The second
    // request to the server shows that nothing of the cancelled transfer was reused.
    ASSERT_TRUE(until([&] { return outcomes->successes == 1; }, 10));
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_TRUE(cached(url()));
}

TEST_F(StreamingLoaderTest, BadDownloadsFailAndCacheNothing) {
    struct Case {
        std::string name;
        ScriptedReply reply;
        uint64_t maxBytes;
    };
    ScriptedReply missing { 404, "not here", "text/plain" };
    ScriptedReply cut { 200, pattern(5000), "video/mp4" };
    cut.dropConnection = true;  // announces more than it sends
    // The last case sends 6000 bytes against a bound of 4000. The first two use 0, so there the
    // reply itself causes the failure.
    for (const Case& c : std::vector<Case> {
             { "404", missing, 0 },
             { "shorter than announced", cut, 0 },
             { "over the memory bound", throttled(pattern(6000)), 4000 },
         }) {
        SCOPED_TRACE(c.name);
        *outcomes = Outcomes {};
        makeLoader(c.maxBytes);
        server.setDefaultReply(c.reply);
        // The first three characters of the name give /404.mp4, /sho.mp4 and /ove.mp4. A separate
        // address for each case keeps one from meeting another's cache entry.
        const std::string u = url("/" + c.name.substr(0, 3) + ".mp4");
        // The range is longer than all the bodies, so the request cannot be completed by the bytes
        // that do arrive and has to end with the download's error.
        auto request = ask(0, 100000, u);
        ASSERT_TRUE(until([&] { return outcomes->ended(); }, 10));
        EXPECT_EQ(outcomes->failures, 1);
        EXPECT_EQ(outcomes->successes, 0);
        EXPECT_FALSE(request->waitForData().ok());
        EXPECT_FALSE(cached(u));
    }
}

TEST_F(StreamingLoaderTest, RedirectsAreFollowedAndOnlyTheFinalBodyCounts) {
    const std::string body = pattern(3000);
    // The redirect carries a body of its own. If it were counted, the data compared below would
    // begin with that text instead of the movie bytes.
    server.setHandler([&](const testsupport::RecordedRequest& r) {
        if (r.target == "/moved.mp4")
            return ScriptedReply { 302, "this body is not the movie", "text/plain", { { "Location", "/clip.mp4" } } };
        return throttled(body);
    });
    auto request = ask(0, 3000, url("/moved.mp4"));
    ASSERT_TRUE(until([&] { return outcomes->ended(); }, 10));
    EXPECT_EQ(outcomes->successes, 1);
    EXPECT_EQ(outcomes->data, body);
    EXPECT_EQ(request->waitForData().value(), body);
    // The file is cached under the address that was asked for, not the one redirected to, so the
    // next play of the same address finds it.
    EXPECT_TRUE(cached(url("/moved.mp4")));
}
