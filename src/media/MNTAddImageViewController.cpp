/*
 * Runs a modal screen for picking one picture, either from a stock image search or from the
 * device's albums. Loading the view builds the controls and starts a first search. Every search
 * goes through searchImage, whose answer fills m_imageArray, and the grid's data source methods
 * read from that array. A tapped cell or an album photo ends in deliver, which closes the screen
 * and hands the picture to the delegate. m_closed is shared by both ways of closing, so only the
 * first one acts and late answers are dropped. Callbacks hold the controller weakly and do nothing
 * once it is gone.
 */
#include "media/MNTAddImageViewController.hpp"

#include <algorithm>
#include <mutex>

#include "editor/MNTAppStyle.hpp"
#include "media/MNTNetworkHandler.hpp"
#include "media/MNTStockSearchViews.hpp"
#include "model/MNTContentManager.hpp"
#include "model/NRVImageRendering.hpp"
#include "system/Reachability.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/Window.hpp"

namespace {

constexpr double kTopRowHeight = 50;
constexpr double kFieldHeight = 42;
constexpr double kSelectorHeight = 30;
constexpr double kFooterHeight = 33;
// On tablets the cell size is worked out from this width and not from the view's own: (450 - 25) /
// 4 gives cells of 106.25 points.
constexpr double kTabletWidth = 450;

std::string text(const std::string& key) { return MNTConstants::getLocalizedString(key); }



// Empty in normal use, so fetchTimeout falls back to the class constant. A value set through
// setImageFetchTimeoutForTesting replaces it for the download started by didSelectItem.
std::optional<double> gFetchTimeout;
double fetchTimeout() { return gFetchTimeout.value_or(MNTAddImageViewController::kImageFetchTimeoutSeconds); }

// Guards gChooserFactory. galleryButtonTapped copies the factory under this lock and calls the
// copy after letting go, so a factory that itself installs another one cannot deadlock.
std::mutex gChooserLock;
MNTAddImageViewController::AlbumChooserFactory gChooserFactory;

// Stands in for the photo chooser until the app installs it: its title and a way back.
class AlbumChooserStandIn : public MNTBaseViewController {
public:
    explicit AlbumChooserStandIn(std::function<void(std::optional<std::string>)> picked) : MNTBaseViewController(true), m_picked(std::move(picked)) {
        setModalPresentationStyle(ui::ModalPresentationStyle::OverCurrentContext);
    }
    void viewDidLoad() override {
        MNTBaseViewController::viewDidLoad();
        auto v = view();
        v->setCornerRadius(10);
        v->setClipsToBounds(true);
        m_title = ui::View::make<ui::Label>();
        m_title->setText(text("ALBUMS"));
        m_title->setFont(mntstyle::appFont(20));
        m_title->setTextColor(mntstyle::appColor(0));
        m_title->setTextAlignment(ui::TextAlignment::Center);
        v->addSubview(m_title);
        m_close = mntStockTopButton("CLOSE", "albumsCloseButton");
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        // The button only reports "nothing picked". The dismissal is left to the receiver of
        // m_picked, which for galleryButtonTapped leads to imagePickerControllerDidCancel.
        m_close->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
            if (auto me = std::dynamic_pointer_cast<AlbumChooserStandIn>(weak.lock()))
                me->m_picked(std::nullopt);
        });
        v->addSubview(m_close);
    }
    void viewDidLayoutSubviews() override {
        auto b = view()->bounds();
        m_title->setFrame(ui::Rect::make(0, b.height() / 2 - 20, b.width(), 40));
        m_close->setFrame(ui::Rect::make(0, 0, 90, 50));
    }

private:
    std::function<void(std::optional<std::string>)> m_picked;
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Button> m_close;
};

}  // namespace

void MNTAddImageViewController::setImageFetchTimeoutForTesting(std::optional<double> seconds) { gFetchTimeout = seconds; }

void MNTAddImageViewController::setAlbumChooserFactory(AlbumChooserFactory factory) {
    std::lock_guard lock(gChooserLock);
    gChooserFactory = std::move(factory);
}

// Maps the selector's position to the type passed to the search. The last two are swapped: segment
// 2, "Vectors", gives 3 and segment 3, "Illustrations", gives 2. An index outside 0 to 3, such as
// -1 for no selection, gives 0, the same as "All Images".
int MNTAddImageViewController::imageTypeForSegment(int segment) {
    static const int kTypes[] = { 0, 1, 3, 2 };
    return segment >= 0 && segment < 4 ? kTypes[segment] : 0;
}

