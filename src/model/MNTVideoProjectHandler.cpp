#include "model/MNTVideoProjectHandler.hpp"

#include <atomic>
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
#include "foundation/UserDefaults.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/NRVUtilities.hpp"

namespace dispatch = foundation::dispatch;
namespace files = foundation::files;

namespace {

std::atomic<bool> g_failWrites { false };

void markExportsStale() {
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setBool("deleteExportedVideos", true);
    (void)defaults.synchronize();
}

// Saves run one at a time, in the order asked; each archives the project when it starts.
dispatch::AsyncJobQueue& saveQueue() {
    static auto* q = new dispatch::AsyncJobQueue();
    return *q;
}

}  // namespace

MNTVideoProjectHandler& MNTVideoProjectHandler::sharedManager() {
    static MNTVideoProjectHandler* instance = new MNTVideoProjectHandler();
    return *instance;
}

void MNTVideoProjectHandler::setVideoProject(std::shared_ptr<MNTVideoProject> project) {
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

std::string MNTVideoProjectHandler::projectFilePath(const std::string& projectID) {
    return foundation::format("%s/%s/%s.MNT", MNTConstants::getApplicationProjectsDirectory().c_str(), projectID.c_str(), "project");
}

std::string MNTVideoProjectHandler::getTemporaryImageVideoFilePath() {
    return foundation::format("%s/%s%s", MNTConstants::getApplicationTempDirectory().c_str(), "imageVideoTempFile", ".mov");
}

std::string MNTVideoProjectHandler::makeProjectID() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return foundation::format("%04d%02d%02d%02d%02d%02d-%s", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                              local.tm_min, local.tm_sec, foundation::globallyUniqueString().c_str());
}

bool MNTVideoProjectHandler::waitUntilSavesFinish(double timeoutSeconds) {
    return dispatch::runMainLoopUntil([] { return saveQueue().idle(); }, timeoutSeconds);
}

void MNTVideoProjectHandler::setFailWritesForTesting(bool fail) { g_failWrites = fail; }

std::shared_ptr<MNTVideoProject> MNTVideoProjectHandler::createVideoProjectWithRatio(const std::shared_ptr<MNTCanvasRatio>& ratio, const foundation::Size& area) {
    std::string id = makeProjectID();
    bool a = NRVFileUtils::nrv_createFolderAtPath(foundation::format("%s/%s", MNTConstants::getApplicationProjectsDirectory().c_str(), id.c_str()), true);
    bool b = NRVFileUtils::nrv_createFolderAtPath(MNTConstants::getProjectAssetPathWithProjectID(id), true);
    bool c = NRVFileUtils::nrv_createFolderAtPath(MNTConstants::getProjectAssetTempPathWithProjectID(id), true);
    if (!a || !b || !c)
        return nullptr;
    auto project = MNTVideoProject::initWithVideoID(id, ratio);
    std::vector<double> units = ratio ? ratio->ratioUnitsArray() : std::vector<double> {};
    project->setVideoPlayerSize(MNTConstants::calculatePlayerViewSizeForCanvasRatio(units, area));
    project->setRenderResolution(MNTConstants::getActualRenderResolutionWithResolution(MNTConstants::getOutputResolutions()[0], units));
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
    saveQueue().submit([project, completion] {
        dispatch::globalQueue(dispatch::Priority::High)->async([project, completion] {
            auto deliver = [completion](bool ok) {
                dispatch::asyncMain([completion, ok] {
                    if (completion)
                        completion(ok);
                    saveQueue().finished();
                });
            };
            std::string path = projectFilePath(project->projectID());
            auto bytes = foundation::KeyedArchiver::archivedData(*project);
            if (!bytes) {
                std::fprintf(stderr, "Cannot archive the project: %s\n", bytes.error().description().c_str());
                deliver(false);
                return;
            }
            auto existing = files::readFile(path);
            if (existing.ok() && existing.value() == bytes.value()) {
                deliver(true);
                return;
            }
            markExportsStale();
            if (g_failWrites) {
                deliver(false);
                return;
            }
            (void)files::createDirectory(files::parentPath(path));
            auto written = files::writeFileAtomically(path, bytes.value());
            if (!written)
                std::fprintf(stderr, "Cannot save the project: %s\n", written.error().description().c_str());
            deliver(written.ok());
        });
    });
}

std::shared_ptr<MNTVideoProject> MNTVideoProjectHandler::loadVideoProjectWithProjectID(const std::string& projectID) {
    markExportsStale();
    if (!files::isSafeFileName(projectID))
        return nullptr;
    std::string path = projectFilePath(projectID);
    if (!files::isRegularFile(path))
        return nullptr;
    auto bytes = files::readFile(path, 512ull << 20);
    if (!bytes)
        return nullptr;
    MNTVideoProject::registerArchivableClasses();
    auto project = foundation::KeyedUnarchiver::unarchiveObjectOfClass<MNTVideoProject>(bytes.value());
    if (!project) {
        std::fprintf(stderr, "Cannot read the project %s: %s\n", projectID.c_str(), project.error().description().c_str());
        return nullptr;
    }
    std::string thumbnail = MNTConstants::getProjectThumbnailPhotoPathWithProjectID(projectID);
    if (files::exists(thumbnail)) {
        auto image = draw::loadImageFile(thumbnail);
        if (image)
            project.value()->setThumbnailImage(image.value());
    }
    return project.value();
}

void MNTVideoProjectHandler::getProjectsWithCompletionBlock(
    const std::function<void(std::optional<std::vector<std::shared_ptr<MNTVideoProject>>>, std::optional<foundation::Error>)>& completion) {
    std::string folder = MNTConstants::getApplicationProjectsDirectory();
    auto names = files::listDirectory(folder);
    if (!names || names->empty()) {
        completion(std::nullopt, std::nullopt);
        return;
    }
    std::vector<std::string> sorted = names.value();
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    std::reverse(sorted.begin(), sorted.end());
    std::vector<std::shared_ptr<MNTVideoProject>> projects;
    for (auto& name : sorted) {
        std::string dir = folder + "/" + name;
        struct stat st;
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        auto project = loadVideoProjectWithProjectID(name);
        if (!project)
            continue;
        if (project->videoClipCount() > 0)
            projects.push_back(project);
        else if (files::isSafeFileName(project->projectID()))
            (void)files::removeItem(folder + "/" + project->projectID());
    }
    completion(projects, std::nullopt);
}
