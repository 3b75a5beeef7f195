/*
 * Lists the photo library or a set of plain colours in a grid, keeps the user's multiple
 * selection, and hands a file picked in the album chooser on to import. The navigation wrapper
 * owns the list screen and forwards appearance and dismissal to it, while the list reaches back
 * through a weak pointer. Library reads and file probes run on workers and their results come back
 * to the main thread, where a listing generation number decides whether they still apply. Cells
 * are reused, so their tag rejects late thumbnails and their selected state is derived again from
 * the stored selection. The overrides at file scope are shared by the list screens and guarded by
 * one lock.
 */
#include "media/MNTAssetPickerController.hpp"

#include "media/MNTAlbumChooserViewController.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "draw/Image.hpp"
#include "editor/MNTAppStyle.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Log.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTContentManager.hpp"
#include "model/NRVImageRendering.hpp"
#include "model/NRVUtilities.hpp"
#include "model/UIImageExtras.hpp"
#include "system/Permissions.hpp"
#include "system/PhotoLibrary.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/Window.hpp"

namespace {

std::string text(const std::string& key) { return MNTConstants::getLocalizedString(key); }

// These messages double as localisation keys: refusalForAsset returns them untranslated and the
// callers pass them through text() before showing them.
constexpr const char* kCannotImportText = "Media can't be imported, try with a different one";
constexpr const char* k3gpText = "You can't use this video. It seems to be in a format not recognized by Montaro.";

// Guards the chooser factory and the two testing overrides below. It is not recursive, so code
// holding it must not call photoLibrary() or a setter that locks it again. The probe counter is
// atomic and needs no lock.
std::mutex gLock;
MNTAssetListViewController::AlbumChooserFactory gChooserFactory;
std::shared_ptr<sys::PhotoLibrary> gLibraryForTesting;
std::shared_ptr<sys::PhotoAssetRequests> gRequestsForTesting;
std::atomic<int> gMainThreadProbes { 0 };

// One tab of the bottom bar. The title is a localisation key, and the type also becomes the
// button's tag.
struct TabSpec {
    int type;
    const char* title;
    const char* testId;
};
// The order here is the order of m_sourceButtons, and layoutTabs pairs each button with kTabX by
// index. A tab added here therefore needs a position there too, or the layout would read past the
// end of kTabX.
constexpr TabSpec kTabs[] = {
    { MNTAssetListViewController::kSourceAllAlbums, "ALL ALBUMS", "import.albums" },
    { MNTAssetListViewController::kSourceVideos, "VIDEOS", "import.videos" },
    { MNTAssetListViewController::kSourcePhotos, "PHOTOS", "import.photos" },
    { MNTAssetListViewController::kSourceColors, "COLORS", "import.colors" },
    { MNTAssetListViewController::kSourceStock, "PIXABAY", "import.pixabay" },
};
constexpr double kTabWidth = 70;
constexpr double kTabX[] = { 10, 75, 140, 205, 270 };

// The alignment also decides the side of the 10 point inset, so a left-aligned title keeps clear
// of the left edge and other titles keep clear of the right one.
std::shared_ptr<ui::Button> topButton(const std::string& key, const std::string& testId, ui::TextAlignment alignment) {
    auto b = ui::View::make<ui::Button>();
    b->setTestId(testId);
    b->setTitle(text(key));
    b->setTitleColor(mntstyle::appColor(1));
    b->titleLabel()->setFont(mntstyle::appFont(16));
    b->titleLabel()->setTextAlignment(alignment);
    b->setBackgroundColor(ui::Color::clear());
    if (alignment == ui::TextAlignment::Left)
        b->setContentEdgeInsets({ 0, 10, 0, 0 });
    else
        b->setContentEdgeInsets({ 0, 0, 0, 10 });
    return b;
}

}  // namespace

// ---- Items ---------------------------------------------------------------------------------

bool MNTImportItem::sameItem(const MNTImportItem& other) const {
    // A colour never equals a library asset, and two colours match by index alone. Assets match by
    // identifier rather than by pointer, so an item chosen earlier is still recognised after a new
    // listing has created fresh asset objects. An item that is not a colour must carry a non-null
    // asset.
    if (isColor() || other.isColor())
        return isColor() && other.isColor() && colorIndex == other.colorIndex;
    return asset->localIdentifier == other.asset->localIdentifier;
}

// The prefix keeps the two kinds apart: colour 3 gives "color:3", which cannot collide with an
// asset whose identifier happens to be "3".
std::string MNTImportItem::key() const { return isColor() ? "color:" + std::to_string(colorIndex) : "asset:" + asset->localIdentifier; }

// ---- Picker --------------------------------------------------------------------------------

std::shared_ptr<MNTAssetPickerController> MNTAssetPickerController::initWithVideoProject(const std::shared_ptr<MNTVideoProject>& project,
                                                                                       const std::string& mediaType) {
    // The list is created first because the picker stores it, then gets the picker as its back
    // reference before it is pushed. Appearance and dismissal calls reach the list through m_list.
    auto list = std::make_shared<MNTAssetListViewController>(project, mediaType);
    auto picker = std::shared_ptr<MNTAssetPickerController>(new MNTAssetPickerController());
    picker->m_list = list;
    list->setAssetPickerController(picker);
    picker->pushViewController(list, false);
    picker->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    return picker;
}

