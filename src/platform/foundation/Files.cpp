/*
 * Wraps POSIX file calls so that failures come back as values, with the errno kept in an
 * underlying error. File contents are written to a temporary file in the target's folder, flushed
 * and renamed into place, so a reader of the target finds either the old contents or the complete
 * new ones. Moves try a rename first and fall back on copying and removing between file systems.
 * The second half picks the program's folders from environment variables, which are read anew on
 * each call.
 */
#include "foundation/Files.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#ifndef MONTARO_SOURCE_DIR
#define MONTARO_SOURCE_DIR ""
#endif

namespace foundation::files {
namespace {

// Folds all errno values into two outer codes, 4 for ENOENT and 512 for the rest. Callers that
// need the exact cause read the underlying error's code.
Error fileError(int errnum, const std::string& what, const std::string& path) {
    return Error("NSCocoaErrorDomain", errnum == ENOENT ? 4 : 512, what + " failed: " + path).withUnderlying(posixError(errnum, path));
}

// The names in a folder except "." and "..", in the order the folder lists them.
Result<std::vector<std::string>> folderEntries(const std::string& path, const char* what) {
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return fileError(errno, what, path);
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        // Leaving these two in would send removeTree and copyItem back into the folder itself and
        // up into its parent.
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
            names.emplace_back(e->d_name);
    }
    closedir(dir);
    return names;
}

// read() that retries when interrupted.
ssize_t readRetrying(int fd, char* buf, size_t size) {
    for (;;) {
        ssize_t n = read(fd, buf, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Writes all `size` bytes, retrying short and interrupted writes; 0 or the errno of the failure.
int writeAll(int fd, const char* p, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t w = write(fd, p + done, size - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write may take fewer bytes than asked: if 6 of 10 go out, the next round starts at p +
        // 6 with 4 left.
        done += static_cast<size_t>(w);
    }
    return 0;
}

// Flushes and closes a written temporary file and renames it over `path`; on failure the
// temporary file is removed. 0 or the errno of the failure.
int commitTemporary(int fd, const std::string& tmp, const std::string& path) {
    int e = 0;
    // The data is flushed before the rename, so that a crash does not leave the final name
    // pointing at contents that never reached the disk.
    if (fsync(fd) != 0) {
        // Saved at once, because close and unlink may overwrite errno.
        e = errno;
        close(fd);
    } else if (close(fd) != 0) {
        // close can report a delayed write error, so the old file is not replaced until it
        // succeeds. The descriptor is not closed a second time.
        e = errno;
    } else if (rename(tmp.c_str(), path.c_str()) != 0) {
        e = errno;
    }
    if (e)
        unlink(tmp.c_str());
    return e;
}

// Removes depth first, since rmdir needs an empty folder, and stops at the first failure. lstat
// makes a symbolic link count as itself: the link goes and its target stays. A missing path is a
// success.
Status removeTree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? success() : Status(fileError(errno, "remove", path));
    if (S_ISDIR(st.st_mode)) {
        auto names = folderEntries(path, "remove");
        if (!names)
            return names.error();
        for (auto& n : *names) {
            auto s = removeTree(path + "/" + n);
            if (!s)
                return s;
        }
        if (rmdir(path.c_str()) != 0)
            return fileError(errno, "remove", path);
        return success();
    }
    // ENOENT is accepted because something else may have removed the file since lstat saw it.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return fileError(errno, "remove", path);
    return success();
}

Status copyFile(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fileError(errno, "copy", from);
    // The temporary file shares the target's folder because rename cannot cross file systems. A
    // bare name has no parent, so "." stands in.
    std::string tmp = uniqueTemporaryPath(parentPath(to).empty() ? "." : parentPath(to), ".copy-", ".tmp");
    // The copy is created with mode 0644 less the umask; the source's own mode is not carried
    // over.
    int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        int e = errno;
        close(in);
        return fileError(e, "copy", to);
    }
    char buf[1 << 16];
    for (;;) {
        ssize_t n = readRetrying(in, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            int e = errno;
            close(in), close(out), unlink(tmp.c_str());
            return fileError(e, "copy", from);
        }
        if (int e = writeAll(out, buf, static_cast<size_t>(n))) {
            close(in), close(out), unlink(tmp.c_str());
            return fileError(e, "copy", to);
        }
    }
    close(in);
    if (int e = commitTemporary(out, tmp, to))
        return fileError(e, "copy", to);
    return success();
}

}  // namespace

bool exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link exists here, while isDirectory and
    // isRegularFile, which follow them, say false.
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result<uint64_t> fileSize(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return fileError(errno, "stat", path);
    return static_cast<uint64_t>(st.st_size);
}

Status createDirectory(const std::string& path, bool withIntermediates) {
    if (path.empty())
        return fileError(ENOENT, "create folder", path);
    struct stat st;
    // An existing folder is a success; anything else under that name is an error.
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? success() : Status(fileError(EEXIST, "create folder", path));
    if (withIntermediates) {
        std::string parent = parentPath(path);
        // The parent of "/" is "/" itself, so this comparison ends the recursion there. For "a/b/"
        // the parent is "a/b", which creates the folder; the mkdir below then meets EEXIST and
        // still succeeds.
        if (!parent.empty() && parent != path) {
            auto s = createDirectory(parent, true);
            if (!s)
                return s;
        }
    }
    // Another thread or process may create the folder between stat and mkdir, so EEXIST is let
    // through and the last line checks that it really is a folder.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        return fileError(errno, "create folder", path);
    return isDirectory(path) ? success() : Status(fileError(EEXIST, "create folder", path));
}

Status removeItem(const std::string& path) { return removeTree(path); }

Status moveItem(const std::string& from, const std::string& to) {
    if (!exists(from))
        return fileError(ENOENT, "move", from);
    if (rename(from.c_str(), to.c_str()) == 0)
        return success();
    // EXDEV means the two paths lie on different file systems, the one case where copying can
    // help.
    if (errno != EXDEV)
        return fileError(errno, "move", from);
    auto s = copyItem(from, to);
    if (!s)
        return s;
    // Reached only after a complete copy, so a failed copy leaves the source whole.
    return removeTree(from);
}

// Copies folders recursively and stops at the first failure. An existing target is refused for a
// folder, so trees are never merged, but is replaced for a file. Links are refused, even inside a
// tree.
Status copyItem(const std::string& from, const std::string& to) {
    struct stat st;
    if (lstat(from.c_str(), &st) != 0)
        return fileError(errno, "copy", from);
    if (S_ISDIR(st.st_mode)) {
        if (exists(to))
            return fileError(EEXIST, "copy", to);
        auto s = createDirectory(to, false);
        if (!s)
            return s;
        auto names = listDirectory(from);
        if (!names)
            return names.error();
        for (auto& n : *names) {
            auto c = copyItem(from + "/" + n, to + "/" + n);
            if (!c)
                return c;
        }
        return success();
    }
    if (S_ISLNK(st.st_mode))
        return fileError(ELOOP, "copy", from);
    return copyFile(from, to);
}

Result<std::vector<std::string>> listDirectory(const std::string& path) {
    auto names = folderEntries(path, "list");
    if (names)
        std::sort(names->begin(), names->end());
    return names;
}

Result<std::string> readFile(const std::string& path, uint64_t maxBytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fileError(errno, "read", path);
    std::string out;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = readRetrying(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            int e = errno;
            close(fd);
            return fileError(e, "read", path);
        }
        // Tested before appending, so out never grows past maxBytes. A file of exactly maxBytes
        // passes: with a limit of 65536, a file of 65537 bytes fails on the read that brings the
        // last byte.
        if (out.size() + static_cast<uint64_t>(n) > maxBytes) {
            close(fd);
            return fileError(EFBIG, "read", path);
        }
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return out;
}

Status writeFileAtomically(const std::string& path, const std::string& bytes) {
    return writeFileAtomically(path, bytes.data(), bytes.size());
}

Status writeFileAtomically(const std::string& path, const void* data, size_t size) {
    std::string folder = parentPath(path);
    if (folder.empty())
        folder = ".";
    std::string tmp = uniqueTemporaryPath(folder, "." + lastComponent(path) + ".", ".tmp");
    // O_EXCL makes open fail if the name is already taken, so an existing file is never written
    // into.
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return fileError(errno, "write", path);
    if (int e = writeAll(fd, static_cast<const char*>(data), size)) {
        close(fd);
        unlink(tmp.c_str());
        return fileError(e, "write", path);
    }
    if (int e = commitTemporary(fd, tmp, path))
        return fileError(e, "write", path);
    // The rename is recorded in the folder, so that is flushed as well. Errors here are ignored,
    // as the new contents are already in place.
    int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return success();
}

Result<uint64_t> freeSpace(const std::string& path) {
    struct statvfs st;
    if (statvfs(path.c_str(), &st) != 0)
        return fileError(errno, "free space", path);
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize; the cast keeps
    // the product in 64 bits.
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

// "a/b" gives "a", "/a" gives "/" and "a" gives an empty string, which callers that need a folder
// replace with ".".
std::string parentPath(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return "";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extension(const std::string& path) {
    std::string name = lastComponent(path);
    auto dot = name.find_last_of('.');
    // A leading dot marks a hidden name, not an extension: ".profile" gives none, "a.tar.gz" gives
    // "gz".
    return (dot == std::string::npos || dot == 0) ? "" : name.substr(dot + 1);
}

std::string join(const std::string& parent, const std::string& child) {
    if (parent.empty())
        return child;
    return parent.back() == '/' ? parent + child : parent + "/" + child;
}

// Makes a name only and creates nothing. The process id separates processes, the counter separates
// calls, and the random part helps against leftovers of an earlier process with the same id. The
// generator is per thread because it has no locking.
std::string uniqueTemporaryPath(const std::string& folder, const std::string& prefix, const std::string& suffix) {
    static std::atomic<uint64_t> counter { 0 };
    static thread_local std::mt19937_64 rng { std::random_device {}() };
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d-%llu-%08llx", static_cast<int>(getpid()),
                  static_cast<unsigned long long>(counter++), static_cast<unsigned long long>(rng() & 0xffffffffu));
    return join(folder, prefix + buf + suffix);
}

bool isSafeFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    // Refuses two dots in a row anywhere, so "a..b" fails while ".a" and "a.b" pass.
    if (name.find("..") != std::string::npos)
        return false;
    for (unsigned char c : name) {
        bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!(ascii || c == '-' || c == '_' || c == '.'))
            return false;
    }
    return true;
}

}  // namespace foundation::files

