/*
 * Exercises the older attribution path, in which ADClient details are fetched, posted to the
 * adtoken target and posted again after growing waits until the server accepts them. The
 * acknowledgement and the attempt count live in defaults; the first decides whether an unforced
 * run posts, the second how long it waits. Runs come from a start or startAdTokenTask in the
 * background, while a direct call of reportLegacyAttribution returns when its loop has ended. The
 * fake clock records the waits, and the server's request list shows what was sent.
 */
#include <thread>

#include "AnalyticsFixture.hpp"

using testsupport::RecordedRequest;
using testsupport::ScriptedReply;

namespace {
const char* kClassLine = "ADClient class not available; skipping ADClient attribution.";
}

TEST_F(AnalyticsTest, WithoutTheClassTheLineIsPrintedOncePerProcess) {
    auto c = startedClient();  // its start's run already looked the class up
    auto fresh = makeClient();
    fresh->initializeWithHost(server.baseURL() + "/", "K", std::string("b"), std::nullopt);
    ASSERT_TRUE(fresh->waitForAdTokenTask(10));
    // startedClient cleared the log, so this one line was printed by fresh itself, although
    // another client had already looked the class up. The second run of fresh adds no further
    // line.
    EXPECT_EQ(loggedCount(kClassLine), 1);
    fresh->startAdTokenTask(false);
    ASSERT_TRUE(fresh->waitForAdTokenTask(10));
    EXPECT_EQ(loggedCount(kClassLine), 1);
    for (auto& r : server.requests())
        EXPECT_NE(r.target, "//adtoken");
}

