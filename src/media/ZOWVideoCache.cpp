/*
 * Stores whole videos as files named by ZOWCacheFileName in one folder and makes room before each
 * store. Nothing about the contents is kept in memory: sizes, ages and hits are read from the disk
 * through m_fs at each call, so files changed from outside are noticed. cacheVideoWithData first
 * trims by age and size, then clears the folder if it is still too large, and then writes.
 */
#include "media/ZOWVideoCache.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "foundation/Files.hpp"
#include "foundation/Log.hpp"
#include "media/ZOWStringExtras.hpp"

namespace files = foundation::files;

namespace {

void walk(const std::string& folder, std::vector<ZOWVideoCacheFileSystem::Entry>& out) {
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened adds nothing, so a cache folder not yet made has size 0.
    if (!dir)
        return;
    while (dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        // This also drops "." and "..", without which the recursion would not end.
        if (name.empty() || name[0] == '.')
            continue;
        std::string path = files::join(folder, name);
        struct stat st {};
        // lstat describes a link itself, so a link to a folder is not a folder here and is not
        // entered.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        ZOWVideoCacheFileSystem::Entry e;
        e.path = path;
        e.isFolder = S_ISDIR(st.st_mode);
        e.modifiedSeconds = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9;
        e.fileSize = static_cast<uint64_t>(st.st_size);
        e.allocatedSize = static_cast<uint64_t>(st.st_blocks) * 512;
        out.push_back(e);
        if (e.isFolder)
            walk(path, out);
    }
    ::closedir(dir);
}

double nowSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::vector<ZOWVideoCacheFileSystem::Entry> ZOWVideoCacheFileSystem::enumerate(const std::string& folder) {
    std::vector<Entry> out;
    walk(folder, out);
    return out;
}

bool ZOWVideoCacheFileSystem::removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }
bool ZOWVideoCacheFileSystem::removeFolder(const std::string& folder) { return files::removeItem(folder).ok(); }
bool ZOWVideoCacheFileSystem::makeFolder(const std::string& folder) { return files::createDirectory(folder, true).ok(); }
bool ZOWVideoCacheFileSystem::writeAtomically(const std::string& path, const std::string& data) {
    return files::writeFileAtomically(path, data).ok();
}
bool ZOWVideoCacheFileSystem::exists(const std::string& path) { return files::exists(path); }

std::shared_ptr<ZOWVideoCache> ZOWVideoCache::sharedVideoCache() {
    // The pointer is never deleted, so the shared cache stays usable while other static objects
    // are destroyed at exit.
    static auto* cache = new std::shared_ptr<ZOWVideoCache>(std::make_shared<ZOWVideoCache>());
    return *cache;
}

std::string ZOWVideoCache::getVideoMediaDownloadCacheDirectory() { return files::join(foundation::paths::cacheFolder(), "com.ZOWVideoCache"); }

// An empty folder is resolved at the first videoCachedDirectoryPath call, and a null file system
// means the real disk.
ZOWVideoCache::ZOWVideoCache(std::string folder, std::shared_ptr<ZOWVideoCacheFileSystem> fileSystem)
    : m_folder(std::move(folder)), m_fs(fileSystem ? std::move(fileSystem) : std::make_shared<ZOWVideoCacheFileSystem>()) {}

std::string ZOWVideoCache::videoCachedDirectoryPath() {
    if (m_folder.empty())
        m_folder = getVideoMediaDownloadCacheDirectory();
    return m_folder;
}

std::string ZOWVideoCache::getVideoCachePathForURLString(const std::string& urlString) {
    return videoCachedDirectoryPath() + "/" + ZOWCacheFileName(urlString);
}

bool ZOWVideoCache::ifVideoCacheWithOriginalURLString(const std::string& originalURLString) {
    // With an empty name the path would be the folder itself, which exists after the first store
    // and would look like a hit.
    if (ZOWCacheFileName(originalURLString).empty())
        return false;
    return m_fs->exists(getVideoCachePathForURLString(originalURLString));
}

void ZOWVideoCache::cacheVideoWithData(const std::string& data, const std::string& originalURLString) {
    // Trimming comes before the overflow check, so the folder is cleared whole only when what
    // remains, such as files that could not be deleted, still reaches m_enduranceSize.
    if (!checkIfCacheSpaceAvailable())
        eliminateToFixCache();
    if (checkIfCacheOverFlow())
        clearAllCache();
    const std::string name = ZOWCacheFileName(originalURLString);
    // clearAllCache may just have removed the folder, so it is made again before the write.
    if (name.empty() || !m_fs->makeFolder(videoCachedDirectoryPath())) {
        foundation::logMessage("ZOWVideoCache:write video data error.");
        return;
    }
    if (!m_fs->writeAtomically(getVideoCachePathForURLString(originalURLString), data))
        foundation::logMessage("ZOWVideoCache:write video data error.");
}

void ZOWVideoCache::clearAllCache() {
    const std::string folder = videoCachedDirectoryPath();
    if (m_fs->exists(folder) && !m_fs->removeFolder(folder))
        foundation::logMessage("ZOWVideoCache : clear all cache error.");
}

// A limit of 0 means no limit, so cacheVideoWithData then skips trimming, by age as well. A size
// equal to the limit counts as full.
bool ZOWVideoCache::checkIfCacheSpaceAvailable() { return m_maxCacheSize == 0 || getCacheSize() < m_maxCacheSize; }

bool ZOWVideoCache::checkIfCacheOverFlow() { return getCacheSize() >= m_enduranceSize; }

uint64_t ZOWVideoCache::getCacheSize() {
    uint64_t total = 0;
    for (auto& e : m_fs->enumerate(videoCachedDirectoryPath()))
        if (!e.isFolder)
            total += e.fileSize;
    return total;
}

uint64_t ZOWVideoCache::getCacheCount() {
    auto names = files::listDirectory(videoCachedDirectoryPath());
    return names.ok() ? names->size() : 0;
}

void ZOWVideoCache::eliminateToFixCache() {
    // With the time at 1000000 and an age of 86400, files modified at 913600 or earlier are
    // removed.
    const double expiration = nowSeconds() - double(m_maxCacheAge);
    std::vector<ZOWVideoCacheFileSystem::Entry> kept;
    uint64_t total = 0;
    for (auto& e : m_fs->enumerate(videoCachedDirectoryPath())) {
        if (e.isFolder)
            continue;
        if (e.modifiedSeconds <= expiration) {
            m_fs->removeFile(e.path);
            continue;
        }
        total += e.allocatedSize;
        kept.push_back(e);
    }
    if (m_maxCacheSize == 0 || total <= m_maxCacheSize)
        return;
    // Trimming goes down to half the limit, so that the next stores have room. With a limit of 100
    // and files of 60, 40 and 30, oldest first, the total of 130 drops to 70, then to 30, which is
    // below 50, and the newest file stays.
    const uint64_t target = m_maxCacheSize / 2;
    std::stable_sort(kept.begin(), kept.end(), [](auto& a, auto& b) { return a.modifiedSeconds < b.modifiedSeconds; });
    for (auto& e : kept) {
        // A file that cannot be deleted still counts in the total, and the next oldest is tried.
        if (!m_fs->removeFile(e.path))
            continue;
        total -= std::min(total, e.allocatedSize);
        if (total < target)
            break;
    }
}
