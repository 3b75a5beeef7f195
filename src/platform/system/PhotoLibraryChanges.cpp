/*
 * Compares two asset listings and watches folder trees for changes. The watcher's thread takes
 * inotify events just as a sign that something changed, waits until they stop, watches the trees
 * again and queues the callback on the main queue. The callback gets no details: a caller lists
 * again and can pass both listings to the comparison. The thread runs from the constructor to the
 * destructor, which wakes it through a pipe and joins it.
 */
#include "system/PhotoLibraryChanges.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "foundation/Dispatch.hpp"

namespace sys {

// Items are matched by localIdentifier. From A B C to N A C, index 1 is removed and index 0
// inserted, and the kept items have old positions 0, 2, which still rise. From A B C to C A the
// old positions are 2, 0, so the change is not incremental. The listings are moved into the result
// last, because the comparisons read them.
PhotoFetchChangeDetails photoFetchChangeDetails(std::vector<PhotoAssetPtr> before, std::vector<PhotoAssetPtr> after) {
    PhotoFetchChangeDetails d;
    std::map<std::string, size_t> beforeIndex, afterIndex;
    for (size_t k = 0; k < before.size(); ++k)
        beforeIndex[before[k]->localIdentifier] = k;
    for (size_t k = 0; k < after.size(); ++k)
        afterIndex[after[k]->localIdentifier] = k;
    for (size_t k = 0; k < before.size(); ++k)
        if (!afterIndex.count(before[k]->localIdentifier))
            d.removedIndexes.push_back(k);
    std::vector<size_t> keptOrder;
    for (size_t k = 0; k < after.size(); ++k) {
        auto it = beforeIndex.find(after[k]->localIdentifier);
        if (it == beforeIndex.end()) {
            d.insertedIndexes.push_back(k);
            continue;
        }
        keptOrder.push_back(it->second);
        const PhotoAsset& a = *before[it->second];
        const PhotoAsset& b = *after[k];
        if (a.pixelWidth != b.pixelWidth || a.pixelHeight != b.pixelHeight || a.duration != b.duration || a.creationDate != b.creationDate ||
            a.mediaType != b.mediaType)
            d.changedIndexes.push_back(k);
    }
    for (size_t k = 1; k < keptOrder.size(); ++k)
        if (keptOrder[k] < keptOrder[k - 1])
            d.hasIncrementalChanges = false;
    d.fetchResultBeforeChanges = std::move(before);
    d.fetchResultAfterChanges = std::move(after);
    return d;
}

namespace {
// Opening and reading are not among these events, so the folder reads of watchTree() do not start
// a new batch.
constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF;
}

PhotoLibraryWatcher::PhotoLibraryWatcher(std::vector<std::string> roots, std::function<void()> onChange, double quietSeconds)
    : m_roots(std::move(roots)), m_onChange(std::make_shared<std::function<void()>>(std::move(onChange))), m_quietSeconds(quietSeconds) {
    // On failure m_fd stays -1, isWatching() is false and no thread starts. Otherwise the trees
    // are watched here before the thread exists, so two threads never run watchTree() at once.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0 || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return;
    }
    for (auto& root : m_roots)
        watchTree(root, 0);
    m_thread = std::thread([this] { run(); });
}

PhotoLibraryWatcher::~PhotoLibraryWatcher() {
    // The flag is set before the wake byte, so the woken thread sees it. The descriptors are
    // closed after the join because the thread polls them until it ends.
    m_stop = true;
    if (m_wake[1] >= 0) {
        char c = 1;
        (void)!::write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : { m_fd, m_wake[0], m_wake[1] })
        if (fd >= 0)
            ::close(fd);
}

// Watches the folder and every folder below it (never through a link); watching one twice is
// harmless, so a batch simply watches the trees again to catch new folders.
void PhotoLibraryWatcher::watchTree(const std::string& folder, int depth) {
    if (depth > 32 || ::inotify_add_watch(m_fd, folder.c_str(), kEvents | IN_ONLYDIR | IN_DONT_FOLLOW) < 0)
        return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* d = ::readdir(dir)) {
        std::string name = d->d_name;
        // Skipping names with a leading dot also skips "." and "..", which would otherwise lead
        // the recursion back to this folder and its parent.
        if (name.empty() || name[0] == '.')
            continue;
        std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            watchTree(path, depth + 1);
    }
    ::closedir(dir);
}

void PhotoLibraryWatcher::run() {
    using Clock = std::chrono::steady_clock;
    bool pending = false;
    Clock::time_point last {};
    char buffer[16384];
    while (!m_stop) {
        pollfd fds[2] = { { m_fd, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        // While a batch is pending the thread wakes every 50 ms to test the quiet time, so with
        // 0.25 s the report follows the last event by about 250 to 300 ms.
        int timeout = pending ? 50 : 1000;
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR)
            break;
        if (m_stop)
            break;
        if (fds[0].revents & POLLIN) {
            // Empties the queue, relying on the non-blocking descriptor to end the loop. Each
            // arrival restarts the quiet time, so a steady stream of events holds the report back.
            while (::read(m_fd, buffer, sizeof buffer) > 0) {
            }
            pending = true;
            last = Clock::now();
        }
        if (pending && Clock::now() - last >= std::chrono::duration<double>(m_quietSeconds)) {
            pending = false;
            for (auto& root : m_roots)
                watchTree(root, 0);
            // The queued call shares ownership of the callback and does not use the watcher, so it
            // can still run after the watcher is destroyed.
            auto onChange = m_onChange;
            foundation::dispatch::asyncMain([onChange] {
                if (*onChange)
                    (*onChange)();
            });
        }
    }
}

}  // namespace sys