void MNTAssetPickerController::viewDidLoad() {
    ui::NavigationController::viewDidLoad();
    auto v = view();
    v->setBackgroundColor(mntstyle::appColor(3));
    mntstyle::styleCard(*v, mntstyle::appColor(2));
}

// Opens an appearance transition on the list that viewDidAppear closes with endAppearance. The two
// disappearance methods form the same kind of pair, so a begin added or removed here must keep its
// matching end.
void MNTAssetPickerController::viewWillAppear(bool animated) {
    ui::NavigationController::viewWillAppear(animated);
    if (m_list)
        m_list->beginAppearance(true, animated);
}

void MNTAssetPickerController::viewDidAppear(bool animated) {
    ui::NavigationController::viewDidAppear(animated);
    if (m_list)
        m_list->endAppearance();
}

void MNTAssetPickerController::viewWillDisappear(bool animated) {
    ui::NavigationController::viewWillDisappear(animated);
    if (m_list)
        m_list->beginAppearance(false, animated);
}

void MNTAssetPickerController::viewDidDisappear(bool animated) {
    ui::NavigationController::viewDidDisappear(animated);
    if (m_list)
        m_list->endAppearance();
}

// Passes the request to the list, which notifies the picker's delegate and stops the library
// watcher.
void MNTAssetPickerController::dismissViewController() {
    if (m_list)
        m_list->dismissViewController();
}

// ---- Grid screen ---------------------------------------------------------------------------

void MNTAssetListViewController::setAlbumChooserFactory(AlbumChooserFactory factory) {
    std::lock_guard lock(gLock);
    gChooserFactory = std::move(factory);
}

void MNTAssetListViewController::setPhotoLibraryForTesting(std::shared_ptr<sys::PhotoLibrary> library) {
    std::lock_guard lock(gLock);
    gLibraryForTesting = std::move(library);
}

// Returns the testing library when one is set, otherwise the shared one. It is looked up at each
// call, so an override installed later affects the next listing of an existing screen.
std::shared_ptr<sys::PhotoLibrary> MNTAssetListViewController::photoLibrary() {
    {
        // The inner scope releases the lock before the shared library is asked for, so that call
        // does not run under gLock.
        std::lock_guard lock(gLock);
        if (gLibraryForTesting)
            return gLibraryForTesting;
    }
    return sys::PhotoLibrary::shared();
}

void MNTAssetListViewController::setLibraryRequestsForTesting(std::shared_ptr<sys::PhotoAssetRequests> requests) {
    std::lock_guard lock(gLock);
    gRequestsForTesting = std::move(requests);
}

int MNTAssetListViewController::mainThreadProbeCount() { return gMainThreadProbes.load(); }

// Workers call this just before they touch the library. The count rises only when that happens on
// the main thread, so it stays at zero as long as the reads are kept on workers.
void MNTAssetListViewController::noteProbe() {
    if (foundation::dispatch::isMainThread())
        ++gMainThreadProbes;
}

// Returns no value when the asset may be imported, otherwise the untranslated message to show. The
// media type and size are checked before the file name, so a 3gp movie without a picture gets the
// general message.
std::optional<std::string> MNTAssetListViewController::refusalForAsset(const sys::PhotoAsset& asset) {
    if (asset.mediaType != sys::PhotoAssetMediaTypeImage && asset.mediaType != sys::PhotoAssetMediaTypeVideo)
        return std::string(kCannotImportText);
    // A photo without pixels, or a movie without a picture after its rotation.
    if (asset.pixelWidth <= 0 || asset.pixelHeight <= 0)
        return std::string(kCannotImportText);
    if (asset.mediaType == sys::PhotoAssetMediaTypeVideo) {
        // Cuts off a query part before the extension is read: "clip.3GP?x=1" becomes "clip.3GP".
        // Without a question mark, find returns npos and substr keeps the whole path.
        std::string name = asset.path.substr(0, asset.path.find('?'));
        std::string ext = foundation::files::extension(name);
        // The comparison ignores case, so "3GP" is refused like "3gp". The unsigned char parameter
        // matters because tolower is undefined for negative values, which bytes outside ASCII can
        // have in a plain char.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == "3gp")
            return std::string(k3gpText);
    }
    return std::nullopt;
}

MNTAssetListViewController::MNTAssetListViewController(const std::shared_ptr<MNTVideoProject>& project, const std::string& mediaType)
    : m_videoProject(project), m_mediaType(mediaType) {
    setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    // m_backgroundImages is filled in step with m_colors, so one item index addresses both: the
    // grid draws the one-pixel image and tapItem takes the colour. Changing one list without the
    // other would select a different colour than the one shown.
    m_colors = MNTContentManager::getColors();
    for (auto& c : m_colors)
        m_backgroundImages.push_back(draw::Image::filled(1, 1, c));
    m_transitioningDelegate = std::make_shared<MNTCustomTransitioningDelegate>();
    m_imageManager = std::make_unique<MNTCachingImageManager>();
    // The request source is fixed here for the life of the screen, unlike the library itself. An
    // explicit override wins, then a wrapper around the testing library, then the shared requests.
    // The test overrides must therefore be set before the screen is constructed.
    std::lock_guard lock(gLock);
    if (gRequestsForTesting)
        m_requests = gRequestsForTesting;
    else if (gLibraryForTesting)
        m_requests = std::make_shared<sys::LibraryAssetRequests>(gLibraryForTesting);
    else
        m_requests = sys::PhotoAssetRequests::shared();
}

