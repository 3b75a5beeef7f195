/*
 * Runs the share screen: the user picks a resolution and frame rate, taps a target, and the
 * project is rendered to a movie that is saved or handed to another app. Taps go through
 * shareButtonTapped to a target method, which does its checks first and then calls
 * exportForTarget, or exportAndSave when the movie must also reach the photo library. Both rest on
 * exportVideoWithVideoProject, which reuses a finished movie of the same name.
 * m_currentSharingStage tells overlayTouched what a tap cancels, and m_alive, held weakly by
 * callbacks, tells them whether the screen still exists.
 */
#include "app/MNTShareViewController.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "app/MNTAnalyticsManager.hpp"
#include "app/MNTShareButton.hpp"
#include "app/MNTShareRating.hpp"
#include "app/MNTShareStatistics.hpp"
#include "editor/MNTAppStyle.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Log.hpp"
#include "foundation/Settings.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "system/Handoff.hpp"
#include "system/PhotoLibrary.hpp"
#include "system/Reachability.hpp"
#include "system/RemoteConfig.hpp"
#include "ui/AlertController.hpp"
#include "ui/Application.hpp"
#include "ui/Icons.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/Window.hpp"

namespace fs = std::filesystem;

namespace {

// A raised flag asks deleteAllExportedVideos for one pass over the export folder; the pass lowers
// it again.
constexpr const char* kDeleteExportedVideosKey = "deleteExportedVideos";
constexpr const char* kAttachmentName = "my_montaro_video.mov";
constexpr const char* kShareText = "Edited using montaro";
// The limits work differently per target: a longer project is cut to 60 seconds for Instagram,
// while Twitter refuses anything outside 1 to 140 seconds.
constexpr double kInstagramLongest = 60;
constexpr double kTwitterShortest = 1;
constexpr double kTwitterLongest = 140;
constexpr float kMailLargestMB = 25;
constexpr float kMessageLargestMB = 100;

// An empty slot means the real exporter. The static lives inside the function, so it is built on
// first use and does not depend on the start-up order of other globals.
std::optional<MNTShareViewController::Exporter>& exporterSlot() {
    static std::optional<MNTShareViewController::Exporter> slot;
    return slot;
}

std::shared_ptr<sys::PhotoLibrary>& photoLibrarySlot() {
    static std::shared_ptr<sys::PhotoLibrary> slot;
    return slot;
}

std::shared_ptr<sys::PhotoLibrary> photoLibrary() { return photoLibrarySlot() ? photoLibrarySlot() : sys::PhotoLibrary::shared(); }

// A new Exporter is returned on each call, so the one that cancels is not the object that started
// the write. This works because the real functions are static; a replacement for tests is copied
// too and must share its state between write and cancel.
MNTShareViewController::Exporter exporter() {
    if (exporterSlot())
        return *exporterSlot();
    MNTShareViewController::Exporter e;
    e.write = [](const std::string& path, const std::shared_ptr<MNTVideoProject>& project, const foundation::Time& duration,
                 MNTVideoHandler::ProgressBlock progress, MNTVideoHandler::URLCompletion completion, int outputHeight) {
        // The composition is read when write is called, so render mode and resolution have to be
        // set on the project before that.
        MNTVideoHandler::writeCompositionToPath(path, project->composition(), project->videoComposition(), project->audioMix(), duration,
                                                std::move(progress), std::move(completion), outputHeight);
    };
    e.cancel = [] { MNTVideoHandler::cancelWriteCompositionToPath(); };
    return e;
}

std::string localized(const std::string& key) { return MNTConstants::getLocalizedString(key); }

// The format must take exactly one floating-point value, also after translation, since translated
// texts are passed in here. Output is cut at 127 bytes.
std::string formatted(const char* format, double value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Takes a percentage from 0 to 100, not a fraction: 45.6 shows as "(46%)". The promise that a tap
// cancels is kept by overlayTouched.
std::string savingStatus(double percent) {
    char number[32];
    std::snprintf(number, sizeof number, "%.0f", percent);
    return localized("SAVING VIDEO") + " (" + number + "%)\n\n " +
           localized("This might take a while, please do not close the app as it might corrupt your video.\n\nTAP TO CANCEL");
}

// A file whose size cannot be read counts as 0 MB and so passes the size limits; the mail path
// checks afterwards that its copy is readable. 26214400 bytes are exactly 25 MB.
float fileMegabytes(const std::string& path) {
    auto size = foundation::files::fileSize(path);
    return size.ok() ? float(*size) / 1024.0f / 1024.0f : 0.0f;
}

// Letters and digits stay, everything else is %XX.
std::string percentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The loop variable is unsigned because a negative char would index outside the hex table and
    // is not allowed in isalnum. Each byte is encoded by itself, so "/a b" becomes "%2Fa%20b".
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string setting(const std::string& key, const std::string& fallback) { return foundation::Settings::shared().stringValue(key, fallback); }

std::string siteURL(const std::string& page) {
    std::string base = setting("site.baseURL", "https://montaro.invalid");
    // Pages start with a slash, so any slashes at the end of the configured base are dropped to
    // avoid a double one.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + page;
}

void openURL(const std::string& url) { ui::Application::shared().openURL(url); }

}  // namespace

// Passing no exporter, or below a null library, brings the real one back.
void MNTShareViewController::setExporterForTesting(std::optional<Exporter> e) { exporterSlot() = std::move(e); }
void MNTShareViewController::setPhotoLibraryForTesting(std::shared_ptr<sys::PhotoLibrary> library) { photoLibrarySlot() = std::move(library); }

MNTShareViewController::MNTShareViewController(std::shared_ptr<MNTVideoProject> project)
    : MNTBaseViewController(true), m_videoProject(std::move(project)) {}

std::shared_ptr<MNTShareViewController> MNTShareViewController::initWithVideoProject(const std::shared_ptr<MNTVideoProject>& project) {
    std::shared_ptr<MNTShareViewController> screen(new MNTShareViewController(project));
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    deleteAllExportedVideos();
    auto outputs = MNTConstants::getOutputResolutions();
    // The third resolution is the preset, and createAndPlaceSubViews highlights index 2 to match,
    // so the two must change together. With fewer than three outputs the member keeps its initial
    // value.
    if (outputs.size() > 2)
        screen->m_selectedOutputResolution = outputs[2];
    // The observer holds the screen weakly; a strong reference would make the screen keep itself
    // alive through its own m_overlayObserver.
    std::weak_ptr<MNTShareViewController> weak = screen;
    screen->m_overlayObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        ui::kProgressOverlayTouchNotification, nullptr, foundation::dispatch::mainQueue(), [weak](const foundation::Notification&) {
            if (auto self = weak.lock())
                self->overlayTouched();
        });
    return screen;
}

