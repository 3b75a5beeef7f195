#pragma once
// The app's folder layout, fixed file names, output and render sizes, colours, fonts, localized
// texts, the generic error value, the push-permission status and the free disk space. No state:
// everything is computed on each call and may be called from any thread.
//
// Canvas ratios are passed as their units list (width units, then height units, as a canvas
// ratio's `ratioUnitsArray`); a list with fewer than two positive units counts as square.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Font.hpp"
#include "foundation/Color.hpp"
#include "foundation/Error.hpp"
#include "foundation/Geometry.hpp"

// The system's notification settings, as the push-permission check reads them. The desktop's
// answer is "authorised"; tests install their own.
class MNTNotificationSettingsSource {
public:
    enum class AuthorizationStatus { NotDetermined = 1, Denied, Authorized, Provisional, Ephemeral };
    virtual ~MNTNotificationSettingsSource() = default;
    // Calls back once, on whatever thread the settings arrive.
    virtual void getNotificationSettings(std::function<void(AuthorizationStatus)> completion) = 0;
};

class MNTClip;

class MNTConstants {
public:
    // Folders and files (plain paths; nothing is created or checked here).
    static std::string getDocumentsDirectory();
    static std::string getApplicationDirectory();
    static std::string getApplicationTempDirectory();
    static std::string getApplicationExportDirectory();
    static std::string getApplicationProjectsDirectory();
    static std::string getApplicationContentDirectory();
    static std::string getApplicationSupportDirectory();
    static std::string getProjectPathWithProjectID(const std::string& projectID);
    static std::string getProjectAssetPathWithProjectID(const std::string& projectID);
    static std::string getProjectAssetTempPathWithProjectID(const std::string& projectID);
    static std::string getProjectThumbnailPhotoPathWithProjectID(const std::string& projectID);
    // The clip's media file in the project's Assets folder by its kind; none for a kind without
    // media (transition, text, image, filter, music of an unknown source). Defined with the clips.
    static std::optional<std::string> getAssetPathWithProjectID(const std::string& projectID, const MNTClip& clip);
    static std::string getTemporarySoundFilePath();
    static std::string getFinalVideoFilePath();
    static std::string getFinalVideoFilePathForWhatsApp();
    // Removes every entry of the app's own Temp folder (errors ignored).
    static void deleteFilesInTMP();

    // Output sizes: 640 x 360 "VERY LOW", 853.33 x 480 "LOW", 1280 x 720 "MEDIUM",
    // 1920 x 1080 "HIGH". The 853.33 is that exact double, not 2560/3.
    static std::vector<foundation::Size> getOutputResolutions();
    static std::optional<std::string> getOutputResolutionNameWithResolutionValue(const foundation::Size& size);
    static foundation::Size getMaxOutputResolution();
    // The output size turned for the ratio (portrait swaps the sides, square takes the height for
    // both). An unknown size gives the largest output size fitted to the ratio.
    static foundation::Size getActualRenderResolutionWithResolution(const foundation::Size& resolution,
                                                                    const std::vector<double>& ratioUnits);
    // The largest size of the ratio's proportions inside the area.
    static foundation::Size calculatePlayerViewSizeForCanvasRatio(const std::vector<double>& ratioUnits, const foundation::Size& area);

    // 0 grey, 1 pale blue-white, 2 turquoise, 3 black, 4 red, 5 orange; none for another type.
    static std::optional<foundation::Color> getAppColorWithType(int type);

    // The app fonts at a point size; none when the face is not available.
    static draw::FontPtr getDefaultAppFontWithSize(double size);
    static draw::FontPtr getNewAppFontWithSize(double size);
    static draw::FontPtr getOldDefaultAppFontWithSize(double size);

    // The translation of the English key with every word capitalised ("VERY LOW" -> "Very Low").
    static std::string getLocalizedString(const std::string& key);
    // The translation unchanged.
    static std::string getLocalizedString1(const std::string& key);

    // Domain "com.company"; code 100 for "The internet connection appears to be offline."
    // exactly, else 0 (also for none); the message is getLocalizedString of the text.
    static foundation::Error createErrorWithText(const std::optional<std::string>& text);

    // 0 not asked or undetermined, 1 denied or declined, 2 authorised. Stores NO under
    // "PermissionForRemoteNotificationsAsked" and "RemoteNotificationsAskRejected" when absent.
    // The first two answers come at once on the caller's thread; the system's answer comes on
    // the thread it arrives on.
    static void notificationAuthorizationStatusWithCompletionBlock(std::function<void(unsigned long status)> completion);
    // Replaces the system's notification settings (none restores the desktop's).
    static void setNotificationSettingsSource(std::shared_ptr<MNTNotificationSettingsSource> source);

    // Free bytes of the file system holding the Documents folder; 0 (and a log line) on failure.
    static uint64_t getFreeDiskspaceInBytes();
};

inline constexpr const char* kMNTOfflineErrorText = "The internet connection appears to be offline.";
