/*
 * Drives the client's request path against a scripted local server, from the caller's JSON body
 * and the common fields that are merged in, through the POST, to the reply text or nullopt. Each
 * test scripts the replies, makes the call, then reads the recorded requests and the captured log
 * lines. Event tracking sits on the same path: a name is normalised into a path and its parameters
 * become the body. Most tests need a started client, since an unstarted one has no base URL and
 * sends nothing.
 */
#include "AnalyticsFixture.hpp"

#include "foundation/Dispatch.hpp"
#include "foundation/Utf8.hpp"

using testsupport::ScriptedReply;

TEST_F(AnalyticsTest, ClientWithoutFieldsDropsCallersCommonFields) {
    auto c = makeClient();
    // Queued although no request may arrive: if one did, the call would return "ok" and the test
    // would fail.
    server.enqueue({ 200, "ok" });
    c->setLaunchContextToken("ctx");
    auto reply = c->postAnalyticsRequest("/x", "POST", nlohmann::json { { "_api_key", "mine" }, { "anon_id", "a" }, { "bundle_id", "b" }, { "v", 1 } });
    // No base URL yet: the bare path is no URL.
    EXPECT_FALSE(reply);
    EXPECT_TRUE(logged("/x is invalid"));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AnalyticsTest, StartedClientAddsCommonFieldsAndOverridesCallers) {
    auto c = startedClient();
    server.enqueue({ 200, "done" });
    auto reply = c->postAnalyticsRequest("/thing", "POST", nlohmann::json { { "_api_key", "mine" }, { "value", 3 } });
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "done");
    auto r = server.requests().at(0);
    EXPECT_EQ(r.method, "POST");
    // The base URL ends in a slash and the path begins with one; the two are joined as they are,
    // which gives the double slash.
    EXPECT_EQ(r.target, "//thing");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    auto b = body(0);
    // The common fields are written over the caller's, so "mine" is lost, while "value", which has
    // no common counterpart, passes through.
    EXPECT_EQ(b["_api_key"], "KEY123");
    EXPECT_EQ(b["bundle_id"], "com.dunmore.montaro");
    EXPECT_EQ(b["anon_id"], c->deviceUUID().value());
    EXPECT_EQ(b["value"], 3);
    // With no token set the field is left out, not sent as null or as an empty text.
    EXPECT_FALSE(b.contains("launch_context_token"));
}

TEST_F(AnalyticsTest, NoBodySendsNothing) {
    auto c = startedClient();
    // std::nullopt means that there is no body at all. That differs from a JSON null, which is a
    // body of the wrong type and is covered by the next test.
    EXPECT_FALSE(c->postAnalyticsRequest("/thing", "POST", std::nullopt));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AnalyticsTest, BodyThatIsNoObjectIsRefused) {
    auto c = startedClient();
    // A working default reply makes a request that slips through return "{}", so EXPECT_FALSE
    // would catch it as well as the request count.
    server.setDefaultReply({ 200, "{}" });
    for (const auto& bodyValue : { nlohmann::json::array({ 1 }), nlohmann::json("text"), nlohmann::json(nullptr), nlohmann::json(3) }) {
        clearLog();
        EXPECT_FALSE(c->postAnalyticsRequest("/thing", "POST", bodyValue)) << bodyValue.dump();
        EXPECT_TRUE(logged("Request to /thing not sent: its body is not a JSON object")) << bodyValue.dump();
    }
    // Event parameters become the request body, so the same rule stops an event whose parameters
    // are an array.
    EXPECT_FALSE(c->trackEventAndWait("Some Event", nlohmann::json::array()));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AnalyticsTest, LaunchContextTokenOnlyOnInstallationAndAdToken) {
    auto c = startedClient();
    c->setLaunchContextToken("  ctx-42\n");
    server.setDefaultReply({ 200, "{}" });
    // The order of the paths matters, because body(0) to body(4) below are looked up by position.
    // The second path shows that a query string does not hide the match.
    for (const char* path : { "/app_installation", "/app_installation/?version=7", "/adtoken", "/onboarding_step", "/adtokens_other" })
        c->postAnalyticsRequest(path, "POST", nlohmann::json::object());
    ASSERT_EQ(server.requestCount(), 5u);
    EXPECT_EQ(body(0)["launch_context_token"], "ctx-42");
    EXPECT_EQ(body(1)["launch_context_token"], "ctx-42");
    EXPECT_EQ(body(2)["launch_context_token"], "ctx-42");
    EXPECT_FALSE(body(3).contains("launch_context_token"));
    // The rule is a prefix match, as written: "/adtokens_other" begins with "/adtoken".
    EXPECT_EQ(body(4)["launch_context_token"], "ctx-42");
    EXPECT_EQ(server.requests()[2].target, "//adtoken");
}

