/*
 * Gathers the application's shared lookups: folder and file paths, output sizes, colours, fonts,
 * localized texts, errors, notification status and free disk space. Most are computed afresh from
 * their arguments; the replaceable notification source is state held here, behind a mutex. The
 * path functions build strings, so a caller that writes, such as trimAndReload, creates the folder
 * first. Canvas ratios pass through unitsOf, which lets the size calculations divide without
 * checking the units again.
 */
#include "model/MNTConstants.hpp"

#include <glib.h>
#include <mutex>

#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Localization.hpp"
#include "foundation/Log.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/NRVUtilities.hpp"

using foundation::Size;

namespace {

// 480 × 16 / 9 to two decimals, so this size has the 16:9 shape of the other output sizes.
constexpr double kLowWidth = 853.33;

enum class RatioKind { Landscape = 1, Portrait, Square };

struct RatioUnits {
    double a { 1 };
    double b { 1 };
};

// Falls back to 1:1 when a unit is missing, zero, negative or NaN; the negated comparison is what
// catches NaN. { 16 } and { 16, 0 } both give 1:1, so the units returned are above zero.
RatioUnits unitsOf(const std::vector<double>& units) {
    if (units.size() < 2 || !(units[0] > 0) || !(units[1] > 0))
        return {};
    return { units[0], units[1] };
}

RatioKind kindOf(const RatioUnits& r) {
    if (r.a > r.b)
        return RatioKind::Landscape;
    if (r.a < r.b)
        return RatioKind::Portrait;
    return RatioKind::Square;
}

std::string capitalizedWords(const std::string& text) {
    // The walk below needs valid UTF-8, so other text comes back unchanged. Text with a zero byte
    // inside also fails here, which means the loop's stop at zero cuts nothing off.
    if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr))
        return text;
    std::string out;
    out.reserve(text.size());
    bool startOfWord = true;
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (g_unichar_isspace(c)) {
            startOfWord = true;
        } else {
            // The first character of a word uses up the flag even if it is not a letter, and the
            // rest is lowered: "hello WORLD" becomes "Hello World", but "(hello" stays as it is.
            c = startOfWord ? g_unichar_totitle(c) : g_unichar_tolower(c);
            startOfWord = false;
        }
        // g_unichar_to_utf8 needs room for up to six bytes and adds no terminator, hence the
        // append by length.
        char buf[6];
        int n = g_unichar_to_utf8(c, buf);
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// Stands in when no source is set. It answers Authorized from a global queue, so the completion
// must not count on the caller's thread.
class DesktopNotificationSettings : public MNTNotificationSettingsSource {
public:
    void getNotificationSettings(std::function<void(AuthorizationStatus)> completion) override {
        foundation::dispatch::globalQueue()->async([completion = std::move(completion)] { completion(AuthorizationStatus::Authorized); });
    }
};

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<MNTNotificationSettingsSource>& sourceSlot() {
    static std::shared_ptr<MNTNotificationSettingsSource> source;
    return source;
}

}  // namespace

std::string MNTConstants::getDocumentsDirectory() { return NRVFileUtils::nrv_getApplicationDocumentsDirectory(); }
std::string MNTConstants::getApplicationDirectory() { return NRVStringWithFormat("%s/%s", getDocumentsDirectory().c_str(), "Montaro"); }
std::string MNTConstants::getApplicationTempDirectory() { return getApplicationDirectory() + "/Temp"; }
std::string MNTConstants::getApplicationExportDirectory() { return getApplicationDirectory() + "/Export"; }
std::string MNTConstants::getApplicationProjectsDirectory() { return getApplicationDirectory() + "/Projects"; }
std::string MNTConstants::getApplicationContentDirectory() { return getApplicationDirectory() + "/Content"; }
std::string MNTConstants::getApplicationSupportDirectory() { return NRVFileUtils::nrv_getApplicationSupportDirectory(); }

std::string MNTConstants::getProjectPathWithProjectID(const std::string& projectID) {
    return getApplicationProjectsDirectory() + "/" + projectID;
}

