#pragma once
// Files handed over by other apps (named on the command line, dropped on the window, passed on
// by a second instance): an image or a movie becomes a new project on a canvas ratio chosen by
// its shape, with the media as its first clip, opened in the editor over the gallery. The
// user's file is copied, never moved. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "draw/Image.hpp"
#include "foundation/Geometry.hpp"

class MNTCanvasRatio;
class MNTVideoProject;
class MNTVideoProjectEditViewControllerDelegate;
namespace ui {
class ViewController;
}

class MNTHandOffImport {
public:
    enum class Kind { None = 0, Image = 1, Movie = 2 };
    // By the extension, whatever its case: ".jpg", ".jpeg", ".png" are images, ".mp4", ".mov" movies.
    static Kind kindOfFile(const std::string& path);
    // "file:///a%20b.mp4" or an absolute path; "" for anything else.
    static std::string pathOfFileURL(const std::string& url);
    // The "file://" URL of an absolute path, every byte but unreserved ones and "/" escaped.
    static std::string fileURLForPath(const std::string& path);
    // The built-in ratio of the shape: 16 x 9 when wider than high, 9 x 16 when higher, 1 x 1
    // otherwise (a movie without a picture too).
    static std::shared_ptr<MNTCanvasRatio> getCanvasRatioForSize(const foundation::Size& size);

    struct Presenter {
        // The screen the editor is presented from (the gallery); none ends the import with a log.
        std::function<std::shared_ptr<ui::ViewController>()> gallery;
        std::shared_ptr<MNTVideoProjectEditViewControllerDelegate> delegate;
        // Opens the editor on the new project in place of presenting it from the gallery here.
        std::function<void(const std::shared_ptr<MNTVideoProject>& project)> openEditor;
        // Told once the editor is presented (tests).
        std::function<void(const std::shared_ptr<ui::ViewController>& editor)> presented;
        // Told when the import ends with its error shown.
        std::function<void()> failed;
    };

    // The image as a 10-second movie in a new project.
    static void startEditingWithInterAppTransferredImage(const draw::ImagePtr& image, const Presenter& presenter);
    // A copy of the movie in a new project.
    static void startEditingWithAssetURL(const std::string& path, const Presenter& presenter);
    // The open-URL decision for a file: the image import, the movie import, or false.
    static bool openFile(const std::string& urlOrPath, const Presenter& presenter);
};
