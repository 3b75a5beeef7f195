/*
 * Lists the video effects of the selected pack, downloads those not yet on the device, previews a
 * downloaded one in the header player and hands the chosen one to the delegate. A tapped row
 * arrives in didSelectItem: a downloaded effect is built into a composition and played, while
 * another goes through startDownload and downloadFinished, which then takes the same preview path.
 * setUpCompositionUsingVideoEffect must succeed before startPreview runs, since it fills the
 * members that startPreview gives to the player. Load and download callbacks hold the controller
 * weakly and do no screen work once it is closed.
 */
#include "media/MNTAddVideoEffectViewController.hpp"

#include <cmath>
#include <filesystem>

#include "av/Asset.hpp"
#include "editor/MNTAppStyle.hpp"
#include "engine/MNTVideoEffectPreviewCustomCompositor.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTShopProduct.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/NRVUtilities.hpp"
#include "system/Reachability.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/Window.hpp"

using foundation::Time;
using foundation::TimeRange;

namespace {

constexpr const char* kCorruptedText = "Media corrupted, please download it again";
// getLocalizedString receives this sentence itself as the key, so a change of wording here also
// changes the key.
constexpr const char* kLowSpaceText =
    "Video FX cannot be downloaded because it looks like you're running low on disk space. Please free up some space on your device and try again.";

// Function-local static, created at first use and shared by all instances. While it is empty,
// startDownload asks the device for its free space; a set value, even 0, replaces that answer.
std::optional<uint64_t>& freeSpaceOverride() {
    static std::optional<uint64_t> bytes;
    return bytes;
}

std::string effectsRoot() { return foundation::files::join(MNTConstants::getApplicationContentDirectory(), "VideoEffects"); }

}  // namespace

MNTAddVideoEffectViewController::MNTAddVideoEffectViewController() : MNTPackBrowserViewController("ADD VIDEO FX", kPlayerHeight) {}

// Covers a controller that is destroyed without going through dismissViewController. The player is
// null here if the view was never built.
MNTAddVideoEffectViewController::~MNTAddVideoEffectViewController() {
    if (m_playerView)
        m_playerView->invalidate();
}

void MNTAddVideoEffectViewController::setFreeDiskspaceForTesting(std::optional<uint64_t> bytes) { freeSpaceOverride() = bytes; }

std::string MNTAddVideoEffectViewController::effectFolder(const MNTVideoEffect& effect) {
    return foundation::files::join(effectsRoot(), effect.identifier()) + "/";
}

void MNTAddVideoEffectViewController::viewDidLoad() {
    MNTPackBrowserViewController::viewDidLoad();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The token is a member, so the callback captures the controller weakly; a strong capture
    // would let the two keep each other alive. Delivery on the main queue lets overlayTouched read
    // the download flags without a lock.
    m_overlayTouchObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        ui::kProgressOverlayTouchNotification, nullptr, foundation::dispatch::mainQueue(), [weak](const foundation::Notification&) {
            if (auto self = std::static_pointer_cast<MNTAddVideoEffectViewController>(weak.lock()))
                self->overlayTouched();
        });
}

void MNTAddVideoEffectViewController::createAndPlaceSubViews() {
    MNTPackBrowserViewController::createAndPlaceSubViews();
    m_instructionLabel = ui::View::make<ui::Label>();
    m_instructionLabel->setText(MNTConstants::getLocalizedString("CHOOSE A VIDEO EFFECT BELOW TO PREVIEW, \nTAP THE + BUTTON TO ADD IT OVER YOUR VIDEO"));
    m_instructionLabel->setFont(mntstyle::appFont(16));
    m_instructionLabel->setTextColor(mntstyle::appColor(0));
    m_instructionLabel->setTextAlignment(ui::TextAlignment::Center);
    m_instructionLabel->setAlpha(0.5);
    m_instructionLabel->setNumberOfLines(2);
    m_instructionLabel->setAdjustsFontSizeToFitWidth(true);
    headerContainer()->addSubview(m_instructionLabel);
    m_playerView = MNTVideoPlayerView::initWithAsset(nullptr, nullptr, nullptr, Time::zero());
    auto self = std::static_pointer_cast<MNTAddVideoEffectViewController>(shared_from_this());
    // The aliasing constructor gives a pointer to the delegate base that shares the controller's
    // own reference count. A fresh shared_ptr made from the raw this would start a second count
    // and delete the controller twice.
    m_playerView->setDelegate(std::shared_ptr<MNTVideoPlayerViewDelegate>(self, static_cast<MNTVideoPlayerViewDelegate*>(this)));
    headerContainer()->addSubview(m_playerView);
}

