/*
 * Serves typed values from a map in memory that is filled from a binary property list on first
 * access and written back as a whole. Getters copy a value out through objectForKey, which locks
 * and loads, then convert it without the lock. Changes load first, edit the map and mark it dirty
 * for synchronize. fromNode and toNode translate between libplist nodes and DefaultsValue. Methods
 * ending in Locked expect the caller to hold m_mutex, which is not recursive.
 */
#include "foundation/UserDefaults.hpp"

#include <cstring>
#include <strings.h>

#include <plist/plist.h>

#include "foundation/BinaryPlistCheck.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"

namespace foundation {
namespace {

// Limit handed to readFile, 67,108,864 bytes. It must stay below 2^32, because loadLocked casts
// the size to uint32_t for plist_from_bin.
constexpr uint64_t kMaxDefaultsFileBytes = 64u << 20;

// The stored value when it has type T, without conversion.
template <class T>
std::optional<T> valueOfType(const std::optional<DefaultsValue>& v) {
    if (v)
        if (auto t = std::get_if<T>(&*v))
            return *t;
    return std::nullopt;
}

// Calls f(key, item) for the entries of a plist dictionary until f returns false; says whether
// it went through all of them.
template <class F>
bool eachDictItem(plist_t dict, F f) {
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict, &it);
    bool all = true;
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(dict, it, &key, &item);
        // A null item marks the end. The key is allocated for the caller and freed on both paths,
        // while the item still belongs to the dictionary.
        if (!item) {
            free(key);
            break;
        }
        all = f(std::string(key ? key : ""), item);
        free(key);
        if (!all)
            break;
    }
    free(it);
    return all;
}

// Returns false for a kind the store does not hold and then leaves out untouched. Contents are
// copied, so the result outlives the plist tree.
bool fromNode(plist_t node, DefaultsValue& out) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = DefaultsValue(b != 0);
        return true;
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Mirrors the cast in toNode, so negative numbers survive: -1 is handed over as
        // 18446744073709551615 and becomes -1 again here.
        out = DefaultsValue(static_cast<int64_t>(v));
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        out = DefaultsValue(d);
        return true;
    }
    case PLIST_STRING: {
        uint64_t len = 0;
        const char* p = plist_get_string_ptr(node, &len);
        out = DefaultsValue(std::string(p ? p : "", p ? len : 0));
        return true;
    }
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* p = plist_get_data_ptr(node, &len);
        out = DefaultsValue(p ? DefaultsData(p, p + len) : DefaultsData());
        return true;
    }
    case PLIST_ARRAY: {
        DefaultsStringList list;
        uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i) {
            plist_t item = plist_array_get_item(node, i);
            // One element that is not a string rejects the whole array, so no shortened list is
            // ever returned.
            if (plist_get_node_type(item) != PLIST_STRING)
                return false;
            uint64_t len = 0;
            const char* p = plist_get_string_ptr(item, &len);
            list.emplace_back(p ? p : "", p ? len : 0);
        }
        out = DefaultsValue(std::move(list));
        return true;
    }
    case PLIST_DICT: {
        DefaultsStringDictionary dict;
        // The walk stops at the first value that is not a string, and the partly filled dictionary
        // is discarded.
        bool allStrings = eachDictItem(node, [&](std::string key, plist_t item) {
            if (plist_get_node_type(item) != PLIST_STRING)
                return false;
            uint64_t len = 0;
            const char* p = plist_get_string_ptr(item, &len);
            dict.emplace(std::move(key), std::string(p ? p : "", p ? len : 0));
            return true;
        });
        if (!allStrings)
            return false;
        out = DefaultsValue(std::move(dict));
        return true;
    }
    default: return false;
    }
}

