#include "foundation/Localization.hpp"

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "foundation/Files.hpp"
#include "foundation/Log.hpp"

namespace foundation {
namespace {

constexpr uint64_t kMaxTableBytes = 16u << 20;

struct Tables {
    std::mutex mutex;
    std::map<std::string, std::map<std::string, std::string>> byPath;
};

Tables& tables() {
    static Tables* t = new Tables;
    return *t;
}

std::map<std::string, std::string> readTable(const std::string& path) {
    std::map<std::string, std::string> table;
    if (!files::exists(path))
        return table;
    auto bytes = files::readFile(path, kMaxTableBytes);
    nlohmann::json root;
    if (bytes.ok())
        root = nlohmann::json::parse(bytes.value(), nullptr, false);
    if (!bytes.ok() || root.is_discarded() || !root.is_object()) {
        logMessage("Localization table is unreadable and is ignored: " + path);
        return table;
    }
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it->is_string())
            table.emplace(it.key(), it->get<std::string>());
    }
    return table;
}

}  // namespace

std::string localizedStringFromTable(const std::string& key, const std::string& table) {
    std::string path = paths::resourcePath(table + ".json");
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    auto it = t.byPath.find(path);
    if (it == t.byPath.end())
        it = t.byPath.emplace(path, readTable(path)).first;
    auto entry = it->second.find(key);
    if (entry == it->second.end() || entry->second.empty())
        return key;
    return entry->second;
}

std::string localizedString(const std::string& key) { return localizedStringFromTable(key, "Localizable"); }

}  // namespace foundation
