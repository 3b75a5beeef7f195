/*
 * Runs queued tasks on detached pool workers or on whichever thread pumps the main loop. Global
 * queues push straight into the pool's lists, one per priority; a serial queue keeps its own list
 * and lends it to one worker at a time. The main loop holds immediate tasks and a map of delayed
 * ones ordered by due time, and a repeating timer is a delayed entry that arms itself again after
 * firing. Tasks run with no queue or loop lock held, so they may post more work. isMainThread
 * stays false everywhere until bindMainThread has been called.
 */
#include "foundation/Dispatch.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <queue>
#include <thread>
#include <vector>

#include "foundation/Clock.hpp"

namespace foundation::dispatch {
namespace {

// Delayed work and timers run on the system's monotonic time: the main loop's waits are real.
Clock& loopClock() {
    static const ClockPtr clock = systemClock();
    return *clock;
}
double now() { return loopClock().now(); }

// Clamps to zero, because a due time may already have passed when the wait is computed.
std::chrono::duration<double> waitDuration(double s) { return std::chrono::duration<double>(std::max(0.0, s)); }

// ---- Worker pool ----------------------------------------------------------------------------

class Pool {
public:
    Pool() {
        // hardware_concurrency may return 0 when it cannot tell; the floor of four also keeps
        // other tasks moving while one blocks.
        unsigned n = std::max(4u, std::thread::hardware_concurrency());
        m_count = static_cast<int>(n);
        // The threads hold this and loop for good, so a Pool must never be destroyed.
        for (unsigned i = 0; i < n; ++i)
            std::thread([this] { run(); }).detach();
    }

    void submit(Priority p, Task task) {
        {
            std::lock_guard lock(m_mutex);
            m_tasks[static_cast<int>(p)].push_back(std::move(task));
        }
        m_cv.notify_one();
    }

    int count() const { return m_count; }

private:
    // Takes one task per round, from the highest non-empty priority and oldest first within it.
    // Background work therefore waits for as long as the higher lists hold anything.
    void run() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                // The predicate is tested before sleeping too, so work submitted while all workers
                // were busy is found without a new notification.
                m_cv.wait(lock, [&] { return hasWork(); });
                for (int p = 3; p >= 0; --p) {
                    if (!m_tasks[p].empty()) {
                        task = std::move(m_tasks[p].front());
                        m_tasks[p].pop_front();
                        break;
                    }
                }
            }
            task();
        }
    }
    bool hasWork() const {
        for (auto& q : m_tasks)
            if (!q.empty())
                return true;
        return false;
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Task> m_tasks[4];
    int m_count { 0 };
};

Pool& pool() {
    static Pool* p = new Pool();  // never destroyed: workers outlive static destruction
    return *p;
}

class GlobalQueue final : public Queue {
public:
    explicit GlobalQueue(Priority p) : m_priority(p) {}
    void async(Task task) override { pool().submit(m_priority, std::move(task)); }
    std::string label() const override { return "global." + std::to_string(static_cast<int>(m_priority)); }

private:
    Priority m_priority;
};

// Order rests on m_running: while it is true, one drain is queued or running in the pool and async
// only appends. Must be owned by a shared_ptr, as makeSerialQueue does, or shared_from_this fails.
class SerialQueue final : public Queue, public std::enable_shared_from_this<SerialQueue> {
public:
    explicit SerialQueue(std::string label) : m_label(std::move(label)) {}
    void async(Task task) override {
        bool start = false;
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
            if (!m_running) {
                m_running = true;
                start = true;
            }
        }
        if (start) {
            // The pool task owns a reference, so a queue dropped by its users still finishes the
            // tasks it accepted.
            auto self = shared_from_this();
            pool().submit(Priority::Default, [self] { self->drain(); });
        }
    }
    std::string label() const override { return m_label; }

private:
    void drain() {
        for (;;) {
            Task task;
            {
                std::lock_guard lock(m_mutex);
                // The empty test and the clearing of m_running share one lock. If they were split,
                // a task appended in between would see a drain running and start none, and would
                // sit there until the next async.
                if (m_tasks.empty()) {
                    m_running = false;
                    return;
                }
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }
    std::string m_label;
    std::mutex m_mutex;
    std::deque<Task> m_tasks;
    bool m_running { false };
};

// ---- Main loop ------------------------------------------------------------------------------

struct TimerEntry {
    double due;
    uint64_t sequence;
    std::weak_ptr<void> owner;  // the timer state; expired means dropped
    std::function<bool()> fire;  // returns true to re-arm
    double interval;
};

// The mutex guards all the state here. Keys of delayed are due times on loopClock, and entries
// with equal times keep the order in which they were posted.
struct MainLoop {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Task> tasks;
    std::multimap<double, Task> delayed;
    std::thread::id mainThread {};
    bool bound { false };
    std::function<void()> waker;

    void post(Task t) {
        std::function<void()> w;
        {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(t));
            // Copied under the lock and called after it is released, so the waker may call back
            // into functions that take the same mutex.
            w = waker;
        }
        cv.notify_all();
        if (w)
            w();
    }
    void postAt(double due, Task t) {
        std::function<void()> w;
        {
            std::lock_guard lock(mutex);
            delayed.emplace(due, std::move(t));
            w = waker;
        }
        // Delayed work wakes the loop as well, since its due time may be earlier than the one
        // being waited for.
        cv.notify_all();
        if (w)
            w();
    }
};