MNTAssetListViewController::~MNTAssetListViewController() = default;

std::shared_ptr<MNTAssetListViewController> MNTAssetListViewController::self() {
    return std::static_pointer_cast<MNTAssetListViewController>(shared_from_this());
}

// Returns a pointer the screen still owns. The size check makes this return null while the buttons
// have not been created yet, as well as for an unknown type.
ui::Button* MNTAssetListViewController::sourceButton(int sourceType) const {
    for (size_t i = 0; i < std::size(kTabs); ++i)
        if (kTabs[i].type == sourceType && i < m_sourceButtons.size())
            return m_sourceButtons[i].get();
    return nullptr;
}

void MNTAssetListViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto v = view();
    v->setBackgroundColor(mntstyle::appColor(3));
    mntstyle::styleCard(*v, mntstyle::appColor(2));
    // The observer holds a weak reference, so waiting for overlay touches does not keep a
    // dismissed screen alive. The handler does nothing once the screen is gone.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_overlayTouchObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        ui::kProgressOverlayTouchNotification, nullptr, foundation::dispatch::mainQueue(), [weak](const foundation::Notification&) {
            if (auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock()))
                me->overlayTouched();
        });
    // The views must exist before the watcher starts, since a library change updates the grid and
    // the empty label.
    createSubviews();
    startWatchingLibrary();
}

void MNTAssetListViewController::createSubviews() {
    auto v = view();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Button handlers go through this helper instead of capturing the screen. The screen owns the
    // buttons, so a strong capture would form a cycle that keeps both alive.
    auto me = [weak] { return std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock()); };

    m_collectionView = ui::View::make<ui::CollectionView>();
    m_collectionView->setTestId("import.grid");
    m_collectionView->setBackgroundColor(ui::Color::clear());
    m_collectionView->setShowsVerticalScrollIndicator(false);
    m_collectionView->registerClass<MNTAssetGridPickerViewCell>(kCellIdentifier);
    auto shared = self();
    // These pointers share ownership with the screen but point at its data source and delegate
    // base parts. Building a separate shared_ptr from this would create a second owner and delete
    // the screen twice.
    m_collectionView->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>(shared, static_cast<ui::CollectionViewDataSource*>(this)));
    m_collectionView->setCollectionDelegate(std::shared_ptr<ui::CollectionViewDelegate>(shared, static_cast<ui::CollectionViewDelegate*>(this)));
    v->addSubview(m_collectionView);

    m_noAssetsLabel = ui::View::make<ui::Label>();
    m_noAssetsLabel->setTestId("import.noAssets");
    m_noAssetsLabel->setText(text("NO ASSETS FOUND"));
    m_noAssetsLabel->setFont(mntstyle::appFont(24));
    m_noAssetsLabel->setTextColor(mntstyle::appColor(0));
    m_noAssetsLabel->setTextAlignment(ui::TextAlignment::Center);
    m_noAssetsLabel->setNumberOfLines(2);
    m_noAssetsLabel->setHidden(true);
    v->addSubview(m_noAssetsLabel);

    m_titleLabel = ui::View::make<ui::Label>();
    m_titleLabel->setText(text("IMPORT MEDIA"));
    m_titleLabel->setFont(mntstyle::appFont(16));
    m_titleLabel->setTextColor(mntstyle::appColor(0));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    v->addSubview(m_titleLabel);

    m_cancelButton = topButton("CANCEL", "import.cancel", ui::TextAlignment::Left);
    m_cancelButton->addTarget(ui::ControlEventTouchUpInside, [me](ui::Control&) {
        if (auto s = me())
            s->cancelButtonTapped();
    });
    v->addSubview(m_cancelButton);
    m_doneButton = topButton("NEXT", "import.next", ui::TextAlignment::Right);
    m_doneButton->addTarget(ui::ControlEventTouchUpInside, [me](ui::Control&) {
        if (auto s = me())
            s->doneButtonTapped();
    });
    v->addSubview(m_doneButton);

    m_bottomBar = ui::View::make<ui::ScrollView>();
    m_bottomBar->setTestId("import.tabs");
    m_bottomBar->setBackgroundColor(ui::withAlpha(ui::Color::black(), 0.7));
    m_bottomBar->setShowsHorizontalScrollIndicator(false);
    m_bottomBar->setShowsVerticalScrollIndicator(false);
    m_bottomBar->setAlwaysBounceVertical(false);
    for (const auto& tab : kTabs) {
        auto b = ui::View::make<ui::Button>();
        b->setTestId(tab.testId);
        // The tag carries the source type, which sourceTypeButtonTapped compares with the tapped
        // type to recolour the tabs.
        b->setTag(tab.type);
        b->setTitle(text(tab.title));
        b->titleLabel()->setFont(mntstyle::appFont(14));
        // Videos starts out with the highlight colour. The two style indexes, 2 for the active tab
        // and 1 for the others, are the same ones used when a tab is tapped.
        b->setTitleColor(mntstyle::appColor(tab.type == kSourceVideos ? 2 : 1));
        b->setBackgroundColor(ui::Color::clear());
        int type = tab.type;
        b->addTarget(ui::ControlEventTouchUpInside, [me, type](ui::Control&) {
            if (auto s = me())
                s->sourceTypeButtonTapped(type);
        });
        m_bottomBar->addSubview(b);
        m_sourceButtons.push_back(b);
    }
    // Added after the grid because the grid's frame reaches down to the bottom edge, so its rows
    // scroll beneath this half-transparent bar.
    v->addSubview(m_bottomBar);
}