namespace foundation::paths {
namespace {
std::string env(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to nothing counts as unset, so the callers' fallbacks apply to both.
    return v && *v ? std::string(v) : std::string();
}
std::string home() {
    std::string h = env("HOME");
    return h.empty() ? std::string("/tmp") : h;
}
}  // namespace

std::string dataFolder() {
    // Used as it stands, without "montaro" appended. Otherwise, with only HOME=/home/u set, the
    // result is /home/u/.local/share/montaro.
    std::string h = env("MONTARO_HOME");
    if (!h.empty())
        return h;
    std::string x = env("XDG_DATA_HOME");
    return files::join(x.empty() ? home() + "/.local/share" : x, "montaro");
}

std::string cacheFolder() {
    std::string h = env("MONTARO_HOME");
    if (!h.empty())
        return h + "/.cache";
    std::string x = env("XDG_CACHE_HOME");
    return files::join(x.empty() ? home() + "/.cache" : x, "montaro");
}

std::string supportFolder() { return files::join(dataFolder(), "Application Support"); }

std::string systemTemporaryDirectory() {
    std::string t = env("TMPDIR");
    if (t.empty())
        t = "/tmp";
    // The result always ends in a slash, so a caller can append a name directly.
    if (t.back() != '/')
        t += '/';
    return t;
}

// Tries the environment, folders near the executable, the source folder and then a relative path.
// Only the candidates near the executable are checked for existence.
std::string resourcesFolder() {
    std::string r = env("MONTARO_RESOURCES");
    if (!r.empty())
        return r;
    char exe[4096];
    // readlink adds no terminating zero, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        std::string dir = files::parentPath(exe);
        // For /opt/m/bin/app this tries /opt/m/bin/../share/montaro/resources, then
        // /opt/m/bin/resources.
        for (const char* rel : { "/../share/montaro/resources", "/resources" }) {
            if (files::isDirectory(dir + rel))
                return dir + rel;
        }
    }
    std::string source = MONTARO_SOURCE_DIR;
    if (!source.empty())
        return source + "/resources";
    return "resources";
}

std::string resourcePath(const std::string& name) { return files::join(resourcesFolder(), name); }

}  // namespace foundation::paths
