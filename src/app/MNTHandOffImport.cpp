/*
 * Turns a handed-over picture or movie into a new project and opens it in the editor. openFile
 * decodes the path, chooses the import by extension and returns while the work may still be
 * running; the outcome arrives later through the Presenter. A picture is first rendered to a
 * temporary movie, so from then on both imports follow the same path: create a project in a
 * matching ratio, add the first clip, set its thumbnail, open the editor. Every failure after the
 * start goes through fail, which shows the message and tells the presenter.
 */
#include "app/MNTHandOffImport.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/MNTVideoProjectEditViewController.hpp"
#include "av/Asset.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Log.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/NRVUtilities.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/Window.hpp"
#include "ui/ViewController.hpp"

namespace {

constexpr double kImageMovieSeconds = 10;
constexpr const char* kImageFailedText = "Sorry your image couldn't be transffered to Montaro";

std::string lowered(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII names would give where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The same area MNTEditorLaunch::newProject uses, so a project gets the same player size whichever
// way it was made.
foundation::Size playerAreaSize() {
    auto screen = ui::Screen::main().size;
    return { screen.width, screen.height - 320 };
}

// The failed callback is what lets the app delegate's queue go on to its next file, so an import
// that stops early has to end here.
void fail(const MNTHandOffImport::Presenter& presenter, const std::string& message) {
    ui::ProgressOverlay::showError(message);
    if (presenter.failed)
        presenter.failed();
}

// Steps 1 and 2 of both imports: the overlay, and the gallery free of presented screens.
std::shared_ptr<ui::ViewController> prepare(const MNTHandOffImport::Presenter& presenter) {
    ui::ProgressOverlay::showWithStatus(MNTConstants::getLocalizedString("IMPORTING"));
    auto gallery = presenter.gallery ? presenter.gallery() : nullptr;
    // The dismissal is started but not waited for, and the import goes on at once.
    if (gallery && gallery->presentedViewController())
        gallery->dismissViewControllerAnimated(true);
    return gallery;
}

void openEditor(const std::shared_ptr<MNTVideoProject>& project, const MNTHandOffImport::Presenter& presenter) {
    // A presenter with its own openEditor takes over the whole presentation; its gallery, delegate
    // and presented members are then not used here. The overlay goes first, so it does not cover
    // the new editor.
    if (presenter.openEditor) {
        ui::ProgressOverlay::dismiss();
        presenter.openEditor(project);
        return;
    }
    auto gallery = presenter.gallery ? presenter.gallery() : nullptr;
    if (!gallery) {
        foundation::logMessage("hand-off: no gallery to open the editor from");
        ui::ProgressOverlay::dismiss();
        if (presenter.failed)
            presenter.failed();
        return;
    }
    auto editor = MNTVideoProjectEditViewController::initWithVideoProject(project);
    editor->setDelegate(presenter.delegate);
    auto presented = presenter.presented;
    // Capturing editor keeps it alive until the presentation has completed and lets presented
    // receive it.
    gallery->presentViewController(editor, true, [editor, presented] {
        if (presented)
            presented(editor);
    });
    ui::ProgressOverlay::dismiss();
}

std::shared_ptr<MNTVideoClip> firstClip(const std::string& path, const std::shared_ptr<MNTVideoProject>& project) {
    auto clip = std::make_shared<MNTVideoClip>(path, project->projectID());
    clip->setStartTime(foundation::Time::zero());
    clip->setVolume(1);
    clip->setContentMode(2);
    return clip;
}

// The 190 x 190 frame at the clip's trim start becomes its thumbnail.
void setThumbnail(const std::shared_ptr<MNTVideoClip>& clip) {
    // An asset or a frame that cannot be read leaves the clip without a new thumbnail; the import
    // still succeeds.
    auto asset = av::URLAsset::make(clip->assetURLString());
    if (!asset)
        return;
    if (auto image = MNTVideoHandler::getUIImageOfVideoAsset(asset, clip->trimTimeRange().start, { 190, 190 }))
        clip->setThumbnailImage(image);
}

}  // namespace

// Judged by extension alone, in any letter case; the contents are not looked at. "/tmp/Trip.JPG"
// is an image, while "/tmp/.png" is None, because std::filesystem treats a leading dot as part of
// the name.
MNTHandOffImport::Kind MNTHandOffImport::kindOfFile(const std::string& path) {
    std::string ext = lowered(std::filesystem::path(path).extension().string());
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".png")
        return Kind::Image;
    if (ext == ".mp4" || ext == ".mov")
        return Kind::Movie;
    return Kind::None;
}

std::string MNTHandOffImport::pathOfFileURL(const std::string& url) {
    std::string path;
    if (url.rfind("file://", 0) == 0) {
        std::string rest = url.substr(7);
        // "file://localhost/..." and "file:///..." name this machine.
        if (rest.rfind("localhost/", 0) == 0)
            rest = rest.substr(9);
        if (rest.empty() || rest.front() != '/')
            return {};
        for (size_t i = 0; i < rest.size(); ++i) {
            // A percent sign without two hex digits after it is kept as it stands, so "/50%.png"
            // and a trailing "%4" pass through unchanged. The check also keeps std::stoi from
            // throwing.
            if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
                path += char(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                path += rest[i];
            }
        }
    } else {
        path = url;
    }
    // A decoded "%00" would end the path early in C calls such as stat, so such a path is refused.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        return {};
    return path;
}