MNTAddImageViewController::MNTAddImageViewController() : MNTBaseViewController(true) {
    setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
}

MNTAddImageViewController::~MNTAddImageViewController() = default;

// The subviews must exist before the first search, because its answer shows, hides and reloads the
// grid.
void MNTAddImageViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto v = view();
    v->setBackgroundColor(ui::Color::clear());
    v->setCornerRadius(10);
    v->setBorderWidth(1);
    v->setBorderColor(ui::withAlpha(mntstyle::appColor(2), 0.7));
    v->setClipsToBounds(true);
    createSubviews();
    searchImage(kEditorsChoice);
}

void MNTAddImageViewController::createSubviews() {
    auto v = view();
    // The controls live in this controller's view, so handlers that held it strongly would form a
    // cycle and keep it alive for good. Each event locks the weak pointer afresh through self and
    // does nothing when that fails.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<MNTAddImageViewController>(weak.lock()); };

    m_titleLabel = ui::View::make<ui::Label>();
    m_titleLabel->setText(text("SEARCH & ADD IMAGE"));
    m_titleLabel->setFont(mntstyle::appFont(20));
    m_titleLabel->setTextColor(mntstyle::appColor(0));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    v->addSubview(m_titleLabel);

    m_cancelButton = mntStockTopButton("CANCEL", "cancelButton", ui::TextAlignment::Left, [self] {
        if (auto s = self())
            s->cancelButtonTapped();
    });
    v->addSubview(m_cancelButton);

    m_albumsButton = mntStockTopButton("ALBUMS", "albumsButton", ui::TextAlignment::Right, [self] {
        if (auto s = self())
            s->galleryButtonTapped();
    });
    v->addSubview(m_albumsButton);

    auto searchField = MNTStockSearchField::make("Enter a word to search free stock images & vectors", MNTStockSearchField::answeredBy(self));
    m_searchFieldBackground = searchField.background;
    m_searchTermTextField = searchField.field;
    m_deleteKeywordButton = searchField.clearButton;
    v->addSubview(m_searchFieldBackground);
    v->addSubview(m_deleteKeywordButton);

    m_mediaTypesSegmentedControl = ui::View::make<ui::SegmentedControl>();
    m_mediaTypesSegmentedControl->setTestId("typeSelector");
    // The order of these titles must match the table in imageTypeForSegment, which knows the
    // segments only by index.
    m_mediaTypesSegmentedControl->setItems({ text("All Images"), text("Photos"), text("Vectors"), text("Illustrations") });
    m_mediaTypesSegmentedControl->setFont(mntstyle::appFont(15));
    m_mediaTypesSegmentedControl->setTextColor(mntstyle::appColor(1), mntstyle::appColor(3));
    m_mediaTypesSegmentedControl->setSelectedTintColor(mntstyle::appColor(1));
    m_mediaTypesSegmentedControl->setSelectedSegmentIndex(0);
    m_mediaTypesSegmentedControl->addTarget(ui::ControlEventValueChanged, [self](ui::Control&) {
        if (auto s = self())
            s->mediaTypesSegmentedControlTapped();
    });
    v->addSubview(m_mediaTypesSegmentedControl);

    m_searchResultsCollectionView = ui::View::make<ui::CollectionView>();
    m_searchResultsCollectionView->setTestId("resultsGrid");
    m_searchResultsCollectionView->setBackgroundColor(ui::Color::clear());
    m_searchResultsCollectionView->setShowsVerticalScrollIndicator(false);
    m_searchResultsCollectionView->registerClass<MNTAssetGridPickerViewCell>(kCellIdentifier);
    // shared_from_this needs the controller to be owned by a shared_ptr already, so the view must
    // not be loaded from the constructor. The two pointers below share that same ownership count
    // while pointing at the base class parts. Building them from a bare this would start a second
    // count and delete the controller twice.
    auto me = std::static_pointer_cast<MNTAddImageViewController>(shared_from_this());
    m_searchResultsCollectionView->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>(me, static_cast<ui::CollectionViewDataSource*>(this)));
    m_searchResultsCollectionView->setCollectionDelegate(std::shared_ptr<ui::CollectionViewDelegate>(me, static_cast<ui::CollectionViewDelegate*>(this)));
    v->addSubview(m_searchResultsCollectionView);

    m_pixabayContainer = ui::View::make<MNTStockAttributionBar>();
    v->addSubview(m_pixabayContainer);
}

