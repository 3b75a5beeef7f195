// Project folders written by others (copied, crafted, half-saved) beside a healthy project: the
// store touches only the folder it lists or opens, and a killed save loses nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/Files.hpp"
#include "foundation/KeyedArchive.hpp"
#include "foundation/Log.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "ProjectTestSupport.hpp"
#include "support/TestSupport.hpp"

// POSIX leaves this declaration to the program. The killed-save test uses it to pass its
// environment on to the child.
extern char** environ;

using namespace projecttest;
namespace files = foundation::files;

namespace {

std::string projectsFolder() { return MNTConstants::getApplicationProjectsDirectory(); }
// A project's folder is named by its identifier. The tests below break this link on purpose by
// using a folder name that differs from the identifier in the file.
std::string projectFolder(const std::string& id) { return projectsFolder() + "/" + id; }

bool save(const std::shared_ptr<MNTVideoProject>& project) {
    bool done = false, ok = false;
    MNTVideoProjectHandler::saveVideoProject(project, [&](bool result) {
        // The result is stored before the flag, since the wait looks at the flag alone.
        ok = result;
        done = true;
    });
    EXPECT_TRUE(testsupport::waitFor(done, 30));
    return ok;
}

// Every file under the folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    // The keys are full paths, so two snapshots can be compared only when they are of the same
    // folder. Empty folders do not show up. A file that cannot be read still gets an entry, so it
    // is not mistaken for a deleted one.
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            out[entry.path().string()] = files::readFile(entry.path().string()).valueOr("<unreadable>");
    return out;
}

// Both identifiers come from the caller, so a clip can be made to claim another project or to
// share a clip identifier with it.
std::shared_ptr<MNTSoundClip> soundClip(const std::string& projectID, const std::string& clipID) {
    auto clip = std::make_shared<MNTSoundClip>();
    clip->setProjectID(projectID);
    clip->setClipID(clipID);
    clip->setStartTime(sec(0));
    clip->setTrimTimeRange(foundation::TimeRange::make(sec(0), sec(1)));
    return clip;
}

// A saved project with two main-track clips, a sound clip with its media file and a thumbnail.
std::shared_ptr<MNTVideoProject> healthyProject() {
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio(16, 9), { 390, 300 });
    EXPECT_TRUE(project);
    project->setName(std::string("healthy"));
    // These clips have no media files. That is enough here, because listing and loading read the
    // project file and do not prepare the clips.
    project->setVideoClips({ videoClip(2, project->projectID()), videoClip(3, project->projectID(), 2) });
    auto sound = soundClip(project->projectID(), "shared-clip-id");
    project->setSoundFXClips({ sound });
    EXPECT_TRUE(files::writeFileAtomically(*MNTConstants::getAssetPathWithProjectID(project->projectID(), *sound), "sound bytes").ok());
    // The bytes need not be a real picture, since the tests only compare them.
    EXPECT_TRUE(files::writeFileAtomically(MNTConstants::getProjectThumbnailPhotoPathWithProjectID(project->projectID()), "png").ok());
    // The save comes last, so the project file already names both clips and the sound.
    EXPECT_TRUE(save(project));
    return project;
}

// This goes around the handler, which saves a project under its own identifier. Here the folder
// name is chosen freely, so it can disagree with the project inside. A failed assertion returns
// from this helper only, not from the test that called it.
void writeProjectFile(const std::string& folderName, const MNTVideoProject& project) {
    auto bytes = foundation::KeyedArchiver::archivedData(project);
    ASSERT_TRUE(bytes.ok());
    ASSERT_TRUE(files::createDirectory(projectFolder(folderName)).ok());
    ASSERT_TRUE(files::writeFileAtomically(projectFolder(folderName) + "/project.MNT", bytes.value()).ok());
}

// Tells whether an unfinished save has left its temporary file, judging by the start of the name
// alone. A folder that cannot be listed counts as having none.
bool hasSaveFile(const std::string& folder) {
    auto names = files::listDirectory(folder);
    if (!names)
        return false;
    for (auto& n : names.value())
        if (n.rfind(".project.MNT.", 0) == 0)
            return true;
    return false;
}

// The list is returned right after the call, so this relies on the completion having run by then.
// A missing result gives an empty list.
std::vector<std::string> listedIDs() {
    std::vector<std::string> ids;
    MNTVideoProjectHandler::getProjectsWithCompletionBlock([&](auto projects, auto) {
        for (auto& p : projects.value_or(std::vector<std::shared_ptr<MNTVideoProject>> {}))
            ids.push_back(p->projectID());
    });
    return ids;
}

}  // namespace

