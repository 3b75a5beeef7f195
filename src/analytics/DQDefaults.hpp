#pragma once
// The key-value store the analytics client keeps its state in (the standard user defaults in
// the app, a memory store in tests). Values are JSON values; the typed readers follow the
// defaults' usual conversions (a number read as an integer is truncated, absent is none).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class DQDefaults {
public:
    virtual ~DQDefaults() = default;
    virtual std::optional<nlohmann::json> object(const std::string& key) = 0;
    virtual void setObject(const std::string& key, const nlohmann::json& value) = 0;
    virtual void removeObject(const std::string& key) = 0;

    // None when absent or not a number (or flag).
    std::optional<int64_t> integer(const std::string& key);
    std::optional<double> real(const std::string& key);
    std::optional<std::string> string(const std::string& key);
    // False when absent.
    bool boolean(const std::string& key);
    void setInteger(const std::string& key, int64_t value) { setObject(key, value); }
    void setReal(const std::string& key, double value) { setObject(key, value); }
    void setString(const std::string& key, const std::string& value) { setObject(key, value); }
    void setBool(const std::string& key, bool value) { setObject(key, value); }

    // The app's standard user defaults.
    static std::shared_ptr<DQDefaults> standard();
};

using DQDefaultsPtr = std::shared_ptr<DQDefaults>;

class DQMemoryDefaults final : public DQDefaults {
public:
    std::optional<nlohmann::json> object(const std::string& key) override;
    void setObject(const std::string& key, const nlohmann::json& value) override;
    void removeObject(const std::string& key) override;
    bool contains(const std::string& key);

private:
    std::mutex m_mutex;
    std::map<std::string, nlohmann::json> m_values;
};