// The label keeps a margin of 5 on both sides: an area 375 wide gives it 365. The lower bound of 0
// stops an area narrower than 10 from producing a negative width.
void MNTAddVideoEffectViewController::layoutHeader(const ui::Rect& area) {
    m_instructionLabel->setFrame(ui::Rect::make(5, 0, std::max(0.0, area.width() - 10), area.height()));
    m_playerView->setFrame(area);
}

void MNTAddVideoEffectViewController::getVideoEffectList() {
    if (!loadPackList(MNTContentManager::isGetVideoEffectProductQueryCached(), MNTContentManager::getVideoEffectPacksWithCompletionBlock))
        ui::ProgressOverlay::dismiss();
}

// Fetches the effects of the pack that takeSelectedPack has just accepted; when that call refuses,
// the rows on screen stay as they are.
void MNTAddVideoEffectViewController::updateTable() {
    if (!takeSelectedPack())
        return;
    // The overlay appears only for a query that is not cached, so switching back to a pack already
    // loaded does not flash it.
    if (!MNTContentManager::isGetVideoEffectByVideoEffectProductQueryCached(selectedPack()))
        ui::ProgressOverlay::show();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    MNTContentManager::getVideoEffectByVideoEffectProduct(
        selectedPack(), [weak](std::optional<MNTVideoEffectList> effects, std::optional<foundation::Error> error) {
            auto self = std::static_pointer_cast<MNTAddVideoEffectViewController>(weak.lock());
            // The closed check comes before acceptLoadAnswer, so an answer that arrives after
            // closing changes neither the overlay nor the rows.
            if (!self || self->isClosed() || !self->acceptLoadAnswer(error))
                return;
            // An accepted answer without a list counts as an empty one, which clears the rows of
            // the pack shown before.
            self->m_videoEffects = effects.value_or(MNTVideoEffectList {});
            self->reloadListToTop();
        });
}

// Gives a fraction, not a number out of 100: 3 s into a 12 s effect is 0.25.
double MNTAddVideoEffectViewController::playingPercent() const {
    return m_playerView->currentTime().seconds() / m_playerView->totalVideoLength().seconds();
}

void MNTAddVideoEffectViewController::configureCell(MNTListingTableViewCell& cell, int row) {
    const auto& effect = m_videoEffects[row];
    cell.titleLabel()->setText(MNTListingTitle(effect->name()));
    cell.setStatus(effect->isDownloaded() ? MNTListingTableViewCell::kStatusAdd : MNTListingTableViewCell::kStatusDownload);
    // A cell configured in the middle of a preview gets its position at once, instead of showing
    // an old one until the next display link tick.
    if (selectedIndexPath() && selectedIndexPath()->row() == row)
        cell.setPlayingPercent(playingPercent());
}

// Called when a movie or its mask has no video track, so that the next download starts from an
// empty place instead of on top of broken files.
void MNTAddVideoEffectViewController::deleteEffectFolder(const MNTVideoEffect& effect) {
    // The identifier comes from the backend: only a plain name inside the effects folder goes.
    if (!foundation::files::isSafeFileName(effect.identifier()))
        return;
    std::error_code ec;
    // Both paths are resolved before they are compared, so links and dot segments are judged by
    // where they really lead. The folder must be a direct child of the root: VideoEffects/fx7
    // passes, while VideoEffects/fx7/sub would have fx7 as its parent and is left alone.
    auto root = std::filesystem::weakly_canonical(effectsRoot(), ec);
    auto folder = std::filesystem::weakly_canonical(foundation::files::join(effectsRoot(), effect.identifier()), ec);
    if (ec || folder.parent_path() != root)
        return;
    if (std::filesystem::exists(folder, ec))
        std::filesystem::remove_all(folder, ec);
}

