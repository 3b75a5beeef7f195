#pragma once
// App settings: every host, key and identifier the app builds in, overridable by a JSON file.
// The file is $MONTARO_SETTINGS_FILE when set, else "<data folder>/settings.json". Keys are
// looked up as written ("analytics.apiKey") and then as a dotted path into nested objects.
//
// A missing file means every getter returns its default; a broken one is logged once and
// treated as missing. The file is read again when its path, size or modification time changes,
// so tests can point the environment variable at a file of their own. Thread-safe.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace foundation {

class Settings {
public:
    static Settings& shared();
    static std::string filePath();

    std::string stringValue(const std::string& key, const std::string& fallback) const;
    int64_t integerValue(const std::string& key, int64_t fallback) const;
    double doubleValue(const std::string& key, double fallback) const;
    bool boolValue(const std::string& key, bool fallback) const;
    bool contains(const std::string& key) const;

    // Forgets what was read; the next getter reads the file again.
    void reload();

    struct State;

private:
    Settings();
    ~Settings();
    State& refreshedLocked() const;
    mutable std::mutex m_mutex;
    State* m_state;
};

}  // namespace foundation
