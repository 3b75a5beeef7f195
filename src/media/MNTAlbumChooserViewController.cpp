/*
 * Lets the user pick a media asset by walking through folders, and hands its path to a completion.
 * Three pages share two lists: the table shows the library's folders or the subfolders being
 * browsed, the grid shows the assets of an opened folder. Opening a page raises a generation
 * number and reads the library or the disk on a background queue; the answer is taken on the main
 * queue if that number still holds. Row counts, row contents and taps rest on the same row
 * arithmetic and have to change together.
 */
#include "media/MNTAlbumChooserViewController.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <strings.h>

#include "draw/Screen.hpp"
#include "editor/MNTAppStyle.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Format.hpp"
#include "media/MNTStockSearchViews.hpp"
#include "model/NRVUtilities.hpp"

namespace {

constexpr double kTopRowHeight = 50;
constexpr double kCoverSide = 56;

std::string text(const std::string& key) { return MNTConstants::getLocalizedString(key); }

// Trailing slashes go so that a folder has one spelling as a map key and isInside finds its slash
// right after the name: "/home/u//" becomes "/home/u". The root keeps its slash, since the last
// remaining character is not removed.
std::string trimmedFolder(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Compares text without touching the disk and matches at any depth. With the folder "/a/Pic", the
// path "/a/Pictures/x.jpg" shares the first 6 characters, but the next one is 't' and not '/', so
// it is outside. The folder must come without a trailing slash.
bool isInside(const std::string& path, const std::string& folder) {
    // The root already ends in the slash that the general test looks for next: for "/x.jpg" that
    // test would find 'x' at position 1 and fail.
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string folderName(const std::string& folder) {
    // filename() of the root is empty, so the root gets its name here. A trailing slash would give
    // an empty name too, so folders have to arrive trimmed.
    if (folder == "/")
        return "/";
    return std::filesystem::path(folder).filename().string();
}

// The folder as the user knows it: the home folder written as "~".
std::string shownPath(const std::string& folder) {
    const char* home = std::getenv("HOME");
    // A home of "/" is left out: everything would lie inside it and "/usr" would come out as
    // "~usr". With the home "/home/u/", the folder "/home/u/Pictures" becomes "~/Pictures",
    // because the trimmed home is 7 characters long and the rest starts at its slash.
    if (home && *home && home != std::string("/")) {
        const std::string h = trimmedFolder(home);
        if (folder == h)
            return "~";
        if (isInside(folder, h))
            return "~" + folder.substr(h.size());
    }
    return folder;
}

// The visible subfolders, by name regardless of case.
std::vector<std::string> subfoldersOf(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // Uses error codes in place of exceptions: a folder that can't be opened gives an empty list,
    // and a failure midway ends the loop with the names found so far.
    for (std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        // Has its own error code, so an entry whose type can't be read is skipped without ending
        // the loop. Links are followed, so a link to a folder counts as a folder.
        std::error_code typeError;
        if (it->is_directory(typeError))
            out.push_back(it->path().string());
    }
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(folderName(a).c_str(), folderName(b).c_str()) < 0;
    });
    return out;
}

}  // namespace

void MNTAlbumChooserFolderCell::setup() {
    ui::CollectionViewCell::setup();
    setBackgroundColor(ui::Color::clear());
    m_cover = ui::View::make<ui::ImageView>();
    m_cover->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Aspect fill lets a picture that is not square reach past the cover's frame; clipping cuts it
    // to the rounded square.
    m_cover->setClipsToBounds(true);
    m_cover->setCornerRadius(4);
    contentView()->addSubview(m_cover);
    m_name = ui::View::make<ui::Label>();
    m_name->setFont(mntstyle::appFont(16));
    m_name->setTextColor(mntstyle::appColor(0));
    contentView()->addSubview(m_name);
    m_detail = ui::View::make<ui::Label>();
    m_detail->setFont(mntstyle::appFont(12));
    m_detail->setTextColor(ui::withAlpha(mntstyle::appColor(1), 0.6));
    contentView()->addSubview(m_detail);
    m_separator = ui::View::make();
    m_separator->setBackgroundColor(ui::withAlpha(mntstyle::appColor(1), 0.15));
    m_separator->setUserInteractionEnabled(false);
    contentView()->addSubview(m_separator);
}