MainLoop& mainLoop() {
    static MainLoop* loop = new MainLoop();
    return *loop;
}

class MainQueue final : public Queue {
public:
    void async(Task task) override { mainLoop().post(std::move(task)); }
    std::string label() const override { return "main"; }
};

}  // namespace

// On the main thread a main-queue task runs in place: waiting would block the thread that is
// expected to pump it. It then runs ahead of tasks already queued.
void Queue::sync(Task task) {
    if (label() == "main" && isMainThread()) {
        task();
        return;
    }
    Semaphore done;
    async([&] {
        task();
        done.signal();
    });
    done.wait();
}

// The queues live as long as the process: work that a pool thread finishes while the program
// exits may still post to them, and must not reach a destroyed queue.
QueuePtr mainQueue() {
    static auto* q = new QueuePtr(std::make_shared<MainQueue>());
    return *q;
}

QueuePtr globalQueue(Priority priority) {
    // The array order must match the numeric values of Priority, which index it.
    static auto* queues = new QueuePtr[4] { std::make_shared<GlobalQueue>(Priority::Background), std::make_shared<GlobalQueue>(Priority::Low),
                                            std::make_shared<GlobalQueue>(Priority::Default), std::make_shared<GlobalQueue>(Priority::High) };
    return queues[static_cast<int>(priority)];
}

QueuePtr makeSerialQueue(const std::string& label) { return std::make_shared<SerialQueue>(label); }

void async(const QueuePtr& queue, Task task) { queue->async(std::move(task)); }

void after(double seconds, const QueuePtr& queue, Task task) {
    // Fixed at the call, so the helper thread's start-up time comes off the sleep: with 2 s asked
    // and 0.01 s lost, it sleeps 1.99 s.
    double due = now() + std::max(0.0, seconds);
    if (queue->label() == "main") {
        mainLoop().postAt(due, std::move(task));
        return;
    }
    // Off the main loop: a sleeping helper thread hands the task over when it is due.
    std::thread([due, queue, task = std::move(task)]() mutable {
        loopClock().sleep(due - now());
        queue->async(std::move(task));
    }).detach();
}

void bindMainThread() {
    auto& loop = mainLoop();
    std::lock_guard lock(loop.mutex);
    loop.mainThread = std::this_thread::get_id();
    loop.bound = true;
}

bool isMainThread() {
    auto& loop = mainLoop();
    std::lock_guard lock(loop.mutex);
    return loop.bound && loop.mainThread == std::this_thread::get_id();
}

void setMainLoopWaker(std::function<void()> waker) {
    auto& loop = mainLoop();
    std::lock_guard lock(loop.mutex);
    // An empty function removes the waker. A post that has already copied the old one may still
    // call it after this returns.
    loop.waker = std::move(waker);
}

// Gives 0 when an immediate task is waiting, and also when the earliest delayed entry is overdue.
double secondsUntilNextMainTimer() {
    auto& loop = mainLoop();
    std::lock_guard lock(loop.mutex);
    if (!loop.tasks.empty())
        return 0;
    if (loop.delayed.empty())
        return 1e9;
    return std::max(0.0, loop.delayed.begin()->first - now());
}

// Collects everything due into ready, then runs it after unlocking. Delayed entries go first, by
// due time, then immediate tasks in posting order. Work posted by these tasks waits for the next
// call, so a task that keeps reposting itself cannot hold the loop here.
int runMainLoopOnce(double maxWaitSeconds) {
    auto& loop = mainLoop();
    std::vector<Task> ready;
    {
        std::unique_lock lock(loop.mutex);
        double deadline = now() + std::max(0.0, maxWaitSeconds);
        for (;;) {
            double time = now();
            while (!loop.delayed.empty() && loop.delayed.begin()->first <= time) {
                ready.push_back(std::move(loop.delayed.begin()->second));
                loop.delayed.erase(loop.delayed.begin());
            }
            while (!loop.tasks.empty()) {
                ready.push_back(std::move(loop.tasks.front()));
                loop.tasks.pop_front();
            }
            if (!ready.empty() || time >= deadline)
                break;
            // Sleeps to the deadline or the next due time, whichever is nearer: with 0.05 s
            // allowed and an entry due in 0.02 s, it waits 0.02 s and then looks again.
            double wakeAt = deadline;
            if (!loop.delayed.empty())
                wakeAt = std::min(wakeAt, loop.delayed.begin()->first);
            loop.cv.wait_for(lock, waitDuration(wakeAt - time));
        }
    }
    for (auto& t : ready)
        t();
    return static_cast<int>(ready.size());
}

