/*
 * Lets the user search stock videos, preview one full screen and download it for the delegate. The
 * search screen builds its views, then runs a first search; each accepted answer replaces the
 * record array that the grid, the preview and the import all read. Tapping a cell remembers it and
 * opens the preview, and the import later uses that cell's tag to find the record to download.
 * Answers arrive asynchronously and hold the screen weakly: a generation number sorts out old
 * searches, and two flags tell a running, a cancelled and a finished download apart.
 */
#include "media/MNTPixabayVideoImportViewController.hpp"

#include <algorithm>

#include "editor/MNTAppStyle.hpp"
#include "foundation/Log.hpp"
#include "media/MNTNetworkHandler.hpp"
#include "media/MNTStockSearchViews.hpp"
#include "model/MNTContentManager.hpp"
#include "system/Reachability.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/Window.hpp"

namespace {

constexpr double kTopRowHeight = 50;
constexpr double kFieldHeight = 42;
constexpr double kFooterHeight = 38;
constexpr const char* kDownloadingFormat = "%d%% Downloading...\n\nTAP TO CANCEL";

std::string text(const std::string& key) { return MNTConstants::getLocalizedString(key); }

// The localized progress text with the percentage put in ("%d", and "%%" for a percent sign).
std::string downloadingText(int percent) {
    // The English format is also the lookup key, so editing the constant changes which translation
    // is looked up.
    const std::string pattern = text(kDownloadingFormat);
    std::string out;
    for (size_t k = 0; k < pattern.size(); ++k) {
        // With 42, "%d%% Downloading" becomes "42% Downloading": "%d" gives the number, "%%" gives
        // one sign, and the extra step of k skips each pair's second character.
        if (pattern[k] == '%' && k + 1 < pattern.size() && pattern[k + 1] == 'd') {
            out += std::to_string(percent);
            ++k;
        } else if (pattern[k] == '%' && k + 1 < pattern.size() && pattern[k + 1] == '%') {
            out += '%';
            ++k;
        } else {
            // Anything else is copied as it stands, including a lone percent sign or another
            // specifier in a translation, which a printf call would try to match with an argument.
            out += pattern[k];
        }
    }
    return out;
}



}  // namespace

// ---- Full-screen preview ----

MNTPlayerViewController::MNTPlayerViewController(std::string url) : MNTBaseViewController(), m_videoUrl(std::move(url)) {
    setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
}

void MNTPlayerViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto v = view();
    v->setBackgroundColor(ui::Color::black());
    m_videoView = ui::View::make<CommonVideoView>(v->bounds());
    v->addSubview(m_videoView);
    m_cancelButton = mntStockTopButton("CLOSE", "closeButton");
    m_cancelButton->titleLabel()->setTextAlignment(ui::TextAlignment::Left);
    m_cancelButton->setContentEdgeInsets({ 0, 10, 0, 0 });
    // The button belongs to this controller, so a strong pointer in its handler would make the two
    // keep each other alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_cancelButton->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<MNTPlayerViewController>(weak.lock()))
            self->cancelButtonTapped();
    });
    v->addSubview(m_cancelButton);
}

void MNTPlayerViewController::viewDidLayoutSubviews() {
    auto b = view()->bounds();
    m_videoView->setFrame(b);
    m_cancelButton->setFrame(ui::Rect::make(0, topInset(), 75, 50));
}

// Playback starts here rather than in viewDidLoad, so loading the view alone plays nothing.
void MNTPlayerViewController::viewWillAppear(bool animated) {
    MNTBaseViewController::viewWillAppear(animated);
    m_videoView->playVideoWithURL(m_videoUrl);
    m_videoView->unmute();
    foundation::logMessage("Url: " + sys::redactedURL(m_videoUrl));
}