void MNTAlbumChooserFolderCell::setHighlighted(bool h) {
    ui::CollectionViewCell::setHighlighted(h);
    setBackgroundColor(h ? ui::withAlpha(mntstyle::appColor(2), 0.25) : ui::Color::clear());
}

void MNTAlbumChooserFolderCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const ui::Rect b = contentView()->bounds();
    const double top = (b.height() - kCoverSide) / 2;
    m_cover->setFrame(ui::Rect::make(10, top, kCoverSide, kCoverSide));
    // Text starts at 10 + 56 + 12 = 78 and ends 10 before the right edge, so a row 300 wide leaves
    // 212 for it. The separator adds those 10 back and runs to the edge.
    const double x = 10 + kCoverSide + 12;
    const double w = std::max(0.0, b.width() - x - 10);
    m_name->setFrame(ui::Rect::make(x, top + 6, w, 22));
    m_detail->setFrame(ui::Rect::make(x, top + 30, w, 18));
    m_separator->setFrame(ui::Rect::make(x, b.height() - 1, w + 10, 1));
}

std::shared_ptr<MNTAlbumChooserViewController> MNTAlbumChooserViewController::make(std::shared_ptr<sys::PhotoLibrary> library, MNTAlbumChooserMode mode,
                                                                                   Completion completion) {
    return std::make_shared<MNTAlbumChooserViewController>(std::move(library), mode, std::move(completion));
}

MNTAlbumChooserViewController::MNTAlbumChooserViewController(std::shared_ptr<sys::PhotoLibrary> library, MNTAlbumChooserMode mode, Completion completion)
    : MNTBaseViewController(false), m_library(std::move(library)), m_mode(mode), m_completion(std::move(completion)),
      m_imageManager(std::make_shared<MNTCachingImageManager>()) {
    setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    // Browsing starts at the home folder, or at the root when HOME is unset or empty. The value is
    // not trimmed here; browse does that.
    if (const char* home = std::getenv("HOME"); home && *home)
        m_browseStart = home;
    else
        m_browseStart = "/";
}

// Cancels the thumbnails still awaited. An answer that arrives anyway finds the weak controller
// pointer empty and does nothing.
MNTAlbumChooserViewController::~MNTAlbumChooserViewController() {
    for (auto& [cell, id] : m_cellRequests)
        m_imageManager->cancelImageRequest(id);
}

int MNTAlbumChooserViewController::listMediaType() const {
    return m_mode == MNTAlbumChooserMode::ImagesOnly ? sys::PhotoAssetMediaTypeImage : sys::PhotoAssetMediaTypeUnknown;
}

void MNTAlbumChooserViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto v = view();
    v->setBackgroundColor(mntstyle::appColor(3));
    mntstyle::styleCard(*v, mntstyle::appColor(2));
    createSubviews();
    showAlbums();
}

