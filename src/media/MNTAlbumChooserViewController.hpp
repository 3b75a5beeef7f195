#pragma once
// The photo chooser: the library's folders (pictures, videos and the folders the user opened),
// each with its newest item as cover and its item count, and a row that browses the disk to any
// other folder, which is then added to the library. A chosen folder shows its images and movies
// (or its images only) newest first as a grid; one tap picks a file. Listings run off the main
// thread and thumbnails come from the caching image manager.
//
// Construction:
//     auto chooser = MNTAlbumChooserViewController::make(sys::PhotoLibrary::shared(),
//                                                        MNTAlbumChooserMode::ImagesAndVideos,
//                                                        [](std::optional<std::string> path) { ... });
//     presenter->presentViewController(chooser, true);
// The completion runs once on the main thread: with the picked file's path, which the caller
// looks up with PhotoLibrary::assetForPath, or with none when the user tapped CANCEL. The
// chooser never closes itself: the caller dismisses it. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/MNTBaseViewController.hpp"
#include "media/MNTAssetGridPickerViewCell.hpp"
#include "media/MNTCachingImageManager.hpp"
#include "system/PhotoLibrary.hpp"
#include "ui/CollectionView.hpp"
#include "ui/Control.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"

enum class MNTAlbumChooserMode { ImagesAndVideos, ImagesOnly };

// A row of the folder list and of the folder browser: a cover picture or a folder icon, the
// folder's name and a detail line.
class MNTAlbumChooserFolderCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;
    ui::ImageView* coverImageView() const { return m_cover.get(); }
    ui::Label* nameLabel() const { return m_name.get(); }
    ui::Label* detailLabel() const { return m_detail.get(); }
    void setHighlighted(bool h) override;
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::shared_ptr<ui::ImageView> m_cover;
    std::shared_ptr<ui::Label> m_name;
    std::shared_ptr<ui::Label> m_detail;
    std::shared_ptr<ui::View> m_separator;
};

class MNTAlbumChooserViewController : public MNTBaseViewController, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    using Completion = std::function<void(std::optional<std::string> path)>;
    enum class Page { Albums, Folder, Browse };
    static constexpr const char* kCellIdentifier = "Cell";
    static constexpr const char* kFolderCellIdentifier = "FolderCell";
    static constexpr double kRowHeight = 70;

    static std::shared_ptr<MNTAlbumChooserViewController> make(std::shared_ptr<sys::PhotoLibrary> library, MNTAlbumChooserMode mode,
                                                               Completion completion);
    MNTAlbumChooserViewController(std::shared_ptr<sys::PhotoLibrary> library, MNTAlbumChooserMode mode, Completion completion);
    ~MNTAlbumChooserViewController() override;

    // Where browsing starts (the home folder unless a test sets another).
    void setBrowseStartFolder(std::string folder) { m_browseStart = std::move(folder); }

    MNTAlbumChooserMode mode() const { return m_mode; }
    Page page() const { return m_page; }
    // False while a listing runs.
    bool isLoaded() const { return m_loaded; }
    const std::vector<std::string>& folders() const { return m_folders; }
    // The items of the open folder, newest first.
    const std::vector<sys::PhotoAssetPtr>& assets() const { return m_assets; }
    const std::string& openFolder() const { return m_openFolder; }
    // The folder shown by the browser and its subfolders.
    const std::string& browseFolder() const { return m_browseFolder; }
    const std::vector<std::string>& browseSubfolders() const { return m_subfolders; }
    MNTCachingImageManager& imageManager() { return *m_imageManager; }

    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::Button* cancelButton() const { return m_cancelButton.get(); }
    ui::Button* backButton() const { return m_backButton.get(); }
    ui::Button* addFolderButton() const { return m_addButton.get(); }
    ui::Label* noAssetsLabel() const { return m_noAssetsLabel.get(); }
    ui::TableView* foldersTableView() const { return m_foldersTable.get(); }
    ui::CollectionView* assetsCollectionView() const { return m_grid.get(); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // The folder list again, listed afresh.
    void showAlbums();
    // One folder's items in the grid.
    void openFolder(const std::string& folder);
    // The browser over a folder's subfolders.
    void browse(const std::string& folder);
    // The browsed folder joins the library and opens.
    void addBrowsedFolder();
    void backButtonTapped();
    void cancelButtonTapped();
    // A card closed from outside counts as CANCEL.
    void dismissViewController() override { cancelButtonTapped(); }

    int numberOfItems(ui::CollectionView& cv, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;

private:
    struct Album {
        size_t count { 0 };
        sys::PhotoAssetPtr cover;
    };
    void createSubviews();
    void showPage(Page page, const std::string& title);
    int listMediaType() const;
    void finish(std::optional<std::string> path);
    void configureAssetCell(MNTAssetGridPickerViewCell& cell, const sys::PhotoAssetPtr& asset);
    void configureFolderRow(MNTAlbumChooserFolderCell& cell, int row);
    void requestThumbnail(ui::CollectionViewCell& cell, ui::ImageView& target, const sys::PhotoAssetPtr& asset, const ui::Size& pointSize);

    std::shared_ptr<sys::PhotoLibrary> m_library;
    MNTAlbumChooserMode m_mode;
    Completion m_completion;
    std::shared_ptr<MNTCachingImageManager> m_imageManager;
    Page m_page { Page::Albums };
    bool m_loaded { false };
    uint64_t m_generation { 0 };
    std::vector<std::string> m_folders;
    std::map<std::string, Album> m_albums;
    std::vector<sys::PhotoAssetPtr> m_assets;
    std::string m_openFolder;
    std::string m_browseStart;
    std::string m_browseFolder;
    std::vector<std::string> m_subfolders;
    double m_cellDimensionSize { 0 };
    // The thumbnail request of each cell, cancelled when the cell is reused.
    std::map<const ui::CollectionViewCell*, MNTCachingImageManager::RequestID> m_cellRequests;

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Button> m_addButton;
    std::shared_ptr<ui::Label> m_noAssetsLabel;
    std::shared_ptr<ui::TableView> m_foldersTable;
    std::shared_ptr<ui::CollectionView> m_grid;
};
