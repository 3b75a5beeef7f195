#pragma once
// Plays a remote video in a view while downloading it once. A first play opens the address
// under the custom scheme so the demuxer reads through the source loader, which downloads the
// file and hands the whole of it to the preview cache; later plays open the cached file. A
// streamed item starts and resumes only with preloadBufferSecondsWhenStucked loaded ahead of
// the play position (or the whole item), and pauses when its reader runs dry.
//
// Main thread only. Readiness of a streamed asset is checked on the main thread by the
// identity of the current record's schemed address, so an older load of the same address is
// stale. The app's resign-active and become-active notifications pause and resume it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "av/Player.hpp"
#include "editor/MNTVideoPlayerView.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/NotificationCenter.hpp"
#include "media/ZOWVideoPlayerRecords.hpp"
#include "media/ZOWVideoSourceLoader.hpp"
#include "ui/View.hpp"

inline constexpr const char* kUIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kUIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

class ZOWVideoPlayer;

enum ZOWVideoPlayerEndAction : unsigned {
    ZOWVideoPlayerEndActionReset = 0,
    ZOWVideoPlayerEndActionStop = 1,
    ZOWVideoPlayerEndActionLoop = 2,
};

// The view whose picture is the player's: it draws the latest frame, aspect kept.
class ZOWVideoPlayerLayerContainerView : public MNTPlayerLayerView {
public:
    using MNTPlayerLayerView::MNTPlayerLayerView;
    ~ZOWVideoPlayerLayerContainerView() override;
    const av::PlayerPtr& player() const { return m_player; }
    void setPlayer(av::PlayerPtr player);
    void setFrame(const ui::Rect& frame) override;

private:
    void updateDisplayFormat();
    av::PlayerPtr m_player;
    av::Player::Token m_frameObserver { 0 };
};

// Adopted by the view a player plays on.
class ZOWVideoPlayerProtocol {
public:
    virtual ~ZOWVideoPlayerProtocol() = default;
    virtual ui::View& playerHostView() = 0;
    virtual std::shared_ptr<ZOWVideoPlayer> videoPlayer() const = 0;
    virtual void setVideoPlayer(std::shared_ptr<ZOWVideoPlayer> player) = 0;
    virtual std::shared_ptr<ZOWVideoPlayerLayerContainerView> videoLayerContainerView() const = 0;
    virtual void setVideoLayerContainerView(std::shared_ptr<ZOWVideoPlayerLayerContainerView> view) = 0;
    virtual void notifyLoadingVideoSuccessed() {}
    virtual void notifyLoadingVideoFailed() {}
    virtual void notifyCancelLoadingVideo() {}
};

class ZOWVideoPlayerDataSource {
public:
    virtual ~ZOWVideoPlayerDataSource() = default;
    virtual std::shared_ptr<ZOWVideoPlayerProtocol> videoPlayerView() = 0;
};

class ZOWVideoPlayerDelegate {
public:
    virtual ~ZOWVideoPlayerDelegate() = default;
    virtual void videoPlayerDidStartPlayVideo(ZOWVideoPlayer&) {}
    virtual void videoPlayerDidStartStreamVideo(ZOWVideoPlayer&) {}
    virtual void videoPlayerDidEndPlayVideo(ZOWVideoPlayer&) {}
    virtual void videoPlayerDidStuck(ZOWVideoPlayer&) {}
    virtual void videoPlayerDidResume(ZOWVideoPlayer&) {}
    virtual void videoPlayerDidReset(ZOWVideoPlayer&) {}
    virtual void videoPlayerDidFailedPlayVideo(ZOWVideoPlayer&) {}
    virtual void videoPlayerDidMuted(ZOWVideoPlayer&, bool muted) {}
};

class ZOWVideoPlayer : public ZOWVideoSourceLoaderDelegate, public std::enable_shared_from_this<ZOWVideoPlayer> {
public:
    // What a player is made with; tests give their own cache, client and a silent output.
    struct Environment {
        ZOWVideoCachePtr cache;                 // none: the shared preview cache
        ZOWVideoSourceLoader::Options loader;   // its cache defaults to the player's
        av::AudioOutputPtr audioOutput;         // none: silent when headless, else the device
    };
    static std::shared_ptr<ZOWVideoPlayer> make();
    static std::shared_ptr<ZOWVideoPlayer> make(Environment environment);
    // The environment make() uses (none restores the standard one).
    static void setDefaultEnvironmentForTesting(std::optional<Environment> environment);
    ~ZOWVideoPlayer() override;

