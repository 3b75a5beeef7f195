/*
 * Answers each permission question either from an override held in a global optional or from an
 * answer worked out on the spot. The request functions hand their completion to asyncMain instead
 * of calling it directly, so callers get the answer through the main queue. One mutex guards the
 * overrides, while the push counter is atomic and is used without it.
 */
#include "system/Permissions.hpp"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Dispatch.hpp"
#include "system/PhotoLibrary.hpp"

namespace sys::permissions {

namespace {
std::mutex g_mutex;
// An empty optional means that no override is set, which differs from an override of Denied or
// false.
std::optional<AuthorizationStatus> g_photo, g_media;
std::optional<bool> g_microphone;
std::atomic<int> g_pushRequests { 0 };
}  // namespace

AuthorizationStatus photoLibraryStatus() {
    {
        // The lock covers only the read of the override and is released before the folders are
        // touched, so slow file access does not hold up the setters.
        std::lock_guard lock(g_mutex);
        if (g_photo)
            return *g_photo;
    }
    auto library = PhotoLibrary::shared();
    return photoLibraryStatusForFolders({ library->picturesFolder(), library->videosFolder() });
}

AuthorizationStatus photoLibraryStatusForFolders(const std::vector<std::string>& folders) {
    for (const auto& folder : folders) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) {
            // Only ENOENT passes as a folder not made yet. Another failure, such as EACCES on a
            // parent folder, counts as Denied.
            if (errno == ENOENT)
                continue;
            return AuthorizationStatus::Denied;
        }
        // Listing needs both rights (checked as well as tried: opendir alone ignores a missing
        // search right).
        if (!S_ISDIR(st.st_mode) || ::access(folder.c_str(), R_OK | X_OK) != 0)
            return AuthorizationStatus::Denied;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return AuthorizationStatus::Denied;
        ::closedir(dir);
    }
    return AuthorizationStatus::Authorized;
}

AuthorizationStatus mediaLibraryStatus() {
    std::lock_guard lock(g_mutex);
    return g_media.value_or(AuthorizationStatus::Authorized);
}

void requestPhotoLibraryAuthorization(std::function<void(AuthorizationStatus)> completion) {
    // The status is taken here, on the caller's thread; an override set before the completion runs
    // does not change what it receives.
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
    // The override was copied at the time of the call, so a later change does not affect this
    // request. A forced answer skips the probe, and an empty probe counts as granted.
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
    // Counted even when there is no completion to answer.
    g_pushRequests++;
    if (completion)
        foundation::dispatch::asyncMain([completion] { completion(true); });
}

int pushAuthorizationRequestCount() { return g_pushRequests.load(); }
void resetPushAuthorizationRequestsForTesting() { g_pushRequests = 0; }

}  // namespace sys::permissions