TEST_F(AnalyticsTest, LegacyDetailsAreReportedUntilAcknowledged) {
    legacyClass->available = true;
    int failures = 2;
    server.setHandler([&](const RecordedRequest& r) {
        // The target is tested first, so the installation report does not use up a failure.
        if (r.target == "//adtoken" && failures-- > 0)
            return ScriptedReply { 502, "" };
        return ScriptedReply { 200, "{}" };
    });
    auto c = startedClient();  // its own run reported the details already
    // The start's run has used up the failures. Set to 2 again, the posts see 2, 1 and 0 and get
    // 502, 502 and 200, which makes the three requests expected below.
    failures = 2;
    server.clearRequests();
    legacyClass->client->requests = 0;
    // Without the acknowledgement and the count, the next call acts as if nothing had been
    // reported yet.
    defaults->removeObject("DQAdTokenLegacyAck");
    defaults->removeObject("DQAdTokenLegacyAttempt");
    // The start's run also waited between its posts; only the sleeps after this point belong to
    // the direct call.
    auto before = clock->sleeps().size();
    c->reportLegacyAttribution(false, "DQAdTokenLegacyAck", "DQAdTokenLegacyAttempt", 86'400, sys::Cancellation());
    ASSERT_EQ(server.requestCount(), 3u);
    auto b = body(2);
    EXPECT_EQ(b["attribution_data"], nlohmann::json({ { "Version3.1", { { "iad-attribution", "true" } } } }));
    EXPECT_EQ(b["idfv"], "11111111-2222-4333-8444-555555555555");
    EXPECT_EQ(b["app_version"], "2.5");
    EXPECT_EQ(b["os_version"], "12");
    EXPECT_EQ(b["device_model"], "Desktop");
    EXPECT_FALSE(b.contains("token"));
    EXPECT_TRUE(defaults->boolean("DQAdTokenLegacyAck"));
    // Success sets the count back, so a later forced run begins with short waits again.
    EXPECT_EQ(defaults->integer("DQAdTokenLegacyAttempt"), 0);
    auto sleeps = clock->sleeps();
    // The wait doubles with each failed post: 2 after the first, 4 after the second, both far
    // below the cap of 86'400.
    EXPECT_EQ(std::vector<double>(sleeps.begin() + before, sleeps.end()), (std::vector<double> { 2, 4 }));
    // Details are fetched once per process (the start's run fetched them).
    EXPECT_EQ(legacyClass->client->requests, 0);

    // Acknowledged: no post without force; a forced run posts again.
    server.clearRequests();
    c->reportLegacyAttribution(false, "DQAdTokenLegacyAck", "DQAdTokenLegacyAttempt", 86'400, sys::Cancellation());
    EXPECT_EQ(server.requestCount(), 0u);
    c->reportLegacyAttribution(true, "DQAdTokenLegacyAck", "DQAdTokenLegacyAttempt", 86'400, sys::Cancellation());
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(AnalyticsTest, LegacyWaitsStartAtTheCapOnceTheCountIsHigh) {
    legacyClass->available = true;
    int failures = 1;
    // Here a request to any target uses up a failure, so the 500 goes to the installation report.
    // The count is set again below, once the start's run is over, so that the direct call's first
    // post fails and its second succeeds.
    server.setHandler([&](const RecordedRequest&) { return failures-- > 0 ? ScriptedReply { 500, "" } : ScriptedReply { 200, "{}" }; });
    auto c = makeClient();
    c->initializeWithHost(server.baseURL() + "/", "K", std::string("b"), std::nullopt);
    c->waitForAdTokenTask(10);
    defaults->setBool("DQAdTokenLegacyAck", false);
    // Doubling this often would give more than a million seconds, so the first wait is already the
    // cap passed in, 21'600.
    defaults->setInteger("DQAdTokenLegacyAttempt", 20);
    failures = 1;
    auto before = clock->sleeps().size();
    c->reportLegacyAttribution(false, "DQAdTokenLegacyAck", "DQAdTokenLegacyAttempt", 21'600, sys::Cancellation());
    auto sleeps = clock->sleeps();
    ASSERT_EQ(sleeps.size(), before + 1);
    EXPECT_EQ(sleeps.back(), 21'600);
}

TEST_F(AnalyticsTest, LegacyReportIsPartOfTheTokenRunOnSystemsWithoutTokens) {
    legacyClass->available = true;
    server.setDefaultReply({ 200, "{}" });
    auto c = makeClient();
    c->initializeWithHost(server.baseURL() + "/", "K", std::string("b"), std::nullopt);
    ASSERT_TRUE(c->waitForAdTokenTask(10));
    // The installation report comes first and the attribution post second, which is why index 1 is
    // read below.
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(server.requests()[1].target, "//adtoken");
    EXPECT_TRUE(body(1).contains("attribution_data"));
    EXPECT_TRUE(defaults->boolean("DQAdTokenLegacyAck"));
}

TEST_F(AnalyticsTest, TokenReportCarriesLegacyDetailsWhenThereAreAny) {
    legacyClass->available = true;
    adServices->available = true;
    server.setDefaultReply({ 200, "{}" });
    auto c = startedClient();
    c->startAdTokenTask(false);
    ASSERT_TRUE(c->waitForAdTokenTask(10));
    ASSERT_GE(server.requestCount(), 1u);
    // The token travels as a JSON string, so its slash, plus and equals signs arrive unescaped.
    EXPECT_EQ(body(0)["token"], "tok/en+a==");
    EXPECT_EQ(body(0)["attribution_data"], nlohmann::json({ { "Version3.1", { { "iad-attribution", "true" } } } }));
}

TEST_F(AnalyticsTest, LegacyClientFailuresArePrinted) {
    legacyClass->available = true;
    auto c = makeClient();
    legacyClass->client->answers = false;
    EXPECT_FALSE(c->fetchADClientAttribution());
    EXPECT_TRUE(logged("ADClient.sharedClient missing requestAttributionDetails: selector; skipping ADClient attribution."));
    legacyClass->client->answers = true;
    legacyClass->client->error = foundation::Error("ADClientErrorDomain", 2, "limited ad tracking");
    // The error is only printed; it does not discard details that came with it.
    EXPECT_TRUE(c->fetchADClientAttribution());  // the delivered details come back all the same
    EXPECT_TRUE(logged("ADClient.requestAttributionDetails failed: limited ad tracking"));
    // The call before this one delivered details, yet the next returns none:
    // fetchADClientAttribution asks the class each time and does not hand out an earlier result. A
    // null client gives the same line as one without the selector, hence the cleared log.
    legacyClass->client = nullptr;
    clearLog();
    EXPECT_FALSE(c->fetchADClientAttribution());
    EXPECT_TRUE(logged("ADClient.sharedClient missing requestAttributionDetails: selector; skipping ADClient attribution."));
}

TEST_F(AnalyticsTest, CancellingStopsTheLegacyLoopBeforeItsNextPost) {
    legacyClass->available = true;
    // Keeps the run inside its first wait, so the shutdown below has a sleeping run to end.
    clock->setAutoAdvance(false);
    server.setDefaultReply({ 500, "" });
    auto c = makeClient();
    c->initializeWithHost(server.baseURL() + "/", "K", std::string("b"), std::nullopt);
    ASSERT_TRUE(clock->waitForSleepers(1, 5));  // the run waits after its first failed post
    EXPECT_EQ(server.requestCount(), 2u);
    c->shutdown();
    EXPECT_EQ(server.requestCount(), 2u);
    // The count is stored before the wait, so a run cut short still leaves its failed attempt on
    // record for the next one.
    EXPECT_EQ(defaults->integer("DQAdTokenLegacyAttempt"), 1);
    EXPECT_FALSE(c->isAdTokenTaskRunning());
}

TEST_F(AnalyticsTest, DetailsThatNeverComeHoldTheRunOnlyUntilShutdown) {
    legacyClass->available = true;
    legacyClass->client->replies = false;
    server.setDefaultReply({ 200, "{}" });
    auto c = makeClient();
    c->initializeWithHost(server.baseURL() + "/", "K", std::string("b"), std::nullopt);
    // Real time, as the run is held by the missing reply and not by the fake clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(c->isAdTokenTaskRunning());
    c->shutdown();
    EXPECT_FALSE(c->isAdTokenTaskRunning());
    // Only the installation report went out; the run posts nothing without details.
    EXPECT_EQ(server.requestCount(), 1u);
}
