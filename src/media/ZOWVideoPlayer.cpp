/*
 * Plays one preview video at a time, from a cached file when there is one and otherwise from a
 * byte stream. playVideoWithURL makes a new record, and configurePlayerItem launches the cached
 * file at once or loads an asset whose result comes back to assetLoaded on the main thread. A
 * streamed item is then watched by a status observer and a poll timer: playback pauses on an empty
 * buffer and resumes once enough is loaded. m_record marks the current request, and assets loaded
 * for an older one are dropped. Callbacks hold the player weakly, so it must be owned by a shared
 * pointer, as make() arranges.
 */
#include "media/ZOWVideoPlayer.hpp"

#include <cairo.h>

#include <cmath>
#include <mutex>

#include "draw/Image.hpp"
#include "draw/Screen.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"
#include "ui/Application.hpp"

namespace dispatch = foundation::dispatch;
using foundation::Time;

namespace {

// A BGRA frame shown without a copy: the cairo surface keeps the buffer alive.
ui::Image imageForFrame(const av::PixelBufferPtr& frame, double scale) {
    // Cairo's ARGB32 is a native 32-bit value with alpha on top, which on a little-endian machine
    // lies in memory as B, G, R, A. Frames in other formats give no image.
    if (!frame || frame->format() != av::PixelFormat::BGRA32)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(frame->plane(0), CAIRO_FORMAT_ARGB32, frame->width(), frame->height(),
                                                                   int(frame->stride(0)));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    static cairo_user_data_key_t key;
    // Cairo neither copies nor owns the pixels. This extra reference keeps the frame alive and is
    // deleted when the surface itself is destroyed.
    auto* hold = new av::PixelBufferPtr(frame);
    cairo_surface_set_user_data(surface, &key, hold, [](void* p) { delete static_cast<av::PixelBufferPtr*>(p); });
    return draw::Image::adoptSurface(surface, scale);
}

// Guards gDefaultEnvironment.
std::mutex gEnvironmentMutex;
std::optional<ZOWVideoPlayer::Environment> gDefaultEnvironment;

constexpr double kPollSeconds = 0.1;

}  // namespace

// ---- The picture ----

ZOWVideoPlayerLayerContainerView::~ZOWVideoPlayerLayerContainerView() {
    if (m_player && m_frameObserver)
        m_player->removeTimeObserver(m_frameObserver);
}

void ZOWVideoPlayerLayerContainerView::setPlayer(av::PlayerPtr player) {
    // The token belongs to the old player, so it is given back before m_player is replaced. A
    // token of 0 means no observer.
    if (m_player && m_frameObserver)
        m_player->removeTimeObserver(m_frameObserver);
    m_frameObserver = 0;
    m_player = std::move(player);
    if (!m_player)
        return;
    std::weak_ptr<ui::View> weak = shared();
    m_frameObserver = m_player->addFrameObserver([weak](const av::PixelBufferPtr& frame, Time) {
        if (auto self = std::static_pointer_cast<ZOWVideoPlayerLayerContainerView>(weak.lock()))
            self->setFrameImage(imageForFrame(frame, draw::mainScreenScale()));
    });
    // The player may still have the size it was created with, so it is told this view's size at
    // once.
    updateDisplayFormat();
}

// A resized view needs frames of a new size, so each frame change passes on to the player.
void ZOWVideoPlayerLayerContainerView::setFrame(const ui::Rect& frame) {
    MNTPlayerLayerView::setFrame(frame);
    updateDisplayFormat();
}

void ZOWVideoPlayerLayerContainerView::updateDisplayFormat() {
    if (!m_player)
        return;
    double scale = draw::mainScreenScale();
    // Points become whole pixels, rounded up and at least 2 a side: at scale 2 a view of 100.2 by
    // 0 points asks for 201 by 2 pixels.
    foundation::Size px { std::max(2.0, std::ceil(bounds().size.width * scale)), std::max(2.0, std::ceil(bounds().size.height * scale)) };
    m_player->setDisplayFormat(av::PixelFormat::BGRA32, px);
}