void MNTPlayerViewController::cancelButtonTapped() {
    MNTBaseViewController::dismissViewController();
    // The cache is fetched before playback stops and is captured on its own, so clearing it once
    // the dismissal has finished doesn't need this controller.
    auto cache = m_videoView->videoPlayer()->videoCache();
    m_videoView->stopVideoPlay();
    dismissViewControllerAnimated(true, [cache] { cache->clearAllCache(); });
}

// ---- The search screen ----

MNTPixabayVideoImportViewController::MNTPixabayVideoImportViewController() : MNTBaseViewController(true) {
    setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
}

MNTPixabayVideoImportViewController::~MNTPixabayVideoImportViewController() = default;

void MNTPixabayVideoImportViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    // The overlay's touches reach the screen from now until it delivers or closes.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_overlayTouchObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        ui::kProgressOverlayTouchNotification, nullptr, foundation::dispatch::mainQueue(), [weak](const foundation::Notification&) {
            if (auto self = std::dynamic_pointer_cast<MNTPixabayVideoImportViewController>(weak.lock()))
                self->overlayTouched();
        });
    auto v = view();
    v->setBackgroundColor(ui::Color::clear());
    mntstyle::styleCard(*v, mntstyle::appColor(2));
    createSubviews();
    // Runs after createSubviews because its answer writes to the grid and the attribution bar. It
    // fills the grid before the user has typed anything.
    searchVideo(kEditorsChoice);
}

void MNTPixabayVideoImportViewController::createSubviews() {
    auto v = view();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Shared by the handlers below. It returns null once the screen is gone, so each of them tests
    // the result before using it.
    auto self = [weak] { return std::dynamic_pointer_cast<MNTPixabayVideoImportViewController>(weak.lock()); };

    m_titleLabel = ui::View::make<ui::Label>();
    m_titleLabel->setText(text("SEARCH VIDEO"));
    m_titleLabel->setFont(mntstyle::appFont(16));
    m_titleLabel->setTextColor(mntstyle::appColor(0));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    v->addSubview(m_titleLabel);

    m_backButton = mntStockTopButton("BACK", "backButton");
    m_backButton->setImage(mntstyle::tintedIcon("LeftArrowIcon", mntstyle::appColor(1)));
    m_backButton->titleLabel()->setTextAlignment(ui::TextAlignment::Left);
    m_backButton->setContentEdgeInsets({ 0, 10, 0, 0 });
    m_backButton->setTitleEdgeInsets({ 0, 5, 0, 0 });
    // The arrow and the title share 75 points; a longer translation shrinks rather than clips.
    m_backButton->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    m_backButton->titleLabel()->setMinimumScaleFactor(0.6);
    m_backButton->addTarget(ui::ControlEventTouchUpInside, [self](ui::Control&) {
        if (auto s = self())
            s->backButtonTapped();
    });
    v->addSubview(m_backButton);

    m_importButton = mntStockTopButton("IMPORT", "importButton");
    m_importButton->titleLabel()->setTextAlignment(ui::TextAlignment::Right);
    m_importButton->setContentEdgeInsets({ 0, 0, 0, 10 });
    m_importButton->addTarget(ui::ControlEventTouchUpInside, [self](ui::Control&) {
        if (auto s = self())
            s->importButtonTapped();
    });
    v->addSubview(m_importButton);

    // The field's look; the text starts 10 points in, where the platform puts its left view.
    auto searchField = MNTStockSearchField::make("Enter a word to search free stock videos", MNTStockSearchField::answeredBy(self));
    m_searchFieldBackground = searchField.background;
    m_searchTermTextField = searchField.field;
    m_deleteKeywordButton = searchField.clearButton;
    v->addSubview(m_searchFieldBackground);
    v->addSubview(m_deleteKeywordButton);

    m_searchResultsCollectionView = ui::View::make<ui::CollectionView>();
    m_searchResultsCollectionView->setTestId("resultsGrid");
    m_searchResultsCollectionView->setBackgroundColor(ui::Color::clear());
    m_searchResultsCollectionView->setShowsVerticalScrollIndicator(false);
    m_searchResultsCollectionView->setScrollEnabled(true);
    m_searchResultsCollectionView->registerClass<MNTAssetGridPickerViewCell>(kCellIdentifier);
    // shared_from_this needs a shared pointer that already owns the screen, so this can't move to
    // the constructor. The two pointers made from it share that ownership but point at the data
    // source and delegate bases.
    auto me = std::static_pointer_cast<MNTPixabayVideoImportViewController>(shared_from_this());
    m_searchResultsCollectionView->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>(me, static_cast<ui::CollectionViewDataSource*>(this)));
    m_searchResultsCollectionView->setCollectionDelegate(std::shared_ptr<ui::CollectionViewDelegate>(me, static_cast<ui::CollectionViewDelegate*>(this)));
    v->addSubview(m_searchResultsCollectionView);

    m_pixabayContainer = ui::View::make<MNTStockAttributionBar>();
    v->addSubview(m_pixabayContainer);
}

