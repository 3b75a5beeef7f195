/*
 * Turns raw values into display texts, errors and paths, waits for asset properties to settle, and
 * wraps a few file operations. The device functions build on one another: the identifier from the
 * settings is looked up in a fixed name table, and the support text joins both with the system
 * version and values read from Info.json. Saving an image first runs the delete function on its
 * target path. The two lookup tables are built on first use and only read afterwards. Failure
 * shows up as a fallback text, an empty optional or false.
 */
#include "model/NRVUtilities.hpp"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sys/utsname.h>

#include <nlohmann/json.hpp>

#include "draw/Image.hpp"
#include "foundation/Files.hpp"
#include "foundation/Identifiers.hpp"
#include "foundation/Log.hpp"
#include "foundation/Settings.hpp"

namespace files = foundation::files;

std::string nrv_generateRandomStringWithLength(size_t length) { return foundation::randomAlphanumericString(length); }

std::string stringFromCMTime(const foundation::Time& time, bool showsMiliseconds) {
    double s = time.isNumeric() ? time.seconds() : 0;
    // The negated comparison also catches NaN, for which every ordering test is false. Infinity
    // passes it, so it needs the second test before the cast to long.
    if (!(s > 0) || !std::isfinite(s))
        s = 0;
    long n = static_cast<long>(s);
    long hours = n / 3600;
    long minutes = (n % 3600) / 60;
    long seconds = n % 60;
    // Truncated like the seconds, so the text never runs ahead of the time: 75.68 s gives n = 75
    // and tenths = 6, shown as "01:15.6", or "01:15" without tenths.
    int tenths = static_cast<int>((s - std::trunc(s)) * 10);
    if (!showsMiliseconds) {
        if (hours == 0)
            return NRVStringWithFormat("%02ld:%02ld", minutes, seconds);
        return NRVStringWithFormat("%ld:%02ld:%02ld", hours, minutes, seconds);
    }
    if (n < 60)
        return NRVStringWithFormat("%02ld.%1d", seconds, tenths);
    if (hours == 0)
        return NRVStringWithFormat("%02ld:%02ld.%1d", minutes, seconds, tenths);
    return NRVStringWithFormat("%ld:%02ld:%02ld.%1d", hours, minutes, seconds, tenths);
}

std::optional<std::string> nrv_getRestFromLastSeperatorWithoutExtension(const std::string& text, char separator) {
    size_t pos = text.rfind(separator);
    if (pos == std::string::npos)
        return std::nullopt;
    std::string rest = text.substr(pos + 1);
    // The dot is looked for only after the separator, so dots in earlier parts do not count:
    // "a.b/clip.v2.mp4" with '/' gives "clip.v2". A text ending in the separator gives an empty
    // string, not none.
    size_t dot = rest.rfind('.');
    if (dot != std::string::npos)
        rest.erase(dot);
    return rest;
}

std::string nrv_urlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are read as unsigned because std::isalnum is undefined for negative values and the
    // shift below must give an index from 0 to 15. Text is encoded byte by byte, so a two-byte
    // UTF-8 letter such as C3 A9 becomes "%C3%A9".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

foundation::Size getVideoTrackDimensions(av::Asset& asset) { return av::videoTrackDimensions(asset); }

av::AssetTrackPtr firstVideoTrack(av::Asset& asset) { return asset.firstTrackWithMediaType(av::MediaType::Video); }

av::AssetPtr mp4AssetWithResourceName(const std::string& name, const std::string& extension) {
    return av::URLAsset::make(foundation::paths::resourcePath(name + "." + extension));
}

void whenPropertiesAreReadyDo(const av::AssetPtr& asset, const std::vector<std::string>& keys, std::function<void()> block) {
    // With no asset there is nothing to wait for: the block runs at once, on the caller's thread,
    // before this function returns.
    if (!asset) {
        if (block)
            block();
        return;
    }
    // The callback holds its own copies of the asset pointer and the keys, since the caller's
    // references may be gone when it runs. It is mutable so that the block can really be moved on;
    // in a const lambda std::move would only copy it.
    asset->loadValuesAsynchronously(keys, [asset, keys, block = std::move(block)]() mutable {
        std::vector<std::string> pending;
        for (const auto& key : keys) {
            auto status = asset->statusOfValue(key);
            // A cancelled key is settled too: asking again would never end.
            if (status != av::KeyValueStatus::Loaded && status != av::KeyValueStatus::Failed && status != av::KeyValueStatus::Cancelled)
                pending.push_back(key);
        }
        if (pending.empty()) {
            if (block)
                block();
            return;
        }
        // Another round asks only for the keys that are still open, so the list never grows. The
        // block is handed over here and not run, which leaves it to the round that finds nothing
        // pending.
        whenPropertiesAreReadyDo(asset, pending, std::move(block));
    });
}

