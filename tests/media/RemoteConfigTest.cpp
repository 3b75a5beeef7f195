// Remote configuration: defaults, fetch with an expiry, activation.
#include "ContentBackendFixture.hpp"

#include "system/RemoteConfig.hpp"

namespace {

// Takes one configuration object through defaults, fetches, activations and a failed fetch, each
// step building on the state before. Fetched values wait until activate() puts them in force. The
// clock moves only by hand, and the request count shows whether a fetch reached the server.
TEST_F(ContentBackendTest, RemoteConfigDefaultsFetchAndActivate) {
    sys::RemoteConfig config(backend, clock);
    ASSERT_TRUE(config.setDefaultsFromFile(foundation::paths::resourcePath(sys::RemoteConfig::kDefaultsResource)).ok());
    const double launchDefault = config.numberForKey("launch_rating_frequency");
    const double shareDefault = config.numberForKey("share_rating_frequency");
    // An unknown key reads as 0, so a default of 0 could not be told from a missing one.
    EXPECT_NE(launchDefault, 0);
    EXPECT_NE(shareDefault, 0);
    EXPECT_EQ(config.numberForKey("unknown"), 0);

    fake.setRemoteConfig({ { "launch_rating_frequency", 7 }, { "share_rating_frequency", -1 }, { "text", "x" } });
    auto fetch = [&](double expiry) {
        std::optional<foundation::Status> result;
        bool done = false;
        config.fetch(expiry, [&](foundation::Status s) {
            result = s;
            done = true;
        });
        EXPECT_TRUE(testsupport::waitFor(done, 10));
        return result.value_or(foundation::success());
    };
    ASSERT_TRUE(fetch(3600).ok());
    EXPECT_EQ(config.numberForKey("launch_rating_frequency"), launchDefault);  // not active yet
    EXPECT_TRUE(config.activate());
    EXPECT_EQ(config.numberForKey("launch_rating_frequency"), 7);
    EXPECT_EQ(config.numberForKey("share_rating_frequency"), -1);
    EXPECT_EQ(config.numberForKey("text"), 0);
    EXPECT_EQ(fake.count("/remoteconfig.json"), 1u);

    // At 3599 seconds the last answer still counts as fresh; one more second reaches the expiry of
    // 3600 and the next fetch asks again.
    clock->advance(3599);
    ASSERT_TRUE(fetch(3600).ok());
    EXPECT_EQ(fake.count("/remoteconfig.json"), 1u);  // still fresh
    clock->advance(1);
    // The share key is left out on purpose: activation replaces the whole set instead of merging.
    fake.setRemoteConfig({ { "launch_rating_frequency", 2 } });
    ASSERT_TRUE(fetch(3600).ok());
    EXPECT_EQ(fake.count("/remoteconfig.json"), 2u);
    EXPECT_TRUE(config.activate());
    EXPECT_EQ(config.numberForKey("share_rating_frequency"), shareDefault);  // back to its default

    fake.server().setHandler([](const testsupport::RecordedRequest&) { return testsupport::ScriptedReply { 503, "{}" }; });
    // Moves past the expiry so that the fetch really meets the 503.
    clock->advance(7200);
    EXPECT_FALSE(fetch(3600).ok());
    EXPECT_FALSE(config.activate());
    EXPECT_EQ(config.numberForKey("launch_rating_frequency"), 2);
}

}  // namespace
