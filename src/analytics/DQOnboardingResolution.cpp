/*
 * Picks the onboarding flow to run, trying the stored configuration first and the cache second. A
 * flow from either source goes through validateOnboardingFlow with the caller's screen IDs and
 * build number before it is returned. The cache is written here only after a configuration flow
 * has passed, so a refused one leaves the earlier entry in place as the fallback. The cache key,
 * build number and event parameters come from plain functions that share no state with the
 * resolution.
 */
#include "analytics/DQOnboardingResolution.hpp"

#include <charconv>

#include "analytics/DQOnboardingFlowValidation.hpp"

std::string onboardingFlowCacheKey(const std::optional<std::string>& bundleIdentifier) {
    bool named = bundleIdentifier && !bundleIdentifier->empty();
    return std::string(kDQOnboardingFlowCacheKeyPrefix) + (named ? *bundleIdentifier : std::string("unknown"));
}

std::int64_t onboardingBuildNumber(const std::optional<std::string>& bundleVersion) {
    if (!bundleVersion)
        return 0;
    std::string_view text = *bundleVersion;
    bool negative = false;
    // std::from_chars accepts a minus but no plus, so the sign comes off here and only a minus is
    // put back. "+42" gives 42, while "+-4" still has a sign left for the digit check and gives 0.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return 0;
    for (char c : text)
        if (c < '0' || c > '9')
            return 0;
    // Parse with the sign so that the most negative value fits.
    std::string digits = (negative ? "-" : "") + std::string(text);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A value beyond 64 bits sets ec: "9223372036854775808" gives 0, but the same digits after a
    // minus fit.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return 0;
    return value;
}

namespace {

std::optional<DQOnboardingFlow> validated(const DQOnboardingFlow& flow, const std::set<std::string>& supported,
                                          std::int64_t build) {
    auto result = validateOnboardingFlow(flow, supported, build);
    if (!result.ok())
        return std::nullopt;
    return std::move(result).value();
}

// The cache holds the written form as a text; a data value, should one be there, is read too.
std::optional<std::string> cachedBytes(DQDefaults& defaults, const std::string& key) {
    auto value = defaults.object(key);
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return value->get<std::string>();
    if (value->is_binary()) {
        const auto& bytes = value->get_binary();
        return std::string(bytes.begin(), bytes.end());
    }
    // A value of another type counts as no cache entry.
    return std::nullopt;
}

}  // namespace

std::optional<DQOnboardingFlow> resolveOnboardingFlow(const std::optional<std::string>& configuration,
                                                      DQDefaults& defaults, const std::string& cacheKey,
                                                      const std::set<std::string>& supportedScreenIDs,
                                                      std::int64_t buildNumber,
                                                      const std::function<void(const std::string&)>& log) {
    auto refused = [&](const foundation::Error& error) {
        if (log)
            log("Onboarding flow of the app configuration refused: " + error.message);
    };
    if (configuration) {
        auto envelope = DQOnboardingConfigurationEnvelope::decode(*configuration);
        // A refusal is logged and falls through to the cache; a configuration that decodes but
        // holds no flow does so without a log line.
        if (!envelope.ok()) {
            refused(envelope.error());
        } else if (const DQOnboardingFlow* remote = envelope->flow()) {
            auto flow = validateOnboardingFlow(*remote, supportedScreenIDs, buildNumber);
            if (flow.ok()) {
                // A failed encode only skips the cache write; the flow has passed its checks and
                // is returned anyway.
                if (auto bytes = flow->encode(); bytes.ok())
                    defaults.setObject(cacheKey, *bytes);
                return std::move(flow).value();
            }
            refused(flow.error());
        }
    }
    if (auto bytes = cachedBytes(defaults, cacheKey)) {
        auto flow = DQOnboardingFlow::decode(*bytes);
        // Validated again because the entry may have been stored under another build number or set
        // of supported screens. A failure here is not logged and gives none.
        if (flow.ok())
            return validated(*flow, supportedScreenIDs, buildNumber);
    }
    return std::nullopt;
}

nlohmann::json onboardingStepParameters(const std::string& step, std::int64_t stepIndex,
                                        const std::string& flowRevision, const std::string& screenID,
                                        const std::vector<std::string>& choiceIDs,
                                        const std::optional<std::string>& nextScreenID) {
    // Each inner list is a pair that starts with a string, so nlohmann builds an object. Empty
    // choiceIDs still appear, as an empty array.
    return nlohmann::json { { "step", step },
                            { "step_index", stepIndex },
                            { "flow_revision", flowRevision },
                            { "screen_id", screenID },
                            { "choice_ids", choiceIDs },
                            { "next_screen_id", nextScreenID.value_or("finished") } };
}