// Works byte by byte, so a UTF-8 "é" (C3 A9) becomes "%C3%A9". For an absolute path without a null
// byte, pathOfFileURL gives back the same path.
std::string MNTHandOffImport::fileURLForPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned, so that c >> 4 stays within 0 to 15 as an index into hex.
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// Matches the orientation only, not the proportions: 1920 x 1080 and 1024 x 768 both look for a
// landscape ratio, and a size of 0 x 0 counts as square. Among several ratios of one shape the
// last wins. The second catalogue entry is the fallback when none fits, and an empty catalogue
// gives null.
std::shared_ptr<MNTCanvasRatio> MNTHandOffImport::getCanvasRatioForSize(const foundation::Size& size) {
    auto ratios = MNTContentManager::canvasRatios();
    std::shared_ptr<MNTCanvasRatio> result = ratios.size() > 1 ? ratios[1] : (ratios.empty() ? nullptr : ratios[0]);
    // The built-in names are the catalogue's own ("16:9"), so the shape is read from the units.
    int wanted = size.width > size.height ? 1 : size.width < size.height ? -1 : 0;
    for (const auto& ratio : ratios) {
        const auto& units = ratio->ratioUnitsArray();
        if (units.size() != 2)
            continue;
        int shape = units[0] > units[1] ? 1 : units[0] < units[1] ? -1 : 0;
        if (shape == wanted)
            result = ratio;
    }
    return result;
}

void MNTHandOffImport::startEditingWithInterAppTransferredImage(const draw::ImagePtr& image, const Presenter& presenter) {
    prepare(presenter);
    if (!image) {
        fail(presenter, kImageFailedText);
        return;
    }
    auto ratio = getCanvasRatioForSize(image->size());
    std::string moviePath = MNTVideoProjectHandler::getTemporaryImageVideoFilePath();
    // The callbacks may run after this method has returned, so they capture the presenter and the
    // shared pointers by value.
    MNTVideoHandler::createVideoFromImageWithAssetWriter(
        image, moviePath, kImageMovieSeconds, [ratio, presenter](const std::optional<std::string>& url, const std::optional<foundation::Error>& error) {
            if (error || !url) {
                fail(presenter, kImageFailedText);
                return;
            }
            auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio, playerAreaSize());
            if (!project) {
                fail(presenter, kImageFailedText);
                return;
            }
            auto clip = firstClip(*url, project);
            // The temporary movie is ours: it moves into the project.
            project->addClip(clip, MNTAddClipOperationAppendMove, [project, clip, presenter](const std::optional<foundation::Error>& added) {
                // Thumbnail, overlay and editor are handled on the main queue, wherever the
                // completion was called.
                foundation::dispatch::asyncMain([project, clip, presenter, added] {
                    if (added) {
                        fail(presenter, added->message);
                        return;
                    }
                    setThumbnail(clip);
                    openEditor(project, presenter);
                });
            });
        });
}

void MNTHandOffImport::startEditingWithAssetURL(const std::string& path, const Presenter& presenter) {
    prepare(presenter);
    foundation::Size dimensions;
    // If no asset can be made, dimensions keeps its default value and the import goes on with the
    // ratio that gives.
    if (auto asset = av::URLAsset::make(path))
        dimensions = getVideoTrackDimensions(*asset);
    auto project = MNTVideoProjectHandler::createVideoProjectWithRatio(getCanvasRatioForSize(dimensions), playerAreaSize());
    if (!project) {
        fail(presenter, MNTConstants::getLocalizedString("The project could not be made"));
        return;
    }
    auto clip = firstClip(path, project);
    // A copy: the file stays where the user keeps it.
    project->addClip(clip, MNTAddClipOperationAppendCopy, [project, clip, presenter](const std::optional<foundation::Error>& error) {
        foundation::dispatch::asyncMain([project, clip, presenter, error] {
            if (error) {
                fail(presenter, error->message);
                return;
            }
            setThumbnail(clip);
            openEditor(project, presenter);
        });
    });
}

// True means an import was started, not that it worked; false means nothing was shown or called,
// and the caller has to carry on by itself.
bool MNTHandOffImport::openFile(const std::string& urlOrPath, const Presenter& presenter) {
    std::string path = pathOfFileURL(urlOrPath);
    if (path.empty())
        return false;
    switch (kindOfFile(path)) {
    case Kind::Image: {
        auto image = draw::loadImageFile(path);
        // A picture that cannot be loaded goes on as null, so it ends in the same message and
        // failed callback as a later failure. That callback has then already run when true is
        // returned.
        startEditingWithInterAppTransferredImage(image.ok() ? *image : nullptr, presenter);
        return true;
    }
    case Kind::Movie:
        startEditingWithAssetURL(path, presenter);
        return true;
    case Kind::None:
        return false;
    }
    return false;
}
