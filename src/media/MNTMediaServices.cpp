/*
 * Connects the overlays panel, the menu buttons and the image picker to the content manager, the
 * network handler and the photo chooser by handing them callbacks. Nothing is loaded at
 * installation; each callback does its work when its user calls it.
 */
#include "media/MNTMediaServices.hpp"

#include "editor/MNTMenuButton.hpp"
#include "media/MNTAddImageViewController.hpp"
#include "media/MNTAlbumChooserViewController.hpp"
#include "media/MNTNetworkHandler.hpp"
#include "model/MNTContentManager.hpp"
#include "panels/MNTOverlaysView.hpp"

void MNTInstallAlbumChooser(std::shared_ptr<sys::PhotoLibrary> library) {
    // A null library is resolved each time a chooser is made, not at installation. The factory
    // shares ownership of a library that was given.
    MNTAddImageViewController::setAlbumChooserFactory([library](std::function<void(std::optional<std::string>)> picked) -> std::shared_ptr<ui::ViewController> {
        return MNTAlbumChooserViewController::make(library ? library : sys::PhotoLibrary::shared(), MNTAlbumChooserMode::ImagesOnly, std::move(picked));
    });
}

void MNTInstallMediaServices() {
    MNTInstallAlbumChooser(sys::PhotoLibrary::shared());
    MNTOverlaysView::setCatalogue({
        [](MNTOverlaysCompletion done) { MNTContentManager::getOverlaysByVideoOverlayProduct(nullptr, std::move(done)); },
        [](const std::shared_ptr<MNTOverlay>& overlay, MNTDownloadProgress progress, MNTDownloadCompletion done) {
            MNTContentManager::downloadOverlay(overlay, std::move(progress), std::move(done));
        },
        [] { MNTContentManager::cancelDownloadOverlay(); },
    });
    MNTMenuButton::setImageFetcher([](const std::string& url, double cacheDays, std::function<void(ui::Image, bool)> done) {
        // The cast drops the fraction, so 1.5 days are kept as 1.
        MNTNetworkHandler::getImageFromURL(url, static_cast<int32_t>(cacheDays),
                                           [done](draw::ImagePtr image, std::optional<foundation::Error> error) {
                                               // Worked out before the image is moved away; a
                                               // missing image counts as a failure even without an
                                               // error.
                                               const bool failed = error.has_value() || !image;
                                               done(std::move(image), failed);
                                           });
    });
}
