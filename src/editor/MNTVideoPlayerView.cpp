/*
 * Plays an asset with its video composition and audio mix, and shows the frames in a layer of its
 * own. setAsset wraps the asset in a player item. Once that item is ready, a periodic observer
 * starts to call report, which tells the delegate the time and stops at the end. Frames take a
 * separate path, from the player's frame observer through frameShown into the layer. The callbacks
 * hold the view weakly, and setAsset and invalidate remove the observers before they let go of the
 * item.
 */
#include "editor/MNTVideoPlayerView.hpp"

#include "av/AudioSession.hpp"

#include <cairo.h>

#include <cmath>

#include "draw/Path.hpp"
#include "draw/Screen.hpp"
#include "ui/Application.hpp"
#include "ui/Clock.hpp"

using foundation::Time;

namespace {

// The interface clock as the player's clock: headless, time moves only when the app advances.
class InterfaceClock : public av::PlayerClock {
public:
    double now() const override { return ui::now(); }
    double wallTime() const override { return foundation::currentClock().wallTime(); }
    bool sleep(double seconds, const foundation::Cancellation* cancellation) override {
        return foundation::currentClock().sleep(seconds, cancellation);
    }
};

// A BGRA frame shown without a copy: the cairo surface keeps the buffer alive.
ui::Image imageForFrame(const av::PixelBufferPtr& frame, double scale) {
    // Only BGRA frames fit the cairo surface made below. Any other format, or no frame, gives no
    // image, and the layer then draws nothing.
    if (!frame || frame->format() != av::PixelFormat::BGRA32)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(frame->plane(0), CAIRO_FORMAT_ARGB32, frame->width(), frame->height(),
                                                                   int(frame->stride(0)));
    // Cairo hands back a surface object even when it fails, so that object has to be destroyed
    // too.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Cairo tells user data apart by the address of the key, so the key must be static. The heap
    // copy of the shared pointer holds the pixel memory until the surface is destroyed, when the
    // callback deletes it.
    static cairo_user_data_key_t key;
    auto* hold = new av::PixelBufferPtr(frame);
    cairo_surface_set_user_data(surface, &key, hold, [](void* p) { delete static_cast<av::PixelBufferPtr*>(p); });
    return draw::Image::adoptSurface(surface, scale);
}

}  // namespace

// ---- Player layer ----

void MNTPlayerLayerView::setFrameImage(ui::Image image) {
    // A new frame of the same picture changes only this layer's pixels.
    bool sameSize = m_image && image && m_image->pixelWidth() == image->pixelWidth() && m_image->pixelHeight() == image->pixelHeight();
    // The sizes have to be compared before this move, which replaces the old image.
    m_image = std::move(image);
    if (sameSize)
        setNeedsContentDisplay();
    else
        setNeedsDisplay();
}

// Fits the picture inside the bounds without stretching it and centres it. A frame of 1920 by 1080
// in bounds of 300 by 300 gets k = 0.15625, so it is 300 by 168.75 with 65.625 free above and
// below. Without a usable picture the full bounds are returned.
ui::Rect MNTPlayerLayerView::videoRect() const {
    ui::Rect b = bounds();
    if (!m_image || m_image->pixelWidth() <= 0 || m_image->pixelHeight() <= 0)
        return b;
    double k = std::min(b.size.width / m_image->pixelWidth(), b.size.height / m_image->pixelHeight());
    double w = m_image->pixelWidth() * k, h = m_image->pixelHeight() * k;
    return ui::Rect::make(b.origin.x + (b.size.width - w) / 2, b.origin.y + (b.size.height - h) / 2, w, h);
}

void MNTPlayerLayerView::draw(ui::Canvas& canvas, const ui::Rect&) {
    if (!m_image)
        return;
    // Save and restore keep the rounded clip from affecting what is drawn on the same canvas
    // afterwards.
    canvas.save();
    canvas.clipToPath(draw::Path::roundedRect(bounds(), cornerRadius()));
    canvas.drawImage(*m_image, videoRect());
    canvas.restore();
}

// ---- Player view ----

std::shared_ptr<MNTVideoPlayerView> MNTVideoPlayerView::initWithAsset(av::AssetPtr asset, av::VideoCompositionPtr videoComposition,
                                                                      av::AudioMixPtr audioMix, const Time& totalVideoLength) {
    // A preview plays: the session is for playback (a recorder remembers it and puts it back).
    av::AudioSession::shared().setCategory(av::AudioSessionCategory::Playback);
    auto view = ui::View::make<MNTVideoPlayerView>();
    // The composition and the mix have to be stored before setAsset, which hands them to the new
    // item.
    view->m_videoComposition = std::move(videoComposition);
    view->m_audioMix = std::move(audioMix);
    if (asset)
        view->setAsset(std::move(asset));
    view->m_totalVideoLength = totalVideoLength;
    view->refreshPlayerLayer();
    // The shared audio session's category has no desktop counterpart.
    return view;
}

