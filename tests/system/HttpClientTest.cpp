#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "foundation/Dispatch.hpp"
#include "support/LocalHttpServer.hpp"
#include "support/TestSupport.hpp"
#include "system/HttpClient.hpp"

using namespace sys;
using testsupport::LocalHttpServer;
using testsupport::ScriptedReply;

namespace {

HttpRequest post(const std::string& url, const std::string& body) {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.body = body;
    r.headers = { { "Content-Type", "application/json" } };
    return r;
}

}  // namespace

TEST(HttpClient, SendsMethodTargetHeadersAndBodyAsGiven) {
    LocalHttpServer server;
    server.enqueue({ 201, "{\"ok\":true}" });
    HttpClient client;
    auto result = client.perform(post(server.baseURL() + "//adtoken?x=1", "{\"a\":1}"));
    ASSERT_TRUE(result.ok()) << result.error().description();
    EXPECT_EQ(result->status, 201);
    EXPECT_EQ(result->body, "{\"ok\":true}");
    EXPECT_EQ(result->header("content-type"), "application/json");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "//adtoken?x=1");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body, "{\"a\":1}");
    EXPECT_FALSE(requests[0].hasHeader("Expect"));
}

TEST(HttpClient, ReturnsEveryStatusAsResponse) {
    LocalHttpServer server;
    HttpClient client;
    for (int status : { 204, 300, 404, 500, 503 }) {
        server.enqueue({ status, status == 204 ? "" : "body" });
        auto result = client.perform(post(server.baseURL() + "/x", "{}"));
        ASSERT_TRUE(result.ok()) << status;
        EXPECT_EQ(result->status, status);
        EXPECT_EQ(result->body, status == 204 ? "" : "body");
    }
}

TEST(HttpClient, RefusesRedirectsUnlessAsked) {
    LocalHttpServer server;
    server.setHandler([&](const testsupport::RecordedRequest& r) {
        if (r.target == "/start")
            return ScriptedReply { 302, "", "text/plain", { { "Location", "/end" } } };
        return ScriptedReply { 200, r.method + ":" + r.body };
    });
    HttpClient client;
    auto refused = client.perform(post(server.baseURL() + "/start", "data"));
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(refused->status, 302);
    EXPECT_EQ(server.requestCount(), 1u);

    auto request = post(server.baseURL() + "/start", "data");
    request.redirects = RedirectPolicy::Follow;
    auto followed = client.perform(request);
    ASSERT_TRUE(followed.ok());
    EXPECT_EQ(followed->status, 200);
    EXPECT_EQ(followed->body, "GET:");  // a 302 after POST goes on as GET without the body
}

TEST(HttpClient, RedirectToAnotherHostDropsTheBodyAndTheCallersHeaders) {
    LocalHttpServer server;
    const std::string otherHost = "http://localhost:" + std::to_string(server.port());
    server.setHandler([&](const testsupport::RecordedRequest& r) {
        if (r.target == "/same")
            return ScriptedReply { 307, "", "text/plain", { { "Location", "/end" } } };
        if (r.target == "/away")
            return ScriptedReply { 307, "", "text/plain", { { "Location", otherHost + "/end" } } };
        return ScriptedReply { 200, "done" };
    });
    HttpClient client;
    for (const char* start : { "/same", "/away" }) {
        server.clearRequests();
        auto request = post(server.baseURL() + start, "{\"secret\":1}");
        request.headers.emplace_back("X-Api-Key", "K");
        request.headers.emplace_back("Authorization", "Bearer T");
        request.redirects = RedirectPolicy::Follow;
        auto result = client.perform(request);
        ASSERT_TRUE(result.ok()) << result.error().description();
        EXPECT_EQ(result->body, "done");
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        const auto& followed = requests[1];
        if (std::string(start) == "/same") {
            // A 307 on the same host repeats the request as it was.
            EXPECT_EQ(followed.method, "POST");
            EXPECT_EQ(followed.body, "{\"secret\":1}");
            EXPECT_EQ(followed.header("X-Api-Key"), "K");
            EXPECT_EQ(followed.header("Authorization"), "Bearer T");
        } else {
            EXPECT_EQ(followed.method, "GET");
            EXPECT_EQ(followed.body, "");
            EXPECT_FALSE(followed.hasHeader("X-Api-Key"));
            EXPECT_FALSE(followed.hasHeader("Authorization"));
            EXPECT_FALSE(followed.hasHeader("Content-Type"));
        }
    }
}

TEST(HttpClient, RedirectLoopEnds) {
    LocalHttpServer server;
    server.setDefaultReply({ 307, "", "text/plain", { { "Location", "/again" } } });
    HttpClient client;
    HttpRequest request;
    request.url = server.baseURL() + "/again";
    request.redirects = RedirectPolicy::Follow;
    auto result = client.perform(request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, kURLErrorHTTPTooManyRedirects);
}

