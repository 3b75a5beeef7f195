// The editor's clip operations on generated media with the real engine: per-kind limits and
// timeline drops, sound, music and voice adds, duplicates and trim replacement.
#include <gtest/gtest.h>

#include <regex>

#include "app/MNTEditorLaunch.hpp"
#include "app/MNTVideoProjectEditViewController.hpp"
#include "av/MediaFixtures.hpp"
#include "editor/MNTScrubberClipIconView.hpp"
#include "engine/MNTEngine.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "media/MNTAddSoundEffectViewController.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTSound.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/MNTVoiceClip.hpp"
#include "support/TestSupport.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/UiFixture.hpp"

using foundation::Time;
using foundation::TimeRange;
namespace dispatch = foundation::dispatch;

namespace {

// Times are counted in 1/600 s, so the values used here are whole units: 1.2 s is 720 and 2.5 s is
// 1500. That is why start times can be compared with EXPECT_EQ, while lengths measured from
// encoded media need EXPECT_NEAR.
Time sec(double s) { return Time::makeWithSeconds(s, 600); }

// A clip of the kind covering [start, start + length), without media (enough for the counts).
std::shared_ptr<MNTClip> clipOfType(int32_t type, double start, double length) {
    std::shared_ptr<MNTClip> clip;
    switch (type) {
    case MNTClipTypeVideoEffect: clip = std::make_shared<MNTVideoEffectClip>(); break;
    case MNTClipTypeSound: clip = std::make_shared<MNTSoundClip>(); break;
    case MNTClipTypeMusic: clip = std::make_shared<MNTMusicClip>(); break;
    case MNTClipTypeVoice: clip = std::make_shared<MNTVoiceClip>(); break;
    case MNTClipTypeText: clip = std::make_shared<MNTTextClip>(); break;
    case MNTClipTypeImage: clip = std::make_shared<MNTImageClip>(); break;
    // Kinds outside the list give no clip, so callers have to pass one of the six kinds above;
    // they use the result without a null check.
    default: return nullptr;
    }
    // A clip with media takes its length from the trimmed part of that media, the others store a
    // duration of their own. Both branches leave the clip covering the same length.
    if (auto media = std::dynamic_pointer_cast<MNTAssetClip>(clip))
        media->setTrimTimeRange(TimeRange::make(Time::zero(), sec(length)));
    else
        clip->setDuration(sec(length));
    clip->setStartTime(sec(start));
    return clip;
}

// Appends the clip straight to the project's list for its kind. Unlike add(), it does not go
// through addClip and has no completion to wait for, so it suits clips without media that only
// need to be counted.
void placeInProject(MNTVideoProject& project, const std::shared_ptr<MNTClip>& clip) {
    // The list comes in by value: the lambda extends its own copy and hands the whole list back
    // through the setter. The element type is taken from the list, and the unchecked static cast
    // holds because the switch below picks the list by the clip's type.
    auto cast = [&](auto list, auto setter) {
        using T = typename decltype(list)::value_type::element_type;
        list.push_back(std::static_pointer_cast<T>(clip));
        (project.*setter)(list);
    };
    switch (clip->type()) {
    case MNTClipTypeVideoEffect: cast(project.videoFXclips(), &MNTVideoProject::setVideoFXclips); break;
    case MNTClipTypeSound: cast(project.soundFXClips(), &MNTVideoProject::setSoundFXClips); break;
    case MNTClipTypeMusic: cast(project.musicClips(), &MNTVideoProject::setMusicClips); break;
    case MNTClipTypeVoice: cast(project.voiceClips(), &MNTVideoProject::setVoiceClips); break;
    case MNTClipTypeText: cast(project.textClips(), &MNTVideoProject::setTextClips); break;
    case MNTClipTypeImage: cast(project.imageClips(), &MNTVideoProject::setImageClips); break;
    default: break;
    }
}

// The media folder serves both as the place for generated files and as the built-in sound folder,
// so a sound named "boom" with extension "m4a" is found as media's boom.m4a. As a member it
// outlasts TearDown, and with it the wait for pending saves.
struct EditorClipsTest : uitest::HeadlessTest {
    testsupport::TempDir media;
    std::shared_ptr<MNTVideoProjectEditViewController> editor;

