#pragma once
// A notification centre: posts named notifications with an optional object and user info to the
// blocks observing them. An observer lives as long as the token returned when it was added.
//
// Thread-safe. A block without a queue runs on the posting thread before post() returns; a block
// with a queue runs there later. Destroying a token stops further deliveries; when the block is
// running on another thread at that moment, the destructor waits for it to return.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/Dispatch.hpp"

namespace foundation {

using NotificationUserInfo = std::map<std::string, std::any>;

struct Notification {
    std::string name;
    // The sender; may own it (a shared object) or just point at it (see post()).
    std::shared_ptr<void> object;
    NotificationUserInfo userInfo;

    const void* sender() const { return object.get(); }
    // The user-info value under key as a T, or none when absent or of another type.
    template <class T>
    const T* userInfoValue(const std::string& key) const {
        auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

using NotificationBlock = std::function<void(const Notification&)>;

class NotificationCenter;

// Removes its observer when destroyed or reset. Movable, not copyable.
class NotificationObserverToken {
public:
    NotificationObserverToken() = default;
    NotificationObserverToken(NotificationObserverToken&& other) noexcept;
    NotificationObserverToken& operator=(NotificationObserverToken&& other) noexcept;
    NotificationObserverToken(const NotificationObserverToken&) = delete;
    NotificationObserverToken& operator=(const NotificationObserverToken&) = delete;
    ~NotificationObserverToken();

    void reset();
    bool isActive() const { return m_entry != nullptr; }

    struct Entry;
    struct Registry;

private:
    friend class NotificationCenter;
    NotificationObserverToken(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry);
    std::weak_ptr<Registry> m_registry;
    std::shared_ptr<Entry> m_entry;
};

class NotificationCenter {
public:
    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // Observes notifications called name (empty: every name) from sender (null: any sender).
    // With a queue the block runs on it; without one it runs on the posting thread.
    [[nodiscard]] NotificationObserverToken addObserver(const std::string& name, const void* sender, dispatch::QueuePtr queue,
                                                        NotificationBlock block);
    [[nodiscard]] NotificationObserverToken addObserver(const std::string& name, NotificationBlock block) {
        return addObserver(name, nullptr, nullptr, std::move(block));
    }

    // Delivers to the matching observers in the order they were added.
    void post(const Notification& notification);
    void post(const std::string& name, std::shared_ptr<void> object = nullptr, NotificationUserInfo userInfo = {});
    // The sender is only pointed at: it must outlive deliveries on queues.
    void post(const std::string& name, const void* sender, NotificationUserInfo userInfo = {});

    size_t observerCount() const;

private:
    std::shared_ptr<NotificationObserverToken::Registry> m_registry;
};

}  // namespace foundation