void MNTPixabayVideoImportViewController::viewDidLayoutSubviews() {
    const ui::Rect b = view()->bounds();
    const double w = b.width();
    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, kTopRowHeight));
    m_backButton->setFrame(ui::Rect::make(0, 0, 75, kTopRowHeight));
    m_importButton->setFrame(ui::Rect::make(w - 85, 0, 85, kTopRowHeight));
    const double fieldTop = kTopRowHeight + 10;
    m_searchFieldBackground->setFrame(ui::Rect::make(10, fieldTop, std::max(0.0, w - 20), kFieldHeight));
    // These coordinates are relative to the field background, not the screen. At a width of 375
    // the field is 303 wide and ends at 10 + 10 + 303 = 323, exactly where the clear button
    // starts.
    m_searchTermTextField->setFrame(ui::Rect::make(10, 0, std::max(0.0, w - 20 - 10 - kFieldHeight), kFieldHeight));
    m_deleteKeywordButton->setFrame(ui::Rect::make(w - 10 - kFieldHeight, fieldTop, kFieldHeight, kFieldHeight));
    const double gridTop = fieldTop + kFieldHeight + 10;

    const bool tablet = ui::Screen::main().idiom == ui::Screen::Idiom::Pad;
    // Four cells fill a row. On a phone 375 points wide each is (375 - 55) / 4 = 80, and the
    // spacing below is (375 - 10 - 320) / 3 - 0.01 = 14.99. The hundredth keeps the row's total
    // just under the available width, so rounding can't push the fourth cell onto the next line.
    m_cellDimensionSize = tablet ? 106.25 : (w - 25 - 30) * 0.25;
    ui::FlowLayout layout;
    layout.itemSize = { m_cellDimensionSize, m_cellDimensionSize };
    // The platform's flow layout spreads a row's spare width between its cells.
    layout.minimumInteritemSpacing = std::max(0.0, (w - 10 - 4 * m_cellDimensionSize) / 3 - 0.01);
    layout.minimumLineSpacing = 5;
    layout.sectionInset = { 0, 5, 0, 5 };
    m_searchResultsCollectionView->setLayout(layout);
    // The grid runs to the bottom of the screen, beneath the attribution bar, so this inset lets
    // the last row scroll clear of it. The bar takes its height from its own class, so keep
    // kFooterHeight in step with that.
    m_searchResultsCollectionView->setContentInset({ 0, 0, kFooterHeight, 0 });
    m_searchResultsCollectionView->setFrame(ui::Rect::make(0, gridTop, w, std::max(0.0, b.height() - gridTop)));

    m_pixabayContainer->setFrame(ui::Rect::make(0, b.height() - MNTStockAttributionBar::kHeight, w, MNTStockAttributionBar::kHeight));
}

// Only hides the grid. The previous records stay in m_videoArray until showResults replaces them.
void MNTPixabayVideoImportViewController::hideResults() { m_searchResultsCollectionView->setHidden(true); }