// Builds the preview from the effect's files: movie on track 1, optional mask on track 2, optional
// sound on track 3. The members and the shared project handler are written at the very end, so a
// false result leaves the previous composition in place, although the effect's folder may have
// been deleted by then. The add button uses it too, as a test that the files can be opened.
bool MNTAddVideoEffectViewController::setUpCompositionUsingVideoEffect(const std::shared_ptr<MNTVideoEffect>& effect) {
    if (!effect)
        return false;
    std::string folder = effectFolder(*effect);
    // effectFolder already ends in a slash, so the path comes out like VideoEffects/fx7//clip.mp4;
    // the doubled separator names the same file.
    std::string moviePath = foundation::format("%s/%s.%s", folder.c_str(), effect->fileName().c_str(), effect->fileExtension().c_str());
    std::string maskPath = foundation::format("%s/%s.%s", folder.c_str(), effect->maskFileName().c_str(), effect->fileExtension().c_str());
    av::URLAssetOptions precise;
    precise.preferPreciseDurationAndTiming = true;
    auto movie = av::URLAsset::make(moviePath, precise);
    auto videoTracks = movie->tracksWithMediaType(av::MediaType::Video);
    // A missing or unreadable movie shows up here as an asset without video tracks. The files are
    // dropped and the caller turns the row back into a download.
    if (videoTracks.empty()) {
        deleteEffectFolder(*effect);
        return false;
    }
    auto composition = av::MutableComposition::make();
    // The numbers 1, 2 and 3 given to the tracks are repeated in the layer instructions and the
    // mix parameters, which refer to a track by that number. Change them together.
    auto track1 = composition->addMutableTrack(av::MediaType::Video, 1);
    auto source = videoTracks.front();
    track1->insertTimeRange(TimeRange::make(Time::zero(), source->timeRange().duration), source, Time::zero());
    auto layer1 = av::VideoCompositionLayerInstruction::make(1);
    layer1->setTransform(source->preferredTransform(), Time::zero());
    std::vector<av::LayerInstructionPtr> layers { layer1 };

    // Blend mode 5 is the one case that reads a second movie, the mask, which has its own file
    // name but shares the extension of the main movie. It becomes the second layer, after the
    // movie, and the order of the layers is kept in the instruction.
    if (effect->blendMode() == 5) {
        auto mask = av::URLAsset::make(maskPath, precise);
        auto track2 = composition->addMutableTrack(av::MediaType::Video, 2);
        auto maskTracks = mask->tracksWithMediaType(av::MediaType::Video);
        if (maskTracks.empty()) {
            deleteEffectFolder(*effect);
            return false;
        }
        auto maskSource = maskTracks.front();
        track2->insertTimeRange(TimeRange::make(Time::zero(), maskSource->timeRange().duration), maskSource, Time::zero());
        auto layer2 = av::VideoCompositionLayerInstruction::make(2);
        layer2->setTransform(maskSource->preferredTransform(), Time::zero());
        layers.push_back(layer2);
    }
    // Stays null for an effect without sound, and startPreview passes that null on so that the mix
    // of the effect shown before does not remain in the player.
    av::AudioMixPtr audioMix;
    auto audioTracks = movie->tracksWithMediaType(av::MediaType::Audio);
    if (!audioTracks.empty()) {
        auto track3 = composition->addMutableTrack(av::MediaType::Audio, 3);
        auto audio = audioTracks.front();
        track3->insertTimeRange(TimeRange::make(Time::zero(), audio->timeRange().duration), audio, Time::zero());
        auto params = av::AudioMixInputParameters::make(3);
        params->setVolume(1.0f, Time::zero());
        audioMix = av::AudioMix::make();
        audioMix->setInputParameters({ params });
    }
    auto instruction = MNTVideoEffectPreviewCompositionInstruction::make();
    // One instruction spans the whole composition, from zero to its full duration, so no moment of
    // the preview is left without layers.
    instruction->setTimeRange(TimeRange::make(Time::zero(), composition->duration()));
    instruction->setLayerInstructions(layers);

    // Points become pixels: a player frame of 375 x 240 at scale 2 renders at 750 x 480. The frame
    // must have been laid out by now, or the render size would be empty.
    double scale = ui::Screen::main().scale;
    ui::Size frame = m_playerView->frame().size;
    foundation::Size renderSize { frame.width * scale, frame.height * scale };
    auto videoComposition = av::VideoComposition::make();
    videoComposition->setFrameDuration(Time::make(1, 30));
    videoComposition->setRenderSize(renderSize);
    // The compositor is named by its class, so no effect can be handed to it at this place. The
    // effect and the render size go to the shared project handler further down instead.
    videoComposition->setCustomVideoCompositorClass<MNTVideoEffectPreviewCustomCompositor>();
    videoComposition->setInstructions({ instruction });

    m_clipComposition = composition;
    m_clipVideoComposition = videoComposition;
    m_audioMix = audioMix;
    auto& store = MNTVideoProjectHandler::sharedManager();
    store.setVideoEffect(effect);
    store.setPreviewAreaSize(renderSize);
    return true;
}

