// The content backend reader: cache, remembered durations, offline, time-out, sign-in, the wire.
#include "ContentBackendFixture.hpp"

#include "model/MNTConstants.hpp"

namespace {

// Runs the text constant through createErrorWithText, so a test compares with whatever message
// that makes of it and not with a fixed wording.
std::string localized(const char* text) { return MNTConstants::createErrorWithText(std::string(text)).message; }

// One active and one inactive row: a filtered read has to keep "a" and drop "b".
const nlohmann::json kProducts = { { "a", { { "productID", "P1" }, { "isActive", true } } },
                                   { "b", { { "productID", "P2" }, { "isActive", false } } } };

// Follows one cache entry through its life: read from the server, answered from the cache while
// offline, then refused once it has expired.
TEST_F(ContentBackendTest, FreshReadIsCachedAndAnsweredAtOnceNextTime) {
    fake.setPath("Products", kProducts);
    auto first = query("Products", 1440);
    EXPECT_FALSE(first.synchronous);
    ASSERT_FALSE(first.error);
    ASSERT_TRUE(first.value);
    EXPECT_EQ(*first.value, (nlohmann::json { { "a", kProducts["a"] } }));  // active rows only
    EXPECT_TRUE(MNTFirebaseManager::isQueryCachedWithClassName("Products"));
    // The duration is given in minutes but remembered in seconds: 1440 * 60 = 86400.
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("kMNTLastCacheDurationForFirebaseQuery_Products"), 86400);

    auto requests = fake.server().requests();
    // Exactly two requests in this order, since the read carries the token that the sign-in
    // returned.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/auth/signin");
    EXPECT_EQ(nlohmann::json::parse(requests[0].body),
              (nlohmann::json { { "email", testsupport::FakeContentBackend::kEmail }, { "password", testsupport::FakeContentBackend::kPassword } }));
    // The %22 are the double quotes around the field name, escaped for the URL. The filter is part
    // of the query, so the server is asked for active rows only.
    EXPECT_EQ(requests[1].target, "/db/Products.json?orderBy=%22isActive%22&equalTo=true&auth=tok.en-123");

    // With the network gone, a value can only come from the cache; the request count staying at 2
    // confirms it.
    setOffline();
    auto second = query("Products", 1440);
    EXPECT_TRUE(second.synchronous);
    EXPECT_EQ(second.value, first.value);
    EXPECT_EQ(fake.server().requestCount(), 2u);
    // The clock moves by exactly the lifetime, so this also fixes the boundary: an entry aged
    // 86400 s already counts as expired.
    clock->advance(86400);  // the entry has expired: offline now refuses
    auto expired = query("Products", 1440);
    EXPECT_TRUE(expired.synchronous);
    ASSERT_TRUE(expired.error);
    EXPECT_EQ(expired.error->code, 100);
}

// An entry stored for 60 minutes is asked for with 10080. The durations differ, so the entry is
// dropped although it has not expired, and being offline then leaves nothing to answer with.
TEST_F(ContentBackendTest, OutdatedDurationOfflineIsRefusedAtOnce) {
    fake.setPath("Settings/PrivacyPolicyAndToU", nlohmann::json { { "Version", 3 } });
    // Read without the filter, as this document is a plain record and has no rows with an isActive
    // field.
    ASSERT_TRUE(query("Settings/PrivacyPolicyAndToU", 60, false).value);
    setOffline();
    auto answer = query("Settings/PrivacyPolicyAndToU", 10080, false);
    EXPECT_TRUE(answer.synchronous);
    EXPECT_FALSE(answer.value);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->code, 100);
    EXPECT_EQ(answer.error->message, localized(kMNTOfflineErrorText));
    EXPECT_FALSE(MNTFirebaseManager::isQueryCachedWithClassName("Settings/PrivacyPolicyAndToU"));  // dropped
    // Only the first, online read reached the server.
    EXPECT_EQ(databaseReads(), 1u);
}

// Changing the server's data between reads shows where each answer came from: "a" is the cached
// copy, "c" is a new read.
TEST_F(ContentBackendTest, DurationChangeReadsAgain) {
    fake.setPath("Products", kProducts);
    query("Products", 1440);
    fake.setPath("Products", nlohmann::json { { "c", { { "productID", "P3" }, { "isActive", true } } } });
    auto same = query("Products", 1440);
    EXPECT_EQ(same.value->begin().key(), "a");
    // 60 minutes does not match the remembered 1440, so the cached copy is passed over even though
    // it is still fresh.
    auto changed = query("Products", 60);
    EXPECT_FALSE(changed.synchronous);
    EXPECT_EQ(changed.value->begin().key(), "c");
    EXPECT_EQ(databaseReads(), 2u);
    EXPECT_EQ(signIns(), 1u);  // the user stays signed in
}

// A path without data is a valid answer with neither value nor error. It is not cached, so both
// rounds of the loop reach the server.
TEST_F(ContentBackendTest, EmptyPathGivesNothingAndIsReadAgain) {
    for (int i = 0; i < 2; ++i) {
        auto answer = query("Musics/Nothing", 1440);
        EXPECT_FALSE(answer.value);
        EXPECT_FALSE(answer.error);
    }
    EXPECT_EQ(databaseReads(), 2u);
    EXPECT_FALSE(MNTFirebaseManager::isQueryCachedWithClassName("Musics/Nothing"));
}