// The display link and the player are stopped by hand, since something else may still hold either
// of them.
MNTVideoPlayerView::~MNTVideoPlayerView() {
    if (m_displayLink)
        m_displayLink->invalidate();
    if (m_player)
        m_player->invalidate();
}

// Needs a view already owned by a shared pointer, because the callbacks take a weak one from
// shared_from_this. A strong capture would form a cycle, as the view owns the player and the
// display link.
void MNTVideoPlayerView::makePlayer() {
    av::Player::Options o;
    if (ui::Application::shared().isHeadless()) {
        // Headless: the interface's manual clock drives the player and sound goes nowhere.
        o.clock = std::make_shared<InterfaceClock>();
        o.audioOutput = av::makeNullAudioOutput();
    }
    o.displayFormat = av::PixelFormat::BGRA32;
    m_player = av::Player::make(nullptr, o);
    // Forgets the pixel size given to an earlier player. Otherwise updateDisplayFormat below could
    // find the size unchanged and never pass it to the new one.
    m_displayPixels = {};
    std::weak_ptr<MNTVideoPlayerView> weak = std::static_pointer_cast<MNTVideoPlayerView>(shared_from_this());
    m_frameObserver = m_player->addFrameObserver([weak](const av::PixelBufferPtr& frame, Time) {
        if (auto self = weak.lock())
            self->frameShown(frame);
    });
    // A clock is set only in the headless case, where the player moves on only when the display
    // link ticks it.
    if (o.clock) {
        m_displayLink = ui::DisplayLink::make([weak](ui::DisplayLink&) {
            if (auto self = weak.lock(); self && self->m_player)
                self->m_player->tick();
        });
        m_displayLink->setPaused(false);
    }
    updateDisplayFormat();
}

void MNTVideoPlayerView::setAsset(av::AssetPtr asset) {
    m_asset = std::move(asset);
    if (m_playerItem && m_statusObservation)
        m_playerItem->removeObserver(m_statusObservation);
    m_statusObservation = 0;
    // The time observer belongs to the player, which outlives the item. It must go now, because
    // addTimeObserverToPlayer does nothing while one is registered, and the next item would get
    // none of its own.
    removeTimeObserverFromPlayer();
    if (!m_asset) {
        m_playerItem.reset();
        if (m_player)
            m_player->replaceCurrentItem(nullptr);
        return;
    }
    m_playerItem = av::PlayerItem::make(m_asset);
    m_playerItem->setVideoComposition(m_videoComposition);
    m_playerItem->setAudioMix(m_audioMix);
    std::weak_ptr<MNTVideoPlayerView> weak = std::static_pointer_cast<MNTVideoPlayerView>(shared_from_this());
    std::weak_ptr<av::PlayerItem> weakItem = m_playerItem;
    // The observer is added before the item goes to the player, so the change to ready is not
    // missed. The item is compared because a late message from a replaced item must not count for
    // the new one.
    m_statusObservation = m_playerItem->addStatusObserver([weak, weakItem](av::PlayerItemStatus status) {
        auto self = weak.lock();
        if (self && self->m_playerItem == weakItem.lock())
            self->statusChanged(status);
    });
    // An invalidated player is dropped here so that the next test makes a new one.
    if (m_player && !m_player->isValid())
        m_player.reset();
    if (!m_player)
        makePlayer();
    m_player->replaceCurrentItem(m_playerItem);
}

void MNTVideoPlayerView::setVideoComposition(av::VideoCompositionPtr videoComposition) {
    m_videoComposition = std::move(videoComposition);
    // A null composition is stored but not passed to the current item, which keeps the one it has.
    // The mix below follows the same rule.
    if (m_videoComposition && m_playerItem)
        m_playerItem->setVideoComposition(m_videoComposition);
}

void MNTVideoPlayerView::setAudioMix(av::AudioMixPtr audioMix) {
    m_audioMix = std::move(audioMix);
    if (m_audioMix && m_playerItem)
        m_playerItem->setAudioMix(m_audioMix);
}

void MNTVideoPlayerView::setVolume(double volume) {
    // The volume is not stored in the view, so a call before there is a player has no effect. The
    // same goes for muting.
    if (m_player)
        m_player->setVolume(float(volume));
}

