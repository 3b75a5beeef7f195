// The client's onboarding services end to end: the flow from the installation report's reply,
// its cache key and build number, and step events on the local server.
#include "AnalyticsFixture.hpp"

#include "analytics/DQOnboardingResolution.hpp"
#include "foundation/Dispatch.hpp"
#include "support/TestSupport.hpp"

namespace {

// The screen ids passed to onboardingFlow as the ones the app has. Both screens of flowJSON must
// be among them.
const std::set<std::string> kScreens { "promo_videos", "ratings", "music", "start_now", "speed" };

// Builds a two-screen flow in which start_now leads to speed, the end. extra is pasted in as it is
// after entryScreenID, so it has to begin with a comma, as in ,"minimumAppBuild":42.
std::string flowJSON(const std::string& revision, const std::string& extra = "") {
    return R"({"schemaVersion":1,"revision":")" + revision + R"(","entryScreenID":"start_now")" + extra +
           R"(,"screens":[{"id":"start_now","routes":[{"to":"speed"}]},{"id":"speed","terminal":true}]})";
}
// Puts the flow where the client looks for it in the app configuration, under dynamicContent and
// then onboarding.
std::string configWith(const std::string& flow) { return R"({"dynamicContent":{"onboarding":)" + flow + "}}"; }

using OnboardingClient = AnalyticsTest;

TEST_F(OnboardingClient, FlowFromTheInstallationReplyIsGivenAndCachedUnderTheBundle) {
    // Has to be set before startedClient, because the flow arrives in the reply to the start's
    // installation report.
    server.setDefaultReply({ 200, configWith(flowJSON("remote-3")) });
    auto c = startedClient();
    auto flow = c->onboardingFlow(kScreens);
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->revision, "remote-3");
    EXPECT_EQ(flow->nextScreenID("start_now", {}), "speed");
    auto cached = defaults->string("DQOnboardingFlow.v1.com.dunmore.montaro");
    ASSERT_TRUE(cached);
    // Compared after decoding, so the test does not depend on how the cached text is laid out.
    EXPECT_EQ(*DQOnboardingFlow::decode(*cached), *flow);

    // A later reply without a flow keeps giving the cached one.
    environment.appConfiguration->setConfiguration(std::string(R"({"dynamicContent":{}})"));
    flow = c->onboardingFlow(kScreens);
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->revision, "remote-3");
}

TEST_F(OnboardingClient, BundleWithoutIdentifierUsesTheUnknownKey) {
    info.erase("CFBundleIdentifier");
    auto c = makeClient();
    // Set directly on the shared configuration, so the flow is there without a start or a server
    // reply.
    environment.appConfiguration->setConfiguration(configWith(flowJSON("r")));
    ASSERT_TRUE(c->onboardingFlow(kScreens));
    EXPECT_TRUE(defaults->contains("DQOnboardingFlow.v1.unknown"));
}

TEST_F(OnboardingClient, BuildNumberComesFromTheBundleUnlessGiven) {
    auto c = makeClient();
    // The flow needs build 42 or later. Bundle build 42 meets that and 41 does not, while a build
    // passed by the caller, 50 or 42, takes the place of the bundle's.
    environment.appConfiguration->setConfiguration(configWith(flowJSON("r", R"(,"minimumAppBuild":42)")));
    info["CFBundleVersion"] = "42";
    EXPECT_TRUE(c->onboardingFlow(kScreens));
    info["CFBundleVersion"] = "41";
    // The call before this one succeeded with the same flow, so a flow given earlier does not get
    // round the build check.
    EXPECT_FALSE(c->onboardingFlow(kScreens));
    EXPECT_TRUE(c->onboardingFlow(kScreens, 50));
    info["CFBundleVersion"] = "4.2";  // reads as build 0
    EXPECT_FALSE(c->onboardingFlow(kScreens));
    EXPECT_TRUE(c->onboardingFlow(kScreens, 42));
}

TEST_F(OnboardingClient, StepEventReachesTheServerWithItsFields) {
    auto c = startedClient();
    // Set only so that the check below can show that step events leave the launch context token
    // out.
    c->setLaunchContextToken("ctx");
    server.setDefaultReply({ 200, "{}" });
    int done = 0;
    c->trackOnboardingStep("Start Now", 3, "remote-3", "start_now", { "a", "b" }, std::nullopt, [&] { ++done; });
    c->trackOnboardingStep("Music", 2, "remote-3", "music", {}, std::string("start_now"), [&] { ++done; });
    // The completions run while the main loop is turning, so the test has to drive it; both must
    // be counted before the requests are read.
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return done == 2; }, 10));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    std::map<std::string, nlohmann::json> byStep;
    // The two events are sent independently and may arrive in either order, so they are looked up
    // by step and not by position.
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "//onboarding_step");
        auto b = nlohmann::json::parse(r.body);
        byStep[b["step"]] = b;
    }
    auto last = byStep.at("Start Now");
    EXPECT_EQ(last["step_index"], 3);
    EXPECT_EQ(last["flow_revision"], "remote-3");
    EXPECT_EQ(last["screen_id"], "start_now");
    EXPECT_EQ(last["choice_ids"], nlohmann::json({ "a", "b" }));
    // No next screen was given, and the event says so with this word instead of leaving the field
    // out.
    EXPECT_EQ(last["next_screen_id"], "finished");
    EXPECT_EQ(last["_api_key"], "KEY123");
    EXPECT_EQ(last["bundle_id"], "com.dunmore.montaro");
    EXPECT_EQ(last["anon_id"], c->deviceUUID().value());
    EXPECT_FALSE(last.contains("launch_context_token"));
    EXPECT_EQ(byStep.at("Music")["next_screen_id"], "start_now");
    // An empty list of choices is still sent, as an empty array.
    EXPECT_EQ(byStep.at("Music")["choice_ids"], nlohmann::json::array());
}

TEST_F(OnboardingClient, OlderStepEventSendsOnlyStepAndIndex) {
    auto c = startedClient();
    server.setDefaultReply({ 200, "{}" });
    bool done = false;
    // This overload has no flow to describe, so the screen fields are absent and not sent as null.
    c->trackOnboardingStep("Ratings", 1, [&] { done = true; });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    ASSERT_EQ(server.requestCount(), 1u);
    auto b = body(0);
    EXPECT_EQ(b["step"], "Ratings");
    EXPECT_EQ(b["step_index"], 1);
    EXPECT_FALSE(b.contains("screen_id"));
    EXPECT_FALSE(b.contains("next_screen_id"));
}

TEST_F(OnboardingClient, StepEventBeforeStartSendsNothingAndStillCompletes) {
    // Made without a start, so no host or key has been set. The completion must run all the same,
    // or a caller waiting for it to move on would be stuck.
    auto c = makeClient();
    bool done = false;
    c->trackOnboardingStep("Start Now", 0, "r", "start_now", {}, std::nullopt, [&] { done = true; });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(OnboardingClient, FailedStepEventIsDroppedQuietly) {
    auto c = startedClient();
    // Set after the start, so that only the step event meets the error.
    server.setDefaultReply({ 500, "" });
    bool done = false;
    c->trackOnboardingStep("Start Now", 0, "r", "start_now", {}, std::nullopt, [&] { done = true; });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    // One request means no second try, unlike the attribution posts, and the completion gets no
    // sign of the failure.
    EXPECT_EQ(server.requestCount(), 1u);
}

}  // namespace
