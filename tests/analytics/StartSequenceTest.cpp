/*
 * Checks the start of the client: it gathers device and app facts into a body, posts that to
 * /app_installation, and stores the reply as the app configuration if it parses as JSON. The entry
 * points share this sequence and differ in waiting: initialize waits for a bounded time,
 * initializeWithHost until the start is done, and startPassive and the async forms report through
 * a completion. Tests prepare the shared environment, info values, preferences and fake clock
 * before they create a client, and often switch off the clock's automatic advance so that a wait
 * lasts until the start finishes.
 */
#include <thread>

#include "AnalyticsFixture.hpp"
#include "foundation/Dispatch.hpp"
#include "support/TestSupport.hpp"

using testsupport::ScriptedReply;

TEST_F(AnalyticsTest, StartPassiveReportsTheInstallationAndStoresTheReply) {
    // Any path that does not begin with //app_installation gets a 404, so the stored configuration
    // can only come from the installation report.
    server.setHandler([](const testsupport::RecordedRequest& r) {
        return r.target.rfind("//app_installation", 0) == 0 ? ScriptedReply { 200, "{\"dynamicContent\":{}}" } : ScriptedReply { 404, "" };
    });
    auto c = makeClient();
    bool done = false;
    bool onMain = false;
    c->startPassive([&] {
        done = true;
        onMain = foundation::dispatch::isMainThread();
    });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    EXPECT_TRUE(onMain);
    // More requests may follow the report, so the test asks for at least one and examines the
    // first.
    ASSERT_GE(server.requestCount(), 1u);
    auto r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "//app_installation");
    auto b = body(0);
    nlohmann::json expected = {
        { "currency", "EUR" },
        { "locale", "de" },
        { "country", "DE" },
        { "idfv", "11111111-2222-4333-8444-555555555555" },
        { "app_version", "2.5" },
        { "os_version", "12" },
        { "device_model", "Desktop" },
        { "_api_key", "Qm1uNsUa4YbDfTf7Hy" },
        { "bundle_id", "com.dunmore.montaro" },
        { "anon_id", c->deviceUUID().value() },
    };
    // Compares the whole object, so an additional field, such as a token that was not set, fails
    // the test just like a missing one.
    EXPECT_EQ(b, expected);
    EXPECT_EQ(environment.appConfiguration->configuration(), "{\"dynamicContent\":{}}");
    EXPECT_TRUE(logged("Path /app_installation Length 21"));
    EXPECT_EQ(defaults->integer(NumberLaunches::key), 1);
    EXPECT_EQ(c->baseURL(), server.baseURL() + "/");
}

// With the placeholder host each form of start must still return or call its completion, but
// leaves no trace: no request, no API key, no launch counted.
TEST_F(AnalyticsTest, NoStartWhileTheHostIsThePlaceholder) {
    environment.defaultHost = DQAnalytics::kPlaceholderHost;
    server.setDefaultReply({ 200, "{}" });
    auto c = makeClient();
    bool done = false;
    c->startPassive([&] { done = true; });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    EXPECT_FALSE(c->initialize());
    bool asyncDone = false;
    c->initializeAsync([&] { asyncDone = true; });
    ASSERT_TRUE(testsupport::waitFor(asyncDone, 10));
    EXPECT_FALSE(c->initializeWithHost(DQAnalytics::kPlaceholderHost, "KEY", std::nullopt, std::nullopt));
    EXPECT_FALSE(c->trackEventAndWait("after start", nlohmann::json::object()));

    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(c->apiKey());
    EXPECT_FALSE(defaults->integer(NumberLaunches::key));
    // Four starts were attempted, yet the whole log holds one line, so the notice is not repeated
    // for each attempt.
    EXPECT_EQ(lines(), std::vector<std::string> { "Analytics start skipped: no analytics host is configured (setting \"analytics.host\")" });
}

TEST_F(AnalyticsTest, ConfigurationVersionGoesIntoTheQueryOnlyWhenSafe) {
    struct Case {
        const char* version;
        const char* target;
    };
    // A version with characters such as "&" or "/" is dropped as a whole, not escaped or
    // shortened: "7&admin=1" leads to the plain path and not to version=7.
    const Case cases[] = {
        { "7", "//app_installation/?version=7" },
        { "2.1_beta-3", "//app_installation/?version=2.1_beta-3" },
        { "7&admin=1", "//app_installation" },
        { "../../x", "//app_installation" },
        { "", "//app_installation" },
    };
    server.setDefaultReply({ 200, "{}" });
    clock->setAutoAdvance(false);  // initialize then waits for the start to finish
    for (auto& k : cases) {
        server.clearRequests();
        // The previous row stored its reply. With a stored configuration initialize returns at
        // once, and the request might not have arrived when it is checked.
        environment.appConfiguration->setConfiguration(std::nullopt);
        info["DQConfigurationVersion"] = k.version;
        auto c = makeClient();
        c->initialize();
        c->shutdown();
        ASSERT_GE(server.requestCount(), 1u);
        EXPECT_EQ(server.requests()[0].target, k.target) << k.version;
    }
}

