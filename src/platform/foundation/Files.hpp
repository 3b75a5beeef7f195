#pragma once
// File utilities. Failures come back as Error values with the POSIX error as underlying error.
// Recursive deletion never follows symbolic links; replacing writes go through a temporary file
// in the same folder that is flushed and renamed over the target.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Error.hpp"

namespace foundation::files {

bool exists(const std::string& path);  // does not follow a final symbolic link
bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);
Result<uint64_t> fileSize(const std::string& path);

// Succeeds when the folder exists; fails when a plain file stands at the path.
Status createDirectory(const std::string& path, bool withIntermediates = true);
// Removes a file, link or folder tree; a link is removed, never followed. Missing is success.
Status removeItem(const std::string& path);
Status moveItem(const std::string& from, const std::string& to);  // replaces a file at `to`
Status copyItem(const std::string& from, const std::string& to);  // a file or a folder tree
Result<std::vector<std::string>> listDirectory(const std::string& path);  // names, sorted

Result<std::string> readFile(const std::string& path, uint64_t maxBytes = UINT64_MAX);
// Temporary file in the same folder, fsync, rename over `path`, fsync the folder.
Status writeFileAtomically(const std::string& path, const std::string& bytes);
Status writeFileAtomically(const std::string& path, const void* data, size_t size);

Result<uint64_t> freeSpace(const std::string& path);
// The parent folder of a path ("" for a bare name), and the last component.
std::string parentPath(const std::string& path);
std::string lastComponent(const std::string& path);
std::string extension(const std::string& path);  // without the dot, "" when none
std::string join(const std::string& parent, const std::string& child);
// A unique temporary path in `folder` whose name starts with prefix and ends with suffix.
std::string uniqueTemporaryPath(const std::string& folder, const std::string& prefix, const std::string& suffix);

// Identifiers that become file or folder names: letters, digits, '-', '_', '.'; never "." or "..".
bool isSafeFileName(const std::string& name);

}  // namespace foundation::files

namespace foundation::paths {

// $MONTARO_HOME, else $XDG_DATA_HOME/montaro, else ~/.local/share/montaro. Stands for the
// platform's Documents folder.
std::string dataFolder();
// $XDG_CACHE_HOME/montaro (or ~/.cache/montaro); under MONTARO_HOME when that is set.
std::string cacheFolder();
// Stands for the Application Support folder.
std::string supportFolder();
// The system temporary directory, ending with "/".
std::string systemTemporaryDirectory();
// The built-in resources: $MONTARO_RESOURCES, else the resources/ folder beside the binary's
// source tree or install prefix.
std::string resourcesFolder();
std::string resourcePath(const std::string& name);

}  // namespace foundation::paths
