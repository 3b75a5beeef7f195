#pragma once
// A disk cache of byte payloads with a time-out per entry. One file per key, named by the SHA-256
// of the key, holding the key, the expiry time and the payload; files are written atomically.
// A read checks the key and the expiry on the cache's clock; a file that cannot be read back
// whole counts as absent and is removed. The total size is bounded: a store first drops expired
// entries, then the least recently used ones. Safe to use from any thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "system/Clock.hpp"

namespace sys {

class DiskCache {
public:
    // The app's cache: $XDG_CACHE_HOME/montaro/DiskCache, bounded by the setting
    // "cache.maxBytes" (64 MiB), on the system clock.
    static std::shared_ptr<DiskCache> shared();

    DiskCache(std::string folder, uint64_t maxBytes, ClockPtr clock = systemClock());
    DiskCache(const DiskCache&) = delete;
    DiskCache& operator=(const DiskCache&) = delete;

    // An entry under the key that has not expired (not counted as a use).
    bool contains(const std::string& key);
    std::optional<std::string> read(const std::string& key);
    // Stores the payload until now + timeoutSeconds. False when it cannot be written or is
    // larger than the whole cache may be.
    bool store(const std::string& key, const std::string& payload, double timeoutSeconds);
    void remove(const std::string& key);
    void removeAll();

    const std::string& folder() const { return m_folder; }
    uint64_t maxBytes() const { return m_maxBytes; }
    // The bytes the entry files take now.
    uint64_t totalBytes();

private:
    struct Entry {
        uint64_t bytes { 0 };
        double expiry { 0 };
        uint64_t lastUse { 0 };
    };

    void loadIndexLocked();
    std::optional<std::string> readLocked(const std::string& key, bool countsAsUse);
    void removeFileLocked(const std::string& fileName);
    void makeRoomLocked(uint64_t incoming);
    std::string pathOf(const std::string& fileName) const;

    std::string m_folder;
    uint64_t m_maxBytes;
    ClockPtr m_clock;
    std::mutex m_mutex;
    bool m_indexLoaded { false };
    std::map<std::string, Entry> m_index;  // by file name
    uint64_t m_totalBytes { 0 };
    uint64_t m_useCounter { 0 };
};

// The hex SHA-256 of the bytes.
std::string sha256Hex(const std::string& bytes);

}  // namespace sys
