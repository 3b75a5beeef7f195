// Flow resolution from the stored configuration and the flow cache, and the build number.
#include <gtest/gtest.h>

#include "analytics/DQOnboardingResolution.hpp"

namespace {

const std::set<std::string> kSupported { "promo_videos", "ratings", "music", "start_now", "speed" };
// Has the form that `onboardingFlowCacheKey` gives for the bundle "test.app".
const std::string kKey = "DQOnboardingFlow.v1.test.app";

// `extra` is pasted in after the entry screen, so it has to begin with a comma, as in
// `,"minimumAppBuild":11`.
std::string flowJSON(const std::string& revision, const std::string& extra = "") {
    return R"({"schemaVersion":1,"revision":")" + revision + R"(","entryScreenID":"start_now")" + extra +
           R"(,"screens":[{"id":"start_now","routes":[{"to":"speed"}]},{"id":"speed","terminal":true}]})";
}
// The flow is inserted as raw text, so a test can put anything in its place.
std::string configWith(const std::string& flow) {
    return R"({"paywall":{"x":1},"dynamicContent":{"onboarding":)" + flow + "}}";
}
DQOnboardingFlow decoded(const std::string& json) {
    auto flow = DQOnboardingFlow::decode(json);
    EXPECT_TRUE(flow.ok());
    return flow.ok() ? *flow : DQOnboardingFlow {};
}
// Gives the stored text undecoded, so tests can compare an entry character by character.
std::optional<std::string> cached(DQDefaults& defaults) { return defaults.string(kKey); }

// gtest builds a new fixture for each test, so the cache and the log start empty. Within one test
// the log lines add up, which is why loops clear them first.
struct Resolution : testing::Test {
    DQMemoryDefaults defaults;
    std::vector<std::string> logLines;
    std::optional<DQOnboardingFlow> resolve(const std::optional<std::string>& configuration, std::int64_t build = 10) {
        return resolveOnboardingFlow(configuration, defaults, kKey, kSupported, build,
                                     [this](const std::string& line) { logLines.push_back(line); });
    }
};

// Values that break one limit of a flow each; beside the flow they are none of its business.
struct HostileValue {
    const char* name;
    std::string json;
    const char* reason;
};

std::vector<HostileValue> hostileValues() {
    std::string manyValues = "[0";
    // Makes 150,000 zeros in total, counting the one already in the string.
    for (int i = 1; i < 150'000; ++i)
        manyValues += ",0";
    manyValues += "]";
    // Each reason is a piece of text expected in the log line. The repeated key "a" has another
    // member between its two uses, so comparing neighbouring keys would not find it.
    return {
        { "Deep", std::string(200, '[') + std::string(200, ']'), "the document is nested too deeply" },
        { "ManyValues", manyValues, "the document holds too many values" },
        { "LongText", "\"" + std::string(2 << 20, 'a') + "\"", "the flow is too large" },
        { "KeyTwice", R"({"a":1,"b":{"c":[]},"a":2})", "an object names a key twice" },
    };
}

TEST_F(Resolution, LimitsHoldForTheFlowOnly) {
    for (const auto& value : hostileValues()) {
        SCOPED_TRACE(value.name);
        logLines.clear();
        // The same value stands beside `dynamicContent` and on both sides of the flow within it,
        // because none of these places may count towards the flow's limits.
        std::string beside = R"({"paywall":)" + value.json + R"(,"dynamicContent":{"banner":)" + value.json +
                             R"(,"onboarding":)" + flowJSON("remote-1") + R"(,"after":)" + value.json + "}}";
        auto flow = resolve(beside);
        ASSERT_TRUE(flow);
        EXPECT_EQ(flow->revision, "remote-1");
        EXPECT_TRUE(logLines.empty());

        // The first call stored remote-1. If it stayed, the second call would fall back to it and
        // hide the refusal.
        defaults.removeObject(kKey);
        // Now the value is inside the flow. Its key is unknown to the schema, but the limits apply
        // all the same.
        auto refused = resolve(configWith(flowJSON("remote-2", R"(,"extra":)" + value.json)));
        EXPECT_FALSE(refused);
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find("Onboarding flow of the app configuration refused"), std::string::npos) << logLines[0];
        EXPECT_NE(logLines[0].find(value.reason), std::string::npos) << logLines[0];
    }
}

TEST_F(Resolution, RefusedConfigurationsAreLoggedAndFallBackToTheCache) {
    defaults.setString(kKey, flowJSON("cached-1"));
    struct Case {
        std::string configuration;
        const char* reason;
    };
    // A key given twice is harmless beside the flow, but here it is `dynamicContent` itself, which
    // lies on the way to the flow. The rows cover the stages in turn: parsing, finding the flow,
    // validating it and decoding it.
    for (const auto& c : std::vector<Case> {
             { "{broken", "not valid JSON" },
             { R"({"dynamicContent":{},"dynamicContent":{"onboarding":)" + flowJSON("r") + "}}", "names a key twice" },
             { configWith(flowJSON("   ")), "emptyRevision" },
             { configWith(R"({"schemaVersion":"1"})"), "schemaVersion: an integer is required" },
         }) {
        logLines.clear();
        auto flow = resolve(c.configuration);
        ASSERT_TRUE(flow) << c.configuration;
        EXPECT_EQ(flow->revision, "cached-1");
        ASSERT_EQ(logLines.size(), 1u) << c.configuration;
        EXPECT_NE(logLines[0].find(c.reason), std::string::npos) << logLines[0];
    }
    logLines.clear();
    // The result comes from the cache. A configuration without a flow is not a refusal, so nothing
    // is logged.
    EXPECT_TRUE(resolve(std::string(R"({"dynamicContent":{"other":1}})")));  // no flow: nothing to refuse
    EXPECT_TRUE(logLines.empty());
}

TEST_F(Resolution, ValidConfigurationFlowIsGivenAndCached) {
    auto flow = resolve(configWith(flowJSON("remote-1")));
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->revision, "remote-1");
    ASSERT_TRUE(cached(defaults));
    // Decoded before comparing, since the cache holds the flow in its encoded form and not the
    // configuration's own text.
    EXPECT_EQ(decoded(*cached(defaults)), *flow);
}

