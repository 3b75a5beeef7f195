#pragma once
// The one clock: monotonic time for animations, display links, timers and timeouts, wall time,
// and sleeps a cancellation can end early. The system clock reads the machine; the manual clock
// moves only when told to, so that tests and headless runs decide what time it is and waits of
// hours run at once.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/Cancellation.hpp"

namespace foundation {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary fixed start; never goes back.
    virtual double now() const = 0;
    // Seconds since 1 January 1970.
    virtual double wallTime() const = 0;
    // Sleeps for the given seconds; false when the cancellation ended it early.
    virtual bool sleep(double seconds, const Cancellation* cancellation = nullptr) = 0;
};

using ClockPtr = std::shared_ptr<Clock>;

class SystemClock final : public Clock {
public:
    double now() const override;
    double wallTime() const override;
    bool sleep(double seconds, const Cancellation* cancellation = nullptr) override;
};

// One time that stands for both readings. In auto-advance mode a sleep moves the time forward by
// its duration at once, so a back-off loop runs at full speed; otherwise sleepers block until
// the time passes their wake time.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1'800'000'000.0);
    double now() const override;
    double wallTime() const override { return now(); }
    bool sleep(double seconds, const Cancellation* cancellation = nullptr) override;

    void advance(double seconds);
    void set(double time);
    void setAutoAdvance(bool on);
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

ClockPtr systemClock();

// The clock the interface runs on: the system clock unless one was installed (headless runs and
// tests install a manual clock). The reference stays valid until the next setClock.
Clock& currentClock();
// Installs a clock (a null pointer puts the system clock back). Returns the installed one.
ClockPtr setClock(ClockPtr clock);

}  // namespace foundation
