/*
 * Loads the songs of the selected pack, plays previews and passes the picked song to the delegate.
 * A pack selection ends in updateTable, which numbers the load and sends it to the catalogue, the
 * music library or, without access, the permission request. Answers come back through finishLoad,
 * which drops those a later load has replaced, and accepted songs reach the list through
 * showSongs. Asynchronous callbacks hold the screen weakly and do nothing once it is gone or
 * closed. Library change notifications begun in the constructor are ended once, on dismissal or
 * else in the destructor.
 */
#include "media/MNTAddMusicViewController.hpp"

#include <algorithm>
#include <cmath>

#include "editor/MNTAppStyle.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "media/MNTCatalogueRows.hpp"
#include "media/MNTMusicLibrarySongs.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTShopProduct.hpp"
#include "model/MNTSound.hpp"
#include "system/Permissions.hpp"
#include "ui/AlertController.hpp"
#include "ui/Animation.hpp"
#include "ui/ProgressOverlay.hpp"

namespace {

// An empty optional means no override. The value is shared by the whole process, so a folder set
// here stays in force until it is replaced or cleared.
std::optional<std::string>& musicFolderOverride() {
    static std::optional<std::string> folder;
    return folder;
}

bool isPlainName(const std::string& name) {
    // musicFilePath joins name, dot and extension, so an empty name with an empty extension
    // arrives here as "." and is refused.
    if (name.empty() || name == "." || name == "..")
        return false;
    // The explicit length 3 keeps the NUL in the set of refused characters; without it the string
    // would end before the NUL. "a.mp3" passes, "a/b.mp3" does not.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string lowered(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 0x7F have where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The English text is itself the lookup key for the translation. The label starts hidden and is
// revealed by the outcome of a load.
std::shared_ptr<ui::Label> makeWarningLabel(const std::string& key) {
    auto label = ui::View::make<ui::Label>();
    label->setText(MNTConstants::getLocalizedString(key));
    label->setFont(mntstyle::appFont(24));
    label->setTextColor(mntstyle::appColor(0));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setNumberOfLines(2);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.3);
    label->setHidden(true);
    return label;
}

// Both messages are passed to getLocalizedString when shown, so changing the wording also changes
// the key. They must not be empty, since an empty refusal means the song is allowed.
constexpr const char* kCloudItemMessage = "This music seems to be on your iCloud. Please sync it to your device to be able to use it in Montaro";
constexpr const char* kDrmMessage = "This music is DRM protected. Unfortunately, you’re not allowed to use it";

}  // namespace

MNTAddMusicViewController::MNTAddMusicViewController() : MNTAudioPackBrowserViewController("ADD MUSIC", 0) {
    // Library changes are followed only when access is already granted (no prompt at creation).
    if (sys::permissions::mediaLibraryStatus() == sys::permissions::AuthorizationStatus::Authorized) {
        m_library = mntMusicLibrary();
        m_library->beginGeneratingLibraryChangeNotifications();
        // Records that an end call is owed for the begin call above.
        m_observingLibrary = true;
    }
}

// Covers a screen destroyed without being dismissed. dismissViewController clears the flag, so the
// end call is not made twice.
MNTAddMusicViewController::~MNTAddMusicViewController() {
    if (m_observingLibrary && m_library)
        m_library->endGeneratingLibraryChangeNotifications();
}

void MNTAddMusicViewController::setMusicFolderForTesting(std::optional<std::string> folder) { musicFolderOverride() = std::move(folder); }

