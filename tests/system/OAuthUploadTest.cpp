// Sign-in through the loopback redirect and the resumable upload, against local fake servers;
// the test plays the browser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "foundation/Dispatch.hpp"
#include "support/LocalHttpServer.hpp"
#include "support/TestSupport.hpp"
#include "system/HttpClient.hpp"
#include "system/OAuthLoopback.hpp"
#include "system/VideoUpload.hpp"

namespace {

using testsupport::LocalHttpServer;
using testsupport::ScriptedReply;
namespace oauth = sys::oauth;

// Takes a whole URL and reads the part after the question mark, so a bare form body needs a "?"
// put in front of it.
std::map<std::string, std::string> queryOf(const std::string& url) { return sys::oauth::queryParameters(url); }

TEST(OAuthLoopback, PkceFollowsTheStandard) {
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(oauth::base64url(oauth::sha256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    auto a = oauth::makePKCE(), b = oauth::makePKCE();
    // RFC 7636 allows 43 to 128 characters for a verifier.
    EXPECT_EQ(a.verifier.size(), 64u);
    // These are the characters the standard permits in a verifier; none of them needs escaping in
    // a form body.
    EXPECT_EQ(a.verifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"), std::string::npos);
    EXPECT_NE(a.verifier, b.verifier);
    // The challenge must be derived from the verifier of the same pair, or the token endpoint
    // could not match the two.
    EXPECT_EQ(a.challenge, oauth::base64url(oauth::sha256(a.verifier)));
    EXPECT_NE(oauth::randomState(), oauth::randomState());
}

// Plays both the token endpoint and the browser. begin() starts a flow and catches the
// authorization address in opened, redirect() returns to the flow's own listener as a browser
// would, and the completion leaves its outcome in result and done. The address under /authorize is
// never fetched, only examined.
class SignInTest : public testing::Test {
protected:
    void SetUp() override {
        // The reply is built from the members at the time of each request, so a test can change
        // tokenReply or tokenStatus after SetUp.
        server.setHandler([this](const testsupport::RecordedRequest& r) {
            ScriptedReply reply;
            if (r.target == "/token") {
                reply.body = tokenReply;
                reply.status = tokenStatus;
            } else {
                reply.status = 404;
            }
            return reply;
        });
    }
    oauth::Configuration configuration() const {
        oauth::Configuration c;
        c.authorizationEndpoint = server.baseURL() + "/authorize";
        c.tokenEndpoint = server.baseURL() + "/token";
        c.clientID = "client-1.apps.example";
        c.scope = "https://scope.example/upload";
        // Longer than the 10 seconds the tests wait, so the flow's own time limit does not end a
        // sign-in they are still watching.
        c.timeoutSeconds = 20;
        return c;
    }
    // Starts a flow; the browser is this test.
    std::shared_ptr<oauth::LoopbackAuthorizationFlow> begin() {
        // The tests read opened as soon as begin() returns, so they rely on this callback having
        // run inside start.
        auto flow = oauth::LoopbackAuthorizationFlow::start(configuration(), [this](const std::string& url) { opened = url; },
                                                            [this](foundation::Result<oauth::AuthorizationState> r) {
                                                                // The result is stored before done is set, because
                                                                // the tests wait on done and then read result
                                                                // straight away.
                                                                result = std::move(r);
                                                                done = true;
                                                            });
        EXPECT_TRUE(flow.ok());
        // EXPECT_TRUE does not end the function, so a failed start gives null here and the missing
        // value is not dereferenced.
        return flow.ok() ? *flow : nullptr;
    }
    // Sends the redirect to the address the flow announced, not to server, so it never shows up in
    // the server's request count. The query must already be encoded. Returns the status of the
    // page the flow answers with, or -1 when there was no answer.
    long redirect(const std::string& query) {
        auto params = queryOf(opened);
        sys::HttpRequest request;
        request.url = params["redirect_uri"] + "?" + query;
        auto answer = sys::HttpClient::shared()->perform(request);
        return answer.ok() ? answer->status : -1;
    }

    LocalHttpServer server;
    // Both tokens contain "5ecret", so one search through the log lines covers the two of them.
    std::string tokenReply { R"({"access_token":"tok-5ecret-value","token_type":"Bearer","expires_in":3599,"refresh_token":"refresh-5ecret"})" };
    int tokenStatus { 200 };
    std::string opened;
    std::optional<foundation::Result<oauth::AuthorizationState>> result;
    bool done { false };
};

TEST_F(SignInTest, CodeIsExchangedWithTheVerifierOfTheChallenge) {
    // Capturing starts before the flow does, so the lines of the whole sign-in are searched at the
    // end.
    testsupport::LogCapture log;
    auto flow = begin();
    auto params = queryOf(opened);
    // rfind with position 0 can only match at the start, which makes it a prefix test.
    EXPECT_EQ(opened.rfind(server.baseURL() + "/authorize?", 0), 0u);
    EXPECT_EQ(params["response_type"], "code");
    EXPECT_EQ(params["client_id"], "client-1.apps.example");
    EXPECT_EQ(params["code_challenge_method"], "S256");
    EXPECT_EQ(params["redirect_uri"].rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_NE(params["redirect_uri"].find("/oauth2Callback"), std::string::npos);
    // The escaped slash checks decoding on the way in and encoding on the way out: "the%2Fcode"
    // arrives as "the/code" and has to read the same after its trip through the token form.
    EXPECT_EQ(redirect("code=the%2Fcode&state=" + oauth::formEncoded(params["state"])), 200);
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    ASSERT_TRUE(result->ok()) << result->error().message;
    EXPECT_EQ((*result)->accessToken, "tok-5ecret-value");

    auto requests = server.requests();
    // Only the token exchange reaches this server, because opening the address is simulated and
    // the redirect goes to the flow's listener.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    auto form = queryOf("?" + requests[0].body);
    EXPECT_EQ(form["grant_type"], "authorization_code");
    EXPECT_EQ(form["code"], "the/code");
    // OAuth requires the token request to repeat the redirect address used for the authorization
    // request.
    EXPECT_EQ(form["redirect_uri"], params["redirect_uri"]);
    EXPECT_EQ(form.count("client_secret"), 0u);
    // This ties the two halves together: hashing the verifier sent now must give the challenge
    // announced at the start.
    EXPECT_EQ(oauth::base64url(oauth::sha256(form["code_verifier"])), params["code_challenge"]);
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("5ecret"), std::string::npos) << line;
        EXPECT_EQ(line.find(form["code_verifier"]), std::string::npos) << line;
    }
}

TEST_F(SignInTest, ForgedOrDeclinedRedirectsEndWithoutAToken) {
    struct Case {
        const char* name;
        // A function and not a fixed string, because each flow has its own state, known only after
        // begin().
        std::function<std::string(const std::string& state)> query;
        long code;
    };
    const Case cases[] = {
        { "wrong state", [](const std::string&) { return std::string("code=abc&state=forged"); }, oauth::kInvalidState },
        { "no state", [](const std::string&) { return std::string("code=abc"); }, oauth::kInvalidState },
        { "access denied", [](const std::string& s) { return "error=access_denied&state=" + oauth::formEncoded(s); }, oauth::kUserCanceledAuthorizationFlow },
    };
    for (const auto& c : cases) {
        // The fixture's members survive from one round to the next; a done left at true would end
        // the wait at once with the previous result.
        done = false;
        result.reset();
        auto flow = begin();
        // The browser gets a page with status 200 even when the sign-in is refused; the refusal
        // shows only in the result.
        EXPECT_EQ(redirect(c.query(queryOf(opened)["state"])), 200) << c.name;
        ASSERT_TRUE(testsupport::waitFor(done, 10)) << c.name;
        ASSERT_FALSE(result->ok()) << c.name;
        EXPECT_EQ(result->error().code, c.code) << c.name;
        // The count is never cleared between rounds, so zero also holds for the rounds before.
        EXPECT_EQ(server.requestCount(), 0u) << c.name;
    }
}

TEST_F(SignInTest, OtherPathsAreNotTheRedirectAndCancelEndsSilently) {
    auto flow = begin();
    auto params = queryOf(opened);
    sys::HttpRequest favicon;
    // Cutting at the path leaves scheme, address and port, so the request reaches the same
    // listener on a path that is not the redirect.
    favicon.url = params["redirect_uri"].substr(0, params["redirect_uri"].find("/oauth2Callback")) + "/favicon.ico";
    auto answer = sys::HttpClient::shared()->perform(favicon);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->status, 404);
    // The condition is never true, so the main loop runs for the full 0.2 seconds and a completion
    // sent by mistake would arrive.
    foundation::dispatch::runMainLoopUntil([] { return false; }, 0.2);
    EXPECT_FALSE(done);
    flow->cancel();
    // Cancelling does run the completion, with the same code as a declined sign-in.
    ASSERT_TRUE(testsupport::waitFor(done, 5));
    EXPECT_EQ(result->error().code, oauth::kUserCanceledAuthorizationFlow);
}

TEST_F(SignInTest, NoRedirectInTimeEndsAsCancelled) {
    auto c = configuration();
    // Short enough to expire well inside the 5 second wait. begin() always uses the fixture's 20
    // seconds, so this test starts its flow directly.
    c.timeoutSeconds = 0.3;
    auto flow = oauth::LoopbackAuthorizationFlow::start(c, [](const std::string&) {}, [this](foundation::Result<oauth::AuthorizationState> r) {
        result = std::move(r);
        done = true;
    });
    ASSERT_TRUE(flow.ok());
    ASSERT_TRUE(testsupport::waitFor(done, 5));
    EXPECT_EQ(result->error().code, oauth::kUserCanceledAuthorizationFlow);
}

// ---- Upload ----

class UploadTest : public testing::Test {
protected:
    // Each test gets a fresh movie file in its own directory. The content is filler, since the
    // checks look at its size and name and not at the video.
    void SetUp() override {
        movie = dir.file("export_1080_30_12.mov");
        std::ofstream(movie, std::ios::binary) << std::string(kBytes, 'm');
    }
    sys::videoupload::UploadRequest request() const {
        sys::videoupload::UploadRequest r;
        // No query here: the upload adds its own parameters when it announces the file.
        r.uploadURL = server.baseURL() + "/upload/videos";
        r.accessToken = "tok-5ecret";
        r.filePath = movie;
        r.resource.title = "Holiday";
        r.resource.privacyStatus = "unlisted";
        r.resource.tags = { "Montaro" };
        return r;
    }
    void run(sys::videoupload::UploadRequest r) {
        // The request is moved into the upload. Inside the completion, r is the result and hides
        // the request of the same name. The returned handle is kept so that a test can cancel.
        cancel = sys::videoupload::upload(std::move(r), [this](int64_t s, int64_t t) { progress.emplace_back(s, t); },
                                          [this](foundation::Result<std::string> r) {
                                              result = std::move(r);
                                              done = true;
                                          });
    }
    // 3 << 20 is 3,145,728 bytes, the number expected in the announced length, the received body
    // and the last progress report.
    static constexpr size_t kBytes = 3u << 20;
    testsupport::TempDir dir;
    std::string movie;
    LocalHttpServer server;
    std::vector<std::pair<int64_t, int64_t>> progress;
    std::optional<foundation::Result<std::string>> result;
    bool done { false };
    sys::CancellationPtr cancel;
};

TEST_F(UploadTest, AnnouncesThenStreamsTheFile) {
    // The POST is answered with a session address on this same server, because an address of
    // another origin would be refused before the PUT. The PUT is answered with the id.
    server.setHandler([this](const testsupport::RecordedRequest& r) {
        ScriptedReply reply;
        if (r.method == "POST")
            reply.headers = { { "Location", server.baseURL() + "/upload/videos?upload_id=s1" } };
        else
            reply.body = R"({"id":"v1"})";
        return reply;
    });
    run(request());
    ASSERT_TRUE(testsupport::waitFor(done, 20));
    ASSERT_TRUE(result->ok()) << result->error().message;
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/upload/videos?uploadType=resumable&part=snippet,status");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-5ecret");
    EXPECT_EQ(requests[0].header("X-Upload-Content-Type"), "video/quicktime");
    EXPECT_EQ(requests[0].header("X-Upload-Content-Length"), std::to_string(kBytes));
    // Comparing parsed documents ignores spacing and the order of keys.
    EXPECT_EQ(nlohmann::json::parse(requests[0].body),
              nlohmann::json::parse(R"({"snippet":{"title":"Holiday","tags":["Montaro"]},"status":{"privacyStatus":"unlisted"}})"));
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].target, "/upload/videos?upload_id=s1");
    EXPECT_EQ(requests[1].body.size(), kBytes);
    ASSERT_FALSE(progress.empty());
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i].first, progress[i - 1].first);
    EXPECT_EQ(progress.back().first, int64_t(kBytes));
    EXPECT_EQ(progress.back().second, int64_t(kBytes));
}