TEST_F(Resolution, ValidConfigurationReplacesAnEqualCacheEntry) {
    // The same flow, written with other spacing: the entry is rewritten in the written form.
    std::string spaced = "  " + flowJSON("remote-1") + "  ";
    defaults.setString(kKey, spaced);
    auto flow = resolve(configWith(flowJSON("remote-1")));
    ASSERT_TRUE(flow);
    EXPECT_EQ(*flow, decoded(spaced));
    // The outer spaces are gone, so the entry was written again even though it already held an
    // equal flow.
    EXPECT_EQ(cached(defaults), *flow->encode());
}

TEST_F(Resolution, FallsBackToTheCacheAndLeavesItUnchanged) {
    // The leading space is a marker: reading the entry and writing it back in encoded form would
    // drop it.
    std::string entry = " " + flowJSON("cached-1");
    // The reasons for falling back are of two kinds: there is no flow to use, or there is one that
    // fails to parse, decode or validate.
    for (const std::optional<std::string>& configuration : std::vector<std::optional<std::string>> {
             std::nullopt,
             std::string("{}"),
             std::string(R"({"dynamicContent":{"other":1}})"),
             std::string("null"),
             std::string("42"),
             std::string("{broken"),
             configWith(flowJSON("   ")),                                 // fails validation
             configWith(flowJSON("r", R"(,"minimumAppBuild":11)")),      // newer than the build
             configWith(R"({"schemaVersion":"1"})"),                      // fails decoding
         }) {
        // Stored again in every round, so a change made in one round cannot carry over to the
        // next.
        defaults.setString(kKey, entry);
        auto flow = resolve(configuration);
        ASSERT_TRUE(flow) << configuration.value_or("(none)");
        EXPECT_EQ(flow->revision, "cached-1");
        EXPECT_EQ(cached(defaults), entry);
    }
}

TEST_F(Resolution, NothingValidGivesNothing) {
    EXPECT_FALSE(resolve(std::nullopt));
    EXPECT_FALSE(resolve(configWith(flowJSON(""))));
    // A refused flow must not reach the cache either.
    EXPECT_FALSE(defaults.contains(kKey));
}

