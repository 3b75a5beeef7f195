/*
 * Serialises jobs by passing a single "running" state from submit() to finished(); each started
 * job must lead to exactly one finished() call, or the queue stalls.
 */
#include "foundation/AsyncJobQueue.hpp"

namespace foundation::dispatch {

void AsyncJobQueue::submit(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_running) {
            m_waiting.push_back(std::move(job));
            return;
        }
        m_running = true;
    }
    // Called without the lock, so the job may itself call submit() or finished().
    job();
}

void AsyncJobQueue::finished() {
    std::function<void()> next;
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting.empty()) {
            m_running = false;
            return;
        }
        // m_running stays true across the handover, so a job submitted now queues up.
        next = std::move(m_waiting.front());
        m_waiting.pop_front();
    }
    next();
}

bool AsyncJobQueue::idle() const {
    std::lock_guard lock(m_mutex);
    return !m_running && m_waiting.empty();
}

}  // namespace foundation::dispatch
