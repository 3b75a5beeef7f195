// Route evaluation: which screen follows a screen for given answers.
#include <gtest/gtest.h>

#include "analytics/DQOnboardingFlow.hpp"

namespace {

using Op = DQOnboardingCondition::Operation;

// One row of the table below. The condition under test asks about question "k", so a row whose
// answers hold another key acts like an unanswered question.
struct Holds {
    Op op;
    std::vector<std::string> values;
    DQOnboardingAnswers answers;
    bool expected;
};

// Stored values and given answers are compared as sets: { b, a, a } equals { a, b }, since neither
// order nor repeats count, while { a, c } does not equal { a } and "A" differs from "a". For isSet
// the condition's own values are ignored and an empty answer list counts as unset.
TEST(OnboardingRouting, ConditionsCompareSets) {
    const DQOnboardingAnswers none;
    for (const auto& c : std::vector<Holds> {
             { Op::equals, { "a", "b" }, { { "k", { "b", "a", "a" } } }, true },
             { Op::equals, { "a", "b" }, { { "k", { "a" } } }, false },
             { Op::equals, { "a" }, { { "k", { "a", "c" } } }, false },
             { Op::equals, { "a" }, { { "k", { "A" } } }, false },
             { Op::equals, { "a" }, { { "other", { "a" } } }, false },
             { Op::containsAny, { "a", "b" }, { { "k", { "c", "b" } } }, true },
             { Op::containsAny, { "a", "b" }, { { "k", { "c" } } }, false },
             { Op::containsAll, { "a", "b" }, { { "k", { "a" } } }, false },
             { Op::containsAll, { "a", "b" }, { { "k", { "b", "c", "a" } } }, true },
             { Op::notContainsAny, { "a", "b" }, { { "k", { "c" } } }, true },
             { Op::notContainsAny, { "a", "b" }, { { "k", { "c", "a" } } }, false },
             { Op::isSet, {}, { { "k", { "x" } } }, true },
             { Op::isSet, { "y" }, { { "k", { "x" } } }, true },
             { Op::isSet, {}, { { "k", {} } }, false },
             // With no answers at all only notContainsAny holds.
             { Op::notContainsAny, { "a" }, none, true },
             { Op::equals, { "a" }, none, false },
             { Op::containsAny, { "a" }, none, false },
             { Op::containsAll, { "a" }, none, false },
             { Op::isSet, {}, none, false },
         }) {
        DQOnboardingCondition condition { "k", c.op, c.values };
        EXPECT_EQ(condition.holds(c.answers), c.expected) << rawValue(c.op) << " " << testing::PrintToString(c.values);
    }
}

// Builds a flow whose routes from "start" depend on their order: two conditional ones, then an
// unconditional fallback to "ratings". The list ends with a second screen also called "start",
// terminal and without routes; if a lookup picked that one, every step from "start" would end the
// flow, so the tests also pin that the first match wins.
DQOnboardingFlow branchingFlow() {
    auto cond = [](std::string to, Op op, std::vector<std::string> values) {
        return DQOnboardingRoute { std::move(to), DQOnboardingCondition { "goal", op, std::move(values) } };
    };
    DQOnboardingFlow flow;
    flow.schemaVersion = 1;
    flow.revision = "r";
    flow.entryScreenID = "start";
    flow.screens = {
        { "start", false, std::nullopt,
          { cond("music", Op::containsAny, { "music" }), cond("speed", Op::notContainsAny, { "slow" }),
            { "ratings", std::nullopt } } },
        { "music", false, std::nullopt, { { "end", std::nullopt } } },
        { "speed", false, std::nullopt, { { "end", std::nullopt } } },
        { "ratings", false, std::nullopt, { { "end", std::nullopt } } },
        { "end", true, std::nullopt, { { "start", std::nullopt } } },
        { "start", true, std::nullopt, {} },
    };
    return flow;
}

// With { music, slow } the first route matches and the rest are not consulted. With { slow } both
// conditions fail, since "music" is absent and "slow" is excluded, which leaves the fallback
// "ratings".
TEST(OnboardingRouting, FirstRouteTakenGivesTheNextScreen) {
    auto flow = branchingFlow();
    EXPECT_EQ(flow.nextScreenID("start", {}), "speed");  // the first notContainsAny route
    EXPECT_EQ(flow.nextScreenID("start", { { "goal", { "music", "slow" } } }), "music");
    EXPECT_EQ(flow.nextScreenID("start", { { "goal", { "slow" } } }), "ratings");
    EXPECT_EQ(flow.nextScreenID("music", { { "goal", { "x" } } }), "end");
}

TEST(OnboardingRouting, EndsAtTerminalAndUnknownScreens) {
    auto flow = branchingFlow();
    EXPECT_EQ(flow.nextScreenID("end", {}), std::nullopt);  // terminal, even with a route
    EXPECT_EQ(flow.nextScreenID("nowhere", {}), std::nullopt);
    EXPECT_EQ(flow.nextScreenID("", {}), std::nullopt);
}

TEST(OnboardingRouting, NoRouteTakenEndsTheFlowOnAnUnvalidatedFlow) {
    auto flow = branchingFlow();
    // Takes away the unconditional route to "ratings". The answer "slow" fails both routes that
    // remain, so the result is nullopt and no screen is picked by default.
    flow.screens[0].routes.pop_back();
    EXPECT_EQ(flow.nextScreenID("start", { { "goal", { "slow" } } }), std::nullopt);
    // A screen that is not terminal but has an empty route list ends the flow in the same way.
    flow.screens[1].routes.clear();
    EXPECT_EQ(flow.nextScreenID("music", {}), std::nullopt);
}

}  // namespace
