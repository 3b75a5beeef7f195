/*
 * Saves, loads and lists video projects through MNTVideoProjectHandler against real files, then
 * compares what comes back with what went in. Most tests start from createProject, which already
 * leaves a saved file on disk, and go on through saveAndWait, which turns the callback-based save
 * into a plain bool. The tests share process-wide state: the projects folder, the switch that
 * makes writes fail, and the "deleteExportedVideos" default. That default serves as a witness: a
 * test sets it to false and later reads whether a save or load turned it back to true.
 */
#include <gtest/gtest.h>

#include "foundation/Files.hpp"
#include "foundation/KeyedArchive.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "ProjectTestSupport.hpp"
#include "support/TestSupport.hpp"

using namespace projecttest;
namespace files = foundation::files;

namespace {

// Gives the result the handler passed to its callback. A timeout is reported as a test failure of
// its own, and ok then keeps its initial false.
bool saveAndWait(const std::shared_ptr<MNTVideoProject>& project) {
    bool done = false, ok = false;
    MNTVideoProjectHandler::saveVideoProject(project, [&](bool result) {
        // ok has to be stored before done, because done is what ends the wait.
        ok = result;
        done = true;
    });
    EXPECT_TRUE(testsupport::waitFor(done, 10));
    return ok;
}

// The clips lie back to back: each is 2 seconds long and starts at 2 * i, so three clips start at
// 0, 2 and 4. With mainClips 0 the project is still saved, but has no clips. The closing save
// means that a later save without changes is an unchanged one.
std::shared_ptr<MNTVideoProject> createProject(int mainClips, double w = 16, double h = 9) {
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio(w, h), { 390, 300 });
    EXPECT_TRUE(project);
    MNTVideoProject::VideoClips clips;
    for (int i = 0; i < mainClips; ++i)
        clips.push_back(videoClip(2, project->projectID(), 2 * i));
    project->setVideoClips(clips);
    EXPECT_TRUE(saveAndWait(project));
    return project;
}

}  // namespace

TEST(ProjectStore, SquareProjectStoresSmallSizeAndArchivesPreviewSize) {
    auto project = createProject(1, 1, 1);
    EXPECT_EQ(project->storedRenderResolution(), (foundation::Size { 360, 360 }));
    auto loaded = MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID());
    ASSERT_TRUE(loaded);
    // The object in memory and the one read back differ here on purpose: 360 x 360 before, 480 x
    // 480 after loading. Do not expect this field to survive a round trip for a square project.
    EXPECT_EQ(loaded->storedRenderResolution(), (foundation::Size { 480, 480 }));
    EXPECT_TRUE(files::isDirectory(MNTConstants::getProjectAssetTempPathWithProjectID(project->projectID())));
}

TEST(ProjectStore, RoundTripKeepsTheProject) {
    auto project = createProject(2);
    project->setName(std::string("Holiday"));
    project->setFps(60);
    auto text = std::make_shared<MNTTextClip>();
    text->setProjectID(project->projectID());
    project->setTextClips({ text });
    project->setTransitionClips({ { "0", transition(1) } });
    // Only the volume flag is changed. The duration flag is expected to come back true, which
    // shows that the two are stored apart.
    project->setAskToAdjustOtherVideoClipsVolume(false);
    ASSERT_TRUE(saveAndWait(project));
    auto loaded = MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name(), std::optional<std::string>("Holiday"));
    EXPECT_EQ(loaded->fps(), 60);
    EXPECT_EQ(loaded->videoClipCount(), 2);
    EXPECT_EQ(loaded->textClips().size(), 1u);
    EXPECT_EQ(loaded->transitionClips().count("0"), 1u);
    EXPECT_TRUE(loaded->askToAdjustOtherVideoClipsDuration());
    EXPECT_FALSE(loaded->askToAdjustOtherVideoClipsVolume());
    // An unchanged project archives to the same bytes.
    auto a = foundation::KeyedArchiver::archivedData(*project);
    auto b = foundation::KeyedArchiver::archivedData(*project);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.value(), b.value());
}

TEST(ProjectStore, UnchangedSaveWritesNothing) {
    auto project = createProject(1);
    auto& defaults = foundation::UserDefaults::standard();
    // createProject has already saved this state, so the next save has nothing new to write. It
    // must still report success, yet leave the default false; only the save after the rename sets
    // it to true.
    defaults.setBool("deleteExportedVideos", false);
    EXPECT_TRUE(saveAndWait(project));
    EXPECT_FALSE(defaults.boolForKey("deleteExportedVideos"));
    project->setName(std::string("changed"));
    EXPECT_TRUE(saveAndWait(project));
    EXPECT_TRUE(defaults.boolForKey("deleteExportedVideos"));
}