void MNTAddImageViewController::viewDidLayoutSubviews() {
    const ui::Rect b = view()->bounds();
    const double w = b.width();
    const bool tablet = ui::Screen::main().idiom == ui::Screen::Idiom::Pad;
    const double contentWidth = tablet ? kTabletWidth : std::max(0.0, w);
    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, kTopRowHeight));
    m_cancelButton->setFrame(ui::Rect::make(0, 0, 75, kTopRowHeight));
    m_albumsButton->setFrame(ui::Rect::make(w - 90, 0, 90, kTopRowHeight));
    const double fieldTop = kTopRowHeight;
    m_searchFieldBackground->setFrame(ui::Rect::make(10, fieldTop, std::max(0.0, w - 20), kFieldHeight));
    // The width leaves out the background's side margins (20), the field's own inset (10) and the
    // clear button (40). A view 375 wide gives a field of 305.
    m_searchTermTextField->setFrame(ui::Rect::make(10, 0, std::max(0.0, w - 20 - 10 - 40), kFieldHeight));
    m_deleteKeywordButton->setFrame(ui::Rect::make(w - 10 - 40, fieldTop + 5, 40, 40));
    const double selectorTop = fieldTop + kFieldHeight + 8;
    m_mediaTypesSegmentedControl->setFrame(ui::Rect::make(10, selectorTop, std::max(0.0, w - 20), kSelectorHeight));
    // The rows add up from the top: the field starts at 50, the selector at 50 + 42 + 8 = 100 and
    // the grid at 100 + 30 + 10 = 140.
    const double gridTop = selectorTop + kSelectorHeight + 10;

    // Four square cells a row: 5-point insets at the sides and 5 points between cells.
    m_cellDimensionSize = std::max(0.0, (contentWidth - 25) / 4);
    ui::FlowLayout layout;
    layout.itemSize = { m_cellDimensionSize, m_cellDimensionSize };
    // Shares out the width left beside four cells over the three gaps. At w = 375 on a phone the
    // cells are 87.5 and the gap is (375 - 10 - 350) / 3 = 5, less 0.01. That small cut keeps
    // rounding from making the row a hair too wide, which would push the fourth cell to the next
    // line.
    layout.minimumInteritemSpacing = std::max(0.0, (w - 10 - 4 * m_cellDimensionSize) / 3 - 0.01);
    layout.minimumLineSpacing = 5;
    layout.sectionInset = { 0, 5, 0, 5 };
    m_searchResultsCollectionView->setLayout(layout);
    // The grid runs down to the bottom edge beneath the attribution bar, so the inset lets the
    // last row scroll up clear of it.
    m_searchResultsCollectionView->setContentInset({ 0, 0, kFooterHeight, 0 });
    m_searchResultsCollectionView->setFrame(ui::Rect::make(0, gridTop, w, std::max(0.0, b.height() - gridTop)));

    m_pixabayContainer->setFrame(ui::Rect::make(0, b.height() - MNTStockAttributionBar::kHeight, w, MNTStockAttributionBar::kHeight));
}

// Expects a term that is ready for the query, since no escaping happens here. Without a connection
// it returns before touching m_keyword or the generation, so the last term and the results on
// screen stay as they were.
void MNTAddImageViewController::searchImage(const std::string& term) {
    if (!sys::Reachability::shared().isReachable()) {
        ui::ProgressOverlay::showError(text("Internet Connection Required"));
        return;
    }
    m_keyword = term;
    // Numbers the searches so that only the newest may answer. If search 4 is still running when
    // search 5 starts, the answer to 4 finds m_searchGeneration at 5 and is dropped, whichever
    // arrives first. The number is raised before the request goes out, so even an immediate answer
    // matches.
    const int64_t generation = ++m_searchGeneration;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    MNTContentManager::searchImageWithSearchTerm(term, m_imageType, 0, kResultNumber,
                                                 [weak, generation](std::optional<nlohmann::json> records, std::optional<foundation::Error> error) {
        auto self = std::dynamic_pointer_cast<MNTAddImageViewController>(weak.lock());
        if (!self || generation != self->m_searchGeneration || self->m_closed)
            return;
        if (error) {
            ui::ProgressOverlay::showError(error->message);
            self->m_searchResultsCollectionView->setHidden(true);
            return;
        }
        // An empty or malformed answer is treated like a failure. The grid is only hidden and
        // m_imageArray keeps its old records until showResults replaces them.
        if (!records || !records->is_array() || records->empty()) {
            ui::ProgressOverlay::showError(text("Couldn't find any image"));
            self->m_searchResultsCollectionView->setHidden(true);
            return;
        }
        self->showResults(*records);
    });
}

