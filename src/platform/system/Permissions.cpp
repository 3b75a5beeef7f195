#include "system/Permissions.hpp"

#include <atomic>
#include <mutex>

#include "foundation/Dispatch.hpp"

namespace sys::permissions {

namespace {
std::mutex g_mutex;
std::optional<AuthorizationStatus> g_photo, g_media;
std::optional<bool> g_microphone;
std::atomic<int> g_pushRequests { 0 };
}  // namespace

AuthorizationStatus photoLibraryStatus() {
    std::lock_guard lock(g_mutex);
    return g_photo.value_or(AuthorizationStatus::Authorized);
}

AuthorizationStatus mediaLibraryStatus() {
    std::lock_guard lock(g_mutex);
    return g_media.value_or(AuthorizationStatus::Authorized);
}

void requestPhotoLibraryAuthorization(std::function<void(AuthorizationStatus)> completion) {
    auto status = photoLibraryStatus();
    if (completion)
        foundation::dispatch::asyncMain([completion, status] { completion(status); });
}

void requestMediaLibraryAuthorization(std::function<void(AuthorizationStatus)> completion) {
    auto status = mediaLibraryStatus();
    if (completion)
        foundation::dispatch::asyncMain([completion, status] { completion(status); });
}

void setPhotoLibraryStatusForTesting(std::optional<AuthorizationStatus> status) {
    std::lock_guard lock(g_mutex);
    g_photo = status;
}

void setMediaLibraryStatusForTesting(std::optional<AuthorizationStatus> status) {
    std::lock_guard lock(g_mutex);
    g_media = status;
}

void requestRecordPermission(std::function<bool()> probe, std::function<void(bool)> completion) {
    std::optional<bool> forced;
    {
        std::lock_guard lock(g_mutex);
        forced = g_microphone;
    }
    foundation::dispatch::globalQueue()->async([forced, probe = std::move(probe), completion = std::move(completion)] {
        bool granted = forced ? *forced : (!probe || probe());
        if (completion)
            foundation::dispatch::asyncMain([completion, granted] { completion(granted); });
    });
}

void setMicrophoneGrantedForTesting(std::optional<bool> granted) {
    std::lock_guard lock(g_mutex);
    g_microphone = granted;
}

void requestPushAuthorization(std::function<void(bool)> completion) {
    g_pushRequests++;
    if (completion)
        foundation::dispatch::asyncMain([completion] { completion(true); });
}

int pushAuthorizationRequestCount() { return g_pushRequests.load(); }
void resetPushAuthorizationRequestsForTesting() { g_pushRequests = 0; }

}  // namespace sys::permissions
