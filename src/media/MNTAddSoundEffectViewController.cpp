#include "media/MNTAddSoundEffectViewController.hpp"

#include "foundation/Files.hpp"
#include "media/MNTCatalogueRows.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTShopProduct.hpp"
#include "model/MNTSound.hpp"
#include "ui/ProgressOverlay.hpp"

namespace {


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

MNTAddSoundEffectViewController::MNTAddSoundEffectViewController() : MNTPackBrowserViewController("ADD SOUND FX", 0) {}

void MNTAddSoundEffectViewController::setSoundFolderForTesting(std::optional<std::string> folder) { soundFolderOverride() = std::move(folder); }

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
    if (!MNTContentManager::isGetSoundEffectBySoundEffectProductQueryCached(selectedPack()))
        ui::ProgressOverlay::show();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    MNTContentManager::getSoundEffectBySoundEffectProduct(selectedPack(), [weak](std::optional<MNTSoundList> sounds, std::optional<foundation::Error> error) {
        auto self = std::static_pointer_cast<MNTAddSoundEffectViewController>(weak.lock());
        if (!self || self->isClosed() || !self->acceptLoadAnswer(error))
            return;
        self->m_soundEffects = sounds.value_or(MNTSoundList {});
        self->reloadListToTop();
    });
}

void MNTAddSoundEffectViewController::stopPreview() {
    if (m_audioPlayer)
        m_audioPlayer->stop();
}

void MNTAddSoundEffectViewController::configureCell(MNTListingTableViewCell& cell, int row) {
    cell.setStatus(MNTListingTableViewCell::kStatusAdd);
    cell.titleLabel()->setText(MNTListingTitle(m_soundEffects[row]->name()));
    if (selectedIndexPath() && selectedIndexPath()->row() == row)
        cell.setPlayingPercent(m_audioPlayer ? m_audioPlayer->currentTime() / m_audioPlayer->duration() : NAN);
}

void MNTAddSoundEffectViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& ip) {
    if (ip.row() < 0 || ip.row() >= itemCount())
        return;
    auto previous = selectedIndexPath();
    setSelectedIndexPath(ip);
    if (previous && *previous == ip) {
        if (m_audioPlayer && m_audioPlayer->isPlaying()) {
            m_audioPlayer->pause();
            pauseDisplayLink();
        } else if (m_audioPlayer) {
            m_audioPlayer->play();
            runDisplayLink();
        }
    } else {
        stopPreview();
        m_audioPlayer.reset();
        std::string path = soundFilePath(*m_soundEffects[ip.row()]);
        auto made = av::AudioPlayer::make(path, audioPlayerOptions());
        if (made.ok()) {
            m_audioPlayer = made.value();
            m_audioPlayer->setVolume(1.0);
            std::weak_ptr<ui::ViewController> weak = weak_from_this();
            auto player = m_audioPlayer.get();
            m_audioPlayer->didFinishPlaying = [weak, player](av::AudioPlayer& p, bool ok) {
                auto self = std::static_pointer_cast<MNTAddSoundEffectViewController>(weak.lock());
                if (self && self->m_audioPlayer.get() == player)
                    self->audioPlayerDidFinishPlaying(ok);
            };
            m_audioPlayer->play();
        }
        runDisplayLink();
    }
    if (auto cell = cellAt(ip.row()))
        cell->setSelected(true);
}

void MNTAddSoundEffectViewController::updateCellPlayingPercent() {
    setPreviewProgress(m_audioPlayer ? m_audioPlayer->currentTime() / m_audioPlayer->duration() : NAN);
}

void MNTAddSoundEffectViewController::audioPlayerDidFinishPlaying(bool) {
    updateCellPlayingPercent();
    pauseDisplayLink();
}

void MNTAddSoundEffectViewController::listingTableViewCellSelectedRowNumber(MNTListingTableViewCell&, int rowNumber) {
    if (rowNumber < 0 || rowNumber >= itemCount())
        return;
    pauseDisplayLink();
    stopPreview();
    auto effect = m_soundEffects[rowNumber];
    auto keepAlive = shared_from_this();
    if (auto d = m_delegate.lock())
        d->addSoundEffectViewControllerSelectedSoundEffect(*this, effect);
    dismissViewController();
}

void MNTAddSoundEffectViewController::dismissViewController() {
    if (!beginClosing())
        return;
    MNTPackBrowserViewController::dismissViewController();
    invalidateDisplayLink();
    stopPreview();
    dismissViewControllerAnimated(true);
}