// In the first two cases the project file names the healthy project, so its identifier does not
// match its folder. In the third the identifiers match, but a sound clip points at the healthy
// project's media. All three must be left out of the list and refused on opening, with neither
// folder changed.
TEST(ProjectStoreIsolation, FoldersThatAreNotTheirOwnProjectLeaveTheHealthyOneUntouched) {
    struct Case {
        const char* name;
        // Writes the folder "stranger" beside the healthy project.
        std::function<void(const MNTVideoProject& healthy)> make;
    };
    const Case cases[] = {
        { "a copy of the healthy folder",
          [](const MNTVideoProject& healthy) { ASSERT_TRUE(files::copyItem(projectFolder(healthy.projectID()), projectFolder("stranger")).ok()); } },
        { "a file naming the healthy project, with no main-track clip",
          [](const MNTVideoProject& healthy) {
              auto crafted = MNTVideoProject::initWithVideoID(healthy.projectID(), ratio(1, 1));
              writeProjectFile("stranger", *crafted);
          } },
        { "a sound clip naming the healthy project's clip",
          [](const MNTVideoProject& healthy) {
              auto crafted = MNTVideoProject::initWithVideoID("stranger", ratio(1, 1));
              crafted->setVideoClips({ videoClip(1, "stranger") });
              // The clip has the same project and clip identifiers as the healthy project's sound,
              // whose media file really exists.
              crafted->setSoundFXClips({ soundClip(healthy.projectID(), "shared-clip-id") });
              writeProjectFile("stranger", *crafted);
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto healthy = healthyProject();
        const std::string healthyFolder = projectFolder(healthy->projectID());
        // Taken before the stranger is written, so it also covers anything the crafting itself
        // might change.
        const auto before = snapshot(healthyFolder);
        c.make(*healthy);
        const auto strangerBefore = snapshot(projectFolder("stranger"));

        std::vector<std::string> logged;
        // The sink is shared by the whole process and the lambda refers to a local vector, so the
        // old one is put back before the first assertion that can leave the test.
        auto oldSink = foundation::setLogSink([&](const std::string& line) { logged.push_back(line); });
        EXPECT_EQ(listedIDs(), std::vector<std::string> { healthy->projectID() });
        // One line for the one folder left out. This is checked before the stranger is opened, so
        // whatever the opening logs does not count.
        EXPECT_EQ(logged.size(), 1u);
        auto opened = MNTVideoProjectHandler::openVideoProject("stranger");
        foundation::setLogSink(oldSink);
        ASSERT_FALSE(opened.ok());
        EXPECT_NE(opened.error().message.find("Cannot open the project stranger"), std::string::npos) << opened.error().message;

        // The healthy project opens, is edited, saved and listed as before; the stranger stays.
        auto reopened = MNTVideoProjectHandler::loadVideoProjectWithProjectID(healthy->projectID());
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->name(), std::optional<std::string>("healthy"));
        // Nothing was changed after loading, so this save has to write the same bytes again for
        // the snapshots to match. It also must not leave a temporary file, which would appear as
        // an extra entry.
        EXPECT_TRUE(save(reopened));
        EXPECT_EQ(snapshot(healthyFolder), before);
        EXPECT_EQ(snapshot(projectFolder("stranger")), strangerBefore);

        // Each case starts from a projects folder without the earlier pair; otherwise the list
        // would hold two healthy projects and the name "stranger" would be taken.
        ASSERT_TRUE(files::removeItem(healthyFolder).ok());
        ASSERT_TRUE(files::removeItem(projectFolder("stranger")).ok());
    }
}

// The clip claims the healthy project and has the same clip identifier as its sound. Adding it
// must give it the holding project's identifier before any path is worked out from it, or the new
// media could land on the healthy project's "sound bytes".
TEST(ProjectStoreIsolation, AddedClipKeepsItsMediaInTheHoldingProject) {
    RecordingEngine engine;
    auto healthy = healthyProject();
    const auto before = snapshot(projectFolder(healthy->projectID()));
    auto other = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio(16, 9), { 390, 300 });
    ASSERT_TRUE(other);
    testsupport::TempDir source;
    ASSERT_TRUE(files::writeFileAtomically(source.file("pick.mp3"), "new sound").ok());
    // A clip made for another project (its identifiers copied from the healthy one's clip).
    auto clip = soundClip(healthy->projectID(), "shared-clip-id");
    clip->setAssetURLString(source.file("pick.mp3"));
    bool done = false;
    // The error is not looked at, because the picked file holds no real audio; the checks are
    // about where its bytes end up.
    other->addClip(clip, MNTAddClipOperationAppendCopy, [&](const std::optional<foundation::Error>&) { done = true; });
    ASSERT_TRUE(testsupport::waitFor(done, 30));
    EXPECT_EQ(clip->projectID(), other->projectID());
    EXPECT_EQ(files::readFile(*MNTConstants::getAssetPathWithProjectID(other->projectID(), *clip)).valueOr(""), "new sound");
    EXPECT_EQ(snapshot(projectFolder(healthy->projectID())), before);
}