// A sign-in or upload still under way is cancelled here, because nobody is left to receive its
// result.
MNTShareViewController::~MNTShareViewController() {
    *m_alive = false;
    if (m_authorizationFlow)
        m_authorizationFlow->cancel();
    cancelPostToYouTube();
    deleteAllExportedVideos();
}

std::string MNTShareViewController::text(const std::string& key) const { return localized(key); }

// ---- Export pipeline ----

std::string MNTShareViewController::getExportPathWithOutputResolutionHeight(double height, const foundation::Time& duration, int fps) {
    // Height, frame rate and length go into the name, which makes it the key for reusing a
    // finished export. A base of "final.mp4" at height 1080, 30 fps and 10.5 seconds gives
    // "final_1080_30_10_50.mp4". The content of the project is not part of the key.
    std::string finalPath = MNTConstants::getFinalVideoFilePath();
    std::string extension = foundation::files::extension(finalPath);
    std::string base = extension.empty() ? finalPath : finalPath.substr(0, finalPath.size() - extension.size() - 1);
    std::string seconds = formatted("%.2f", duration.seconds());
    std::replace(seconds.begin(), seconds.end(), '.', '_');
    char text[64];
    std::snprintf(text, sizeof text, "_%.0f_%d_", height, fps);
    return base + text + seconds + "." + extension;
}

// Does nothing unless the flag is raised. exportVideoWithVideoProject raises it right before its
// call, so there the folder is emptied at once; the calls on creating and destroying the screen
// act only if a raised flag was left behind.
void MNTShareViewController::deleteAllExportedVideos() {
    auto& defaults = foundation::UserDefaults::standard();
    if (!defaults.boolForKey(kDeleteExportedVideosKey))
        return;
    // The flag is lowered and stored before the folder is listed, so one raised flag gives one
    // pass, whether or not the files can be removed.
    defaults.setBool(kDeleteExportedVideosKey, false);
    (void)defaults.synchronize();
    std::string folder = MNTConstants::getApplicationExportDirectory();
    auto names = foundation::files::listDirectory(folder);
    if (!names.ok())
        return;
    for (const auto& name : *names)
        (void)foundation::files::removeItem(folder + "/" + name);
}

// Renders m_videoProject, not the project passed in. The steps are: reuse an existing movie, empty
// the folder, switch the project to export settings, write, and on completion switch it back
// before the caller hears the result.
void MNTShareViewController::exportVideoWithVideoProject(const std::shared_ptr<MNTVideoProject>&, const foundation::Time& duration,
                                                         const std::string& exportPath, ExportCompletion completion) {
    // Movies appear at their path only once complete, so an existing file is a finished one.
    if (foundation::files::isRegularFile(exportPath)) {
        // Here the completion runs before this method returns, with no stage set and the project
        // untouched, so callers must not rely on it arriving later.
        completion(exportPath, std::nullopt);
        return;
    }
    auto& defaults = foundation::UserDefaults::standard();
    // Raising the flag just before the call makes it empty the folder now. At most one finished
    // movie is therefore kept: exporting at 1080, then at 720, then at 1080 again renders three
    // times.
    defaults.setBool(kDeleteExportedVideosKey, true);
    (void)defaults.synchronize();
    deleteAllExportedVideos();
    // No background tasks on a desktop: the flag only marks the running export.
    m_saveBackgroundTask = true;
    auto project = m_videoProject;
    for (const auto& clip : project->videoClips())
        clip->setBackgroundCanvasImage(nullptr);
    // A project without a canvas ratio is rendered as 16:9.
    std::vector<double> units = project->canvasRatio() ? project->canvasRatio()->ratioUnitsArray() : std::vector<double> { 16, 9 };
    project->setRenderResolution(MNTConstants::getActualRenderResolutionWithResolution(m_selectedOutputResolution, units));
    // Mode 1 holds for the export; the completion below and dismissViewController both put mode 0
    // back.
    project->setRenderMode(1);
    // The stage is set before the write starts, because progress reports are dropped and overlay
    // taps have no effect in any other stage.
    m_currentSharingStage = SharingStageExport;
    ui::ProgressOverlay::showWithStatus(savingStatus(0));
    // The raw self is touched only after the weak pointer has been locked, which fails once the
    // screen and its m_alive are gone.
    std::weak_ptr<bool> alive = m_alive;
    auto* self = this;
    exporter().write(
        exportPath, project, duration,
        [alive, self](float fraction) {
            // After a cancel the stage is no longer Export, so a late progress report cannot bring
            // the dismissed overlay back. A fraction of 0.25 shows as 25%.
            if (alive.lock() && self->m_currentSharingStage == SharingStageExport)
                ui::ProgressOverlay::showWithStatus(savingStatus(double(fraction) * 100));
        },
        [alive, self, project, completion](const std::optional<std::string>& url, const std::optional<foundation::Error>& error) {
            // When the screen is gone the caller is not told and the project is not reset here;
            // leaving through dismissViewController has already restored the render mode.
            if (!alive.lock())
                return;
            self->m_currentSharingStage = SharingStageNone;
            self->m_saveBackgroundTask = false;
            // The render caches of text and image clips are dropped before mode 0 returns, so what
            // was drawn for the export is not reused afterwards.
            for (const auto& clip : project->textClips())
                clip->clearRenderCache();
            for (const auto& clip : project->imageClips())
                clip->clearRenderCache();
            project->setRenderMode(0);
            completion(url, error);
        },
        int(std::lround(m_selectedOutputResolution.height)));
}

