#pragma once
// Changes of the photo library's folders: an inotify watch over every folder below the roots
// that reports, on the main queue, once the folders have been quiet for a moment (a copy of many
// files is one batch), and the change details of a listing before and after.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "system/PhotoAssets.hpp"

namespace sys {

struct PhotoFetchChangeDetails {
    std::vector<PhotoAssetPtr> fetchResultBeforeChanges;
    std::vector<PhotoAssetPtr> fetchResultAfterChanges;
    std::vector<size_t> removedIndexes;   // in the listing before
    std::vector<size_t> insertedIndexes;  // in the listing after
    std::vector<size_t> changedIndexes;   // in the listing after: same file, other facts
    // False when items that stayed changed their order (the listing must be reloaded whole).
    bool hasIncrementalChanges { true };
    bool hasChanges() const { return !removedIndexes.empty() || !insertedIndexes.empty() || !changedIndexes.empty() || !hasIncrementalChanges; }
};

PhotoFetchChangeDetails photoFetchChangeDetails(std::vector<PhotoAssetPtr> before, std::vector<PhotoAssetPtr> after);

class PhotoLibraryWatcher {
public:
    // onChange runs on the main queue after each quiet batch of changes.
    PhotoLibraryWatcher(std::vector<std::string> roots, std::function<void()> onChange, double quietSeconds = 0.25);
    ~PhotoLibraryWatcher();
    PhotoLibraryWatcher(const PhotoLibraryWatcher&) = delete;
    PhotoLibraryWatcher& operator=(const PhotoLibraryWatcher&) = delete;
    bool isWatching() const { return m_fd >= 0; }

private:
    void run();
    void watchTree(const std::string& folder, int depth);

    std::vector<std::string> m_roots;
    std::shared_ptr<std::function<void()>> m_onChange;
    double m_quietSeconds;
    int m_fd { -1 };
    int m_wake[2] { -1, -1 };
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

}  // namespace sys
