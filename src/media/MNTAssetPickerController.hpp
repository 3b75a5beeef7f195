#pragma once
// The media import screen: the photo library's videos and photos (newest first), the colour
// swatches, a folder chooser and the stock-video search, with one ordered selection across the
// tabs. NEXT turns the chosen items, one at a time in choosing order, into main-track clips of the
// project (MNTAssetListViewControllerImport.cpp) and tells the picker's delegate once all are in.
// The picker never closes itself; its delegate dismisses it.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/MNTBaseViewController.hpp"
#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "foundation/Color.hpp"
#include "foundation/Error.hpp"
#include "foundation/NotificationCenter.hpp"
#include "media/MNTAssetGridPickerViewCell.hpp"
#include "media/MNTCachingImageManager.hpp"
#include "media/MNTPixabayVideoImportViewController.hpp"
#include "system/PhotoAssetRequests.hpp"
#include "system/PhotoAssets.hpp"
#include "system/PhotoLibraryChanges.hpp"
#include "ui/CollectionView.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"
#include "ui/NavigationController.hpp"
#include "ui/ScrollView.hpp"

class MNTVideoProject;
class MNTAssetPickerController;
class MNTAssetListViewController;
namespace sys {
class PhotoLibrary;
}

class MNTAssetPickerControllerDelegate {
public:
    virtual ~MNTAssetPickerControllerDelegate() = default;
    // The chosen items are in the project as clips.
    virtual void assetPickerControllerFinishedPickingAssets(MNTAssetPickerController& picker) = 0;
    // The user tapped CANCEL.
    virtual void assetPickerControllerCanceled(MNTAssetPickerController& picker) = 0;
};

// One chosen item: a library photo or video, or a colour swatch (by its index in the palette).
struct MNTImportItem {
    sys::PhotoAssetPtr asset;
    int colorIndex { -1 };
    foundation::Color color;
    bool isColor() const { return !asset; }
    // Library items are one item by their local identifier, swatches by their index.
    bool sameItem(const MNTImportItem& other) const;
    std::string key() const;
};

// Where a movie handed to clip creation comes from. Only our own temporaries may be moved into
// the project or deleted; a library file is always copied and left where it is.
enum class MNTImportSource { LibraryFile, ImportTemporary, StockDownload };

class MNTAssetPickerController : public ui::NavigationController {
public:
    // The grid screen as root; custom presentation. Presenters set the delegate and the
    // transitioning delegate and present it animated.
    static std::shared_ptr<MNTAssetPickerController> initWithVideoProject(const std::shared_ptr<MNTVideoProject>& project,
                                                                        const std::string& mediaType = "video");
    std::shared_ptr<MNTAssetPickerControllerDelegate> pickerDelegate() const { return m_pickerDelegate.lock(); }
    void setPickerDelegate(const std::shared_ptr<MNTAssetPickerControllerDelegate>& d) { m_pickerDelegate = d; }
    const std::shared_ptr<MNTAssetListViewController>& assetListViewController() const { return m_list; }
    void dismissViewController();
    void viewDidLoad() override;
    // The grid screen appears and disappears with the picker.
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    std::weak_ptr<MNTAssetPickerControllerDelegate> m_pickerDelegate;
    std::shared_ptr<MNTAssetListViewController> m_list;
};

