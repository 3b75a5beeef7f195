/*
 * Prepares projects whose media is present, missing, broken or stuck, and checks what is dropped,
 * what is repaired and what ends in an error. Each test creates a project through the handler,
 * puts files or bad bytes at the asset paths it expects, and runs the preparation through one
 * helper that waits for the completion. The engine is set up first and counts builds: one follows
 * a preparation that succeeds, and none follows one that fails. The timeout is shared by all
 * projects in the process, so the test that shortens it has to set it back.
 */
#include <gtest/gtest.h>

#include "foundation/Files.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "ProjectTestSupport.hpp"
#include "support/TestSupport.hpp"

using namespace projecttest;
using foundation::Error;
namespace files = foundation::files;

namespace {

// An empty error means success only once done is true; before that it just means that nothing was
// reported.
struct Prepared {
    bool done { false };
    std::optional<Error> error;
};

// The completion writes into a local variable, so the wait has to come before the return. The 30 s
// allowed here must stay longer than any preparation timeout a test counts on.
Prepared prepare(const std::shared_ptr<MNTVideoProject>& project) {
    Prepared result;
    project->prepareWithCompletionBlock([&](const std::optional<Error>& e) {
        result.error = e;
        result.done = true;
    });
    EXPECT_TRUE(testsupport::waitFor(result.done, 30));
    return result;
}

// Without a movie this gives a clip whose asset path leads to no file. The failed writes are
// reported with EXPECT because ASSERT cannot be used in a function that returns a value.
std::shared_ptr<MNTVideoClip> clipWithMovie(const std::shared_ptr<MNTVideoProject>& project, double start, bool writeMovie) {
    auto clip = videoClip(1, project->projectID(), start);
    if (writeMovie) {
        auto path = MNTConstants::getAssetPathWithProjectID(project->projectID(), *clip);
        testsupport::MovieOptions options;
        options.seconds = 1;
        EXPECT_TRUE(testsupport::makeMovie(*path, options));
    }
    return clip;
}

// Takes the project through the disk and back, which gives an object holding only what the archive
// keeps.
std::shared_ptr<MNTVideoProject> decodedCopy(const std::shared_ptr<MNTVideoProject>& project) {
    bool done = false;
    MNTVideoProjectHandler::saveVideoProject(project, [&](bool) { done = true; });
    EXPECT_TRUE(testsupport::waitFor(done, 10));
    return MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID());
}

}  // namespace

TEST(ProjectPreparation, EmptyProjectBuildsAtOnceAndGetsSilence) {
    RecordingEngine engine;
    auto created = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio(16, 9), { 390, 300 });
    auto project = decodedCopy(created);
    ASSERT_TRUE(project);
    // The silent asset is not restored by decoding, so its presence after the preparation shows
    // that this step made it.
    EXPECT_FALSE(project->silentAudioAsset());
    auto result = prepare(project);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(engine.count(), 1);
    EXPECT_TRUE(project->silentAudioAsset());
}

// The clips cover 0 to 1 and 1 to 2 s, and only the first has a file. The text at 1.5 s lies on
// the missing clip and goes with it, while the one at 0.5 s stays. This counts as a repair and not
// as a failure: no error is reported and the build runs.
TEST(ProjectPreparation, MissingMainTrackFileDropsTheClipAndItsOverlaidClips) {
    RecordingEngine engine;
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio(16, 9), { 390, 300 });
    auto kept = clipWithMovie(project, 0, true);
    auto missing = clipWithMovie(project, 1, false);
    project->setVideoClips({ kept, missing });
    auto onMissing = std::make_shared<MNTTextClip>();
    onMissing->setProjectID(project->projectID());
    onMissing->setStartTime(sec(1.5));
    onMissing->setFontName("Riffic");
    auto onKept = std::make_shared<MNTTextClip>();
    onKept->setProjectID(project->projectID());
    onKept->setStartTime(sec(0.5));
    onKept->setFontName("Lato-Regular");
    project->setTextClips({ onMissing, onKept });
    auto result = prepare(project);
    EXPECT_FALSE(result.error) << (result.error ? result.error->description() : "");
    ASSERT_EQ(project->videoClipCount(), 1);
    EXPECT_EQ(project->videoClips()[0], kept);
    EXPECT_TRUE(kept->isAssetLoaded());
    ASSERT_EQ(project->textClips().size(), 1u);
    // The two texts use different fonts, so the font tells which one survived, and also that this
    // one was not replaced.
    EXPECT_EQ(project->textClips()[0]->fontName(), "Lato-Regular");
    EXPECT_EQ(engine.count(), 1);
}

