/*
 * Supplies the time and cancellable sleeps in two forms, one on the computer's clocks and one on a
 * number that the caller moves. In FakeClock a blocking sleeper posts its wake time, waits until
 * the time reaches it or cancellation comes, then takes its entry off. Sleepers and the callers
 * driving them share one mutex and one condition variable, so a waiter rechecks its own condition
 * after a notify.
 */
#include "system/Clock.hpp"

#include <algorithm>
#include <chrono>

namespace sys {
namespace {

class SystemClock final : public Clock {
public:
    double now() const override {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
    bool sleep(double seconds, const Cancellation* cancellation) override {
        std::mutex mutex;
        std::condition_variable cv;
        bool woken = false;
        // The scope is built before the mutex is taken, so a handler that runs during set-up can
        // still lock it.
        CancelHandlerScope scope(cancellation, [&] {
            std::lock_guard lock(mutex);
            woken = true;
            cv.notify_all();
        });
        std::unique_lock lock(mutex);
        // The steady clock keeps wall-clock changes out of the sleep; a negative length counts as
        // zero.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
        cv.wait_until(lock, until, [&] { return woken; });
        return !(cancellation && cancellation->isCancelled());
    }
};

}  // namespace

ClockPtr systemClock() {
    static ClockPtr clock = std::make_shared<SystemClock>();
    return clock;
}

FakeClock::FakeClock(double start) : m_now(start) {}

double FakeClock::now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

bool FakeClock::sleep(double seconds, const Cancellation* cancellation) {
    std::unique_lock lock(m_mutex);
    m_sleeps.push_back(seconds);
    if (cancellation && cancellation->isCancelled())
        return false;
    if (m_autoAdvance) {
        m_now += std::max(0.0, seconds);
        return true;
    }
    double wake = m_now + std::max(0.0, seconds);
    m_wakeTimes.push_back(wake);
    m_cv.notify_all();
    // The handler locks m_mutex too, so the lock is released while the scope is built and again
    // before it ends.
    lock.unlock();
    bool cancelled = false;
    {
        CancelHandlerScope scope(cancellation, [&] {
            std::lock_guard inner(m_mutex);
            cancelled = true;
            m_cv.notify_all();
        });
        lock.lock();
        // With the time at 10, sleep(5) wakes at 15: advance(3) leaves it blocked at 13,
        // advance(2) releases it.
        m_cv.wait(lock, [&] { return cancelled || m_now >= wake; });
        lock.unlock();
    }
    lock.lock();
    // Two sleepers may share a wake time; erasing one iterator drops just one entry.
    m_wakeTimes.erase(std::find(m_wakeTimes.begin(), m_wakeTimes.end(), wake));
    m_cv.notify_all();
    return !cancelled;
}

void FakeClock::setAutoAdvance(bool on) {
    std::lock_guard lock(m_mutex);
    m_autoAdvance = on;
}

void FakeClock::advance(double seconds) {
    std::lock_guard lock(m_mutex);
    m_now += seconds;
    m_cv.notify_all();
}

void FakeClock::setNow(double time) {
    std::lock_guard lock(m_mutex);
    m_now = time;
    m_cv.notify_all();
}

bool FakeClock::waitForSleepers(int count, double timeoutSeconds) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return static_cast<int>(m_wakeTimes.size()) >= count; });
}

bool FakeClock::advanceToNextWake(double timeoutSeconds) {
    std::unique_lock lock(m_mutex);
    if (!m_cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return !m_wakeTimes.empty(); }))
        return false;
    // An entry stays until its sleeper removes it, so the earliest wake time may already be past;
    // max keeps the clock from moving back.
    m_now = std::max(m_now, *std::min_element(m_wakeTimes.begin(), m_wakeTimes.end()));
    m_cv.notify_all();
    return true;
}

int FakeClock::sleeperCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_wakeTimes.size());
}

std::vector<double> FakeClock::sleeps() const {
    std::lock_guard lock(m_mutex);
    return m_sleeps;
}

}  // namespace sys
