#pragma once
// Access to the user's photo and media libraries and the push-notification prompt. A desktop
// asks no one: the photo library (the XDG pictures and videos folders) is authorised when its
// folders can be read, and the media library (the music folder) is authorised. Tests set each
// status to drive the screens' branches.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sys::permissions {

// The platform's status numbers.
enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// The status of the folders of PhotoLibrary::shared(), unless a test set one.
AuthorizationStatus photoLibraryStatus();
// Authorized when every folder that exists can be listed (a folder not made yet holds nothing
// and denies nothing); Denied when one cannot (no read or search right, or not a folder).
AuthorizationStatus photoLibraryStatusForFolders(const std::vector<std::string>& folders);
AuthorizationStatus mediaLibraryStatus();
// Asks for access (answered at once on the desktop); the completion runs on the main queue.
void requestPhotoLibraryAuthorization(std::function<void(AuthorizationStatus)> completion);
void requestMediaLibraryAuthorization(std::function<void(AuthorizationStatus)> completion);
// None puts the desktop's answer back.
void setPhotoLibraryStatusForTesting(std::optional<AuthorizationStatus> status);
void setMediaLibraryStatusForTesting(std::optional<AuthorizationStatus> status);

// The microphone: granted when the probe can open an input device (the probe runs on a global
// queue), unless a test set the answer. The completion runs on the main queue.
void requestRecordPermission(std::function<bool()> probe, std::function<void(bool granted)> completion);
// None asks the probe again.
void setMicrophoneGrantedForTesting(std::optional<bool> granted);

// The system's permission prompt for push notifications. A desktop shows none: the request is
// counted and answered "granted" on the main queue.
void requestPushAuthorization(std::function<void(bool granted)> completion = {});
int pushAuthorizationRequestCount();
void resetPushAuthorizationRequestsForTesting();

}  // namespace sys::permissions
