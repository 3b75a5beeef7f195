#pragma once
// A view that plays an address through its own streaming preview player (end action reset).
// It is the player's data source and delegate and answers none of the delegate's messages.
// Make it with make<...>(frame) so the player can reach it.
#include <memory>
#include <optional>
#include <string>

#include "media/ZOWVideoPlayer.hpp"
#include "ui/View.hpp"

class ZOWVideoView : public ui::View,
                     public ZOWVideoPlayerProtocol,
                     public ZOWVideoPlayerDataSource,
                     public ZOWVideoPlayerDelegate {
public:
    explicit ZOWVideoView(const ui::Rect& frame = {});
    ~ZOWVideoView() override;

    ui::View& playerHostView() override { return *this; }
    std::shared_ptr<ZOWVideoPlayer> videoPlayer() const override;
    void setVideoPlayer(std::shared_ptr<ZOWVideoPlayer> player) override { m_videoPlayer = std::move(player); }
    std::shared_ptr<ZOWVideoPlayerLayerContainerView> videoLayerContainerView() const override { return m_videoLayerContainerView; }
    void setVideoLayerContainerView(std::shared_ptr<ZOWVideoPlayerLayerContainerView> view) override { m_videoLayerContainerView = std::move(view); }
    std::shared_ptr<ZOWVideoPlayerProtocol> videoPlayerView() override;
    const std::optional<std::string>& playingURL() const { return m_playingURL; }

    void playVideoWithURL(const std::optional<std::string>& url);
    void stopVideoPlay();
    void pause();
    void resume();
    void mute();
    void unmute();
    void notifyLoadingVideoFailed() override;
    void layoutSubviews() override;

protected:
    void setup() override { ensurePlayer(); }

private:
    void hideVideoLayer();
    // Made on first use, once the view is owned by a shared pointer.
    void ensurePlayer() const;
    mutable std::shared_ptr<ZOWVideoPlayer> m_videoPlayer;
    std::shared_ptr<ZOWVideoPlayerLayerContainerView> m_videoLayerContainerView;
    std::optional<std::string> m_playingURL;
};

// The full-screen preview's view: nothing of its own.
class CommonVideoView : public ZOWVideoView {
public:
    using ZOWVideoView::ZOWVideoView;
};