bool runMainLoopUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    double deadline = now() + timeoutSeconds;
    while (!predicate()) {
        double left = deadline - now();
        // One last look, as the predicate may have become true during the final pump.
        if (left <= 0)
            return predicate();
        // The predicate may depend on something another thread changes without posting to the main
        // queue, so waits are cut into slices of at most 0.05 s.
        runMainLoopOnce(std::min(left, 0.05));
    }
    return true;
}

// ---- Timer ----------------------------------------------------------------------------------

struct Timer::State {
    std::atomic<bool> valid { true };
    double interval { 0 };
    bool repeats { false };
    std::function<void(Timer&)> fire;
    // A raw pointer, since a shared one would form a cycle with m_state and keep the timer alive
    // for ever.
    Timer* owner { nullptr };
};

struct TimerAccess {
    // Queues one firing. The entry holds the state weakly, so it does not prolong the timer's
    // life; an entry whose timer has gone or was invalidated stays queued until due, then does
    // nothing.
    static void arm(const std::shared_ptr<Timer::State>& state) {
        std::weak_ptr<Timer::State> weak = state;
        double due = now() + state->interval;
        mainLoop().postAt(due, [weak] {
            auto s = weak.lock();
            if (!s || !s->valid || !s->owner)
                return;
            s->fire(*s->owner);
            // Read after the callback, which may have invalidated the timer. Arming again from
            // here counts the interval from the callback's end: 1 s with a callback of 0.3 s fires
            // about every 1.3 s.
            if (s->repeats && s->valid)
                arm(s);
            else
                s->valid = false;
        });
    }
};

std::shared_ptr<Timer> Timer::scheduled(double intervalSeconds, bool repeats, std::function<void(Timer&)> fire) {
    auto timer = std::shared_ptr<Timer>(new Timer());
    timer->m_state = std::make_shared<State>();
    timer->m_state->interval = std::max(0.0, intervalSeconds);
    timer->m_state->repeats = repeats;
    timer->m_state->fire = std::move(fire);
    timer->m_state->owner = timer.get();
    TimerAccess::arm(timer->m_state);
    return timer;
}

void Timer::invalidate() {
    if (m_state)
        m_state->valid = false;
}

bool Timer::isValid() const { return m_state && m_state->valid; }

// A callback that drops the last reference gets here while arm still holds the state; the cleared
// flag then prevents another firing.
Timer::~Timer() {
    if (m_state) {
        m_state->valid = false;
        m_state->owner = nullptr;
    }
}

// ---- Group and semaphore --------------------------------------------------------------------

void Group::enter() {
    std::lock_guard lock(m_mutex);
    ++m_count;
}

void Group::leave() {
    std::vector<std::pair<QueuePtr, Task>> fire;
    {
        std::lock_guard lock(m_mutex);
        // The swap empties the list, so each notification is sent once even if the group is used
        // again. Each leave needs an earlier enter, or the count turns negative.
        if (--m_count == 0)
            fire.swap(m_notify);
    }
    m_cv.notify_all();
    for (auto& [q, t] : fire)
        q->async(std::move(t));
}

void Group::async(const QueuePtr& queue, Task task) {
    // Counted before queueing, so a wait or notify right after this call already sees the task.
    // The queued lambda holds this, so the group must outlive the task.
    enter();
    queue->async([this, task = std::move(task)] {
        task();
        leave();
    });
}

void Group::notify(const QueuePtr& queue, Task task) {
    {
        std::lock_guard lock(m_mutex);
        // With nothing in flight there will be no leave to trigger the task, so it is queued at
        // once.
        if (m_count > 0) {
            m_notify.emplace_back(queue, std::move(task));
            return;
        }
    }
    queue->async(std::move(task));
}

bool Group::wait(double timeoutSeconds) {
    std::unique_lock lock(m_mutex);
    // A negative time-out waits without limit; 0 only reports whether the count is zero now.
    if (timeoutSeconds < 0) {
        m_cv.wait(lock, [&] { return m_count == 0; });
        return true;
    }
    return m_cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return m_count == 0; });
}

void Semaphore::signal() {
    {
        std::lock_guard lock(m_mutex);
        ++m_value;
    }
    m_cv.notify_one();
}

bool Semaphore::wait(double timeoutSeconds) {
    std::unique_lock lock(m_mutex);
    if (timeoutSeconds < 0) {
        m_cv.wait(lock, [&] { return m_value > 0; });
    } else if (!m_cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return m_value > 0; })) {
        return false;
    }
    // Taken under the same lock as the test, so one signal lets one waiter through. A timed-out
    // wait leaves the value as it was.
    --m_value;
    return true;
}

int workerCount() { return pool().count(); }

// On Linux the policy is the calling thread's own (pid 0 is the caller's thread id).
bool runCurrentThreadWhenIdle() {
    // SCHED_IDLE requires a priority of 0, which the empty braces provide.
    sched_param param {};
    return sched_setscheduler(0, SCHED_IDLE, &param) == 0;
}

}  // namespace foundation::dispatch