TEST_F(AnalyticsTest, RepliesAreStoredOnlyWhenTheyParse) {
    auto c = startedClient();
    struct Case {
        std::string reply;
        std::string stored;
        std::string line;
    };
    // Any JSON text is stored, even "null" or a bare number. The rows build on each other: the
    // empty and the HTML reply do not parse, so "42" from the row before must survive. The length
    // is logged in either case and counts characters, not bytes: the last reply has 10 bytes but 9
    // characters.
    const Case cases[] = {
        { "null", "null", "Path /app_installation Length 4" },
        { "42", "42", "Path /app_installation Length 2" },
        { "", "42", "Path /app_installation Length 0" },
        { "<html>oops</html>", "42", "Path /app_installation Length 17" },
        { "{\"a\":\"\xc3\xa9\"}", "{\"a\":\"\xc3\xa9\"}", "Path /app_installation Length 9" },
    };
    for (auto& k : cases) {
        clearLog();
        server.enqueue({ 200, k.reply });
        c->reportInstallation();
        EXPECT_EQ(environment.appConfiguration->configuration(), k.stored) << k.reply;
        // The preference must agree with the object in memory, otherwise the next launch would
        // read a different configuration.
        EXPECT_EQ(defaults->string(DQAppConfiguration::prefKey), k.stored);
        EXPECT_TRUE(logged(k.line)) << k.line;
    }
    // A failed report leaves the stored configuration alone.
    server.enqueue({ 500, "{}" });
    c->reportInstallation();
    EXPECT_EQ(environment.appConfiguration->configuration(), "{\"a\":\"\xc3\xa9\"}");
}

TEST_F(AnalyticsTest, AdServicesTokenIsAddedOnlyWhenOneComes) {
    adServices->available = true;
    adServices->token = "TOKEN-1";
    server.setDefaultReply({ 200, "{}" });
    // One client serves all the cases, so this also shows that the token is asked for anew each
    // time a body is built.
    auto c = makeClient();
    EXPECT_EQ(c->installationBody()["adservices_token"], "TOKEN-1");
    adServices->token = "";
    EXPECT_FALSE(c->installationBody().contains("adservices_token"));
    adServices->alwaysFail = true;
    clearLog();
    EXPECT_FALSE(c->installationBody().contains("adservices_token"));
    // Failing to get a token is treated as normal and writes nothing to the log.
    EXPECT_TRUE(lines().empty());
    adServices->available = false;
    adServices->alwaysFail = false;
    // A usable token is put back, so that unavailability is the one reason left for the field to
    // be absent.
    adServices->token = "TOKEN-1";
    EXPECT_FALSE(c->installationBody().contains("adservices_token"));
}

// Unknown facts are sent as empty texts and their fields are not left out; bundle_id alone has a
// fallback text of its own. A missing field would read as null here, which is not equal to "".
TEST_F(AnalyticsTest, MissingFactsBecomeEmptyTexts) {
    environment.locale = [] { return sys::device::LocaleFacts {}; };
    environment.identifierForVendor = [] { return std::optional<std::string>(); };
    info.clear();
    server.setDefaultReply({ 200, "{}" });
    clock->setAutoAdvance(false);
    auto c = makeClient();
    c->initialize();
    c->shutdown();
    auto b = body(0);
    EXPECT_EQ(b["locale"], "");
    EXPECT_EQ(b["currency"], "");
    EXPECT_EQ(b["country"], "");
    EXPECT_EQ(b["idfv"], "");
    EXPECT_EQ(b["app_version"], "");
    EXPECT_EQ(b["bundle_id"], "bundle_id_unknown");
}