// The limit of 256 applies after trimming: the first token is 260 characters long with its white
// space and is still kept.
TEST_F(AnalyticsTest, LaunchContextTokenLimits) {
    auto c = makeClient();
    std::string ok(256, 'a');
    c->setLaunchContextToken(" \t" + ok + "\r\n");
    EXPECT_EQ(c->launchContextToken(), ok);
    // A token that is too long is refused and also clears the one stored before, so no stale token
    // remains.
    c->setLaunchContextToken(std::string(257, 'a'));
    EXPECT_FALSE(c->launchContextToken());
    // Set again before each of the next two calls, so that an empty result proves a clearing and
    // not just a token that was already missing.
    c->setLaunchContextToken("abc");
    c->setLaunchContextToken(" \n\t ");
    EXPECT_FALSE(c->launchContextToken());
    c->setLaunchContextToken("abc");
    c->setLaunchContextToken(std::nullopt);
    EXPECT_FALSE(c->launchContextToken());
}

TEST_F(AnalyticsTest, LaunchContextTokenTrimsUnicodeWhiteSpaceByCodePoint) {
    auto c = makeClient();
    const char32_t whiteSpace[] = { 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2001, 0x2002,
                                    0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029,
                                    0x202F, 0x205F, 0x3000 };
    for (char32_t point : whiteSpace) {
        std::string space = foundation::utf8::encode(point);
        // White space inside the token stays, and the doubled one at the end shows that trimming
        // goes on past the first code point.
        c->setLaunchContextToken(space + "tok" + space + "en" + space + space);
        EXPECT_EQ(c->launchContextToken(), "tok" + space + "en") << std::hex << static_cast<unsigned>(point);
    }
    struct Kept {
        std::string token;
        std::string stored;
    };
    // Trimming byte by byte would damage these. U+0085 is white space, yet in UTF-8 it takes two
    // bytes, so the single byte 0x85 must stay. Likewise E2 80 is just the beginning of sequences
    // such as U+2028.
    for (const auto& k : std::vector<Kept> {
             { "\x85tok\x85", "\x85tok\x85" },                    // a lone byte is no code point
             { "\u200Btok\uFEFF", "\u200Btok\uFEFF" },            // zero-width space and BOM are not white space
             { " \xE2\x80tok", "\xE2\x80tok" },                   // a cut sequence is text
         }) {
        c->setLaunchContextToken(k.token);
        EXPECT_EQ(c->launchContextToken(), k.stored);
    }
    // Each of these two spaces takes three bytes in UTF-8, so the input has 262 bytes and fits the
    // limit once it is trimmed.
    c->setLaunchContextToken(foundation::utf8::encode(0x3000) + std::string(256, 'a') + foundation::utf8::encode(0x1680));
    EXPECT_EQ(c->launchContextToken(), std::string(256, 'a'));
}

TEST_F(AnalyticsTest, ResponseHandlingByStatus) {
    auto c = startedClient();
    // An empty line means that the log must stay completely empty, not that the text is unchecked.
    struct Case {
        ScriptedReply reply;
        std::optional<std::string> expected;
        std::string line;
    };
    // The connection breaks off in the middle of the body, so the partial JSON must not come back
    // as a reply, whatever its status says.
    ScriptedReply dropped { 200, "{\"a\":" };
    dropped.dropConnection = true;
    ScriptedReply silent { 200, "late", "text/plain", {}, 30 };
    // Statuses 200 to 299 return the body, an empty one included, and 300 already counts as a
    // failure. A body that is not valid UTF-8 gives nullopt plus a log line. Its length is passed
    // explicitly because the text contains a zero byte. Whether the text is JSON is not checked at
    // this level.
    std::vector<Case> cases = {
        { { 200, "{\"config\":1}" }, "{\"config\":1}", "" },
        { { 204, "" }, "", "" },
        { { 299, "edge" }, "edge", "" },
        { { 300, "multiple" }, std::nullopt, "Request to /r failed with status 300" },
        { { 404, "missing" }, std::nullopt, "Request to /r failed with status 404" },
        { { 503, "busy" }, std::nullopt, "Request to /r failed with status 503" },
        { { 200, std::string("\xff\xfe\x00", 3) }, std::nullopt, "Failed to convert 3 bytes to string" },
        { { 200, "not json at all" }, "not json at all", "" },
        { dropped, std::nullopt, "" },
    };
    for (auto& k : cases) {
        // Cleared for each row, because the whole log is compared and not searched.
        clearLog();
        server.enqueue(k.reply);
        auto got = c->postAnalyticsRequest("/r", "POST", nlohmann::json::object());
        EXPECT_EQ(got, k.expected) << k.reply.status << " " << k.line;
        if (k.line.empty()) {
            EXPECT_TRUE(lines().empty()) << lines().front();
        }
        else
            EXPECT_EQ(lines(), std::vector<std::string> { k.line });
    }
    // A silent server ends in the (shortened) time-out, quietly.
    http->setTimeoutLimit(0.3);
    clearLog();
    // Kept out of the table because it needs the short limit, which is set after the loop so that
    // the other rows run without it.
    server.enqueue(silent);
    EXPECT_FALSE(c->postAnalyticsRequest("/r", "POST", nlohmann::json::object()));
    EXPECT_TRUE(lines().empty());
}