TEST_F(ContentBackendTest, StalledServerTimesOutAndALateValueIsNotCached) {
    fake.setPath("Products", kProducts);
    // The delay is well under the HTTP client's limit of 5 set in the fixture, so the time-out
    // seen here is the reader's own.
    fake.setDatabaseDelay(1.5);
    auto answer = query("Products", 1440);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->message, localized(kMNTTimeOutErrorText));
    EXPECT_EQ(answer.error->code, 0);
    EXPECT_FALSE(answer.value);
    // Let the server's late answer come and go.
    foundation::dispatch::runMainLoopUntil([] { return false; }, 2.0);
    // The answer that came too late must not fill the cache behind the caller's back, after the
    // caller was told the read had failed.
    EXPECT_FALSE(MNTFirebaseManager::isQueryCachedWithClassName("Products"));
    // No duration is remembered either, so the failed read leaves no trace for the next one to
    // compare with.
    EXPECT_FALSE(foundation::UserDefaults::standard().objectForKey("kMNTLastCacheDurationForFirebaseQuery_Products"));
}

// Three failures that must stay distinct: the server refuses the sign-in, the server refuses the
// read, and there is no password to sign in with.
TEST_F(ContentBackendTest, RefusedSignInAndRefusedReads) {
    fake.setPath("Products", kProducts);
    fake.setRefuseSignIn(true);
    auto refused = query("Products", 1440);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->message, localized(kMNTAuthenticationErrorText));
    // A failed sign-in ends the query before any database request is made.
    EXPECT_EQ(databaseReads(), 0u);

    fake.setRefuseSignIn(false);
    // The same backend object signs in now, so the earlier refusal was not held against it. The
    // 403 keeps the backend's own domain and code and is not turned into the sign-in error.
    fake.setDatabaseStatus(403);
    auto denied = query("Products", 1440);
    ASSERT_TRUE(denied.error);
    EXPECT_EQ(denied.error->domain, sys::kContentBackendErrorDomain);
    EXPECT_EQ(denied.error->code, sys::kContentBackendReadRefused);
    EXPECT_FALSE(MNTFirebaseManager::isQueryCachedWithClassName("Products"));

    // No account configured: sign-in fails without a request.
    sys::ContentBackendConfig none = config();
    none.password.clear();
    MNTFirebaseManager::setEnvironmentForTesting(
        MNTFirebaseEnvironment { std::make_shared<sys::ContentBackend>(none, http), cache, 0.5 });
    // The requests of the first two parts are cleared, so a count of 0 below belongs to the
    // unconfigured query.
    fake.server().clearRequests();
    auto unconfigured = query("Products", 1440);
    ASSERT_TRUE(unconfigured.error);
    EXPECT_EQ(unconfigured.error->message, localized(kMNTAuthenticationErrorText));
    EXPECT_EQ(fake.server().requestCount(), 0u);
}

// The same path is escaped in two ways: as one flat key, where the slash is escaped too, and as a
// URL, where slashes go on separating segments.
TEST_F(ContentBackendTest, PathsAreEncodedForKeysAndURLs) {
    EXPECT_EQ(MNTFirebaseManager::cacheKey("SoundEffects/SirensSoundFX"), "SoundEffects%2FSirensSoundFX");
    EXPECT_EQ(MNTFirebaseManager::rememberedDurationKey("SoundEffects/SirensSoundFX"),
              "kMNTLastCacheDurationForFirebaseQuery_SoundEffects%2FSirensSoundFX");
    // Replacing the slash with an underscore would give both paths the same key, and one would be
    // answered with the other's data.
    EXPECT_NE(MNTFirebaseManager::cacheKey("a/b"), MNTFirebaseManager::cacheKey("a_b"));

    // The space becomes %20 and the question mark %3F; left as it was, the question mark would end
    // the path and start the query string.
    fake.setPath("SoundEffects/My Pack?x", nlohmann::json { { "r", { { "isActive", true } } } });
    ASSERT_TRUE(query("SoundEffects/My Pack?x", 1440).value);
    EXPECT_EQ(fake.server().requests().back().target,
              "/db/SoundEffects/My%20Pack%3Fx.json?orderBy=%22isActive%22&equalTo=true&auth=tok.en-123");
    // Empty segments (nothing at all, a leading, trailing or doubled slash) and the segments "."
    // and ".." are refused before any read is sent.
    for (const char* bad : { "", "/Products", "Products/", "a//b", "Sounds/../Products", "./x" }) {
        auto answer = query(bad, 1440);
        ASSERT_TRUE(answer.error) << bad;
        EXPECT_EQ(answer.error->code, sys::kContentBackendBadPath) << bad;
    }
    // The one read is that of the valid path above.
    EXPECT_EQ(databaseReads(), 1u);
}

// Collects text from a good read, a server error and a delayed answer, as each may log or report
// something different.
TEST_F(ContentBackendTest, NoLogOrErrorHoldsTheTokenOrThePassword) {
    fake.setPath("Products", kProducts);
    query("Products", 1440);
    fake.setDatabaseStatus(500);
    auto failed = query("Musics/X", 1440);
    fake.setDatabaseStatus(200);
    fake.setDatabaseDelay(1.0);
    auto late = query("Musics/Y", 1440);
    std::vector<std::string> texts = lines();
    for (const auto& a : { failed, late })
        if (a.error)
            texts.push_back(a.error->description());
    // Without a minimum number of texts the loop below could pass by having nothing to look at.
    ASSERT_GE(texts.size(), 2u);
    for (const auto& text : texts) {
        EXPECT_EQ(text.find(testsupport::FakeContentBackend::kToken), std::string::npos) << text;
        EXPECT_EQ(text.find(testsupport::FakeContentBackend::kPassword), std::string::npos) << text;
        // Catches a logged request URL even if its token were cut out or changed.
        EXPECT_EQ(text.find("auth="), std::string::npos) << text;
    }
}

}  // namespace
