/*
 * Runs the single-instance socket for real in temporary folders: one listener holds the socket,
 * and later instances send it their file paths. Received messages reach the fixture through the
 * listener's callback, which adds to shared lists and counters while the test waits. A listener
 * lives as long as its owning pointer, so ending that scope plays the part of an instance
 * quitting.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/Dispatch.hpp"
#include "support/TestSupport.hpp"
#include "system/SingleInstance.hpp"

namespace {

namespace instance = sys::instance;

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        folder = dir.file("run");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        movie = dir.file("a.mp4");
        std::ofstream(movie) << "movie";
    }
    std::unique_ptr<instance::Listener> listen() {
        // The callback keeps a pointer to the fixture, so the listener must go first; as a local
        // of the test body it does.
        auto made = instance::Listener::start(folder, [this](std::vector<std::string> paths) {
            received.insert(received.end(), paths.begin(), paths.end());
            ++messages;
        });
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
        // EXPECT does not stop the test, so a failed start returns null and callers have to assert
        // on it.
        return made.ok() ? std::move(*made) : nullptr;
    }
    testsupport::TempDir dir;
    std::string folder, movie;
    std::vector<std::string> received;
    int messages { 0 };
};

TEST_F(SingleInstanceTest, ASecondInstanceHandsOverOnlyExistingAbsoluteFiles) {
    auto listener = listen();
    ASSERT_TRUE(listener);
    EXPECT_FALSE(instance::Listener::start(folder, [](std::vector<std::string>) {}).ok()) << "one listener a user";
    // Of the four paths only movie gets through: one is relative, one does not exist and one is a
    // folder.
    ASSERT_TRUE(instance::sendToRunningInstance(folder, { movie, "relative/b.mp4", dir.file("missing.mp4"), dir.path() }));
    ASSERT_TRUE(testsupport::waitFor(messages, 5));
    EXPECT_EQ(received, (std::vector<std::string> { movie }));
    // This also proves that the socket exists, since a missing path reports unknown permissions,
    // which have these bits set.
    EXPECT_EQ(std::filesystem::status(instance::socketPath(folder)).permissions() & std::filesystem::perms::others_all, std::filesystem::perms::none);
}

TEST_F(SingleInstanceTest, OversizedMessagesAreDroppedAndAStaleSocketIsReplaced) {
    {
        auto listener = listen();
        // Each path is over 40 characters long, so the message exceeds 80,000 bytes.
        std::vector<std::string> many(2000, movie + std::string(40, 'x'));
        (void)instance::sendToRunningInstance(folder, many);
        // The condition is never true, so the loop runs its full time and gives a wrong delivery
        // the chance to show.
        foundation::dispatch::runMainLoopUntil([] { return false; }, 0.3);
        EXPECT_EQ(messages, 0);
    }
    // The first instance ended: nobody answers, and the next one takes the socket over.
    EXPECT_FALSE(instance::sendToRunningInstance(folder, { movie }));
    // Puts something at the socket path that nobody answers on; start() has to clear it instead of
    // reporting a running instance.
    std::ofstream(instance::socketPath(folder)) << "";
    auto again = listen();
    ASSERT_TRUE(again);
    ASSERT_TRUE(instance::sendToRunningInstance(folder, { movie }));
    ASSERT_TRUE(testsupport::waitFor(messages, 5));
}

TEST_F(SingleInstanceTest, OfInstancesStartingAtOnceOneListens) {
    std::vector<std::thread> starts;
    std::vector<foundation::Result<std::unique_ptr<instance::Listener>>> results;
    // Every slot is filled before the threads begin. Each thread then assigns only its own slot,
    // so the vector never moves and needs no lock.
    results.reserve(8);
    std::atomic<bool> go { false };
    for (int i = 0; i < 8; ++i)
        results.emplace_back(foundation::Error("SingleInstance", 0, "not run"));
    for (int i = 0; i < 8; ++i)
        starts.emplace_back([&, i] {
            // Threads spin here until all are created, so that their starts really overlap.
            while (!go.load())
                std::this_thread::yield();
            results[size_t(i)] = instance::Listener::start(folder, [this](std::vector<std::string>) { ++messages; });
        });
    go = true;
    for (auto& t : starts)
        t.join();
    int listening = 0;
    for (auto& r : results) {
        // Losing the race must give this specific code, not just any failure.
        if (r.ok())
            ++listening;
        else
            EXPECT_EQ(r.error().code, instance::kAnotherInstanceRuns) << r.error().message;
    }
    EXPECT_EQ(listening, 1);
    // The winner is still owned by results, so it can take the message.
    ASSERT_TRUE(instance::sendToRunningInstance(folder, { movie }));
    ASSERT_TRUE(testsupport::waitFor(messages, 5));
}

TEST(SingleInstance, CommandLinePathsBecomeAbsolute) {
    auto cwd = std::filesystem::current_path().string();
    // Dots are resolved in the text alone, so sub need not exist, and the empty argument is
    // dropped.
    EXPECT_EQ(instance::absolutePaths({ "clip.mp4", "/abs/x.mov", "./sub/../y.png", "" }),
              (std::vector<std::string> { cwd + "/clip.mp4", "/abs/x.mov", cwd + "/y.png" }));
}

}  // namespace

namespace {

TEST(SingleInstance, OneSocketFolderADataFolderPrivateToTheUser) {
    testsupport::TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    auto a = sys::instance::socketFolder("/home/u/.local/share/Montaro");
    auto again = sys::instance::socketFolder("/home/u/.local/share/Montaro");
    auto b = sys::instance::socketFolder("/tmp/other-home");
    // Unset before the assertions, as a failing ASSERT returns at once and would leave it set.
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(a.ok() && again.ok() && b.ok());
    EXPECT_EQ(*a, *again);
    EXPECT_NE(*a, *b);
    // rfind from position 0 is a prefix test: the folder lies directly in the runtime folder.
    EXPECT_EQ(a->rfind(runtime.path() + "/montaro-", 0), 0u);
    EXPECT_EQ(std::filesystem::status(*a).permissions() & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

}  // namespace