void MNTAlbumChooserViewController::createSubviews() {
    auto v = view();
    // Button closures hold the controller weakly: it owns the buttons, and a shared pointer inside
    // their closures would close a cycle.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<MNTAlbumChooserViewController>(weak.lock()); };

    m_titleLabel = ui::View::make<ui::Label>();
    m_titleLabel->setFont(mntstyle::appFont(16));
    m_titleLabel->setTextColor(mntstyle::appColor(0));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_titleLabel->setAdjustsFontSizeToFitWidth(true);
    m_titleLabel->setMinimumScaleFactor(0.6);
    v->addSubview(m_titleLabel);

    m_cancelButton = mntStockTopButton("CANCEL", "cancelButton", ui::TextAlignment::Left, [self] {
        if (auto s = self())
            s->cancelButtonTapped();
    });
    v->addSubview(m_cancelButton);

    m_backButton = ui::View::make<ui::Button>();
    m_backButton->setTestId("backButton");
    m_backButton->setImage(mntstyle::tintedIcon("LeftArrow", mntstyle::appColor(1)));
    m_backButton->setBackgroundColor(ui::Color::clear());
    m_backButton->addTarget(ui::ControlEventTouchUpInside, [self](ui::Control&) {
        if (auto s = self())
            s->backButtonTapped();
    });
    v->addSubview(m_backButton);

    m_addButton = mntStockTopButton("ADD", "addFolderButton", ui::TextAlignment::Right, [self] {
        if (auto s = self())
            s->addBrowsedFolder();
    });
    v->addSubview(m_addButton);

    // shared_from_this needs a controller that a shared pointer already owns, so this can't move
    // into the constructor. Table and grid get the same data source and delegate, which is why the
    // callbacks compare the view they are given with m_grid.
    auto me = std::static_pointer_cast<MNTAlbumChooserViewController>(shared_from_this());
    auto dataSource = std::shared_ptr<ui::CollectionViewDataSource>(me, static_cast<ui::CollectionViewDataSource*>(this));
    auto delegate = std::shared_ptr<ui::CollectionViewDelegate>(me, static_cast<ui::CollectionViewDelegate*>(this));

    m_foldersTable = ui::View::make<ui::TableView>();
    m_foldersTable->setTestId("foldersTable");
    m_foldersTable->setBackgroundColor(ui::Color::clear());
    m_foldersTable->setRowHeight(kRowHeight);
    m_foldersTable->setShowsVerticalScrollIndicator(false);
    m_foldersTable->registerClass<MNTAlbumChooserFolderCell>(kFolderCellIdentifier);
    m_foldersTable->setDataSource(dataSource);
    m_foldersTable->setCollectionDelegate(delegate);
    v->addSubview(m_foldersTable);

    m_grid = ui::View::make<ui::CollectionView>();
    m_grid->setTestId("assetsGrid");
    m_grid->setBackgroundColor(ui::Color::clear());
    m_grid->setShowsVerticalScrollIndicator(false);
    m_grid->registerClass<MNTAssetGridPickerViewCell>(kCellIdentifier);
    m_grid->setDataSource(dataSource);
    m_grid->setCollectionDelegate(delegate);
    v->addSubview(m_grid);

    m_noAssetsLabel = ui::View::make<ui::Label>();
    m_noAssetsLabel->setText(text("NO ASSETS FOUND"));
    m_noAssetsLabel->setFont(mntstyle::appFont(24));
    m_noAssetsLabel->setTextColor(mntstyle::appColor(0));
    m_noAssetsLabel->setTextAlignment(ui::TextAlignment::Center);
    m_noAssetsLabel->setNumberOfLines(2);
    m_noAssetsLabel->setHidden(true);
    v->addSubview(m_noAssetsLabel);
}

