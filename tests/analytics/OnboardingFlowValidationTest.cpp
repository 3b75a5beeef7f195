// The checks a flow passes before the app follows it: one case per rule.
#include <functional>
#include <gtest/gtest.h>

#include "analytics/DQOnboardingFlowValidation.hpp"

namespace {

using Op = DQOnboardingCondition::Operation;
using V = DQOnboardingFlowValidationError;

// "bonus" is supported but is no screen of `validFlow`. Cases can therefore name it as a missing
// screen or add it as a new one without running into `unsupportedScreenID` first.
const std::set<std::string> kSupported { "promo_videos", "ratings", "music", "start_now", "speed", "bonus" };
// Lies above the minimum of 90 in `validFlow`, so a case can move the minimum to either side of
// it.
constexpr std::int64_t kBuild = 100;

// A route without a condition, which is a screen's fallback. The rules want exactly one on every
// non-terminal screen, in last place.
DQOnboardingRoute to(std::string target) { return { std::move(target), std::nullopt }; }
DQOnboardingRoute when(std::string target, std::string key, Op op, std::vector<std::string> values) {
    return { std::move(target), DQOnboardingCondition { std::move(key), op, std::move(values) } };
}
// A non-terminal screen without a choice list; a case that needs choices sets them afterwards.
DQOnboardingScreen screen(std::string id, std::vector<DQOnboardingRoute> routes) {
    return { std::move(id), false, std::nullopt, std::move(routes) };
}
DQOnboardingScreen terminal(std::string id) { return { std::move(id), true, std::nullopt, {} }; }

// A flow that passes every check and uses every feature a check looks at.
DQOnboardingFlow validFlow() {
    DQOnboardingFlow flow;
    flow.schemaVersion = 1;
    flow.revision = "2026-12-a";
    flow.minimumAppBuild = 90;
    flow.entryScreenID = "promo_videos";
    flow.progressScreenIDs = { "promo_videos", "music" };
    // Several cases count on this order and these links. promo_videos leads to music or ratings,
    // ratings to music, music to speed or start_now, and start_now to speed. Music and speed are
    // thus each reached by two ways without a loop, and the conditional routes stand before the
    // fallback.
    flow.screens = {
        screen("promo_videos", { when("music", "goal", Op::containsAny, { "a" }), to("ratings") }),
        screen("ratings", { to("music") }),
        screen("music", { when("speed", "goal", Op::isSet, {}), to("start_now") }),
        screen("start_now", { to("speed") }),
        terminal("speed"),
    };
    flow.screens[0].choiceIDs = std::vector<std::string> { "a", "b" };
    return flow;
}

// The reference points into `flow.screens`, so it must not be used after screens are added or
// removed.
DQOnboardingScreen& find(DQOnboardingFlow& flow, const std::string& id) {
    for (auto& s : flow.screens)
        if (s.id == id)
            return s;
    // Throwing makes a misspelt name fail the test; otherwise a case might go on with an unchanged
    // flow.
    throw std::logic_error("no screen " + id);
}

// Gives the broken rule, or nothing when the flow is accepted, and checks on the way what both
// outcomes promise.
std::optional<V> validate(const DQOnboardingFlow& flow, std::int64_t build = kBuild,
                          const std::set<std::string>& supported = kSupported) {
    auto result = validateOnboardingFlow(flow, supported, build);
    if (result.ok()) {
        // An accepted flow comes back unchanged. The revision " a b\n" passes the blank check, for
        // example, and keeps its outer space and line break.
        EXPECT_EQ(*result, flow);
        return std::nullopt;
    }
    EXPECT_EQ(result.error().domain, kDQOnboardingFlowValidationErrorDomain);
    // Turns the general error back into the rule's enumerator, so the cases can compare rules
    // instead of numbers.
    auto f = onboardingFlowValidationError(result.error());
    EXPECT_TRUE(f);
    EXPECT_EQ(result.error().message, toString(*f));
    return f;
}

struct Breach {
    const char* name;
    // Breaks or bends a fresh copy of the valid flow.
    std::function<void(DQOnboardingFlow&)> change;
    std::optional<V> expected;  // none: still valid
};

class OnboardingFlowValidation : public testing::TestWithParam<Breach> {};

TEST_P(OnboardingFlowValidation, GivesTheRulesError) {
    // Stops here if the starting flow is itself refused, since no result after the change would
    // then say anything about the change.
    ASSERT_EQ(validate(validFlow()), std::nullopt);
    auto flow = validFlow();
    GetParam().change(flow);
    EXPECT_EQ(validate(flow), GetParam().expected);
}

// The rows also fix the order of the checks. An unsupported screen wins over its bad route target
// and over being unreachable. The boundaries are tested from both sides: a minimum build of 100
// passes on build 100, and 101 does not. Zero-width space U+200B does not count as blank, while
// U+00A0, U+2028 and U+3000 do.
INSTANTIATE_TEST_SUITE_P(
    Rules, OnboardingFlowValidation,
    testing::Values(
        Breach { "SchemaVersion2", [](auto& f) { f.schemaVersion = 2; }, V::unsupportedSchema },
        Breach { "SchemaVersion0", [](auto& f) { f.schemaVersion = 0; }, V::unsupportedSchema },
        Breach { "MinimumBuildAboveBuild", [](auto& f) { f.minimumAppBuild = kBuild + 1; }, V::unsupportedBuild },
        Breach { "MinimumBuildEqualToBuild", [](auto& f) { f.minimumAppBuild = kBuild; }, std::nullopt },
        Breach { "NoMinimumBuild", [](auto& f) { f.minimumAppBuild.reset(); }, std::nullopt },
        Breach { "EmptyRevision", [](auto& f) { f.revision = ""; }, V::emptyRevision },
        Breach { "RevisionOfSpacesAndLineBreaks", [](auto& f) { f.revision = " \t\r\n\u00a0\u2028\u3000 "; }, V::emptyRevision },
        Breach { "RevisionWithInnerSpace", [](auto& f) { f.revision = " a b\n"; }, std::nullopt },
        Breach { "RevisionOfZeroWidthSpace", [](auto& f) { f.revision = "\u200b"; }, std::nullopt },
        Breach { "DuplicateScreenID", [](auto& f) { f.screens.push_back(terminal("speed")); }, V::duplicateScreenID },
        Breach { "UnsupportedScreenID", [](auto& f) {
                    // The route to this screen is renamed with it on the next line, which leaves
                    // the unsupported name as the only fault.
                    find(f, "ratings").id = "intro";
                    f.screens[0].routes[1].to = "intro";
                }, V::unsupportedScreenID },
        Breach { "UnsupportedScreenNobodyReaches", [](auto& f) { f.screens.push_back(screen("unknown", { to("nowhere") })); }, V::unsupportedScreenID },
        Breach { "EntryNotAScreen", [](auto& f) { f.entryScreenID = "bonus"; }, V::invalidEntryScreen },
        Breach { "NoScreens", [](auto& f) { f.screens.clear(); f.progressScreenIDs.clear(); }, V::invalidEntryScreen },
        Breach { "ProgressTwice", [](auto& f) { f.progressScreenIDs.push_back("music"); }, V::invalidProgressScreen },
        Breach { "ProgressNotAScreen", [](auto& f) { f.progressScreenIDs.push_back("bonus"); }, V::invalidProgressScreen },
        Breach { "NoProgress", [](auto& f) { f.progressScreenIDs.clear(); }, std::nullopt },
        Breach { "TerminalWithRoute", [](auto& f) { find(f, "speed").routes = { to("ratings") }; }, V::invalidTerminalScreen },
        Breach { "NonTerminalWithoutRoutes", [](auto& f) { find(f, "start_now").routes.clear(); }, V::invalidRoutes },
        Breach { "NoFallback", [](auto& f) { find(f, "start_now").routes = { when("speed", "k", Op::isSet, {}) }; }, V::invalidRoutes },
        Breach { "TwoFallbacks", [](auto& f) { find(f, "start_now").routes = { to("speed"), to("speed") }; }, V::invalidRoutes },
        Breach { "FallbackNotLast", [](auto& f) {
                    // The same two routes as in the valid flow, swapped. There is still exactly
                    // one fallback, so its position alone is at fault.
                    find(f, "music").routes = { to("start_now"), when("speed", "goal", Op::isSet, {}) };
                }, V::invalidRoutes },
        Breach { "DuplicateChoice", [](auto& f) { f.screens[0].choiceIDs->push_back("a"); }, V::invalidCondition },
        Breach { "DuplicateChoiceOnTerminal", [](auto& f) { find(f, "speed").choiceIDs = std::vector<std::string> { "x", "x" }; }, V::invalidCondition },
        Breach { "EmptyChoiceList", [](auto& f) { f.screens[0].choiceIDs = std::vector<std::string> {}; }, std::nullopt },
        Breach { "EmptyAnswerKey", [](auto& f) { f.screens[0].routes[0].when->answerKey = ""; }, V::invalidCondition },
        Breach { "SpaceAnswerKey", [](auto& f) { f.screens[0].routes[0].when->answerKey = " "; }, std::nullopt },
        Breach { "EqualsWithoutValues", [](auto& f) {
                    f.screens[0].routes[0].when->operation = Op::equals;
                    // The operation alone would still be valid with the value "a"; it is the empty
                    // list that breaks the rule for `equals`.
                    f.screens[0].routes[0].when->values.clear();
                }, V::invalidCondition },
        Breach { "NotContainsAnyWithoutValues", [](auto& f) { f.screens[0].routes[0].when = DQOnboardingCondition { "goal", Op::notContainsAny, {} }; }, V::invalidCondition },
        Breach { "IsSetWithValues", [](auto& f) { find(f, "music").routes[0].when->values = { "x" }; }, std::nullopt },
        Breach { "RouteTargetNotAScreen", [](auto& f) { find(f, "ratings").routes[0].to = "bonus"; }, V::invalidRouteTarget },
        Breach { "TargetCheckedBeforeCondition", [](auto& f) {
                    // This route has a missing target, an empty key and no values for `equals`;
                    // the target is reported.
                    f.screens[0].routes[0] = when("bonus", "", Op::equals, {});
                }, V::invalidRouteTarget },
        Breach { "UnreachableTerminal", [](auto& f) { f.screens.push_back(terminal("bonus")); }, V::unreachableScreen },
        Breach { "LoopTheEntryCannotReach", [](auto& f) {
                    // The same self-route on a screen that the entry reaches gives `cycle`. Here
                    // it gives `unreachableScreen`, so loops are reported only where the entry can
                    // lead.
                    f.screens.push_back(screen("bonus", { to("bonus") }));
                }, V::unreachableScreen },
        Breach { "SelfRoute", [](auto& f) { find(f, "start_now").routes = { when("start_now", "k", Op::isSet, {}), to("speed") }; }, V::cycle },
        Breach { "LoopBackToEntry", [](auto& f) { find(f, "start_now").routes = { when("promo_videos", "k", Op::isSet, {}), to("speed") }; }, V::cycle },
        Breach { "CycleWinsOverUnreachable", [](auto& f) {
                    // Makes the loop music, start_now, music. Speed stays reachable through
                    // music's conditional route, so "bonus" below is the only unreachable screen.
                    find(f, "start_now").routes = { to("music") };
                    f.screens.push_back(terminal("bonus"));
                }, V::cycle },
        Breach { "DiamondIsNoCycle", [](auto& f) { find(f, "ratings").routes = { when("start_now", "g", Op::isSet, {}), to("music") }; }, std::nullopt },
        Breach { "FirstFaultyScreenInListOrderWins", [](auto& f) {
                    // ratings (second) has a bad target; start_now (fourth) has no routes, a
                    // case that comes earlier in the enumeration.
                    find(f, "ratings").routes[0].to = "bonus";
                    find(f, "start_now").routes.clear();
                }, V::invalidRouteTarget }),
    [](const testing::TestParamInfo<Breach>& info) { return info.param.name; });

TEST(OnboardingFlowValidationCases, SingleTerminalEntryIsValid) {
    DQOnboardingFlow flow;
    flow.schemaVersion = 1;
    flow.revision = "one";
    flow.entryScreenID = "speed";
    // One screen serves as entry and end, with no routes, progress list or minimum build.
    flow.screens = { terminal("speed") };
    EXPECT_EQ(validate(flow), std::nullopt);
}

TEST(OnboardingFlowValidationCases, BuildZeroRefusesAnyPositiveMinimum) {
    auto flow = validFlow();
    // A flow is refused when its minimum is greater than the build. Against build 0, a minimum of
    // 1 fails, while 0 and -5 pass.
    flow.minimumAppBuild = 1;
    EXPECT_EQ(validate(flow, 0), V::unsupportedBuild);
    flow.minimumAppBuild = 0;
    EXPECT_EQ(validate(flow, 0), std::nullopt);
    flow.minimumAppBuild = -5;
    EXPECT_EQ(validate(flow, 0), std::nullopt);
}

TEST(OnboardingFlowValidationCases, SupportedSetDecides) {
    // "speed" is missing from the set passed in, though it is still a screen of the flow.
    EXPECT_EQ(validate(validFlow(), kBuild, { "promo_videos", "ratings", "music", "start_now" }), V::unsupportedScreenID);
}

TEST(OnboardingFlowValidationCases, LongChainsAndWideFansStayOffTheCallStack) {
    // A chain far longer than any recursion could follow, and a screen with many routes.
    constexpr int kScreens = 200'000;
    // The generated names are not in `kSupported`, so the test builds its own set alongside the
    // screens.
    std::set<std::string> supported;
    DQOnboardingFlow flow;
    flow.schemaVersion = 1;
    flow.revision = "long";
    flow.entryScreenID = "s0";
    for (int i = 0; i < kScreens; ++i) {
        std::string id = "s" + std::to_string(i);
        supported.insert(id);
        if (i + 1 < kScreens)
            flow.screens.push_back(screen(id, { to("s" + std::to_string(i + 1)) }));
        else
            flow.screens.push_back(terminal(id));
    }
    // s0 also fans out to every tenth screen before its fallback.
    std::vector<DQOnboardingRoute> fan;
    // Adds conditional routes to s10, s20 and so on up to s199990, which is 19,999 in all. Those
    // screens are now reached both directly and along the chain, which must not be taken for a
    // loop.
    for (int i = 10; i < kScreens; i += 10)
        fan.push_back(when("s" + std::to_string(i), "k", Op::isSet, {}));
    fan.push_back(to("s1"));
    flow.screens[0].routes = fan;
    EXPECT_EQ(validate(flow, kBuild, supported), std::nullopt);

    // Closes the whole chain into one loop of 200,000 screens. The name is passed by value, so it
    // is copied before the assignment replaces the screen it came from.
    flow.screens.back() = screen(flow.screens.back().id, { to("s0") });
    EXPECT_EQ(validate(flow, kBuild, supported), V::cycle);
}

TEST(OnboardingFlowValidationCases, TrimsUnicodeSpaceOnly) {
    // Space goes from both ends, including the wide space U+2003, the next-line character U+0085
    // and the paragraph separator U+2029. The no-break space between "r" and "x" stays because it
    // is inside.
    EXPECT_EQ(trimmedOnboardingRevision("\u2003 r\u00a0x \u0085\u2029"), "r\u00a0x");
    // A byte that is not valid UTF-8 counts as content: the space after it is removed and the byte
    // itself is kept.
    EXPECT_EQ(trimmedOnboardingRevision("\xFF "), "\xFF");
    EXPECT_EQ(trimmedOnboardingRevision("\xC0\xA0"), "\xC0\xA0");  // an overlong space is no space
    // U+FEFF has no width but is not a space character, so it stays even at the start.
    EXPECT_EQ(trimmedOnboardingRevision("\uFEFFr"), "\uFEFFr");
}

}  // namespace
