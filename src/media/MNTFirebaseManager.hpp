#pragma once
// Reads one path of the content backend and keeps the value in the disk cache for a number of
// minutes. Class operations on the main thread; every completion runs on the main thread, and at
// once (before the call returns) for a cache hit and for the offline refusal.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/Error.hpp"
#include "system/ContentBackend.hpp"
#include "system/DiskCache.hpp"

using MNTBackendValueCompletion =
    std::function<void(std::optional<nlohmann::json> value, std::optional<foundation::Error> error)>;

inline constexpr const char* kMNTTimeOutErrorText = "Time out!";
inline constexpr const char* kMNTAuthenticationErrorText = "Error : Authentication couldn't be completed";
inline constexpr const char* kMNTLastCacheDurationKeyFormat = "kMNTLastCacheDurationForFirebaseQuery_%s";

// What the reader works with; tests put a local backend, a cache of their own and short waits.
struct MNTFirebaseEnvironment {
    std::shared_ptr<sys::ContentBackend> backend;
    std::shared_ptr<sys::DiskCache> cache;
    double timeoutSeconds { 15 };
};

class MNTFirebaseManager {
public:
    MNTFirebaseManager() = delete;

    static bool isQueryCachedWithClassName(const std::string& path);
    // The value at the path, from the cache when it was stored with this duration, else from
    // the backend (then cached). The remembered duration is checked before the network, so an
    // offline reader with an entry of another duration is refused at once.
    static void cachedQueryWithClassName(const std::string& path, int64_t cacheDurationMinutes, bool filterByIsActive,
                                         MNTBackendValueCompletion completion);
    static void signInWithAppUserCompletionBlock(std::function<void(std::optional<foundation::Error>)> completion);

    // The path percent-encoded with letters and digits kept ("SoundEffects%2FSirensSoundFX").
    static std::string cacheKey(const std::string& path);
    static std::string rememberedDurationKey(const std::string& path);

    static MNTFirebaseEnvironment environment();
    // None restores the app's (shared backend and disk cache, 15 s).
    static void setEnvironmentForTesting(std::optional<MNTFirebaseEnvironment> environment);
};
