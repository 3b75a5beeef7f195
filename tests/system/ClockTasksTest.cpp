#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "system/Clock.hpp"
#include "system/Tasks.hpp"

using namespace sys;

TEST(TaskGroup, ShutdownCancelsAndJoinsEveryTask) {
    auto clock = std::make_shared<FakeClock>();
    std::atomic<int> ended { 0 };
    TaskGroup group;
    std::vector<TaskHandlePtr> handles;
    for (int i = 0; i < 4; ++i)
        handles.push_back(group.spawn([&](const Cancellation& c) {
            clock->sleep(1e9, &c);
            ++ended;
        }));
    ASSERT_TRUE(clock->waitForSleepers(4, 5));
    group.shutdown();
    EXPECT_EQ(ended, 4);
    for (auto& h : handles) {
        EXPECT_TRUE(h->isFinished());
        EXPECT_TRUE(h->isCancelled());
    }
    // After shutdown nothing new starts.
    bool ran = false;
    auto late = group.spawn([&](const Cancellation&) { ran = true; });
    EXPECT_TRUE(late->isCancelled());
    EXPECT_TRUE(late->wait(0));
    EXPECT_FALSE(ran);
}

TEST(TaskGroup, FinishedTasksCanBeAwaited) {
    TaskGroup group;
    std::atomic<int> value { 0 };
    auto handle = group.spawn([&](const Cancellation&) { value = 7; });
    EXPECT_TRUE(handle->wait(5));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(handle->isCancelled());
}