void MNTAssetListViewController::viewDidLayoutSubviews() {
    const ui::Rect b = view()->bounds();
    const double w = b.width(), h = b.height();
    m_titleLabel->setFrame(ui::Rect::make(75, 0, std::max(0.0, w - 150), kTopBarHeight));
    m_cancelButton->setFrame(ui::Rect::make(0, 0, 75, kTopBarHeight));
    m_doneButton->setFrame(ui::Rect::make(w - 75, 0, 75, kTopBarHeight));
    m_collectionView->setFrame(ui::Rect::make(0, kTopBarHeight, w, std::max(0.0, h - kTopBarHeight)));
    // Unlike the grid, the label stops above the tab bar, so its text is centred in the area that
    // stays visible. The max calls here keep sizes from going negative in a very small window.
    m_noAssetsLabel->setFrame(ui::Rect::make(10, kTopBarHeight, std::max(0.0, w - 20), std::max(0.0, h - kTopBarHeight - kBottomBarHeight)));
    m_bottomBar->setFrame(ui::Rect::make(0, h - kBottomBarHeight, w, kBottomBarHeight));
    layoutTabs();

    const bool tablet = ui::Screen::main().idiom == ui::Screen::Idiom::Pad;
    // Sized for four columns on a phone. A width of 375 gives (375 - 55) / 4 = 80; four cells,
    // three gaps of 5 and two side insets of 5 take 345, and a fifth cell would need 430. Very
    // narrow widths are held at one point so the side stays positive.
    double side = tablet ? kTabletCellSide : std::max(1.0, (w - 55) / 4);
    // Layout passes can be frequent, so the grid gets a new flow layout only when the cell side
    // has changed.
    if (side != m_cellSide) {
        m_cellSide = side;
        ui::FlowLayout layout;
        layout.itemSize = { side, side };
        layout.minimumInteritemSpacing = 5;
        layout.minimumLineSpacing = 5;
        // The bottom inset stands for the grid's empty footer that keeps the last row clear of
        // the tab bar.
        layout.sectionInset = { 5, 5, kFooterHeight, 5 };
        m_collectionView->setLayout(layout);
    }
}

void MNTAssetListViewController::layoutTabs() {
    for (size_t i = 0; i < m_sourceButtons.size(); ++i)
        m_sourceButtons[i]->setFrame(ui::Rect::make(kTabX[i], 0, kTabWidth, kBottomBarHeight));
    // The scrollable width ends at the right edge of the last tab, 270 + 70 = 340, so the bar
    // scrolls sideways in windows narrower than that.
    m_bottomBar->setContentSize({ kTabX[std::size(kTabX) - 1] + kTabWidth, kBottomBarHeight });
}

void MNTAssetListViewController::viewWillTransitionToSize(const ui::Size& size, ui::TransitionCoordinator* coordinator) {
    MNTBaseViewController::viewWillTransitionToSize(size, coordinator);
    // Zero differs from the computed phone side, which is at least 1, so the next layout pass
    // installs a new flow layout. This also covers a tablet, where the side is a constant and
    // would otherwise look unchanged.
    m_cellSide = 0;
    view()->setNeedsLayout();
}

void MNTAssetListViewController::viewWillAppear(bool animated) {
    MNTBaseViewController::viewWillAppear(animated);
    // The active library tab is listed again (it may have changed while covered).
    if (m_showingNativeImagePicker)
        return;
    // The colours tab needs no refresh, as its items are fixed at construction. While the album
    // chooser is up the method has already returned, so no listing is started for a screen about
    // to import or be uncovered.
    if (m_activeSourceType == kSourceVideos)
        fetchLibraryAssetsWithType(sys::PhotoAssetMediaTypeVideo);
    else if (m_activeSourceType == kSourcePhotos)
        fetchLibraryAssetsWithType(sys::PhotoAssetMediaTypeImage);
}

void MNTAssetListViewController::viewDidAppear(bool animated) {
    MNTBaseViewController::viewDidAppear(animated);
    checkPhotoLibraryAccess();
}

// ---- Listing -------------------------------------------------------------------------------