    void SetUp() override {
        HeadlessTest::SetUp();
        MNTInstallEngine();
        ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
        window->setSafeAreaInsets({ 47, 0, 34, 0 });
        MNTAddSoundEffectViewController::setSoundFolderForTesting(media.path());
    }
    void TearDown() override {
        // The sound folder override belongs to the class, not to this test, so it is cleared here
        // or it would carry over into later tests.
        MNTAddSoundEffectViewController::setSoundFolderForTesting(std::nullopt);
        ui::ProgressOverlay::dismiss();
        editor.reset();
        HeadlessTest::TearDown();
        // Pending saves are waited for before the shared manager lets go of its project.
        MNTVideoProjectHandler::waitUntilSavesFinish(30);
        MNTVideoProjectHandler::sharedManager().setVideoProject(nullptr);
    }
    // The helpers that return a value use EXPECT, because gtest's ASSERT macros return without a
    // value and compile only in void functions.
    std::string movie(const std::string& name, double seconds) {
        std::string path = media.file(name);
        EXPECT_TRUE(fixtures::makeNumberedMovie(path, 30, seconds));
        return path;
    }
    std::string sound(const std::string& name, double seconds) {
        std::string path = media.file(name);
        EXPECT_TRUE(testsupport::makeAudio(path, seconds));
        return path;
    }
    std::shared_ptr<MNTVideoProject> project(const std::vector<std::string>& files) {
        MNTEditorLaunchOptions options;
        options.newProjectRatio = "16:9";
        options.addFiles = files;
        auto opened = MNTEditorLaunch::openProject(options, { 390, 844 });
        EXPECT_TRUE(opened.ok());
        EXPECT_TRUE(opened->addErrors.empty());
        // Opening may still be writing the project, so the wait lets a test that reloads it start
        // from a finished save.
        MNTVideoProjectHandler::waitUntilSavesFinish(30);
        return opened->project;
    }
    void show(const std::shared_ptr<MNTVideoProject>& p) {
        editor = MNTVideoProjectEditViewController::initWithVideoProject(p);
        window->setRootViewController(editor);
        sim->advance(0.3);
        // The player view may not exist yet, so it is tested before it is asked for its observer.
        // Tests touch the player and the timeline only after this point.
        ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return editor->videoPlayerView() && editor->videoPlayerView()->hasTimeObserver(); }, 20));
    }
    // Makes the asynchronous addClip look synchronous: the completion stores its result in locals
    // captured by reference, and the main loop runs until it has been called.
    void add(const std::shared_ptr<MNTVideoProject>& p, const std::shared_ptr<MNTClip>& clip, int32_t op) {
        bool done = false;
        std::optional<foundation::Error> error;
        p->addClip(clip, op, [&](const std::optional<foundation::Error>& e) {
            error = e;
            done = true;
        });
        ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return done; }, 30));
        ASSERT_FALSE(error) << error->message;
    }
    // Runs until the editor's flow has put the overlay away (or replaced it by an error).
    bool settle() {
        // Each poll moves simulated time on by 0.02, so animations and timers progress while real
        // work runs on the main loop. An error overlay also ends the wait and gives true, so
        // callers check isShowingError() themselves. A hidden overlay ends it on the first poll.
        bool ok = dispatch::runMainLoopUntil([&] {
            sim->advance(0.02);
            return !ui::ProgressOverlay::isVisible() || ui::ProgressOverlay::isShowingError();
        }, 60);
        MNTVideoProjectHandler::waitUntilSavesFinish(30);
        return ok;
    }
    std::shared_ptr<MNTVideoProject> reloaded(const std::shared_ptr<MNTVideoProject>& p) {
        // Loads the project again by its ID, so checks on the result cover what was saved and not
        // just the objects in memory.
        return MNTVideoProjectHandler::loadVideoProjectWithProjectID(p->projectID());
    }
};

}  // namespace

