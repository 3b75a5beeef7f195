#pragma once
// Hands the lower layers the media library's services: the overlays panel's catalogue (list,
// download, cancel through the content library) and the menu buttons' cached image fetch.
#include <memory>

namespace sys {
class PhotoLibrary;
}

// Also installs the photo chooser below.
void MNTInstallMediaServices();
// The image picker's ALBUMS opens the photo chooser over the library, pictures only.
void MNTInstallAlbumChooser(std::shared_ptr<sys::PhotoLibrary> library);
