/*
 * Checks sleeping, cancelling and reading time on a hand-driven clock, on the system clock and
 * through the installed global clock. Where a manual sleep has to block, it runs on a second
 * thread; the test waits until the clock counts that sleeper, then moves time or cancels, and
 * joins the thread before the final checks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "foundation/Clock.hpp"

using namespace foundation;

TEST(ManualClock, SleepersWakeWhenTimePassesTheirWakeTime) {
    ManualClock clock(1000);
    std::atomic<bool> woke { false };
    std::thread sleeper([&] {
        EXPECT_TRUE(clock.sleep(3600, nullptr));
        woke = true;
    });
    ASSERT_TRUE(clock.waitForSleepers(1, 5));
    clock.advance(3599);
    // The sleeper is due at 1000 + 3600 = 4600 and the clock now stands at 4599. The pause gives a
    // sleeper woken too soon the time to set the flag.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke);
    clock.advance(1);
    sleeper.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(clock.now(), 4600);
    EXPECT_EQ(clock.sleeps(), std::vector<double> { 3600 });
}

TEST(ManualClock, CancellationEndsASleepEarly) {
    ManualClock clock;
    Cancellation cancellation;
    // -1 is neither outcome, so a 0 later proves that sleep returned false.
    std::atomic<int> result { -1 };
    std::thread sleeper([&] { result = clock.sleep(86'400, &cancellation) ? 1 : 0; });
    ASSERT_TRUE(clock.waitForSleepers(1, 5));
    cancellation.cancel();
    sleeper.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(clock.sleeperCount(), 0);
    EXPECT_FALSE(clock.sleep(10, &cancellation));  // already cancelled: no wait at all
}

TEST(ManualClock, AutoAdvanceMovesTimeAtOnce) {
    ManualClock clock(0);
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
    // Far below the 30 asked for, with slack for a slow machine.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 5);
}

TEST(SystemClock, ReadsMonotonicAndWallTime) {
    SystemClock clock;
    double before = clock.now();
    EXPECT_TRUE(clock.sleep(0.01));
    EXPECT_GE(clock.now() - before, 0.01);
    EXPECT_NEAR(clock.wallTime(), double(std::time(nullptr)), 2);
}

TEST(InstalledClock, IsTheSystemClockUntilOneIsInstalled) {
    auto manual = std::make_shared<ManualClock>(50);
    EXPECT_EQ(setClock(manual), manual);
    EXPECT_EQ(currentClock().now(), 50);
    manual->advance(0.25);
    // 0.25 has an exact binary form, so comparing for equality is fine here.
    EXPECT_EQ(currentClock().now(), 50.25);
    // Null puts the system clock back, which also keeps later tests in this process off the manual
    // one.
    EXPECT_EQ(setClock(nullptr), systemClock());
    EXPECT_NE(currentClock().now(), 50.25);
}
