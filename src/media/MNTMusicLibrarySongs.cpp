// The songs of the user's music library as catalogue items.
#include "media/MNTMusicLibrarySongs.hpp"

#include <mutex>

#include "foundation/Dispatch.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTSound.hpp"
#include "system/Tasks.hpp"

namespace {

// Guards gTestLibrary, which may be replaced while another thread asks for the library.
std::mutex gLibraryMutex;
std::shared_ptr<sys::MusicLibrary> gTestLibrary;

sys::TaskGroup& scanTasks() {
    static auto* tasks = new sys::TaskGroup();  // never destroyed: a scan may still end at exit
    return *tasks;
}

}  // namespace

std::shared_ptr<sys::MusicLibrary> mntMusicLibrary() {
    std::lock_guard lock(gLibraryMutex);
    return gTestLibrary ? gTestLibrary : sys::MusicLibrary::shared();
}

void mntSetMusicLibraryForTesting(std::shared_ptr<sys::MusicLibrary> library) {
    std::lock_guard lock(gLibraryMutex);
    gTestLibrary = std::move(library);
}

void MNTContentManager::getiTunesMusicWithCompletionBlock(std::function<void(std::vector<std::shared_ptr<MNTiTunesMusic>>)> completion) {
    // Taken before the task starts, so a scan finishes on the library it began with even if
    // another is installed meanwhile.
    auto library = mntMusicLibrary();
    scanTasks().spawn([library, completion](const sys::Cancellation&) {
        std::vector<std::shared_ptr<MNTiTunesMusic>> songs;
        for (const auto& item : library->scan()) {
            auto song = std::make_shared<MNTiTunesMusic>();
            song->setName(item.title);
            // An unplayable song stays in the list, but without an asset URL and with its DRM
            // status set, so callers must check before using the address.
            if (item.playable)
                song->setAssetURL(item.path);
            song->setIsCloudItem(false);  // every song is a file on this machine
            song->setDrmStatus(!item.playable);
            songs.push_back(std::move(song));
        }
        // The scan runs in a background task; the finished list reaches the main thread in one
        // piece, and is empty when no song was found.
        foundation::dispatch::asyncMain([completion, songs = std::move(songs)] { completion(songs); });
    });
}
