/*
 * Finds the audio files under one folder, reads their titles with FFmpeg and reports changes in
 * the tree through inotify. A scan walks the tree and probes each file anew; nothing is kept
 * between calls. Watching is separate: begin places the watches and starts a thread, the thread
 * posts to the main queue, and end wakes it through an eventfd and joins it. The mutex guards the
 * thread handle and that eventfd. The notification carries no details, so a listener has to scan
 * again to learn what changed.
 */
#include "system/MusicLibrary.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/NotificationCenter.hpp"
#include "foundation/Settings.hpp"

namespace sys {
namespace {

namespace fs = std::filesystem;

// The extension comes with its dot, as fs::path::extension gives it, so ".MP3" matches and "mp3"
// does not. The lambda takes an unsigned char because tolower is undefined for negative values.
bool isAudioExtension(std::string extension) {
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* kExtensions[] = { ".mp3", ".m4a", ".aac", ".wav", ".flac", ".ogg", ".opus" };
    return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char* e) { return extension == e; });
}

// With flags 0 the key is matched in any letter case, so "TITLE" is found too. A missing tag and
// an empty one both give an empty string.
std::string tagTitle(AVDictionary* metadata) {
    AVDictionaryEntry* entry = av_dict_get(metadata, "title", nullptr, 0);
    return entry && entry->value ? std::string(entry->value) : std::string();
}

// The title tag and whether an audio stream opens with a decoder.
MusicLibraryItem probe(const fs::path& path) {
    MusicLibraryItem item;
    item.path = path.string();
    AVFormatContext* format = nullptr;
    // When opening fails FFmpeg frees the context itself, so the close belongs inside this branch.
    // Such a file is still returned, with its stem as title and playable left false.
    if (avformat_open_input(&format, item.path.c_str(), nullptr, nullptr) == 0) {
        if (avformat_find_stream_info(format, nullptr) >= 0) {
            item.title = tagTitle(format->metadata);
            int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
            if (stream >= 0) {
                // Some containers, Ogg among them, keep their tags on the stream rather than on
                // the file, so the stream is asked second.
                if (item.title.empty())
                    item.title = tagTitle(format->streams[stream]->metadata);
                const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
                AVCodecContext* context = decoder ? avcodec_alloc_context3(decoder) : nullptr;
                // The order matters: the codec parameters must be in the context before the
                // decoder is opened. A missing decoder leaves the context null, which ends the
                // chain at once and which avcodec_free_context accepts.
                item.playable = context && avcodec_parameters_to_context(context, format->streams[stream]->codecpar) >= 0 &&
                                avcodec_open2(context, decoder, nullptr) == 0;
                avcodec_free_context(&context);
            }
        }
        avformat_close_input(&format);
    }
    if (item.title.empty())
        item.title = path.stem().string();
    return item;
}

std::string homeFolder() {
    const char* home = getenv("HOME");
    return home ? home : "";
}

// IN_CLOSE_WRITE reports a file once its writer has closed it, when its tags can be read in full.
// IN_CREATE and IN_MOVED_TO are also what lets the watcher find new folders.
constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE;

// Adds a watch on every folder of the tree; folders by watch descriptor.
void watchTree(int fd, const std::string& folder, std::map<int, std::string>& folders) {
    auto add = [&](const std::string& path) {
        // For a folder that is already watched inotify returns the same descriptor, so a repeated
        // call only refreshes the stored path. A folder that cannot be watched is left out.
        int wd = inotify_add_watch(fd, path.c_str(), kWatchedEvents);
        if (wd >= 0)
            folders[wd] = path;
    };
    add(folder);
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code kindError;
        // is_directory follows links, so linked folders are excluded by the second test. This
        // agrees with the iterator, which does not descend into them.
        if (it->is_directory(kindError) && !it->is_symlink(kindError))
            add(it->path().string());
    }
}

}  // namespace

std::string MusicLibrary::defaultMusicFolder() {
    std::string config = getenv("XDG_CONFIG_HOME") && *getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : homeFolder() + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        if (line.rfind("XDG_MUSIC_DIR=", 0) != 0)
            continue;
        // The prefix is 14 characters long and "$HOME" is 5. With HOME=/home/u the line
        // XDG_MUSIC_DIR="$HOME/Songs" loses its quotes and becomes /home/u/Songs. A value that is
        // not an absolute path is passed over and the search goes on.
        std::string value = line.substr(14);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0)
            value = homeFolder() + value.substr(5);
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return homeFolder() + "/Music";
}

std::shared_ptr<MusicLibrary> MusicLibrary::shared() {
    // The pointer is allocated and never freed, so no destructor runs, and no thread is joined,
    // during static teardown. The setting is read on the first call only.
    static auto* library = new std::shared_ptr<MusicLibrary>(
        std::make_shared<MusicLibrary>(foundation::Settings::shared().stringValue("library.musicFolder", defaultMusicFolder())));
    return *library;
}

