#include "foundation/Settings.hpp"

#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "foundation/Files.hpp"
#include "foundation/Log.hpp"

namespace foundation {

struct Settings::State {
    bool loaded { false };
    std::string path;
    int64_t size { -1 };
    int64_t mtimeNs { -1 };
    nlohmann::json root = nlohmann::json::object();
    std::string lastBrokenPath;  // logged once per path
};

namespace {

constexpr uint64_t kMaxSettingsFileBytes = 4u << 20;

void statFile(const std::string& path, int64_t& size, int64_t& mtimeNs) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        size = -1;
        mtimeNs = -1;
        return;
    }
    size = st.st_size;
    mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

const nlohmann::json* find(const nlohmann::json& root, const std::string& key) {
    auto it = root.find(key);
    if (it != root.end())
        return &*it;
    const nlohmann::json* node = &root;
    size_t start = 0;
    while (start <= key.size()) {
        size_t dot = key.find('.', start);
        std::string part = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!node->is_object())
            return nullptr;
        auto child = node->find(part);
        if (child == node->end())
            return nullptr;
        node = &*child;
        if (dot == std::string::npos)
            return node;
        start = dot + 1;
    }
    return nullptr;
}

}  // namespace

Settings::Settings() : m_state(new State) {}
Settings::~Settings() { delete m_state; }

Settings& Settings::shared() {
    static Settings* settings = new Settings;  // lives for the whole run
    return *settings;
}

std::string Settings::filePath() {
    const char* env = std::getenv("MONTARO_SETTINGS_FILE");
    if (env && *env)
        return env;
    return paths::dataFolder() + "/settings.json";
}

Settings::State& Settings::refreshedLocked() const {
    State& s = *m_state;
    std::string path = filePath();
    int64_t size, mtime;
    statFile(path, size, mtime);
    if (s.loaded && path == s.path && size == s.size && mtime == s.mtimeNs)
        return s;
    s.loaded = true;
    s.path = path;
    s.size = size;
    s.mtimeNs = mtime;
    s.root = nlohmann::json::object();
    if (size < 0)
        return s;
    auto bytes = files::readFile(path, kMaxSettingsFileBytes);
    nlohmann::json parsed;
    if (bytes.ok())
        parsed = nlohmann::json::parse(bytes.value(), nullptr, false);
    if (!bytes.ok() || parsed.is_discarded() || !parsed.is_object()) {
        if (s.lastBrokenPath != path) {
            s.lastBrokenPath = path;
            logMessage("Settings file is unreadable or not a JSON object; using the defaults: " + path);
        }
        return s;
    }
    s.root = std::move(parsed);
    return s;
}

void Settings::reload() {
    std::lock_guard lock(m_mutex);
    m_state->loaded = false;
}

bool Settings::contains(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    return find(refreshedLocked().root, key) != nullptr;
}

std::string Settings::stringValue(const std::string& key, const std::string& fallback) const {
    std::lock_guard lock(m_mutex);
    const nlohmann::json* v = find(refreshedLocked().root, key);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

int64_t Settings::integerValue(const std::string& key, int64_t fallback) const {
    std::lock_guard lock(m_mutex);
    const nlohmann::json* v = find(refreshedLocked().root, key);
    if (v && v->is_number_integer())
        return v->get<int64_t>();
    if (v && v->is_number_float()) {
        double d = v->get<double>();
        if (d > -9.2e18 && d < 9.2e18 && d == std::trunc(d))
            return static_cast<int64_t>(d);
    }
    return fallback;
}

double Settings::doubleValue(const std::string& key, double fallback) const {
    std::lock_guard lock(m_mutex);
    const nlohmann::json* v = find(refreshedLocked().root, key);
    return v && v->is_number() ? v->get<double>() : fallback;
}

bool Settings::boolValue(const std::string& key, bool fallback) const {
    std::lock_guard lock(m_mutex);
    const nlohmann::json* v = find(refreshedLocked().root, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

}  // namespace foundation
