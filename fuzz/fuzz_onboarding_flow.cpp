// Fuzzes the onboarding flow decoder (flow and envelope forms), the encoder and the validator.
// Run: build-fuzz/fuzz/fuzz_onboarding_flow fuzz/corpus/fuzz_onboarding_flow
#include <cstdio>
#include <cstdlib>

#include "OnboardingFlowFuzzing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto outcome = onboardingfuzz::checkInput(data, size);
    if (!outcome.fault.empty()) {
        std::fprintf(stderr, "onboarding flow property broken: %s\n", outcome.fault.c_str());
        std::abort();
    }
    return 0;
}