// A library song answers with its asset URL before any name check. A pack song's name must be
// plain; then the override folder, the built-in sounds and the app's resources are tried in that
// order.
std::string MNTAddMusicViewController::musicFilePath(const MNTSound& music) {
    if (auto song = dynamic_cast<const MNTiTunesMusic*>(&music))
        return song->assetURL();
    std::string name = music.fileName() + "." + music.fileExtension();
    if (!isPlainName(name))
        return {};
    // With an override set, the path is returned whether or not the file exists, and the other
    // places are not tried.
    if (musicFolderOverride())
        return foundation::files::join(*musicFolderOverride(), name);
    // The built-in lookup takes the name without its extension, hence the test for mp3. An mp3 not
    // found there falls through to the resources.
    if (music.fileExtension() == "mp3")
        if (std::string builtIn = mntBuiltInSoundPath(music.fileName()); foundation::files::exists(builtIn))
            return builtIn;
    std::string path = foundation::paths::resourcePath(name);
    return foundation::files::exists(path) ? path : std::string {};
}

void MNTAddMusicViewController::createAndPlaceSubViews() {
    MNTAudioPackBrowserViewController::createAndPlaceSubViews();
    m_noMusicFoundWarningLabel = makeWarningLabel("You don’t have any songs\nin your music library");
    m_mediaLibraryAccessWarningLabel = makeWarningLabel("Montaro needs to access your media library to function properly");
    view()->addSubview(m_noMusicFoundWarningLabel);
    view()->addSubview(m_mediaLibraryAccessWarningLabel);
    // The observer is set up here rather than at creation: only now is the screen shared.
    if (m_observingLibrary) {
        // A weak pointer, because the token is a member of this screen: a strong one in the
        // callback could keep the screen alive through its own observer.
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        m_libraryObserver = foundation::NotificationCenter::defaultCenter().addObserver(
            sys::kMusicLibraryDidChangeNotification, nullptr, foundation::dispatch::mainQueue(), [weak](const foundation::Notification&) {
                if (auto self = std::static_pointer_cast<MNTAddMusicViewController>(weak.lock()))
                    self->iPodLibraryDidChange();
            });
    }
}

void MNTAddMusicViewController::viewDidLayoutSubviews() {
    MNTAudioPackBrowserViewController::viewDidLayoutSubviews();
    ui::Rect list = tableView()->frame();
    // Centres a 60 point high label on the list, 10 points in from each side. A list at y 100, 320
    // wide and 400 high gives y 270 and width 300.
    ui::Rect label = ui::Rect::make(10, list.midY() - 30, std::max(0.0, list.width() - 20), 60);
    m_noMusicFoundWarningLabel->setFrame(label);
    m_mediaLibraryAccessWarningLabel->setFrame(label);
}

double MNTAddMusicViewController::maximumStripWidth() const {
    // A 375 point wide view leaves 345 for the strip; a view under 30 points gives 0 rather than a
    // negative width.
    return std::max(0.0, const_cast<MNTAddMusicViewController*>(this)->view()->bounds().width() - 30);
}

void MNTAddMusicViewController::getMusicList() {
    loadPackList(MNTContentManager::isGetMusicProductQueryCached(), MNTContentManager::getMusicPacksWithCompletionBlock);
}

// Both position and name must match: with five packs the button's tag has to be 4 and the last
// pack must bear the library name. The empty check protects packs().back().
bool MNTAddMusicViewController::selectedPackIsMediaLibrary() const {
    auto button = selectedPackButton();
    if (!button || packs().empty())
        return false;
    int last = static_cast<int>(packs().size()) - 1;
    return button->tag() == last && lowered(packs().back()->name()) == lowered(kMediaLibraryPackName);
}

void MNTAddMusicViewController::updateTable() {
    if (!takeSelectedPack())
        return;
    // A newer load replaces a running one: the older answer is dropped when it comes.
    uint64_t request = ++m_latestRequest;
    // Counts loads still unanswered, replaced ones included. If load 1 is running when load 2
    // starts the count is 2; the answer to 1 lowers it to 1 and is dropped because the latest
    // number is 2.
    ++m_loadsRunning;
    if (!selectedPackIsMediaLibrary()) {
        loadCataloguePack(request);
    } else if (checkMediaLibraryAccess()) {
        loadMediaLibrary(request);
    } else {
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        sys::permissions::requestMediaLibraryAuthorization([weak, request](sys::permissions::AuthorizationStatus status) {
            // The permission answer is moved to the main queue before it touches the screen's
            // state or its labels.
            foundation::dispatch::asyncMain([weak, request, status] {
                auto self = std::static_pointer_cast<MNTAddMusicViewController>(weak.lock());
                if (!self || self->isClosed() || !self->finishLoad(request))
                    return;
                // finishLoad has already closed this request, so a grant starts a fresh load with
                // its own number.
                if (status == sys::permissions::AuthorizationStatus::Authorized)
                    self->updateTable();
                else
                    self->m_mediaLibraryAccessWarningLabel->setHidden(false);
            });
        });
    }
}

