#pragma once
// Flow resolution and step-event parameters of the onboarding client, as plain functions of
// their inputs so that the client's members stay thin.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/DQDefaults.hpp"
#include "analytics/DQOnboardingFlow.hpp"

inline constexpr const char* kDQOnboardingFlowCacheKeyPrefix = "DQOnboardingFlow.v1.";
inline constexpr const char* kDQOnboardingStepEventName = "onboarding_step";

// "DQOnboardingFlow.v1." followed by the bundle identifier, or by "unknown" without one (or an empty one).
std::string onboardingFlowCacheKey(const std::optional<std::string>& bundleIdentifier);

// The build number from the bundle's "CFBundleVersion": a text that reads in full as a decimal
// integer (optional sign, digits only, 64-bit range); anything else gives 0.
std::int64_t onboardingBuildNumber(const std::optional<std::string>& bundleVersion);

// The flow of the stored configuration when it decodes and validates (then written to the
// cache), else the cached flow when it decodes and validates, else none. Never fails; a
// configuration that is refused is logged with the reason.
std::optional<DQOnboardingFlow> resolveOnboardingFlow(const std::optional<std::string>& configuration,
                                                      DQDefaults& defaults, const std::string& cacheKey,
                                                      const std::set<std::string>& supportedScreenIDs,
                                                      std::int64_t buildNumber,
                                                      const std::function<void(const std::string&)>& log = {});

// The parameters of one "onboarding_step" event; "next_screen_id" is "finished" without a next screen.
nlohmann::json onboardingStepParameters(const std::string& step, std::int64_t stepIndex,
                                        const std::string& flowRevision, const std::string& screenID,
                                        const std::vector<std::string>& choiceIDs,
                                        const std::optional<std::string>& nextScreenID);