// Spells out "Projects" itself instead of using getProjectPathWithProjectID; if that folder is
// renamed, both must change or assets and project part ways.
std::string MNTConstants::getProjectAssetPathWithProjectID(const std::string& projectID) {
    return NRVStringWithFormat("%s/%s/%s/%s", getApplicationDirectory().c_str(), "Projects", projectID.c_str(), "Assets");
}

std::string MNTConstants::getProjectAssetTempPathWithProjectID(const std::string& projectID) {
    return getProjectAssetPathWithProjectID(projectID) + "/Temp";
}

std::string MNTConstants::getProjectThumbnailPhotoPathWithProjectID(const std::string& projectID) {
    return NRVStringWithFormat("%s/thumbnail.png", getProjectPathWithProjectID(projectID).c_str());
}

std::string MNTConstants::getTemporarySoundFilePath() {
    return NRVStringWithFormat("%s/%s%s", getApplicationTempDirectory().c_str(), "tempFile", ".m4a");
}

std::string MNTConstants::getFinalVideoFilePath() {
    return NRVStringWithFormat("%s/%s%s", getApplicationExportDirectory().c_str(), "export", ".mov");
}

std::string MNTConstants::getFinalVideoFilePathForWhatsApp() {
    return NRVStringWithFormat("%s/%s%s", getApplicationExportDirectory().c_str(), "export", ".wam");
}

void MNTConstants::deleteFilesInTMP() {
    std::string folder = getApplicationTempDirectory();
    auto names = foundation::files::listDirectory(folder);
    if (!names)
        return;
    // Removes the entries but keeps the folder, and a failed removal does not stop the rest.
    // trimAndReload cuts its files in this same folder, so run this when no clip is being
    // prepared.
    for (const auto& name : names.value())
        (void)foundation::files::removeItem(folder + "/" + name);
}

// The order is part of the contract: getMaxOutputResolution takes the last entry, and the
// resolution names are matched by position.
std::vector<Size> MNTConstants::getOutputResolutions() { return { { 640, 360 }, { kLowWidth, 480 }, { 1280, 720 }, { 1920, 1080 } }; }

std::optional<std::string> MNTConstants::getOutputResolutionNameWithResolutionValue(const Size& size) {
    // Needs one name for each output size, in the same order, because the index found in one list
    // is used in the other.
    static const char* names[] = { "VERY LOW", "LOW", "MEDIUM", "HIGH" };
    auto sizes = getOutputResolutions();
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] == size)
            return std::string(names[i]);
    }
    return std::nullopt;
}

Size MNTConstants::getMaxOutputResolution() { return getOutputResolutions().back(); }

// Just the orientation of the ratio counts, not its exact shape. For 1280×720, units { 4, 3 } give
// 1280×720, { 9, 16 } give 720×1280 and { 1, 1 } give 720×720. A size not in the list is replaced
// by the largest one.
Size MNTConstants::getActualRenderResolutionWithResolution(const Size& resolution, const std::vector<double>& ratioUnits) {
    RatioKind kind = kindOf(unitsOf(ratioUnits));
    Size base = getMaxOutputResolution();
    for (const Size& s : getOutputResolutions()) {
        if (s == resolution) {
            base = s;
            break;
        }
    }
    switch (kind) {
    case RatioKind::Landscape: return base;
    case RatioKind::Portrait: return { base.height, base.width };
    case RatioKind::Square: return { base.height, base.height };
    }
    return base;
}

Size MNTConstants::calculatePlayerViewSizeForCanvasRatio(const std::vector<double>& ratioUnits, const Size& area) {
    RatioUnits r = unitsOf(ratioUnits);
    // Fits the ratio inside the area by its tighter side. In a 400×400 area, 16:9 is wider, so the
    // scale is 400 / 16 = 25 and the result 400×225; 9:16 takes the height and gives 225×400. A
    // zero height skips the division and yields an empty size.
    double scale = (area.height != 0 && r.a / r.b > area.width / area.height) ? area.width / r.a : area.height / r.b;
    return { r.a * scale, r.b * scale };
}

