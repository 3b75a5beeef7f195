#pragma once
// The properties the onboarding flow decoder and validator keep for any input: shared by the
// fuzz target and by the test that replays the committed corpus.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "analytics/DQOnboardingFlow.hpp"
#include "analytics/DQOnboardingFlowValidation.hpp"
#include "analytics/DQOnboardingResolution.hpp"

namespace onboardingfuzz {

struct Outcome {
    bool decoded { false };    // the input decoded as a flow (directly or inside an envelope)
    bool validated { false };  // and that flow passed validation against the app's screens
    std::string fault;         // a broken property; empty when all hold
};

inline const std::set<std::string>& appScreenIDs() {
    static const std::set<std::string> ids { "promo_videos", "ratings", "music", "start_now", "speed" };
    return ids;
}

// Follows routes from the entry; on a valid flow every walk ends at a terminal screen without
// visiting a screen twice. Capped at one step per screen.
inline bool walkEnds(const DQOnboardingFlow& flow, const DQOnboardingAnswers& answers, std::string& fault) {
    std::set<std::string> seen;
    std::optional<std::string> id = flow.entryScreenID;
    for (std::size_t step = 0; id; ++step) {
        if (step > flow.screens.size() || !seen.insert(*id).second) {
            fault = "a walk on a valid flow does not end";
            return false;
        }
        auto next = flow.nextScreenID(*id, answers);
        if (!next) {
            for (const auto& s : flow.screens)
                if (s.id == *id && !s.terminal) {
                    fault = "a walk on a valid flow stops on a screen that is not terminal";
                    return false;
                }
        }
        id = next;
    }
    return true;
}

inline void checkFlow(const DQOnboardingFlow& flow, Outcome& out) {
    out.decoded = true;
    auto bytes = flow.encode();
    if (!bytes.ok()) {
        out.fault = "a decoded flow does not encode: " + bytes.error().description();
        return;
    }
    auto again = DQOnboardingFlow::decode(*bytes);
    if (!again.ok() || !(*again == flow)) {
        out.fault = "encoding and decoding again changes the flow";
        return;
    }

    // Once against the app's screens, once against the flow's own ids so later checks are reached.
    std::set<std::string> ownIDs;
    for (const auto& s : flow.screens)
        ownIDs.insert(s.id);
    for (const std::set<std::string>* supported : { &appScreenIDs(), static_cast<const std::set<std::string>*>(&ownIDs) }) {
        for (std::int64_t build : { std::int64_t(0), std::int64_t(1) << 40 }) {
            auto valid = validateOnboardingFlow(flow, *supported, build);
            if (!valid.ok()) {
                if (!onboardingFlowValidationError(valid.error())) {
                    out.fault = "validation failed outside its error cases";
                    return;
                }
                continue;
            }
            if (!(*valid == flow)) {
                out.fault = "validation changed the flow";
                return;
            }
            if (supported == &appScreenIDs())
                out.validated = true;
            // No answers, then every condition's values chosen under its key.
            DQOnboardingAnswers all;
            for (const auto& s : flow.screens)
                for (const auto& r : s.routes)
                    if (r.when)
                        all[r.when->answerKey].insert(all[r.when->answerKey].end(), r.when->values.begin(),
                                                      r.when->values.end());
            if (!walkEnds(flow, {}, out.fault) || !walkEnds(flow, all, out.fault))
                return;
        }
    }
}

// Resolution with the input as the stored configuration, then as the cache entry: whatever it
// gives is valid, a flow taken from the configuration comes back from the cache, a refused one
// is never cached, and a cache entry is never changed by reading it.
inline void checkResolution(std::string_view bytes, Outcome& out) {
    const std::string key = "DQOnboardingFlow.v1.fuzz";
    const std::int64_t build = std::int64_t(1) << 40;
    std::string text(bytes);
    auto isValid = [&](const DQOnboardingFlow& flow) { return validateOnboardingFlow(flow, appScreenIDs(), build).ok(); };

    DQMemoryDefaults defaults;
    if (auto flow = resolveOnboardingFlow(text, defaults, key, appScreenIDs(), build)) {
        auto again = resolveOnboardingFlow(std::nullopt, defaults, key, appScreenIDs(), build);
        if (!isValid(*flow) || !again || !(*again == *flow)) {
            out.fault = "a resolved flow is invalid or does not come back from the cache";
            return;
        }
    } else if (defaults.contains(key)) {
        out.fault = "a refused flow was cached";
        return;
    }

    DQMemoryDefaults cache;
    cache.setString(key, text);
    auto flow = resolveOnboardingFlow(std::string("{}"), cache, key, appScreenIDs(), build);
    if ((flow && !isValid(*flow)) || cache.string(key) != text)
        out.fault = "resolution from the cache gave an invalid flow or changed the entry";
}

inline Outcome checkInput(const std::uint8_t* data, std::size_t size) {
    Outcome out;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto flow = DQOnboardingFlow::decode(bytes); flow.ok()) {
        checkFlow(*flow, out);
        if (!out.fault.empty())
            return out;
    }
    if (auto envelope = DQOnboardingConfigurationEnvelope::decode(bytes); envelope.ok()) {
        if (const DQOnboardingFlow* flow = envelope->flow())
            checkFlow(*flow, out);
    } else if (envelope.error().domain != kDQOnboardingFlowDecodingErrorDomain) {
        out.fault = "decoding failed outside its error domain";
        return out;
    }
    if (out.fault.empty())
        checkResolution(bytes, out);
    return out;
}

}  // namespace onboardingfuzz