TEST_F(EditorClipsTest, LimitsCountTheClipsOverlappingARangeOfOneKind) {
    struct Case {
        const char* name;
        int32_t type;
        int existing;         // clips of the kind on [5, 8)
        int moved;            // index of the existing clip being moved, -1 for a new one
        double start, end;    // the range asked for
        bool allowed;
    };
    // Ranges are half open and a partial overlap counts. With two effects on [5, 8), asking for
    // [6, 7) is refused, but [8, 9) only touches their end and is allowed. Music asked for on [4,
    // 5.5) meets the three existing clips from 5 on and is refused. The 19 and 20 text rows pin
    // the limit from both sides.
    const Case cases[] = {
        { "a third effect inside two", MNTClipTypeVideoEffect, 2, -1, 6, 7, false },
        { "an effect that only touches them", MNTClipTypeVideoEffect, 2, -1, 8, 9, true },
        { "a sixth sound effect", MNTClipTypeSound, 5, -1, 6, 7, false },
        { "one of five sounds moved inside their range", MNTClipTypeSound, 5, 2, 5.5, 6.5, true },
        { "a fourth music", MNTClipTypeMusic, 3, -1, 4, 5.5, false },
        { "a 21st text box", MNTClipTypeText, 20, -1, 7, 9, false },
        { "a 20th text box", MNTClipTypeText, 19, -1, 7, 9, true },
        { "a sixth image", MNTClipTypeImage, 5, -1, 5, 6, false },
        { "a fourth voice-over", MNTClipTypeVoice, 3, -1, 5, 6, false },
        { "a voice-over before them", MNTClipTypeVoice, 3, -1, 1, 5, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each row keeps the clips of one case out of the next count.
        auto p = MNTVideoProject::initWithVideoID("limits", nullptr);
        std::vector<std::shared_ptr<MNTClip>> placed;
        for (int i = 0; i < c.existing; ++i) {
            placed.push_back(clipOfType(c.type, 5, 3));
            placeInProject(*p, placed.back());
        }
        MNTVideoProjectEditViewController screen(p);
        // The moved clip is passed in so that it can be left out of the count. In the row with
        // five sounds, moving number 2 leaves four others in the range, which is below the limit
        // of five.
        auto moved = c.moved >= 0 ? placed[c.moved] : nullptr;
        EXPECT_EQ(screen.checkIfAllowedToAddNewClip(moved, c.type, TimeRange::fromTimeToTime(sec(c.start), sec(c.end))), c.allowed);
    }
    // Filters, main-track clips and transitions are never placed this way.
    MNTVideoProjectEditViewController empty(MNTVideoProject::initWithVideoID("none", nullptr));
    // The project is empty, so no range can be full: the refusal comes from the kind alone.
    for (int32_t type : { 0, 1, 7 })
        EXPECT_FALSE(empty.checkIfAllowedToAddNewClip(nullptr, type, TimeRange::fromTimeToTime(sec(0), sec(1)))) << type;
    EXPECT_EQ(MNTVideoProjectEditViewController::clipLimitRefusalText(MNTClipTypeText),
              "You Can't Have More Than 20 Text Boxes At The Same Time Range");
    EXPECT_EQ(MNTVideoProjectEditViewController::clipLimitRefusalText(MNTClipTypeTransition), "");
}

TEST_F(EditorClipsTest, DraggedSoundIconsFollowTheLimitAndADropIsSavedAndRebuilt) {
    auto p = project({ movie("a.mov", 8) });
    sound("boom.m4a", 1.5);
    show(p);
    auto boom = std::make_shared<MNTSoundEffect>();
    boom->setName("Boom");
    boom->setFileName("boom");
    boom->setFileExtension("m4a");
    boom->setProductID("pack1");
    // Each sound lasts 1.5 s. The first five cover [1, 2.5) to [1.8, 3.3) and all play together
    // from 1.8 to 2.5, which exactly reaches the limit. The sixth covers [5, 6.5), clear of them.
    for (double at : { 1.0, 1.2, 1.4, 1.6, 1.8, 5.0 }) {
        editor->addSoundAtTime(sec(at), boom);
        ASSERT_TRUE(settle());
        ASSERT_FALSE(ui::ProgressOverlay::isShowingError()) << ui::ProgressOverlay::status();
    }
    auto sounds = p->soundFXClips();
    ASSERT_EQ(sounds.size(), 6u);
    // The last add: volume 1, a copy in the project, its icon selected and its panel open.
    auto last = sounds.back();
    EXPECT_EQ(last->volume(), 1);
    EXPECT_EQ(last->name(), "Boom");
    EXPECT_NE(last->assetURLString(), media.file("boom.m4a"));
    EXPECT_TRUE(foundation::files::isRegularFile(last->assetURLString()));
    // The built-in file is still there after six adds: adding copies it into the project and does
    // not move it.
    EXPECT_TRUE(foundation::files::isRegularFile(media.file("boom.m4a")));
    sim->advance(1);
    EXPECT_EQ(editor->mainMenuView()->activeSubMenuTag(), 14);
    auto icon = editor->videoScrubberView()->getClipIconViewWithClip(last);
    ASSERT_TRUE(icon);
    ASSERT_EQ(reloaded(p)->soundFXClips().size(), 6u);

    auto* timeline = editor->videoScrubberView();
    // Over [1.5, 3) five sounds already play: the icon dims there and not past them.
    editor->videoScrubberViewIconWithClipDraggedToTime(*timeline, last, sec(1.5));
    EXPECT_EQ(icon->alpha(), 0.5);
    editor->videoScrubberViewIconWithClipDraggedToTime(*timeline, last, sec(6));
    EXPECT_EQ(icon->alpha(), 1);

    // A refused drop: the start stays, the icon goes back, the text names the limit.
    editor->videoScrubberViewIconWithClipDragEndedAtTime(*timeline, last, sec(1.5));
    // The start is still 5 after two drag updates and a refused drop, so dragging alone does not
    // change the clip.
    EXPECT_EQ(last->startTime(), sec(5));
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(ui::ProgressOverlay::status(), "You Can't Have More Than 5 Sound Effects Playing At The Same Time");
    sim->advance(0.5);
    EXPECT_EQ(icon->alpha(), 1);
    // The error has to be dismissed before the next drop, since settle() takes a visible error as
    // the end of the flow and would return at once.
    ui::ProgressOverlay::dismiss();

    // An allowed drop is saved and the player gets the new build.
    auto before = p->composition();
    editor->videoScrubberViewIconWithClipDragEndedAtTime(*timeline, last, sec(6));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(last->startTime(), sec(6));
    EXPECT_NE(p->composition(), before);
    EXPECT_EQ(editor->videoPlayerView()->asset(), std::static_pointer_cast<av::Asset>(p->composition()));
    EXPECT_EQ(editor->videoPlayerView()->audioMix(), p->audioMix());
    // Moving a clip keeps its place in the list, so the sixth sound is still the last one after
    // loading.
    EXPECT_EQ(reloaded(p)->soundFXClips().back()->startTime(), sec(6));

    // A sound of the full range moved within it does not count against itself.
    editor->videoScrubberViewIconWithClipDragEndedAtTime(*timeline, sounds[0], sec(1.1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(sounds[0]->startTime(), sec(1.1));
}

TEST_F(EditorClipsTest, TextAndImageDropsAreSavedAndAnEffectPastTheEndKeepsItsLength) {
    auto p = project({ movie("a.mov", 4) });
    auto text = std::static_pointer_cast<MNTTextClip>(clipOfType(MNTClipTypeText, 1, 2));
    text->setText("Hello");
    add(p, text, MNTAddClipOperationInsertAfter);
    show(p);
    // A text drop shows no overlay, so the test waits for the save directly instead of calling
    // settle(). The text then runs from 2.5 to 4.5, past the end of the 4 s movie, and is still
    // accepted.
    editor->videoScrubberViewIconWithClipDragEndedAtTime(*editor->videoScrubberView(), text, sec(2.5));
    MNTVideoProjectHandler::waitUntilSavesFinish(30);
    sim->advance(0.1);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    ASSERT_EQ(reloaded(p)->textClips().size(), 1u);
    EXPECT_EQ(reloaded(p)->textClips()[0]->startTime(), sec(2.5));

    // No video clip lies under 10 s: the effect is measured by its own 3 s, and two effects on
    // [9, 12) leave no room there.
    for (int i = 0; i < 2; ++i)
        placeInProject(*p, clipOfType(MNTClipTypeVideoEffect, 9, 3));
    // This effect is not put in the project, so only the two placed above are counted against it.
    auto fx = clipOfType(MNTClipTypeVideoEffect, 0, 3);
    EXPECT_EQ(editor->timeRangeOfClipMovedToTime(fx, sec(10)).duration, sec(3));
    // Moved to 10 it would cover [10, 13) and meet both effects on [9, 12), which is the limit for
    // the kind. Moved to 5 it ends at 8, before they start.
    EXPECT_FALSE(editor->checkIfAllowedToAddNewClip(fx, 2, editor->timeRangeOfClipMovedToTime(fx, sec(10))));
    EXPECT_TRUE(editor->checkIfAllowedToAddNewClip(fx, 2, editor->timeRangeOfClipMovedToTime(fx, sec(5))));
}

TEST_F(EditorClipsTest, MusicFromAPackOrTheLibraryAndFailedAdds) {
    auto p = project({ movie("a.mov", 6) });
    sound("song.m4a", 2);
    std::string librarySong = sound("library.m4a", 2);
    show(p);

    auto pack = std::make_shared<MNTBundleMusic>();
    pack->setName("Song");
    pack->setFileName("song");
    pack->setFileExtension("m4a");
    pack->setProductID("music1");
    editor->addMusicAtTime(sec(3), pack);
    ASSERT_TRUE(settle());
    ASSERT_FALSE(ui::ProgressOverlay::isShowingError()) << ui::ProgressOverlay::status();
    ASSERT_EQ(p->musicClips().size(), 1u);
    auto music = p->musicClips()[0];
    EXPECT_EQ(music->startTime(), sec(3));
    EXPECT_EQ(music->volume(), 1);
    EXPECT_TRUE(music->fadeIn());
    EXPECT_TRUE(music->fadeOut());
    // The source type tells the origins apart: 1 for music from a pack, 2 for the library song
    // below.
    EXPECT_EQ(music->musicClipSourceType(), 1);
    EXPECT_EQ(music->productID(), "music1");
    EXPECT_NE(music->assetURLString(), media.file("song.m4a"));
    EXPECT_TRUE(foundation::files::isRegularFile(music->assetURLString()));
    EXPECT_TRUE(foundation::files::isRegularFile(media.file("song.m4a")));
    sim->advance(1);
    EXPECT_EQ(editor->mainMenuView()->activeSubMenuTag(), 15);
    EXPECT_EQ(reloaded(p)->musicClips().size(), 1u);

    auto song = std::make_shared<MNTiTunesMusic>();
    song->setName("Library song");
    song->setAssetURL(librarySong);
    editor->addMusicAtTime(sec(0.5), song);
    ASSERT_TRUE(settle());
    ASSERT_FALSE(ui::ProgressOverlay::isShowingError()) << ui::ProgressOverlay::status();
    ASSERT_EQ(p->musicClips().size(), 2u);
    // New music goes to the end of the list whatever its start: this song starts at 0.5 but comes
    // after the one at 3.
    auto imported = p->musicClips()[1];
    // The test sets no product ID on the library song, so this value is filled in by the add
    // itself.
    EXPECT_EQ(imported->productID(), "iTunes");
    EXPECT_EQ(imported->musicClipSourceType(), 2);
    EXPECT_TRUE(foundation::files::isRegularFile(imported->assetURLString()));
    EXPECT_TRUE(foundation::files::isRegularFile(librarySong));
    // The written M4A moved into the project: nothing is left in the temporary folder.
    if (auto names = foundation::files::listDirectory(MNTConstants::getApplicationTempDirectory()); names.ok())
        for (auto& name : names.value())
            EXPECT_EQ(name.find("music-"), std::string::npos) << name;

    // Failed adds: the error shows, nothing is placed or saved.
    struct Failure {
        const char* name;
        std::function<void()> start;
        std::string expected;
    };
    auto missingSound = std::make_shared<MNTSoundEffect>();
    missingSound->setFileName("missing");
    missingSound->setFileExtension("m4a");
    auto missingSong = std::make_shared<MNTiTunesMusic>();
    missingSong->setAssetURL(media.file("gone.m4a"));
    auto missingPack = std::make_shared<MNTBundleMusic>();
    missingPack->setFileName("gone");
    missingPack->setFileExtension("mp3");
    auto missingVoice = std::make_shared<MNTVoice>();
    missingVoice->setAssetURL("file://" + media.file("voice.m4a"));
    const Failure failures[] = {
        { "a sound effect without its file", [&] { editor->addSoundAtTime(sec(1), missingSound); }, "" },
        { "a library song that cannot be written", [&] { editor->addMusicAtTime(sec(1), missingSong); }, "Music couldn't be imported\n\n" },
        { "pack music without its file", [&] { editor->addMusicAtTime(sec(1), missingPack); }, "" },
        { "a voice-over without its recording", [&] { editor->addVoiceAtTime(sec(1), missingVoice); }, "" },
    };
    // Counted before the failures, so that each row can show that a failed add leaves no icon on
    // the timeline.
    const size_t icons = editor->videoScrubberView()->stripIconViews().size();
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        // Clears the error of the row before. Otherwise settle() would see it and return before
        // this row's add had finished.
        ui::ProgressOverlay::dismiss();
        f.start();
        ASSERT_TRUE(settle());
        EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
        // rfind with position 0 tests whether the status starts with the expected text, so details
        // may follow it. An empty expected text matches any status, and those rows only require
        // that an error shows.
        EXPECT_EQ(ui::ProgressOverlay::status().rfind(f.expected, 0), 0u) << ui::ProgressOverlay::status();
        EXPECT_EQ(p->musicClips().size(), 2u);
        EXPECT_TRUE(p->soundFXClips().empty());
        EXPECT_TRUE(p->voiceClips().empty());
        EXPECT_EQ(editor->videoScrubberView()->stripIconViews().size(), icons);
        EXPECT_EQ(reloaded(p)->musicClips().size(), 2u);
    }
    ui::ProgressOverlay::dismiss();

    // A recording is moved into the project.
    std::string recording = sound("voice.m4a", 1);
    auto voice = std::make_shared<MNTVoice>();
    voice->setName("Voice");
    voice->setAssetURL("file://" + recording);
    editor->addVoiceAtTime(sec(2), voice);
    ASSERT_TRUE(settle());
    ASSERT_EQ(p->voiceClips().size(), 1u);
    EXPECT_EQ(p->voiceClips()[0]->volume(), 1);
    // Unlike the sounds and songs, whose source files stay, the recording is gone from its old
    // place once it has been added.
    EXPECT_FALSE(foundation::files::exists(recording));
    EXPECT_TRUE(foundation::files::isRegularFile(p->voiceClips()[0]->assetURLString()));
}

TEST_F(EditorClipsTest, BuiltInSoundLengthsNeedATrackOfTheKind) {
    sound("tone.m4a", 1.5);
    movie("silent.mov", 1);
    // The last argument leaves out the sound track. The file exists and can be opened, so the
    // empty result below comes from the missing audio track and not from a missing file.
    ASSERT_TRUE(fixtures::makeNumberedMovie(media.file("mute.mov"), 30, 1, false));
    auto tone = MNTVideoProjectEditViewController::getAssetDurationOfTrackWithType(av::MediaType::Audio, "tone", "m4a");
    ASSERT_TRUE(tone);
    EXPECT_NEAR(tone->seconds(), 1.5, 0.05);
    EXPECT_FALSE(MNTVideoProjectEditViewController::getAssetDurationOfTrackWithType(av::MediaType::Audio, "mute", "mov"));
    EXPECT_FALSE(MNTVideoProjectEditViewController::getAssetDurationOfTrackWithType(av::MediaType::Audio, "absent", "m4a"));
    // The parent step leads out of the sound folder, so tone.m4a inside it is not found under this
    // name.
    EXPECT_FALSE(MNTVideoProjectEditViewController::getAssetDurationOfTrackWithType(av::MediaType::Audio, "../tone", "m4a"));
}

// The movies last 2, 4 and 2 s, so b covers [2, 6). Its copy goes in at 6 and lasts 4 s: the text
// at 7 moves to 11, the text at 1 stays, and the project grows from 8 to 12 s.
TEST_F(EditorClipsTest, ADuplicateSitsBehindItsClipAndLaterClipsMoveOn) {
    auto p = project({ movie("a.mov", 2), movie("b.mov", 4), movie("c.mov", 2) });
    auto early = std::static_pointer_cast<MNTTextClip>(clipOfType(MNTClipTypeText, 1, 1));
    auto late = std::static_pointer_cast<MNTTextClip>(clipOfType(MNTClipTypeText, 7, 1));
    add(p, early, MNTAddClipOperationInsertAfter);
    add(p, late, MNTAddClipOperationInsertAfter);
    show(p);
    auto original = p->videoClips()[1];
    ASSERT_EQ(original->startTime(), sec(2));
    bool done = false;
    std::optional<foundation::Error> error;
    editor->duplicateAsset(original, [&](const std::optional<foundation::Error>& e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return done; }, 30));
    ASSERT_FALSE(error) << error->message;
    auto clips = p->videoClips();
    ASSERT_EQ(clips.size(), 4u);
    auto copy = clips[2];
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->startTime(), sec(6));
    EXPECT_NEAR(copy->duration().seconds(), 4, 0.05);
    // The copy's ID is ten letters or digits, a hyphen and at least one more character.
    EXPECT_TRUE(std::regex_match(copy->clipID(), std::regex("^[A-Za-z0-9]{10}-.+$"))) << copy->clipID();
    EXPECT_NE(copy->clipID(), original->clipID());
    // The copy has a media file of its own, so the two clips do not depend on one file.
    EXPECT_NE(copy->assetURLString(), original->assetURLString());
    EXPECT_TRUE(foundation::files::isRegularFile(original->assetURLString()));
    EXPECT_TRUE(copy->thumbnailImage());
    EXPECT_EQ(early->startTime(), sec(1));
    EXPECT_EQ(late->startTime(), sec(11));
    EXPECT_NEAR(p->duration().seconds(), 12, 0.05);
}