void MNTAlbumChooserViewController::viewDidLayoutSubviews() {
    const ui::Rect b = view()->bounds();
    const double w = b.width();
    m_cancelButton->setFrame(ui::Rect::make(0, 0, 75, kTopRowHeight));
    m_backButton->setFrame(ui::Rect::make(75, 0, 40, kTopRowHeight));
    m_addButton->setFrame(ui::Rect::make(w - 90, 0, 90, kTopRowHeight));
    m_titleLabel->setFrame(ui::Rect::make(120, 0, std::max(0.0, w - 240), kTopRowHeight));
    const ui::Rect content = ui::Rect::make(0, kTopRowHeight, w, std::max(0.0, b.height() - kTopRowHeight));
    m_foldersTable->setFrame(content);

    // Four square cells a row: 5-point insets at the sides and 5 points between cells.
    m_cellDimensionSize = std::max(0.0, (w - 25) / 4);
    ui::FlowLayout layout;
    layout.itemSize = { m_cellDimensionSize, m_cellDimensionSize };
    // At a width of 385 the cells are (385 - 25) / 4 = 90 and the spacing is (385 - 10 - 360) / 3
    // = 5, less 0.01. That small slack keeps rounding from making the row a hair too wide and
    // pushing the fourth cell to the next line.
    layout.minimumInteritemSpacing = std::max(0.0, (w - 10 - 4 * m_cellDimensionSize) / 3 - 0.01);
    layout.minimumLineSpacing = 5;
    layout.sectionInset = { 5, 5, 5, 5 };
    m_grid->setLayout(layout);
    m_grid->setFrame(content);
    m_noAssetsLabel->setFrame(ui::Rect::make(10, content.origin.y + content.height() / 2 - 40, std::max(0.0, w - 20), 80));
}

// Switches the visible parts to the page and invalidates loads in flight: the higher generation
// makes their main-queue blocks return, and m_loaded at false leaves the table without rows until
// new data arrives. Callers read m_generation for their own load after this call, so it has to
// come first.
void MNTAlbumChooserViewController::showPage(Page page, const std::string& title) {
    m_page = page;
    ++m_generation;
    m_loaded = false;
    m_titleLabel->setText(title);
    m_backButton->setHidden(page == Page::Albums);
    m_addButton->setHidden(page != Page::Browse);
    m_foldersTable->setHidden(page == Page::Folder);
    m_grid->setHidden(page != Page::Folder);
    m_noAssetsLabel->setHidden(true);
}

void MNTAlbumChooserViewController::showAlbums() {
    showPage(Page::Albums, text("ALL ALBUMS"));
    m_foldersTable->setContentOffset({ 0, 0 }, false);
    m_foldersTable->reloadData();
    const uint64_t generation = m_generation;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The background block gets copies and a share of the library, so it reads no controller state
    // off the main queue and can finish even if the chooser is gone.
    auto library = m_library;
    const int type = listMediaType();
    foundation::dispatch::async(foundation::dispatch::globalQueue(), [weak, generation, library, type] {
        std::vector<std::string> folders;
        for (auto& f : library->roots())
            folders.push_back(trimmedFolder(f));
        auto assets = library->fetchAssetsWithMediaType(type);
        std::map<std::string, Album> albums;
        for (auto& folder : folders) {
            // Creates the entry even for a folder without assets, which then shows a count of 0
            // and an icon. Assets in subfolders count as well: with the folders "/p" and
            // "/p/trip", a photo in "/p/trip" counts in both. The cover is the first match in the
            // order the library returns.
            Album& album = albums[folder];
            for (auto& a : assets)
                if (isInside(a->path, folder)) {
                    if (!album.cover)
                        album.cover = a;
                    ++album.count;
                }
        }
        foundation::dispatch::asyncMain([weak, generation, folders = std::move(folders), albums = std::move(albums)]() mutable {
            auto self = std::dynamic_pointer_cast<MNTAlbumChooserViewController>(weak.lock());
            // Nothing is stored for a chooser that has gone or has since changed page; without
            // this check a slow load could mark a newer page as loaded before its own data is in.
            if (!self || self->m_generation != generation)
                return;
            self->m_folders = std::move(folders);
            self->m_albums = std::move(albums);
            self->m_loaded = true;
            self->m_foldersTable->reloadData();
        });
    });
}

