/*
 * Tests drive a real DQAnalytics through environment, whose outside services are objects the
 * fixture holds as well. A test changes the public fields of a fake, runs the client, then looks
 * at the recorded requests, printed lines, defaults or keychain. SetUp fills environment,
 * makeClient hands it to DQAnalytics::create, and startedClient also performs a start and clears
 * its traces. The three attribution fakes begin unavailable, so a test switches on those it needs.
 * Clients made in one test share defaults and keychain, so a second client behaves like a later
 * launch.
 */
#pragma once
// A client wired to a local server, memory defaults and keychain, a fake clock and fakes of the
// platform's attribution services; every printed line is kept.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "analytics/DQAnalytics.hpp"
#include "support/LocalHttpServer.hpp"

class FakeAdServices final : public sys::AdAttributionService {
public:
    bool isAvailable() const override { return available; }
    // The script in failures is used first, then alwaysFail, then token. With failures { true,
    // false } and alwaysFail off, call one fails, call two returns the token, and so does call
    // three with the queue empty. A queued false only lets the call go on, so alwaysFail can still
    // fail it.
    foundation::Result<std::string> attributionToken() override {
        // Guards calls, failures and token; the two atomic flags can be switched without it while
        // a run is active.
        std::lock_guard lock(mutex);
        ++calls;
        if (!failures.empty()) {
            auto f = failures.front();
            // Taken off before it is looked at, so one entry scripts exactly one call, whichever
            // way it goes.
            failures.pop_front();
            if (f)
                return foundation::Error(sys::kAdAttributionErrorDomain, 1, "token service down");
        }
        if (alwaysFail)
            return foundation::Error(sys::kAdAttributionErrorDomain, 1, "token service down");
        return token;
    }
    std::atomic<bool> available { true };
    std::atomic<bool> alwaysFail { false };
    std::mutex mutex;
    std::deque<bool> failures;  // true: that call fails
    std::string token { "tok/en+a==" };
    int calls { 0 };
};

class FakeTracking final : public sys::TrackingAuthorization {
public:
    bool isAvailable() const override { return available; }
    long status() const override { return current; }
    bool available { true };
    std::atomic<long> current { NotDetermined };
};

class FakeLegacyClient final : public sys::LegacyAdClient {
public:
    bool answersRequestAttributionDetails() const override { return answers; }
    // Calls the handler on the caller's thread before returning. A request is counted even when
    // replies is off and the handler is dropped. details and error are passed on independently, so
    // a test can deliver both at once.
    void requestAttributionDetails(DetailsHandler handler) override {
        ++requests;
        if (!replies)
            return;  // never answers
        handler(details, error);
    }
    bool answers { true };
    bool replies { true };
    // The nested braces become JSON objects because each inner pair starts with a string; the
    // value "true" is a string, not a boolean.
    std::optional<nlohmann::json> details { nlohmann::json { { "Version3.1", { { "iad-attribution", "true" } } } } };
    std::optional<foundation::Error> error;
    std::atomic<int> requests { 0 };
};

