// Replays the committed fuzz corpus of the onboarding flow decoder: every file keeps the
// decoder's properties, "valid-" files give a flow the app accepts and "invalid-" files never do.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "../../fuzz/OnboardingFlowFuzzing.hpp"

namespace {

TEST(OnboardingFlowCorpus, EveryInputKeepsTheDecoderProperties) {
    std::filesystem::path dir = MONTARO_SOURCE_DIR "/fuzz/corpus/fuzz_onboarding_flow";
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::string bytes = buffer.str();
        std::string name = entry.path().filename().string();
        auto outcome = onboardingfuzz::checkInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(outcome.fault, "") << name;
        if (name.rfind("valid-", 0) == 0) {
            EXPECT_TRUE(outcome.validated) << name;
        } else if (name.rfind("invalid-", 0) == 0) {
            EXPECT_FALSE(outcome.validated) << name;
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
