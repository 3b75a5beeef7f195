#pragma once
// Field holders for model objects that the compositors read on render threads while the main
// thread edits them: Atomic for single numbers and flags, Locked for compound values (times,
// strings, sizes, shared references) so a reader never sees half of a value.
#include <atomic>
#include <mutex>
#include <utility>

template <class T>
class MNTAtomic {
public:
    MNTAtomic() = default;
    MNTAtomic(T value) : m_value(value) {}
    T get() const { return m_value.load(std::memory_order_relaxed); }
    void set(T value) { m_value.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> m_value {};
};

template <class T>
class MNTLocked {
public:
    MNTLocked() = default;
    MNTLocked(T value) : m_value(std::move(value)) {}
    T get() const {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(T value) {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value {};
};