void MNTAssetListViewController::fetchLibraryAssetsWithType(int mediaType) {
    using sys::permissions::AuthorizationStatus;
    // Permission is read afresh on each call. If the user has not been asked yet, the request's
    // answer calls this method again with the same media type, and the listing starts on that
    // second pass.
    auto status = sys::permissions::photoLibraryStatus();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Capturing this directly is fine here because the lambda runs within the switch below. The
    // authorization callback can outlive the call, so it uses the weak pointer and repeats the two
    // lines.
    auto denied = [this] {
        m_noAssetsLabel->setText(text("PHOTOS ACCESS DENIED"));
        m_noAssetsLabel->setHidden(false);
    };
    switch (status) {
    case AuthorizationStatus::NotDetermined:
        sys::permissions::requestPhotoLibraryAuthorization([weak, mediaType](AuthorizationStatus answer) {
            auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
            if (!me)
                return;
            if (answer == AuthorizationStatus::Authorized)
                me->fetchLibraryAssetsWithType(mediaType);
            else {
                me->m_noAssetsLabel->setText(text("PHOTOS ACCESS DENIED"));
                me->m_noAssetsLabel->setHidden(false);
            }
        });
        break;
    case AuthorizationStatus::Restricted:
    case AuthorizationStatus::Denied:
        denied();
        break;
    case AuthorizationStatus::Authorized: {
        // The folders are read and new files probed on a worker; the grid changes on the main
        // thread when the listing is back.
        uint64_t generation = ++m_listingGeneration;
        // Taking a new generation just before this makes earlier listings stale. m_listedMediaType
        // records what the grid holds so that a later library change can be compared against the
        // same kind of asset.
        m_listing = true;
        m_listedMediaType = mediaType;
        auto library = photoLibrary();
        // The worker holds the library strongly but the screen weakly. The read can finish after
        // the screen has closed, and its result is then dropped on the main thread.
        foundation::dispatch::async(foundation::dispatch::globalQueue(foundation::dispatch::Priority::High), [weak, library, mediaType, generation] {
            noteProbe();
            auto assets = library->fetchAssetsWithMediaType(mediaType);
            // The lambda is mutable so that the asset list can be moved on into applyListing; in a
            // plain lambda the captured vector would be const and would be copied.
            foundation::dispatch::asyncMain([weak, mediaType, generation, assets = std::move(assets)]() mutable {
                if (auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock()))
                    me->applyListing(mediaType, std::move(assets), generation);
            });
        });
        break;
    }
    }
    // Runs on each path, before an asynchronous listing is back. After a tab switch has cleared
    // the results, this empties the grid at once instead of leaving the old tab's cells on screen.
    m_collectionView->reloadData();
}

void MNTAssetListViewController::applyListing(int mediaType, std::vector<sys::PhotoAssetPtr> assets, uint64_t generation) {
    // A later listing (or the colours tab) took the grid over meanwhile.
    if (generation != m_listingGeneration)
        return;
    m_listing = false;
    m_assetsFetchResults = std::move(assets);
    // Rebuilt from each full listing, so identifiers from the previous tab do not linger. tapItem
    // consults the set to refuse assets without a usable size.
    m_corruptedAssets.clear();
    for (auto& a : m_assetsFetchResults)
        if (a->pixelWidth <= 0 || a->pixelHeight <= 0)
            m_corruptedAssets.insert(a->localIdentifier);
    // The label may still read "PHOTOS ACCESS DENIED" from an earlier attempt, so its text is
    // reset before its visibility is decided.
    m_noAssetsLabel->setText(text("NO ASSETS FOUND"));
    m_noAssetsLabel->setHidden(!m_assetsFetchResults.empty());
    (void)mediaType;
    m_collectionView->reloadData();
}

void MNTAssetListViewController::startWatchingLibrary() {
    auto library = photoLibrary();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The callback holds the screen weakly, since the screen owns the watcher. Resetting m_watcher
    // in stopWatchingLibrary releases it.
    m_watcher = std::make_unique<sys::PhotoLibraryWatcher>(library->roots(), [weak] {
        if (auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock()))
            me->photoLibraryDidChange();
    });
}

void MNTAssetListViewController::stopWatchingLibrary() { m_watcher.reset(); }

void MNTAssetListViewController::photoLibraryDidChange() {
    // Library changes matter only while a library tab is active and access is granted. Switching
    // to Videos or Photos from another tab lists afresh, so a change skipped here is picked up
    // then.
    if (m_activeSourceType != kSourceVideos && m_activeSourceType != kSourcePhotos)
        return;
    if (sys::permissions::photoLibraryStatus() != sys::permissions::AuthorizationStatus::Authorized)
        return;
    auto library = photoLibrary();
    int mediaType = m_listedMediaType;
    // The number is read but not raised: a refresh gives way to a full listing started meanwhile,
    // but does not cancel one.
    uint64_t generation = m_listingGeneration;
    // The worker compares against this copy, because m_assetsFetchResults belongs to the main
    // thread and may change while the folders are being read.
    auto before = m_assetsFetchResults;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    foundation::dispatch::async(foundation::dispatch::globalQueue(), [weak, library, mediaType, generation, before] {
        noteProbe();
        auto after = library->fetchAssetsWithMediaType(mediaType);
        auto details = sys::photoFetchChangeDetails(before, after);
        foundation::dispatch::asyncMain([weak, generation, details = std::move(details)] {
            auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
            // The change indexes are relative to the list copied earlier. After a new listing or a
            // switch to colours they would point at unrelated items, so the result is dropped.
            if (!me || generation != me->m_listingGeneration || !details.hasChanges())
                return;
            // The new list must be in place before the grid is updated, because numberOfItems and
            // configureCell read it while the grid applies the changes.
            me->m_assetsFetchResults = details.fetchResultAfterChanges;
            auto paths = [](const std::vector<size_t>& indexes) {
                std::vector<ui::IndexPath> out;
                for (size_t i : indexes)
                    out.push_back(ui::IndexPath::make(int(i)));
                return out;
            };
            if (details.hasIncrementalChanges) {
                // An index that is both changed and removed cannot be expressed as one consistent
                // batch, so it leads to a full reload below.
                bool changedAlsoRemoved = false;
                for (size_t c : details.changedIndexes)
                    changedAlsoRemoved |= std::find(details.removedIndexes.begin(), details.removedIndexes.end(), c) != details.removedIndexes.end();
                // With ten items and the last one removed, index 9 is compared with a new size of
                // 9 and the grid reloads. Removing index 2 instead passes, since 2 is below 9, and
                // is animated as a batch. Reading just the last index relies on the removed
                // indexes being in ascending order.
                bool lastRemovedOutOfRange = !details.removedIndexes.empty() &&
                                             details.removedIndexes.back() >= details.fetchResultAfterChanges.size();
                if (changedAlsoRemoved || lastRemovedOutOfRange)
                    me->m_collectionView->reloadData();
                else
                    me->m_collectionView->performBatchUpdates(paths(details.removedIndexes), paths(details.insertedIndexes),
                                                              paths(details.changedIndexes));
                // Cached images were prepared for the previous arrangement of the list, so caching
                // is stopped for them after the update.
                me->resetCachedAssets();
            } else {
                me->m_collectionView->reloadData();
                me->checkPhotoLibraryAccess();
            }
            me->m_noAssetsLabel->setHidden(!me->m_assetsFetchResults.empty());
        });
    });
}

