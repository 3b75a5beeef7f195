/*
 * Keeps payloads as files named by the SHA-256 of their key, each with an expiry time, under a
 * limit on their total size. The files hold the data; an index in memory, filled on first use,
 * holds what eviction needs. The public methods take m_mutex and the ones ending in Locked expect
 * it held. A store removes the key's old file, makes room by dropping expired and then least
 * recently used entries, and writes; a read checks the file again and removes it when it is
 * damaged or expired.
 */
#include "system/DiskCache.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"
#include "foundation/Settings.hpp"

namespace sys {
namespace {

// File layout: magic line, expiry line, key length line, the key, a line break, payload length
// line, the payload. The lengths make a cut file detectable.
constexpr const char* kMagic = "montaro-cache 1\n";
constexpr uint64_t kDefaultMaxBytes = 64ull << 20;

// Takes fields off the front of rest; a false result means the text is cut or malformed. The views
// it hands out point into the caller's buffer, which must outlive them. number accepts digits
// alone, so "12x", "-1" and a value beyond 64 bits fail.
struct Reader {
    std::string_view rest;

    bool line(std::string_view& out) {
        auto end = rest.find('\n');
        if (end == std::string_view::npos)
            return false;
        out = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        return true;
    }
    bool number(uint64_t& out) {
        std::string_view text;
        if (!line(text) || text.empty())
            return false;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return ec == std::errc() && p == text.data() + text.size();
    }
    bool bytes(uint64_t count, std::string_view& out) {
        if (count > rest.size())
            return false;
        out = rest.substr(0, count);
        rest.remove_prefix(count);
        return true;
    }
};

struct Decoded {
    std::string key;
    double expiry { 0 };
    std::string payload;
};

// Key "ab", expiry 5 and payload "xyz" give, after the magic line, "5.000", "2", "ab", "3" and
// "xyz" on lines of their own, with no line break at the end. The lengths let key and payload hold
// line breaks themselves.
std::string encodeEntry(const std::string& key, double expiry, const std::string& payload) {
    std::string out = kMagic;
    out += foundation::format("%.3f\n%zu\n", expiry, key.size());
    out += key;
    out += '\n';
    out += foundation::format("%zu\n", payload.size());
    out += payload;
    return out;
}

std::optional<Decoded> decodeEntry(std::string_view bytes, bool withPayload) {
    std::string_view magic(kMagic);
    if (bytes.substr(0, magic.size()) != magic)
        return std::nullopt;
    Reader r { bytes.substr(magic.size()) };
    std::string_view expiryText;
    uint64_t keyLength = 0;
    uint64_t payloadLength = 0;
    std::string_view key;
    std::string_view separator;
    std::string_view payload;
    // The calls run left to right in file order, each consuming its field. Bytes left over at the
    // end are refused as well as missing ones.
    if (!r.line(expiryText) || !r.number(keyLength) || !r.bytes(keyLength, key) || !r.bytes(1, separator) ||
        separator != "\n" || !r.number(payloadLength) || !r.bytes(payloadLength, payload) || !r.rest.empty())
        return std::nullopt;
    Decoded d;
    double expiry = 0;
    auto [p, ec] = std::from_chars(expiryText.data(), expiryText.data() + expiryText.size(), expiry);
    if (ec != std::errc() || p != expiryText.data() + expiryText.size())
        return std::nullopt;
    d.key = key;
    d.expiry = expiry;
    if (withPayload)
        d.payload = payload;
    return d;
}

// Matches the 64 lower-case digits of sha256Hex, so the index leaves other files in the folder
// alone.
bool isEntryFileName(const std::string& name) {
    return name.size() == 64 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::shared_ptr<DiskCache> DiskCache::shared() {
    // A negative limit is raised to 0 before the cast, as -1 would turn into a huge unsigned
    // number. With 0 every store is refused, since an entry has at least its header.
    static auto* cache = new std::shared_ptr<DiskCache>(std::make_shared<DiskCache>(
        foundation::files::join(foundation::paths::cacheFolder(), "DiskCache"),
        static_cast<uint64_t>(std::max<int64_t>(0, foundation::Settings::shared().integerValue(
                                                       "cache.maxBytes", static_cast<int64_t>(kDefaultMaxBytes)))),
        systemClock()));
    return *cache;
}

DiskCache::DiskCache(std::string folder, uint64_t maxBytes, ClockPtr clock)
    : m_folder(std::move(folder)), m_maxBytes(maxBytes), m_clock(clock ? std::move(clock) : systemClock()) {}

std::string DiskCache::pathOf(const std::string& fileName) const { return foundation::files::join(m_folder, fileName); }

// The index holds size, expiry and use order of every entry file; it is read once, ordered by
// the files' modification times, which reads and writes keep current.
void DiskCache::loadIndexLocked() {
    if (m_indexLoaded)
        return;
    // Set before the listing, so a folder that cannot be listed counts as empty and is not tried
    // again.
    m_indexLoaded = true;
    auto names = foundation::files::listDirectory(m_folder);
    if (!names.ok())
        return;
    std::vector<std::pair<double, std::string>> byAge;
    for (const auto& name : *names) {
        if (!isEntryFileName(name))
            continue;
        auto bytes = foundation::files::readFile(pathOf(name), m_maxBytes + 4096);
        auto decoded = bytes.ok() ? decodeEntry(*bytes, false) : std::nullopt;
        // The key inside must hash to the file's name; otherwise no lookup could reach this entry,
        // yet it would take up space.
        if (!decoded || sha256Hex(decoded->key) != name) {
            (void)foundation::files::removeItem(pathOf(name));  // best effort: it is unusable anyway
            continue;
        }
        struct stat st {};
        double modified = ::stat(pathOf(name).c_str(), &st) == 0 ? static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9 : 0;
        byAge.emplace_back(modified, name);
        m_index[name] = Entry { bytes->size(), decoded->expiry, 0 };
        m_totalBytes += bytes->size();
    }
    // Oldest first: files changed at 100, 300 and 200 get the use numbers 1, 3 and 2.
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [modified, name] : byAge)
        m_index[name].lastUse = ++m_useCounter;
}

void DiskCache::removeFileLocked(const std::string& fileName) {
    (void)foundation::files::removeItem(pathOf(fileName));  // best effort: a stale file reads as absent
    if (auto it = m_index.find(fileName); it != m_index.end()) {
        m_totalBytes -= it->second.bytes;
        // fileName may refer to this entry's own key, as in the call from makeRoomLocked, so it
        // must not be used after the erase.
        m_index.erase(it);
    }
}

std::optional<std::string> DiskCache::readLocked(const std::string& key, bool countsAsUse) {
    loadIndexLocked();
    const std::string name = sha256Hex(key);
    auto bytes = foundation::files::readFile(pathOf(name), m_maxBytes + 4096);
    if (!bytes.ok()) {
        removeFileLocked(name);
        return std::nullopt;
    }
    auto decoded = decodeEntry(*bytes, true);
    if (!decoded || decoded->key != key) {
        foundation::logMessage("Disk cache: removed an entry that could not be read");
        removeFileLocked(name);
        return std::nullopt;
    }
    if (m_clock->now() >= decoded->expiry) {
        removeFileLocked(name);
        return std::nullopt;
    }
    auto& entry = m_index[name];
    // A size of 0 means the lookup has just created the entry, for a file the index did not know;
    // a decoded file is never empty. Its size must join the total here, because removeFileLocked
    // will subtract it.
    if (entry.bytes == 0) {
        entry = Entry { bytes->size(), decoded->expiry, 0 };
        m_totalBytes += bytes->size();
    }
    // contains passes false, so asking about a key does not protect it from eviction. A real read
    // renews the number and the file's time, which carries the order over to the next start.
    if (countsAsUse) {
        entry.lastUse = ++m_useCounter;
        ::utimensat(AT_FDCWD, pathOf(name).c_str(), nullptr, 0);
    }
    return std::move(decoded->payload);
}

bool DiskCache::contains(const std::string& key) {
    std::lock_guard lock(m_mutex);
    return readLocked(key, false).has_value();
}

std::optional<std::string> DiskCache::read(const std::string& key) {
    std::lock_guard lock(m_mutex);
    return readLocked(key, true);
}

void DiskCache::makeRoomLocked(uint64_t incoming) {
    const double now = m_clock->now();
    // Names are collected first, because removing entries inside the loop would invalidate its
    // iterator.
    std::vector<std::string> expired;
    for (const auto& [name, entry] : m_index)
        if (now >= entry.expiry)
            expired.push_back(name);
    for (const auto& name : expired)
        removeFileLocked(name);
    // With a limit of 100, a total of 90 and 30 incoming, dropping an oldest entry of 15 leaves
    // 105, and dropping the next of 10 leaves 95, which fits.
    while (!m_index.empty() && m_totalBytes + incoming > m_maxBytes) {
        auto oldest = std::min_element(m_index.begin(), m_index.end(),
                                       [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        removeFileLocked(oldest->first);
    }
}

bool DiskCache::store(const std::string& key, const std::string& payload, double timeoutSeconds) {
    std::lock_guard lock(m_mutex);
    loadIndexLocked();
    const std::string name = sha256Hex(key);
    const std::string bytes = encodeEntry(key, m_clock->now() + timeoutSeconds, payload);
    if (bytes.size() > m_maxBytes)
        return false;
    // The old entry goes first, so its bytes do not push out others. If a later step fails, the
    // key is absent.
    removeFileLocked(name);
    makeRoomLocked(bytes.size());
    // Needed on each store, since removeAll deletes the folder itself.
    if (!foundation::files::createDirectory(m_folder).ok())
        return false;
    if (!foundation::files::writeFileAtomically(pathOf(name), bytes).ok())
        return false;
    m_index[name] = Entry { bytes.size(), m_clock->now() + timeoutSeconds, ++m_useCounter };
    m_totalBytes += bytes.size();
    return true;
}

void DiskCache::remove(const std::string& key) {
    std::lock_guard lock(m_mutex);
    loadIndexLocked();
    removeFileLocked(sha256Hex(key));
}

void DiskCache::removeAll() {
    std::lock_guard lock(m_mutex);
    (void)foundation::files::removeItem(m_folder);
    // Index and total are cleared together to stay in step. If the index was not loaded yet, a
    // later load lists whatever the folder then holds.
    m_index.clear();
    m_totalBytes = 0;
}

uint64_t DiskCache::totalBytes() {
    std::lock_guard lock(m_mutex);
    loadIndexLocked();
    return m_totalBytes;
}

}  // namespace sys
