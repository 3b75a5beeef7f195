#pragma once
// The checks a decoded onboarding flow must pass before the app follows it.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "analytics/DQOnboardingFlow.hpp"
#include "foundation/Error.hpp"

// Why a flow was refused. Carried as the code of an Error in kDQOnboardingFlowValidationErrorDomain.
enum class DQOnboardingFlowValidationError {
    unsupportedSchema = 1,
    unsupportedBuild,
    emptyRevision,
    duplicateScreenID,
    unsupportedScreenID,
    invalidEntryScreen,
    invalidProgressScreen,
    invalidTerminalScreen,
    invalidRoutes,
    invalidCondition,
    invalidRouteTarget,
    unreachableScreen,
    cycle,
};

inline constexpr const char* kDQOnboardingFlowValidationErrorDomain = "DQOnboardingFlowValidationError";

// The case's name, e.g. "invalidRoutes".
const char* toString(DQOnboardingFlowValidationError error);
// The case an Error of the validation domain carries; none for any other error.
std::optional<DQOnboardingFlowValidationError> onboardingFlowValidationError(const foundation::Error& error);

// Gives the flow back unchanged when it passes every check, else the first check that fails.
foundation::Result<DQOnboardingFlow> validateOnboardingFlow(const DQOnboardingFlow& flow,
                                                            const std::set<std::string>& supportedScreenIDs,
                                                            std::int64_t buildNumber);

// The revision with Unicode white space and line breaks removed at both ends (invalid UTF-8
// bytes count as text, never as space).
std::string trimmedOnboardingRevision(const std::string& revision);
