#include "analytics/DQDefaults.hpp"

#include <cmath>
#include <limits>

#include "foundation/Files.hpp"

std::optional<int64_t> DQDefaults::integer(const std::string& key) {
    auto v = object(key);
    if (!v)
        return std::nullopt;
    if (v->is_boolean())
        return v->get<bool>() ? 1 : 0;
    if (v->is_number_integer())
        return v->get<int64_t>();
    if (v->is_number_unsigned()) {
        auto u = v->get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(u);
    }
    if (v->is_number_float()) {
        double d = v->get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        if (d >= 9.2e18)
            return std::numeric_limits<int64_t>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

std::optional<double> DQDefaults::real(const std::string& key) {
    auto v = object(key);
    if (!v)
        return std::nullopt;
    if (v->is_boolean())
        return v->get<bool>() ? 1.0 : 0.0;
    if (v->is_number())
        return v->get<double>();
    return std::nullopt;
}

std::optional<std::string> DQDefaults::string(const std::string& key) {
    auto v = object(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

bool DQDefaults::boolean(const std::string& key) {
    auto v = object(key);
    if (!v)
        return false;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number())
        return v->get<double>() != 0;
    return false;
}

std::optional<nlohmann::json> DQMemoryDefaults::object(const std::string& key) {
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

void DQMemoryDefaults::setObject(const std::string& key, const nlohmann::json& value) {
    std::lock_guard lock(m_mutex);
    m_values[key] = value;
}

void DQMemoryDefaults::removeObject(const std::string& key) {
    std::lock_guard lock(m_mutex);
    m_values.erase(key);
}

bool DQMemoryDefaults::contains(const std::string& key) {
    std::lock_guard lock(m_mutex);
    return m_values.count(key) > 0;
}

namespace {

// A JSON file of keys to values, rewritten atomically on every change.
class FileDefaults final : public DQDefaults {
public:
    explicit FileDefaults(std::string path) : m_path(std::move(path)) {
        if (auto text = foundation::files::readFile(m_path, 16 << 20); text.ok()) {
            auto json = nlohmann::json::parse(*text, nullptr, false);
            if (json.is_object())
                m_values = std::move(json);
        }
        if (!m_values.is_object())
            m_values = nlohmann::json::object();
    }
    std::optional<nlohmann::json> object(const std::string& key) override {
        std::lock_guard lock(m_mutex);
        if (!m_values.contains(key))
            return std::nullopt;
        return m_values[key];
    }
    void setObject(const std::string& key, const nlohmann::json& value) override {
        std::lock_guard lock(m_mutex);
        m_values[key] = value;
        save();
    }
    void removeObject(const std::string& key) override {
        std::lock_guard lock(m_mutex);
        m_values.erase(key);
        save();
    }

private:
    void save() {
        (void)foundation::files::createDirectory(foundation::files::parentPath(m_path));
        (void)foundation::files::writeFileAtomically(m_path, m_values.dump());
    }
    std::string m_path;
    std::mutex m_mutex;
    nlohmann::json m_values;
};

}  // namespace

std::shared_ptr<DQDefaults> DQDefaults::standard() {
    static auto* defaults = new std::shared_ptr<DQDefaults>(
        std::make_shared<FileDefaults>(foundation::files::join(foundation::paths::supportFolder(), "analytics-defaults.json")));
    return *defaults;
}