void MNTAlbumChooserViewController::openFolder(const std::string& folder) {
    const std::string f = trimmedFolder(folder);
    showPage(Page::Folder, folderName(f));
    m_openFolder = f;
    // The grid's item count does not look at m_loaded, so clearing the assets is what empties it
    // while the new folder loads.
    m_assets.clear();
    m_grid->setContentOffset({ 0, 0 }, false);
    m_grid->reloadData();
    const uint64_t generation = m_generation;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto library = m_library;
    const int type = listMediaType();
    foundation::dispatch::async(foundation::dispatch::globalQueue(), [weak, generation, library, type, f] {
        std::vector<sys::PhotoAssetPtr> assets;
        for (auto& a : library->fetchAssetsWithMediaType(type))
            if (isInside(a->path, f))
                assets.push_back(a);
        foundation::dispatch::asyncMain([weak, generation, assets = std::move(assets)]() mutable {
            auto self = std::dynamic_pointer_cast<MNTAlbumChooserViewController>(weak.lock());
            if (!self || self->m_generation != generation)
                return;
            self->m_assets = std::move(assets);
            self->m_loaded = true;
            self->m_noAssetsLabel->setHidden(!self->m_assets.empty());
            self->m_grid->reloadData();
        });
    });
}

void MNTAlbumChooserViewController::browse(const std::string& folder) {
    // The copy must come before m_subfolders.clear(): didSelectItem passes a reference to one of
    // those strings, which the clear destroys. An empty folder stands for the root.
    const std::string f = trimmedFolder(folder.empty() ? std::string("/") : folder);
    showPage(Page::Browse, folderName(f));
    m_browseFolder = f;
    m_subfolders.clear();
    m_foldersTable->setContentOffset({ 0, 0 }, false);
    m_foldersTable->reloadData();
    const uint64_t generation = m_generation;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    foundation::dispatch::async(foundation::dispatch::globalQueue(), [weak, generation, f] {
        auto subfolders = subfoldersOf(f);
        foundation::dispatch::asyncMain([weak, generation, subfolders = std::move(subfolders)]() mutable {
            auto self = std::dynamic_pointer_cast<MNTAlbumChooserViewController>(weak.lock());
            if (!self || self->m_generation != generation)
                return;
            self->m_subfolders = std::move(subfolders);
            self->m_loaded = true;
            self->m_foldersTable->reloadData();
        });
    });
}

void MNTAlbumChooserViewController::addBrowsedFolder() {
    if (m_page != Page::Browse || m_browseFolder.empty())
        return;
    // Goes first, because openFolder starts asking the library for its assets straight away and
    // shows those inside this folder.
    m_library->addFolder(m_browseFolder);
    openFolder(m_browseFolder);
}

// Leads to the album list from both other pages, not to the page shown before; going up one folder
// is done with the ".." row.
void MNTAlbumChooserViewController::backButtonTapped() {
    if (m_page != Page::Albums)
        showAlbums();
}

void MNTAlbumChooserViewController::cancelButtonTapped() { finish(std::nullopt); }

// Runs the completion at most once: with a path after a pick, with nullopt after CANCEL. It is
// moved out and the member cleared before the call, so a nested or second call returns at once,
// and the local one stays alive even if the completion releases the chooser.
void MNTAlbumChooserViewController::finish(std::optional<std::string> path) {
    if (!m_completion)
        return;
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    completion(std::move(path));
}

int MNTAlbumChooserViewController::numberOfItems(ui::CollectionView& cv, int) {
    if (&cv == m_grid.get())
        return m_page == Page::Folder ? static_cast<int>(m_assets.size()) : 0;
    if (!m_loaded)
        return 0;
    // One row more than the folders, for OTHER FOLDER: with 3 folders there are 4 rows, and row 3
    // is that one.
    if (m_page == Page::Albums)
        return static_cast<int>(m_folders.size()) + 1;
    if (m_page == Page::Browse)
        return static_cast<int>(m_subfolders.size()) + (m_browseFolder == "/" ? 0 : 1);
    return 0;
}

