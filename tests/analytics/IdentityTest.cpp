/*
 * Covers the two values that outlast a launch: the anonymous identifier and the launch counter.
 * The identifier lives in the keychain, with defaults as the fallback when the keychain can
 * neither keep nor return it. Tests make several clients over the same stores to play later
 * launches, and use setFailure to script single keychain operations.
 */
#include <limits>
#include <regex>

#include "AnalyticsFixture.hpp"

using Op = sys::keychain::MemoryStore::Operation;

namespace {
const sys::keychain::Query kItem { "com.dunmore.analytics", "anon-uuid" };
}

TEST_F(AnalyticsTest, AnonymousIDIsMadeOnceAndKeptInTheKeychain) {
    auto c = makeClient();
    std::string id = c->anonymousID();
    // The form of a random (version 4) UUID in capitals: the third group starts with 4, the fourth
    // with 8, 9, A or B.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"))) << id;
    EXPECT_EQ(keychain->peek(kItem), id);
    EXPECT_EQ(keychain->accessibility(kItem), sys::keychain::Accessibility::AfterFirstUnlock);
    auto later = makeClient();
    EXPECT_EQ(later->anonymousID(), id);
    EXPECT_FALSE(defaults->object(DQAnalytics::kAnonUUIDDefaultsKey));
}

TEST_F(AnalyticsTest, UnreadableKeychainItemIsReplacedThroughUpdate) {
    for (const std::string& bad : { std::string(), std::string("\xff\xfe", 2) }) {
        keychain->put(kItem, bad);
        auto c = makeClient();
        // The store and its counters carry over from one round to the next, so only the difference
        // counts. The item already exists, so the new identifier has to go in by one update.
        int updatesBefore = keychain->callCount(Op::Update);
        std::string id = c->anonymousID();
        EXPECT_EQ(id.size(), 36u);
        EXPECT_EQ(keychain->peek(kItem), id);
        EXPECT_EQ(keychain->callCount(Op::Update), updatesBefore + 1);
    }
}

TEST_F(AnalyticsTest, KeychainThatKeepsNothingFallsBackToDefaults) {
    // With both adding and reading refused, the second client can learn the first one's identifier
    // only from defaults.
    keychain->setFailure(Op::Add, sys::keychain::kInteractionNotAllowed);
    keychain->setFailure(Op::Read, sys::keychain::kInteractionNotAllowed);
    std::string first = makeClient()->anonymousID();
    std::string second = makeClient()->anonymousID();
    EXPECT_EQ(first, second);
    EXPECT_EQ(defaults->string(DQAnalytics::kAnonUUIDDefaultsKey), first);

    // Add reports a duplicate but the update fails as well: still the fallback.
    keychain->setFailure(Op::Add, sys::keychain::kDuplicateItem);
    keychain->setFailure(Op::Update, sys::keychain::kIO);
    EXPECT_EQ(makeClient()->anonymousID(), first);

    // Once the keychain works again a new identifier is made and kept there.
    keychain->setFailure(Op::Add, sys::keychain::kSuccess);
    keychain->setFailure(Op::Update, sys::keychain::kSuccess);
    keychain->setFailure(Op::Read, sys::keychain::kSuccess);
    std::string kept = makeClient()->anonymousID();
    // The fallback is not moved into the keychain, so the identifier changes once when the
    // keychain recovers.
    EXPECT_NE(kept, first);
    EXPECT_EQ(keychain->peek(kItem), kept);
}

TEST_F(AnalyticsTest, LaunchCounterCountsAndSaturates) {
    NumberLaunches launches(defaults);
    launches.increment();
    EXPECT_EQ(defaults->integer(NumberLaunches::key), 1);
    launches.increment();
    EXPECT_EQ(defaults->integer(NumberLaunches::key), 2);
    // One more would overflow a signed 64-bit integer, which is undefined in C++, so the counter
    // has to stay at 9223372036854775807.
    defaults->setInteger(NumberLaunches::key, std::numeric_limits<int64_t>::max());
    launches.increment();
    EXPECT_EQ(defaults->integer(NumberLaunches::key), std::numeric_limits<int64_t>::max());
}

TEST_F(AnalyticsTest, EveryStartSendsTheSameAnonymousID) {
    server.setDefaultReply({ 200, "{}" });
    auto c = makeClient();
    c->initializeWithHost(server.baseURL(), "K", std::string("b"), std::nullopt);
    c->initializeWithHost(server.baseURL(), "K", std::string("b"), std::nullopt);
    // Nothing waits here: each start has sent its report by the time it returns.
    ASSERT_GE(server.requestCount(), 2u);
    EXPECT_EQ(body(0)["anon_id"], body(1)["anon_id"]);
    EXPECT_EQ(body(0)["anon_id"], keychain->peek(kItem));
}