bool MNTAddMusicViewController::finishLoad(uint64_t request) {
    // Runs before the comparison so that a dropped answer is counted off too.
    m_loadsRunning = std::max(0, m_loadsRunning - 1);
    return request == m_latestRequest;
}

void MNTAddMusicViewController::loadCataloguePack(uint64_t request) {
    if (!MNTContentManager::isGetMusicByMusicProductQueryCached(selectedPack()))
        ui::ProgressOverlay::show();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    MNTContentManager::getMusicByMusicProduct(selectedPack(), [weak, request](std::optional<MNTSoundList> songs, std::optional<foundation::Error> error) {
        auto self = std::static_pointer_cast<MNTAddMusicViewController>(weak.lock());
        // The order matters: a replaced answer stops at finishLoad, so its error never reaches
        // acceptLoadAnswer.
        if (!self || self->isClosed() || !self->finishLoad(request) || !self->acceptLoadAnswer(error))
            return;
        self->m_mediaLibraryAccessWarningLabel->setHidden(true);
        // A missing list is treated as an empty one and brings up the no-songs label.
        self->showSongs(songs.value_or(MNTSoundList {}));
    });
}

void MNTAddMusicViewController::loadMediaLibrary(uint64_t request) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    MNTContentManager::getiTunesMusicWithCompletionBlock([weak, request](std::vector<std::shared_ptr<MNTiTunesMusic>> found) {
        auto self = std::static_pointer_cast<MNTAddMusicViewController>(weak.lock());
        if (!self || self->isClosed() || !self->finishLoad(request))
            return;
        MNTSoundList songs(found.begin(), found.end());
        // Only a library that returned songs clears the retry control and the access warning; an
        // empty result leaves both as they were.
        if (!songs.empty()) {
            self->setRetryVisible(false);
            self->m_mediaLibraryAccessWarningLabel->setHidden(true);
        }
        self->showSongs(std::move(songs));
    });
}

void MNTAddMusicViewController::showSongs(MNTSoundList songs) {
    // Must come first, since musics() reads the list stored here.
    setSounds(std::move(songs));
    if (musics().empty()) {
        // The faded rows stay as they are under the label.
        m_noMusicFoundWarningLabel->setHidden(false);
        return;
    }
    m_noMusicFoundWarningLabel->setHidden(true);
    reloadListToTop();
}

// Used for a tap and for a library change, so both also scroll the strip to the button.
void MNTAddMusicViewController::musicPackButtonTapped(ui::Button& button) {
    switchToPack(button);
    slideCategoryScrollViewForButton(button);
}

void MNTAddMusicViewController::slideCategoryScrollViewForButton(ui::Button& button) {
    auto strip = packScrollView();
    double x = button.convertRectTo(button.bounds(), view().get()).minX();
    double w = button.frame().width();
    double visible = strip->bounds().width();
    double offset = strip->contentOffset().x;
    // With a strip 320 wide, buttons 80 wide and offset 0, a button at x 250 lies beyond 80, so
    // the target is 0 + 240 - 70 = 170 and the button lands at 80. At offset 200, x 50 is below
    // 160: the target is 90 and the button lands at 160. The limits keep the target from passing
    // the content's end or going below 0.
    double target = offset;
    if (x > visible - 3 * w)
        target = std::min(offset + 3 * w - (visible - x), strip->contentSize().width - visible);
    else if (x < 2 * w)
        target = std::max(offset + x - 2 * w, 0.0);
    else
        return;
    ui::Animator::animate(kSlideDuration, [strip, target] { strip->setContentOffset({ target, strip->contentOffset().y }); });
}