// Shows the grid and the attribution bar again, as a failed search or the clear button may have
// hidden them. The array must be replaced before reloadData, because the reload asks numberOfItems
// and cellForItem, which read it.
void MNTAddImageViewController::showResults(const nlohmann::json& records) {
    m_searchResultsCollectionView->setContentOffset({ 0, 0 }, true);
    m_pixabayContainer->setHidden(false);
    m_searchResultsCollectionView->setHidden(false);
    m_imageArray = records;
    m_searchResultsCollectionView->reloadData();
}

// Works out the length the text will have after the edit, to show the clear button only when
// something remains. With "cat" in the field, deleting one character keeps 2 and shows the button,
// while replacing all 3 with nothing gives 0 and hides it. The std::min stops the unsigned
// subtraction from wrapping when length exceeds the text.
bool MNTAddImageViewController::textFieldShouldChange(size_t, size_t length, const std::string& replacement) {
    const std::string& current = m_searchTermTextField->text();
    const size_t kept = current.size() - std::min(current.size(), length);
    m_deleteKeywordButton->setHidden(kept + replacement.size() == 0);
    return true;
}

bool MNTAddImageViewController::textFieldShouldReturn() {
    const std::string term = m_searchTermTextField->text();
    // An empty field starts no search and leaves the keyboard up.
    if (term.empty())
        return false;
    m_searchTermTextField->resignFirstResponder();
    // One query value: the service's own escaping, so a term cannot add parameters.
    m_escapedKeyword = MNTContentManager::escapedSearchTerm(term);
    searchImage(m_escapedKeyword);
    m_deleteKeywordButton->setHidden(m_escapedKeyword.empty());
    return true;
}

// Goes back to the starting search. The old results and the attribution bar stay hidden until the
// new answer reaches showResults.
void MNTAddImageViewController::deleteKeywordButtonTapped() {
    m_searchTermTextField->resignFirstResponder();
    m_searchResultsCollectionView->setHidden(true);
    m_deleteKeywordButton->setHidden(true);
    m_pixabayContainer->setHidden(true);
    m_searchTermTextField->setText("");
    searchImage(kEditorsChoice);
}

// Repeats the last search with the new type. m_imageType has to be set first because searchImage
// reads it, and m_keyword already holds the escaped form, so it must not be escaped again.
void MNTAddImageViewController::mediaTypesSegmentedControlTapped() {
    m_imageType = imageTypeForSegment(m_mediaTypesSegmentedControl->selectedSegmentIndex());
    searchImage(m_keyword);
}

void MNTAddImageViewController::scrollViewWillBeginDecelerating(ui::ScrollView&) { m_searchTermTextField->resignFirstResponder(); }

int MNTAddImageViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(m_imageArray.size()); }

std::shared_ptr<ui::CollectionViewCell> MNTAddImageViewController::cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    return mntStockResultCell(cv, kCellIdentifier, ip, m_imageArray, kImageFetchTimeoutSeconds);
}

void MNTAddImageViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& ip) {
    // Ignores taps during a running download and index paths that no longer fit the array, for
    // example after a shorter result replaced a longer one.
    if (m_fetching || ip.item < 0 || ip.item >= static_cast<int>(m_imageArray.size()))
        return;
    const std::string url = mntStockRecordString(m_imageArray[ip.item], "imageURL");
    ui::ProgressOverlay::showWithStatus(text("Downloading..."));
    m_fetching = true;
    // Blocks the whole view, the cancel button included, until the download's callback. There the
    // flag and the interaction are restored before the result is looked at, so a failed download
    // leaves the screen ready for another try.
    view()->setUserInteractionEnabled(false);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The fetch ends by its time-out at the latest, so the screen never stays frozen.
    MNTNetworkHandler::getImageFromURL(url, 1, [weak](draw::ImagePtr image, std::optional<foundation::Error> error) {
        auto self = std::dynamic_pointer_cast<MNTAddImageViewController>(weak.lock());
        if (!self)
            return;
        self->m_fetching = false;
        self->view()->setUserInteractionEnabled(true);
        if (!image) {
            ui::ProgressOverlay::showError(error ? error->message : text("Couldn't find any image"));
            return;
        }
        ui::ProgressOverlay::dismiss();
        self->deliver(image);
    }, fetchTimeout());
}

