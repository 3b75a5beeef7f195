/*
 * Runs each spawned body on its own thread and pairs it with a shared TaskHandle for cancelling
 * and waiting. Once the body returns, the thread marks its handle finished; a later spawn joins
 * such threads, and shutdown, which the destructor also runs, cancels and joins the rest. The
 * group mutex guards the entry list and is released before any join.
 */
#include "system/Tasks.hpp"

#include <chrono>

namespace sys {

bool TaskHandle::isFinished() const {
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool TaskHandle::wait(double timeoutSeconds) const {
    std::unique_lock lock(m_mutex);
    if (timeoutSeconds < 0) {
        m_cv.wait(lock, [&] { return m_finished; });
        return true;
    }
    return m_cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] { return m_finished; });
}

TaskGroup::~TaskGroup() { shutdown(); }

void TaskGroup::reapFinishedLocked(std::list<Entry>& finished) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->handle->isFinished()) {
            finished.splice(finished.end(), m_entries, it++);
        } else {
            ++it;
        }
    }
}

TaskHandlePtr TaskGroup::spawn(std::function<void(const Cancellation&)> body) {
    auto handle = std::make_shared<TaskHandle>();
    std::list<Entry> finished;
    {
        std::lock_guard lock(m_mutex);
        if (m_shutDown) {
            handle->cancel();
            std::lock_guard inner(handle->m_mutex);
            handle->m_finished = true;
            return handle;
        }
        reapFinishedLocked(finished);
        Entry entry;
        entry.handle = handle;
        entry.thread = std::thread([handle, body = std::move(body)] {
            body(*handle->m_cancellation);
            {
                // Set under the mutex that wait() tests it with, so a waiter cannot miss the
                // change between its test and its sleep.
                std::lock_guard inner(handle->m_mutex);
                handle->m_finished = true;
            }
            handle->m_cv.notify_all();
        });
        m_entries.push_back(std::move(entry));
    }
    // These threads have already set m_finished, so a join here waits only for the tail of their
    // lambda, not for a body.
    for (auto& e : finished)
        if (e.thread.joinable())
            e.thread.join();
    return handle;
}

void TaskGroup::cancelAll() {
    std::vector<TaskHandlePtr> handles;
    {
        std::lock_guard lock(m_mutex);
        for (auto& e : m_entries)
            handles.push_back(e.handle);
    }
    for (auto& h : handles)
        h->cancel();
}

void TaskGroup::shutdown() {
    {
        std::lock_guard lock(m_mutex);
        // Set before cancelAll: a spawn that took the lock earlier is in the list and gets
        // cancelled, a later one is refused.
        m_shutDown = true;
    }
    cancelAll();
    std::list<Entry> entries;
    {
        std::lock_guard lock(m_mutex);
        // Joined outside the lock, since a task still running may call into this group.
        entries.swap(m_entries);
    }
    for (auto& e : entries) {
        if (!e.thread.joinable())
            continue;
        if (e.thread.get_id() == std::this_thread::get_id())
            e.thread.detach();  // the task is shutting down its own group; it ends by itself
        else
            e.thread.join();
    }
}

bool TaskGroup::isShutDown() const {
    std::lock_guard lock(m_mutex);
    return m_shutDown;
}

}  // namespace sys
