/*
 * Keeps the project, clip and effect being worked on, and moves projects between memory and their
 * folders on disk. A save is counted, queued, archived in the background, compared with the file
 * on disk and written only if it differs; its answer on the main thread also lets the next save
 * start. Opening checks the name, clears leftover temporary files, unarchives and compares
 * identifiers, and the listing goes through the same path for each folder. The selection is
 * guarded by m_mutex and the count of pending saves by g_savesMutex.
 */
#include "model/MNTVideoProjectHandler.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <ctime>
#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <sys/stat.h>

#include "draw/Image.hpp"
#include "foundation/AsyncJobQueue.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Identifiers.hpp"
#include "foundation/KeyedArchive.hpp"
#include "foundation/Log.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/NRVUtilities.hpp"

namespace dispatch = foundation::dispatch;
namespace files = foundation::files;

namespace {

// Atomic because it is set by the caller and read by the background save, which then reports
// failure without touching the project file.
std::atomic<bool> g_failWrites { false };

// Only records the wish in the user defaults; no exported file is deleted here.
void markExportsStale() {
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setBool("deleteExportedVideos", true);
    (void)defaults.synchronize();
}

// Projects with a save asked for and not yet written, by identifier: their folders may hold the
// save's temporary file, which is not a stray.
std::mutex g_savesMutex;
// A count rather than a set, because one project can have several saves waiting. The entry goes
// when the last one ends, so its mere presence means a save is pending.
std::map<std::string, int> g_savesInFlight;

// Each call must be matched by one endSave, or the project's stray files would no longer be
// cleared in this process.
void beginSave(const std::string& projectID) {
    std::lock_guard lock(g_savesMutex);
    ++g_savesInFlight[projectID];
}

void endSave(const std::string& projectID) {
    std::lock_guard lock(g_savesMutex);
    if (--g_savesInFlight[projectID] <= 0)
        g_savesInFlight.erase(projectID);
}

// A save killed between writing its temporary file and renaming it leaves the file behind.
bool isStraySaveFile(const std::string& name) {
    const std::string prefix = ".project.MNT.", suffix = ".tmp";
    // The strict comparison asks for something between prefix and suffix and keeps the two from
    // overlapping. They take 13 and 4 characters, so the shortest match has 18, such as
    // ".project.MNT.x.tmp".
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0
        && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void removeStraySaveFiles(const std::string& projectID) {
    // Held for the whole sweep: a new save has to pass through beginSave first and so cannot
    // create its temporary file while this loop deletes.
    std::lock_guard lock(g_savesMutex);
    if (g_savesInFlight.count(projectID))
        return;
    std::string folder = files::parentPath(MNTVideoProjectHandler::projectFilePath(projectID));
    auto names = files::listDirectory(folder);
    if (!names)
        return;
    for (const auto& name : names.value()) {
        std::string path = folder + "/" + name;
        if (isStraySaveFile(name) && files::isRegularFile(path))
            (void)files::removeItem(path);
    }
}

foundation::Error openError(const std::string& projectID, const std::string& why) {
    return foundation::Error(foundation::kArchiveErrorDomain, foundation::kArchiveReadCorruptError,
                             "Cannot open the project " + projectID + ": " + why);
}

// Saves run one at a time, in the order asked; each archives the project when it starts.
dispatch::AsyncJobQueue& saveQueue() {
    // Allocated once and not deleted, so background blocks that still run while the process exits
    // find a valid queue.
    static auto* q = new dispatch::AsyncJobQueue();
    return *q;
}

}  // namespace

MNTVideoProjectHandler& MNTVideoProjectHandler::sharedManager() {
    static MNTVideoProjectHandler* instance = new MNTVideoProjectHandler();
    return *instance;
}

void MNTVideoProjectHandler::setVideoProject(std::shared_ptr<MNTVideoProject> project) {
    // This mutex guards the whole selection. The getters return the shared pointers by value, so a
    // caller keeps its object even if another is set meanwhile.
    std::lock_guard lock(m_mutex);
    m_project = std::move(project);
}
std::shared_ptr<MNTVideoProject> MNTVideoProjectHandler::getVideoProject() const {
    std::lock_guard lock(m_mutex);
    return m_project;
}
void MNTVideoProjectHandler::setVideoClip(std::shared_ptr<MNTVideoClip> clip) {
    std::lock_guard lock(m_mutex);
    m_clip = std::move(clip);
}
std::shared_ptr<MNTVideoClip> MNTVideoProjectHandler::getVideoClip() const {
    std::lock_guard lock(m_mutex);
    return m_clip;
}
void MNTVideoProjectHandler::setVideoEffect(std::shared_ptr<MNTVideoEffect> effect) {
    std::lock_guard lock(m_mutex);
    m_effect = std::move(effect);
}
std::shared_ptr<MNTVideoEffect> MNTVideoProjectHandler::getVideoEffect() const {
    std::lock_guard lock(m_mutex);
    return m_effect;
}
void MNTVideoProjectHandler::setPreviewAreaSize(const foundation::Size& size) {
    std::lock_guard lock(m_mutex);
    m_previewAreaSize = size;
}
foundation::Size MNTVideoProjectHandler::getPreviewAreaSize() const {
    std::lock_guard lock(m_mutex);
    return m_previewAreaSize;
}

// Gives "project.MNT" in the folder named after the project. The identifier goes into the path as
// it is, so openVideoProject tests it with isSafeFileName before asking for the path.
std::string MNTVideoProjectHandler::projectFilePath(const std::string& projectID) {
    return foundation::format("%s/%s/%s.MNT", MNTConstants::getApplicationProjectsDirectory().c_str(), projectID.c_str(), "project");
}

std::string MNTVideoProjectHandler::getTemporaryImageVideoFilePath() {
    return foundation::format("%s/%s%s", MNTConstants::getApplicationTempDirectory().c_str(), "imageVideoTempFile", ".mov");
}

bool MNTVideoProjectHandler::createApplicationFolders() {
    bool ok = true;
    for (const std::string& folder : { MNTConstants::getApplicationTempDirectory(), MNTConstants::getApplicationExportDirectory(),
                                       MNTConstants::getApplicationProjectsDirectory() })
        ok = NRVFileUtils::nrv_createFolderAtPath(folder, true) && ok;
    return ok;
}

std::string MNTVideoProjectHandler::makeProjectID() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The zero-padded local time
    // comes first, so 14:07:09 ends the digits with 140709 and names sort by creation time. The
    // unique string separates projects made in the same second.
    return foundation::format("%04d%02d%02d%02d%02d%02d-%s", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                              local.tm_min, local.tm_sec, foundation::globallyUniqueString().c_str());
}

