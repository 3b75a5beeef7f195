#pragma once
// The sound-effect browser: the catalogue's sound packs as a strip of titles, the selected pack's
// effects as listing rows, a preview of the tapped row with its progress bar, and the effect whose
// add button is tapped handed to the delegate before the screen closes.
#include <memory>
#include <optional>
#include <string>

#include "media/MNTPackBrowserViewController.hpp"
#include "model/MNTContentManager.hpp"

class MNTAddSoundEffectViewController;
class MNTSound;

class MNTAddSoundEffectViewControllerDelegate {
public:
    virtual ~MNTAddSoundEffectViewControllerDelegate() = default;
    virtual void addSoundEffectViewControllerSelectedSoundEffect(MNTAddSoundEffectViewController& vc,
                                                                 const std::shared_ptr<MNTSound>& soundEffect) = 0;
};

class MNTAddSoundEffectViewController : public MNTPackBrowserViewController {
public:
    MNTAddSoundEffectViewController();

    std::shared_ptr<MNTAddSoundEffectViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTAddSoundEffectViewControllerDelegate>& d) { m_delegate = d; }
    const MNTProductList& soundEffectPacks() const { return packs(); }
    const MNTSoundList& soundEffects() const { return m_soundEffects; }
    std::shared_ptr<MNTShopProduct> selectedProduct() const { return selectedPack(); }
    std::shared_ptr<av::AudioPlayer> audioPlayer() const { return m_audioPlayer; }

    // The folder the effects' files are read from (the app's resources unless a test sets one).
    static void setSoundFolderForTesting(std::optional<std::string> folder);
    static std::string soundFilePath(const MNTSound& sound);

    void getSoundEffectList();
    void updateTable() override;
    void soundEffectPackButtonTapped(ui::Button& button) { switchToPack(button); }
    void dismissViewController() override;
    void updateCellPlayingPercent();
    void audioPlayerDidFinishPlaying(bool successfully);

    void didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void listingTableViewCellSelectedRowNumber(MNTListingTableViewCell& cell, int rowNumber) override;

protected:
    void loadPacks() override { getSoundEffectList(); }
    void clearItems() override { m_soundEffects.clear(); }
    void stopPreview() override;
    int itemCount() const override { return static_cast<int>(m_soundEffects.size()); }
    void configureCell(MNTListingTableViewCell& cell, int row) override;
    void packButtonTapped(ui::Button& button) override { soundEffectPackButtonTapped(button); }
    void displayLinkCallback() override { updateCellPlayingPercent(); }

private:
    std::weak_ptr<MNTAddSoundEffectViewControllerDelegate> m_delegate;
    MNTSoundList m_soundEffects;
    std::shared_ptr<av::AudioPlayer> m_audioPlayer;
};
