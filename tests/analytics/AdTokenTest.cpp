/*
 * Runs the analytics client's ad-token task against a scripted server, with a fake token service,
 * clock and settings store. A full run fetches a token, reports it until the server acknowledges
 * it, posts it to the attribution endpoint and reports the record that comes back, so it leaves
 * two requests at //adtoken. Tests script the replies or preset stored keys, wait for the run,
 * then check the requests, the recorded sleeps and the keys left behind.
 */
#include <thread>

#include "AnalyticsFixture.hpp"

using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

namespace {

bool isAttributionEndpoint(const RecordedRequest& r) { return r.target == "/api/v1/"; }

}  // namespace

class AdTokenTest : public AnalyticsTest {
protected:
    void SetUp() override {
        AnalyticsTest::SetUp();
        adServices->available = true;
        // The server acknowledges every report; the attribution endpoint has a record.
        server.setHandler([this](const RecordedRequest& r) {
            // The reply functions are looked up on each request, so a test can replace them after
            // SetUp, as long as it does so before the run starts.
            if (isAttributionEndpoint(r))
                return endpointReply(r);
            if (r.target == "//adtoken")
                return adTokenReply(r);
            return ScriptedReply { 200, "{}" };
        });
    }
    std::function<ScriptedReply(const RecordedRequest&)> endpointReply = [](const RecordedRequest&) {
        return ScriptedReply { 200, "{\"campaignId\":7,\"attribution\":true}" };
    };
    std::function<ScriptedReply(const RecordedRequest&)> adTokenReply = [](const RecordedRequest&) { return ScriptedReply { 200, "ok" }; };

    std::vector<RecordedRequest> requestsTo(const std::string& target) {
        std::vector<RecordedRequest> out;
        for (auto& r : server.requests())
            if (r.target == target)
                out.push_back(r);
        return out;
    }
    // The assertion is fatal only to this helper: on a time-out the test is marked failed, but its
    // body goes on after run().
    void run(bool force = false) {
        c->startAdTokenTask(force);
        ASSERT_TRUE(c->waitForAdTokenTask(20));
    }
    std::shared_ptr<DQAnalytics> c;
};

// The token holds "/", "+" and "=", so this also shows that it travels unchanged in bodies while
// the per-token keys use the altered form "tok_en-a".
TEST_F(AdTokenTest, AcknowledgedTokenThenDeviceAttribution) {
    c = startedClient();
    c->setLaunchContextToken("ctx");
    run();
    auto reports = requestsTo("//adtoken");
    ASSERT_EQ(reports.size(), 2u);
    auto token = nlohmann::json::parse(reports[0].body);
    EXPECT_EQ(token["token"], "tok/en+a==");
    EXPECT_EQ(token["idfv"], "11111111-2222-4333-8444-555555555555");
    EXPECT_EQ(token["app_version"], "2.5");
    EXPECT_EQ(token["os_version"], "12");
    EXPECT_EQ(token["device_model"], "Desktop");
    EXPECT_EQ(token["_api_key"], "KEY123");
    EXPECT_EQ(token["launch_context_token"], "ctx");
    EXPECT_FALSE(token.contains("attribution_data"));  // no legacy details on this system

    auto endpoint = requestsTo("/api/v1/");
    ASSERT_EQ(endpoint.size(), 1u);
    EXPECT_EQ(endpoint[0].method, "POST");
    EXPECT_EQ(endpoint[0].header("Content-Type"), "text/plain");
    // The endpoint gets the bare token as its whole body, not JSON, and the API key must not reach
    // it.
    EXPECT_EQ(endpoint[0].body, "tok/en+a==");
    EXPECT_FALSE(endpoint[0].body.find("_api_key") != std::string::npos);

    auto record = nlohmann::json::parse(reports[1].body);
    EXPECT_EQ(record["token"], "tok/en+a==");
    EXPECT_EQ(record["attribution_data"], nlohmann::json({ { "campaignId", 7 }, { "attribution", true } }));
    EXPECT_EQ(record["launch_context_token"], "ctx");

    EXPECT_EQ(defaults->string("DQAdTokenLast"), "tok/en+a==");
    EXPECT_TRUE(defaults->boolean("DQAdTokenAck"));
    EXPECT_EQ(defaults->integer("DQAdTokenAttempt"), 0);
    // A completed run removes its window start and the per-token counters, so the next run begins
    // with a fresh allowance.
    EXPECT_FALSE(defaults->object("DQAdTokenWindowStart"));
    EXPECT_FALSE(defaults->object("DQAdDeviceAttempt_tok_en-a"));
    EXPECT_FALSE(defaults->object("DQAdDeviceWindowStart_tok_en-a"));
    EXPECT_FALSE(c->isAdTokenTaskRunning());
}