// Pack songs are never refused. The cloud test comes first, so a song that is both in the cloud
// and protected gets the cloud message.
std::string MNTAddMusicViewController::refusalOf(const MNTSound& music) {
    auto song = dynamic_cast<const MNTiTunesMusic*>(&music);
    if (!song)
        return {};
    if (song->isCloudItem())
        return kCloudItemMessage;
    if (song->drmStatus())
        return kDrmMessage;
    return {};
}

void MNTAddMusicViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& ip) {
    auto tapped = cellAt(ip.row());
    // A row whose cell carries a negative row number is ignored as well; a row without a cell is
    // judged by its index alone.
    if (ip.row() < 0 || ip.row() >= itemCount() || (tapped && tapped->rowNumber() < 0))
        return;
    const auto& music = musics()[ip.row()];
    if (std::string refusal = refusalOf(*music); !refusal.empty()) {
        showAlertWithTitle("", MNTConstants::getLocalizedString(refusal));
        return;
    }
    previewRow(ip, musicFilePath(*music));
}

void MNTAddMusicViewController::listingTableViewCellSelectedRowNumber(MNTListingTableViewCell&, int rowNumber) {
    if (rowNumber < 0 || rowNumber >= itemCount())
        return;
    // Stops playback before the refusal test, so tapping the plus button of a refused song also
    // ends a running preview.
    pauseDisplayLink();
    stopPreview();
    auto music = musics()[rowNumber];
    if (std::string refusal = refusalOf(*music); !refusal.empty()) {
        showAlertWithTitle("", MNTConstants::getLocalizedString(refusal));
        return;
    }
    // Dismissal may release the last outside owner, and *this is still handed to the delegate
    // afterwards.
    auto keepAlive = shared_from_this();
    dismissViewController();
    if (auto d = m_delegate.lock())
        d->addMusicViewControlerSelectedMusic(*this, music);
}

void MNTAddMusicViewController::showAlertWithTitle(const std::string& title, const std::string& message) {
    auto alert = ui::AlertController::make(title, message, ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(MNTConstants::getLocalizedString("OK"), ui::AlertActionStyle::Default));
    presentViewController(alert, true);
}

void MNTAddMusicViewController::iPodLibraryDidChange() {
    if (isClosed())
        return;
    // No library object is kept when access was not granted at creation, so the shared one is
    // asked instead.
    double modified = (m_library ? m_library : mntMusicLibrary())->lastModifiedDate();
    // Repeated notices with the same date cause one reload. The first notice always passes, as no
    // date is stored yet.
    if (m_lastLibraryModifiedDate && *m_lastLibraryModifiedDate == modified)
        return;
    m_lastLibraryModifiedDate = modified;
    const auto& buttons = packButtonArray();
    // Only a selected last pack is reloaded; the empty test must precede buttons.back().
    if (buttons.empty() || !selectedPackButton() || selectedPackButton() != buttons.back().get())
        return;
    musicPackButtonTapped(*buttons.back());
}

void MNTAddMusicViewController::dismissViewController() {
    // A false answer means there is nothing to tear down, which lets this be called again without
    // repeating the steps below.
    if (!beginClosing())
        return;
    MNTAudioPackBrowserViewController::dismissViewController();
    invalidateDisplayLink();
    stopPreview();
    m_libraryObserver = foundation::NotificationObserverToken {};
    if (m_observingLibrary && m_library) {
        m_library->endGeneratingLibraryChangeNotifications();
        // Keeps the destructor from ending the notifications a second time.
        m_observingLibrary = false;
    }
    dismissViewControllerAnimated(true);
}