std::shared_ptr<ui::CollectionViewCell> MNTAlbumChooserViewController::cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    if (&cv == m_grid.get()) {
        auto cell = std::static_pointer_cast<MNTAssetGridPickerViewCell>(cv.dequeueReusableCell(kCellIdentifier, ip));
        if (ip.item >= 0 && ip.item < static_cast<int>(m_assets.size()))
            configureAssetCell(*cell, m_assets[ip.item]);
        return cell;
    }
    auto cell = std::static_pointer_cast<MNTAlbumChooserFolderCell>(cv.dequeueReusableCell(kFolderCellIdentifier, ip));
    configureFolderRow(*cell, ip.item);
    return cell;
}

void MNTAlbumChooserViewController::configureAssetCell(MNTAssetGridPickerViewCell& cell, const sys::PhotoAssetPtr& asset) {
    const bool video = asset->mediaType == sys::PhotoAssetMediaTypeVideo;
    // A reused cell still holds the last asset's picture and video parts, so a photo has to switch
    // these off as well.
    cell.imageView()->setImage(nullptr);
    cell.iCloudImageView()->setHidden(true);
    cell.smallVideoIconImageView()->setHidden(!video);
    cell.durationLabel()->setHidden(!video);
    cell.durationLabel()->setText(video ? stringFromCMTime(foundation::Time::makeWithSeconds(asset->duration, 600), false) : std::string());
    cell.setShowsDarkGradient(video);
    cell.setColorsSelection(true);
    cell.setSelected(false);
    requestThumbnail(cell, *cell.imageView(), asset, { m_cellDimensionSize, m_cellDimensionSize });
}

void MNTAlbumChooserViewController::configureFolderRow(MNTAlbumChooserFolderCell& cell, int row) {
    auto it = m_cellRequests.find(&cell);
    if (it != m_cellRequests.end()) {
        m_imageManager->cancelImageRequest(it->second);
        m_cellRequests.erase(it);
    }
    // Raising the tag drops an answer still under way for what the row showed before. It is needed
    // here too, since rows that show an icon return without reaching requestThumbnail.
    cell.setTag(cell.tag() + 1);
    cell.coverImageView()->setImage(nullptr);
    cell.coverImageView()->setBackgroundColor(ui::Color::clear());
    cell.coverImageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
    auto icon = [&](const char* name) {
        cell.coverImageView()->setContentMode(ui::ContentMode::Center);
        cell.coverImageView()->setBackgroundColor(ui::withAlpha(mntstyle::appColor(1), 0.08));
        cell.coverImageView()->setImage(mntstyle::tintedIcon(name, mntstyle::appColor(1)));
    };
    if (m_page == Page::Albums) {
        if (row >= static_cast<int>(m_folders.size())) {
            icon("AlbumBrowseIcon");
            cell.nameLabel()->setText(text("OTHER FOLDER..."));
            cell.detailLabel()->setText(text("Browse to a folder on this computer"));
            return;
        }
        const std::string& folder = m_folders[row];
        const Album& album = m_albums[folder];
        cell.nameLabel()->setText(folderName(folder));
        cell.detailLabel()->setText(foundation::format("%zu  \xC2\xB7  ", album.count) + shownPath(folder));
        if (album.cover)
            requestThumbnail(cell, *cell.coverImageView(), album.cover, { kCoverSide, kCoverSide });
        else
            icon("AlbumFolderIcon");
        return;
    }
    const bool hasParent = m_browseFolder != "/";
    if (hasParent && row == 0) {
        // "/home/u" gives "/home", and "/home" gives "/". A name without any slash has an empty
        // parent, shown as the root.
        const std::string parent = trimmedFolder(std::filesystem::path(m_browseFolder).parent_path().string());
        icon("AlbumFolderUpIcon");
        cell.nameLabel()->setText("..");
        cell.detailLabel()->setText(shownPath(parent.empty() ? std::string("/") : parent));
        return;
    }
    // With a ".." row, row 3 is subfolder 2; at the root it is subfolder 3.
    const int index = row - (hasParent ? 1 : 0);
    if (index < 0 || index >= static_cast<int>(m_subfolders.size()))
        return;
    icon("AlbumFolderIcon");
    cell.nameLabel()->setText(folderName(m_subfolders[index]));
    cell.detailLabel()->setText(shownPath(m_subfolders[index]));
}

