#pragma once
// User defaults: a small typed key-value store kept in "<data folder>/Preferences/defaults.plist"
// (a binary property list). The file is read on first use; changes stay in memory until
// synchronize(), which writes the whole store atomically (temporary file, flush, rename).
// A missing or broken file reads as empty (a broken one is logged and replaced on the next write).
//
// standard() follows the data folder: when MONTARO_HOME changes (every test gets a fresh one)
// the next call binds the store to the new folder, dropping unsynchronised changes of the old.
// Thread-safe.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/Error.hpp"

namespace foundation {

using DefaultsData = std::vector<uint8_t>;
using DefaultsStringList = std::vector<std::string>;
using DefaultsStringDictionary = std::map<std::string, std::string>;
using DefaultsValue = std::variant<bool, int64_t, double, std::string, DefaultsData, DefaultsStringList, DefaultsStringDictionary>;

class UserDefaults {
public:
    explicit UserDefaults(std::string filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    static UserDefaults& standard();
    // Drops the standard store's memory (unsynchronised changes included); the next use reads
    // the file again.
    static void resetStandardForTesting();
    // "<data folder>/Preferences/defaults.plist".
    static std::string standardFilePath();

    const std::string& filePath() const { return m_path; }

    // The stored value, or none: the presence test.
    std::optional<DefaultsValue> objectForKey(const std::string& key) const;
    // Numbers convert among themselves; the texts "YES", "true" and "1" (any case) are true.
    // Absent or other kinds give false / 0.
    bool boolForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    // A string, or a number written as text (C locale); none otherwise.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<DefaultsData> dataForKey(const std::string& key) const;
    std::optional<DefaultsStringList> stringArrayForKey(const std::string& key) const;
    std::optional<DefaultsStringDictionary> dictionaryForKey(const std::string& key) const;

    void setObject(const std::string& key, DefaultsValue value);
    void setBool(const std::string& key, bool value) { setObject(key, value); }
    void setInteger(const std::string& key, int64_t value) { setObject(key, value); }
    void setDouble(const std::string& key, double value) { setObject(key, value); }
    void setString(const std::string& key, const std::string& value) { setObject(key, value); }
    void removeObjectForKey(const std::string& key);

    // Writes pending changes; success when there were none.
    Status synchronize();

private:
    void loadLocked() const;
    void rebindLocked(std::string path);

    mutable std::mutex m_mutex;
    std::string m_path;
    mutable bool m_loaded { false };
    bool m_dirty { false };
    mutable std::map<std::string, DefaultsValue> m_values;
};

}  // namespace foundation