// The caller owns the returned node; synchronize passes it on to the root dictionary. A new
// alternative in DefaultsValue needs an overload here and a case in fromNode.
plist_t toNode(const DefaultsValue& value) {
    struct Visitor {
        plist_t operator()(bool b) const { return plist_new_bool(b); }
        plist_t operator()(int64_t i) const { return plist_new_uint(static_cast<uint64_t>(i)); }
        plist_t operator()(double d) const { return plist_new_real(d); }
        plist_t operator()(const std::string& s) const { return plist_new_string(detail::plistSafeString(s).c_str()); }
        plist_t operator()(const DefaultsData& d) const { return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size()); }
        plist_t operator()(const DefaultsStringList& l) const {
            plist_t a = plist_new_array();
            for (const auto& s : l)
                plist_array_append_item(a, plist_new_string(detail::plistSafeString(s).c_str()));
            return a;
        }
        plist_t operator()(const DefaultsStringDictionary& m) const {
            plist_t d = plist_new_dict();
            for (const auto& [k, v] : m)
                plist_dict_set_item(d, detail::plistSafeString(k).c_str(), plist_new_string(detail::plistSafeString(v).c_str()));
            return d;
        }
    };
    return std::visit(Visitor {}, value);
}

std::mutex& standardMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

UserDefaults::UserDefaults(std::string filePath) : m_path(std::move(filePath)) {}
UserDefaults::~UserDefaults() = default;

std::string UserDefaults::standardFilePath() { return paths::dataFolder() + "/Preferences/defaults.plist"; }

UserDefaults& UserDefaults::standard() {
    static UserDefaults* instance = new UserDefaults(standardFilePath());  // lives for the whole run
    std::string path = standardFilePath();
    // The lock order is standardMutex, then m_mutex. The one instance is rebound in place, so
    // references handed out earlier follow it to the new file.
    std::lock_guard outer(standardMutex());
    std::lock_guard lock(instance->m_mutex);
    if (instance->m_path != path)
        instance->rebindLocked(std::move(path));
    return *instance;
}

void UserDefaults::resetStandardForTesting() {
    UserDefaults& d = standard();
    // standard() has released its locks by the time it returns, so locking m_mutex again does not
    // deadlock.
    std::lock_guard lock(d.m_mutex);
    d.rebindLocked(standardFilePath());
}

void UserDefaults::rebindLocked(std::string path) {
    m_path = std::move(path);
    m_values.clear();
    // Makes the next access read the new file. Clearing m_dirty as well keeps pending changes of
    // the old path from being written to the new one.
    m_loaded = false;
    m_dirty = false;
}

void UserDefaults::loadLocked() const {
    if (m_loaded)
        return;
    // Set before reading, so a missing or broken file is tried and logged once, not on each
    // access, until rebindLocked resets it.
    m_loaded = true;
    m_values.clear();
    if (!files::exists(m_path))
        return;
    auto bytes = files::readFile(m_path, kMaxDefaultsFileBytes);
    if (!bytes.ok()) {
        logMessage("User defaults could not be read: " + bytes.error().description());
        return;
    }
    plist_t root = nullptr;
    const std::string& b = bytes.value();
    // Parsing runs only when the shape check returns an empty result. Otherwise root stays null
    // and the bytes are handled like a failed parse.
    if (detail::checkBinaryPlistShape(b).empty())
        plist_from_bin(b.data(), static_cast<uint32_t>(b.size()), &root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        if (root)
            plist_free(root);
        logMessage("User defaults file is broken and is ignored: " + m_path);
        return;
    }
    eachDictItem(root, [&](std::string key, plist_t item) {
        DefaultsValue v;
        if (fromNode(item, v))
            m_values[std::move(key)] = std::move(v);
        // Going on whatever fromNode returned means an entry of an unsupported kind is skipped
        // alone and the rest still load.
        return true;
    });
    plist_free(root);
}

std::optional<DefaultsValue> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    loadLocked();
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    // A copy, so the caller can use the value after the lock is released, even while another
    // thread replaces it.
    return it->second;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v)
        return false;
    if (auto b = std::get_if<bool>(&*v))
        return *b;
    if (auto i = std::get_if<int64_t>(&*v))
        return *i != 0;
    if (auto d = std::get_if<double>(&*v))
        return *d != 0;
    if (auto s = std::get_if<std::string>(&*v))
        return strcasecmp(s->c_str(), "yes") == 0 || strcasecmp(s->c_str(), "true") == 0 || *s == "1";
    return false;
}

