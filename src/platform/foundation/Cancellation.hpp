#pragma once
// A cancellation flag shared between a task and whoever may stop it. Handlers registered with
// onCancel run once, on the thread that cancels (or at once when already cancelled), so that
// sleeps and transfers can wake up early.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace foundation {

class Cancellation {
public:
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // Returns an id for removeHandler; 0 when the handler already ran because of cancellation.
    uint64_t onCancel(std::function<void()> handler);
    void removeHandler(uint64_t id);

private:
    std::atomic<bool> m_cancelled { false };
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_running { false };  // handlers are being called by cancel()
    std::thread::id m_runningThread;
    std::map<uint64_t, std::function<void()>> m_handlers;
    uint64_t m_nextId { 1 };
};

using CancellationPtr = std::shared_ptr<Cancellation>;

// Registers a handler for the lifetime of a scope.
class CancelHandlerScope {
public:
    CancelHandlerScope(const Cancellation* cancellation, std::function<void()> handler);
    ~CancelHandlerScope();
    CancelHandlerScope(const CancelHandlerScope&) = delete;
    CancelHandlerScope& operator=(const CancelHandlerScope&) = delete;

private:
    Cancellation* m_cancellation { nullptr };
    uint64_t m_id { 0 };
};

}  // namespace foundation
