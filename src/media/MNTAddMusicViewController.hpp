#pragma once
// The music picker: the catalogue's music packs as a strip of titles, the selected pack's songs as
// listing rows, a preview of the tapped row with its progress bar, and the song whose plus button
// is tapped handed to the delegate once the screen has begun to close. When the catalogue's last
// pack is the media-library pack, its songs are those of the user's music library.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/NotificationCenter.hpp"
#include "media/MNTAudioPackBrowserViewController.hpp"
#include "model/MNTContentManager.hpp"
#include "system/MusicLibrary.hpp"

class MNTAddMusicViewController;
class MNTSound;

class MNTAddMusicViewControllerDelegate {
public:
    virtual ~MNTAddMusicViewControllerDelegate() = default;
    // The chosen song: a MNTBundleMusic or a MNTiTunesMusic.
    virtual void addMusicViewControlerSelectedMusic(MNTAddMusicViewController& vc, const std::shared_ptr<MNTSound>& music) = 0;
};

class MNTAddMusicViewController : public MNTAudioPackBrowserViewController {
public:
    // The name of the catalogue's media-library pack, compared without letter case.
    static constexpr const char* kMediaLibraryPackName = "iTUNES LIBRARY";
    static constexpr double kSlideDuration = 0.2;

    MNTAddMusicViewController();
    ~MNTAddMusicViewController() override;

    std::shared_ptr<MNTAddMusicViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTAddMusicViewControllerDelegate>& d) { m_delegate = d; }
    const MNTProductList& musicPacks() const { return packs(); }
    const MNTSoundList& musics() const { return sounds(); }
    std::shared_ptr<MNTShopProduct> selectedMusicProduct() const { return selectedPack(); }
    std::optional<double> lastLibraryModifiedDate() const { return m_lastLibraryModifiedDate; }
    bool updateTableInProgress() const { return m_loadsRunning > 0; }
    bool isObservingLibrary() const { return m_observingLibrary; }
    ui::Label* noMusicFoundWarningLabel() const { return m_noMusicFoundWarningLabel.get(); }
    ui::Label* mediaLibraryAccessWarningLabel() const { return m_mediaLibraryAccessWarningLabel.get(); }

    // The folder pack songs are read from (the app's resources unless a test sets one).
    static void setMusicFolderForTesting(std::optional<std::string> folder);
    // The file a song plays from; empty when there is none.
    static std::string musicFilePath(const MNTSound& music);

    void getMusicList();
    void updateTable() override;
    void musicPackButtonTapped(ui::Button& button);
    void slideCategoryScrollViewForButton(ui::Button& button);
    void dismissViewController() override;
    void iPodLibraryDidChange();
    void showAlertWithTitle(const std::string& title, const std::string& message);
    // Shows a hand-made list as a finished load would.
    void setMusicsForTesting(MNTSoundList songs) { showSongs(std::move(songs)); }

    void viewDidLayoutSubviews() override;
    void didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void listingTableViewCellSelectedRowNumber(MNTListingTableViewCell& cell, int rowNumber) override;

protected:
    void createAndPlaceSubViews() override;
    void loadPacks() override { getMusicList(); }
    void packButtonTapped(ui::Button& button) override { musicPackButtonTapped(button); }
    double maximumStripWidth() const override;

private:
    bool selectedPackIsMediaLibrary() const;
    // The refusal text of a library song that cannot be used here, or empty.
    static std::string refusalOf(const MNTSound& music);
    void loadCataloguePack(uint64_t request);
    void loadMediaLibrary(uint64_t request);
    // A finished load: false when a later one was asked for (its answer is dropped).
    bool finishLoad(uint64_t request);
    void showSongs(MNTSoundList songs);

    std::weak_ptr<MNTAddMusicViewControllerDelegate> m_delegate;
    std::optional<double> m_lastLibraryModifiedDate;
    // Each load of the list has a number; only the latest one's answer is shown.
    uint64_t m_latestRequest { 0 };
    int m_loadsRunning { 0 };
    bool m_observingLibrary { false };
    std::shared_ptr<sys::MusicLibrary> m_library;
    foundation::NotificationObserverToken m_libraryObserver;

    std::shared_ptr<ui::Label> m_noMusicFoundWarningLabel;
    std::shared_ptr<ui::Label> m_mediaLibraryAccessWarningLabel;
};
