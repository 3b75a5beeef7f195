#include "foundation/NotificationCenter.hpp"

#include <atomic>
#include <mutex>
#include <vector>

namespace foundation {

struct NotificationObserverToken::Entry {
    std::string name;
    const void* sender { nullptr };
    dispatch::QueuePtr queue;
    NotificationBlock block;
    std::atomic<bool> active { true };
    // Held while the block runs, so that removal from another thread waits for it to return;
    // recursive so that a block may remove its own observer.
    std::recursive_mutex running;

    bool matches(const Notification& n) const {
        return (name.empty() || name == n.name) && (!sender || sender == n.sender());
    }

    void deliver(const Notification& n) {
        std::lock_guard lock(running);
        if (active.load())
            block(n);
    }
};

struct NotificationObserverToken::Registry {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;

    void remove(const std::shared_ptr<Entry>& entry) {
        {
            std::lock_guard lock(mutex);
            std::erase(entries, entry);
        }
        entry->active.store(false);
        // Waits for a delivery in progress on another thread.
        std::lock_guard wait(entry->running);
    }
};

NotificationObserverToken::NotificationObserverToken(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry)
    : m_registry(std::move(registry)), m_entry(std::move(entry)) {}

NotificationObserverToken::NotificationObserverToken(NotificationObserverToken&& other) noexcept
    : m_registry(std::move(other.m_registry)), m_entry(std::move(other.m_entry)) {}

NotificationObserverToken& NotificationObserverToken::operator=(NotificationObserverToken&& other) noexcept {
    if (this != &other) {
        reset();
        m_registry = std::move(other.m_registry);
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

NotificationObserverToken::~NotificationObserverToken() { reset(); }

void NotificationObserverToken::reset() {
    if (!m_entry)
        return;
    if (auto registry = m_registry.lock())
        registry->remove(m_entry);
    else
        m_entry->active.store(false);
    m_entry.reset();
    m_registry.reset();
}

NotificationCenter::NotificationCenter() : m_registry(std::make_shared<NotificationObserverToken::Registry>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter;  // never destroyed: tokens may outlive exit
    return *center;
}

NotificationObserverToken NotificationCenter::addObserver(const std::string& name, const void* sender, dispatch::QueuePtr queue,
                                                          NotificationBlock block) {
    auto entry = std::make_shared<NotificationObserverToken::Entry>();
    entry->name = name;
    entry->sender = sender;
    entry->queue = std::move(queue);
    entry->block = std::move(block);
    {
        std::lock_guard lock(m_registry->mutex);
        m_registry->entries.push_back(entry);
    }
    return NotificationObserverToken(m_registry, entry);
}

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<NotificationObserverToken::Entry>> targets;
    {
        std::lock_guard lock(m_registry->mutex);
        for (const auto& e : m_registry->entries) {
            if (e->matches(notification))
                targets.push_back(e);
        }
    }
    if (targets.empty())
        return;
    std::shared_ptr<const Notification> shared;
    for (const auto& e : targets) {
        if (!e->queue) {
            e->deliver(notification);
            continue;
        }
        if (!shared)
            shared = std::make_shared<const Notification>(notification);
        e->queue->async([e, shared] { e->deliver(*shared); });
    }
}

void NotificationCenter::post(const std::string& name, std::shared_ptr<void> object, NotificationUserInfo userInfo) {
    post(Notification { name, std::move(object), std::move(userInfo) });
}

void NotificationCenter::post(const std::string& name, const void* sender, NotificationUserInfo userInfo) {
    // An owner-less pointer: the notification carries the address only.
    std::shared_ptr<void> pointer(std::shared_ptr<void>(), const_cast<void*>(sender));
    post(Notification { name, std::move(pointer), std::move(userInfo) });
}

size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(m_registry->mutex);
    return m_registry->entries.size();
}

}  // namespace foundation