void MNTVideoPlayerView::setMuted(bool muted) {
    if (m_player)
        m_player->setMuted(muted);
}

bool MNTVideoPlayerView::isReady() const { return m_player && m_playerItem && m_playerItem->status() == av::PlayerItemStatus::ReadyToPlay; }

void MNTVideoPlayerView::statusChanged(av::PlayerItemStatus status) {
    if (status == av::PlayerItemStatus::ReadyToPlay)
        addTimeObserverToPlayer();
}

void MNTVideoPlayerView::setCurrentTime(const Time& t) { setCurrentTime(t, [](bool) {}); }

// Seeks exactly, with no tolerance on either side. The block runs only for a seek that finished:
// when the view is not ready, or the seek is cut short, it is not called at all, so a caller must
// not wait for it.
void MNTVideoPlayerView::setCurrentTime(const Time& t, std::function<void(bool)> completionBlock) {
    if (!isReady())
        return;
    m_player->seekToTime(t, Time::zero(), Time::zero(), [completionBlock = std::move(completionBlock)](bool finished) {
        if (finished && completionBlock)
            completionBlock(true);
    });
    // The play state as it really is: a seek changes neither the player's nor isPlaying.
    if (auto d = m_delegate.lock())
        d->videoPlayerChangedStatusPlaying(m_isPlaying);
}

Time MNTVideoPlayerView::currentTime() const {
    if (!m_player)
        return Time::zero();
    Time t = m_player->currentTime();
    // Callers get a time they can calculate with: an invalid, infinite or negative time is
    // reported as zero.
    if (!t.isNumeric() || compare(t, Time::zero()) < 0)
        return Time::zero();
    return t;
}

void MNTVideoPlayerView::play() {
    if (m_player)
        m_player->play();
    // The flag is set before the delegate is called, so isPlaying agrees with the message. It is
    // set even when there is no player.
    m_isPlaying = true;
    if (auto d = m_delegate.lock())
        d->videoPlayerChangedStatusPlaying(true);
}

void MNTVideoPlayerView::playAtRate(double rate) {
    if (m_player)
        m_player->setRate(rate);
    m_isPlaying = true;
    if (auto d = m_delegate.lock())
        d->videoPlayerChangedStatusPlaying(true);
}

void MNTVideoPlayerView::pause() {
    if (m_player)
        m_player->pause();
    m_isPlaying = false;
    if (auto d = m_delegate.lock())
        d->videoPlayerChangedStatusPlaying(false);
}

void MNTVideoPlayerView::rewindWithCompletionBlock(std::function<void()> block) {
    if (!m_player)
        return;
    // Unlike setCurrentTime, this runs the block even when the seek did not finish. Without a
    // player it is not run.
    m_player->seekToTime(Time::zero(), Time::zero(), Time::zero(), [block = std::move(block)](bool) {
        if (block)
            block();
    });
}

// Makes the player show the present frame again by seeking 1 ms away and then back. At 2 s in a
// video of 10 s it goes to 2.001 s and returns to 2 s. At 10 s a step forward would pass the end,
// so it goes back to 9.999 s, or to an earlier time if that suits the player better.
void MNTVideoPlayerView::refreshDisplay() {
    if (!m_player)
        return;
    const Time c = currentTime();
    const Time d = Time::make(1, 1000);
    std::weak_ptr<av::Player> weakPlayer = m_player;
    auto back = [weakPlayer, c](bool) {
        if (auto p = weakPlayer.lock())
            p->seekToTime(c, Time::zero(), Time::zero());
    };
    if (compare(c + d, m_totalVideoLength) <= 0)
        m_player->seekToTime(c + d, Time::zero(), Time::zero(), back);
    else
        m_player->seekToTime(c - d, Time::positiveInfinity(), Time::zero(), back);
}

void MNTVideoPlayerView::resize(const foundation::Size& size) {
    m_playerSize = size;
    refreshPlayerLayer();
}

void MNTVideoPlayerView::refreshPlayerLayer() {
    // The new layer takes over the last frame, so the picture does not go blank until the player
    // delivers another one.
    ui::Image last = m_playerLayer ? m_playerLayer->frameImage() : nullptr;
    if (m_playerLayer)
        m_playerLayer->removeFromSuperview();
    m_playerLayer = ui::View::make<MNTPlayerLayerView>(ui::Rect::make(0, 0, bounds().size.width, bounds().size.height));
    m_playerLayer->setCornerRadius(10);
    m_playerLayer->setBackgroundColor(ui::rgba(0, 0, 0, 0));
    m_playerLayer->setUserInteractionEnabled(false);
    m_playerLayer->setFrameImage(last);
    addSubview(m_playerLayer);
    updateDisplayFormat();
}