TEST(ProjectStoreIsolation, StrayTemporaryFilesGoOnOpenAndNothingElse) {
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio(16, 9), { 390, 300 });
    ASSERT_TRUE(project);
    project->setVideoClips({ videoClip(2, project->projectID()) });
    ASSERT_TRUE(save(project));
    const std::string folder = projectFolder(project->projectID());
    // Both names start with ".project.MNT." and end with ".tmp", with different text in between,
    // as a killed save would leave them.
    const char* strays[] = { ".project.MNT.4242-0-0badf00d.tmp", ".project.MNT.1-7-00000000.tmp" };
    // Each of these misses one part of the pattern: the first and third do not start with it, the
    // second does not end with ".tmp", and the last matches but lies in a subfolder. A wider
    // clean-up would delete files that are not left over from a save.
    const char* kept[] = { "notes.tmp", ".project.MNT.tmp.keep", "project.MNT.tmp", "Assets/.project.MNT.1-1-1.tmp" };
    for (const char* name : strays)
        ASSERT_TRUE(files::writeFileAtomically(folder + "/" + name, "half a save").ok());
    for (const char* name : kept)
        ASSERT_TRUE(files::writeFileAtomically(folder + "/" + name, "keep").ok());

    // The first round loads the project and the second lists it, since both are expected to clear
    // the strays.
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            ASSERT_TRUE(MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID()));
        } else {
            EXPECT_EQ(listedIDs(), std::vector<std::string> { project->projectID() });
        }
        for (const char* name : strays)
            EXPECT_FALSE(files::exists(folder + "/" + name)) << name;
        for (const char* name : kept)
            EXPECT_TRUE(files::exists(folder + "/" + name)) << name;
        // The strays are written again, so the second round has something to remove.
        for (const char* name : strays)
            ASSERT_TRUE(files::writeFileAtomically(folder + "/" + name, "half a save").ok());
    }
}

// Run by the next test in a child process: saves the project named by the environment again
// and again, each time with a new name, until it is killed.
TEST(ProjectStoreIsolation, DISABLED_SavesUntilKilled) {
    // Without these two variables the test skips itself, so running all disabled tests by hand
    // does not start an endless loop.
    const char* home = getenv("MONTARO_SAVING_CHILD_HOME");
    const char* id = getenv("MONTARO_SAVING_CHILD_PROJECT");
    if (!home || !id)
        GTEST_SKIP() << "run by KilledSavesNeverLoseTheLastSavedState";
    // This has to come before the first use of the store. The last argument replaces any value
    // already set, so the child works on the parent's data folder and not on one of its own.
    setenv("MONTARO_HOME", home, 1);
    auto project = MNTVideoProjectHandler::loadVideoProjectWithProjectID(id);
    ASSERT_TRUE(project);
    // There is no way out of the loop except a failed assertion or the kill. The names start at
    // "save 0" again in each child, so the number does not tell which child wrote the file.
    for (int i = 0;; ++i) {
        project->setName("save " + std::to_string(i));
        ASSERT_TRUE(save(project));
    }
}

