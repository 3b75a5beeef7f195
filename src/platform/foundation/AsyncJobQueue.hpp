#pragma once
// Runs asynchronous jobs one at a time: a job starts when the one before it has called
// finished(). Jobs that arrive meanwhile wait in order. Thread-safe.
#include <deque>
#include <functional>
#include <mutex>

namespace foundation::dispatch {

class AsyncJobQueue {
public:
    // Starts the job at once on the caller's thread when nothing runs; otherwise queues it.
    void submit(std::function<void()> job);
    // Called by the running job when it is done; starts the next one on the caller's thread.
    void finished();
    bool idle() const;

private:
    mutable std::mutex m_mutex;
    bool m_running { false };
    std::deque<std::function<void()>> m_waiting;
};

}  // namespace foundation::dispatch
