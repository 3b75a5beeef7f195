/*
 * Reads and writes JSON values by key, either in a locked map or in the platform's user defaults.
 * The typed readers are built on the virtual object(), so both stores share the same conversions.
 * On the way to the user defaults a value passes through fromJSON, which may refuse it, and on the
 * way back through toJSON. Both stores return copies, so a caller's changes reach a store only
 * through setObject or removeObject.
 */
#include "analytics/DQDefaults.hpp"

#include <cmath>
#include <limits>

#include "foundation/UserDefaults.hpp"

std::optional<int64_t> DQDefaults::integer(const std::string& key) {
    // The value is fetched once and then tested by kind, so a write from another thread cannot
    // change its type between the test and the conversion.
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
        // Casting a double outside the int64_t range is undefined behaviour, so large values are
        // pinned before the cast. The bound lies a little inside the range: 9.21e18 already gives
        // the maximum, while 3.9 gives 3 and -3.9 gives -3.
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
    // An integer beyond 2^53 may be rounded here, because a double cannot hold each of them
    // exactly.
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
    // The comparison is made as a double, so 0.5 is true here although integer() reads it as 0. A
    // text such as "true" is not interpreted and gives false.
    if (v->is_number())
        return v->get<double>() != 0;
    return false;
}

std::optional<nlohmann::json> DQMemoryDefaults::object(const std::string& key) {
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    // The copy is made while the lock is held; a reference into the map could be changed or erased
    // by another thread.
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
    // Tests for the key alone, so a key stored with a JSON null counts as present.
    return m_values.count(key) > 0;
}

namespace {

nlohmann::json toJSON(const foundation::DefaultsValue& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::json {
            using T = std::decay_t<decltype(v)>;
            // Bytes are marked as binary so that fromJSON can tell them from a list and turn them
            // back into data.
            if constexpr (std::is_same_v<T, foundation::DefaultsData>)
                return nlohmann::json::binary(std::vector<std::uint8_t>(v.begin(), v.end()));
            else
                return nlohmann::json(v);
        },
        value);
}

// The JSON kinds user defaults can hold; none for anything else (null, mixed lists).
std::optional<foundation::DefaultsValue> fromJSON(const nlohmann::json& json) {
    if (json.is_boolean())
        return json.get<bool>();
    if (json.is_number_integer())
        return json.get<int64_t>();
    if (json.is_number_unsigned()) {
        auto u = json.get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? foundation::DefaultsValue(static_cast<double>(u))
                                                                              : foundation::DefaultsValue(static_cast<int64_t>(u));
    }
    if (json.is_number_float())
        return json.get<double>();
    if (json.is_string())
        return json.get<std::string>();
    if (json.is_binary()) {
        const auto& b = json.get_binary();
        return foundation::DefaultsData(b.begin(), b.end());
    }
    if (json.is_array()) {
        foundation::DefaultsStringList list;
        // One element that is not a string refuses the whole list: ["a", 1] gives none, not ["a"].
        // An empty array becomes an empty string list.
        for (auto& item : json) {
            if (!item.is_string())
                return std::nullopt;
            list.push_back(item.get<std::string>());
        }
        return list;
    }
    if (json.is_object()) {
        foundation::DefaultsStringDictionary dictionary;
        // Objects follow the same rule as lists: a single value that is not a string, nested
        // objects included, refuses the whole dictionary.
        for (auto& [k, v] : json.items()) {
            if (!v.is_string())
                return std::nullopt;
            dictionary[k] = v.get<std::string>();
        }
        return dictionary;
    }
    return std::nullopt;
}

// The standard user defaults. Every change is written through at once: the client's state
// (attempt counts, windows, the stored configuration) must survive the app's end.
class StandardDefaults final : public DQDefaults {
public:
    std::optional<nlohmann::json> object(const std::string& key) override {
        auto value = foundation::UserDefaults::standard().objectForKey(key);
        if (!value)
            return std::nullopt;
        return toJSON(*value);
    }
    void setObject(const std::string& key, const nlohmann::json& json) override {
        auto value = fromJSON(json);
        // A value the defaults cannot hold is ignored, and whatever was stored under the key
        // before stays there.
        if (!value)
            return;
        auto& defaults = foundation::UserDefaults::standard();
        defaults.setObject(key, std::move(*value));
        (void)defaults.synchronize();
    }
    void removeObject(const std::string& key) override {
        auto& defaults = foundation::UserDefaults::standard();
        defaults.removeObjectForKey(key);
        (void)defaults.synchronize();
    }
};

}  // namespace

std::shared_ptr<DQDefaults> DQDefaults::standard() {
    // The pointer is allocated once and never freed, so the store can still be used by code that
    // runs while static objects are being destroyed.
    static auto* defaults = new std::shared_ptr<DQDefaults>(std::make_shared<StandardDefaults>());
    return *defaults;
}