TEST_F(AdTokenTest, TokenKeyPart) {
    // A slash becomes an underscore, a plus becomes a hyphen and the padding is dropped, as in
    // URL-safe base64 without padding.
    EXPECT_EQ(DQAnalytics::tokenKeyPart("a/b+c=="), "a_b-c");
    EXPECT_EQ(DQAnalytics::tokenKeyPart("plain"), "plain");
}

TEST_F(AdTokenTest, SameAcknowledgedTokenSendsNothingUnlessForced) {
    // Stored as if an earlier run had been acknowledged, so without force there is nothing left to
    // send.
    defaults->setString("DQAdTokenLast", "tok/en+a==");
    defaults->setBool("DQAdTokenAck", true);
    c = startedClient();
    run();
    EXPECT_EQ(server.requestCount(), 0u);
    // Force repeats the whole sequence, attribution included, hence two reports and not one.
    run(true);
    EXPECT_EQ(requestsTo("//adtoken").size(), 2u);
    // A different token is reported again without force.
    server.clearRequests();
    adServices->token = "other";
    run();
    EXPECT_EQ(requestsTo("//adtoken").size(), 2u);
    EXPECT_EQ(defaults->string("DQAdTokenLast"), "other");
}

TEST_F(AdTokenTest, WaitsDoubleUpToTheCapAndTheRunIsAbandonedAtOneHundred) {
    adServices->alwaysFail = true;
    c = startedClient();
    run();
    auto sleeps = clock->sleeps();
    ASSERT_EQ(sleeps.size(), 100u);
    // The waits are 2 to the power i + 1: 2 seconds at first and 16384 for i = 13. The next
    // doubling, 32768, would pass the cap of 21600, so the remaining 86 waits all equal the cap.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(sleeps[i], std::ldexp(1.0, i + 1)) << i;
    for (size_t i = 14; i < sleeps.size(); ++i)
        EXPECT_EQ(sleeps[i], 21600.0) << i;
    EXPECT_EQ(loggedCount("AAAttribution.attributionToken() failed: token service down"), 100);
    EXPECT_EQ(defaults->integer("DQAdTokenAttempt"), 100);
    // 2 + 4 + ... + 16384 + 86 * 21600 seconds after the window opened.
    EXPECT_TRUE(logged("AAAttribution token fetch abandoned after 100 attempts over 1890366 seconds"));
    // Then the legacy report, which has no client here.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AdTokenTest, AttemptLimitBoundary) {
    c = startedClient();
    // One attempt short of the limit: the single scripted failure makes it 100. Its wait is
    // already at the cap, which gives the 21600 seconds in the message.
    defaults->setInteger("DQAdTokenAttempt", 99);
    adServices->failures = { true };
    run();
    EXPECT_EQ(adServices->calls, 1);
    EXPECT_TRUE(logged("AAAttribution token fetch abandoned after 100 attempts over 21600 seconds"));

    clearLog();
    adServices->calls = 0;
    // At the limit the run stops before asking for a token. The message shows the same 21600
    // seconds because the window start from the first run is still stored and the clock has not
    // moved since.
    defaults->setInteger("DQAdTokenAttempt", 100);
    run();
    EXPECT_EQ(adServices->calls, 0);
    EXPECT_EQ(loggedCount("AAAttribution token fetch abandoned after 100 attempts over 21600 seconds"), 1);
}

