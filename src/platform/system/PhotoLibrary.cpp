/*
 * Finds the user's picture and video folders, lists the assets under them through an index, and
 * copies movies into a save folder. The default folders come from the settings, then the XDG file,
 * then the home folder. A listing first takes a copy of the roots under the mutex and hands that
 * copy to the index, so the mutex is not held while the index works. A save checks the folder,
 * copies to a temporary, syncs it and then claims a free name; a failed copy removes its
 * temporary.
 */
#include "system/PhotoLibrary.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "foundation/Settings.hpp"

namespace fs = std::filesystem;

namespace sys {

namespace {

// An unset or empty HOME gives /tmp, so callers never build a path on an empty prefix.
std::string homeFolder() {
    const char* home = getenv("HOME");
    return home && *home ? home : "/tmp";
}

// A full disk and an exhausted quota share one code, so a caller can tell them from other failures
// with a single test.
foundation::Error saveError(int errnum, const std::string& context) {
    if (errnum == ENOSPC || errnum == EDQUOT)
        return foundation::Error(PhotoLibrary::kErrorDomain, PhotoLibrary::kLowDiskErrorCode, context + ": the disk is full");
    return foundation::posixError(errnum, context);
}

}  // namespace

std::string PhotoLibrary::defaultUserFolder(const std::string& xdgName, const std::string& fallback) {
    std::string config = getenv("XDG_CONFIG_HOME") && *getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : homeFolder() + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    std::string prefix = "XDG_" + xdgName + "_DIR=";
    while (std::getline(dirs, line)) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // "$HOME" is five characters long: with HOME=/home/u, "$HOME/Pictures" becomes
        // "/home/u/Pictures". A value that is still not absolute is passed over, and the search
        // goes on with the later lines.
        if (value.rfind("$HOME", 0) == 0)
            value = homeFolder() + value.substr(5);
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return homeFolder() + "/" + fallback;
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::shared() {
    // The holder is allocated once and not deleted, so the library stays usable while static
    // objects are destroyed at exit. The settings are read at this first call; changing them later
    // does not move the folders.
    static auto* library = new std::shared_ptr<PhotoLibrary>(std::make_shared<PhotoLibrary>(
        foundation::Settings::shared().stringValue("library.picturesFolder", defaultUserFolder("PICTURES", "Pictures")),
        foundation::Settings::shared().stringValue("library.videosFolder", defaultUserFolder("VIDEOS", "Videos"))));
    return *library;
}

PhotoLibrary::PhotoLibrary(std::string picturesFolder, std::string videosFolder)
    : m_picturesFolder(std::move(picturesFolder)), m_videosFolder(std::move(videosFolder)) {}

std::vector<std::string> PhotoLibrary::roots() const {
    // The two main folders are set in the constructor and stay fixed, so the lock is needed just
    // for the extra folders, which addFolder() may change from another thread.
    std::vector<std::string> out { m_picturesFolder, m_videosFolder };
    std::lock_guard lock(m_foldersMutex);
    for (auto& f : m_extraFolders)
        if (std::find(out.begin(), out.end(), f) == out.end())
            out.push_back(f);
    return out;
}

void PhotoLibrary::addFolder(const std::string& folder) {
    std::lock_guard lock(m_foldersMutex);
    if (std::find(m_extraFolders.begin(), m_extraFolders.end(), folder) == m_extraFolders.end())
        m_extraFolders.push_back(folder);
}

std::vector<PhotoAssetPtr> PhotoLibrary::fetchAssetsWithMediaType(int mediaType) const { return m_index->fetchAssets(roots(), mediaType); }

PhotoAssetPtr PhotoLibrary::assetForPath(const std::string& path) const { return m_index->assetForPath(roots(), path); }

std::string PhotoLibrary::savedVideosFolder() const { return (fs::path(m_videosFolder) / "Montaro").string(); }

bool PhotoLibrary::canSaveVideos() const {
    std::error_code error;
    // The result of the creation is ignored because the checks below decide. Adding a file to a
    // folder needs search permission (X_OK) as well as write permission.
    fs::create_directories(savedVideosFolder(), error);
    return fs::is_directory(savedVideosFolder(), error) && access(savedVideosFolder().c_str(), W_OK | X_OK) == 0;
}

uint64_t PhotoLibrary::freeSpaceInBytes() const {
    if (m_freeSpace)
        return m_freeSpace();
    // The save folder may not exist yet: ask the nearest folder that does.
    fs::path folder = savedVideosFolder();
    std::error_code error;
    // With /home/u/Videos missing, /home/u/Videos/Montaro climbs to /home/u. The comparison with
    // the parent ends the loop at the root, which is its own parent.
    while (!folder.empty() && !fs::exists(folder, error) && folder != folder.parent_path())
        folder = folder.parent_path();
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0)
        return 0;
    // f_bavail counts the blocks open to unprivileged processes, in units of f_frsize. The cast
    // comes first so that the product is computed in 64 bits.
    return uint64_t(info.f_bavail) * info.f_frsize;
}

std::string PhotoLibrary::movieNameForTime(std::time_t time, const std::string& extension) {
    std::tm local {};
    localtime_r(&time, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
    return std::string("Montaro ") + stamp + "." + extension;
}

foundation::Result<std::string> PhotoLibrary::saveVideo(const std::string& moviePath, std::time_t time) const {
    if (!canSaveVideos())
        return foundation::Error(kErrorDomain, EACCES, "The videos folder " + savedVideosFolder() + " cannot be written");
    int in = open(moviePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return foundation::posixError(errno, "Cannot read " + moviePath);
    // extension() keeps the dot, so "clip.MP4" gives "MP4" here; a name without an extension gives
    // "mov".
    std::string extension = fs::path(moviePath).extension().string();
    extension = extension.empty() ? "mov" : extension.substr(1);
    // The copy is written under a hidden name in the same folder and linked into place at the end.
    std::string temporary = (fs::path(savedVideosFolder()) / ".montaro-save-XXXXXX").string();
    // mkostemp writes the chosen name back into the string, so temporary holds the real path from
    // here on. Being in the target folder keeps it on the same filesystem, which both rename and
    // link need.
    int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        int errnum = errno;
        close(in);
        return saveError(errnum, "Cannot write to " + savedVideosFolder());
    }
    // The error number is taken by value, so the close and unlink calls here cannot overwrite the
    // errno being reported.
    auto fail = [&](int errnum, const std::string& context) -> foundation::Result<std::string> {
        close(in);
        if (out >= 0)
            close(out);
        unlink(temporary.c_str());
        return saveError(errnum, context);
    };
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno, "Cannot read " + moviePath);
        }
        if (got == 0)
            break;
        for (ssize_t done = 0; done < got;) {
            // A write may take fewer bytes than offered; done moves on by what was taken and the
            // rest is offered again.
            ssize_t wrote = m_writer ? m_writer(out, buffer.data() + done, size_t(got - done)) : write(out, buffer.data() + done, size_t(got - done));
            if (wrote < 0) {
                if (errno == EINTR)
                    continue;
                return fail(errno, "Cannot save the movie");
            }
            done += wrote;
        }
    }
    // mkostemp makes the file private; a saved movie is readable like any other in the folder.
    (void)fchmod(out, 0644);
    // Syncing before the final name exists means a delayed write error shows up while the copy is
    // still a temporary.
    if (fsync(out) != 0)
        return fail(errno, "Cannot save the movie");
    if (close(out) != 0) {
        // The descriptor must not be closed again after a failed close, since its number may
        // already belong to another thread's file; -1 makes fail() skip it.
        out = -1;
        return fail(errno, "Cannot save the movie");
    }
    out = -1;
    close(in);
    in = -1;
    // Neither a no-replace rename nor link() takes a name that exists, so no movie is replaced.
    std::string base = movieNameForTime(time, extension);
    // "Montaro 2026-05-01 12-00-00.mov" loses its last four characters here, so the second try is
    // "Montaro 2026-05-01 12-00-00 (2).mov".
    std::string stem = base.substr(0, base.size() - extension.size() - 1);
    for (int n = 1; n < 10000; ++n) {
        std::string name = n == 1 ? base : stem + " (" + std::to_string(n) + ")." + extension;
        std::string target = (fs::path(savedVideosFolder()) / name).string();
        if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        // These errors mean the filesystem or kernel does not offer the no-replace rename. link()
        // leaves the file with two names, so the temporary one is then removed. If link() fails,
        // the errno tested below is the one it set.
        if (errno == EINVAL || errno == ENOSYS) {
            if (link(temporary.c_str(), target.c_str()) == 0) {
                unlink(temporary.c_str());
                return target;
            }
        }
        if (errno != EEXIST) {
            int errnum = errno;
            unlink(temporary.c_str());
            return saveError(errnum, "Cannot save the movie as " + target);
        }
    }
    unlink(temporary.c_str());
    return foundation::Error(kErrorDomain, EEXIST, "No free name for the movie in " + savedVideosFolder());
}

}  // namespace sys
