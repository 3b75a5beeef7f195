// The music library over generated audio: titles, order, playability, change notifications.
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/Files.hpp"
#include "foundation/NotificationCenter.hpp"
#include "media/MNTMusicLibrarySongs.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTSound.hpp"
#include "support/TestSupport.hpp"

namespace {

// The extension in path picks the container and codec, so this one helper makes both the mp3 and
// the m4a. The title exists only as metadata and can differ from the file name. The result is true
// only when ffmpeg exits with 0.
bool makeTaggedAudio(const std::string& path, const std::string& title) {
    return testsupport::run({ "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=330:duration=0.5",
                              "-metadata", "title=" + title, path }) == 0;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct MusicLibraryTest : testing::Test {
    testsupport::TempDir dir;
    std::string folder() const { return dir.file("Music"); }
    // The tagged files carry titles that disagree with their names: zzz.mp3 is "Anthem", so it
    // sorts first by title though last by name. The library is installed after every file is
    // written, so its first look at the folder finds the full set.
    void SetUp() override {
        ASSERT_TRUE(foundation::files::createDirectory(folder() + "/Album/Disc 1").ok());
        ASSERT_TRUE(makeTaggedAudio(folder() + "/Album/zzz.mp3", "Anthem"));
        ASSERT_TRUE(makeTaggedAudio(folder() + "/Album/Disc 1/track01.m4a", "Ballad"));
        ASSERT_TRUE(testsupport::makeAudio(folder() + "/Cello.WAV", 0.5));
        ASSERT_TRUE(testsupport::makeAudio(folder() + "/Album/Disc 1/drums.mp3", 0.5));
        writeText(folder() + "/Broken.mp3", "this is no audio at all");
        writeText(folder() + "/notes.txt", "not listed");
        ASSERT_TRUE(testsupport::makeImage(folder() + "/cover.png", 8, 8, "red"));
        mntSetMusicLibraryForTesting(std::make_shared<sys::MusicLibrary>(folder()));
    }
    // Runs before the dir member is destroyed, so the library is replaced while its folder still
    // exists.
    void TearDown() override { mntSetMusicLibraryForTesting(nullptr); }
};

TEST_F(MusicLibraryTest, SongsAreTitledSortedAndMarkedWhenUnplayable) {
    std::vector<std::shared_ptr<MNTiTunesMusic>> songs;
    bool done = false;
    // The block writes to locals by reference, so the wait below has to end before they are read.
    MNTContentManager::getiTunesMusicWithCompletionBlock([&](auto list) {
        EXPECT_TRUE(foundation::dispatch::isMainThread());
        songs = list;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor(done, 20));
    struct Expected {
        std::string title;
        std::string path;  // empty: no asset address
    };
    // Cello and drums are expected under their file names without the extension. The capital .WAV
    // is listed too, while notes.txt and cover.png are not.
    std::vector<Expected> expected {
        { "Anthem", folder() + "/Album/zzz.mp3" },
        { "Ballad", folder() + "/Album/Disc 1/track01.m4a" },
        { "Broken", "" },
        { "Cello", folder() + "/Cello.WAV" },
        { "drums", folder() + "/Album/Disc 1/drums.mp3" },
    };
    ASSERT_EQ(songs.size(), expected.size());
    for (size_t i = 0; i < songs.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(songs[i]->name(), expected[i].title);
        EXPECT_EQ(songs[i]->assetURL(), expected[i].path);
        // Only Broken has an empty path, so it alone must report a DRM status of true.
        EXPECT_EQ(songs[i]->drmStatus(), expected[i].path.empty());
        EXPECT_FALSE(songs[i]->isCloudItem());
        EXPECT_EQ(songs[i]->fileName(), "");
        EXPECT_EQ(songs[i]->order(), 0);
    }
}

TEST_F(MusicLibraryTest, AddingAFileRaisesTheChangeNotification) {
    auto library = mntMusicLibrary();
    const double before = library->lastModifiedDate();
    EXPECT_GT(before, 0);
    int changes = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(sys::kMusicLibraryDidChangeNotification,
                                                                             [&](const foundation::Notification&) { ++changes; });
    library->beginGeneratingLibraryChangeNotifications();
    ASSERT_TRUE(testsupport::makeAudio(folder() + "/Album/Disc 1/new.wav", 0.3));
    EXPECT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return changes > 0; }, 10));
    // An equal date passes as well; only a date that goes backwards fails.
    EXPECT_GE(library->lastModifiedDate(), before);

    library->endGeneratingLibraryChangeNotifications();
    // The observer stays registered, so a count of zero shows that the library itself went quiet.
    // The predicate below never holds, which keeps the main loop running for the full half second
    // and gives a late notification time to arrive.
    changes = 0;
    ASSERT_TRUE(testsupport::makeAudio(folder() + "/later.wav", 0.3));
    foundation::dispatch::runMainLoopUntil([] { return false; }, 0.5);
    EXPECT_EQ(changes, 0);
}

}  // namespace