bool MNTVideoProjectHandler::waitUntilSavesFinish(double timeoutSeconds) {
    // Runs the main loop while it waits, since a save needs the main thread to report that it has
    // finished. Merely blocking there would hold up the very saves being waited for.
    return dispatch::runMainLoopUntil([] { return saveQueue().idle(); }, timeoutSeconds);
}

void MNTVideoProjectHandler::setFailWritesForTesting(bool fail) { g_failWrites = fail; }

std::shared_ptr<MNTVideoProject> MNTVideoProjectHandler::createVideoProjectWithRatio(const std::shared_ptr<MNTCanvasRatio>& ratio, const foundation::Size& area) {
    std::string id = makeProjectID();
    bool a = NRVFileUtils::nrv_createFolderAtPath(foundation::format("%s/%s", MNTConstants::getApplicationProjectsDirectory().c_str(), id.c_str()), true);
    bool b = NRVFileUtils::nrv_createFolderAtPath(MNTConstants::getProjectAssetPathWithProjectID(id), true);
    bool c = NRVFileUtils::nrv_createFolderAtPath(MNTConstants::getProjectAssetTempPathWithProjectID(id), true);
    // Checked after all three attempts; if one fails, the folders already made stay on disk.
    if (!a || !b || !c)
        return nullptr;
    auto project = MNTVideoProject::initWithVideoID(id, ratio);
    std::vector<double> units = ratio ? ratio->ratioUnitsArray() : std::vector<double> {};
    project->setVideoPlayerSize(MNTConstants::calculatePlayerViewSizeForCanvasRatio(units, area));
    project->setRenderResolution(MNTConstants::getActualRenderResolutionWithResolution(MNTConstants::getOutputResolutions()[0], units));
    // The save is only queued here, so the project is returned before its file exists and a failed
    // first save is not reported to the caller.
    saveVideoProject(project, [](bool) {});
    return project;
}

