/*
 * Picks the project the editor starts with, prepares it and appends the requested movies, all
 * before returning to the caller. The model's operations answer through completions, so wait turns
 * each into a plain call by pumping the main loop until the answer arrives. The project is
 * registered with the shared handler before it is prepared, clips are added only after that, and
 * the save comes last. Failing to get or prepare a project ends the launch with an error, whereas
 * a file that cannot be added is only noted in the result.
 */
#include "app/MNTEditorLaunch.hpp"

#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"

namespace {

// The limit for each single wait, not for the whole launch: a project with three added files can
// use it up to five times, for the preparation, the three clips and the save.
constexpr double kWaitSeconds = 600;

foundation::Error launchError(const std::string& text) { return MNTConstants::createErrorWithText(text); }

// Runs an operation that completes on the main queue and waits for it.
std::optional<foundation::Error> wait(const std::function<void(MNTErrorCompletion)>& start) {
    bool done = false;
    std::optional<foundation::Error> result;
    start([&](const std::optional<foundation::Error>& error) {
        result = error;
        done = true;
    });
    // Blocking the thread without pumping would keep a completion queued on the main loop from
    // ever running.
    if (!foundation::dispatch::runMainLoopUntil([&] { return done; }, kWaitSeconds))
        return launchError("The project did not answer in time.");
    return result;
}

}  // namespace

// The name must match a catalogue entry exactly. On a screen of 1280 x 800 points the player area
// becomes 1280 x 480.
foundation::Result<std::shared_ptr<MNTVideoProject>> MNTEditorLaunch::newProject(const std::string& ratioName, const foundation::Size& screenSize) {
    for (auto& ratio : MNTContentManager::canvasRatios()) {
        if (ratio->name() != ratioName)
            continue;
        auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio, { screenSize.width, screenSize.height - 320 });
        if (!project)
            return launchError("A new project cannot be made in " + foundation::paths::dataFolder() + ".");
        return project;
    }
    return launchError("Unknown ratio \"" + ratioName + "\" (use 16:9, 1:1 or 9:16).");
}

foundation::Result<MNTEditorLaunchResult> MNTEditorLaunch::openProject(const MNTEditorLaunchOptions& options, const foundation::Size& screenSize) {
    MNTEditorLaunchResult result;
    // A project ID wins over a ratio when both are given; the stored projects are consulted only
    // when neither is.
    if (options.projectID) {
        auto opened = MNTVideoProjectHandler::openVideoProject(*options.projectID);
        if (!opened)
            return opened.error();
        result.project = opened.value();
    } else if (options.newProjectRatio) {
        auto made = newProject(*options.newProjectRatio, screenSize);
        if (!made)
            return made.error();
        result.project = made.value();
    } else {
        // result.project is read right after this call, so the code relies on the block having run
        // by then. The block ignores the error, so a failed listing leads to a new 16:9 project
        // just as an empty one does.
        MNTVideoProjectHandler::getProjectsWithCompletionBlock(
            [&](std::optional<std::vector<std::shared_ptr<MNTVideoProject>>> projects, std::optional<foundation::Error>) {
                if (projects && !projects->empty())
                    result.project = projects->front();
            });
        if (!result.project) {
            auto made = newProject("16:9", screenSize);
            if (!made)
                return made.error();
            result.project = made.value();
        }
    }
    auto project = result.project;
    MNTVideoProjectHandler::sharedManager().setVideoProject(project);
    if (auto error = wait([&](MNTErrorCompletion done) { project->prepareWithCompletionBlock(std::move(done)); }))
        return *error;

    bool added = false;
    for (auto& file : options.addFiles) {
        if (!foundation::files::isRegularFile(file)) {
            result.addErrors.push_back(file + ": no such file");
            continue;
        }
        // A copy: the user's file is never moved or deleted.
        auto clip = std::make_shared<MNTVideoClip>(file, project->projectID());
        // Each clip is waited for before the next is made, which keeps the clips in the order of
        // the command line. An error is recorded and the loop carries on.
        auto error = wait([&](MNTErrorCompletion done) { project->addClip(clip, MNTAddClipOperationAppendCopy, std::move(done)); });
        if (error)
            result.addErrors.push_back(file + ": " + error->message);
        else
            added = true;
    }
    // Nothing is written when no file was added. A failed save joins addErrors, and the project
    // still opens.
    if (added) {
        bool saved = false, ok = false;
        MNTVideoProjectHandler::saveVideoProject(project, [&](bool success) {
            ok = success;
            saved = true;
        });
        foundation::dispatch::runMainLoopUntil([&] { return saved; }, kWaitSeconds);
        if (!ok)
            result.addErrors.push_back("The project could not be saved.");
    }
    return result;
}
