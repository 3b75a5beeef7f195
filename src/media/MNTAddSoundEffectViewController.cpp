#include "media/MNTAddSoundEffectViewController.hpp"

#include "foundation/Files.hpp"
#include "media/MNTCatalogueRows.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTShopProduct.hpp"
#include "model/MNTSound.hpp"
#include "system/Reachability.hpp"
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
    if (!sys::Reachability::shared().isReachable() && !MNTContentManager::isGetSoundEffectProductQueryCached()) {
        setRetryVisible(true);
        return;
    }
    setRetryVisible(false);
    if (!MNTContentManager::isGetSoundEffectProductQueryCached())
        ui::ProgressOverlay::show();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    MNTContentManager::getSoundEffectProductWithCompletionBlock([weak](std::optional<MNTProductList> packs, std::optional<foundation::Error> error) {
        auto self = std::static_pointer_cast<MNTAddSoundEffectViewController>(weak.lock());
        if (!self || self->m_closed)
            return;
        if (self->showLoadError(error))
            return;
        self->setRetryVisible(false);
        ui::ProgressOverlay::dismiss();
        self->m_soundEffectPacks = packs.value_or(MNTProductList {});
        std::vector<std::string> names;
        for (const auto& p : self->m_soundEffectPacks)
            names.push_back(p->name());
        // A retry after a successful load starts from an empty strip.
        self->buildPackStrip(names);
        if (self->packButtonArray().empty()) {
            // No pack to select: an empty list.
            self->m_selectedProduct.reset();
            self->m_soundEffects.clear();
            self->reloadListToTop();
            return;
        }
        self->selectPackButton(self->packButtonArray().front().get());
        self->updateTable();
    });
}

void MNTAddSoundEffectViewController::updateTable() {
    auto button = selectedPackButton();
    if (!button || button->tag() < 0 || button->tag() >= static_cast<int>(m_soundEffectPacks.size()))
        return;
    m_selectedProduct = m_soundEffectPacks[button->tag()];
    if (!MNTContentManager::isGetSoundEffectBySoundEffectProductQueryCached(m_selectedProduct))
        ui::ProgressOverlay::show();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    MNTContentManager::getSoundEffectBySoundEffectProduct(m_selectedProduct, [weak](std::optional<MNTSoundList> sounds, std::optional<foundation::Error> error) {
        auto self = std::static_pointer_cast<MNTAddSoundEffectViewController>(weak.lock());
        if (!self || self->m_closed)
            return;
        if (self->showLoadError(error))
            return;
        ui::ProgressOverlay::dismiss();
        self->setRetryVisible(false);
        self->m_soundEffects = sounds.value_or(MNTSoundList {});
        self->reloadListToTop();
    });
}

void MNTAddSoundEffectViewController::stopPreview() {
    if (m_audioPlayer)
        m_audioPlayer->stop();
}

void MNTAddSoundEffectViewController::soundEffectPackButtonTapped(ui::Button& button) {
    stopListScrolling();
    setSelectedIndexPath(std::nullopt);
    tableView()->selectItem(std::nullopt, false, ui::ScrollPosition::None);
    pauseDisplayLink();
    stopPreview();
    selectPackButton(&button);
    fadeOutVisibleRows();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    scheduleReload([weak] {
        if (auto self = std::static_pointer_cast<MNTAddSoundEffectViewController>(weak.lock()))
            self->updateTable();
    });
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

void MNTAddSoundEffectViewController::internetConnectionRetryButtonTapped() {
    bool reachable = sys::Reachability::shared().isReachable();
    setRetryVisible(!reachable);
    if (reachable)
        getSoundEffectList();
}

void MNTAddSoundEffectViewController::dismissViewController() {
    if (m_closed)
        return;
    m_closed = true;
    MNTPackBrowserViewController::dismissViewController();
    invalidateDisplayLink();
    stopPreview();
    dismissViewControllerAnimated(true);
}