void MNTPixabayVideoImportViewController::searchVideo(const std::string& term) {
    // The remembered cell belongs to the old results, so it is forgotten before the new search and
    // the import then asks for a fresh choice.
    m_selectedCell.reset();
    if (!sys::Reachability::shared().isReachable()) {
        ui::ProgressOverlay::showError(text("Internet Connection Required"));
        return;
    }
    // If search 5 starts while search 4 is still running, the answer to 4 finds the counter at 5
    // and is dropped, along with any error it carries. Without this a slow old answer could
    // overwrite newer results.
    const int64_t generation = ++m_searchGeneration;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    MNTContentManager::searchVideoWithSearchTerm(term, 0, 0, 50, [weak, generation](std::optional<nlohmann::json> records, std::optional<foundation::Error> error) {
        auto self = std::dynamic_pointer_cast<MNTPixabayVideoImportViewController>(weak.lock());
        if (!self || generation != self->m_searchGeneration)
            return;
        if (error) {
            ui::ProgressOverlay::showError(error->message);
            self->hideResults();
            return;
        }
        // A missing value, something other than an array and an empty array all count as nothing
        // found, so showResults always receives at least one record.
        if (!records || !records->is_array() || records->empty()) {
            ui::ProgressOverlay::showError(text("Couldn't find any video"));
            self->hideResults();
            return;
        }
        self->showResults(*records);
    });
}

void MNTPixabayVideoImportViewController::showResults(const nlohmann::json& records) {
    m_searchResultsCollectionView->setContentOffset({ 0, 0 }, true);
    m_pixabayContainer->setHidden(false);
    m_searchResultsCollectionView->setHidden(false);
    // The records must be in place before reloadData, since numberOfItems and cellForItem read
    // them from here.
    m_videoArray = records;
    m_searchResultsCollectionView->reloadData();
}

bool MNTPixabayVideoImportViewController::textFieldShouldChange(size_t start, size_t length, const std::string& replacement) {
    const std::string& current = m_searchTermTextField->text();
    // The field still holds the old text, so the length after the edit is worked out. Deleting 1
    // of "cat" leaves 2 and keeps the clear button; deleting all 3 with no replacement gives 0 and
    // hides it. The std::min stops the unsigned subtraction from wrapping.
    const size_t kept = current.size() - std::min(current.size(), length);
    m_deleteKeywordButton->setHidden(kept + replacement.size() == 0);
    (void)start;
    return true;
}

bool MNTPixabayVideoImportViewController::textFieldShouldReturn() {
    const std::string term = m_searchTermTextField->text();
    // An empty field starts no search and leaves the keyboard and the current results as they are.
    if (term.empty())
        return false;
    m_searchTermTextField->resignFirstResponder();
    // searchVideo passes its term on unchanged, so the escaping has to happen here. The field
    // keeps what the user typed.
    m_escapedKeyword = MNTContentManager::escapedSearchTerm(term);
    searchVideo(m_escapedKeyword);
    m_deleteKeywordButton->setHidden(m_escapedKeyword.empty());
    return true;
}

void MNTPixabayVideoImportViewController::deleteKeywordButtonTapped() {
    // The grid and the bar stay hidden until an answer with records arrives, because showResults
    // is what brings both back.
    m_searchResultsCollectionView->setHidden(true);
    m_deleteKeywordButton->setHidden(true);
    m_pixabayContainer->setHidden(true);
    m_searchTermTextField->setText("");
    m_selectedCell.reset();
    searchVideo(kEditorsChoice);
}

void MNTPixabayVideoImportViewController::scrollViewWillBeginDecelerating(ui::ScrollView&) { m_searchTermTextField->resignFirstResponder(); }

// A null JSON value has size 0, so the grid is simply empty until there are records.
int MNTPixabayVideoImportViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(m_videoArray.size()); }