    void setDataSource(std::weak_ptr<ZOWVideoPlayerDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    void setDelegate(std::weak_ptr<ZOWVideoPlayerDelegate> delegate) { m_delegate = std::move(delegate); }
    bool mute() const { return m_mute; }
    unsigned endAction() const { return m_endAction; }
    void setEndAction(unsigned action) { m_endAction = action; }
    double preloadBufferSecondsWhenStucked() const { return m_preloadBuffer; }
    void setPreloadBufferSecondsWhenStucked(double seconds) { m_preloadBuffer = seconds; }
    bool autoResumeFromBackground() const { return m_autoResume; }
    void setAutoResumeFromBackground(bool v) { m_autoResume = v; }
    std::string videoCachedDirectory();
    const av::PlayerPtr& videoPlayer() const { return m_player; }
    const ZOWVideoPlayerItemObjectPtr& playerItemObject() const { return m_record; }
    const ZOWVideoSourceLoaderPtr& videoLoader() const { return m_loader; }
    const ZOWVideoCachePtr& videoCache() const { return m_environment.cache; }

    bool playVideoWithURL(const std::optional<std::string>& url);
    void stopVideoPlay();
    void pause();
    void resume();
    void setMute(bool mute);
    bool isPlaying() const;
    // The end of the current item's first loaded range, in seconds; 0 when nothing is loaded.
    float availableDuration() const;

    void sourceLoaderTaskDidSuccessWithData(ZOWVideoSourceLoader& loader, const sys::TaskHandlePtr& task, const std::string& data) override;
    void sourceLoaderTaskDidCancel(ZOWVideoSourceLoader& loader, const sys::TaskHandlePtr& task) override;
    void sourceLoaderTaskDidFailedWithError(ZOWVideoSourceLoader& loader, const sys::TaskHandlePtr& task, const foundation::Error& error) override;

private:
    explicit ZOWVideoPlayer(Environment environment);
    struct Observed {
        av::PlayerItemPtr item;
        av::PlayerItem::Token statusToken { 0 };
        bool bufferEmpty { false };
        double loadedSeconds { -1 };
    };

    void configurePlayerItem();
    void initVideoLoader();
    void assetLoaded(const av::URLAssetPtr& asset, const std::shared_ptr<const std::string>& schemedURL);
    void observePlayerItem(const av::PlayerItemPtr& item);
    void removeObservationOnPlayerItem(const av::PlayerItemPtr& item);
    void launchPlayerWithItem(const av::PlayerItemPtr& item);
    void configurePlayerWithItem(const av::PlayerItemPtr& item);
    bool prepareVideoLayer();
    bool isVideoViewAvailable();
    void playVideo();
    void pauseVideo();
    void resumePlay();
    void playerItemDidReachEnd();
    void willEnterBackground();
    void didResumeFromBackground();
    void addAppStateObservations();
    void removeAppStateObservations();
    void itemStatusChanged(const av::PlayerItemPtr& item, av::PlayerItemStatus status);
    void pollObservedItems();
    void bufferChanged(Observed& observed);
    void loadedRangesChanged(Observed& observed);
    std::shared_ptr<ZOWVideoPlayerProtocol> view();
    void closeBytesOf(const av::PlayerItemPtr& item);

    Environment m_environment;
    std::weak_ptr<ZOWVideoPlayerDataSource> m_dataSource;
    std::weak_ptr<ZOWVideoPlayerDelegate> m_delegate;
    bool m_mute { false };
    unsigned m_endAction { ZOWVideoPlayerEndActionReset };
    double m_preloadBuffer { 2.0 };
    bool m_autoResume { true };
    std::string m_videoCachedDirectory;
    av::PlayerPtr m_player;
    ZOWVideoPlayerItemObjectPtr m_record;
    ZOWVideoSourceLoaderPtr m_loader;
    // The bytes of the streamed asset of the current record while it loads.
    std::shared_ptr<ZOWStreamedBytes> m_loadingBytes;
    std::vector<Observed> m_observingItem;
    av::PlayerItem::Token m_endToken { 0 };
    av::PlayerItemPtr m_endItem;
    foundation::NotificationObserverToken m_resignToken;
    foundation::NotificationObserverToken m_activeToken;
    std::shared_ptr<foundation::dispatch::Timer> m_pollTimer;
};

using ZOWVideoPlayerPtr = std::shared_ptr<ZOWVideoPlayer>;
