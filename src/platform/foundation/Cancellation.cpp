/*
 * Lets one thread cancel and wake others through registered handlers. cancel() takes the handlers
 * out under the lock and calls them without it, while removeHandler() waits for that round to end.
 */
#include "foundation/Cancellation.hpp"

#include <vector>

namespace foundation {

void Cancellation::cancel() {
    std::map<uint64_t, std::function<void()>> handlers;
    {
        std::lock_guard lock(m_mutex);
        // Just the first call gets past this, so handlers are not run twice.
        if (m_cancelled.exchange(true))
            return;
        handlers.swap(m_handlers);
        m_running = true;
        m_runningThread = std::this_thread::get_id();
    }
    for (auto& [id, handler] : handlers)
        handler();
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_cv.notify_all();
}

uint64_t Cancellation::onCancel(std::function<void()> handler) {
    {
        std::lock_guard lock(m_mutex);
        // Checked under the lock that cancel() holds when it sets the flag, so a handler is either
        // stored in time to be called or run below.
        if (!m_cancelled) {
            uint64_t id = m_nextId++;
            m_handlers.emplace(id, std::move(handler));
            return id;
        }
    }
    handler();
    return 0;
}

// A handler may remove itself or others: on the cancelling thread there is no wait, which would
// otherwise never end.
void Cancellation::removeHandler(uint64_t id) {
    std::unique_lock lock(m_mutex);
    m_handlers.erase(id);
    // A handler may be running on the cancelling thread: wait for it, so that nothing it
    // touches goes away under it.
    if (m_running && m_runningThread != std::this_thread::get_id())
        m_cv.wait(lock, [&] { return !m_running; });
}

CancelHandlerScope::CancelHandlerScope(const Cancellation* cancellation, std::function<void()> handler)
    : m_cancellation(const_cast<Cancellation*>(cancellation)) {
    if (m_cancellation)
        m_id = m_cancellation->onCancel(std::move(handler));
}

CancelHandlerScope::~CancelHandlerScope() {
    if (m_cancellation && m_id)
        m_cancellation->removeHandler(m_id);
}

}  // namespace foundation