MusicLibrary::MusicLibrary(std::string folder) : m_folder(std::move(folder)) {}

MusicLibrary::~MusicLibrary() { endGeneratingLibraryChangeNotifications(); }

std::vector<MusicLibraryItem> MusicLibrary::scan() const {
    std::vector<MusicLibraryItem> items;
    std::error_code error;
    // An error while walking ends the loop and the items found so far are returned; a missing
    // folder gives an empty list. Files that cannot be played stay in the list.
    for (fs::recursive_directory_iterator it(m_folder, fs::directory_options::skip_permission_denied, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code fileError;
        if (it->is_regular_file(fileError) && isAudioExtension(it->path().extension().string()))
            items.push_back(probe(it->path()));
    }
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.title != b.title ? a.title < b.title : a.path < b.path; });
    return items;
}

double MusicLibrary::lastModifiedDate() const {
    std::error_code error;
    if (!fs::is_directory(m_folder, error))
        return 0;
    auto seconds = [](fs::file_time_type t) {
        // The epoch of file_clock is up to the standard library, so the time is converted to the
        // system clock before it is counted from 1970.
        return std::chrono::duration<double>(std::chrono::file_clock::to_sys(t).time_since_epoch()).count();
    };
    // Starting with the folder itself gives an empty folder a date, and it makes a deletion
    // directly inside it count, since that changes the folder's own time.
    double newest = seconds(fs::last_write_time(m_folder, error));
    for (fs::recursive_directory_iterator it(m_folder, fs::directory_options::skip_permission_denied, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code timeError;
        auto t = it->last_write_time(timeError);
        if (!timeError)
            newest = std::max(newest, seconds(t));
    }
    return newest;
}

void MusicLibrary::beginGeneratingLibraryChangeNotifications() {
    std::lock_guard lock(m_mutex);
    if (m_watcher.joinable())
        return;
    // Non-blocking mode is needed by watch, which reads until nothing is left; a blocking read
    // there would keep it from ever seeing the wake-up.
    int inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (inotifyFd < 0 || wakeFd < 0) {
        if (inotifyFd >= 0)
            close(inotifyFd);
        if (wakeFd >= 0)
            close(wakeFd);
        return;
    }
    // The watches are in place before this returns, so no change after it is missed.
    std::map<int, std::string> folders;
    watchTree(inotifyFd, m_folder, folders);
    m_wakeFd = wakeFd;
    // The thread gets its own copies of both descriptors and takes over the folder map. It closes
    // the inotify descriptor itself, while the eventfd is closed by end.
    m_watcher = std::thread([this, inotifyFd, wakeFd, folders = std::move(folders)]() mutable { watch(inotifyFd, wakeFd, std::move(folders)); });
}

void MusicLibrary::endGeneratingLibraryChangeNotifications() {
    std::thread watcher;
    {
        std::lock_guard lock(m_mutex);
        if (!m_watcher.joinable())
            return;
        uint64_t one = 1;
        (void)!write(m_wakeFd, &one, sizeof one);
        // Moving the handle out under the lock lets one caller do the join; a second call finds
        // nothing joinable and returns.
        watcher = std::move(m_watcher);
    }
    watcher.join();
    std::lock_guard lock(m_mutex);
    // The eventfd is closed only after the join, because the thread polls it until it ends.
    close(m_wakeFd);
    m_wakeFd = -1;
}

// Waits for changes; a burst of events gives one notification. New folders are watched too.
void MusicLibrary::watch(int inotifyFd, int wakeFd, std::map<int, std::string> folders) {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        // The array is built anew each round so that revents starts at 0. When a signal interrupts
        // poll, both tests below then fail and the loop simply waits again.
        pollfd fds[2] = { { inotifyFd, POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        bool changed = false;
        ssize_t n;
        while ((n = read(inotifyFd, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                // Every event counts, also a queue overflow, whose descriptor of -1 is not in the
                // map.
                changed = true;
                auto folder = folders.find(event->wd);
                // The whole new tree is walked, not just its top, because a folder that is moved
                // in or filled quickly may already have subfolders that sent no event of their
                // own.
                if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0 && folder != folders.end())
                    watchTree(inotifyFd, foundation::files::join(folder->second, event->name), folders);
                // Events vary in length: a 16-byte header is followed by len bytes of name with
                // padding. The name "a.mp3" is padded to 16 bytes, so the next event starts 32
                // bytes on.
                p += sizeof(inotify_event) + event->len;
            }
        }
        // Posted once after the queue is drained. The lambda captures nothing, so it may run after
        // the library object is gone.
        if (changed)
            foundation::dispatch::asyncMain([] {
                foundation::NotificationCenter::defaultCenter().post(foundation::Notification { kMusicLibraryDidChangeNotification, nullptr, {} });
            });
    }
    close(inotifyFd);
}

}  // namespace sys
