#pragma once
// The user's music library: the audio files of the music folder (setting "library.musicFolder",
// else the XDG music folder, as `xdg-user-dir MUSIC` names it), scanned recursively. Titles come
// from the files' tags, else the file name without its extension. A change inside the folder
// posts kMusicLibraryDidChangeNotification on the main queue while observing is on (inotify).
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sys {

inline constexpr const char* kMusicLibraryDidChangeNotification = "MPMediaLibraryDidChangeNotification";

struct MusicLibraryItem {
    std::string title;
    std::string path;
    bool playable { false };  // an audio stream that can be decoded
};

class MusicLibrary {
public:
    static std::shared_ptr<MusicLibrary> shared();
    // The XDG music folder: XDG_MUSIC_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Music.
    static std::string defaultMusicFolder();

    explicit MusicLibrary(std::string folder);
    ~MusicLibrary();
    MusicLibrary(const MusicLibrary&) = delete;
    MusicLibrary& operator=(const MusicLibrary&) = delete;

    const std::string& folder() const { return m_folder; }
    // mp3, m4a, aac, wav, flac, ogg and opus files (any letter case), sorted by title, then
    // path. Blocking: run it off the main thread.
    std::vector<MusicLibraryItem> scan() const;
    // The newest modification time in the folder tree (seconds since 1970); 0 without a folder.
    double lastModifiedDate() const;

    void beginGeneratingLibraryChangeNotifications();
    void endGeneratingLibraryChangeNotifications();

private:
    void watch(int inotifyFd, int wakeFd, std::map<int, std::string> folders);

    std::string m_folder;
    std::mutex m_mutex;
    std::thread m_watcher;
    int m_wakeFd { -1 };
};

}  // namespace sys
