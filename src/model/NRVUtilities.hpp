#pragma once
// Small shared utilities: random strings, time texts, string, array, asset, error, device and
// date operations, and the file utilities (NRVFileUtils). No state; failures come back as values.
// NRVStringWithFormat is in foundation/Format.hpp. The text-measuring operations live with the
// attributed-string operations of the drawing side.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "av/Asset.hpp"
#include "foundation/Error.hpp"
#include "foundation/Format.hpp"
#include "foundation/Geometry.hpp"
#include "foundation/Time.hpp"

namespace draw {
class Image;
}

// MARK: Strings

// length characters drawn uniformly from letters and digits.
std::string nrv_generateRandomStringWithLength(size_t length);
// "mm:ss" / "h:mm:ss", with tenths "ss.t" / "mm:ss.t" / "h:mm:ss.t" (tenths truncated).
// An invalid, infinite or negative time reads as 0.
std::string stringFromCMTime(const foundation::Time& time, bool showsMiliseconds);
// The part after the last separator, without its last ".extension"; none when the separator
// does not occur.
std::optional<std::string> nrv_getRestFromLastSeperatorWithoutExtension(const std::string& text, char separator);
// Percent-encoded for a URL query: letters, digits and "-._~" stay, everything else is %XX.
std::string nrv_urlEncode(const std::string& text);

// MARK: Arrays

template <class T>
void nrv_reverse(std::vector<T>& items) {
    if (items.empty())
        return;
    for (size_t i = 0, j = items.size() - 1; i < j; ++i, --j)
        std::swap(items[i], items[j]);
}

// Removes the item at from and inserts it at to, or at to - 1 when from is smaller (so moving
// index 1 to 3 of four items leaves it at index 2). Indices out of range change nothing.
template <class T>
bool nrv_moveObjectAtIndex(std::vector<T>& items, size_t from, size_t to) {
    if (from >= items.size() || to > items.size())
        return false;
    T item = std::move(items[from]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
    size_t target = from < to ? to - 1 : to;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(target, items.size())), std::move(item));
    return true;
}

// MARK: Assets

// The first video track's natural size after its preferred transform, absolute sides; (0, 0)
// without a video track.
foundation::Size getVideoTrackDimensions(av::Asset& asset);
av::AssetTrackPtr firstVideoTrack(av::Asset& asset);
// An asset for "<name>.<extension>" in the resources folder.
av::AssetPtr mp4AssetWithResourceName(const std::string& name, const std::string& extension);
// Loads the keys; keys still neither loaded, failed nor cancelled are asked for again; then the
// block runs (on the loader's thread).
void whenPropertiesAreReadyDo(const av::AssetPtr& asset, const std::vector<std::string>& keys, std::function<void()> block);

// MARK: Errors

// The codes with a description of their own; nrv_Error takes any other code as well.
enum NRVErrorCode : long {
    NRVErrorUnknown = -1,
    NRVErrorNoInternetConnection = 0,
    NRVErrorFileNotFound = 2,
    NRVErrorDownloadFailed = 3,
    NRVErrorCannotBeSaved = 4,
    NRVErrorNotEnoughSpace = 5,
    NRVErrorCannotBeUpdated = 6,
    NRVErrorCannotBeUploaded = 7,
    NRVErrorCannotBeCreated = 8,
    NRVErrorCannotGetData = 9,
};

// Domain "com.norvale", the code kept, a fixed description by code.
foundation::Error nrv_Error(long code);
// Domain "com.company", code 0, the text unchanged as its description.
foundation::Error errorFromText(const std::string& text);

// MARK: Device

// The machine identifier: the "device.model" setting, "Desktop" by default.
std::string nrv_machineIdentifier();
// The display name of a machine identifier; an identifier not in the table comes back unchanged.
std::string nrv_deviceModelNameForIdentifier(const std::string& identifier);
std::string nrv_deviceModelName();
// The support-mail text: system version, device, app version and app name, each line ending in
// "\r\n".
std::string nrv_detailedDeviceInfo();
// The screen class of a screen length along the status bar (480 -> 1, 568 -> 2, 667 -> 3,
// 736 -> 4, other 0).
int nrv_deviceSize(double screenLength);

// MARK: Dates

// The instant moved by the local time zone's offset from GMT at that instant.
std::chrono::system_clock::time_point nrv_localizedDate(std::chrono::system_clock::time_point date);

// MARK: Files

struct NRVFileUtils {
    static std::string nrv_getApplicationDocumentsDirectory();
    static std::string nrv_getApplicationSupportDirectory();
    // true when a folder is at the path or was made; false when a plain file stands there or the
    // folder cannot be made.
    static bool nrv_createFolderAtPath(const std::string& path, bool withIntermediateDirectories);
    // true when nothing is at the path or it was removed (links are removed, never followed);
    // logs "Can't delete file" on failure.
    static bool nrv_deleteFileWithPath(const std::string& path);
    // Makes the parent folder, removes what is at the path and writes the image as PNG atomically.
    static bool nrv_saveImageToDisk(const draw::Image& image, const std::string& path);
    static std::string nrv_getFullDocumentURLString(const std::string& name);
};
