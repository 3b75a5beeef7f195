#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "system/Clock.hpp"
#include "system/Tasks.hpp"

using namespace sys;

TEST(FakeClock, SleepersWakeWhenTimePassesTheirWakeTime) {
    FakeClock clock(1000);
    std::atomic<bool> woke { false };
    std::thread sleeper([&] {
        EXPECT_TRUE(clock.sleep(3600, nullptr));
        woke = true;
    });
    ASSERT_TRUE(clock.waitForSleepers(1, 5));
    clock.advance(3599);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke);
    clock.advance(1);
    sleeper.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(clock.now(), 4600);
    EXPECT_EQ(clock.sleeps(), std::vector<double> { 3600 });
}

TEST(FakeClock, CancellationEndsASleepEarly) {
    FakeClock clock;
    Cancellation cancellation;
    std::atomic<int> result { -1 };
    std::thread sleeper([&] { result = clock.sleep(86'400, &cancellation) ? 1 : 0; });
    ASSERT_TRUE(clock.waitForSleepers(1, 5));
    cancellation.cancel();
    sleeper.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(clock.sleeperCount(), 0);
    EXPECT_FALSE(clock.sleep(10, &cancellation));  // already cancelled: no wait at all
}

TEST(FakeClock, AutoAdvanceMovesTimeAtOnce) {
    FakeClock clock(0);
    clock.setAutoAdvance(true);
    EXPECT_TRUE(clock.sleep(21'600, nullptr));
    EXPECT_TRUE(clock.sleep(2, nullptr));
    EXPECT_EQ(clock.now(), 21'602);
}

TEST(SystemClock, CancellationWakesARealSleep) {
    Cancellation cancellation;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cancellation.cancel();
    });
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(systemClock()->sleep(30, &cancellation));
    canceller.join();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 5);
}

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