TEST_F(UploadTest, RefusalsAndFailures) {
    struct Case {
        const char* name;
        std::function<ScriptedReply(const testsupport::RecordedRequest&)> handler;
        // One means that the upload stopped after the announcement and sent no file data; two
        // means that the PUT went out as well and was not repeated.
        size_t requests;
    };
    auto located = [this](const std::string& location) {
        // The address is captured by value, because the parameter is gone by the time the server
        // calls the handler. The POST succeeds and the PUT gets a 500, so a refused address shows
        // as a single request.
        return [location](const testsupport::RecordedRequest& r) {
            ScriptedReply reply;
            if (r.method == "POST")
                reply.headers = { { "Location", location } };
            else
                reply.status = 500;
            return reply;
        };
    };
    const Case cases[] = {
        { "session on another host", located("https://elsewhere.example/upload?upload_id=1"), 1 },
        { "session on plain http of another port", located("http://127.0.0.1:1/upload?upload_id=1"), 1 },
        { "init refused", [](const testsupport::RecordedRequest&) { ScriptedReply r; r.status = 401; return r; }, 1 },
        { "redirect on init", [](const testsupport::RecordedRequest&) { ScriptedReply r; r.status = 302; r.headers = { { "Location", "https://elsewhere.example/" } }; return r; }, 1 },
        { "upload fails", located(server.baseURL() + "/upload/videos?upload_id=2"), 2 },
    };
    for (const auto& c : cases) {
        // Clearing the requests makes the count belong to this case alone. done needs resetting
        // too, while the old result is overwritten before done is set again.
        server.clearRequests();
        server.setHandler(c.handler);
        done = false;
        run(request());
        ASSERT_TRUE(testsupport::waitFor(done, 20)) << c.name;
        EXPECT_FALSE(result->ok()) << c.name;
        EXPECT_EQ(server.requestCount(), c.requests) << c.name;
    }
}

