/*
 * Shows video inside a view by passing addresses and control calls to one player, which is made
 * when first needed and then kept. The view supplies the container layer: it is added at the first
 * play, follows the view's bounds on layout, and is hidden through its alpha, not removed, when
 * playback stops or loading fails.
 */
#include "media/ZOWVideoView.hpp"

ZOWVideoView::ZOWVideoView(const ui::Rect& frame) : ui::View(frame) { setClipsToBounds(true); }

ZOWVideoView::~ZOWVideoView() {
    // Reads the field itself, because videoPlayer() could create a player and ask for a shared
    // pointer to a view that is already being destroyed.
    if (m_videoPlayer)
        m_videoPlayer->stopVideoPlay();
}

void ZOWVideoView::ensurePlayer() const {
    if (m_videoPlayer)
        return;
    // The const getter may have to create the player, so the field is mutable and the cast gives
    // the non-const view that the data source and delegate pointers need.
    auto* self = const_cast<ZOWVideoView*>(this);
    m_videoPlayer = ZOWVideoPlayer::make();
    auto shared = std::static_pointer_cast<ZOWVideoView>(self->shared());
    m_videoPlayer->setDataSource(std::static_pointer_cast<ZOWVideoPlayerDataSource>(shared));
    m_videoPlayer->setDelegate(std::static_pointer_cast<ZOWVideoPlayerDelegate>(shared));
    m_videoPlayer->setEndAction(ZOWVideoPlayerEndActionReset);
}

std::shared_ptr<ZOWVideoPlayer> ZOWVideoView::videoPlayer() const {
    ensurePlayer();
    return m_videoPlayer;
}

std::shared_ptr<ZOWVideoPlayerProtocol> ZOWVideoView::videoPlayerView() {
    return std::static_pointer_cast<ZOWVideoView>(shared());
}

void ZOWVideoView::playVideoWithURL(const std::optional<std::string>& url) {
    if (!m_videoLayerContainerView) {
        m_videoLayerContainerView = ui::View::make<ZOWVideoPlayerLayerContainerView>(bounds());
        addSubview(m_videoLayerContainerView);
    }
    // The address is stored only when the player returns true, so after a refusal playingURL()
    // still gives the previous one.
    if (videoPlayer()->playVideoWithURL(url))
        m_playingURL = url;
}

void ZOWVideoView::hideVideoLayer() {
    if (!m_videoLayerContainerView)
        return;
    // Animations go first, since a running fade could otherwise keep the layer visible after its
    // alpha is set.
    m_videoLayerContainerView->removeAllAnimations();
    m_videoLayerContainerView->setAlpha(0);
}

void ZOWVideoView::stopVideoPlay() {
    hideVideoLayer();
    videoPlayer()->stopVideoPlay();
}

void ZOWVideoView::pause() { videoPlayer()->pause(); }
void ZOWVideoView::resume() { videoPlayer()->resume(); }
void ZOWVideoView::mute() { videoPlayer()->setMute(true); }
void ZOWVideoView::unmute() { videoPlayer()->setMute(false); }
void ZOWVideoView::notifyLoadingVideoFailed() { hideVideoLayer(); }

void ZOWVideoView::layoutSubviews() {
    ui::View::layoutSubviews();
    if (m_videoLayerContainerView)
        m_videoLayerContainerView->setFrame(bounds());
}