// Each round starts a child that saves without pause, kills it, and then decodes the project file
// directly. The file must always be whole, and opening the project through the handler must clear
// whatever the killed save left.
TEST(ProjectStoreIsolation, KilledSavesNeverLoseTheLastSavedState) {
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio(16, 9), { 390, 300 });
    ASSERT_TRUE(project);
    // Enough clips that a save takes a while, so kills land inside writes.
    MNTVideoProject::VideoClips clips;
    for (int i = 0; i < 1500; ++i)
        clips.push_back(videoClip(1, project->projectID(), i));
    project->setVideoClips(clips);
    project->setName(std::string("first"));
    // This first save makes sure that a whole file exists even if a child is killed before it
    // finishes one.
    ASSERT_TRUE(save(project));
    const std::string file = MNTVideoProjectHandler::projectFilePath(project->projectID());
    const std::string folder = files::parentPath(file);
    const std::string home = foundation::paths::dataFolder();
    // A killed process cleans nothing up, so the child gets a temporary folder of its own under
    // this test's data folder.
    const std::string childTemp = home + "/child-tmp";
    ASSERT_TRUE(files::createDirectory(childTemp).ok());

    // On Linux this path leads to the running test program itself. The filter picks the one saving
    // test, which needs the second flag because it is disabled.
    std::vector<std::string> args = { "/proc/self/exe", "--gtest_filter=ProjectStoreIsolation.DISABLED_SavesUntilKilled",
                                      "--gtest_also_run_disabled_tests" };
    std::vector<std::string> env = { "MONTARO_SAVING_CHILD_HOME=" + home, "MONTARO_SAVING_CHILD_PROJECT=" + project->projectID(),
                                     "TMPDIR=" + childTemp };
    // The inherited TMPDIR is left out so that the child sees only the one set above; with two
    // entries of the same name, it would be unclear which one counts.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0)
            env.push_back(*e);
    // These arrays point into the strings of args and env, so neither vector may change from here
    // until the last child is started. Both end with a null pointer, which posix_spawn needs to
    // find the end.
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The child's own output stays out of this test's.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    // The rounds below decode the file without the handler, so the classes are registered here.
    MNTVideoProject::registerArchivableClasses();
    // The fixed seed repeats the same delays on each run, but where a kill lands still depends on
    // how the child is scheduled.
    std::mt19937 random(12345);
    int strays = 0;
    std::string lastName = "first";
    for (int round = 0; round < 25; ++round) {
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", &quiet, nullptr, argv.data(), envp.data()), 0);
        // Even rounds kill after 50 to 400 ms, which may fall before, between or inside saves. Odd
        // rounds look for a temporary file every 50 microseconds, at most 100,000 times or about 5
        // s, so a child that never saves cannot hang the test.
        if (round % 2 == 0) {
            usleep(std::uniform_int_distribution<int>(50'000, 400'000)(random));
        } else {
            // Half of the kills wait until a write is under way, then strike a moment later.
            for (int poll = 0; poll < 100'000 && !hasSaveFile(folder); ++poll)
                usleep(50);
            usleep(std::uniform_int_distribution<int>(0, 300)(random));
        }
        // SIGKILL cannot be caught, so the child has no chance to finish the write or remove its
        // temporary file.
        kill(child, SIGKILL);
        int status = 0;
        // Waiting also makes sure that the child is gone, so nothing writes to the folder while it
        // is checked.
        waitpid(child, &status, 0);
        // A child that skipped itself or failed an assertion would exit normally, and the round
        // would have tested nothing.
        EXPECT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself in round " << round;

        // The file is always a whole project: the last one saved, or one saved before it.
        auto bytes = files::readFile(file);
        ASSERT_TRUE(bytes.ok()) << "round " << round;
        auto saved = foundation::KeyedUnarchiver::unarchiveObjectOfClass<MNTVideoProject>(bytes.value());
        ASSERT_TRUE(saved.ok()) << "round " << round << ": " << saved.error().description();
        EXPECT_EQ(saved.value()->videoClipCount(), 1500);
        std::string name = saved.value()->name().value_or("");
        // The name stays the same if no save was completed in this round; otherwise it is one of
        // the child's.
        EXPECT_TRUE(name == lastName || name.rfind("save ", 0) == 0) << name;
        lastName = name;

        // Counted before the project is opened, because opening removes the file. This adds 0 or
        // 1, so the total is the number of rounds that left something behind.
        strays += hasSaveFile(folder);
        ASSERT_TRUE(MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID())) << "round " << round;
        auto names = files::listDirectory(folder);
        ASSERT_TRUE(names.ok());
        for (auto& n : names.value())
            EXPECT_NE(n.rfind(".project.MNT.", 0), 0u) << n << " is left after opening, round " << round;
    }
    posix_spawn_file_actions_destroy(&quiet);
    // Kills inside a write left their temporary file, and the opens removed it.
    EXPECT_GT(strays, 0);
}