// Expects the members left by a successful setUpCompositionUsingVideoEffect, as it reads the
// duration without a null check. The player gets length, asset, video composition and mix before
// play, so playback starts with the complete set.
void MNTAddVideoEffectViewController::startPreview() {
    m_playerView->setTotalVideoLength(m_clipComposition->duration());
    m_playerView->setAsset(m_clipComposition);
    m_playerView->setVideoComposition(m_clipVideoComposition);
    m_playerView->setAudioMix(m_audioMix);
    m_playerView->play();
    runDisplayLink();
}

// Compares pointers, not identifiers. The result is -1 once the list has been replaced, for
// example when the user changed packs during a download, and callers then skip the row's cell.
int MNTAddVideoEffectViewController::rowOf(const std::shared_ptr<MNTVideoEffect>& effect) const {
    for (size_t i = 0; i < m_videoEffects.size(); ++i)
        if (m_videoEffects[i] == effect)
            return static_cast<int>(i);
    return -1;
}

// Clearing the flag makes the next tap on the row download the effect again. A row without a cell
// needs nothing more, because configureCell derives the icon from the same flag. The text is shown
// as given, so translating it is up to the caller.
void MNTAddVideoEffectViewController::markCorrupted(const std::shared_ptr<MNTVideoEffect>& effect, const std::string& text) {
    effect->setIsDownloaded(false);
    if (int row = rowOf(effect); row >= 0)
        if (auto cell = cellAt(row))
            cell->setStatus(MNTListingTableViewCell::kStatusDownload);
    ui::ProgressOverlay::showError(text);
}

void MNTAddVideoEffectViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& ip) {
    if (ip.row() < 0 || ip.row() >= itemCount())
        return;
    auto effect = m_videoEffects[ip.row()];
    if (effect->isDownloaded()) {
        // Copied before the selection moves; read afterwards, it would equal the tapped path and
        // each tap would count as a second tap on the same row.
        auto previous = selectedIndexPath();
        setSelectedIndexPath(ip);
        // A second tap toggles the preview without rebuilding it. With row 2 selected and playing,
        // a tap on row 2 pauses and the next one resumes, while a tap on row 5 builds a new
        // composition.
        if (previous && *previous == ip) {
            if (m_playerView->isPlaying()) {
                m_playerView->pause();
                pauseDisplayLink();
            } else {
                m_playerView->play();
                runDisplayLink();
            }
        } else if (!setUpCompositionUsingVideoEffect(effect)) {
            markCorrupted(effect, kCorruptedText);
        } else {
            startPreview();
        }
        if (auto cell = cellAt(ip.row()))
            cell->setSelected(true);
        return;
    }
    // The effect must be fetched first. The running preview is stopped and rewound, so the player
    // does not go on showing another effect under the download overlay.
    m_playerView->pause();
    m_playerView->setCurrentTime(Time::zero());
    pauseDisplayLink();
    if (auto previous = selectedIndexPath(); previous && *previous != ip)
        if (auto cell = cellAt(previous->row()))
            cell->setSelected(false);
    setSelectedIndexPath(ip);
    // With a cell present the tap takes the same path as its icon button, and for an effect not
    // yet downloaded that path ends in startDownload as well.
    if (auto cell = cellAt(ip.row())) {
        cell->setSelected(true);
        listingTableViewCellSelectedRowNumber(*cell, ip.row());
    } else {
        startDownload(ip.row());
    }
}