TEST_F(AdTokenTest, WindowOlderThanThirtyDaysIsAbandoned) {
    c = startedClient();
    // Thirty days are 2592000 seconds. One second more abandons the run before any fetch, while
    // exactly thirty days, tested below, still allows one.
    defaults->setReal("DQAdTokenWindowStart", clock->now() - 2'592'001);
    run();
    EXPECT_EQ(adServices->calls, 0);
    EXPECT_TRUE(logged("AAAttribution token fetch abandoned after 0 attempts over 2592001 seconds"));
    clearLog();
    adServices->calls = 0;
    defaults->setReal("DQAdTokenWindowStart", clock->now() - 2'592'000);
    run();
    EXPECT_EQ(adServices->calls, 1);
}

TEST_F(AdTokenTest, FailedReportsCountAsAttemptsAndResumeLater) {
    int failuresLeft = 3;
    adTokenReply = [&](const RecordedRequest&) {
        // The counter is read before it drops, so requests that see 3, 2 and 1 fail and the
        // fourth, seeing 0, is acknowledged. It is captured by reference, which works because
        // run() waits for the task.
        if (failuresLeft-- > 0)
            return ScriptedReply { 500, "no" };
        return ScriptedReply { 200, "ok" };
    };
    c = startedClient();
    run();
    auto reports = requestsTo("//adtoken");
    ASSERT_EQ(reports.size(), 5u);  // 3 failures, the acknowledged one, the record
    auto sleeps = clock->sleeps();
    ASSERT_GE(sleeps.size(), 3u);
    // Only the first three waits are compared. A failed report backs off on the same doubling
    // schedule as a failed token fetch, and the acknowledgement sets the attempt count back to 0.
    EXPECT_EQ(std::vector<double>(sleeps.begin(), sleeps.begin() + 3), (std::vector<double> { 2, 4, 8 }));
    EXPECT_EQ(loggedCount("Request to /adtoken failed with status 500"), 3);
    EXPECT_EQ(defaults->integer("DQAdTokenAttempt"), 0);
}

TEST_F(AdTokenTest, NonOKEndpointAnswersLeadToWaitsUntilARecordComes) {
    int calls = 0;
    endpointReply = [&](const RecordedRequest&) {
        ++calls;
        // Each reply misses in a different way: wrong status, a success code other than 200 with a
        // usable body, JSON that is not an object, and text that is not JSON. Only a 200 with an
        // object counts as a record.
        if (calls == 1)
            return ScriptedReply { 404, "{}" };
        if (calls == 2)
            return ScriptedReply { 201, "{\"a\":1}" };
        if (calls == 3)
            return ScriptedReply { 200, "[1,2]" };
        if (calls == 4)
            return ScriptedReply { 200, "not json" };
        return ScriptedReply { 200, "{\"a\":1}" };
    };
    c = startedClient();
    run();
    EXPECT_EQ(calls, 5);
    // Four misses give four waits, and the fifth answer needs none.
    EXPECT_EQ(clock->sleeps(), (std::vector<double> { 2, 4, 8, 16 }));
    auto reports = requestsTo("//adtoken");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(reports[1].body)["attribution_data"], nlohmann::json({ { "a", 1 } }));
    EXPECT_FALSE(defaults->object("DQAdDeviceAttempt_tok_en-a"));
}