foundation::Error nrv_Error(long code) {
    static const std::map<long, const char*> texts = {
        { NRVErrorNoInternetConnection, "No internet connection" },
        { NRVErrorFileNotFound, "File not found" },
        { NRVErrorDownloadFailed, "Download cannot be completed" },
        { NRVErrorCannotBeSaved, "Cannot be saved" },
        { NRVErrorNotEnoughSpace, "Not enough empty space" },
        { NRVErrorCannotBeUpdated, "Cannot be updated" },
        { NRVErrorCannotBeUploaded, "Cannot be uploaded" },
        { NRVErrorCannotBeCreated, "Cannot be created" },
        { NRVErrorCannotGetData, "Cannot get data" },
        { NRVErrorUnknown, "Unknown error occured" },
    };
    // The code is kept even when it has no text of its own: 1 is not in the table, so it gives an
    // error with code 1 and the general description.
    auto it = texts.find(code);
    return foundation::Error("com.norvale", code, it == texts.end() ? "Non categorized error occured" : it->second);
}

foundation::Error errorFromText(const std::string& text) { return foundation::Error("com.company", 0, text); }

std::string nrv_machineIdentifier() { return foundation::Settings::shared().stringValue("device.model", "Desktop"); }

std::string nrv_deviceModelNameForIdentifier(const std::string& identifier) {
    static const std::map<std::string, std::string> names = {
        { "i386", "iPhone Simulator" },
        { "x86_64", "iPad Simulator" },
        { "iPhone1,1", "iPhone" },
        { "iPhone1,2", "iPhone 3G" },
        { "iPhone2,1", "iPhone 3GS" },
        { "iPhone3,1", "iPhone 4" },
        { "iPhone3,2", "iPhone 4" },
        { "iPhone3,3", "iPhone 4" },
        { "iPhone4,1", "iPhone 4S" },
        { "iPhone5,1", "iPhone 5 (GSM)" },
        { "iPhone5,2", "iPhone 5 (GSM+CDMA)" },
        { "iPhone5,3", "iPhone 5c (GSM)" },
        { "iPhone5,4", "iPhone 5c (GSM+CDMA)" },
        { "iPhone6,1", "iPhone 5s (GSM)" },
        { "iPhone6,2", "iPhone 5s (GSM+CDMA)" },
        { "iPhone7,1", "iPhone 6 Plus" },
        { "iPhone7,2", "iPhone 6" },
        { "iPhone8,1", "iPhone 6S" },
        { "iPhone8,2", "iPhone 6S Plus" },
        { "iPad1,1", "iPad" },
        { "iPad2,1", "iPad 2 (WiFi)" },
        { "iPad2,2", "iPad 2 (GSM)" },
        { "iPad2,3", "iPad 2 (CDMA)" },
        { "iPad2,4", "iPad 2 (WiFi Rev A)" },
        { "iPad2,5", "iPad Mini 1 (WiFi)" },
        { "iPad2,6", "iPad Mini 1 (GSM)" },
        { "iPad2,7", "iPad Mini (GSM+CDMA)" },
        { "iPad3,1", "iPad 3 (WiFi)" },
        { "iPad3,2", "iPad 3 (GSM+CDMA)" },
        { "iPad3,3", "iPad 3 (GSM)" },
        { "iPad3,4", "iPad 4 (WiFi)" },
        { "iPad3,5", "iPad 4 (GSM)" },
        { "iPad3,6", "iPad 4 (GSM+CDMA)" },
        { "iPad4,1", "iPad Air" },
        { "iPad4,2", "iPad Air" },
        { "iPad4,4", "iPad Mini 2 (WiFi)" },
        { "iPad4,5", "iPad Mini 2 (GSM)" },
        { "iPod1,1", "iPod 1st Gen" },
        { "iPod2,1", "iPod 2nd Gen" },
        { "iPod3,1", "iPod 3rd Gen" },
        { "iPod4,1", "iPod 4th Gen" },
        { "iPod5,1", "iPod 5th Gen" },
    };
    // The fallback also covers the default identifier: "Desktop" is not in the table, so it serves
    // as its own display name.
    auto it = names.find(identifier);
    return it == names.end() ? identifier : it->second;
}

std::string nrv_deviceModelName() { return nrv_deviceModelNameForIdentifier(nrv_machineIdentifier()); }