void MNTVideoPlayerView::layoutSubviews() {
    MNTBaseView::layoutSubviews();
    if (m_playerLayer && m_playerLayer->frame() != bounds()) {
        m_playerLayer->setFrame(bounds());
        updateDisplayFormat();
    }
}

void MNTVideoPlayerView::setFrame(const ui::Rect& frame) {
    // The layer follows at once here, without waiting for a layout pass. layoutSubviews covers
    // bounds that change in other ways.
    MNTBaseView::setFrame(frame);
    if (m_playerLayer && m_playerLayer->frame() != bounds())
        m_playerLayer->setFrame(bounds());
    updateDisplayFormat();
}

void MNTVideoPlayerView::updateDisplayFormat() {
    if (!m_player)
        return;
    double scale = draw::mainScreenScale();
    // The player is asked for frames in screen pixels, rounded up. Bounds of 320.5 by 180 at scale
    // 2 give 641 by 360. A view with no size yet asks for 2 by 2, and an unchanged size is not
    // sent again.
    foundation::Size px { std::ceil(bounds().size.width * scale), std::ceil(bounds().size.height * scale) };
    if (px.width < 2 || px.height < 2)
        px = { 2, 2 };
    if (px == m_displayPixels)
        return;
    m_displayPixels = px;
    m_player->setDisplayFormat(av::PixelFormat::BGRA32, px);
}

Time MNTVideoPlayerView::playerItemDuration() const {
    if (m_playerItem && m_playerItem->status() == av::PlayerItemStatus::ReadyToPlay)
        return m_playerItem->duration();
    return Time::invalid();
}

void MNTVideoPlayerView::addTimeObserverToPlayer() {
    if (m_timeObserver || !m_player || !isReady())
        return;
    // An item of unknown or endless length gets no observer, so neither times nor the end are
    // reported for it.
    if (!std::isfinite(m_playerItem->duration().seconds()))
        return;
    std::weak_ptr<MNTVideoPlayerView> weak = std::static_pointer_cast<MNTVideoPlayerView>(shared_from_this());
    // The interval is 30000000 / 1000000000 s, that is 0.03 s, or about 33 reports a second of
    // playback.
    m_timeObserver = m_player->addPeriodicTimeObserver(Time::make(30000000, 1000000000), [weak](Time t) {
        if (auto self = weak.lock())
            self->report(t);
    });
}

void MNTVideoPlayerView::removeTimeObserverFromPlayer() {
    if (m_timeObserver && m_player)
        m_player->removeTimeObserver(m_timeObserver);
    m_timeObserver = 0;
}

void MNTVideoPlayerView::report(const Time& t) {
    // The delegate may let go of the view during a callback, so this pointer keeps it alive until
    // the method returns.
    auto keep = shared_from_this();
    if (auto d = m_delegate.lock())
        d->videoPlayerPlayingAtTime(*this, t);
    // The flag is read after the delegate's call, so a delegate that has just paused gets no end
    // message. Otherwise pause runs first, and the delegate hears that playing stopped before it
    // hears that the end was reached.
    if (m_isPlaying && compare(t, m_totalVideoLength) >= 0) {
        pause();
        if (auto d = m_delegate.lock())
            d->videoPlayerReachedEnd(*this);
    }
}

void MNTVideoPlayerView::frameShown(const av::PixelBufferPtr& frame) {
    if (m_playerLayer)
        m_playerLayer->setFrameImage(imageForFrame(frame, draw::mainScreenScale()));
}

// Takes the view apart for good in a fixed order: playback stops and the item is detached, then
// the observers are removed while the item and the player still exist, and only then are the item
// released and the player invalidated. The player pointer stays set, which is why setAsset checks
// isValid.
void MNTVideoPlayerView::invalidate() {
    m_audioMix.reset();
    m_videoComposition.reset();
    m_asset.reset();
    if (m_player) {
        m_player->pause();
        m_player->replaceCurrentItem(nullptr);
    }
    if (m_playerItem && m_statusObservation)
        m_playerItem->removeObserver(m_statusObservation);
    m_statusObservation = 0;
    removeTimeObserverFromPlayer();
    if (m_playerLayer) {
        m_playerLayer->removeFromSuperview();
        m_playerLayer.reset();
    }
    m_playerItem.reset();
    if (m_player)
        m_player->invalidate();
    if (m_displayLink)
        m_displayLink->invalidate();
    m_invalidated = true;
}
