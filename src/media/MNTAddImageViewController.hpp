#pragma once
// The image picker: the stock-image service searched for a term (the editors' choice at first,
// 200 results, no paging), the results as a grid of thumbnails, a tapped one fetched in full and
// handed to the delegate as the screen closes. ALBUMS opens the photo chooser for pictures only;
// its pick arrives upright. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "draw/Image.hpp"
#include "editor/MNTBaseViewController.hpp"
#include "media/MNTAssetGridPickerViewCell.hpp"
#include "ui/CollectionView.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"
#include "ui/SegmentedControl.hpp"
#include "ui/TextField.hpp"

class MNTAddImageViewController;

class MNTAddImageViewControllerDelegate {
public:
    virtual ~MNTAddImageViewControllerDelegate() = default;
    virtual void addImageViewControllerSelectedImage(MNTAddImageViewController& vc, const std::shared_ptr<const draw::Image>& image) = 0;
};

class MNTAddImageViewController : public MNTBaseViewController, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "imageSearchCell";
    static constexpr const char* kEditorsChoice = "editors_choice";
    static constexpr int kResultNumber = 200;
    // A full image's fetch ends with its error after this long without an answer.
    static constexpr double kImageFetchTimeoutSeconds = 30;
    // Tests shorten it; none puts the 30 seconds back.
    static void setImageFetchTimeoutForTesting(std::optional<double> seconds);
    // Album picks larger than this are decoded scaled down.
    static constexpr int kAlbumMaxSide = 4096;

    // The photo chooser ALBUMS presents: given the pick handler (a picture file, or none when
    // cancelled), it returns the screen to present. Until the app installs one, a card with the
    // chooser's title stands in.
    using AlbumChooserFactory = std::function<std::shared_ptr<ui::ViewController>(std::function<void(std::optional<std::string> path)> picked)>;
    static void setAlbumChooserFactory(AlbumChooserFactory factory);

    MNTAddImageViewController();
    ~MNTAddImageViewController() override;

    std::shared_ptr<MNTAddImageViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTAddImageViewControllerDelegate>& d) { m_delegate = d; }
    const nlohmann::json& imageArray() const { return m_imageArray; }
    const std::string& keyword() const { return m_keyword; }
    const std::string& escapedKeyword() const { return m_escapedKeyword; }
    int imageType() const { return m_imageType; }
    double cellDimensionSize() const { return m_cellDimensionSize; }
    bool isFetching() const { return m_fetching; }

    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::Button* cancelButton() const { return m_cancelButton.get(); }
    ui::Button* albumsButton() const { return m_albumsButton.get(); }
    ui::TextField* searchTermTextField() const { return m_searchTermTextField.get(); }
    ui::Button* deleteKeywordButton() const { return m_deleteKeywordButton.get(); }
    ui::SegmentedControl* mediaTypesSegmentedControl() const { return m_mediaTypesSegmentedControl.get(); }
    ui::CollectionView* searchResultsCollectionView() const { return m_searchResultsCollectionView.get(); }
    ui::View* pixabayContainer() const { return m_pixabayContainer.get(); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void searchImage(const std::string& term);
    void galleryButtonTapped();
    void deleteKeywordButtonTapped();
    void mediaTypesSegmentedControlTapped();
    void cancelButtonTapped() { dismissViewController(); }
    void dismissViewController() override;
    bool textFieldShouldReturn();
    bool textFieldShouldChange(size_t start, size_t length, const std::string& replacement);
    // The chooser's answers: a picture file (decoded, made upright, delivered) or a cancel.
    void imagePickerControllerDidFinishPickingImageAtPath(ui::ViewController& picker, const std::string& path);
    void imagePickerControllerDidCancel(ui::ViewController& picker);

    int numberOfItems(ui::CollectionView& cv, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;

    // The image-type code of a selector segment: 0 all, 1 photo, 2 vector (3), 3 illustration (2).
    static int imageTypeForSegment(int segment);

private:
    void createSubviews();
    void showResults(const nlohmann::json& records);
    void deliver(const std::shared_ptr<const draw::Image>& image);

    std::weak_ptr<MNTAddImageViewControllerDelegate> m_delegate;
    nlohmann::json m_imageArray = nlohmann::json::array();
    std::string m_keyword;
    std::string m_escapedKeyword;
    int m_imageType { 0 };
    double m_cellDimensionSize { 0 };
    int64_t m_searchGeneration { 0 };
    bool m_fetching { false };
    bool m_closed { false };

    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Button> m_albumsButton;
    std::shared_ptr<ui::View> m_searchFieldBackground;
    std::shared_ptr<ui::TextField> m_searchTermTextField;
    std::shared_ptr<ui::Button> m_deleteKeywordButton;
    std::shared_ptr<ui::SegmentedControl> m_mediaTypesSegmentedControl;
    std::shared_ptr<ui::CollectionView> m_searchResultsCollectionView;
    std::shared_ptr<ui::View> m_pixabayContainer;
};
