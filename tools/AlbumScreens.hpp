#pragma once
// The photo chooser of the render tool over a generated photo library: pictures, movies and one
// more folder, made once a run in a temporary folder.
#include <memory>

namespace sys {
class PhotoLibrary;
}
namespace ui {
class Simulator;
class ViewController;
}

// The generated library (pictures, a photo taken sideways with its EXIF orientation, movies).
std::shared_ptr<sys::PhotoLibrary> renderPhotoLibrary();
// Presents the chooser over the generated library with its folder list loaded.
std::shared_ptr<void> buildAlbumChooser(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root, bool imagesOnly);