TEST(HttpClient, PlainHttpOnlyToLoopback) {
    EXPECT_TRUE(checkURL("http://127.0.0.1:80/a").ok());
    EXPECT_TRUE(checkURL("http://localhost/a").ok());
    EXPECT_TRUE(checkURL("http://[::1]:8080/a").ok());
    EXPECT_TRUE(checkURL("https://example.com/a").ok());
    auto insecure = checkURL("http://example.com/a");
    ASSERT_FALSE(insecure.ok());
    EXPECT_EQ(insecure.error().code, kURLErrorAppTransportSecurity);
    EXPECT_EQ(checkURL("http://127.0.0.1.example.com/").error().code, kURLErrorAppTransportSecurity);
    EXPECT_EQ(checkURL("ftp://127.0.0.1/a").error().code, kURLErrorUnsupportedURL);
    EXPECT_EQ(checkURL("/adtoken").error().code, kURLErrorBadURL);
    HttpClient client;
    auto result = client.perform(post("http://example.com/x", "{}"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, kURLErrorAppTransportSecurity);
}

TEST(HttpClient, TimesOutWhenTheServerIsSilent) {
    LocalHttpServer server;
    server.enqueue({ 200, "late", "text/plain", {}, 20.0 });
    HttpClient client;
    client.setTimeoutLimit(0.3);
    auto started = std::chrono::steady_clock::now();
    auto result = client.perform(post(server.baseURL() + "/slow", "{}"));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, kURLErrorTimedOut);
    EXPECT_LT(seconds, 5.0);
}

TEST(HttpClient, DroppedConnectionIsAnError) {
    LocalHttpServer server;
    ScriptedReply drop { 200, "{\"partial\":" };
    drop.dropConnection = true;
    server.enqueue(drop);
    HttpClient client;
    auto result = client.perform(post(server.baseURL() + "/drop", "{}"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, kURLErrorNetworkConnectionLost);
}

TEST(HttpClient, NoServerIsCannotConnect) {
    int port;
    {
        LocalHttpServer server;
        port = server.port();
    }
    HttpClient client;
    auto result = client.perform(post("http://127.0.0.1:" + std::to_string(port) + "/x", "{}"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, kURLErrorCannotConnectToHost);
}

TEST(HttpClient, CancelEndsATransferAtOnce) {
    LocalHttpServer server;
    server.enqueue({ 200, "late", "text/plain", {}, 20.0 });
    HttpClient client;
    std::optional<foundation::Result<HttpResponse>> outcome;
    auto task = client.send(post(server.baseURL() + "/slow", "{}"), [&](foundation::Result<HttpResponse> r) { outcome = std::move(r); });
    ASSERT_TRUE(server.waitForRequests(1, 5));
    task->cancel();
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return outcome.has_value(); }, 5));
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().code, kURLErrorCancelled);
}

TEST(HttpClient, UploadsFromAFileWithProgressOnTheMainQueue) {
    testsupport::TempDir dir;
    std::string path = dir.file("upload.bin");
    std::string payload(300'000, 'x');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>('a' + i % 26);
    std::ofstream(path, std::ios::binary) << payload;
    LocalHttpServer server;
    server.enqueue({ 200, "stored" });
    HttpClient client;
    HttpRequest request;
    request.method = "PUT";
    request.url = server.baseURL() + "/upload";
    request.uploadFilePath = path;
    std::optional<foundation::Result<HttpResponse>> outcome;
    int64_t lastSent = 0;
    bool progressOnMain = true;
    client.send(request, [&](foundation::Result<HttpResponse> r) { outcome = std::move(r); },
                [&](const HttpProgress& p) {
                    progressOnMain = progressOnMain && foundation::dispatch::isMainThread();
                    lastSent = std::max(lastSent, p.sentBytes);
                });
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return outcome.has_value(); }, 10));
    ASSERT_TRUE(outcome->ok()) << outcome->error().description();
    EXPECT_EQ(outcome->value().body, "stored");
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(server.requests()[0].body == payload) << server.requests()[0].body.size() << " bytes";
    EXPECT_TRUE(progressOnMain);
    EXPECT_GT(lastSent, 0);

    request.uploadFilePath = dir.file("missing.bin");
    auto missing = client.perform(request);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, kURLErrorCannotOpenFile);
}

TEST(HttpClient, RejectsHeaderInjection) {
    LocalHttpServer server;
    HttpClient client;
    auto request = post(server.baseURL() + "/x", "{}");
    request.headers.emplace_back("X-Test", "a\r\nInjected: yes");
    auto result = client.perform(request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(HttpClient, RedactedURLDropsQueryAndCredentials) {
    EXPECT_EQ(redactedURL("https://user:secret@example.com/path/x?key=abc#frag"), "https://example.com/path/x");
    EXPECT_EQ(redactedURL("not a url"), "<invalid url>");
}

TEST(HttpClient, ShutdownJoinsTransfers) {
    LocalHttpServer server;
    server.setDefaultReply({ 200, "late", "text/plain", {}, 20.0 });
    auto client = std::make_unique<HttpClient>();
    std::atomic<int> calls { 0 };
    for (int i = 0; i < 3; ++i)
        client->send(post(server.baseURL() + "/slow", "{}"), [&](auto) { ++calls; });
    ASSERT_TRUE(server.waitForRequests(3, 5));
    auto started = std::chrono::steady_clock::now();
    client->shutdown();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 3.0);
    foundation::dispatch::runMainLoopUntil([&] { return calls == 3; }, 2);
    EXPECT_EQ(calls, 3);
    // A request after shutdown is not sent, and its completion says so.
    std::optional<long> code;
    client->send(post(server.baseURL() + "/late", "{}"), [&](foundation::Result<HttpResponse> r) { code = r.ok() ? 0 : r.error().code; });
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return code.has_value(); }, 2));
    EXPECT_EQ(*code, kURLErrorCancelled);
    EXPECT_EQ(server.requestCount(), 3u);
}