class FakeLegacyClass final : public sys::LegacyAdClientClass {
public:
    bool isAvailable() const override { return available; }
    std::shared_ptr<sys::LegacyAdClient> sharedClient() override { return client; }
    bool available { true };
    std::shared_ptr<FakeLegacyClient> client { std::make_shared<FakeLegacyClient>() };
};

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        http->setTimeoutLimit(2);
        // Retry waits can be hours long; this lets them pass without real time while the clock
        // still records their lengths.
        clock->setAutoAdvance(true);
        adServices->available = false;
        tracking->available = false;
        legacyClass->available = false;
        environment.defaults = defaults;
        environment.appConfiguration = std::make_shared<DQAppConfiguration>(defaults);
        environment.http = http;
        environment.keychain = keychain;
        environment.clock = clock;
        environment.adServices = adServices;
        environment.tracking = tracking;
        environment.legacyAdClientClass = legacyClass;
        // Looks the key up at each call, so a test can change info after the client is made and
        // the next read sees it.
        environment.infoString = [this](const std::string& key) -> std::optional<std::string> {
            std::lock_guard lock(infoMutex);
            auto it = info.find(key);
            if (it == info.end())
                return std::nullopt;
            return it->second;
        };
        environment.locale = [] {
            sys::device::LocaleFacts f;
            f.currencyCode = "EUR";
            f.countryCode = "DE";
            f.preferredLanguages = { "de-DE", "en-US" };
            return f;
        };
        environment.identifierForVendor = [] { return std::optional<std::string>("11111111-2222-4333-8444-555555555555"); };
        environment.systemVersion = "12";
        environment.deviceModel = "Desktop";
        environment.defaultHost = server.baseURL() + "/";
        environment.defaultApiKey = "Qm1uNsUa4YbDfTf7Hy";
        environment.adServicesHost = server.baseURL();
        environment.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            logLines.push_back(line);
        };
        info = { { "CFBundleIdentifier", "com.dunmore.montaro" }, { "CFBundleShortVersionString", "2.5" } };
    }
    // The callbacks in environment hold this, and logMutex and logLines are destroyed before
    // client because they are declared after it. Stopping the client here keeps a run from
    // printing into members that are gone.
    void TearDown() override {
        if (client)
            client->shutdown();
        server.stopDelays();
    }

    std::shared_ptr<DQAnalytics> makeClient() {
        client = DQAnalytics::create(environment);
        return client;
    }
    // A client with its fields set as a start sets them, without running the start.
    std::shared_ptr<DQAnalytics> startedClient() {
        // The start's own token run is kept out of the way (it takes the legacy path and finds
        // no client), so tests drive runs themselves.
        bool available = adServices->available;
        adServices->available = false;
        auto c = makeClient();
        // The host ends in a slash and the request paths begin with one, which is why tests expect
        // targets such as "//adtoken".
        auto config = c->initializeWithHost(server.baseURL() + "/", "KEY123", std::string("com.dunmore.montaro"), std::nullopt);
        (void)config;
        // Must come before available is restored, or the start's run could still take the token
        // path. If a test made legacyClass available, this run reports its details and sets the
        // acknowledgement in defaults.
        c->waitForAdTokenTask(10);
        adServices->available = available;
        // Drops the start's own requests, so body(0) is the first one the test causes. Defaults
        // and keychain are not reset.
        server.clearRequests();
        clearLog();
        return c;
    }
    // Returns a copy, so callers can search it while a run goes on printing.
    std::vector<std::string> lines() {
        std::lock_guard lock(logMutex);
        return logLines;
    }
    bool logged(const std::string& line) {
        auto l = lines();
        return std::find(l.begin(), l.end(), line) != l.end();
    }
    int loggedCount(const std::string& line) {
        auto l = lines();
        return static_cast<int>(std::count(l.begin(), l.end(), line));
    }
    void clearLog() {
        std::lock_guard lock(logMutex);
        logLines.clear();
    }
    // Throws for a missing request or a body that is not JSON, so check the request count first
    // where a clear failure matters.
    nlohmann::json body(size_t i) { return nlohmann::json::parse(server.requests().at(i).body); }

    testsupport::LocalHttpServer server;
    std::shared_ptr<sys::HttpClient> http { std::make_shared<sys::HttpClient>() };
    std::shared_ptr<DQMemoryDefaults> defaults { std::make_shared<DQMemoryDefaults>() };
    std::shared_ptr<sys::keychain::MemoryStore> keychain { std::make_shared<sys::keychain::MemoryStore>() };
    std::shared_ptr<sys::FakeClock> clock { std::make_shared<sys::FakeClock>() };
    std::shared_ptr<FakeAdServices> adServices { std::make_shared<FakeAdServices>() };
    std::shared_ptr<FakeTracking> tracking { std::make_shared<FakeTracking>() };
    std::shared_ptr<FakeLegacyClass> legacyClass { std::make_shared<FakeLegacyClass>() };
    std::mutex infoMutex;
    std::map<std::string, std::string> info;
    DQAnalyticsEnvironment environment;
    std::shared_ptr<DQAnalytics> client;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};
