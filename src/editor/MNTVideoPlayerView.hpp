#pragma once
// The preview player: plays an asset (the project's composition in the editor) with its video
// composition and audio mix, reports the play head about every 0.03 s, stops by itself at a
// total length, seeks frame-exactly and redraws the paused frame after the composition's look
// changed (refreshDisplay).
//
// The picture is composed on the player's workers and converted there to BGRA at the view's
// pixel size; the UI thread only draws the latest frame, letter-boxed.
#include <functional>
#include <memory>

#include "av/Player.hpp"
#include "editor/MNTBaseView.hpp"
#include "ui/Drawing.hpp"
#include "ui/Ticker.hpp"

class MNTVideoPlayerView;

class MNTVideoPlayerViewDelegate {
public:
    virtual ~MNTVideoPlayerViewDelegate() = default;
    virtual void videoPlayerChangedStatusPlaying(bool playing) = 0;
    virtual void videoPlayerPlayingAtTime(MNTVideoPlayerView& view, const foundation::Time& time) = 0;
    virtual void videoPlayerReachedEnd(MNTVideoPlayerView& view) {}
};

// The layer that draws the player's latest frame into its bounds, letter-boxed.
class MNTPlayerLayerView : public ui::View {
public:
    using ui::View::View;
    void setFrameImage(ui::Image image);
    const ui::Image& frameImage() const { return m_image; }
    // Where the picture lies in the layer's bounds (aspect kept, centred).
    ui::Rect videoRect() const;
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;

private:
    ui::Image m_image;
};

class MNTVideoPlayerView : public MNTBaseView {
public:
    using MNTBaseView::MNTBaseView;
    ~MNTVideoPlayerView() override;
    static constexpr const char* kStatusObservationContext = "AVCustomEditPlayerViewControllerStatusObservationContext";

    static std::shared_ptr<MNTVideoPlayerView> initWithAsset(av::AssetPtr asset, av::VideoCompositionPtr videoComposition,
                                                             av::AudioMixPtr audioMix, const foundation::Time& totalVideoLength);

    std::weak_ptr<MNTVideoPlayerViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<MNTVideoPlayerViewDelegate> delegate) { m_delegate = std::move(delegate); }

    const av::AssetPtr& asset() const { return m_asset; }
    void setAsset(av::AssetPtr asset);
    const av::VideoCompositionPtr& videoComposition() const { return m_videoComposition; }
    void setVideoComposition(av::VideoCompositionPtr videoComposition);
    const av::AudioMixPtr& audioMix() const { return m_audioMix; }
    void setAudioMix(av::AudioMixPtr audioMix);
    void setVolume(double volume);
    void setMuted(bool muted);
    foundation::Time totalVideoLength() const { return m_totalVideoLength; }
    void setTotalVideoLength(const foundation::Time& t) { m_totalVideoLength = t; }

    void setCurrentTime(const foundation::Time& t);
    void setCurrentTime(const foundation::Time& t, std::function<void(bool)> completionBlock);
    foundation::Time currentTime() const;
    void play();
    void playAtRate(double rate);
    void pause();
    bool isPlaying() const { return m_isPlaying; }
    void rewindWithCompletionBlock(std::function<void()> block);
    void refreshDisplay();
    void resize(const foundation::Size& size);
    void refreshPlayerLayer();
    void layoutSubviews() override;
    void setFrame(const ui::Rect& frame) override;
    foundation::Time playerItemDuration() const;
    void addTimeObserverToPlayer();
    void removeTimeObserverFromPlayer();
    void invalidate();

    const av::PlayerPtr& player() const { return m_player; }
    const av::PlayerItemPtr& playerItem() const { return m_playerItem; }
    const std::shared_ptr<MNTPlayerLayerView>& playerLayer() const { return m_playerLayer; }
    foundation::Size playerSize() const { return m_playerSize; }
    bool hasTimeObserver() const { return m_timeObserver != 0; }

private:
    void makePlayer();
    void statusChanged(av::PlayerItemStatus status);
    void report(const foundation::Time& t);
    void frameShown(const av::PixelBufferPtr& frame);
    void updateDisplayFormat();
    bool isReady() const;

    std::weak_ptr<MNTVideoPlayerViewDelegate> m_delegate;
    av::AssetPtr m_asset;
    av::VideoCompositionPtr m_videoComposition;
    av::AudioMixPtr m_audioMix;
    av::PlayerPtr m_player;
    av::PlayerItemPtr m_playerItem;
    std::shared_ptr<MNTPlayerLayerView> m_playerLayer;
    av::Player::Token m_timeObserver { 0 };
    av::Player::Token m_frameObserver { 0 };
    av::PlayerItem::Token m_statusObservation { 0 };
    std::shared_ptr<ui::DisplayLink> m_displayLink;
    foundation::Size m_playerSize;
    foundation::Time m_totalVideoLength { foundation::Time::zero() };
    bool m_isPlaying { false };
    bool m_invalidated { false };
    foundation::Size m_displayPixels;
};