// The common end of both ways to pick. Setting m_closed first means that the delegate gets at most
// one picture, and none after the screen was cancelled.
void MNTAddImageViewController::deliver(const std::shared_ptr<const draw::Image>& image) {
    if (m_closed)
        return;
    m_closed = true;
    // Keeps the controller alive through the dismissal and the delegate call, since dismissing may
    // release the last other owner.
    auto keep = std::static_pointer_cast<MNTAddImageViewController>(shared_from_this());
    dismissViewControllerAnimated(true);
    if (auto d = delegate())
        d->addImageViewControllerSelectedImage(*keep, image);
}

void MNTAddImageViewController::galleryButtonTapped() {
    AlbumChooserFactory factory;
    {
        std::lock_guard lock(gChooserLock);
        factory = gChooserFactory;
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The callback has to exist before the chooser is made, yet needs to know it, so the holder is
    // filled in afterwards. It holds the chooser weakly because the chooser keeps the callback,
    // and a strong pointer would make a cycle. A callback that fires before the holder is filled
    // finds no picker and does nothing.
    auto holder = std::make_shared<std::weak_ptr<ui::ViewController>>();
    auto picked = [weak, holder](std::optional<std::string> path) {
        auto self = std::dynamic_pointer_cast<MNTAddImageViewController>(weak.lock());
        auto picker = holder->lock();
        if (!self || !picker)
            return;
        if (path)
            self->imagePickerControllerDidFinishPickingImageAtPath(*picker, *path);
        else
            self->imagePickerControllerDidCancel(*picker);
    };
    std::shared_ptr<ui::ViewController> chooser = factory ? factory(picked) : std::make_shared<AlbumChooserStandIn>(picked);
    if (!chooser)
        return;
    *holder = chooser;
    chooser->setModalPresentationStyle(ui::ModalPresentationStyle::OverCurrentContext);
    presentViewController(chooser, true);
    chooser->view()->setCornerRadius(10);
    chooser->view()->setClipsToBounds(true);
}

void MNTAddImageViewController::imagePickerControllerDidFinishPickingImageAtPath(ui::ViewController& picker, const std::string& path) {
    // A large photo is decoded scaled down; its size is read before any pixel memory is taken.
    draw::DecodeLimits limits;
    limits.maxSide = kAlbumMaxSide;
    // The pixel limit is the square of the side limit, so a square picture at the full side length
    // still fits.
    limits.maxPixels = int64_t(kAlbumMaxSide) * kAlbumMaxSide;
    limits.scaleDown = true;
    auto decoded = draw::loadImageFile(path, limits);
    if (!decoded.ok()) {
        // Nothing usable: the chooser stays and says why.
        ui::ProgressOverlay::showError(decoded.error().message);
        return;
    }
    auto upright = NRVImageRendering::nrv_fixOrientation(decoded.value());
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Delivery waits for the chooser's dismissal to finish, because deliver dismisses this screen
    // too and the two transitions would otherwise overlap. The lambda holds the picture itself but
    // the controller only weakly.
    picker.dismissViewControllerAnimated(true, [weak, upright] {
        if (auto self = std::dynamic_pointer_cast<MNTAddImageViewController>(weak.lock()))
            self->deliver(upright);
    });
}

// Closes only the chooser. m_closed stays false, so the search screen beneath remains usable.
void MNTAddImageViewController::imagePickerControllerDidCancel(ui::ViewController& picker) { picker.dismissViewControllerAnimated(true); }

// Closes without a picture. With m_closed set, a second call does nothing, and a search or
// download that answers later shows no results and reaches no delegate.
void MNTAddImageViewController::dismissViewController() {
    if (m_closed)
        return;
    m_closed = true;
    MNTBaseViewController::dismissViewController();
    dismissViewControllerAnimated(true);
}