TEST(ProjectStore, BackToBackSavesBothLandWithTheLatestState) {
    auto project = createProject(1);
    int finished = 0;
    bool first = false, second = false;
    project->setName(std::string("one"));
    MNTVideoProjectHandler::saveVideoProject(project, [&](bool ok) {
        first = ok;
        ++finished;
    });
    // The name changes while the first save may still be under way, with no wait in between. Both
    // saves must report success, and the file must end with "two".
    project->setName(std::string("two"));
    MNTVideoProjectHandler::saveVideoProject(project, [&](bool ok) {
        second = ok;
        ++finished;
    });
    // Counts callbacks instead of testing the two flags, so a save that fails still ends the wait
    // and shows up as false below. The callbacks write to locals of this test, so both have to run
    // before it ends.
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return finished == 2; }, 10));
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    auto loaded = MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name(), std::optional<std::string>("two"));
}

TEST(ProjectStore, FailedWriteLeavesThePreviousFileLoadable) {
    auto project = createProject(1);
    project->setName(std::string("saved"));
    ASSERT_TRUE(saveAndWait(project));
    // The switch is static and affects later saves too, so it is turned off again right after the
    // failing one. Only EXPECT checks stand in between, so a failed check cannot leave the test
    // with the switch still on.
    MNTVideoProjectHandler::setFailWritesForTesting(true);
    project->setName(std::string("lost"));
    EXPECT_FALSE(saveAndWait(project));
    MNTVideoProjectHandler::setFailWritesForTesting(false);
    auto loaded = MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name(), std::optional<std::string>("saved"));
    // No temporary file is left beside the project file.
    auto names = files::listDirectory(files::parentPath(MNTVideoProjectHandler::projectFilePath(project->projectID())));
    ASSERT_TRUE(names.ok());
    for (auto& n : names.value())
        EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

TEST(ProjectStore, BrokenFilesLoadAsNoneAndAreNotDeleted) {
    auto good = createProject(1);
    std::string goodBytes = files::readFile(MNTVideoProjectHandler::projectFilePath(good->projectID())).value();
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string hostileID = goodBytes;
    auto pos = hostileID.find(good->projectID());
    ASSERT_NE(pos, std::string::npos);
    // Built to the exact length of the real identifier: 6 characters of "../../" plus size - 6
    // letters, so an identifier of 36 gets 30. No later byte moves, which leaves the identifier as
    // the only thing wrong with the file. Needs an identifier of at least 6 characters.
    std::string traversal = "../../" + std::string(good->projectID().size() - 6, 'x');
    hostileID.replace(pos, traversal.size(), traversal);
    std::string unknownClass = goodBytes;
    auto cls = unknownClass.find("MNTVideoClip");
    ASSERT_NE(cls, std::string::npos);
    // Both class names have 12 letters, so this swap keeps the file length as well.
    unknownClass.replace(cls, 12, "NSFileWriter");
    const Case cases[] = {
        { "truncated", goodBytes.substr(0, goodBytes.size() / 2) },
        { "garbage", std::string(300, '\x7f') },
        { "empty", "" },
        { "unknown class", unknownClass },
        { "identifier with ../", hostileID },
    };
    for (const auto& c : cases) {
        // The index comes from the element's address, so c must stay a reference; with a copy the
        // subtraction would be meaningless. The folders become case-0 to case-4.
        std::string id = "case-" + std::to_string(&c - cases);
        std::string folder = MNTConstants::getApplicationProjectsDirectory() + "/" + id;
        ASSERT_TRUE(files::createDirectory(folder).ok());
        ASSERT_TRUE(files::writeFileAtomically(folder + "/project.MNT", c.bytes).ok());
        EXPECT_FALSE(MNTVideoProjectHandler::loadVideoProjectWithProjectID(id)) << c.name;
    }
    bool listed = false;
    // The callback runs before this call returns, as listed is checked without a wait. The ASSERT
    // inside leaves only the lambda; listed then stays false and the check after the call fails
    // too.
    MNTVideoProjectHandler::getProjectsWithCompletionBlock([&](auto projects, auto) {
        ASSERT_TRUE(projects);
        // Only the good project counts: the five broken folders are skipped and do not turn the
        // listing into an error. The number holds only if the projects folder held nothing else at
        // the start.
        EXPECT_EQ(projects->size(), 1u);
        listed = true;
    });
    EXPECT_TRUE(listed);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(files::exists(MNTConstants::getApplicationProjectsDirectory() + "/case-" + std::to_string(i) + "/project.MNT"));
}