// Movie b covers [10, 16), and keeping its seconds 2 to 6 cuts [10, 12) from the project. The text
// at 11 lies in that range and goes, the text at 14 moves to 12, the one at 5 stays, and the
// project shrinks from 16 to 14 s.
TEST_F(EditorClipsTest, ATrimReplacesTheClipAndClosesTheCutOffRange) {
    auto p = project({ movie("a.mov", 10), movie("b.mov", 6) });
    auto onCut = std::static_pointer_cast<MNTTextClip>(clipOfType(MNTClipTypeText, 11, 1));
    onCut->setText("gone");
    auto later = std::static_pointer_cast<MNTTextClip>(clipOfType(MNTClipTypeText, 14, 1));
    later->setText("stays");
    auto before = std::static_pointer_cast<MNTTextClip>(clipOfType(MNTClipTypeText, 5, 1));
    before->setText("before");
    for (auto& t : { onCut, later, before })
        add(p, t, MNTAddClipOperationInsertAfter);
    show(p);
    // The text has its view before the trim, which gives the later check that the view is gone its
    // meaning.
    ASSERT_TRUE(editor->videoPlayerElementsView()->getElementViewWithClipID(onCut->clipID()));
    auto old = p->videoClips()[1];
    ASSERT_EQ(old->startTime(), sec(10));
    // The path is stored now because the trim replaces the clip, and the test then checks that
    // this file was deleted.
    const std::string oldFile = old->assetURLString();

    // The trim is asked for from the clip's options; the menu comes back to its main row.
    editor->showOptionsMenuForVideoClip(old);
    sim->advance(1);
    ASSERT_EQ(editor->mainMenuView()->activeSubMenuTag(), 10);
    // settle() takes a hidden overlay as finished, so the overlay is put up before the trim
    // starts.
    ui::ProgressOverlay::show();
    // The two times are counted from the start of the clip, not of the project, and bound the part
    // that is kept: 6 - 2 gives the new length of 4 s.
    editor->trimVideoClip(old, sec(2), sec(6));
    ASSERT_TRUE(settle());
    ASSERT_FALSE(ui::ProgressOverlay::isShowingError()) << ui::ProgressOverlay::status();
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());

    auto clips = p->videoClips();
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_NE(clips[1], old);
    EXPECT_EQ(clips[1]->startTime(), sec(10));
    EXPECT_NEAR(clips[1]->duration().seconds(), 4, 0.05);
    EXPECT_FALSE(foundation::files::exists(oldFile));
    EXPECT_TRUE(foundation::files::isRegularFile(clips[1]->assetURLString()));
    auto texts = p->textClips();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(before->startTime(), sec(5));
    EXPECT_EQ(later->startTime(), sec(12));
    sim->advance(0.1);
    EXPECT_FALSE(editor->videoPlayerElementsView()->getElementViewWithClipID(onCut->clipID()));
    EXPECT_TRUE(editor->videoPlayerElementsView()->getElementViewWithClipID(later->clipID()));
    // Saved, and the player shows the new build at the new clip's start.
    auto stored = reloaded(p);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->videoClips().size(), 2u);
    EXPECT_EQ(stored->textClips().size(), 2u);
    EXPECT_EQ(editor->videoPlayerView()->asset(), std::static_pointer_cast<av::Asset>(p->composition()));
    EXPECT_NEAR(editor->videoPlayerView()->totalVideoLength().seconds(), 14, 0.05);
    sim->advance(1);
    EXPECT_EQ(editor->mainMenuView()->activeSubMenuTag(), 100);
}