void MNTAlbumChooserViewController::requestThumbnail(ui::CollectionViewCell& cell, ui::ImageView& target, const sys::PhotoAssetPtr& asset,
                                                     const ui::Size& pointSize) {
    // A reused cell drops the answer for the item it showed before: its request is cancelled and
    // its generation moves on.
    auto it = m_cellRequests.find(&cell);
    if (it != m_cellRequests.end()) {
        m_imageManager->cancelImageRequest(it->second);
        m_cellRequests.erase(it);
    }
    // The tag serves as the cell's request number: a callback holding 5 is ignored once the cell
    // stands at 6. Table rows were already raised by one in configureFolderRow, which does not
    // matter since the callback tests for equality.
    const int generation = cell.tag() + 1;
    cell.setTag(generation);
    // Sizes come in points and the request goes out in pixels: a cover of 56 at scale 2 asks for
    // 112 by 112.
    const double scale = draw::mainScreenScale();
    std::weak_ptr<ui::View> weakCell = cell.shared_from_this();
    std::weak_ptr<ui::View> weakTarget = target.shared_from_this();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The address serves as a map key and is not dereferenced; the callback reaches the cell
    // through the weak pointer.
    const ui::CollectionViewCell* key = &cell;
    auto id = m_imageManager->requestImageForAsset(asset, { pointSize.width * scale, pointSize.height * scale }, MNTCachingImageManager::ContentMode::AspectFill,
                                                   [weak, weakCell, weakTarget, generation, key](draw::ImagePtr image, std::optional<foundation::Error>) {
        auto self = std::dynamic_pointer_cast<MNTAlbumChooserViewController>(weak.lock());
        auto c = weakCell.lock();
        auto t = std::dynamic_pointer_cast<ui::ImageView>(weakTarget.lock());
        if (!self || !c || !t || c->tag() != generation)
            return;
        // The request is answered, so its id leaves the map and is not cancelled later. A missing
        // image leaves the view as it was.
        self->m_cellRequests.erase(key);
        if (image) {
            t->setContentMode(ui::ContentMode::ScaleAspectFill);
            t->setImage(image);
        }
    });
    m_cellRequests[key] = id;
}

void MNTAlbumChooserViewController::didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    cv.deselectItem(ip, false);
    if (&cv == m_grid.get()) {
        if (ip.item >= 0 && ip.item < static_cast<int>(m_assets.size()))
            finish(m_assets[ip.item]->path);
        return;
    }
    // After a page change m_folders may still hold the list from the last visit, so table taps
    // count once the new load is in.
    if (!m_loaded)
        return;
    if (m_page == Page::Albums) {
        // Same order as in numberOfItems: the folders first, then the row that starts browsing at
        // m_browseStart, not at the folder last browsed.
        if (ip.item < static_cast<int>(m_folders.size()))
            openFolder(m_folders[ip.item]);
        else if (ip.item == static_cast<int>(m_folders.size()))
            browse(m_browseStart);
        return;
    }
    if (m_page != Page::Browse)
        return;
    const bool hasParent = m_browseFolder != "/";
    if (hasParent && ip.item == 0) {
        const std::string parent = trimmedFolder(std::filesystem::path(m_browseFolder).parent_path().string());
        browse(parent.empty() ? std::string("/") : parent);
        return;
    }
    const int index = ip.item - (hasParent ? 1 : 0);
    // Subfolders follow the ".." row, as in configureFolderRow; an index outside the list is
    // ignored.
    if (index >= 0 && index < static_cast<int>(m_subfolders.size()))
        browse(m_subfolders[index]);
}
