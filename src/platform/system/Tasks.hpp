#pragma once
// Background tasks that can be cancelled and are always joined: a TaskGroup owns its threads, and
// shutdown() cancels every task and waits for it, so nothing outlives its owner.
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "system/Cancellation.hpp"

namespace sys {

class TaskHandle {
public:
    void cancel() { m_cancellation->cancel(); }
    bool isCancelled() const { return m_cancellation->isCancelled(); }
    bool isFinished() const;
    // Waits until the task has returned; false on time-out (negative: forever).
    bool wait(double timeoutSeconds = -1) const;
    const Cancellation& cancellation() const { return *m_cancellation; }

private:
    friend class TaskGroup;
    CancellationPtr m_cancellation { std::make_shared<Cancellation>() };
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_finished { false };
};

using TaskHandlePtr = std::shared_ptr<TaskHandle>;

class TaskGroup {
public:
    TaskGroup() = default;
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Runs body on a new thread. After shutdown the task is not started and comes back cancelled.
    TaskHandlePtr spawn(std::function<void(const Cancellation&)> body);
    void cancelAll();
    // Cancels every task, refuses new ones and joins them all (a task calling this is skipped).
    void shutdown();
    bool isShutDown() const;

private:
    struct Entry {
        std::thread thread;
        TaskHandlePtr handle;
    };
    void reapFinishedLocked(std::list<Entry>& finished);

    mutable std::mutex m_mutex;
    std::list<Entry> m_entries;
    bool m_shutDown { false };
};

}  // namespace sys