// ---- The player ----

std::shared_ptr<ZOWVideoPlayer> ZOWVideoPlayer::make() {
    std::optional<Environment> environment;
    {
        // The environment is copied under the lock, and the player is built after the lock is
        // released.
        std::lock_guard lock(gEnvironmentMutex);
        environment = gDefaultEnvironment;
    }
    return make(environment.value_or(Environment {}));
}

std::shared_ptr<ZOWVideoPlayer> ZOWVideoPlayer::make(Environment environment) {
    return std::shared_ptr<ZOWVideoPlayer>(new ZOWVideoPlayer(std::move(environment)));
}

// Affects players made by a later make() without arguments; an empty value brings back the
// built-in defaults.
void ZOWVideoPlayer::setDefaultEnvironmentForTesting(std::optional<Environment> environment) {
    std::lock_guard lock(gEnvironmentMutex);
    gDefaultEnvironment = std::move(environment);
}

ZOWVideoPlayer::ZOWVideoPlayer(Environment environment) : m_environment(std::move(environment)) {
    // The player's cache is settled first, because the loader falls back to it. Without a cache of
    // its own the loader then works on the same one that configurePlayerItem looks in.
    if (!m_environment.cache)
        m_environment.cache = ZOWVideoCache::sharedVideoCache();
    if (!m_environment.loader.cache)
        m_environment.loader.cache = m_environment.cache;
    // An empty record lets playVideoWithURL and stopVideoPlay read m_record before a first video
    // was asked for.
    m_record = std::make_shared<ZOWVideoPlayerItemObject>();
}

ZOWVideoPlayer::~ZOWVideoPlayer() {
    removeAppStateObservations();
    // Byte sources are closed before the player is invalidated, because a reader waiting for data
    // could hold up the teardown. Three kinds are covered: an asset still loading, the observed
    // items and the current item.
    if (m_loadingBytes)
        m_loadingBytes->close();
    if (m_pollTimer)
        m_pollTimer->invalidate();
    if (m_endItem && m_endToken)
        m_endItem->removeObserver(m_endToken);
    for (auto& observed : m_observingItem) {
        observed.item->removeObserver(observed.statusToken);
        closeBytesOf(observed.item);
    }
    if (m_player) {
        closeBytesOf(m_player->currentItem());
        m_player->invalidate();
    }
}

std::string ZOWVideoPlayer::videoCachedDirectory() {
    // The folder is taken from the cache at the first call and then kept, so a later change of the
    // cache's folder does not show here.
    if (m_videoCachedDirectory.empty())
        m_videoCachedDirectory = m_environment.cache->videoCachedDirectoryPath();
    return m_videoCachedDirectory;
}

bool ZOWVideoPlayer::playVideoWithURL(const std::optional<std::string>& url) {
    if (!url || url->empty()) {
        foundation::logMessage("brelt debug : video url nil.");
        return false;
    }
    // The same address is refused only while it plays. After a failure (status 1), or when paused,
    // it starts over with a new record and item.
    if (*url == m_record->originalVideoURL) {
        if (m_record->status == 1) {
            foundation::logMessage("brelt debug : replay a failed video");
        } else if (isPlaying()) {
            foundation::logMessage(foundation::format("brelt debug : requested video is playing, rate:%f. Ignored.", m_player->rate()));
            return false;
        }
    }
    // The record is replaced before the new item is set up, so assetLoaded can tell results of the
    // previous request from this one.
    m_record = ZOWVideoPlayerItemObject::playerItemWithVideoURL(*url);
    configurePlayerItem();
    addAppStateObservations();
    return true;
}

