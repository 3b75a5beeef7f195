/*
 * Supplies time and cancellable sleeping, from the system or from a clock moved by hand, and holds
 * the process-wide current clock. Sleeps use a condition variable that a cancellation handler can
 * signal. In ManualClock, sleepers and the threads that drive time share one mutex and one
 * condition variable, so each change of time or of the sleeper list notifies everyone.
 */
#include "foundation/Clock.hpp"

#include <algorithm>
#include <chrono>

namespace foundation {

namespace {

template <class Duration>
Duration toDuration(double seconds) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
}

std::mutex& installedMutex() {
    static std::mutex m;
    return m;
}

ClockPtr& installed() {
    static ClockPtr c = systemClock();
    return c;
}

}  // namespace

// Taken from the steady clock, so changes to the system's date do not affect it; just differences
// are meaningful.
double SystemClock::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double SystemClock::wallTime() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool SystemClock::sleep(double seconds, const Cancellation* cancellation) {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
    // Registered before the mutex is locked: if already cancelled, the handler runs right here and
    // locks it itself. On return the lock is released before the scope ends, whose destructor may
    // wait for a handler that needs the mutex.
    CancelHandlerScope scope(cancellation, [&] {
        std::lock_guard lock(mutex);
        woken = true;
        cv.notify_all();
    });
    std::unique_lock lock(mutex);
    auto until = std::chrono::steady_clock::now() + toDuration<std::chrono::steady_clock::duration>(seconds);
    cv.wait_until(lock, until, [&] { return woken; });
    return !(cancellation && cancellation->isCancelled());
}

ManualClock::ManualClock(double start) : m_now(start) {}

double ManualClock::now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

bool ManualClock::sleep(double seconds, const Cancellation* cancellation) {
    std::unique_lock lock(m_mutex);
    // Each request is recorded, even one that is cancelled or returns at once.
    m_sleeps.push_back(seconds);
    if (cancellation && cancellation->isCancelled())
        return false;
    if (m_autoAdvance) {
        m_now += std::max(0.0, seconds);
        return true;
    }
    // Fixed before the lock is released, so time that moves before the wait below still counts. At
    // time 10 a sleep of 5 wakes at 15: advance(3) leaves it waiting, a further advance(2) ends
    // it.
    double wake = m_now + std::max(0.0, seconds);
    m_wakeTimes.push_back(wake);
    m_cv.notify_all();
    // Released because the handler locks m_mutex and runs at once if cancellation has already
    // happened.
    lock.unlock();
    bool cancelled = false;
    {
        CancelHandlerScope scope(cancellation, [&] {
            std::lock_guard inner(m_mutex);
            cancelled = true;
            m_cv.notify_all();
        });
        lock.lock();
        m_cv.wait(lock, [&] { return cancelled || m_now >= wake; });
        // Must be released before the scope closes, since removing the handler can wait for one
        // that is blocked on m_mutex.
        lock.unlock();
    }
    lock.lock();
    // Removes one entry; sleepers with the same wake time each remove one, and it does not matter
    // whose.
    m_wakeTimes.erase(std::find(m_wakeTimes.begin(), m_wakeTimes.end(), wake));
    m_cv.notify_all();
    return !cancelled;
}

void ManualClock::advance(double seconds) {
    std::lock_guard lock(m_mutex);
    m_now += seconds;
    m_cv.notify_all();
}

void ManualClock::set(double time) {
    std::lock_guard lock(m_mutex);
    m_now = time;
    m_cv.notify_all();
}

void ManualClock::setAutoAdvance(bool on) {
    std::lock_guard lock(m_mutex);
    m_autoAdvance = on;
}

bool ManualClock::waitForSleepers(int count, double timeoutSeconds) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return static_cast<int>(m_wakeTimes.size()) >= count; });
}

bool ManualClock::advanceToNextWake(double timeoutSeconds) {
    std::unique_lock lock(m_mutex);
    if (!m_cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return !m_wakeTimes.empty(); }))
        return false;
    // A sleeper stays listed until its own thread runs again, so the earliest wake time may
    // already have passed; max keeps the clock from going back.
    m_now = std::max(m_now, *std::min_element(m_wakeTimes.begin(), m_wakeTimes.end()));
    m_cv.notify_all();
    return true;
}

int ManualClock::sleeperCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_wakeTimes.size());
}

std::vector<double> ManualClock::sleeps() const {
    std::lock_guard lock(m_mutex);
    return m_sleeps;
}

ClockPtr systemClock() {
    static ClockPtr clock = std::make_shared<SystemClock>();
    return clock;
}

Clock& currentClock() {
    std::lock_guard lock(installedMutex());
    return *installed();
}

ClockPtr setClock(ClockPtr clock) {
    std::lock_guard lock(installedMutex());
    // Null puts the system clock back, so the installed pointer is never null and currentClock()
    // can dereference it. The clock returned is the new one, not the one replaced.
    installed() = clock ? std::move(clock) : systemClock();
    return installed();
}

}  // namespace foundation
