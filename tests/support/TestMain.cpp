// Test entry: binds the main thread, points the resources at the source tree and gives every
// test a fresh, empty data folder (MONTARO_HOME) that is removed afterwards.
#include <cstdlib>
#include <gtest/gtest.h>

#include "foundation/Dispatch.hpp"
#include "support/TestSupport.hpp"

namespace {
class FreshDataFolder : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        m_dir = std::make_unique<testsupport::TempDir>("montaro-test-");
        setenv("MONTARO_HOME", m_dir->path().c_str(), 1);
    }
    void OnTestEnd(const testing::TestInfo&) override { m_dir.reset(); }
    std::unique_ptr<testsupport::TempDir> m_dir;
};
}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    foundation::dispatch::bindMainThread();
    setenv("MONTARO_RESOURCES", MONTARO_SOURCE_DIR "/resources", 0);
    setenv("MONTARO_SETTINGS_FILE", "/nonexistent/montaro-settings.json", 0);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshDataFolder);
    return RUN_ALL_TESTS();
}
