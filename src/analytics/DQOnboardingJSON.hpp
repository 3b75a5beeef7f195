#pragma once
// A JSON parser with limits on size, nesting and value count, for documents that come from the
// network or from a cache that may have been tampered with. Never throws.
#include <string_view>
#include <nlohmann/json.hpp>

#include "foundation/Error.hpp"

namespace dqonboarding {

// Parses a flow document (UTF-8 JSON). Fails (in the onboarding decoding error domain) on bad
// syntax or UTF-8, on more than kDQOnboardingMaxDocumentBytes bytes or
// kDQOnboardingMaxDocumentValues values, on nesting deeper than kDQOnboardingMaxDocumentDepth,
// and on an object that names a key twice.
foundation::Result<nlohmann::json> parseBoundedJSON(std::string_view bytes);

// Parses the app configuration, keeping only "dynamicContent"."onboarding". The flow under that
// path gets the limits of parseBoundedJSON; everything else is checked for syntax and skipped
// without being built, so its depth, size and keys do not matter (the whole text is bounded by
// kDQOnboardingMaxConfigurationBytes). A key of the path given twice is refused.
foundation::Result<nlohmann::json> parseConfigurationJSON(std::string_view bytes);

}  // namespace dqonboarding
