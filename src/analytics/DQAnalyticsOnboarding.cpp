// The onboarding services of the analytics client: flow resolution and step events.
#include "analytics/DQAnalytics.hpp"
#include "analytics/DQOnboardingResolution.hpp"

// Gathers the inputs for choosing an onboarding flow and turns finished steps into analytics
// events. The stored configuration, cache key, screen set and build number go to
// resolveOnboardingFlow, which makes the choice, while both step methods go through trackEvent
// under one event name. Without user defaults there is no flow.
std::optional<DQOnboardingFlow> DQAnalytics::onboardingFlow(const std::set<std::string>& supportedScreenIDs,
                                                            std::optional<std::int64_t> buildNumber) {
    const auto& environment = m_environment;
    auto info = [&](const char* key) -> std::optional<std::string> {
        return environment.infoString ? environment.infoString(key) : std::nullopt;
    };
    if (!environment.defaults)
        return std::nullopt;
    // A build number from the caller wins, even 0; the bundle's value is read only when none is
    // given.
    std::int64_t build = buildNumber ? *buildNumber : onboardingBuildNumber(info("CFBundleVersion"));
    std::string cacheKey = onboardingFlowCacheKey(info("CFBundleIdentifier"));
    std::optional<std::string> configuration;
    // Without a configuration object the resolver receives none and has only the cache to work
    // from.
    if (environment.appConfiguration)
        configuration = environment.appConfiguration->configuration();
    return resolveOnboardingFlow(configuration, *environment.defaults, cacheKey, supportedScreenIDs, build,
                                 environment.log);
}

void DQAnalytics::trackOnboardingStep(const std::string& step, std::int64_t stepIndex, const std::string& flowRevision,
                                      const std::string& screenID, const std::vector<std::string>& choiceIDs,
                                      const std::optional<std::string>& nextScreenID, std::function<void()> completion) {
    trackEvent(kDQOnboardingStepEventName,
               onboardingStepParameters(step, stepIndex, flowRevision, screenID, choiceIDs, nextScreenID),
               [completion = std::move(completion)](const std::optional<std::string>&) {
                   // The response text is dropped, so the caller cannot tell success from failure.
                   // Calling an empty std::function would throw, hence the test.
                   if (completion)
                       completion();
               });
}

void DQAnalytics::trackOnboardingStep(const std::string& step, std::int64_t stepIndex, std::function<void()> completion) {
    trackEvent(kDQOnboardingStepEventName, DQJSONObject { { "step", step }, { "step_index", stepIndex } },
               [completion = std::move(completion)](const std::optional<std::string>&) {
                   if (completion)
                       completion();
               });
}