void MNTAssetListViewController::resetCachedAssets() { m_imageManager->stopCachingImagesForAllAssets(); }

// ---- Cells ---------------------------------------------------------------------------------

int MNTAssetListViewController::numberOfItems(ui::CollectionView&, int) {
    if (m_activeSourceType == kSourceColors)
        return static_cast<int>(m_backgroundImages.size());
    return static_cast<int>(m_assetsFetchResults.size());
}

std::shared_ptr<ui::CollectionViewCell> MNTAssetListViewController::cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    auto cell = std::static_pointer_cast<MNTAssetGridPickerViewCell>(cv.dequeueReusableCell(kCellIdentifier, ip));
    configureCell(*cell, ip.item);
    return cell;
}

void MNTAssetListViewController::configureCell(MNTAssetGridPickerViewCell& cell, int item) {
    // A reused cell still shows its previous item. Everything is cleared first so that an index
    // out of range, or a thumbnail that does not arrive, leaves a blank cell rather than an old
    // picture.
    cell.imageView()->setImage(nullptr);
    cell.iCloudImageView()->setHidden(true);
    cell.smallVideoIconImageView()->setHidden(true);
    cell.durationLabel()->setHidden(true);
    // The tag counts how often the cell has been configured. It is raised before the colour branch
    // and the range checks, so a cell that turns into a colour also rejects a thumbnail requested
    // for its earlier asset.
    cell.setTag(cell.tag() + 1);
    if (m_activeSourceType == kSourceColors) {
        if (item < 0 || size_t(item) >= m_backgroundImages.size())
            return;
        cell.imageView()->setImage(m_backgroundImages[size_t(item)]);
        cell.setShowsDarkGradient(false);
        cell.setColorsSelection(false);
        return;
    }
    if (item < 0 || size_t(item) >= m_assetsFetchResults.size())
        return;
    auto asset = m_assetsFetchResults[size_t(item)];
    const bool video = m_activeSourceType == kSourceVideos;
    // Photo cells get their look at once. Video cells wait for the picture, since the gradient,
    // icon and duration are shown together with it in requestThumbnail.
    if (!video) {
        cell.setShowsDarkGradient(false);
        cell.setColorsSelection(true);
    }
    requestThumbnail(std::static_pointer_cast<MNTAssetGridPickerViewCell>(cell.shared_from_this()), asset, video);
}

void MNTAssetListViewController::requestThumbnail(const std::shared_ptr<MNTAssetGridPickerViewCell>& cell, const sys::PhotoAssetPtr& asset,
                                                  bool video) {
    // Remembers the configuration this request belongs to. If the cell had tag 7 here and
    // scrolling reuses it as 8 before the answer comes, 7 no longer matches and the picture is
    // discarded.
    const int generation = cell->tag();
    // Converts the side from points to device pixels: 80 points at scale 2 ask for 160. The
    // minimum of 1 covers the time when m_cellSide is still zero or has just been reset.
    const double pixels = std::max(1.0, m_cellSide * ui::Screen::main().scale);
    std::weak_ptr<MNTAssetGridPickerViewCell> weakCell = cell;
    // The manager makes the picture on its workers and answers on the main queue.
    m_imageManager->requestImageForAsset(asset, { pixels, pixels }, MNTCachingImageManager::ContentMode::AspectFill,
                                         [weakCell, asset, video, generation](draw::ImagePtr image, std::optional<foundation::Error>) {
        auto cell = weakCell.lock();
        if (!cell || cell->tag() != generation)
            return;
        // A movie without a picture stays blank, with no icon or duration. A photo continues and
        // simply receives the null image.
        if (video && !image)
            return;
        cell->imageView()->setImage(image);
        if (video) {
            cell->smallVideoIconImageView()->setImage(mntstyle::tintedIcon("SmallVideoIcon", ui::Color::white()));
            cell->smallVideoIconImageView()->setHidden(false);
            // Rounding down makes a clip of 12.9 seconds count as 12, so the label does not claim
            // more time than the clip has.
            auto seconds = foundation::Time::makeWithSeconds(std::floor(asset->duration), 600);
            cell->durationLabel()->setText(stringFromCMTime(seconds, false));
            cell->durationLabel()->setHidden(false);
            cell->setShowsDarkGradient(true);
        } else {
            cell->setShowsDarkGradient(false);
        }
        cell->setColorsSelection(true);
    });
}