// Handles the icon button of a row: add for a downloaded effect, download for any other. Row
// numbers outside the list are ignored, as the list may have been emptied since the cell was
// filled.
void MNTAddVideoEffectViewController::listingTableViewCellSelectedRowNumber(MNTListingTableViewCell&, int rowNumber) {
    if (rowNumber < 0 || rowNumber >= itemCount())
        return;
    auto effect = m_videoEffects[rowNumber];
    if (effect->isDownloaded()) {
        pauseDisplayLink();
        m_playerView->pause();
        // The files are opened again before the effect is handed over, so one that can no longer
        // be read is marked for download and the screen stays open.
        if (!setUpCompositionUsingVideoEffect(effect)) {
            markCorrupted(effect, kCorruptedText);
            return;
        }
        // Dismissing may release the last outside reference, yet *this is still passed to the
        // delegate afterwards; the local reference keeps it valid until the method returns.
        auto keepAlive = shared_from_this();
        dismissViewController();
        if (auto d = m_delegate.lock())
            d->addVideoEffectViewControllerSelecteVideodEffect(*this, effect);
        return;
    }
    startDownload(rowNumber);
}

// Checks disk space first and the connection second, and each failed check reports its own message
// and leaves the download flags untouched. The row must be inside the list; both callers have
// checked it.
void MNTAddVideoEffectViewController::startDownload(int row) {
    auto effect = m_videoEffects[row];
    float freeBytes = static_cast<float>(freeSpaceOverride().value_or(MNTConstants::getFreeDiskspaceInBytes()));
    // Megabytes of 1024 x 1024 bytes: 51,380,224 bytes give 49 and are refused, while 52,428,800
    // give exactly 50 and pass, since the test is a strict less-than.
    double freeMegabytes = std::trunc(freeBytes) / 1024 / 1024;
    if (freeMegabytes < kMinimumFreeMegabytes) {
        ui::ProgressOverlay::showError(MNTConstants::getLocalizedString(kLowSpaceText));
        return;
    }
    if (!sys::Reachability::shared().isReachable()) {
        ui::ProgressOverlay::showError(MNTConstants::getLocalizedString("Internet Connection Required"));
        return;
    }
    std::string format = MNTConstants::getLocalizedString("%d%% Downloading...\n\nTAP TO CANCEL");
    ui::ProgressOverlay::showWithStatus(foundation::format(format.c_str(), 0));
    // A cancellation belongs to the download that runs now, never to a later one.
    m_isDownloadCanceled = false;
    // Set before the request goes out, because the progress callback, the completion and
    // overlayTouched all depend on it.
    m_isDownloading = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    MNTContentManager::downloadVideoEffect(
        effect,
        [weak, format](int32_t percent) {
            auto self = std::static_pointer_cast<MNTAddVideoEffectViewController>(weak.lock());
            // The flag check keeps a late progress report from bringing the overlay back after
            // downloadFinished has dismissed it.
            if (self && !self->isClosed() && self->m_isDownloading)
                ui::ProgressOverlay::showWithStatus(foundation::format(format.c_str(), percent));
        },
        [weak, effect](bool success, std::optional<foundation::Error> error) {
            if (auto self = std::static_pointer_cast<MNTAddVideoEffectViewController>(weak.lock()))
                self->downloadFinished(effect, success, std::move(error));
        });
}