void ZOWVideoPlayer::configurePlayerItem() {
    auto record = m_record;
    auto& cache = m_environment.cache;
    if (cache->ifVideoCacheWithOriginalURLString(record->originalVideoURL)) {
        auto asset = av::URLAsset::make(cache->getVideoCachePathForURLString(record->originalVideoURL));
        launchPlayerWithItem(av::PlayerItem::make(asset));
        // A cached item is not passed to observePlayerItem, so no status or buffer change will
        // report its start. Both start notices are therefore sent here.
        if (auto d = m_delegate.lock()) {
            d->videoPlayerDidStartPlayVideo(*this);
            d->videoPlayerDidStartStreamVideo(*this);
        }
        return;
    }
    if (!m_loader)
        initVideoLoader();
    av::URLAssetOptions options;
    auto bytes = m_loader->byteSourceForSchemedURL(*record->schemedVideoURL);
    // Kept so that stopVideoPlay and the destructor can close the stream while the asset is
    // loading and no item exists yet.
    m_loadingBytes = bytes;
    options.bytes = bytes;
    options.preferPreciseDurationAndTiming = false;
    auto asset = av::URLAsset::make(*record->schemedVideoURL, options);
    std::weak_ptr<ZOWVideoPlayer> weak = weak_from_this();
    std::shared_ptr<const std::string> schemed = record->schemedVideoURL;
    asset->loadValuesAsynchronously({ "duration", "playable", "tracks" }, [weak, asset, schemed] {
        // The record belongs to the main thread: the readiness is judged there.
        dispatch::asyncMain([weak, asset, schemed] {
            // If the player is gone by now, its stream is closed here instead of in assetLoaded.
            if (auto self = weak.lock())
                self->assetLoaded(asset, schemed);
            else if (auto bytes = std::dynamic_pointer_cast<ZOWStreamedBytes>(asset->byteSource()))
                bytes->close();
        });
    });
}

// shared_from_this needs an existing shared owner, so this cannot run in the constructor;
// configurePlayerItem calls it when a video is first streamed.
void ZOWVideoPlayer::initVideoLoader() {
    m_loader = ZOWVideoSourceLoader::make(m_environment.loader);
    m_loader->setDelegate(std::static_pointer_cast<ZOWVideoSourceLoaderDelegate>(shared_from_this()));
}

void ZOWVideoPlayer::assetLoaded(const av::URLAssetPtr& asset, const std::shared_ptr<const std::string>& schemedURL) {
    // This compares the pointers, not the text: an equal address held in another string object
    // counts as a different request.
    if (schemedURL != m_record->schemedVideoURL) {
        foundation::logMessage("ready asset : " + sys::redactedURL(ZOWSchemedURL::getOriginalURLWithSchemedURL(*schemedURL, kZOWCustomScheme).value_or("")) + " not in current playing context.");
        // Its reads stop; the download itself goes on into the cache.
        if (auto bytes = std::dynamic_pointer_cast<ZOWStreamedBytes>(asset->byteSource()))
            bytes->close();
        return;
    }
    // Failures are looked for in a pass of their own, so one failed key is reported even if an
    // earlier key has not loaded.
    for (const char* key : { "duration", "playable", "tracks" }) {
        foundation::Error error;
        if (asset->statusOfValue(key, &error) == av::KeyValueStatus::Failed) {
            foundation::logMessage("error loading asset status : " + error.message);
            // Status 1 marks the record as failed, which lets playVideoWithURL accept the same
            // address again.
            m_record->status = 1;
            if (auto bytes = std::dynamic_pointer_cast<ZOWStreamedBytes>(asset->byteSource()))
                bytes->close();
            if (auto v = view())
                v->notifyLoadingVideoFailed();
            return;
        }
    }
    // A key that has neither failed nor loaded ends the request here, without an item and without
    // a notice to the view.
    for (const char* key : { "duration", "playable", "tracks" })
        if (asset->statusOfValue(key) != av::KeyValueStatus::Loaded)
            return;
    foundation::logMessage("asset ready");
    auto item = av::PlayerItem::make(asset);
    // The observer is added before the player gets the item, so a status change after the
    // hand-over is not missed.
    observePlayerItem(item);
    launchPlayerWithItem(item);
}

