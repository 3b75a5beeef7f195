#pragma once
// What the stock-media searches work with: the service's address and key (settings
// "stock.baseURL" and "stock.apiKey", placeholders by default), the HTTP client, the disk cache,
// the 5-second time-out and the device's language. Tests put their own.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "system/DiskCache.hpp"
#include "system/HttpClient.hpp"

inline constexpr const char* kMNTStockSearchDownText = "Image search is temporarily down. Please try again at a later time.";
inline constexpr const char* kMNTIdenticalRequestsText = "Identical requests must be cached";

struct MNTStockEnvironment {
    std::string baseURL;  // ends with "/"
    std::string apiKey;
    std::shared_ptr<sys::HttpClient> http;
    std::shared_ptr<sys::DiskCache> cache;
    double timeoutSeconds { 5 };
    std::function<std::string()> languageCode;  // the device locale's language ("de")

    static MNTStockEnvironment standard();
};

MNTStockEnvironment mntStockEnvironment();
// None restores the standard one.
void mntSetStockEnvironmentForTesting(std::optional<MNTStockEnvironment> environment);
