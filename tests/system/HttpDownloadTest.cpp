/*
 * Downloads files through HttpClient from a scripted local server and checks what is left on disk.
 * Each test queues its reply before sending, aims the request at a path in its own temporary
 * directory and then inspects that directory. The final path with ".part" appended is watched too:
 * it exists while a transfer runs and has to be gone once the transfer ends, however it ended.
 * Tests that only need the outcome block in perform, while the cancel test uses send and pumps the
 * main loop itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "foundation/Files.hpp"
#include "support/LocalHttpServer.hpp"
#include "support/TestSupport.hpp"
#include "system/HttpClient.hpp"

using namespace sys;
using testsupport::LocalHttpServer;
using testsupport::ScriptedReply;

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The letters repeat only every 26 bytes, because 7 and 26 share no factor: i = 0, 1, 2, 3, 4
// gives a, h, o, v, c. A lost or shifted piece therefore changes the content unless the shift is a
// multiple of 26.
std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

HttpRequest download(const std::string& url, const std::string& path) {
    HttpRequest r;
    r.url = url;
    r.downloadFilePath = path;
    return r;
}

}  // namespace

struct DownloadCase {
    const char* label;
    ScriptedReply reply;
    uint64_t maxBytes;
    // Minus one accepts any failure, because the loop then skips the comparison of codes.
    long errorCode;  // 0: the download succeeds
};

TEST(HttpDownload, OnlyAWholeSuccessfulBodyBecomesTheFile) {
    const std::string body = pattern(200'000);
    std::vector<DownloadCase> cases = {
        { "whole", { 200, body, "video/quicktime" }, 1 << 20, 0 },
        { "no announced length", { .status = 200, .body = body, .unknownLength = true }, 1 << 20, 0 },
        { "html 404", { 404, "<html>Not Found</html>", "text/html" }, 1 << 20, kURLErrorBadServerResponse },
        { "server error", { 500, "oops", "text/plain" }, 1 << 20, kURLErrorBadServerResponse },
        { "cut short", { .status = 200, .body = body, .dropConnection = true }, 1 << 20, -1 },
        { "over the bound", { 200, body, "video/quicktime" }, 1000, kURLErrorDataLengthExceedsMaximum },
    };
    // The bound of 1 << 20 is 1,048,576 bytes and leaves room for the 200,000 byte body, so only
    // the row with 1000 can fail because of its size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir;
        std::string path = dir.file("movie.mov");
        // The file already has content, so one check covers both outcomes: success has to replace
        // "earlier" and failure has to leave it as it was.
        std::ofstream(path) << "earlier";
        LocalHttpServer server;
        server.enqueue(c.reply);
        HttpClient client;
        HttpRequest request = download(server.baseURL() + "/movie.mov", path);
        request.maxResponseBytes = c.maxBytes;
        auto result = client.perform(request);
        EXPECT_FALSE(foundation::files::exists(path + ".part"));
        if (c.errorCode == 0) {
            ASSERT_TRUE(result.ok()) << result.error().description();
            EXPECT_EQ(result->status, 200);
            EXPECT_TRUE(result->body.empty());
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 200,000 byte
            // strings.
            EXPECT_TRUE(readBytes(path) == body);
        } else {
            ASSERT_FALSE(result.ok());
            if (c.errorCode != -1) {
                EXPECT_EQ(result.error().code, c.errorCode);
            }
            EXPECT_FALSE(result.error().message.empty());
            EXPECT_EQ(readBytes(path), "earlier");
        }
    }
}

TEST(HttpDownload, ProgressIsReportedOnlyAgainstAKnownLength) {
    const std::string body = pattern(120'000);
    for (bool known : { true, false }) {
        SCOPED_TRACE(known ? "known length" : "unknown length");
        testsupport::TempDir dir;
        LocalHttpServer server;
        // The body goes out as six chunks of 20,000 bytes with pauses between them, which spreads
        // the transfer out enough for at least two reports.
        server.enqueue({ .status = 200, .body = body, .chunkBytes = 20'000, .chunkDelaySeconds = 0.06, .unknownLength = !known });
        HttpClient client;
        std::vector<HttpProgress> reports;
        auto result = client.perform(download(server.baseURL() + "/a", dir.file("a.bin")), nullptr,
                                     [&](const HttpProgress& p) { reports.push_back(p); });
        ASSERT_TRUE(result.ok()) << result.error().description();
        if (!known) {
            EXPECT_TRUE(reports.empty());
            continue;
        }
        ASSERT_GE(reports.size(), 2u);
        // Equal neighbours are allowed; a report may repeat a count but not fall below the one
        // before.
        for (size_t i = 1; i < reports.size(); ++i)
            EXPECT_GE(reports[i].receivedBytes, reports[i - 1].receivedBytes);
        EXPECT_EQ(reports.back().receivedBytes, static_cast<int64_t>(body.size()));
        EXPECT_EQ(reports.back().totalBytesToReceive, static_cast<int64_t>(body.size()));
    }
}

TEST(HttpDownload, ACancelledTransferLeavesNoFile) {
    testsupport::TempDir dir;
    std::string path = dir.file("slow.mov");
    LocalHttpServer server;
    // A hundred chunks of 1000 bytes at 0.05 seconds each take about five seconds, so the cancel
    // below lands in the middle of the transfer.
    server.enqueue({ .status = 200, .body = pattern(100'000), .chunkBytes = 1000, .chunkDelaySeconds = 0.05 });
    HttpClient client;
    std::optional<foundation::Result<HttpResponse>> outcome;
    int64_t received = 0;
    auto task = client.send(download(server.baseURL() + "/slow.mov", path),
                            [&](foundation::Result<HttpResponse> r) { outcome = std::move(r); },
                            [&](const HttpProgress& p) { received = p.receivedBytes; });
    // Once bytes have been reported the partial file must exist, which makes its absence at the
    // end meaningful.
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return received > 0; }, 10));
    EXPECT_TRUE(foundation::files::exists(path + ".part"));
    task->cancel();
    // Cancelling still runs the completion, so the files are examined only after it has reported.
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return outcome.has_value(); }, 10));
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().code, kURLErrorCancelled);
    EXPECT_FALSE(foundation::files::exists(path));
    EXPECT_FALSE(foundation::files::exists(path + ".part"));
    server.stopDelays();
}

TEST(HttpDownload, AFolderThatIsNotThereFailsBeforeAnyRequest) {
    testsupport::TempDir dir;
    LocalHttpServer server;
    server.enqueue({ 200, "x" });
    HttpClient client;
    // The folder "missing" is never created. The reply queued above would let the request succeed,
    // so a count of zero shows that the path is checked first.
    auto result = client.perform(download(server.baseURL() + "/x", dir.file("missing/x.bin")));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, kURLErrorCannotOpenFile);
    EXPECT_EQ(server.requestCount(), 0u);
}
