/*
 * Decides whether a decoded onboarding flow can be run by this build, and returns either a copy of
 * it or the first failure found. The checks go from the whole flow to its single screens and then
 * to the route graph, and later ones rely on what earlier ones proved. The graph walk refuses
 * loops and records the screens it reaches, which must be all of them. In an accepted flow,
 * following routes from the entry therefore ends at a terminal screen, whatever the answers.
 */
#include "analytics/DQOnboardingFlowValidation.hpp"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "analytics/DQText.hpp"

using foundation::Error;
using foundation::Result;
using Failure = DQOnboardingFlowValidationError;

namespace {

// Indexed by the error's code minus one, so the order must follow the enum's.
constexpr const char* kCaseNames[] = {
    "unsupportedSchema",     "unsupportedBuild",      "emptyRevision",   "duplicateScreenID",
    "unsupportedScreenID",   "invalidEntryScreen",    "invalidProgressScreen",
    "invalidTerminalScreen", "invalidRoutes",         "invalidCondition", "invalidRouteTarget",
    "unreachableScreen",     "cycle",
};

Error failure(Failure f) {
    return Error(kDQOnboardingFlowValidationErrorDomain, static_cast<long>(f), toString(f));
}

// Depth-first walk from the entry over the route graph, with an explicit stack so that a long
// chain of screens cannot exhaust the call stack. Each screen enters the stack at most once, so
// the walk ends after at most screens + routes steps.
std::optional<Failure> visitOnboardingScreen(
    std::string_view entry, const std::unordered_map<std::string_view, std::vector<std::string_view>>& graph,
    std::unordered_set<std::string_view>& reached) {
    struct Frame {
        std::string_view id;
        const std::vector<std::string_view>* targets;
        std::size_t next;
    };
    static const std::vector<std::string_view> kNoTargets;
    // A screen is on the path while its routes are still being followed, and finished once all of
    // them are done. Meeting a finished screen again is no loop: with a to b and c, and both to d,
    // the second visit to d is skipped. With a to b and b to a, the walk finds a still on the path
    // and reports a cycle.
    std::unordered_set<std::string_view> onPath;
    std::unordered_set<std::string_view> finished;
    std::vector<Frame> stack;

    auto enter = [&](std::string_view id) -> std::optional<Failure> {
        if (onPath.count(id))
            return Failure::cycle;
        if (finished.count(id))
            return std::nullopt;
        onPath.insert(id);
        reached.insert(id);
        auto it = graph.find(id);
        stack.push_back({ id, it == graph.end() ? &kNoTargets : &it->second, 0 });
        return std::nullopt;
    };

    if (auto f = enter(entry))
        return f;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.targets->size()) {
            // The index moves on before enter is called, because enter pushes onto the stack and
            // may reallocate it, which would leave top dangling. The target is a view of the
            // flow's own text and stays valid.
            std::string_view target = (*top.targets)[top.next++];
            if (auto f = enter(target))
                return f;
            continue;
        }
        // The id is read from top before the pop destroys that frame.
        onPath.erase(top.id);
        finished.insert(top.id);
        stack.pop_back();
    }
    return std::nullopt;
}

std::optional<Failure> checkScreen(const DQOnboardingScreen& screen,
                                   const std::unordered_set<std::string_view>& screenIDs) {
    if (screen.choiceIDs) {
        std::unordered_set<std::string_view> seen;
        // A choice listed twice is reported as an invalid condition.
        for (const auto& choice : *screen.choiceIDs)
            if (!seen.insert(choice).second)
                return Failure::invalidCondition;
    }
    if (screen.terminal)
        return screen.routes.empty() ? std::nullopt : std::optional(Failure::invalidTerminalScreen);
    if (screen.routes.empty())
        return Failure::invalidRoutes;
    std::size_t unconditional = 0;
    for (const auto& route : screen.routes)
        unconditional += route.when ? 0 : 1;
    // Exactly one unconditional route is required, and it must be the last. [when, plain] passes;
    // [plain, when] has the right count but fails on the last route, and [plain, plain] fails on
    // the count. This guarantees nextScreenID a match on a screen that is not terminal. The test
    // for empty routes above must come first, since back() needs an element.
    if (unconditional != 1 || screen.routes.back().when)
        return Failure::invalidRoutes;
    for (const auto& route : screen.routes) {
        if (!screenIDs.count(route.to))
            return Failure::invalidRouteTarget;
        if (!route.when)
            continue;
        if (route.when->answerKey.empty())
            return Failure::invalidCondition;
        // Without values, containsAny could not hold and containsAll would hold for any answer, so
        // only isSet may omit them.
        if (route.when->operation != DQOnboardingCondition::Operation::isSet && route.when->values.empty())
            return Failure::invalidCondition;
    }
    return std::nullopt;
}