TEST(ProjectPreparation, RetiredFontsBecomeBebas) {
    RecordingEngine engine;
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio(16, 9), { 390, 300 });
    auto text = std::make_shared<MNTTextClip>();
    text->setFontName("Riffic");
    project->setTextClips({ text });
    EXPECT_FALSE(prepare(project).error);
    // The font is changed in the clip the test already holds, not in a new one.
    EXPECT_EQ(text->fontName(), "BebasNeueBold");
}

// The file exists but holds no audio. A bad music clip does not stop the preparation: the clip
// leaves the project and its file is deleted, so the next opening does not meet it again.
TEST(ProjectPreparation, UnopenableMusicIsRemovedWithItsFile) {
    RecordingEngine engine;
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio(16, 9), { 390, 300 });
    auto music = std::make_shared<MNTMusicClip>();
    music->setProjectID(project->projectID());
    music->setMusicClipSourceType(MNTMusicClipSourceTypePack);
    auto path = *MNTConstants::getAssetPathWithProjectID(project->projectID(), *music);
    ASSERT_TRUE(files::writeFileAtomically(path, std::string("not a song")).ok());
    project->setMusicClips({ music });
    EXPECT_FALSE(prepare(project).error);
    EXPECT_TRUE(project->musicClips().empty());
    EXPECT_FALSE(files::exists(path));
}

// The file is there but is not a movie. Unlike a missing file, which only costs the clip, this
// ends the preparation with an error that names the kind of clip, and no build starts.
TEST(ProjectPreparation, BrokenMainTrackMediaEndsWithTheVideoClipsText) {
    RecordingEngine engine;
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio(16, 9), { 390, 300 });
    auto clip = videoClip(1, project->projectID());
    ASSERT_TRUE(files::writeFileAtomically(*MNTConstants::getAssetPathWithProjectID(project->projectID(), *clip), std::string(100, 'x')).ok());
    project->setVideoClips({ clip });
    auto result = prepare(project);
    ASSERT_TRUE(result.error);
    EXPECT_NE(result.error->message.find("Video Clips"), std::string::npos) << result.error->message;
    EXPECT_NE(result.error->message.find("In Time!"), std::string::npos) << result.error->message;
    EXPECT_EQ(engine.count(), 0);
}

TEST(ProjectPreparation, AClipThatNeverOpensTimesOut) {
    RecordingEngine engine;
    // The limit is 0.3 s here, well under the 30 s the helper waits, so the preparation gives up
    // before the test does.
    MNTVideoProject::setPreparationTimeoutForTesting(0.3);
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio(16, 9), { 390, 300 });
    // A music clip whose preparation never reports back keeps the music pending.
    struct StuckMusic : MNTMusicClip {
        // Dropping the completion without calling it is what keeps the clip pending.
        void prepareAssetWithCompletionBlock(MNTPrepareCompletion) override {}
    };
    auto stuck = std::make_shared<StuckMusic>();
    project->setMusicClips({ stuck });
    auto result = prepare(project);
    // The limit is put back before the first assertion that can leave the test, or later tests in
    // this process would run with 0.3 s.
    MNTVideoProject::setPreparationTimeoutForTesting(600);
    ASSERT_TRUE(result.error);
    EXPECT_NE(result.error->message.find("Music Clips"), std::string::npos) << result.error->message;
    EXPECT_EQ(engine.count(), 0);
}