class MNTAssetListViewController : public MNTBaseViewController,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate,
                                   public MNTPixabayVideoImportViewControllerDelegate {
public:
    enum SourceType { kSourceAllAlbums = 1, kSourceVideos = 2, kSourcePhotos = 3, kSourceColors = 4, kSourceStock = 5 };
    static constexpr const char* kCellIdentifier = "Cell";
    static constexpr double kTabletCellSide = 106.25;
    static constexpr double kTopBarHeight = 50;
    static constexpr double kBottomBarHeight = 50;
    static constexpr double kFooterHeight = 55;
    // Movies with more pixels than this are brought down to 1920 x 1080.
    static constexpr double kMaxImportPixels = 2073600;

    // The folder chooser ALL ALBUMS presents (by default the photo chooser over the library, images
    // and movies): given the pick handler (a file, or none on cancel).
    using AlbumChooserFactory = std::function<std::shared_ptr<ui::ViewController>(std::function<void(std::optional<std::string> path)> picked)>;
    static void setAlbumChooserFactory(AlbumChooserFactory factory);
    // The library listed (none: sys::PhotoLibrary::shared()).
    static void setPhotoLibraryForTesting(std::shared_ptr<sys::PhotoLibrary> library);
    static std::shared_ptr<sys::PhotoLibrary> photoLibrary();
    // The requests for the items' data (none: those of the library above).
    static void setLibraryRequestsForTesting(std::shared_ptr<sys::PhotoAssetRequests> requests);
    // Counts listings and file probes made on the main thread (none should be).
    static int mainThreadProbeCount();
    // Called where a file is read or probed: counts the calls made on the main thread.
    static void noteProbe();

    MNTAssetListViewController(const std::shared_ptr<MNTVideoProject>& project, const std::string& mediaType);
    ~MNTAssetListViewController() override;

    const std::shared_ptr<MNTVideoProject>& videoProject() const { return m_videoProject; }
    const std::vector<MNTImportItem>& selectedAssets() const { return m_selectedAssets; }
    const std::vector<sys::PhotoAssetPtr>& assetsFetchResults() const { return m_assetsFetchResults; }
    const std::vector<ui::Image>& backgroundImages() const { return m_backgroundImages; }
    const std::set<std::string>& corruptedAssets() const { return m_corruptedAssets; }
    int activeSourceType() const { return m_activeSourceType; }
    int preparingAssetIndex() const { return m_preparingAssetIndex; }
    int currentContentDownloadType() const { return m_currentContentDownloadType; }
    bool imageRequestCancelled() const { return m_imageRequestCancelled; }
    bool isImporting() const { return m_importing; }
    bool isObservingLibraryChanges() const { return bool(m_watcher); }
    bool isListing() const { return m_listing; }
    double cellSide() const { return m_cellSide; }
    // The keys of the selected items that became clips in an earlier run.
    const std::set<std::string>& importedItems() const { return m_importedItems; }
    std::weak_ptr<MNTAssetPickerController> assetPickerController() const { return m_assetPickerController; }
    void setAssetPickerController(const std::shared_ptr<MNTAssetPickerController>& p) { m_assetPickerController = p; }

    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::Button* cancelButton() const { return m_cancelButton.get(); }
    ui::Button* doneButton() const { return m_doneButton.get(); }
    ui::Label* noAssetsLabel() const { return m_noAssetsLabel.get(); }
    ui::CollectionView* collectionView() const { return m_collectionView.get(); }
    ui::ScrollView* bottomBar() const { return m_bottomBar.get(); }
    // The tab buttons by source type (1 ALL ALBUMS .. 5 PIXABAY).
    ui::Button* sourceButton(int sourceType) const;

    void fetchLibraryAssetsWithType(int mediaType);
    void sourceTypeButtonTapped(int sourceType);
    void cancelButtonTapped() { dismissViewController(); }
    void doneButtonTapped() { processAssets(); }
    void dismissViewController() override;
    // A tap on the grid item (choose or un-choose it).
    void tapItem(int item);
    void photoLibraryDidChange();
    void resetCachedAssets();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSize(const ui::Size& size, ui::TransitionCoordinator* coordinator) override;

    int numberOfItems(ui::CollectionView& cv, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void willDisplayCell(ui::CollectionView& cv, ui::CollectionViewCell& cell, const ui::IndexPath& ip) override;
    void didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;

    // ---- Import (MNTAssetListViewControllerImport.cpp) ----
    using ItemCompletion = std::function<void(const std::optional<std::string>& url, bool direct, MNTImportSource source,
                                              const std::optional<foundation::Error>& error)>;
    using ClipCompletion = std::function<void(const std::optional<foundation::Error>& error)>;
    using URLCompletion = std::function<void(const std::optional<std::string>& url, const std::optional<foundation::Error>& error)>;
    using DataCompletion = std::function<void(const std::optional<std::string>& data, int orientation, const std::optional<foundation::Error>& error)>;
    using VideoCompletion = std::function<void(const std::optional<sys::PhotoVideoAsset>& video, const std::optional<foundation::Error>& error)>;

    void processAssets();
    void prepareAssetsToImportAtIndex(int index, ItemCompletion completion);
    void createNewVideoClipWithAssetURL(const std::string& url, MNTImportSource source, bool deleteSource, bool createdFromImage,
                                        ClipCompletion completion);
    void downloadImageDataFromIcloudForAsset(const sys::PhotoAssetPtr& asset, DataCompletion completion);
    void downloadVideoDataFromIcloudForAsset(const sys::PhotoAssetPtr& asset, VideoCompletion completion);
    void transcodeVideoToFullHD(const std::string& sourcePath, const std::string& destinationPath, URLCompletion completion);
    void checkAndProcessAssetWithAssetURL(const std::string& url, MNTImportSource source, bool deleteSource);
    void pixabayVideoImportViewControllerFinishedPickingAssetsSelectedVideoURLString(MNTPixabayVideoImportViewController& vc,
                                                                                   const std::string& path) override;
    void pixabayVideoImportViewControllerCanceled(MNTPixabayVideoImportViewController& vc) override;
    // A file the chooser picked: looked up as a library asset, chosen alone and imported.
    void albumChooserPicked(const std::optional<std::string>& path);
    void overlayTouched();

    // The temporary movies of the import.
    static std::string temporaryMoviePath(const std::string& baseName);
    // Whether the path lies inside the app's temporary folder (canonical paths).
    static bool isInsideTemporaryFolder(const std::string& path);
    // Whether a library item may be chosen: the error text when not.
    static std::optional<std::string> refusalForAsset(const sys::PhotoAsset& asset);

private:
    void createSubviews();
    void layoutTabs();
    void startWatchingLibrary();
    void stopWatchingLibrary();
    void applyListing(int mediaType, std::vector<sys::PhotoAssetPtr> assets, uint64_t generation);
    void configureCell(MNTAssetGridPickerViewCell& cell, int item);
    void requestThumbnail(const std::shared_ptr<MNTAssetGridPickerViewCell>& cell, const sys::PhotoAssetPtr& asset, bool video);
    bool isSelected(const MNTImportItem& item) const;
    void appendToSelection(const MNTImportItem& item);
    void removeFromSelection(const MNTImportItem& item);
    void refreshCellSelection();
    void presentStockScreen();
    void presentAlbumChooser();
    void finishRun(const std::optional<foundation::Error>& error, bool lookUp);
    void tellDelegateFinished();
    // Adds the movie as a clip and ends the run: with the add's error, or with the item marked
    // imported (an empty key marks nothing).
    void addClipAndEndRun(const std::string& url, MNTImportSource source, bool deleteSource, bool createdFromImage, const std::string& key);
    void finishItem(int index, ItemCompletion completion, const std::optional<std::string>& url, bool direct, MNTImportSource source,
                    const std::optional<foundation::Error>& error);
    void goOn(int index, ItemCompletion completion);
    void addPreparedMovie(int index, const std::string& url, MNTImportSource source, bool deleteSource, bool createdFromImage,
                          ItemCompletion completion);
    void showCounter(int index);
    URLCompletion ourMovieCompletion(int index, ItemCompletion completion, bool createdFromImage, std::string missingText);
    sys::PhotoAssetRequestOptions downloadOptions(bool video);
    int runCount() const { return static_cast<int>(m_runItems.size()); }
    std::shared_ptr<MNTAssetListViewController> self();

    std::shared_ptr<MNTVideoProject> m_videoProject;
    std::string m_mediaType;
    std::weak_ptr<MNTAssetPickerController> m_assetPickerController;
    std::vector<MNTImportItem> m_selectedAssets;
    std::vector<MNTImportItem> m_runItems;
    std::set<std::string> m_importedItems;
    std::vector<sys::PhotoAssetPtr> m_assetsFetchResults;
    int m_listedMediaType { 0 };
    std::vector<ui::Image> m_backgroundImages;
    std::vector<foundation::Color> m_colors;
    std::set<std::string> m_corruptedAssets;
    int m_activeSourceType { kSourceVideos };
    int m_preparingAssetIndex { 0 };
    int m_currentContentDownloadType { 0 };
    bool m_imageRequestCancelled { false };
    bool m_importing { false };
    bool m_listing { false };
    bool m_showingNativeImagePicker { false };
    bool m_stockImport { false };
    uint64_t m_listingGeneration { 0 };
    double m_cellSide { 0 };
    std::shared_ptr<MNTCustomTransitioningDelegate> m_transitioningDelegate;
    std::unique_ptr<MNTCachingImageManager> m_imageManager;
    std::unique_ptr<sys::PhotoLibraryWatcher> m_watcher;
    foundation::NotificationObserverToken m_overlayTouchObserver;
    std::shared_ptr<sys::PhotoAssetRequests> m_requests;
    sys::PhotoAssetRequestID m_imageRequestID { sys::kInvalidPhotoAssetRequestID };
    // Set by a tap; read and cleared by the running download's progress reports (on a worker).
    std::shared_ptr<std::atomic<bool>> m_cancelFlag;

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Button> m_doneButton;
    std::shared_ptr<ui::Label> m_noAssetsLabel;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<ui::ScrollView> m_bottomBar;
    std::vector<std::shared_ptr<ui::Button>> m_sourceButtons;
};
