#pragma once
// The sound-effect browser: the catalogue's sound packs as a strip of titles, the selected pack's
// effects as listing rows, a preview of the tapped row with its progress bar, and the effect whose
// add button is tapped handed to the delegate before the screen closes.
#include <memory>
#include <optional>
#include <string>

#include "media/MNTAudioPackBrowserViewController.hpp"
#include "model/MNTContentManager.hpp"

class MNTAddSoundEffectViewController;
class MNTSound;

class MNTAddSoundEffectViewControllerDelegate {
public:
    virtual ~MNTAddSoundEffectViewControllerDelegate() = default;
    virtual void addSoundEffectViewControllerSelectedSoundEffect(MNTAddSoundEffectViewController& vc,
                                                                 const std::shared_ptr<MNTSound>& soundEffect) = 0;
};

class MNTAddSoundEffectViewController : public MNTAudioPackBrowserViewController {
public:
    MNTAddSoundEffectViewController();

    std::shared_ptr<MNTAddSoundEffectViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTAddSoundEffectViewControllerDelegate>& d) { m_delegate = d; }
    const MNTProductList& soundEffectPacks() const { return packs(); }
    const MNTSoundList& soundEffects() const { return sounds(); }
    std::shared_ptr<MNTShopProduct> selectedProduct() const { return selectedPack(); }

    // The folder the effects' files are read from (the app's resources unless a test sets one).
    static void setSoundFolderForTesting(std::optional<std::string> folder);
    static std::string soundFilePath(const MNTSound& sound);

    void getSoundEffectList();
    void updateTable() override;
    void soundEffectPackButtonTapped(ui::Button& button) { switchToPack(button); }
    void dismissViewController() override;

    void didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void listingTableViewCellSelectedRowNumber(MNTListingTableViewCell& cell, int rowNumber) override;

protected:
    void loadPacks() override { getSoundEffectList(); }
    void packButtonTapped(ui::Button& button) override { soundEffectPackButtonTapped(button); }

private:
    std::weak_ptr<MNTAddSoundEffectViewControllerDelegate> m_delegate;
};