void MNTAssetListViewController::willDisplayCell(ui::CollectionView&, ui::CollectionViewCell& cell, const ui::IndexPath& ip) {
    MNTImportItem item;
    // The grid's own selection is not used, so the look of a reused cell is set again from
    // m_selectedAssets. The colour value can be left out here because sameItem compares the index
    // alone. An asset index past the end leaves the cell untouched.
    if (m_activeSourceType == kSourceColors) {
        item.colorIndex = ip.item;
    } else if (size_t(ip.item) < m_assetsFetchResults.size()) {
        item.asset = m_assetsFetchResults[size_t(ip.item)];
    } else {
        return;
    }
    cell.setSelected(isSelected(item));
}

void MNTAssetListViewController::refreshCellSelection() {
    // Runs the display step by hand for the cells already on screen, as changing the selection
    // does not by itself update them.
    for (auto& ip : m_collectionView->indexPathsForVisibleItems())
        if (auto cell = m_collectionView->cellForItem(ip))
            willDisplayCell(*m_collectionView, *cell, ip);
}

// ---- Choosing ------------------------------------------------------------------------------

bool MNTAssetListViewController::isSelected(const MNTImportItem& item) const {
    return std::any_of(m_selectedAssets.begin(), m_selectedAssets.end(), [&](const MNTImportItem& s) { return s.sameItem(item); });
}

void MNTAssetListViewController::appendToSelection(const MNTImportItem& item) {
    // Keeps the selection free of duplicates and in the order of tapping. Removal also preserves
    // the order of the remaining items.
    if (!isSelected(item))
        m_selectedAssets.push_back(item);
}

void MNTAssetListViewController::removeFromSelection(const MNTImportItem& item) {
    std::erase_if(m_selectedAssets, [&](const MNTImportItem& s) { return s.sameItem(item); });
}

void MNTAssetListViewController::didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    // Several items are chosen at once: the grid's own single selection is dropped and the
    // cells show the screen's selection.
    cv.selectItem(std::nullopt, false, ui::ScrollPosition::None);
    tapItem(ip.item);
    // Dropping the grid's selection can clear the highlight of visible cells, so they are all
    // synchronised after the tap has been handled.
    refreshCellSelection();
}

void MNTAssetListViewController::tapItem(int index) {
    // The selection is frozen while an import runs, so the set of items being imported cannot
    // change under it.
    if (m_importing || index < 0)
        return;
    MNTImportItem item;
    if (m_activeSourceType == kSourceColors) {
        if (size_t(index) >= m_colors.size())
            return;
        item.colorIndex = index;
        item.color = m_colors[size_t(index)];
    } else {
        if (size_t(index) >= m_assetsFetchResults.size())
            return;
        item.asset = m_assetsFetchResults[size_t(index)];
    }
    // Can be null when the item is scrolled out of view, so the selection itself is changed
    // regardless and the cell is only touched if present.
    auto cell = m_collectionView->cellForItem(ui::IndexPath::make(index));
    // A second tap removes the item. This comes before the refusal checks, so an item that is
    // already chosen can be taken out without being judged again.
    if (isSelected(item)) {
        removeFromSelection(item);
        if (cell)
            cell->setSelected(false);
        return;
    }
    if (!item.isColor()) {
        std::optional<std::string> refusal;
        if (m_corruptedAssets.count(item.asset->localIdentifier))
            refusal = kCannotImportText;
        else
            refusal = refusalForAsset(*item.asset);
        if (refusal) {
            if (cell)
                cell->setSelected(false);
            // A refused asset does not enter the selection, and earlier choices stay as they are.
            // The refusal is a key, hence the text() call.
            ui::ProgressOverlay::showError(text(*refusal));
            return;
        }
    }
    appendToSelection(item);
    if (cell)
        cell->setSelected(true);
}

// ---- Tabs ----------------------------------------------------------------------------------

void MNTAssetListViewController::sourceTypeButtonTapped(int sourceType) {
    if (m_importing)
        return;
    // Clears the highlights before the grid changes hands; refreshCellSelection at the end
    // restores those that still belong to the selection.
    for (auto& cell : m_collectionView->visibleCells())
        cell->setSelected(false);
    if (sourceType == kSourceAllAlbums) {
        // Albums and the stock screen start over with an empty selection. Moving between videos,
        // photos and colours keeps it, so one import can mix all three. Neither of those two
        // screens changes the active tab or its highlight.
        m_selectedAssets.clear();
        presentAlbumChooser();
    } else if (sourceType != kSourceStock) {
        for (auto& b : m_sourceButtons)
            b->setTitleColor(mntstyle::appColor(b->tag() == sourceType ? 2 : 1));
    }
    // Tapping the active library tab again does not list it again; it just scrolls to the top. On
    // a real switch the old results are cleared first, so assets of the wrong kind are not shown
    // under the new tab while the worker runs.
    if ((sourceType == kSourceVideos || sourceType == kSourcePhotos) && sourceType != m_activeSourceType) {
        m_activeSourceType = sourceType;
        m_assetsFetchResults.clear();
        fetchLibraryAssetsWithType(sourceType == kSourceVideos ? sys::PhotoAssetMediaTypeVideo : sys::PhotoAssetMediaTypeImage);
    } else if (sourceType == kSourceColors) {
        m_noAssetsLabel->setHidden(true);
        // Raises the generation without starting a listing, so a library result still on its way
        // is dropped and cannot bring back the empty label over the colours.
        ++m_listingGeneration;
        m_listing = false;
        m_assetsFetchResults.clear();
        m_activeSourceType = kSourceColors;
        m_collectionView->reloadData();
    } else if (sourceType == kSourceStock) {
        m_selectedAssets.clear();
        presentStockScreen();
    }
    m_collectionView->setContentOffset({ 0, 0 });
    refreshCellSelection();
}