TEST_F(EditorClipsTest, AFailedTrimShowsItsErrorAndTheOverlayGoesWhenTheEditorWentAway) {
    auto p = project({ movie("a.mov", 3) });
    show(p);
    auto clip = p->videoClips()[0];
    // A clip whose media is gone cannot be trimmed: its error shows and nothing changes.
    auto orphan = std::make_shared<MNTVideoClip>(media.file("nothing.mov"), p->projectID());
    ui::ProgressOverlay::show();
    editor->trimVideoClip(orphan, sec(0), sec(1));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(p->videoClips().size(), 1u);
    EXPECT_EQ(p->videoClips()[0], clip);
    ui::ProgressOverlay::dismiss();

    // The editor goes while the movie is written: the chain stops and the overlay goes with it.
    ui::ProgressOverlay::show();
    editor->trimVideoClip(clip, sec(1), sec(3));
    // The window and the fixture each hold the editor, so both references are dropped. This
    // happens before the main loop runs again, while the trim is still under way.
    window->setRootViewController(nullptr);
    editor.reset();
    // settle() would also accept an error overlay. Here the overlay has to be hidden altogether,
    // so the test polls for that itself.
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] {
        sim->advance(0.02);
        return !ui::ProgressOverlay::isVisible();
    }, 30));
    // The project still has its one clip: the interrupted trim has neither removed it nor added a
    // second.
    EXPECT_EQ(p->videoClips().size(), 1u);
}