std::shared_ptr<ui::CollectionViewCell> MNTPixabayVideoImportViewController::cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    return mntStockResultCell(cv, kCellIdentifier, ip, m_videoArray, kThumbnailTimeoutSeconds);
}

void MNTPixabayVideoImportViewController::didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    if (ip.item >= static_cast<int>(m_videoArray.size()))
        return;
    // Held weakly: if the grid lets the cell go, the selection goes with it and the import asks
    // for a video again.
    m_selectedCell = std::static_pointer_cast<MNTAssetGridPickerViewCell>(cv.cellForItem(ip));
    // The preview plays the low-resolution address; the import downloads the one under "videoURL".
    auto preview = std::make_shared<MNTPlayerViewController>(mntStockRecordString(m_videoArray[ip.item], "videoURLLowResulotion"));
    presentViewController(preview, true);
}

void MNTPixabayVideoImportViewController::overlayTouched() {
    // Only a running download is cancelled: an idle tap must not swallow a later real error.
    if (!m_isDownloading)
        return;
    // Set before the cancel call, so the flag is already up when the completion runs, even if that
    // happens inside the call.
    m_isDownloadCanceled = true;
    MNTNetworkHandler::cancelGetVideoFromURL();
}

void MNTPixabayVideoImportViewController::importButtonTapped() {
    auto cell = m_selectedCell.lock();
    if (!cell) {
        ui::ProgressOverlay::showError(text("Please select video to import"));
        return;
    }
    // The tag serves as an index into the current records, so it is checked against their count
    // before use.
    if (cell->tag() < 0 || cell->tag() >= static_cast<int>(m_videoArray.size()))
        return;
    const nlohmann::json record = m_videoArray[cell->tag()];
    ui::ProgressOverlay::showWithStatus(downloadingText(0));
    // Both flags are set before the request starts, so its callbacks see the state of this
    // download and not a cancel left from an earlier one.
    m_isDownloadCanceled = false;
    m_isDownloading = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    MNTNetworkHandler::getVideoFromURL(
        mntStockRecordString(record, "videoURL"),
        [weak](int32_t percent) {
            auto self = std::dynamic_pointer_cast<MNTPixabayVideoImportViewController>(weak.lock());
            // Progress that arrives after the completion is ignored; otherwise it would bring back
            // an overlay that has just been dismissed.
            if (self && self->m_isDownloading)
                ui::ProgressOverlay::showWithStatus(downloadingText(percent));
        },
        [weak](std::optional<std::string> path, std::optional<foundation::Error> error) {
            auto self = std::dynamic_pointer_cast<MNTPixabayVideoImportViewController>(weak.lock());
            if (!self)
                return;
            self->m_isDownloading = false;
            // This comes before the cancel test, so a file that finished despite a late tap is
            // still delivered.
            if (path && !error) {
                ui::ProgressOverlay::dismiss();
                // Dropped before the delegate is called, so overlay touches during the delegate's
                // own work no longer reach this screen.
                self->m_overlayTouchObserver.reset();
                if (auto d = self->delegate())
                    d->pixabayVideoImportViewControllerFinishedPickingAssetsSelectedVideoURLString(*self, *path);
                return;
            }
            // After a cancel the failure is expected, so the overlay closes without an error
            // message.
            if (self->m_isDownloadCanceled) {
                self->m_isDownloadCanceled = false;
                ui::ProgressOverlay::dismiss();
                return;
            }
            // With neither a path nor an error, the general text is shown instead.
            ui::ProgressOverlay::showError(error ? error->message : text("Error occured please download again"));
        });
}

void MNTPixabayVideoImportViewController::dismissViewController() {
    MNTBaseViewController::dismissViewController();
    // The observer goes before the delegate hears of the cancel, and the delegate call comes last,
    // so nothing here touches the screen after it.
    m_overlayTouchObserver.reset();
    if (auto d = delegate())
        d->pixabayVideoImportViewControllerCanceled(*this);
}