void ZOWVideoPlayer::observePlayerItem(const av::PlayerItemPtr& item) {
    Observed observed;
    observed.item = item;
    std::weak_ptr<ZOWVideoPlayer> weak = weak_from_this();
    // The item holds this callback, so a strong pointer to the item inside it would keep the item
    // alive for good.
    std::weak_ptr<av::PlayerItem> weakItem = item;
    observed.statusToken = item->addStatusObserver([weak, weakItem](av::PlayerItemStatus status) {
        auto self = weak.lock();
        auto item = weakItem.lock();
        if (self && item)
            self->itemStatusChanged(item, status);
    });
    m_observingItem.push_back(observed);
    // One timer serves the whole list. It starts with the first observed item, and
    // removeObservationOnPlayerItem stops it with the last.
    if (!m_pollTimer)
        m_pollTimer = dispatch::Timer::scheduled(kPollSeconds, true, [weak](dispatch::Timer&) {
            if (auto self = weak.lock())
                self->pollObservedItems();
        });
}

void ZOWVideoPlayer::removeObservationOnPlayerItem(const av::PlayerItemPtr& item) {
    if (!item)
        return;
    std::erase_if(m_observingItem, [&](Observed& o) {
        if (o.item != item)
            return false;
        // The item's own observer is removed along with the list entry, so no status callback
        // arrives for an entry that is gone.
        o.item->removeObserver(o.statusToken);
        return true;
    });
    if (m_observingItem.empty() && m_pollTimer) {
        m_pollTimer->invalidate();
        m_pollTimer.reset();
    }
}

// Does nothing for a cached file, whose asset was made without a ZOWStreamedBytes source.
void ZOWVideoPlayer::closeBytesOf(const av::PlayerItemPtr& item) {
    if (!item)
        return;
    if (auto url = std::dynamic_pointer_cast<av::URLAsset>(item->asset()))
        if (auto bytes = std::dynamic_pointer_cast<ZOWStreamedBytes>(url->byteSource()))
            bytes->close();
}

void ZOWVideoPlayer::launchPlayerWithItem(const av::PlayerItemPtr& item) {
    configurePlayerWithItem(item);
    playVideo();
}

void ZOWVideoPlayer::configurePlayerWithItem(const av::PlayerItemPtr& item) {
    // The end observer is removed from m_endItem, the item it was added to, rather than from
    // whatever item is current now.
    if (m_endItem && m_endToken)
        m_endItem->removeObserver(m_endToken);
    m_endToken = 0;
    if (m_player) {
        auto old = m_player->currentItem();
        // A streamed new item is already in m_observingItem at this point, so removing the old one
        // leaves the poll timer running.
        removeObservationOnPlayerItem(old);
        // The old item's readers must not block while its pipeline is torn down.
        closeBytesOf(old);
        m_player->replaceCurrentItem(item);
    } else {
        av::Player::Options options;
        options.audioOutput = m_environment.audioOutput;
        // A headless run gets a null audio output unless the environment brought one.
        if (!options.audioOutput && ui::Application::shared().isHeadless())
            options.audioOutput = av::makeNullAudioOutput();
        options.waitsForFrames = false;
        options.displayFormat = av::PixelFormat::BGRA32;
        // Just a starting size: the container view sets the real one through updateDisplayFormat
        // when prepareVideoLayer gives it the player.
        options.displaySize = { 2, 2 };
        m_player = av::Player::make(item, options);
        // The player itself does nothing at the end of an item; playerItemDidReachEnd decides by
        // m_endAction.
        m_player->setActionAtItemEnd(av::PlayerActionAtItemEnd::None);
        m_player->setMuted(m_mute);
        prepareVideoLayer();
    }
    std::weak_ptr<ZOWVideoPlayer> weak = weak_from_this();
    m_endItem = item;
    m_endToken = item->addEndObserver([weak] {
        if (auto self = weak.lock())
            self->playerItemDidReachEnd();
    });
}