std::optional<foundation::Color> MNTConstants::getAppColorWithType(int type) {
    switch (type) {
    case 0: return foundation::colorFromHexString("9c9c9c");
    case 1: return foundation::colorFromHexString("EAF0FF");
    case 2: return foundation::colorFromHexString("49ddce");
    case 3: return foundation::Color::black();
    case 4: return foundation::colorFromHexString("db1f36");
    case 5: return foundation::colorFromHexString("ff9f1c");
    default: return std::nullopt;
    }
}

draw::FontPtr MNTConstants::getDefaultAppFontWithSize(double size) { return draw::Font::exact("SFProText-Regular", size); }
draw::FontPtr MNTConstants::getNewAppFontWithSize(double size) { return draw::Font::exact("SFProText-Regular", size); }
draw::FontPtr MNTConstants::getOldDefaultAppFontWithSize(double size) { return draw::Font::exact("NorvaleAlternateGotNo3D", size); }

std::string MNTConstants::getLocalizedString(const std::string& key) { return capitalizedWords(foundation::localizedString(key)); }
std::string MNTConstants::getLocalizedString1(const std::string& key) { return foundation::localizedString(key); }

foundation::Error MNTConstants::createErrorWithText(const std::optional<std::string>& text) {
    // The code is chosen from the text as passed in, before it is localized, so callers must use
    // the constant itself to get 100.
    long code = text && *text == kMNTOfflineErrorText ? 100 : 0;
    return foundation::Error("com.company", code, getLocalizedString(text.value_or("")));
}

// Setting null brings back the desktop default at the next status request.
void MNTConstants::setNotificationSettingsSource(std::shared_ptr<MNTNotificationSettingsSource> source) {
    std::lock_guard lock(sourceMutex());
    sourceSlot() = std::move(source);
}

// Reports 1 for rejected or denied, 2 for authorized and 0 for not yet asked or any other status.
// The stored flags are checked first and answer on the calling thread; past them, the source
// decides where the completion runs.
void MNTConstants::notificationAuthorizationStatusWithCompletionBlock(std::function<void(unsigned long status)> completion) {
    auto& defaults = foundation::UserDefaults::standard();
    for (const char* key : { "PermissionForRemoteNotificationsAsked", "RemoteNotificationsAskRejected" }) {
        if (!defaults.objectForKey(key)) {
            defaults.setBool(key, false);
            (void)defaults.synchronize();
        }
    }
    if (defaults.boolForKey("RemoteNotificationsAskRejected")) {
        completion(1);
        return;
    }
    if (!defaults.boolForKey("PermissionForRemoteNotificationsAsked")) {
        completion(0);
        return;
    }
    std::shared_ptr<MNTNotificationSettingsSource> source;
    {
        // The pointer is copied under the lock and used after its release, so a source that calls
        // back at once can replace itself without deadlock and stays alive during the call.
        std::lock_guard lock(sourceMutex());
        source = sourceSlot();
    }
    if (!source)
        source = std::make_shared<DesktopNotificationSettings>();
    source->getNotificationSettings([completion = std::move(completion)](MNTNotificationSettingsSource::AuthorizationStatus status) {
        using Status = MNTNotificationSettingsSource::AuthorizationStatus;
        switch (status) {
        case Status::Denied: completion(1); break;
        case Status::Authorized: completion(2); break;
        default: completion(0); break;
        }
    });
}

uint64_t MNTConstants::getFreeDiskspaceInBytes() {
    auto free = foundation::files::freeSpace(getDocumentsDirectory());
    if (!free) {
        foundation::logFormat("Error Obtaining System Memory Info: Domain = %s, Code = %ld", free.error().domain.c_str(), free.error().code);
        // Zero stands for a failed query as well as a full disk; the log line tells them apart.
        return 0;
    }
    return free.value();
}