int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v)
        return 0;
    if (auto b = std::get_if<bool>(&*v))
        return *b ? 1 : 0;
    if (auto i = std::get_if<int64_t>(&*v))
        return *i;
    // Converting an out-of-range double is undefined, so the bounds stop just short of 2^63, about
    // 9.22e18. NaN fails both comparisons and gives 0; 2.9 is truncated to 2.
    if (auto d = std::get_if<double>(&*v))
        return (*d > -9.2e18 && *d < 9.2e18) ? static_cast<int64_t>(*d) : 0;
    // Reads leading digits: "12abc" gives 12, "abc" gives 0, and an oversized number is clamped to
    // the integer limit.
    if (auto s = std::get_if<std::string>(&*v))
        return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v)
        return 0;
    if (auto b = std::get_if<bool>(&*v))
        return *b ? 1 : 0;
    if (auto i = std::get_if<int64_t>(&*v))
        return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&*v))
        return *d;
    // Text also ends up here and gives 0, whereas integerForKey parses it.
    return 0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v)
        return std::nullopt;
    if (auto s = std::get_if<std::string>(&*v))
        return *s;
    if (auto i = std::get_if<int64_t>(&*v))
        return format("%lld", static_cast<long long>(*i));
    // 17 significant digits let a double be read back exactly, at the price of longer text: 0.1
    // becomes 0.10000000000000001.
    if (auto d = std::get_if<double>(&*v))
        return format("%.17g", *d);
    if (auto b = std::get_if<bool>(&*v))
        return std::string(*b ? "1" : "0");
    return std::nullopt;
}

std::optional<DefaultsData> UserDefaults::dataForKey(const std::string& key) const {
    // A value of another kind looks the same as an absent key; objectForKey tells the two apart.
    return valueOfType<DefaultsData>(objectForKey(key));
}

std::optional<DefaultsStringList> UserDefaults::stringArrayForKey(const std::string& key) const {
    return valueOfType<DefaultsStringList>(objectForKey(key));
}

std::optional<DefaultsStringDictionary> UserDefaults::dictionaryForKey(const std::string& key) const {
    return valueOfType<DefaultsStringDictionary>(objectForKey(key));
}

void UserDefaults::setObject(const std::string& key, DefaultsValue value) {
    std::lock_guard lock(m_mutex);
    // Loading must come first: loadLocked clears m_values, so a load after the assignment would
    // discard the new value.
    loadLocked();
    m_values[key] = std::move(value);
    m_dirty = true;
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(m_mutex);
    loadLocked();
    // Removing an absent key leaves the store unmarked, so it causes no write.
    if (m_values.erase(key))
        m_dirty = true;
}

Status UserDefaults::synchronize() {
    std::lock_guard lock(m_mutex);
    // A dirty store has already been loaded, because both methods that set the flag load first.
    // m_values is therefore complete enough to replace the file.
    if (!m_dirty)
        return success();
    plist_t root = plist_new_dict();
    for (const auto& [k, v] : m_values)
        plist_dict_set_item(root, detail::plistSafeString(k).c_str(), toNode(v));
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    plist_free(root);
    if (!bytes)
        return Error("NSCocoaErrorDomain", 512, "User defaults could not be written");
    // Copied so that the libplist buffer can be freed before the steps below that may return
    // early.
    std::string data(bytes, length);
    plist_to_bin_free(bytes);
    // The folder has to exist before the file can be written into it, and a new data folder may
    // not have it yet.
    auto folder = files::createDirectory(files::parentPath(m_path));
    if (!folder)
        return folder.error();
    auto written = files::writeFileAtomically(m_path, data);
    if (!written)
        return written.error();
    // Cleared only after the write succeeded. The failures above return with the changes still
    // marked, so a later call tries again.
    m_dirty = false;
    return success();
}

}  // namespace foundation