// The view is asked from the data source at each call and not kept, so callers must expect null
// when either is gone.
std::shared_ptr<ZOWVideoPlayerProtocol> ZOWVideoPlayer::view() {
    auto ds = m_dataSource.lock();
    return ds ? ds->videoPlayerView() : nullptr;
}

bool ZOWVideoPlayer::isVideoViewAvailable() {
    auto ds = m_dataSource.lock();
    if (!ds) {
        foundation::logMessage("brelt debug : no video datasource");
        return false;
    }
    auto v = ds->videoPlayerView();
    // A view that is not in a hierarchy counts as unavailable, and playVideo then does not start
    // the player.
    if (!v || !v->playerHostView().superview()) {
        foundation::logMessage("brelt debug : video view need a superview");
        return false;
    }
    return true;
}

bool ZOWVideoPlayer::prepareVideoLayer() {
    if (!isVideoViewAvailable()) {
        foundation::logMessage("brelt debug : could not find a view to play video on. Don't forget to set a data source");
        return false;
    }
    auto container = view()->videoLayerContainerView();
    // A container that already has a player keeps it. The player is reused for later items, so the
    // link need not be renewed.
    if (container && !container->player())
        container->setPlayer(m_player);
    return true;
}

void ZOWVideoPlayer::playVideo() {
    // A call from another thread is repeated on the main thread, and the weak pointer lets the
    // player go in the meantime.
    if (!dispatch::isMainThread()) {
        std::weak_ptr<ZOWVideoPlayer> weak = weak_from_this();
        dispatch::asyncMain([weak] {
            if (auto self = weak.lock())
                self->playVideo();
        });
        return;
    }
    if (!m_player) {
        foundation::logMessage("brelt debug : play video but player nil.");
        return;
    }
    if (isVideoViewAvailable())
        m_player->play();
}

// Takes the same detour over the main thread as playVideo, but needs no view, so a player whose
// view has been removed can still be paused.
void ZOWVideoPlayer::pauseVideo() {
    if (!dispatch::isMainThread()) {
        std::weak_ptr<ZOWVideoPlayer> weak = weak_from_this();
        dispatch::asyncMain([weak] {
            if (auto self = weak.lock())
                self->pauseVideo();
        });
        return;
    }
    if (!m_player) {
        foundation::logMessage("brelt debug : pause video but player nil.");
        return;
    }
    m_player->pause();
}

// Unlike playVideo, this tells the delegate, and does so before playback is tried, even if no view
// is available then.
void ZOWVideoPlayer::resumePlay() {
    if (auto d = m_delegate.lock())
        d->videoPlayerDidResume(*this);
    playVideo();
}

void ZOWVideoPlayer::pause() { pauseVideo(); }

void ZOWVideoPlayer::resume() { resumePlay(); }

void ZOWVideoPlayer::setMute(bool mute) {
    // Without a player the request is dropped: m_mute keeps its value and the delegate hears
    // nothing.
    if (!m_player) {
        foundation::logMessage("brelt debug : set player mute but player nil.");
        return;
    }
    m_player->setMuted(mute);
    m_mute = mute;
    if (auto d = m_delegate.lock())
        d->videoPlayerDidMuted(*this, mute);
}

// Judged by the player's rate, so it is false after a pause even though an item is still loaded.
bool ZOWVideoPlayer::isPlaying() const { return m_player && m_player->rate() != 0; }

float ZOWVideoPlayer::availableDuration() const {
    if (!m_player || !m_player->currentItem())
        return 0;
    auto ranges = m_player->currentItem()->loadedTimeRanges();
    if (ranges.empty())
        return 0;
    // Only the first loaded range counts: with 0 to 12 s and 40 to 50 s loaded, the result is 12.
    return static_cast<float>(ranges.front().end().seconds());
}