void MNTVideoProjectHandler::saveVideoProject(const std::shared_ptr<MNTVideoProject>& project, std::function<void(bool)> completion) {
    if (!project) {
        dispatch::asyncMain([completion] {
            if (completion)
                completion(false);
        });
        return;
    }
    std::string projectID = project->projectID();
    // Counted before queueing, so that the stray file sweep also respects a save that is still
    // waiting its turn.
    beginSave(projectID);
    saveQueue().submit([project, projectID, completion] {
        dispatch::globalQueue(dispatch::Priority::High)->async([project, projectID, completion] {
            // Each path through the save must call this exactly once. Without finished() the queue
            // would not go on to the next save. That call comes after the completion, so the next
            // save starts only once this one has been answered.
            auto deliver = [projectID, completion](bool ok) {
                endSave(projectID);
                dispatch::asyncMain([completion, ok] {
                    if (completion)
                        completion(ok);
                    saveQueue().finished();
                });
            };
            std::string path = projectFilePath(projectID);
            auto bytes = foundation::KeyedArchiver::archivedData(*project);
            if (!bytes) {
                foundation::logFormat("Cannot archive the project: %s", bytes.error().description().c_str());
                deliver(false);
                return;
            }
            // Unchanged bytes count as a successful save: the file is not rewritten and the
            // exports are not marked stale.
            auto existing = files::readFile(path);
            if (existing.ok() && existing.value() == bytes.value()) {
                deliver(true);
                return;
            }
            // Done before the write, so a process that dies in between cannot leave a changed
            // project beside exports still taken as current.
            markExportsStale();
            if (g_failWrites) {
                deliver(false);
                return;
            }
            (void)files::createDirectory(files::parentPath(path));
            auto written = files::writeFileAtomically(path, bytes.value());
            if (!written)
                foundation::logFormat("Cannot save the project: %s", written.error().description().c_str());
            deliver(written.ok());
        });
    });
}

foundation::Result<std::shared_ptr<MNTVideoProject>> MNTVideoProjectHandler::openVideoProject(const std::string& projectID) {
    if (!files::isSafeFileName(projectID))
        return openError(projectID, "the name is not a project identifier");
    removeStraySaveFiles(projectID);
    std::string path = projectFilePath(projectID);
    if (!files::isRegularFile(path))
        return openError(projectID, "there is no project file");
    // The limit is 512 shifted left by 20, that is 536,870,912 bytes, so a huge file is not read
    // into memory.
    auto bytes = files::readFile(path, 512ull << 20);
    if (!bytes)
        return openError(projectID, bytes.error().description());
    // Has to precede the unarchiving, which needs the decoders. Refusals by initWithCoder come
    // back as the error of the result.
    MNTVideoProject::registerArchivableClasses();
    auto project = foundation::KeyedUnarchiver::unarchiveObjectOfClass<MNTVideoProject>(bytes.value());
    if (!project)
        return openError(projectID, project.error().description());
    // A copied or crafted folder may hold another project's file: its identifier would lead every
    // later save and deletion into that project's folder.
    if (project.value()->projectID() != projectID)
        return openError(projectID, "its file is the project " + project.value()->projectID());
    std::string thumbnail = MNTConstants::getProjectThumbnailPhotoPathWithProjectID(projectID);
    // The thumbnail is optional: when the image is missing or cannot be loaded, the project still
    // opens without it.
    if (files::exists(thumbnail)) {
        auto image = draw::loadImageFile(thumbnail);
        if (image)
            project.value()->setThumbnailImage(image.value());
    }
    return project.value();
}

std::shared_ptr<MNTVideoProject> MNTVideoProjectHandler::loadVideoProjectWithProjectID(const std::string& projectID) {
    // Happens before the project is opened, so the exports are marked stale even when opening
    // fails.
    markExportsStale();
    auto project = openVideoProject(projectID);
    if (!project) {
        // A folder without a file is a project not saved yet: nothing to say.
        if (files::isSafeFileName(projectID) && files::isRegularFile(projectFilePath(projectID)))
            foundation::logMessage(project.error().message);
        return nullptr;
    }
    return project.value();
}

void MNTVideoProjectHandler::getProjectsWithCompletionBlock(
    const std::function<void(std::optional<std::vector<std::shared_ptr<MNTVideoProject>>>, std::optional<foundation::Error>)>& completion) {
    std::string folder = MNTConstants::getApplicationProjectsDirectory();
    auto names = files::listDirectory(folder);
    // A folder that cannot be listed and an empty one look the same to the caller: no list and no
    // error. The completion is called directly, without a null test, so it must be set.
    if (!names || names->empty()) {
        completion(std::nullopt, std::nullopt);
        return;
    }
    std::vector<std::string> sorted = names.value();
    // Ignores case, and the reversal puts the highest names first. As makeProjectID begins names
    // with the time, the newest projects lead.
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    std::reverse(sorted.begin(), sorted.end());
    std::vector<std::shared_ptr<MNTVideoProject>> projects;
    for (auto& name : sorted) {
        std::string dir = folder + "/" + name;
        struct stat st;
        // lstat does not follow links, so a link to a directory is skipped and neither loaded nor
        // removed below.
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        auto project = loadVideoProjectWithProjectID(name);
        // A project that cannot be opened is left out of the list, but its folder stays on disk.
        if (!project)
            continue;
        // Listing also tidies up: a project that opens but has no main-track clip loses its whole
        // folder, including one just created and saved while still empty. If nothing remains, the
        // caller gets an empty list rather than none.
        if (project->videoClipCount() > 0)
            projects.push_back(project);
        else
            (void)files::removeItem(dir);
    }
    completion(projects, std::nullopt);
}