// Listing has a side effect: the project without clips is left out and its folder is removed from
// disk.
TEST(ProjectStore, ListingDeletesEmptyProjectsAndSortsNewestFirst) {
    auto empty = createProject(0);
    auto two = createProject(2);
    auto five = createProject(5);
    std::vector<std::shared_ptr<MNTVideoProject>> listed;
    MNTVideoProjectHandler::getProjectsWithCompletionBlock([&](auto projects, auto) {
        ASSERT_TRUE(projects);
        listed = *projects;
    });
    ASSERT_EQ(listed.size(), 2u);
    std::vector<std::string> ids = { listed[0]->projectID(), listed[1]->projectID() };
    std::vector<std::string> expected = { two->projectID(), five->projectID() };
    // Newest first is checked as descending order of the identifier strings, so the sort rests on
    // later projects having greater identifiers.
    std::sort(expected.begin(), expected.end(), std::greater<>());
    EXPECT_EQ(ids, expected);
    EXPECT_FALSE(files::exists(MNTConstants::getApplicationProjectsDirectory() + "/" + empty->projectID()));
}

TEST(ProjectStore, EmptyProjectsFolderListsNothingAndLoadMarksExports) {
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setBool("deleteExportedVideos", false);
    // Loading an identifier that has no file gives null, but still sets the default to true.
    EXPECT_FALSE(MNTVideoProjectHandler::loadVideoProjectWithProjectID("missing"));
    EXPECT_TRUE(defaults.boolForKey("deleteExportedVideos"));
    bool called = false;
    MNTVideoProjectHandler::getProjectsWithCompletionBlock([&](auto projects, auto error) {
        // With no projects the block gets a null list and no error, not an empty list, so callers
        // have to test the pointer before using it.
        EXPECT_FALSE(projects);
        EXPECT_FALSE(error);
        called = true;
    });
    EXPECT_TRUE(called);
}

TEST(ProjectStore, OpenedProjectSavesNothingUntilItChanges) {
    auto project = createProject(1);
    auto clip = project->videoClips().front();
    // Values such as 0.1 and 1.3 have no exact binary form. If loading rounded them differently
    // from saving, the reopened project would look changed and be written again.
    clip->setBrightness(0.1);
    clip->setContrast(1.3);
    clip->setSaturation(0.7);
    clip->setExposure(-0.45);
    clip->setVibrancy(0.33);
    auto item = std::make_shared<MNTVideoEffect>();
    item->setChromaKeyThreshold(0.3);
    item->setChromaKeySmoothing(0.11);
    auto effect = std::make_shared<MNTVideoEffectClip>(item, project->projectID());
    project->setVideoFXclips({ effect });
    ASSERT_TRUE(saveAndWait(project));
    const std::string path = MNTVideoProjectHandler::projectFilePath(project->projectID());
    const std::string saved = files::readFile(path).value();

    auto opened = MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID());
    ASSERT_TRUE(opened);
    auto& defaults = foundation::UserDefaults::standard();
    // Has to come after the load, since loading can itself set this default to true and would hide
    // what the save does.
    defaults.setBool("deleteExportedVideos", false);
    EXPECT_TRUE(saveAndWait(opened));
    EXPECT_FALSE(defaults.boolForKey("deleteExportedVideos"));
    EXPECT_EQ(files::readFile(path).value(), saved);
    EXPECT_FLOAT_EQ(opened->videoClips().front()->contrast(), 1.3f);
}

TEST(ProjectStore, ApplicationFoldersAreMadeOnAFreshDataFolder) {
    const std::string folders[] = { MNTConstants::getApplicationTempDirectory(), MNTConstants::getApplicationExportDirectory(),
                                    MNTConstants::getApplicationProjectsDirectory() };
    // Asking for the paths must not create the folders; otherwise the creation below would prove
    // nothing.
    for (const auto& f : folders)
        ASSERT_FALSE(files::exists(f)) << f;
    EXPECT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
    for (const auto& f : folders)
        EXPECT_TRUE(files::isDirectory(f)) << f;
    // A second call finds the folders in place and must still succeed, so it can be repeated at
    // each start.
    EXPECT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
    // A plain file where a folder belongs is reported.
    ASSERT_TRUE(files::removeItem(MNTConstants::getApplicationExportDirectory()).ok());
    ASSERT_TRUE(files::writeFileAtomically(MNTConstants::getApplicationExportDirectory(), "x").ok());
    EXPECT_FALSE(MNTVideoProjectHandler::createApplicationFolders());
}