TEST_F(AnalyticsTest, RedirectIsAFailureAndIsNotFollowed) {
    auto c = startedClient();
    server.enqueue({ 302, "", "text/plain", { { "Location", "https://elsewhere.example/steal" } } });
    EXPECT_FALSE(c->postAnalyticsRequest("/r", "POST", nlohmann::json::object()));
    // Following the redirect would put the outcome at the other address in place of the 302. This
    // log line shows that the 302 was taken as the final answer.
    EXPECT_TRUE(logged("Request to /r failed with status 302"));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(AnalyticsTest, EventNamesAreNormalised) {
    struct Case {
        const char* name;
        std::optional<std::string> path;
    };
    // Letters become lower case, each run of other characters shrinks to one underscore, hyphens
    // stay, and underscores at the ends are cut. In "a/../../b?c=d" the whole "/../../" is one
    // run, which gives "a_b_c_d", so a name can add neither path segments nor a query. The two
    // bytes of an accented letter join the run around them. A name with nothing left gives
    // nullopt.
    const Case cases[] = {
        { "Onboarding Step!", "onboarding_step" },
        { "__Hello--World__", "hello--world" },
        { "****", std::nullopt },
        { "", std::nullopt },
        { "a/../../b?c=d", "a_b_c_d" },
        { "Caf\xc3\xa9 Ol\xc3\xa9", "caf_ol" },
        { "  x  ", "x" },
    };
    for (auto& k : cases)
        EXPECT_EQ(DQAnalytics::normalizedEventName(k.name), k.path) << k.name;

    auto c = startedClient();
    server.setDefaultReply({ 200, "ok" });
    EXPECT_EQ(c->trackEventAndWait("Onboarding Step!", nlohmann::json { { "step", "a" } }), "ok");
    EXPECT_FALSE(c->trackEventAndWait("****", nlohmann::json::object()));
    // The second event had no usable name and ended before the network, hence one request for two
    // calls.
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].target, "//onboarding_step");
    EXPECT_EQ(body(0)["step"], "a");
}

TEST_F(AnalyticsTest, EventsBeforeStartSendNothing) {
    auto c = makeClient();
    // The outer optional tells whether the completion has run, the inner one is the reply it
    // received. Both are needed, because an event that fails must still complete, with nullopt.
    std::optional<std::optional<std::string>> result;
    c->trackEvent("opened", nlohmann::json::object(), [&](std::optional<std::string> r) { result = r; });
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return result.has_value(); }, 5));
    EXPECT_FALSE(*result);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AnalyticsTest, TrackEventCompletesOnTheMainQueue) {
    auto c = startedClient();
    server.enqueue({ 200, "thanks" });
    std::optional<std::string> result;
    bool onMain = false;
    c->trackEvent("Share Done", nlohmann::json { { "n", 2 } }, [&](std::optional<std::string> r) {
        // Noted before result is set, as the wait below ends as soon as result has a value.
        onMain = foundation::dispatch::isMainThread();
        result = r;
    });
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return result.has_value(); }, 5));
    EXPECT_EQ(*result, "thanks");
    EXPECT_TRUE(onMain);
    EXPECT_EQ(server.requests().at(0).target, "//share_done");
}

TEST_F(AnalyticsTest, InvalidBaseURLIsReported) {
    auto c = makeClient();
    c->initializeWithHost("not a url ", "KEY", std::string("b"), std::nullopt);
    // The base is used exactly as given, so its trailing space shows up in the middle of the
    // logged address.
    EXPECT_TRUE(logged("not a url /app_installation is invalid"));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AnalyticsTest, LogsCarryNoKeysTokensOrBodies) {
    auto c = makeClient();
    c->setLaunchContextToken("CTX-SECRET");
    // A failing status leads through the branch that writes to the log, the one where a body or
    // key could leak.
    server.setDefaultReply({ 500, "BODY-SECRET" });
    c->initializeWithHost(server.baseURL() + "/", "KEY-SECRET", std::string("b"), std::string("7"));
    c->trackEventAndWait("evt", nlohmann::json { { "p", "PARAM-SECRET" } });
    c->shutdown();
    for (auto& line : lines())
        for (const char* secret : { "KEY-SECRET", "CTX-SECRET", "BODY-SECRET", "PARAM-SECRET" })
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    // Proves that the loop above had lines to look at. The configuration version may appear, as it
    // is part of the path.
    EXPECT_TRUE(logged("Request to /app_installation/?version=7 failed with status 500"));
}