namespace {

// The system's version: PRETTY_NAME of os-release, else the kernel's name and release.
std::string systemVersion() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test. The 12 below is the length of "PRETTY_NAME=".
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string v = line.substr(12);
            // The size test keeps a lone quote out of the stripping, where size() - 2 would wrap
            // around.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\''))
                v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    struct utsname u;
    if (uname(&u) == 0)
        return std::string(u.sysname) + " " + u.release;
    return "unknown";
}

// The app's information dictionary (resources/Info.json).
std::string appInfo(const std::string& key, const std::string& fallback) {
    auto bytes = files::readFile(foundation::paths::resourcePath("Info.json"), 1 << 20);
    if (!bytes)
        return fallback;
    // With exceptions switched off, broken JSON gives a discarded value, which is not an object
    // and so leads to the fallback.
    auto json = nlohmann::json::parse(bytes.value(), nullptr, false);
    // The order matters: contains must come before json[key], which would insert a null for a
    // missing key. A value that is not a string, such as the number 7, also gives the fallback.
    if (!json.is_object() || !json.contains(key) || !json[key].is_string())
        return fallback;
    return json[key].get<std::string>();
}

}  // namespace

std::string nrv_detailedDeviceInfo() {
    std::string machine = nrv_machineIdentifier();
    std::string text = NRVStringWithFormat("iOS Version : %s \r\n", systemVersion().c_str());
    // The text so far goes in as an argument and not as part of the format, so a percent sign in
    // it stays plain text. Each added line starts with a space. With the default identifier this
    // one reads "Device Version : Desktop (Desktop)".
    text = NRVStringWithFormat("%s Device Version : %s (%s)\r\n", text.c_str(), machine.c_str(), nrv_deviceModelNameForIdentifier(machine).c_str());
    text = NRVStringWithFormat("%s App Version : %s %s \r\n", text.c_str(), appInfo("CFBundleShortVersionString", "1.0").c_str(),
                               appInfo("CFBundleVersion", "1").c_str());
    text = NRVStringWithFormat("%s App Name : %s \r\n", text.c_str(), appInfo("CFBundleExecutable", "montaro").c_str());
    return text;
}

int nrv_deviceSize(double screenLength) {
    // Lengths are compared exactly, so 667.5 gives 0 and not the nearest class.
    if (screenLength == 480)
        return 1;
    if (screenLength == 568)
        return 2;
    if (screenLength == 667)
        return 3;
    if (screenLength == 736)
        return 4;
    return 0;
}

std::chrono::system_clock::time_point nrv_localizedDate(std::chrono::system_clock::time_point date) {
    std::time_t t = std::chrono::system_clock::to_time_t(date);
    std::tm local {};
    if (!localtime_r(&t, &local))
        return date;
    // The result is no longer the same instant: shown as GMT it reads as local wall-clock time, so
    // it must not be shifted twice. At two hours ahead of GMT the offset is 7200 s and 10:00
    // becomes 12:00. Adding to date and not to t keeps the fractions of a second.
    return date + std::chrono::seconds(local.tm_gmtoff);
}

std::string NRVFileUtils::nrv_getApplicationDocumentsDirectory() { return foundation::paths::dataFolder(); }
std::string NRVFileUtils::nrv_getApplicationSupportDirectory() { return foundation::paths::supportFolder(); }

bool NRVFileUtils::nrv_createFolderAtPath(const std::string& path, bool withIntermediateDirectories) {
    if (files::isDirectory(path))
        return true;
    if (files::exists(path))
        return false;  // a plain file (or a link to one) stands there
    return files::createDirectory(path, withIntermediateDirectories).ok();
}

bool NRVFileUtils::nrv_deleteFileWithPath(const std::string& path) {
    if (!files::exists(path))
        return true;
    auto removed = files::removeItem(path);
    if (!removed) {
        foundation::logMessage("Can't delete file");
        return false;
    }
    return true;
}

bool NRVFileUtils::nrv_saveImageToDisk(const draw::Image& image, const std::string& path) {
    // The results of making the folder and of deleting are ignored on purpose of the last step:
    // only the outcome of writing the PNG is returned.
    std::string parent = files::parentPath(path);
    if (!parent.empty())
        (void)files::createDirectory(parent);
    (void)nrv_deleteFileWithPath(path);
    return draw::writePNG(image, path).ok();
}

std::string NRVFileUtils::nrv_getFullDocumentURLString(const std::string& name) {
    return NRVStringWithFormat("%s/%s", nrv_getApplicationDocumentsDirectory().c_str(), name.c_str());
}