// Ends the download on each path: closed screen, cancelled, failed or installed. The running flag
// is cleared before the closed check, so it is correct whichever way the method leaves.
void MNTAddVideoEffectViewController::downloadFinished(const std::shared_ptr<MNTVideoEffect>& effect, bool success,
                                                       std::optional<foundation::Error> error) {
    m_isDownloading = false;
    if (isClosed())
        return;
    // An error after a tap on the overlay is the expected result of cancelling, so it closes the
    // overlay without a message. If the tap came too late and the download succeeded, there is no
    // error and the effect is installed as usual.
    if (error && m_isDownloadCanceled) {
        m_isDownloadCanceled = false;
        ui::ProgressOverlay::dismiss();
        return;
    }
    m_isDownloadCanceled = false;
    if (error) {
        ui::ProgressOverlay::showError(error->message);
        return;
    }
    if (!success) {
        ui::ProgressOverlay::showError(nrv_Error(3).message);
        return;
    }
    ui::ProgressOverlay::dismiss();
    effect->setIsDownloaded(true);
    // The row is looked up again instead of being remembered from the tap, since the list may have
    // changed while the download ran.
    int row = rowOf(effect);
    auto cell = row >= 0 ? cellAt(row) : nullptr;
    if (cell)
        cell->setStatus(MNTListingTableViewCell::kStatusAdd);
    // A finished download can still hold files that do not open. markCorrupted then takes back the
    // downloaded flag and the add icon set just above.
    if (!setUpCompositionUsingVideoEffect(effect)) {
        markCorrupted(effect, MNTConstants::getLocalizedString(kCorruptedText));
        return;
    }
    startPreview();
    // The selection follows the finished effect: if row 4 completes while row 1 is selected, the
    // cell of row 1 is deselected and row 4 takes its place.
    if (auto previous = selectedIndexPath(); previous && (row < 0 || previous->row() != row))
        if (auto old = cellAt(previous->row()))
            old->setSelected(false);
    if (row >= 0) {
        setSelectedIndexPath(ui::IndexPath::make(row));
        tableView()->selectItem(ui::IndexPath::make(row), false, ui::ScrollPosition::None);
        if (cell)
            cell->setSelected(true);
    }
}

// The overlay is also used for loading and for errors, so a touch counts as a cancel only while a
// download runs. The flag is raised before the cancel call, so the completion that follows can
// tell a cancel from a failure.
void MNTAddVideoEffectViewController::overlayTouched() {
    if (!m_isDownloading)
        return;
    m_isDownloadCanceled = true;
    MNTContentManager::cancelDownloadVideoEffect();
}

void MNTAddVideoEffectViewController::updateCellPlayingPercent() { setPreviewProgress(playingPercent()); }

// Starts the progress updates when the player reports that it plays. Stopping them is left to the
// code that pauses, rewinds or closes.
void MNTAddVideoEffectViewController::videoPlayerChangedStatusPlaying(bool playing) {
    if (playing && !isClosed())
        runDisplayLink();
}

void MNTAddVideoEffectViewController::videoPlayerReachedEnd(MNTVideoPlayerView&) {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_playerView->rewindWithCompletionBlock([weak] {
        auto self = std::static_pointer_cast<MNTAddVideoEffectViewController>(weak.lock());
        if (!self || self->isClosed())
            return;
        // Runs after the rewind, so the bar is drawn at the start position before the ticks stop;
        // pausing first would leave it standing at the end.
        self->updateCellPlayingPercent();
        self->pauseDisplayLink();
    });
}

// beginClosing lets a single call through, so a repeated tap does not tear things down twice. The
// observer and the display link end before the player is invalidated, so no touch or tick reaches
// a player that is already shut down.
void MNTAddVideoEffectViewController::dismissViewController() {
    if (!beginClosing())
        return;
    MNTPackBrowserViewController::dismissViewController();
    m_overlayTouchObserver.reset();
    m_playerView->pause();
    invalidateDisplayLink();
    m_playerView->invalidate();
    dismissViewControllerAnimated(true);
}