void ZOWVideoPlayer::itemStatusChanged(const av::PlayerItemPtr& item, av::PlayerItemStatus status) {
    // An item that has been replaced may still report a status, which must not touch the current
    // video.
    if (!m_player || m_player->currentItem() != item)
        return;
    if (status == av::PlayerItemStatus::Failed) {
        removeObservationOnPlayerItem(item);
        foundation::logMessage("video player status failed");
        if (auto d = m_delegate.lock())
            d->videoPlayerDidFailedPlayVideo(*this);
    } else if (status == av::PlayerItemStatus::ReadyToPlay) {
        foundation::logMessage("video status ready to play");
        if (auto d = m_delegate.lock())
            d->videoPlayerDidStartPlayVideo(*this);
        // launchPlayerWithItem has already called play(), so the item is held here until enough is
        // buffered. The pause comes before the check below, because loadedRangesChanged does
        // nothing while the player is running.
        pauseVideo();
        for (auto& observed : m_observingItem)
            if (observed.item == item)
                loadedRangesChanged(observed);
    }
}

// Stands in for observing the item's buffer: both values are read a few times a second.
void ZOWVideoPlayer::pollObservedItems() {
    if (!m_player)
        return;
    auto current = m_player->currentItem();
    for (auto& observed : m_observingItem) {
        // Items that are not current, or not yet ready, are passed over; itemStatusChanged makes
        // the first check once an item is ready.
        if (observed.item != current || observed.item->status() != av::PlayerItemStatus::ReadyToPlay)
            continue;
        bool empty = observed.item->isPlaybackBufferEmpty();
        // Only a change is acted on, so a buffer that stays empty reports one stall and not one at
        // each tick. A buffer that fills again is just noted; playback resumes through the loaded
        // time below.
        if (empty != observed.bufferEmpty) {
            observed.bufferEmpty = empty;
            if (empty)
                bufferChanged(observed);
        }
        auto ranges = observed.item->loadedTimeRanges();
        double loaded = ranges.empty() ? 0 : ranges.front().end().seconds();
        if (loaded != observed.loadedSeconds) {
            observed.loadedSeconds = loaded;
            loadedRangesChanged(observed);
        }
        // Only one entry can be the current item, so the search ends here.
        break;
    }
}

void ZOWVideoPlayer::bufferChanged(Observed& observed) {
    if (!observed.item->isPlaybackBufferEmpty())
        return;
    // The pause brings the rate to 0, which loadedRangesChanged needs in order to resume later.
    pauseVideo();
    if (auto d = m_delegate.lock())
        d->videoPlayerDidStuck(*this);
}

void ZOWVideoPlayer::loadedRangesChanged(Observed& observed) {
    const double available = availableDuration();
    const double duration = observed.item->duration().seconds();
    const double position = m_player->currentTime().isNumeric() ? m_player->currentTime().seconds() : 0;
    // With a preload buffer of 5 s and the position at 10 s, 14 s loaded keeps waiting and 15 s
    // resumes. Near the end the sum can exceed the whole video: at 58 of 60 s it asks for 63, so a
    // fully loaded video passes by the second test. The tolerance absorbs the rounding of
    // availableDuration, which returns a float.
    const bool enough = position + m_preloadBuffer <= available || std::fabs(duration - available) < 0.001;
    if (!enough || isPlaying())
        return;
    // The start of streaming is reported once per record. Resuming after a later stall sends only
    // the resume notice, while the first start sends both.
    if (!m_record->isItemStartedStreaming) {
        m_record->isItemStartedStreaming = true;
        if (auto d = m_delegate.lock())
            d->videoPlayerDidStartStreamVideo(*this);
    }
    resumePlay();
}