TEST_F(AnalyticsTest, InitializeWaitsAtMostItsBoundOnAFirstLaunch) {
    clock->setAutoAdvance(false);
    server.setDefaultReply({ 200, "{}", "application/json", {}, 60 });  // never answers in time
    // Raised as high as the server's delay, so that a request time-out cannot end the wait before
    // the 8 second bound does.
    http->setTimeoutLimit(60);
    auto c = makeClient();
    // Read by the test while the other thread may be writing it, hence atomic. The plain result is
    // not read until after join.
    std::atomic<bool> returned { false };
    // Starts with a value, so that nullopt at the end must have come from initialize.
    std::optional<std::string> result { "unset" };
    std::thread caller([&] {
        result = c->initialize();
        returned = true;
    });
    // The clock may move only once the caller is asleep, because time that passes earlier would
    // not count towards its wait.
    ASSERT_TRUE(clock->waitForSleepers(1, 5));
    EXPECT_EQ(clock->sleeps().back(), 8.0);
    clock->advance(7.9);
    // Real time, which gives a caller that was released too early the chance to show it. The fake
    // clock stands at 7.9 of 8 seconds here and passes the bound with the next step, at 8.1.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    clock->advance(0.2);
    caller.join();
    EXPECT_FALSE(result);
    // A second call in the same process does not wait.
    auto sleepsBefore = clock->sleeps().size();
    EXPECT_FALSE(c->initialize());
    EXPECT_EQ(clock->sleeps().size(), sleepsBefore);
    auto started = std::chrono::steady_clock::now();
    c->shutdown();
    // The report is still pending with a reply delayed by 60 seconds, so finishing within 5 real
    // seconds means that shutdown breaks the request off.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 5.0);
}

// With a stored configuration the caller gets the old text without sleeping, while the report
// still goes out in the background to fetch a newer one.
TEST_F(AnalyticsTest, InitializeReturnsTheStoredConfigurationAtOnce) {
    clock->setAutoAdvance(false);
    environment.appConfiguration->setConfiguration(std::string("{\"old\":1}"));
    server.setDefaultReply({ 200, "{\"new\":2}" });
    auto c = makeClient();
    EXPECT_EQ(c->initialize(), "{\"old\":1}");
    EXPECT_TRUE(clock->sleeps().empty());
    ASSERT_TRUE(server.waitForRequests(1, 5));
}

TEST_F(AnalyticsTest, InitializeReturnsTheFreshReplyWhenItComesInTime) {
    clock->setAutoAdvance(false);
    server.setDefaultReply({ 200, "{\"fresh\":true}" });
    auto c = makeClient();
    std::optional<std::string> result;
    std::thread caller([&] { result = c->initialize(); });
    caller.join();  // ends when the start finishes, long before the fake 8 s pass
    EXPECT_EQ(result, "{\"fresh\":true}");
}

TEST_F(AnalyticsTest, InitializeWithHostBlocksUntilTheStartHasFinished) {
    server.setDefaultReply({ 200, "{\"v\":1}" });
    auto c = makeClient();
    EXPECT_EQ(c->initializeWithHost(server.baseURL(), "K", std::nullopt, std::string("9")), "{\"v\":1}");
    // This base has no slash at its end, so the path follows with a single one, unlike in the
    // tests with a base ending in "/".
    EXPECT_EQ(server.requests().at(0).target, "/app_installation/?version=9");
    EXPECT_EQ(body(0)["bundle_id"], "bundle_id_unknown");
    EXPECT_EQ(c->configurationVersion(), "9");
    // No version given leaves the one set before.
    c->initializeWithHost(server.baseURL(), "K", std::string("b"), std::nullopt);
    EXPECT_EQ(c->configurationVersion(), "9");
    // Each start counts as a launch, also when the same client is started twice.
    EXPECT_EQ(defaults->integer(NumberLaunches::key), 2);
}

TEST_F(AnalyticsTest, AsyncFormsCompleteOnTheMainQueue) {
    server.setDefaultReply({ 200, "{}" });
    auto c = makeClient();
    // A plain int is enough, because both completions run on the main queue, which this thread
    // serves while it waits.
    int done = 0;
    c->initializeAsync([&] { ++done; });
    c->initializeWithHostAsync(server.baseURL(), "K", std::string("b"), std::nullopt, [&] { ++done; });
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return done == 2; }, 10));
    // The second start is requested while the first may still be running; both are carried out and
    // counted.
    EXPECT_EQ(defaults->integer(NumberLaunches::key), 2);
}

TEST_F(AnalyticsTest, ShutdownStopsAStartWaitingOnASilentServer) {
    server.setDefaultReply({ 200, "{}", "application/json", {}, 60 });
    http->setTimeoutLimit(60);
    auto c = makeClient();
    // The completion may still arrive on the main queue after the test: it must own its flag.
    auto done = std::make_shared<bool>(false);
    c->startPassive([done] { *done = true; });
    // Makes sure that the request is under way, so that shutdown interrupts a pending reply and
    // not a start that has not sent anything yet.
    ASSERT_TRUE(server.waitForRequests(1, 5));
    auto started = std::chrono::steady_clock::now();
    c->shutdown();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 5.0);
    // An interrupted report must not leave anything behind as configuration.
    EXPECT_FALSE(environment.appConfiguration->configuration());
}
