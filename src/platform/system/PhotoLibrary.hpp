#pragma once
// The user's photo library: the XDG pictures and videos folders. Movies the app saves go into
// "Montaro" under the videos folder, each under a fresh name, never over an existing file. A save
// is written to a hidden temporary name first and renamed into place only when complete, so a
// failed save (a full disk, a quota) leaves no partial movie. Browsing lists the images and
// movies of the pictures and videos folders and of any folder the user opened.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <string>
#include <sys/types.h>

#include "foundation/Error.hpp"
#include "system/PhotoAssets.hpp"

namespace sys {

class PhotoLibrary {
public:
    // The error code of a save that ran out of disk space or quota (ENOSPC, EDQUOT).
    static constexpr long kLowDiskErrorCode = -1;
    static constexpr const char* kErrorDomain = "PhotoLibrary";

    // The folders of the settings "library.picturesFolder" and "library.videosFolder", else the
    // XDG folders.
    static std::shared_ptr<PhotoLibrary> shared();
    // XDG_<NAME>_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/<fallback>.
    static std::string defaultUserFolder(const std::string& xdgName, const std::string& fallback);

    PhotoLibrary(std::string picturesFolder, std::string videosFolder);

    const std::string& picturesFolder() const { return m_picturesFolder; }
    const std::string& videosFolder() const { return m_videosFolder; }
    // Where saved movies go: <videos>/Montaro.
    std::string savedVideosFolder() const;

    // Access: the save folder exists or can be made, and can be written.
    bool canSaveVideos() const;
    // Free bytes on the disk of the save folder.
    uint64_t freeSpaceInBytes() const;

    // "Montaro 2026-05-01 12-00-00.mov" for that local time.
    static std::string movieNameForTime(std::time_t time, const std::string& extension = "mov");

    // Copies the movie into the save folder under a fresh name for the time (" (2)", " (3)" …
    // when taken) and returns the saved path. A full disk gives kLowDiskErrorCode.
    foundation::Result<std::string> saveVideo(const std::string& moviePath, std::time_t time = std::time(nullptr)) const;

    // The folders listed: pictures, videos, then those the user opened, each once.
    std::vector<std::string> roots() const;
    void addFolder(const std::string& folder);
    // Images, movies or both (PhotoAssetMediaTypeUnknown), newest first. It reads the folders
    // and probes new files: call it off the main thread.
    std::vector<PhotoAssetPtr> fetchAssetsWithMediaType(int mediaType) const;
    // The library asset of a file under one of the folders; none otherwise.
    PhotoAssetPtr assetForPath(const std::string& path) const;

    // Tests replace the free-space figure and the writer of the copy (none restores the disk).
    void setFreeSpaceProviderForTesting(std::function<uint64_t()> provider) { m_freeSpace = std::move(provider); }
    void setWriterForTesting(std::function<ssize_t(int fd, const void* bytes, size_t size)> writer) { m_writer = std::move(writer); }

private:
    std::string m_picturesFolder;
    std::string m_videosFolder;
    mutable std::mutex m_foldersMutex;
    std::vector<std::string> m_extraFolders;
    std::shared_ptr<PhotoAssetIndex> m_index { std::make_shared<PhotoAssetIndex>() };
    std::function<uint64_t()> m_freeSpace;
    std::function<ssize_t(int, const void*, size_t)> m_writer;
};

}  // namespace sys