void MNTShareViewController::overlayTouched() {
    // While the browser has the sign-in, a tap gives it up (ends as cancelled, with no message).
    if (m_authorizationFlow) {
        // The sign-in is tested first and ends the method, so one tap never cancels both the
        // sign-in and a running stage.
        m_authorizationFlow->cancel();
        return;
    }
    if (m_currentSharingStage == SharingStageExport) {
        // The stage is cleared before the cancel call, so progress arriving while the writer stops
        // is already ignored. The overlay is dismissed through the main queue, after this touch
        // has been handled.
        m_currentSharingStage = SharingStageNone;
        exporter().cancel();
        m_saveBackgroundTask = false;
        foundation::dispatch::asyncMain([] { ui::ProgressOverlay::dismiss(); });
    } else if (m_currentSharingStage == SharingStageUpload) {
        m_currentSharingStage = SharingStageNone;
        cancelPostToYouTube();
        foundation::dispatch::asyncMain([] { ui::ProgressOverlay::dismiss(); });
    }
}

// Saves a finished movie to the photo library. The space check answers at once on the caller's
// thread; otherwise the copy runs on a background queue and the completion comes on the main
// queue.
void MNTShareViewController::saveVideoToPhotoAlbumWithVideoURL(const std::string& url,
                                                               std::function<void(const std::optional<foundation::Error>&)> completion) {
    auto library = photoLibrary();
    auto size = foundation::files::fileSize(url);
    // An unreadable size counts as 0, which passes the space check and leaves the failure to
    // saveVideo. A file exactly as large as the free space also passes.
    uint64_t bytes = size.ok() ? *size : 0;
    uint64_t freeBytes = library->freeSpaceInBytes();
    if (freeBytes < bytes) {
        completion(MNTConstants::createErrorWithText(std::string("Not enough free disk space")));
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    auto* self = this;
    foundation::dispatch::globalQueue()->async([library, url, bytes, freeBytes, alive, self, completion] {
        auto saved = library->saveVideo(url);
        foundation::dispatch::asyncMain([saved, bytes, freeBytes, alive, self, completion] {
            // Just the member write depends on the screen being alive. The completion runs in
            // either case, so a caller that uses its own screen in it must test that first, as
            // exportAndSave does.
            if (alive.lock())
                self->m_saveBackgroundTask = false;
            if (saved.ok()) {
                completion(std::nullopt);
                return;
            }
            foundation::Error error = saved.error();
            // Space can still run out during the copy. This error is logged with the sizes
            // measured before the copy and then replaced by a text the user can act on; other
            // errors pass through unchanged.
            if (error.code == sys::PhotoLibrary::kLowDiskErrorCode) {
                const double mb = 1024.0 * 1024.0;
                char message[160];
                // Zero free bytes would divide by zero, so the ratio is then given as 0. A 300 MB
                // file with 400 MB free gives 0.75.
                std::snprintf(message, sizeof message, "Ratio : %%%.2f, Free space : %.2f MB, File size : %.2f MB",
                              freeBytes ? double(bytes) / double(freeBytes) : 0.0, double(freeBytes) / mb, double(bytes) / mb);
                MNTAnalyticsManager::sharedManager().logError("NSCocoaErrorDomain", message);
                error = MNTConstants::createErrorWithText(std::string(
                    "Your video cannot be saved because it looks like you're running low on disk space. Please free up some space on your "
                    "device and try again"));
            }
            completion(error);
        });
    });
}

// Copies for other apps live outside the export folder, so emptying that folder does not take away
// a file another app is still reading.
std::string MNTShareViewController::shareFolder() { return foundation::paths::cacheFolder() + "/Share"; }

void MNTShareViewController::emptyShareFolder() {
    std::error_code error;
    // The error code overload does not throw on file errors, and a folder that does not exist is
    // not an error.
    fs::remove_all(shareFolder(), error);
}

// Gives the movie a second name in a fresh folder and returns its absolute path, or nothing when
// that fails. The separate folder lets two hand-offs use the same file name, such as the fixed
// mail attachment name, without colliding.
std::optional<std::string> MNTShareViewController::handOffCopy(const std::string& moviePath, const std::string& name) {
    std::error_code error;
    fs::create_directories(shareFolder(), error);
    std::string folder = shareFolder() + "/XXXXXX";
    // mkdtemp replaces the six X characters in place, so folder holds the real name afterwards. It
    // also fails when the parent could not be created, which is why the earlier error is not read.
    if (!mkdtemp(folder.data()))
        return std::nullopt;
    std::string copy = folder + "/" + name;
    // A second name for the same file costs no space; another disk gets a copy.
    if (link(moviePath.c_str(), copy.c_str()) != 0) {
        fs::copy_file(moviePath, copy, error);
        if (error) {
            // A failed copy may leave a partial file, so its whole folder goes.
            fs::remove_all(folder, error);
            return std::nullopt;
        }
    }
    return fs::absolute(copy).string();
}

// Exports with the chosen resolution and frame rate and calls onSuccess with the movie's path.
// Failures end here as an overlay message, and onSuccess is skipped when the screen is gone, so
// the targets may use a raw self directly inside it.
void MNTShareViewController::exportForTarget(const foundation::Time& duration, std::function<void(const std::string& path)> onSuccess) {
    std::string path = getExportPathWithOutputResolutionHeight(m_selectedOutputResolution.height, duration, m_videoProject->fps());
    std::weak_ptr<bool> alive = m_alive;
    exportVideoWithVideoProject(m_videoProject, duration, path,
                                [alive, onSuccess](const std::optional<std::string>& url, const std::optional<foundation::Error>& error) {
                                    if (!alive.lock())
                                        return;
                                    // A result with neither an error nor a path is also treated as
                                    // a failure and gets a fallback message.
                                    if (error || !url) {
                                        std::string message = error ? error->message : std::string("Export failed");
                                        foundation::dispatch::asyncMain([message] { ui::ProgressOverlay::showError(message); });
                                        return;
                                    }
                                    onSuccess(*url);
                                });
}

// Exports, then saves to the photo library, and calls onSaved if both worked and the screen still
// exists. The test is repeated after the save because the screen can be closed while the copy
// runs.
void MNTShareViewController::exportAndSave(const foundation::Time& duration,
                                           std::function<void(const std::string& exported, const std::string& saved)> onSaved) {
    std::weak_ptr<bool> alive = m_alive;
    auto* self = this;
    exportForTarget(duration, [alive, self, onSaved](const std::string& path) {
        ui::ProgressOverlay::showWithStatus(localized("Writing to disk"));
        self->saveVideoToPhotoAlbumWithVideoURL(path, [alive, path, onSaved](const std::optional<foundation::Error>& error) {
            if (!alive.lock())
                return;
            if (error) {
                ui::ProgressOverlay::showError(error->message);
                return;
            }
            // Both arguments carry the export path; the place of the copy in the library is not
            // passed on.
            onSaved(path, path);
        });
    });
}

// Title and message are translation keys. Without a cancel button there is a lone OK that closes
// the alert, and onOK is not run, so an action needs withCancel.
void MNTShareViewController::presentAlert(const std::string& message, const std::string& title, std::function<void()> onOK, bool withCancel) {
    auto alert = ui::AlertController::make(title.empty() ? "" : text(title), text(message));
    if (withCancel) {
        alert->addAction(ui::AlertAction::make(text("Cancel"), ui::AlertActionStyle::Cancel));
        alert->addAction(ui::AlertAction::make(text("OK"), ui::AlertActionStyle::Default, [onOK](const ui::AlertAction&) {
            if (onOK)
                onOK();
        }));
    } else {
        alert->addAction(ui::AlertAction::make(text("OK"), ui::AlertActionStyle::Cancel));
    }
    presentViewController(alert, true);
}

// ---- Targets ----

void MNTShareViewController::saveToGallery() {
    if (!checkPhotoLibraryAccess())
        return;
    // Tested before the export, so the user does not wait for a render that could not be stored.
    if (!photoLibrary()->canSaveVideos()) {
        ui::ProgressOverlay::showError(text("The videos folder cannot be written"));
        return;
    }
    // The event is sent before the export, so an export that is cancelled or fails is counted as
    // well; Instagram and OTHER report later, after the movie exists.
    logEventWithType("Gallery");
    std::weak_ptr<bool> alive = m_alive;
    auto* self = this;
    exportForTarget(m_videoProject->duration(), [alive, self](const std::string& path) {
        ui::ProgressOverlay::showWithStatus(localized("Writing to disk"));
        // This completion touches no member of the screen, so it can report the result even when
        // the screen was closed during the save.
        self->saveVideoToPhotoAlbumWithVideoURL(path, [alive](const std::optional<foundation::Error>& error) {
            if (error)
                ui::ProgressOverlay::showError(error->message);
            else
                ui::ProgressOverlay::showSuccess(localized("Saved to Gallery"));
        });
    });
}

void MNTShareViewController::shareToInstagram() {
    if (!checkPhotoLibraryAccess())
        return;
    auto& handoff = sys::Handoff::shared();
    // Without the app nothing is exported; the alert offers to open its store page instead.
    if (!handoff.canOpenURL("instagram://camera")) {
        presentAlert("You don’t have the Instagram app installed on your device. Proceed to download it from the App Store.",
                     "Instagram not installed", [] { openURL(setting("share.instagramStoreURL", "https://apps.apple.com/app/instagram/id389801252")); },
                     true);
        return;
    }
    foundation::Time duration = m_videoProject->duration();
    // 36000 units at 600 per second are 60 seconds. A 75-second project is exported with that
    // length, and since the length is in the file name, the short movie is not mistaken for a full
    // one.
    if (duration.seconds() > kInstagramLongest)
        duration = foundation::Time::make(36000, 600);
    std::weak_ptr<bool> alive = m_alive;
    auto* self = this;
    exportAndSave(duration, [alive, self](const std::string& exported, const std::string&) {
        self->logEventWithType("Instagram");
        self->m_saveBackgroundTask = false;
        ui::ProgressOverlay::dismiss();
        // The hand-off gets its own copy: the gallery empties the Export folder on appearing.
        std::string movie = handOffCopy(exported, fs::path(exported).filename().string()).value_or(exported);
        // The file address is itself a query value, so all of it is encoded; a raw & in the path
        // would end the value early.
        openURL("instagram://library?AssetPath=" + percentEncoded("file://" + movie) + "&InstagramCaption=");
    });
}

void MNTShareViewController::shareViaFacebook() {
    if (!checkPhotoLibraryAccess())
        return;
    // App and connection are tested before the export, as rendering can take long.
    if (!sys::Handoff::shared().canOpenURL("fb://")) {
        ui::ProgressOverlay::showError(text("You don't have the Facebook app installed. Please download it from the App Store and try this again."));
        return;
    }
    if (!sys::Reachability::shared().isReachable()) {
        ui::ProgressOverlay::showError(text("Internet Connection Required"));
        return;
    }
    auto* self = this;
    exportAndSave(m_videoProject->duration(), [self](const std::string&, const std::string&) {
        ui::ProgressOverlay::dismiss();
        // The movie is not passed along: it is in the photo library by now, OK merely opens the
        // app, and the user picks the video there.
        self->presentAlert("Your video is saved. Now you'll be directed to the Facebook app. From there, choose the video you've just created and post it.",
                           "", [] { openURL("fb://"); }, true);
    });
}

void MNTShareViewController::shareViaMailButton() {
    auto& handoff = sys::Handoff::shared();
    if (!handoff.canSendMail()) {
        foundation::dispatch::asyncMain([] { ui::ProgressOverlay::dismiss(); });
        presentAlert("Please setup an email account in Settings", "", {}, false);
        return;
    }
    auto* self = this;
    exportForTarget(m_videoProject->duration(), [self](const std::string& path) {
        self->m_saveBackgroundTask = false;
        // The limit is exceeded above 25 MB; a file of exactly 25 MB may still be sent.
        if (fileMegabytes(path) > kMailLargestMB) {
            ui::ProgressOverlay::showError(formatted(localized("File size is more than %.f MB").c_str(), kMailLargestMB));
            return;
        }
        auto copy = handOffCopy(path, kAttachmentName);
        // Readability is checked before the mail client starts, since a failure there would not be
        // reported back.
        if (!copy || access(copy->c_str(), R_OK) != 0) {
            ui::ProgressOverlay::showError(localized("File size is too big to send via email"));
            return;
        }
        std::string body = "\n\n" + localized("Created using Montaro - Get it on the App Store") + " " +
                           setting("share.appStoreLink", "https://montaro.invalid/app");
        // The mail client reports nothing back: once it started there is nothing more to say.
        if (sys::Handoff::shared().composeMail(localized("Check this out! - I've created with Montaro"), body, *copy))
            ui::ProgressOverlay::dismiss();
        else
            ui::ProgressOverlay::showError(localized("EMAIL FAILED"));
    });
}

void MNTShareViewController::shareViaMessage(const std::string&) {
    auto* self = this;
    exportForTarget(m_videoProject->duration(), [self](const std::string& path) {
        self->m_saveBackgroundTask = false;
        ui::ProgressOverlay::dismiss();
        // No message composer on a desktop (canSendText is never true), so the alert always shows.
        if (sys::Handoff::shared().canSendText() && fileMegabytes(path) > kMessageLargestMB) {
            ui::ProgressOverlay::showError(formatted(localized("File size is more than %.f MB").c_str(), kMessageLargestMB));
            return;
        }
        self->presentAlert("You can't send a message right now, make sure you have set-up SMS / iMessage properly", "",
                           [] { foundation::dispatch::asyncMain([] { ui::ProgressOverlay::dismiss(); }); }, true);
    });
}

void MNTShareViewController::shareViaTwitter(const std::string&) {
    if (!checkPhotoLibraryAccess())
        return;
    if (!sys::Handoff::shared().canOpenURL("twitter://post?message=")) {
        std::string message = text("You don't have the Twitter app installed. Please download the app from the App Store and try this again.");
        foundation::dispatch::asyncMain([message] { ui::ProgressOverlay::showError(message); });
        return;
    }
    if (!sys::Reachability::shared().isReachable()) {
        ui::ProgressOverlay::showError(text("Internet Connection Required"));
        return;
    }
    double seconds = m_videoProject->duration().seconds();
    // Both bounds are allowed values: 140 and 1 second pass, 140.5 and 0.9 are refused before any
    // rendering.
    if (seconds > kTwitterLongest) {
        ui::ProgressOverlay::showError(text("Videos must be less than 140 seconds long"));
        return;
    }
    if (seconds < kTwitterShortest) {
        ui::ProgressOverlay::showError(text("Videos must be at least 1 second long"));
        return;
    }
    auto* self = this;
    exportAndSave(m_videoProject->duration(), [self](const std::string&, const std::string&) {
        foundation::dispatch::asyncMain([] { ui::ProgressOverlay::dismiss(); });
        self->presentAlert("Your video is saved. Now you'll be directed to the Twitter app. From there, choose the video you've just created and include it in your tweet.",
                           "", [] { openURL("twitter://post?message="); }, true);
    });
}

void MNTShareViewController::shareViaOthers() {
    auto* self = this;
    exportForTarget(m_videoProject->duration(), [self](const std::string& path) {
        self->m_saveBackgroundTask = false;
        ui::ProgressOverlay::dismiss();
        auto copy = handOffCopy(path, fs::path(path).filename().string());
        // The event is logged once another app has taken the file; a failed copy shows the same
        // message as having no app.
        if (copy && sys::Handoff::shared().openFileInOtherApp(*copy))
            self->logEventWithType("Other");
        else
            ui::ProgressOverlay::showError(localized("You don't have any other apps to share your video with"));
    });
}

void MNTShareViewController::shareViaWhatsApp() {
    ui::ProgressOverlay::show();
    auto* self = this;
    exportForTarget(m_videoProject->duration(), [self](const std::string& path) {
        self->m_saveBackgroundTask = false;
        // The copy keeps the movie's content and base name but gets another extension, so
        // "final_1080_30_10_50.mp4" is handed over as "final_1080_30_10_50.wam".
        auto copy = handOffCopy(path, fs::path(path).stem().string() + ".wam");
        if (!copy) {
            ui::ProgressOverlay::showError(localized("You don't have enough space on your device"));
            return;
        }
        if (sys::Handoff::shared().openFileInOtherApp(*copy))
            foundation::dispatch::asyncMain([] { ui::ProgressOverlay::dismiss(); });
        else
            ui::ProgressOverlay::showError(localized("WhatsApp not installed"));
    });
}

// ---- Screen ----

void MNTShareViewController::shareButtonTapped(MNTShareButton& button) {
    // The array is searched to get the owning pointer for a reference. The WhatsApp button is not
    // in the array, so a tap on it leaves m_lastTappedShareButton as it was.
    for (const auto& b : m_shareButtonsArray)
        if (b.get() == &button)
            m_lastTappedShareButton = b;
    // The comparison uses the untranslated identity, so it works in any language; the strings must
    // match the item table in createAndPlaceSubViews.
    const std::string& identity = button.identity();
    if (identity == "PHOTOS")
        saveToGallery();
    else if (identity == "INSTAGRAM")
        shareToInstagram();
    else if (identity == "FACEBOOK")
        shareViaFacebook();
    else if (identity == "YOUTUBE")
        shareToYouTube();
    else if (identity == "EMAIL")
        shareViaMailButton();
    else if (identity == "MESSAGE")
        shareViaMessage(kShareText);
    else if (identity == "TWITTER")
        shareViaTwitter(kShareText);
    else if (identity == "OTHER")
        shareViaOthers();
    else if (identity == "WHATSAPP") {
        if (ui::Screen::main().idiom == ui::Screen::Idiom::Pad)
            ui::ProgressOverlay::showError(text("WHATSAPP NOT AVAILABLE FOR iPADS"));
        else
            shareViaWhatsApp();
    } else if (identity == "TERMS OF USE")
        termsOfUseButtonTapped();
    else if (identity == "PRIVACY POLICY")
        privacyPolicyButtonTapped();
}

void MNTShareViewController::makeResolutionSelectedWithButton(ui::Button& button) {
    auto outputs = MNTConstants::getOutputResolutions();
    // Buttons and outputs are paired by index, both following the order of getOutputResolutions.
    // Every button is recoloured, so exactly the tapped one ends in the selected colour, and the
    // next export uses its height.
    for (size_t i = 0; i < m_resolutionButtons.size(); ++i) {
        bool tapped = m_resolutionButtons[i].get() == &button;
        m_resolutionButtons[i]->setTitleColor(mntstyle::appColor(tapped ? 2 : 1));
        if (tapped && i < outputs.size())
            m_selectedOutputResolution = outputs[i];
    }
}

void MNTShareViewController::resolutionButtonTapped(ui::Button& button) { makeResolutionSelectedWithButton(button); }

void MNTShareViewController::fpsButtonTapped(ui::Button& button) {
    if (!MNTContentManager::is60fpsSupportedOnCurrentDevice()) {
        presentAlert("Your device doesn't support video playback at 60 fps. Consider upgrading to a newer device to be able to use this feature.",
                     "", {}, false);
        return;
    }
    bool sixty = &button == m_fps60Button.get();
    m_fps30Button->setTitleColor(mntstyle::appColor(sixty ? 1 : 2));
    m_fps60Button->setTitleColor(mntstyle::appColor(sixty ? 2 : 1));
    m_fps30Button->setSelected(!sixty);
    m_fps60Button->setSelected(sixty);
    // The frame rate is stored in the project itself and is part of the export name, so a change
    // leads to a new export.
    m_videoProject->setFps(sixty ? 60 : 30);
    auto project = m_videoProject;
    // Saving waits until the project has been prepared for the new rate and then happens whether
    // or not preparing gave an error. The block holds the project, so it may finish after the
    // screen is closed.
    project->prepareWithCompletionBlock([project](const std::optional<foundation::Error>&) {
        MNTVideoProjectHandler::saveVideoProject(project, [](bool) {});
    });
}

void MNTShareViewController::termsOfUseButtonTapped() {
    std::string url = siteURL("/termsofuse.html");
    if (sys::Handoff::shared().canOpenURL(url))
        openURL(url);
}

void MNTShareViewController::privacyPolicyButtonTapped() {
    std::string url = siteURL("/privacypolicy.html");
    if (sys::Handoff::shared().canOpenURL(url))
        openURL(url);
}

void MNTShareViewController::dismissViewController() {
    MNTBaseViewController::dismissViewController();
    // The project goes on being used after this screen, so export mode is left here in case no
    // completion did it.
    m_videoProject->setRenderMode(0);
    // Dropping the observer before the dismissal keeps later overlay taps from reaching a screen
    // that is on its way out.
    m_overlayObserver.reset();
    // The address serves as the sender's identity for listeners.
    foundation::NotificationCenter::defaultCenter().post(kModalViewControllerDismissedNotification, static_cast<const void*>(this));
    dismissViewControllerAnimated(true);
}

void MNTShareViewController::logEventWithType(const std::string& type) { share_statistics::logEventWithType(*m_videoProject, type); }

void MNTShareViewController::checkRating() {
    // The remote number is cut to a whole one, so 2.9 counts as 2.
    int frequency = int(sys::RemoteConfig::shared()->numberForKey("share_rating_frequency"));
    if (share_rating::checkRating(foundation::UserDefaults::standard(), frequency))
        setIsActiveDialogExist(true);
}

void MNTShareViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto v = view();
    mntstyle::styleCard(*v, mntstyle::appColor(2));
    v->setTestId("share.screen");
    bool pad = ui::Screen::main().idiom == ui::Screen::Idiom::Pad;
    double presenterWidth = ui::Screen::main().size.width;
    // The app window can be narrower than the display, so its width is preferred and the screen is
    // the fallback.
    if (auto window = MNTAppDelegateAccess::appWindow())
        presenterWidth = window->bounds().size.width;
    // On a window 390 points wide the grid gets 360 and each share button 180. Both widths must be
    // known before createAndPlaceSubViews, which builds the buttons from them.
    m_availableWidth = pad ? 450 : presenterWidth - 30;
    m_shareButtonWidth = m_availableWidth / 2;
    createAndPlaceSubViews();
    // The marked frame rate comes from the project, so an earlier choice shows again; a rate other
    // than 60 is shown as 30.
    bool sixty = m_videoProject->fps() == 60;
    m_fps30Button->setSelected(!sixty);
    m_fps60Button->setSelected(sixty);
    m_fps30Button->setTitleColor(mntstyle::appColor(sixty ? 1 : 2));
    m_fps60Button->setTitleColor(mntstyle::appColor(sixty ? 2 : 1));
    // Idle sleep is turned off so that the device does not lock during a long export without
    // touches.
    ui::Application::shared().setIdleTimerDisabled(true);
}

