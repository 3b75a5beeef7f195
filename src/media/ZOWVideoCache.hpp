#pragma once
// Whole downloaded preview videos on disk, bounded by age and size at each store. Main thread
// only: it has no lock of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The cache's view of the disk, replaceable so tests can make a file that cannot be deleted.
class ZOWVideoCacheFileSystem {
public:
    struct Entry {
        std::string path;
        bool isFolder { false };
        double modifiedSeconds { 0 };  // since the epoch
        uint64_t fileSize { 0 };
        uint64_t allocatedSize { 0 };  // st_blocks x 512
    };
    virtual ~ZOWVideoCacheFileSystem() = default;
    // Every item below the folder at any depth, hidden ones left out; links are not followed.
    virtual std::vector<Entry> enumerate(const std::string& folder);
    virtual bool removeFile(const std::string& path);
    virtual bool removeFolder(const std::string& folder);
    virtual bool makeFolder(const std::string& folder);
    virtual bool writeAtomically(const std::string& path, const std::string& data);
    virtual bool exists(const std::string& path);
};

class ZOWVideoCache {
public:
    // "<cache folder>/com.ZOWVideoCache", a day, 100 MiB, 150 MiB.
    static std::shared_ptr<ZOWVideoCache> sharedVideoCache();
    static std::string getVideoMediaDownloadCacheDirectory();
    // A private cache (tests use small limits and their own folder).
    explicit ZOWVideoCache(std::string folder = {}, std::shared_ptr<ZOWVideoCacheFileSystem> fileSystem = nullptr);

    std::string videoCachedDirectoryPath();
    void setVideoCachedDirectoryPath(std::string path) { m_folder = std::move(path); }
    int64_t maxCacheAge() const { return m_maxCacheAge; }
    void setMaxCacheAge(int64_t seconds) { m_maxCacheAge = seconds; }
    uint64_t maxCacheSize() const { return m_maxCacheSize; }
    void setMaxCacheSize(uint64_t bytes) { m_maxCacheSize = bytes; }
    uint64_t enduranceSize() const { return m_enduranceSize; }
    void setEnduranceSize(uint64_t bytes) { m_enduranceSize = bytes; }

    void cacheVideoWithData(const std::string& data, const std::string& originalURLString);
    bool ifVideoCacheWithOriginalURLString(const std::string& originalURLString);
    std::string getVideoCachePathForURLString(const std::string& urlString);
    void clearAllCache();
    void cleanCache() { eliminateToFixCache(); }
    bool checkIfCacheSpaceAvailable();
    bool checkIfCacheOverFlow();
    uint64_t getCacheSize();
    uint64_t getCacheCount();

private:
    void eliminateToFixCache();

    std::string m_folder;
    std::shared_ptr<ZOWVideoCacheFileSystem> m_fs;
    int64_t m_maxCacheAge { 86400 };
    uint64_t m_maxCacheSize { 104857600 };
    uint64_t m_enduranceSize { 157286400 };
};

using ZOWVideoCachePtr = std::shared_ptr<ZOWVideoCache>;