void ZOWVideoPlayer::playerItemDidReachEnd() {
    foundation::logMessage("play did reach end");
    // The delegate hears of the end before the end action moves or pauses the player.
    if (auto d = m_delegate.lock())
        d->videoPlayerDidEndPlayVideo(*this);
    switch (m_endAction) {
    // Reset goes back to the start and waits there, with a second notice to the delegate. Stop
    // pauses without seeking, and Loop seeks to the start and plays on. Other values leave the
    // player as it is.
    case ZOWVideoPlayerEndActionReset:
        m_player->seekToTime(Time::zero());
        m_player->pause();
        if (auto d = m_delegate.lock())
            d->videoPlayerDidReset(*this);
        break;
    case ZOWVideoPlayerEndActionStop: m_player->pause(); break;
    case ZOWVideoPlayerEndActionLoop:
        m_player->seekToTime(Time::zero());
        m_player->play();
        break;
    default: break;
    }
}

void ZOWVideoPlayer::willEnterBackground() { pauseVideo(); }

void ZOWVideoPlayer::didResumeFromBackground() {
    // This calls playVideo rather than resumePlay, so the delegate gets no resume notice on the
    // return to the app.
    if (m_autoResume)
        playVideo();
}

// Runs for each accepted address; the two tokens are overwritten, not collected. Both callbacks
// are delivered on the main queue.
void ZOWVideoPlayer::addAppStateObservations() {
    std::weak_ptr<ZOWVideoPlayer> weak = weak_from_this();
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_activeToken = center.addObserver(kUIApplicationDidBecomeActiveNotification, nullptr, dispatch::mainQueue(), [weak](const auto&) {
        if (auto self = weak.lock())
            self->didResumeFromBackground();
    });
    m_resignToken = center.addObserver(kUIApplicationWillResignActiveNotification, nullptr, dispatch::mainQueue(), [weak](const auto&) {
        if (auto self = weak.lock())
            self->willEnterBackground();
    });
}

void ZOWVideoPlayer::removeAppStateObservations() {
    m_activeToken.reset();
    m_resignToken.reset();
}

// The player and its item stay in place, but their observers go, so neither the end of the item
// nor a filled buffer can start playback again. The app state observers go first, which keeps a
// return to the app from resuming a stopped video.
void ZOWVideoPlayer::stopVideoPlay() {
    removeAppStateObservations();
    if (m_player) {
        foundation::logMessage("pause video player");
        m_player->pause();
        if (m_endItem && m_endToken)
            m_endItem->removeObserver(m_endToken);
        m_endToken = 0;
        removeObservationOnPlayerItem(m_player->currentItem());
    } else {
        foundation::logMessage("attempt to stop a nil video player.");
    }
    // An asset still loading stops asking for bytes, so no download starts after the stop.
    if (m_loadingBytes)
        m_loadingBytes->close();
    // The loader works with the original address, not the schemed one given to the asset.
    if (m_loader)
        m_loader->stopLoadingURL(m_record->originalVideoURL);
}

// This and the next two methods are the loader's reports, passed on to the view if the data source
// still gives one.
void ZOWVideoPlayer::sourceLoaderTaskDidSuccessWithData(ZOWVideoSourceLoader&, const sys::TaskHandlePtr&, const std::string&) {
    if (auto v = view())
        v->notifyLoadingVideoSuccessed();
}

void ZOWVideoPlayer::sourceLoaderTaskDidCancel(ZOWVideoSourceLoader&, const sys::TaskHandlePtr&) {
    if (auto v = view())
        v->notifyCancelLoadingVideo();
}

void ZOWVideoPlayer::sourceLoaderTaskDidFailedWithError(ZOWVideoSourceLoader&, const sys::TaskHandlePtr&, const foundation::Error&) {
    // The failure is recorded even without a view, so a new request for the same address is not
    // refused as already playing.
    m_record->status = 1;
    if (auto v = view())
        v->notifyLoadingVideoFailed();
}
