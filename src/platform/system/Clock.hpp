#pragma once
// Wall-clock time and sleeps behind an interface, so that waits of minutes, hours or days can run
// on a fake clock in tests. Times are seconds since 1 January 1970.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "system/Cancellation.hpp"

namespace sys {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    // Sleeps for the given seconds; returns false when the cancellation ended it early.
    virtual bool sleep(double seconds, const Cancellation* cancellation) = 0;
};

using ClockPtr = std::shared_ptr<Clock>;

ClockPtr systemClock();

// Time moves only when a test moves it. In auto-advance mode a sleep moves the time forward by
// its duration at once, so a back-off loop runs at full speed; otherwise sleepers block until
// advance() passes their wake time.
class FakeClock final : public Clock {
public:
    explicit FakeClock(double start = 1'800'000'000.0);
    double now() const override;
    bool sleep(double seconds, const Cancellation* cancellation) override;

    void setAutoAdvance(bool on);
    void advance(double seconds);
    void setNow(double time);
    // Waits (real time) until at least count sleepers are blocked.
    bool waitForSleepers(int count, double timeoutSeconds);
    // Moves the time to the earliest sleeper's wake time once one is blocked.
    bool advanceToNextWake(double timeoutSeconds);
    int sleeperCount() const;
    // Every requested sleep, in order.
    std::vector<double> sleeps() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    double m_now;
    bool m_autoAdvance { false };
    std::vector<double> m_sleeps;
    std::vector<double> m_wakeTimes;  // of blocked sleepers
};

}  // namespace sys