TEST_F(AdTokenTest, DeviceAttributionGivesUpAfterADay) {
    endpointReply = [](const RecordedRequest&) { return ScriptedReply { 500, "" }; };
    c = startedClient();
    run();
    // Waits 2, 4, ... capped at 21600 until more than 86400 seconds have passed.
    double total = 0;
    for (double s : clock->sleeps())
        total += s;
    // The doubling waits reach 32766 and three capped ones bring 54366, 75966 and 97566. The day
    // is still open at 75966 and over at 97566, so the last wait is the one that crosses it.
    EXPECT_GT(total, 86'400);
    EXPECT_LE(total - clock->sleeps().back(), 86'400);
    EXPECT_FALSE(defaults->object("DQAdDeviceAttempt_tok_en-a"));
    EXPECT_FALSE(defaults->object("DQAdDeviceWindowStart_tok_en-a"));
    // Only the token itself was reported, since there was never a record to send.
    EXPECT_EQ(requestsTo("//adtoken").size(), 1u);
}

TEST_F(AdTokenTest, FailedAttributionReportIsNotRetried) {
    adTokenReply = [](const RecordedRequest& r) {
        // Tells the two reports apart by attribution_data, so the token is acknowledged and only
        // the record is refused.
        return nlohmann::json::parse(r.body).contains("attribution_data") ? ScriptedReply { 500, "" } : ScriptedReply { 200, "ok" };
    };
    c = startedClient();
    run();
    EXPECT_EQ(requestsTo("//adtoken").size(), 2u);
    EXPECT_EQ(requestsTo("/api/v1/").size(), 1u);
    // The attribution state is cleared although the record was refused, so this failure leaves no
    // retry pending.
    EXPECT_FALSE(defaults->object("DQAdDeviceAttempt_tok_en-a"));
    EXPECT_FALSE(defaults->object("DQAdDeviceWindowStart_tok_en-a"));
}

TEST_F(AdTokenTest, TrackingStatusDecidesForce) {
    tracking->available = true;
    // With the token already acknowledged, a request can come only from a forced run, which makes
    // the request count show whether force was used.
    defaults->setString("DQAdTokenLast", "tok/en+a==");
    defaults->setBool("DQAdTokenAck", true);
    c = startedClient();
    // First activation: the status is stored and the run is not forced.
    c->applicationDidBecomeActiveNotification();
    ASSERT_TRUE(c->waitForAdTokenTask(10));
    EXPECT_EQ(defaults->integer("DQAdTrackingStatus"), 0);
    EXPECT_EQ(server.requestCount(), 0u);
    // Same status: nothing sent.
    c->applicationDidBecomeActiveNotification();
    ASSERT_TRUE(c->waitForAdTokenTask(10));
    EXPECT_EQ(server.requestCount(), 0u);
    // Changed status: the token is reported again.
    tracking->current = sys::TrackingAuthorization::Authorized;
    c->applicationDidBecomeActiveNotification();
    ASSERT_TRUE(c->waitForAdTokenTask(10));
    EXPECT_EQ(defaults->integer("DQAdTrackingStatus"), 3);
    EXPECT_EQ(requestsTo("//adtoken").size(), 2u);
    // Foreground never forces.
    server.clearRequests();
    c->applicationWillEnterForegroundNotification();
    ASSERT_TRUE(c->waitForAdTokenTask(10));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AdTokenTest, ARunStartedWhileAnotherIsLiveDoesNothing) {
    // With the clock held still, the first run stays in its back-off and remains live while others
    // are started.
    clock->setAutoAdvance(false);
    adServices->alwaysFail = true;
    c = startedClient();
    c->startAdTokenTask(false);
    ASSERT_TRUE(clock->waitForSleepers(1, 5));  // the first run waits out its back-off
    c->startAdTokenTask(true);
    c->applicationWillEnterForegroundNotification();
    // A pause in real time, so that a second run, had one started, could show up in the counts
    // below.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(adServices->calls, 1);
    EXPECT_EQ(clock->sleeperCount(), 1);
    // Shutdown ends the sleeping run without counting another attempt.
    c->shutdown();
    EXPECT_FALSE(c->isAdTokenTaskRunning());
    // The one attempt is the failed fetch made before the sleep.
    EXPECT_EQ(defaults->integer("DQAdTokenAttempt"), 1);
}

TEST_F(AdTokenTest, StartRunsTheTokenTaskOnce) {
    c = makeClient();
    // Starting the client launches the token task by itself; startAdTokenTask is not called here.
    // Two token reports are one full run, next to a single installation report.
    c->initializeWithHost(server.baseURL() + "/", "K", std::string("b"), std::nullopt);
    ASSERT_TRUE(c->waitForAdTokenTask(10));
    EXPECT_EQ(requestsTo("//adtoken").size(), 2u);
    EXPECT_EQ(requestsTo("//app_installation").size(), 1u);
}