TEST_F(Resolution, CachedFlowIsValidatedAgainstTheCurrentBuildAndScreens) {
    defaults.setString(kKey, flowJSON("cached", R"(,"minimumAppBuild":20)"));
    // The entry is checked anew on every call. A minimum of 20 passes on build 20 and fails on 19,
    // and the call after that fails because "speed" is not in the supported set.
    EXPECT_TRUE(resolve(std::nullopt, 20));
    EXPECT_FALSE(resolve(std::nullopt, 19));
    EXPECT_FALSE(resolveOnboardingFlow(std::nullopt, defaults, kKey, { "start_now" }, 20));
    EXPECT_TRUE(defaults.contains(kKey));  // a stale entry stays
}

TEST_F(Resolution, BrokenCacheEntriesGiveNothingAndStay) {
    // The store can hold values other than text, so a number and an object are tried along with
    // text that is not JSON or not UTF-8.
    for (const nlohmann::json& entry : { nlohmann::json("{not json"), nlohmann::json(17), nlohmann::json::object(),
                                         nlohmann::json(std::string("[\xFF]")) }) {
        defaults.setObject(kKey, entry);
        // By default `dump` throws on text that is not UTF-8, as in the last entry; the replacing
        // handler lets the failure message be printed.
        EXPECT_FALSE(resolve(std::nullopt)) << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        EXPECT_EQ(defaults.object(kKey), entry);
    }
}

TEST(OnboardingBuildNumber, ReadsOnlyWholeDecimalIntegers) {
    struct Case {
        std::optional<std::string> text;
        std::int64_t expected;
    };
    // The whole text must be one optional sign followed by digits. Anything else gives 0, and so
    // does 9223372036854775808, one past the largest value, which is neither clamped nor wrapped.
    for (const auto& c : std::vector<Case> {
             { "1234", 1234 }, { "+7", 7 }, { "-3", -3 }, { "007", 7 },
             { "9223372036854775807", INT64_MAX }, { "-9223372036854775808", INT64_MIN },
             { "9223372036854775808", 0 }, { "1.2.3", 0 }, { "12 ", 0 }, { " 12", 0 }, { "12a", 0 },
             { "", 0 }, { "+", 0 }, { "-", 0 }, { "+-1", 0 }, { "--1", 0 }, { "0x10", 0 },
             { "\xD9\xA3", 0 },  // an Arabic-Indic digit is no decimal digit here
             { std::nullopt, 0 },
         }) {
        EXPECT_EQ(onboardingBuildNumber(c.text), c.expected) << c.text.value_or("(none)");
    }
}

TEST(OnboardingFlowCacheKey, NamesTheBundleOrUnknown) {
    EXPECT_EQ(onboardingFlowCacheKey(std::string("org.montaro.app")), "DQOnboardingFlow.v1.org.montaro.app");
    EXPECT_EQ(onboardingFlowCacheKey(std::nullopt), "DQOnboardingFlow.v1.unknown");
    // An empty bundle name is treated like a missing one, so no key ends in a bare dot.
    EXPECT_EQ(onboardingFlowCacheKey(std::string()), "DQOnboardingFlow.v1.unknown");
}

TEST(OnboardingStepParameters, CarryEveryFieldAndFinished) {
    auto p = onboardingStepParameters("Start Now", 3, "rev-2", "start_now", { "a", "b" }, std::nullopt);
    // Comparing the whole object also catches an extra key. No next screen is written as
    // "finished", not left out.
    EXPECT_EQ(p, nlohmann::json::parse(R"({"step":"Start Now","step_index":3,"flow_revision":"rev-2",
        "screen_id":"start_now","choice_ids":["a","b"],"next_screen_id":"finished"})"));
    p = onboardingStepParameters("Music", 0, "r", "music", {}, std::string("speed"));
    EXPECT_EQ(p["next_screen_id"], "speed");
    // An empty list of choices is still sent, as `[]`.
    EXPECT_EQ(p["choice_ids"], nlohmann::json::array());
    // The JSON library treats 3 and 3.0 as equal, so the comparison above could not tell an
    // integer from a fraction type.
    EXPECT_TRUE(p["step_index"].is_number_integer());
}

}  // namespace
