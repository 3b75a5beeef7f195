#pragma once
// Dispatch queues: one main queue served by the main run loop, concurrent global queues by
// priority on a shared pool of worker threads, serial queues, delayed work, timers and groups.
//
// The main thread is the thread that called bindMainThread() (the app's main() and the test
// runner do). Tests pump the main loop with runMainLoopUntil().
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace foundation::dispatch {

using Task = std::function<void()>;

enum class Priority { Background = 0, Low = 1, Default = 2, High = 3 };

class Queue {
public:
    virtual ~Queue() = default;
    virtual void async(Task task) = 0;
    // Runs the task and waits for it. Never call on the queue itself (a serial queue deadlocks).
    void sync(Task task);
    virtual std::string label() const = 0;
};

using QueuePtr = std::shared_ptr<Queue>;

QueuePtr mainQueue();
QueuePtr globalQueue(Priority priority = Priority::Default);
QueuePtr makeSerialQueue(const std::string& label);

void async(const QueuePtr& queue, Task task);
inline void asyncMain(Task task) { mainQueue()->async(std::move(task)); }
// Runs the task on the queue after the delay (seconds).
void after(double seconds, const QueuePtr& queue, Task task);

// The main thread and its loop.
void bindMainThread();
bool isMainThread();
// Runs due main-queue tasks and timers; waits at most maxWaitSeconds for one to arrive.
// Returns the number of tasks and timers that ran.
int runMainLoopOnce(double maxWaitSeconds);
// Pumps the main loop until the predicate holds (true) or the timeout passes (false).
bool runMainLoopUntil(const std::function<bool()>& predicate, double timeoutSeconds);
// Called whenever main-queue work arrives from another thread, so that a window event loop that
// waits on its own events can wake up and pump the main queue.
void setMainLoopWaker(std::function<void()> waker);
// Seconds until the next main timer is due (or a large number when there is none).
double secondsUntilNextMainTimer();

// A timer on the main run loop. Invalidate it (or drop every reference) to stop it.
class Timer {
public:
    static std::shared_ptr<Timer> scheduled(double intervalSeconds, bool repeats, std::function<void(Timer&)> fire);
    void invalidate();
    bool isValid() const;
    ~Timer();

private:
    struct State;
    std::shared_ptr<State> m_state;
    friend struct TimerAccess;
};

// Counts work in flight; notify runs once the count returns to zero.
class Group {
public:
    void enter();
    void leave();
    void async(const QueuePtr& queue, Task task);
    void notify(const QueuePtr& queue, Task task);
    // Waits until the count is zero; false on time-out.
    bool wait(double timeoutSeconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_count { 0 };
    std::vector<std::pair<QueuePtr, Task>> m_notify;
};

class Semaphore {
public:
    explicit Semaphore(long value = 0) : m_value(value) {}
    void signal();
    bool wait(double timeoutSeconds = -1);  // negative: forever

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    long m_value;
};

// Number of worker threads in the global pool.
int workerCount();

// Moves the calling thread to the idle scheduling class: it runs only on a core that no other
// thread wants, and every thread it starts afterwards inherits that. An unprivileged thread
// cannot come back, so only a thread started for one job calls this. False when the system
// refuses (the thread then keeps its class).
bool runCurrentThreadWhenIdle();

}  // namespace foundation::dispatch
