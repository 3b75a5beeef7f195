#pragma once
// The remote onboarding flow: which screens the first launch shows, in which order, and how the
// path branches on the user's answers. Plain value types, decoded from and encoded to JSON.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Error.hpp"

// Answer key -> the values the user chose under it. Routing compares these as sets.
using DQOnboardingAnswers = std::map<std::string, std::vector<std::string>>;

struct DQOnboardingCondition {
    enum class Operation { equals = 1, containsAny, containsAll, notContainsAny, isSet };

    std::string answerKey;
    Operation operation { Operation::equals };
    std::vector<std::string> values;

    // Whether the condition holds for the given answers (sets, case-sensitive texts).
    bool holds(const DQOnboardingAnswers& answers) const;

    bool operator==(const DQOnboardingCondition&) const = default;
};

// The JSON raw value of an operation, and back (exact match only).
const char* rawValue(DQOnboardingCondition::Operation operation);
std::optional<DQOnboardingCondition::Operation> operationFromRawValue(std::string_view raw);

struct DQOnboardingRoute {
    std::string to;
    std::optional<DQOnboardingCondition> when;  // none: always taken

    bool operator==(const DQOnboardingRoute&) const = default;
};

struct DQOnboardingScreen {
    std::string id;
    bool terminal { false };
    std::optional<std::vector<std::string>> choiceIDs;  // absent differs from empty
    std::vector<DQOnboardingRoute> routes;

    bool operator==(const DQOnboardingScreen&) const = default;
};

struct DQOnboardingFlow {
    std::int64_t schemaVersion { 0 };
    std::string revision;
    std::optional<std::int64_t> minimumAppBuild;
    std::string entryScreenID;
    std::vector<std::string> progressScreenIDs;
    std::vector<DQOnboardingScreen> screens;

    // The screen after `screenID` for these answers; none when the flow ends there or the id is
    // not a screen of the flow. Works on any flow, validated or not.
    std::optional<std::string> nextScreenID(const std::string& screenID,
                                            const DQOnboardingAnswers& answers) const;

    // Decodes the written form (a JSON object holding the flow itself).
    static foundation::Result<DQOnboardingFlow> decode(std::string_view jsonBytes);
    // The written form: every field but the optional ones is always present.
    foundation::Result<std::string> encode() const;

    bool operator==(const DQOnboardingFlow&) const = default;
};

// The top level of the stored app configuration; only "dynamicContent"."onboarding" is read.
struct DQOnboardingConfigurationEnvelope {
    struct DynamicContent {
        std::optional<DQOnboardingFlow> onboarding;
        bool operator==(const DynamicContent&) const = default;
    };
    std::optional<DynamicContent> dynamicContent;

    // The flow the envelope carries, if any.
    const DQOnboardingFlow* flow() const;

    static foundation::Result<DQOnboardingConfigurationEnvelope> decode(std::string_view jsonBytes);

    bool operator==(const DQOnboardingConfigurationEnvelope&) const = default;
};

// Where a step leads: another screen or the end of the flow.
struct DQOnboardingDestination {
    enum class Kind { screen = 1, finish };
    Kind kind { Kind::finish };
    std::string screenID;  // only for Kind::screen

    static DQOnboardingDestination screen(std::string id) { return { Kind::screen, std::move(id) }; }
    static DQOnboardingDestination finish() { return { Kind::finish, {} }; }
    bool operator==(const DQOnboardingDestination& other) const {
        return kind == other.kind && (kind == Kind::finish || screenID == other.screenID);
    }
};

// Decode errors. Every failure of decoding is one of these codes in this domain; the message
// names the offending place ("screens[2].routes[0].to: missing").
inline constexpr const char* kDQOnboardingFlowDecodingErrorDomain = "DQOnboardingFlowDecodingError";
enum class DQOnboardingFlowDecodingError {
    invalidJSON = 1,   // not JSON, or text that is not UTF-8
    tooLarge,          // more bytes or values than a flow document may hold
    tooDeep,           // nesting deeper than any configuration needs
    duplicateKey,      // an object names the same key twice
    missingValue,      // a required key is missing or null
    wrongType,         // a value of the wrong JSON type
    unknownOperation,  // "operation" is none of the five raw values
    encodingFailed,    // a flow that cannot be written as JSON (text that is not UTF-8)
};

// Limits on what a decoded flow may hold, so that hostile input stays bounded in time and
// memory. Generous for any real configuration.
inline constexpr std::size_t kDQOnboardingMaxDocumentBytes = 1 << 20;
inline constexpr std::size_t kDQOnboardingMaxDocumentValues = 100'000;
inline constexpr std::size_t kDQOnboardingMaxDocumentDepth = 64;
// The whole app configuration, of which only the flow is built.
inline constexpr std::size_t kDQOnboardingMaxConfigurationBytes = 16 << 20;