std::optional<Failure> check(const DQOnboardingFlow& flow, const std::set<std::string>& supported,
                             std::int64_t buildNumber) {
    if (flow.schemaVersion != 1)
        return Failure::unsupportedSchema;
    // A minimum equal to the running build passes: with build 100, a minimum of 100 is accepted
    // and 101 is refused.
    if (flow.minimumAppBuild && *flow.minimumAppBuild > buildNumber)
        return Failure::unsupportedBuild;
    if (trimmedOnboardingRevision(flow.revision).empty())
        return Failure::emptyRevision;

    std::unordered_set<std::string_view> screenIDs;
    for (const auto& screen : flow.screens)
        screenIDs.insert(screen.id);
    // The set drops repeated ids, so screens a, b, a give 2 ids for 3 screens.
    if (screenIDs.size() < flow.screens.size())
        return Failure::duplicateScreenID;
    for (const auto& screen : flow.screens)
        if (!supported.count(screen.id))
            return Failure::unsupportedScreenID;
    // A flow without screens fails here, as no entry can be found in an empty set.
    if (!screenIDs.count(flow.entryScreenID))
        return Failure::invalidEntryScreen;

    std::unordered_set<std::string_view> progress;
    // An empty progress list is accepted; a repeated id or one that names no screen is not.
    for (const auto& id : flow.progressScreenIDs)
        if (!progress.insert(id).second || !screenIDs.count(id))
            return Failure::invalidProgressScreen;

    for (const auto& screen : flow.screens)
        if (auto f = checkScreen(screen, screenIDs))
            return f;

    // Conditions are ignored: each route is an edge, even if no answers could satisfy it. A loop
    // is thus refused even when the answers would never let a user follow it.
    std::unordered_map<std::string_view, std::vector<std::string_view>> graph;
    for (const auto& screen : flow.screens) {
        auto& targets = graph[screen.id];
        for (const auto& route : screen.routes)
            targets.push_back(route.to);
    }
    std::unordered_set<std::string_view> reached;
    if (auto f = visitOnboardingScreen(flow.entryScreenID, graph, reached))
        return f;
    // Entry and route targets were already checked to be screens, so the reached set lies within
    // the screen ids and equal sizes mean equal sets. A loop among screens cut off from the entry
    // is reported here as unreachable, because the walk never gets to it.
    if (reached.size() != screenIDs.size())
        return Failure::unreachableScreen;
    return std::nullopt;
}

}  // namespace

const char* toString(DQOnboardingFlowValidationError error) {
    // A value of 0 wraps round to the largest size_t, so the single upper bound test also catches
    // it.
    auto index = static_cast<std::size_t>(error) - 1;
    return index < std::size(kCaseNames) ? kCaseNames[index] : "unknown";
}

std::optional<DQOnboardingFlowValidationError> onboardingFlowValidationError(const Error& error) {
    if (error.domain != kDQOnboardingFlowValidationErrorDomain || error.code < 1 ||
        error.code > static_cast<long>(Failure::cycle))
        return std::nullopt;
    return static_cast<Failure>(error.code);
}

std::string trimmedOnboardingRevision(const std::string& revision) {
    return dqTrimmedWhitespaceAndLineBreaks(revision);
}

Result<DQOnboardingFlow> validateOnboardingFlow(const DQOnboardingFlow& flow,
                                                const std::set<std::string>& supportedScreenIDs,
                                                std::int64_t buildNumber) {
    if (auto f = check(flow, supportedScreenIDs, buildNumber))
        return failure(*f);
    // The flow is returned as it came in; the revision was trimmed only for the test and keeps any
    // surrounding whitespace.
    return flow;
}
