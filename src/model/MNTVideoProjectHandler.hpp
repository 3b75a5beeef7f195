#pragma once
// The project store: creates, saves, loads and lists projects on disk, and holds what the
// compositors read while rendering (the current project, clip, video effect and preview size).
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.hpp"
#include "foundation/Geometry.hpp"

class MNTVideoProject;
class MNTVideoClip;
class MNTVideoEffect;
class MNTCanvasRatio;

class MNTVideoProjectHandler {
public:
    static MNTVideoProjectHandler& sharedManager();

    void setVideoProject(std::shared_ptr<MNTVideoProject> project);
    std::shared_ptr<MNTVideoProject> getVideoProject() const;
    void setVideoClip(std::shared_ptr<MNTVideoClip> clip);
    std::shared_ptr<MNTVideoClip> getVideoClip() const;
    void setVideoEffect(std::shared_ptr<MNTVideoEffect> effect);
    std::shared_ptr<MNTVideoEffect> getVideoEffect() const;
    void setPreviewAreaSize(const foundation::Size& size);
    foundation::Size getPreviewAreaSize() const;

    // A new project with its folders, saved in the background; none when a folder cannot be made.
    static std::shared_ptr<MNTVideoProject> createVideoProjectWithRatio(const std::shared_ptr<MNTCanvasRatio>& ratio, const foundation::Size& playerAreaSize);
    // Archives the project and replaces its file atomically when the bytes changed. A save asked
    // for while another runs waits for it and then saves the project's state at that time. The
    // completion (main queue) gets YES when saved or unchanged, NO when the write failed.
    static void saveVideoProject(const std::shared_ptr<MNTVideoProject>& project, std::function<void(bool)> completion);
    // The decoded project with its thumbnail, or none for a missing, unreadable or broken file,
    // or a file that is not the folder's own project (logged).
    static std::shared_ptr<MNTVideoProject> loadVideoProjectWithProjectID(const std::string& projectID);
    // The project in the folder named projectID, or why it cannot be opened. A file whose "ID" is
    // not the folder's name, or one holding another project's clip, is refused. Temporary files
    // left by an interrupted save are removed first. Does not mark the exports stale.
    static foundation::Result<std::shared_ptr<MNTVideoProject>> openVideoProject(const std::string& projectID);
    // Projects with main-track clips, newest first; a folder whose own project has no main-track
    // clip is deleted. Synchronous; the list is none when the folder holds no entries.
    static void getProjectsWithCompletionBlock(const std::function<void(std::optional<std::vector<std::shared_ptr<MNTVideoProject>>>, std::optional<foundation::Error>)>& completion);
    static std::string getTemporaryImageVideoFilePath();
    // Makes the app's Temp, Export and Projects folders (the app calls it at start, before any
    // step writes into them). False when one cannot be made.
    static bool createApplicationFolders();
    // Pumps the main loop until every save asked for so far has written and completed (the app
    // calls it before it quits, so that no save is cut off). False on time-out.
    static bool waitUntilSavesFinish(double timeoutSeconds);

    // The file of a project: "<projects>/<id>/project.MNT".
    static std::string projectFilePath(const std::string& projectID);
    // "yyyyMMddHHmmss-<unique string>" in local time.
    static std::string makeProjectID();
    // Fault injection for tests: the next writes fail.
    static void setFailWritesForTesting(bool fail);

private:
    MNTVideoProjectHandler() = default;
    mutable std::mutex m_mutex;
    std::shared_ptr<MNTVideoProject> m_project;
    std::shared_ptr<MNTVideoClip> m_clip;
    std::shared_ptr<MNTVideoEffect> m_effect;
    foundation::Size m_previewAreaSize;
};