void MNTShareViewController::viewDidAppear(bool animated) {
    MNTBaseViewController::viewDidAppear(animated);
    // Each appearance counts as a visit, not just the first one of this screen object.
    checkRating();
}

void MNTShareViewController::createAndPlaceSubViews() {
    auto v = view();
    m_backButton = ui::View::make<ui::Button>();
    m_backButton->setTitle(text("BACK"));
    if (auto arrow = ui::imageNamed("LeftArrowIcon"))
        m_backButton->setImage(arrow);
    m_backButton->titleLabel()->setFont(mntstyle::appFont(16));
    // The arrow and the title share 75 points; a longer translation shrinks rather than clips.
    m_backButton->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    m_backButton->titleLabel()->setMinimumScaleFactor(0.6);
    m_backButton->setTitleColor(mntstyle::appColor(1));
    m_backButton->setTitleEdgeInsets({ 0, 5, 0, 0 });
    m_backButton->setTestId("share.back");
    m_backButton->addTarget(ui::ControlEventTouchUpInside, [this](ui::Control&) { backButtonTapped(); });

    m_titleLabel = ui::View::make<ui::Label>();
    m_titleLabel->setText(text("RESOLUTION AND FPS"));
    m_titleLabel->setTextColor(mntstyle::appColor(0));
    m_titleLabel->setFont(mntstyle::appFont(16));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    v->addSubview(m_titleLabel);
    v->addSubview(m_backButton);

    m_resolutionRow = ui::View::make();
    m_resolutionRow->setBackgroundColor(ui::withAlpha(ui::Color::black(), 0.2));
    v->addSubview(m_resolutionRow);
    auto outputs = MNTConstants::getOutputResolutions();
    for (size_t i = 0; i < outputs.size(); ++i) {
        auto button = ui::View::make<ui::Button>();
        button->setTag(int(i));
        std::string name = MNTConstants::getOutputResolutionNameWithResolutionValue(outputs[i]).value_or("");
        button->setTitle(text(name) + "\n" + formatted("%.fP", outputs[i].height));
        button->titleLabel()->setNumberOfLines(2);
        button->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
        button->titleLabel()->setFont(mntstyle::appFont(14));
        // Index 2 is marked because initWithVideoProject presets the third output.
        button->setTitleColor(mntstyle::appColor(i == 2 ? 2 : 1));
        button->setTestId("share.resolution." + std::to_string(i));
        button->addTarget(ui::ControlEventTouchUpInside, [this](ui::Control& c) { resolutionButtonTapped(static_cast<ui::Button&>(c)); });
        m_resolutionRow->addSubview(button);
        m_resolutionButtons.push_back(button);
    }

    m_fpsRow = ui::View::make();
    m_fpsRow->setBackgroundColor(ui::withAlpha(ui::Color::black(), 0.3));
    v->addSubview(m_fpsRow);
    for (int fps : { 30, 60 }) {
        auto button = ui::View::make<ui::Button>();
        button->setTitle(text(fps == 30 ? "30 FPS" : "60 FPS"));
        button->titleLabel()->setFont(mntstyle::appFont(16));
        button->setTitleColor(mntstyle::appColor(1));
        button->setTestId("share.fps." + std::to_string(fps));
        button->addTarget(ui::ControlEventTouchUpInside, [this](ui::Control& c) { fpsButtonTapped(static_cast<ui::Button&>(c)); });
        m_fpsRow->addSubview(button);
        (fps == 30 ? m_fps30Button : m_fps60Button) = button;
    }

    m_scrollView = ui::View::make<ui::ScrollView>();
    m_scrollView->setTestId("share.grid");
    v->addSubview(m_scrollView);
    struct Item {
        const char* identity;
        const char* icon;
    };
    // The order here is the order in the grid, left to right and then down. An identity is also
    // the translation key of its title, and a null icon gives a button with text alone.
    static const Item items[] = { { "PHOTOS", "ShareGalleryIcon" }, { "INSTAGRAM", "ShareInstagramIcon" }, { "FACEBOOK", "ShareFacebookIcon" },
                                  { "YOUTUBE", "ShareYoutubeIcon" }, { "EMAIL", "ShareEmailIcon" },          { "MESSAGE", "ShareMessageIcon" },
                                  { "TWITTER", "ShareTwitterIcon" }, { "OTHER", "ShareOtherIcon" },          { "TERMS OF USE", nullptr },
                                  { "PRIVACY POLICY", nullptr } };
    auto makeButton = [this](const std::string& identity, const char* icon) {
        auto button = MNTShareButton::initWithFrame(ui::Rect::make(0, 0, m_shareButtonWidth, m_shareButtonHeight), identity, text(identity),
                                                    ui::Color::white(), icon ? ui::imageNamed(icon) : nullptr, 0);
        button->addTarget(ui::ControlEventTouchUpInside, [this](ui::Control& c) { shareButtonTapped(static_cast<MNTShareButton&>(c)); });
        return button;
    };
    for (const auto& item : items) {
        auto button = makeButton(item.identity, item.icon);
        m_scrollView->addSubview(button);
        m_shareButtonsArray.push_back(button);
    }
    // Built and wired, not placed in the grid.
    m_whatsAppButton = makeButton("WHATSAPP", "ShareWhatsappIcon");
    // Buttons fill two columns, and with an odd count the last one is centred. For ten buttons
    // there are five rows; button 3 goes to the right column of the second row.
    size_t count = m_shareButtonsArray.size();
    for (size_t k = 0; k < count; ++k) {
        double x = k % 2 == 0 ? 0 : m_shareButtonWidth;
        if (count % 2 == 1 && k == count - 1)
            x = (m_availableWidth - m_shareButtonWidth) / 2;
        m_shareButtonsArray[k]->setFrame(ui::Rect::make(x, double(k / 2) * (m_shareButtonHeight + 2), m_shareButtonWidth, m_shareButtonHeight));
    }
    m_rowCount = int((count + 1) / 2);
    // Rows are two points apart and the last has no gap below it: five rows of height 60 need 5 *
    // 62 - 2 = 308 points.
    m_scrollView->setContentSize({ m_availableWidth, m_rowCount * (m_shareButtonHeight + 2) - 2 });
}

