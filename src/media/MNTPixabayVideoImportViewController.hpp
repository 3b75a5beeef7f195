/*
 * Declares the screens of the stock-video import and the interface through which the import screen
 * reports a finished pick or a cancel. The import screen is itself data source and delegate of its
 * results grid, and the records, flags and search count it keeps belong to one screen instance.
 * Views are held by shared pointers but handed out as raw ones, so a caller may use them while the
 * controller lives and must not store them.
 */
#pragma once
// The stock-video search: a term searched on the stock service (50 results, the editors' choice
// at first), results as grid cells with their thumbnails, a full-screen preview of a tapped
// result, and the download of the chosen one with its percentage in the progress overlay (a tap
// on the overlay cancels it). The downloaded file's path goes to the delegate.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "editor/MNTBaseViewController.hpp"
#include "foundation/NotificationCenter.hpp"
#include "media/MNTAssetGridPickerViewCell.hpp"
#include "media/ZOWVideoView.hpp"
#include "ui/CollectionView.hpp"
#include "ui/Control.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"
#include "ui/TextField.hpp"

class MNTPixabayVideoImportViewController;

// Both calls are pure virtual, so an implementer has to handle the cancel as well as the pick. The
// controller arrives by reference, which lets one delegate serve several screens and tell them
// apart.
class MNTPixabayVideoImportViewControllerDelegate {
public:
    virtual ~MNTPixabayVideoImportViewControllerDelegate() = default;
    // The path comes by const reference: an implementer that needs it after the call returns must
    // copy it.
    virtual void pixabayVideoImportViewControllerFinishedPickingAssetsSelectedVideoURLString(MNTPixabayVideoImportViewController& vc,
                                                                                           const std::string& path) = 0;
    virtual void pixabayVideoImportViewControllerCanceled(MNTPixabayVideoImportViewController& vc) = 0;
};

// The full-screen preview of one address, streamed through the preview player; closing it
// empties the preview cache.
class MNTPlayerViewController : public MNTBaseViewController {
public:
    explicit MNTPlayerViewController(std::string url);
    const std::string& videoUrl() const { return m_videoUrl; }
    // Hands out a reference to the member itself. Copy the shared pointer to keep the view beyond
    // the life of this controller.
    const std::shared_ptr<CommonVideoView>& videoView() const { return m_videoView; }
    ui::Button* cancelButton() const { return m_cancelButton.get(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool prefersStatusBarHidden() const override { return true; }
    void cancelButtonTapped();

private:
    std::string m_videoUrl;
    std::shared_ptr<CommonVideoView> m_videoView;
    std::shared_ptr<ui::Button> m_cancelButton;
};

class MNTPixabayVideoImportViewController : public MNTBaseViewController,
                                            public ui::CollectionViewDataSource,
                                            public ui::CollectionViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "videoSearchCell";
    // Must stay equal to the text searchPart compares with in the search code. As a term it
    // becomes "&editors_choice=true"; if the two spellings differed, it would be sent as an
    // ordinary keyword, "&q=editors_choice".
    static constexpr const char* kEditorsChoice = "editors_choice";
    static constexpr double kThumbnailTimeoutSeconds = 30;

    MNTPixabayVideoImportViewController();
    ~MNTPixabayVideoImportViewController() override;

    // Null when no delegate was set or it has already gone. The returned shared pointer keeps the
    // delegate alive for as long as the caller holds it.
    std::shared_ptr<MNTPixabayVideoImportViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    // Stores a weak reference, so the caller must own the delegate elsewhere. One created just for
    // this call would be gone as soon as the call ends.
    void setDelegate(const std::shared_ptr<MNTPixabayVideoImportViewControllerDelegate>& d) { m_delegate = d; }
    const nlohmann::json& videoArray() const { return m_videoArray; }
    const std::string& escapedKeyword() const { return m_escapedKeyword; }
    // Null when no cell is remembered or the cell has been destroyed. The pointer does not keep
    // the cell alive, so use it at once.
    MNTAssetGridPickerViewCell* selectedCell() const { return m_selectedCell.lock().get(); }
    bool isDownloadCanceled() const { return m_isDownloadCanceled; }
    bool isDownloading() const { return m_isDownloading; }
    double cellDimensionSize() const { return m_cellDimensionSize; }

    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::Button* backButton() const { return m_backButton.get(); }
    ui::Button* importButton() const { return m_importButton.get(); }
    ui::TextField* searchTermTextField() const { return m_searchTermTextField.get(); }
    ui::Button* deleteKeywordButton() const { return m_deleteKeywordButton.get(); }
    ui::CollectionView* searchResultsCollectionView() const { return m_searchResultsCollectionView.get(); }
    ui::View* pixabayContainer() const { return m_pixabayContainer.get(); }

    void searchVideo(const std::string& term);
    void importButtonTapped();
    // Goes through the virtual dismissViewController, so the back button and a dismissal from
    // elsewhere take the same route.
    void backButtonTapped() { dismissViewController(); }
    void deleteKeywordButtonTapped();
    bool textFieldShouldReturn();
    bool textFieldShouldChange(size_t start, size_t length, const std::string& replacement);
    void dismissViewController() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    int numberOfItems(ui::CollectionView& cv, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;

private:
    void createSubviews();
    void overlayTouched();
    void showResults(const nlohmann::json& records);
    void hideResults();

    // Weak, so that a delegate which owns this screen does not form an ownership cycle with it.
    std::weak_ptr<MNTPixabayVideoImportViewControllerDelegate> m_delegate;
    // Starts as an empty array, not the null of a default json value, so it can be treated as an
    // array before the first answer.
    nlohmann::json m_videoArray = nlohmann::json::array();
    std::string m_escapedKeyword;
    std::weak_ptr<MNTAssetGridPickerViewCell> m_selectedCell;
    bool m_isDownloadCanceled { false };
    bool m_isDownloading { false };
    double m_cellDimensionSize { 0 };
    // Searches run as separate tasks and may end out of order; a count per search is what lets a
    // late answer be told from the current one.
    int64_t m_searchGeneration { 0 };
    foundation::NotificationObserverToken m_overlayTouchObserver;

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Button> m_importButton;
    std::shared_ptr<ui::View> m_searchFieldBackground;
    std::shared_ptr<ui::TextField> m_searchTermTextField;
    std::shared_ptr<ui::Button> m_deleteKeywordButton;
    std::shared_ptr<ui::CollectionView> m_searchResultsCollectionView;
    std::shared_ptr<ui::View> m_pixabayContainer;
};
