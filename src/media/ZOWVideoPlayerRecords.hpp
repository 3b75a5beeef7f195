#pragma once
// The small pieces of the streaming preview: the custom-scheme form of an address, the player's
// record of what it plays, the loader's record of one download, and a table safe across threads.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "system/HttpClient.hpp"
#include "system/Tasks.hpp"

// The prefix put in front of a scheme so the demuxer asks the loader for the bytes.
inline constexpr const char* kZOWCustomScheme = "ZOW";

// Addresses are their absolute texts; std::shared_ptr<const std::string> where identity counts.
class ZOWSchemedURL {
public:
    // The scheme gets the prefix in front; none for none or a text without a scheme.
    static std::optional<std::string> getSchemedURLWithOriginalURL(const std::optional<std::string>& url, const std::string& scheme);
    // Every occurrence of the prefix is removed from the scheme (case-sensitive); none for none.
    static std::optional<std::string> getOriginalURLWithSchemedURL(const std::optional<std::string>& url, const std::string& scheme);
};

class ZOWVideoPlayerItemObject {
public:
    static std::shared_ptr<ZOWVideoPlayerItemObject> playerItemWithVideoURL(const std::string& url);

    std::string originalVideoURL;
    // Its own object: a newer record of the same address has another one.
    std::shared_ptr<const std::string> schemedVideoURL;
    bool isItemStartedStreaming { false };
    uint64_t status { 0 };  // 0 normal, 1 loading failed
};

using ZOWVideoPlayerItemObjectPtr = std::shared_ptr<ZOWVideoPlayerItemObject>;

class ZOWLoadingRequest;

// The download of one address, main thread only.
struct ZOWVideoSourceItem {
    std::string receivedData;
    std::optional<sys::HttpResponse> response;
    std::vector<std::shared_ptr<ZOWLoadingRequest>> requests;
    sys::TaskHandlePtr task;
};

// A table read and written from any thread: reads share the lock, writes hold it alone, so a
// read after a write on the same thread sees it and no read sees half a write.
template <typename Value>
class ZOWThreadDictionary {
public:
    std::optional<Value> objectForKey(const std::string& key) const {
        std::shared_lock lock(m_mutex);
        auto it = m_data.find(key);
        if (it == m_data.end())
            return std::nullopt;
        return it->second;
    }
    void setObject(Value value, const std::string& key) {
        std::unique_lock lock(m_mutex);
        m_data[key] = std::move(value);
    }
    void removeObjectForKey(const std::string& key) {
        std::unique_lock lock(m_mutex);
        m_data.erase(key);
    }
    std::vector<std::string> allKeys() const {
        std::shared_lock lock(m_mutex);
        std::vector<std::string> keys;
        for (auto& [k, v] : m_data)
            keys.push_back(k);
        return keys;
    }
    std::vector<Value> allValues() const {
        std::shared_lock lock(m_mutex);
        std::vector<Value> values;
        for (auto& [k, v] : m_data)
            values.push_back(v);
        return values;
    }
    void enumerateKeysAndObjectsUsingBlock(const std::function<void(const std::string&, const Value&)>& block) const {
        std::shared_lock lock(m_mutex);
        for (auto& [k, v] : m_data)
            block(k, v);
    }

private:
    mutable std::shared_mutex m_mutex;
    std::map<std::string, Value> m_data;
};