void MNTAssetListViewController::presentStockScreen() {
    auto stock = std::make_shared<MNTPixabayVideoImportViewController>();
    // As with the grid's delegate, the pointer shares ownership with this screen while pointing at
    // the delegate base part.
    stock->setDelegate(std::shared_ptr<MNTPixabayVideoImportViewControllerDelegate>(self(), static_cast<MNTPixabayVideoImportViewControllerDelegate*>(this)));
    stock->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    stock->setTransitioningDelegate(m_transitioningDelegate);
    presentViewController(stock, true);
}

void MNTAssetListViewController::presentAlbumChooser() {
    // Set before presenting so that viewWillAppear skips its listing while the chooser is
    // involved. Each way out has to clear it again: no chooser, cancellation, or a successful
    // pick.
    m_showingNativeImagePicker = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto picked = [weak](std::optional<std::string> path) {
        if (auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock()))
            me->albumChooserPicked(path);
    };
    AlbumChooserFactory factory;
    {
        // The factory is copied under the lock and called after it is released. The default path
        // calls photoLibrary(), which takes the same lock and would deadlock if it were still
        // held.
        std::lock_guard lock(gLock);
        factory = gChooserFactory;
    }
    std::shared_ptr<ui::ViewController> chooser =
        factory ? factory(picked) : MNTAlbumChooserViewController::make(photoLibrary(), MNTAlbumChooserMode::ImagesAndVideos, picked);
    if (!chooser) {
        m_showingNativeImagePicker = false;
        return;
    }
    chooser->setTransitioningDelegate(m_transitioningDelegate);
    ui::ProgressOverlay::show();
    // The progress overlay covers the time until the chooser is on screen, and the completion
    // handler removes it.
    presentViewController(chooser, true, [] { ui::ProgressOverlay::dismiss(); });
}

void MNTAssetListViewController::albumChooserPicked(const std::optional<std::string>& path) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // No path means the user cancelled. The flag is cleared once the dismissal has finished, and
    // the selection is left alone.
    if (!path) {
        dismissViewControllerAnimated(true, [weak] {
            if (auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock()))
                me->m_showingNativeImagePicker = false;
        });
        return;
    }
    // The file is looked up as a library asset on a worker (it may probe the file).
    auto library = photoLibrary();
    std::string file = *path;
    foundation::dispatch::async(foundation::dispatch::globalQueue(), [weak, library, file] {
        noteProbe();
        auto asset = library->assetForPath(file);
        // The first lookup fails for a file the library does not know. Its parent folder is then
        // added and the lookup repeated; if that fails too, the null asset is reported as not
        // importable.
        if (!asset) {
            // A folder the user browsed to becomes one of the library's folders.
            library->addFolder(foundation::files::parentPath(file));
            asset = library->assetForPath(file);
        }
        foundation::dispatch::asyncMain([weak, asset] {
            auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
            if (!me)
                return;
            std::optional<std::string> refusal;
            if (!asset)
                refusal = kCannotImportText;
            else
                refusal = refusalForAsset(*asset);
            if (refusal) {
                // The chooser stays up.
                ui::ProgressOverlay::showError(text(*refusal));
                return;
            }
            // Import starts after the chooser is gone. The completion handler takes the weak
            // pointer again, since the screen may be released during the animation.
            me->dismissViewControllerAnimated(true, [weak, asset] {
                auto me = std::dynamic_pointer_cast<MNTAssetListViewController>(weak.lock());
                if (!me)
                    return;
                me->m_showingNativeImagePicker = false;
                MNTImportItem item;
                item.asset = asset;
                // The picked file replaces whatever was chosen in the grid, so processAssets sees
                // exactly this one item.
                me->m_selectedAssets.clear();
                me->appendToSelection(item);
                me->processAssets();
            });
        });
    });
}

void MNTAssetListViewController::pixabayVideoImportViewControllerCanceled(MNTPixabayVideoImportViewController&) {
    dismissViewControllerAnimated(true);
}

void MNTAssetListViewController::dismissViewController() {
    MNTBaseViewController::dismissViewController();
    // The back reference is weak, so the picker may already be gone; the cancellation is then not
    // reported, but the watcher is still stopped.
    if (auto picker = m_assetPickerController.lock())
        if (auto d = picker->pickerDelegate())
            d->assetPickerControllerCanceled(*picker);
    stopWatchingLibrary();
}
