/*
 * Lists the sound effects of the selected pack, previews a tapped row and hands the picked effect
 * to the delegate. updateTable requests the pack's sounds and its callback fills the list, unless
 * the screen has gone or closed or acceptLoadAnswer turns the answer down. Picking an effect stops
 * the preview, informs the delegate and then closes the screen. The base class supplies the pack
 * strip, the list and the preview player.
 */
#include "media/MNTAddSoundEffectViewController.hpp"

#include "foundation/Files.hpp"
#include "media/MNTCatalogueRows.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTShopProduct.hpp"
#include "model/MNTSound.hpp"
#include "ui/ProgressOverlay.hpp"

namespace {


// Empty means no override; a folder set here applies to every instance until it is cleared.
std::optional<std::string>& soundFolderOverride() {
    static std::optional<std::string> folder;
    return folder;
}

// Names that stay inside the folder they are looked up in.
bool isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return true;
}

}  // namespace

MNTAddSoundEffectViewController::MNTAddSoundEffectViewController() : MNTAudioPackBrowserViewController("ADD SOUND FX", 0) {}

void MNTAddSoundEffectViewController::setSoundFolderForTesting(std::optional<std::string> folder) { soundFolderOverride() = std::move(folder); }

// Only the built-in path is tested for existence; the override and resource paths are returned as
// composed. An empty result means the name was not a plain one.
std::string MNTAddSoundEffectViewController::soundFilePath(const MNTSound& sound) {
    std::string name = sound.fileName() + "." + sound.fileExtension();
    if (!isPlainName(name))
        return {};
    if (soundFolderOverride())
        return foundation::files::join(*soundFolderOverride(), name);
    // The sound files the build writes, then the app's resources.
    if (sound.fileExtension() == "mp3")
        if (std::string builtIn = mntBuiltInSoundPath(sound.fileName()); foundation::files::exists(builtIn))
            return builtIn;
    return foundation::paths::resourcePath(name);
}

void MNTAddSoundEffectViewController::getSoundEffectList() {
    loadPackList(MNTContentManager::isGetSoundEffectProductQueryCached(), MNTContentManager::getSoundEffectProductWithCompletionBlock);
}

void MNTAddSoundEffectViewController::updateTable() {
    if (!takeSelectedPack())
        return;
    // The overlay is shown only when the answer has to be fetched, so a cached pack appears
    // without it.
    if (!MNTContentManager::isGetSoundEffectBySoundEffectProductQueryCached(selectedPack()))
        ui::ProgressOverlay::show();
    // Held weakly so that a pending request does not keep the screen alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    MNTContentManager::getSoundEffectBySoundEffectProduct(selectedPack(), [weak](std::optional<MNTSoundList> sounds, std::optional<foundation::Error> error) {
        auto self = std::static_pointer_cast<MNTAddSoundEffectViewController>(weak.lock());
        if (!self || self->isClosed() || !self->acceptLoadAnswer(error))
            return;
        // An answer without a list clears the rows instead of leaving the previous pack's.
        self->setSounds(sounds.value_or(MNTSoundList {}));
        self->reloadListToTop();
    });
}

void MNTAddSoundEffectViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& ip) {
    // The bounds test must come before soundEffects() is indexed below.
    if (ip.row() < 0 || ip.row() >= itemCount())
        return;
    previewRow(ip, soundFilePath(*soundEffects()[ip.row()]));
}

void MNTAddSoundEffectViewController::listingTableViewCellSelectedRowNumber(MNTListingTableViewCell&, int rowNumber) {
    if (rowNumber < 0 || rowNumber >= itemCount())
        return;
    pauseDisplayLink();
    stopPreview();
    // Holds its own reference, so the effect outlives any change to the list during the delegate
    // call.
    auto effect = soundEffects()[rowNumber];
    // The delegate or the dismissal may drop the last outside owner while this method is still
    // running.
    auto keepAlive = shared_from_this();
    if (auto d = m_delegate.lock())
        d->addSoundEffectViewControllerSelectedSoundEffect(*this, effect);
    dismissViewController();
}

void MNTAddSoundEffectViewController::dismissViewController() {
    // When closing has already begun, the teardown below is skipped.
    if (!beginClosing())
        return;
    MNTAudioPackBrowserViewController::dismissViewController();
    invalidateDisplayLink();
    stopPreview();
    dismissViewControllerAnimated(true);
}