TEST_F(UploadTest, CancelMidUploadEndsWithoutCompletion) {
    server.setHandler([this](const testsupport::RecordedRequest& r) {
        ScriptedReply reply;
        if (r.method == "POST") {
            reply.headers = { { "Location", server.baseURL() + "/upload/videos?upload_id=s1" } };
        } else {
            // Only the PUT is held back, for five seconds, so the upload is still open when the
            // test cancels it.
            reply.delaySeconds = 5;
        }
        return reply;
    });
    run(request());
    // The second request is the PUT, so the cancel strikes the upload itself and not the
    // announcement.
    ASSERT_TRUE(server.waitForRequests(2, 10));
    cancel->cancel();
    foundation::dispatch::runMainLoopUntil([] { return false; }, 0.5);
    // Unlike the sign-in flow, a cancelled upload must not run its completion; the half second
    // above gives a stray one time to arrive.
    EXPECT_FALSE(done);
    server.stopDelays();
}

TEST(VideoUpload, MimeTypesAndSessionAddresses) {
    // The second argument is the fallback for an unknown extension, as "a.bin" shows; a known
    // extension wins over it in either letter case.
    EXPECT_EQ(sys::videoupload::MIMETypeForFilename("export.mov", "video/mp4"), "video/quicktime");
    EXPECT_EQ(sys::videoupload::MIMETypeForFilename("CLIP.MOV", "video/mp4"), "video/quicktime");
    EXPECT_EQ(sys::videoupload::MIMETypeForFilename("a.mp4", "x"), "video/mp4");
    EXPECT_EQ(sys::videoupload::MIMETypeForFilename("a.bin", "video/mp4"), "video/mp4");
    struct Case {
        const char* session;
        const char* upload;
        bool allowed;
    };
    // A session address must share scheme, host and port with the upload address. An explicit 443
    // equals the default of https, the host has to match as a whole and not as a prefix, and user
    // information or an empty address is refused. Plain http passes only where the upload address
    // has that same http origin.
    const Case cases[] = {
        { "https://up.example/v?id=1", "https://up.example/videos", true },
        { "https://up.example:443/v", "https://up.example/videos", true },
        { "https://other.example/v", "https://up.example/videos", false },
        { "https://up.example.evil/v", "https://up.example/videos", false },
        { "https://user@up.example/v", "https://up.example/videos", false },
        { "http://up.example/v", "https://up.example/videos", false },
        { "http://127.0.0.1:8080/v", "http://127.0.0.1:8080/videos", true },
        { "", "https://up.example/videos", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sys::videoupload::isAllowedSessionURL(c.session, c.upload), c.allowed) << c.session;
}

}  // namespace