void MNTShareViewController::viewDidLayoutSubviews() {
    MNTBaseViewController::viewDidLayoutSubviews();
    // A layout pass can come before viewDidLoad has built the views; the scroll view is the last
    // container created, so its presence means the rows exist too.
    if (!m_scrollView)
        return;
    auto b = view()->bounds();
    double w = b.size.width;
    double top = topInset();
    m_titleLabel->setFrame(ui::Rect::make(0, top, w, 50));
    m_backButton->setFrame(ui::Rect::make(10, top, 75, 50));
    m_resolutionRow->setFrame(ui::Rect::make(0, top + 50, w, 60));
    // The row is shared evenly, so three buttons on 360 points get 120 each; the empty case avoids
    // a division by zero.
    double each = m_resolutionButtons.empty() ? 0 : w / double(m_resolutionButtons.size());
    for (size_t i = 0; i < m_resolutionButtons.size(); ++i)
        m_resolutionButtons[i]->setFrame(ui::Rect::make(each * double(i), 0, each, 60));
    // The resolution row ends at top + 110 and this one at top + 170, which leaves ten points
    // before each following block.
    m_fpsRow->setFrame(ui::Rect::make(0, top + 120, w, 50));
    m_fps30Button->setFrame(ui::Rect::make(0, 0, w / 2, 50));
    m_fps60Button->setFrame(ui::Rect::make(w / 2, 0, w - w / 2, 50));
    double gridTop = top + 180;
    double contentHeight = m_rowCount * (m_shareButtonHeight + 2) - 2;
    // The grid is as tall as its content when that fits and scrolls otherwise. On a very low view
    // the remaining height would be negative, so it stops at 0.
    double height = std::max(0.0, std::min(contentHeight, b.size.height - gridTop));
    m_scrollView->setFrame(ui::Rect::make((w - m_availableWidth) / 2, gridTop, m_availableWidth, height));
}
