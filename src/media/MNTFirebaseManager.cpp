/*
 * Reads JSON values from the content backend through a disk cache. A query tries the cache first,
 * then checks the connection, signs in if there is no user, and reads on a worker thread. Network
 * results return to the main queue, where a value is cached before it is handed on. User defaults
 * remember the lifetime used for each path, so a changed lifetime discards the old entry.
 */
#include "media/MNTFirebaseManager.hpp"

#include <mutex>

#include "foundation/Dispatch.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTConstants.hpp"
#include "system/Reachability.hpp"
#include "system/Tasks.hpp"

namespace {

// Guards gTestEnvironment. Readers get a copy, so a query already under way keeps the environment
// it started with.
std::mutex gEnvironmentMutex;
std::optional<MNTFirebaseEnvironment> gTestEnvironment;

// The reads' worker threads; never destroyed, as a read may still be ending when statics go.
sys::TaskGroup& readTasks() {
    static auto* tasks = new sys::TaskGroup();
    return *tasks;
}

// The three outcomes of one network read (value, refusal, time-out) are decided on the main
// thread; the first one wins.
struct ReadState {
    // Read and written only in main queue blocks, so it needs no lock.
    bool finished { false };
    sys::TaskHandlePtr task;
};

void readFromBackend(const MNTFirebaseEnvironment& environment, const std::string& path, int64_t seconds, bool filter,
                     const MNTBackendValueCompletion& completion) {
    // The timer and the read share this state. The task handle is stored without a lock and used
    // by the timer on the main queue, so this function belongs on the main thread.
    auto state = std::make_shared<ReadState>();
    foundation::dispatch::after(environment.timeoutSeconds, foundation::dispatch::mainQueue(), [state, completion] {
        if (state->finished)
            return;
        state->finished = true;
        if (state->task)
            state->task->cancel();
        completion(std::nullopt, MNTConstants::createErrorWithText(std::string(kMNTTimeOutErrorText)));
    });
    auto backend = environment.backend;
    auto cache = environment.cache;
    state->task = readTasks().spawn([=](const sys::Cancellation& cancellation) {
        auto result = backend->read(path, filter, &cancellation);
        foundation::dispatch::asyncMain([=] {
            if (state->finished)
                return;  // a late value is dropped, never cached
            state->finished = true;
            if (!result.ok()) {
                completion(std::nullopt, result.error());
                return;
            }
            // A successful read without a value completes with neither value nor error. It is not
            // cached, so the next query asks the backend again.
            if (!*result) {
                completion(std::nullopt, std::nullopt);
                return;
            }
            const nlohmann::json& value = **result;
            // Stored before the completion runs, so a cache check made inside the completion
            // already finds the entry.
            cache->store(MNTFirebaseManager::cacheKey(path), value.dump(), static_cast<double>(seconds));
            auto& defaults = foundation::UserDefaults::standard();
            defaults.setInteger(MNTFirebaseManager::rememberedDurationKey(path), seconds);
            // Unsaved defaults are only logged, and the caller still receives the value.
            if (auto saved = defaults.synchronize(); !saved.ok())
                foundation::logMessage("Backend reader: user defaults not saved: " + saved.error().message);
            completion(value, std::nullopt);
        });
    });
}

}  // namespace

MNTFirebaseEnvironment MNTFirebaseManager::environment() {
    std::lock_guard lock(gEnvironmentMutex);
    if (gTestEnvironment)
        return *gTestEnvironment;
    return MNTFirebaseEnvironment { sys::ContentBackend::shared(), sys::DiskCache::shared(), 15 };
}

void MNTFirebaseManager::setEnvironmentForTesting(std::optional<MNTFirebaseEnvironment> environment) {
    std::lock_guard lock(gEnvironmentMutex);
    gTestEnvironment = std::move(environment);
}

// Reads, checks, stores and removals must all use this form of the path, or they would miss each
// other's entries.
std::string MNTFirebaseManager::cacheKey(const std::string& path) { return sys::percentEncoded(path); }

std::string MNTFirebaseManager::rememberedDurationKey(const std::string& path) {
    return foundation::format(kMNTLastCacheDurationKeyFormat, cacheKey(path).c_str());
}

bool MNTFirebaseManager::isQueryCachedWithClassName(const std::string& path) {
    return environment().cache->contains(cacheKey(path));
}

void MNTFirebaseManager::cachedQueryWithClassName(const std::string& path, int64_t cacheDurationMinutes, bool filterByIsActive,
                                                  MNTBackendValueCompletion completion) {
    auto env = environment();
    const std::string key = cacheKey(path);
    const int64_t seconds = cacheDurationMinutes * 60;
    // An entry stored for 1440 minutes is remembered as 86400 seconds. Asking for the same path
    // with 60 minutes, or 3600 seconds, removes it and reads afresh.
    if (foundation::UserDefaults::standard().integerForKey(rememberedDurationKey(path)) != seconds)
        env.cache->remove(key);
    if (auto cached = env.cache->read(key)) {
        // With exceptions switched off, broken text comes back as a discarded value. The entry is
        // then removed and the query goes on to the network.
        auto value = nlohmann::json::parse(*cached, nullptr, false);
        if (!value.is_discarded()) {
            completion(std::move(value), std::nullopt);
            return;
        }
        env.cache->remove(key);
    }
    // Asked only after the cache, so cached values are still served while offline.
    if (!sys::Reachability::shared().isReachable()) {
        completion(std::nullopt, MNTConstants::createErrorWithText(std::string(kMNTOfflineErrorText)));
        return;
    }
    auto backend = env.backend;
    signInWithAppUserCompletionBlock([=](std::optional<foundation::Error> error) {
        if (error) {
            completion(std::nullopt, error);
            return;
        }
        readFromBackend(env, path, seconds, filterByIsActive, completion);
    });
}

// With a user already present the completion runs inside this call, otherwise later on the main
// queue. The backend's own sign-in error is replaced by the fixed authentication text.
void MNTFirebaseManager::signInWithAppUserCompletionBlock(std::function<void(std::optional<foundation::Error>)> completion) {
    auto backend = environment().backend;
    if (backend->hasCurrentUser()) {
        completion(std::nullopt);
        return;
    }
    readTasks().spawn([backend, completion](const sys::Cancellation& cancellation) {
        auto status = backend->signIn(&cancellation);
        foundation::dispatch::asyncMain([status, completion] {
            if (status.ok())
                completion(std::nullopt);
            else
                completion(MNTConstants::createErrorWithText(std::string(kMNTAuthenticationErrorText)));
        });
    });
}
