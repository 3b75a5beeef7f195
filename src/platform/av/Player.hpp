#pragma once
// The real-time player: plays one item (an asset with its video composition and audio mix)
// against a clock, composing video on workers ahead of the play head and pulling audio through
// the item's mix into an audio output.
//
// Video: a decoding thread per item reads source frames in order (CompositionFrameSource) and
// hands them to the item's compositor on worker threads, several requests in flight, into a
// bounded queue of composed frames. Each presentation step (tick) takes the frame due at the
// current time; late frames are dropped and counted. A seek bumps a generation, cancels and
// flushes; a burst of seeks coalesces (the latest wins); a seek to a time whose source frames
// were read lately composes again from them without decoding.
//
// Time: while sound really plays, what the device has played; otherwise the player's clock
// (the system's steady clock, or one the owner injects). With an injected clock the owner
// drives the presentation steps and each step waits for the frame due, so results do not depend
// on the machine's speed.
//
// Threads: every call, observer and completion is on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/Clock.hpp"
#include "av/AudioMix.hpp"
#include "av/AudioOutput.hpp"
#include "av/PixelBuffer.hpp"
#include "av/VideoComposition.hpp"

namespace av {

// Seconds since an arbitrary fixed start; read from any thread.
// The player runs on the one clock; these are its names for it.
using PlayerClock = foundation::Clock;
using SystemPlayerClock = foundation::SystemClock;
using ManualPlayerClock = foundation::ManualClock;

enum class PlayerItemStatus { Unknown, ReadyToPlay, Failed };

class Player;

class PlayerItem : public std::enable_shared_from_this<PlayerItem> {
public:
    static std::shared_ptr<PlayerItem> make(AssetPtr asset);
    ~PlayerItem();

    const AssetPtr& asset() const { return m_asset; }
    PlayerItemStatus status() const { return m_status; }
    std::optional<Error> error() const { return m_error; }
    // The asset's duration once ready; indefinite before.
    Time duration() const;
    // What can be demuxed without waiting, from the start: the whole item for a file, the
    // bytes received so far for a streamed asset. Empty until ready.
    std::vector<TimeRange> loadedTimeRanges() const;
    // A streamed item whose reader ran out of bytes before the end (playback stalls there).
    bool isPlaybackBufferEmpty() const;

    // Replaceable while playing: the player composes the shown time again with the new one.
    VideoCompositionPtr videoComposition() const { return m_videoComposition; }
    void setVideoComposition(VideoCompositionPtr composition);
    AudioMixPtr audioMix() const { return m_audioMix; }
    void setAudioMix(AudioMixPtr mix);

    using Token = int64_t;
    // The current status is posted at once (on the main queue), then each change.
    Token addStatusObserver(std::function<void(PlayerItemStatus)> observer);
    // Posted when playback reaches the end of the item.
    Token addEndObserver(std::function<void()> observer);
    void removeObserver(Token token);

private:
    friend struct PlayerItemAccess;
    explicit PlayerItem(AssetPtr asset) : m_asset(std::move(asset)) {}
    void setStatus(PlayerItemStatus status, std::optional<Error> error, Time duration);
    void postEnd();

    AssetPtr m_asset;
    PlayerItemStatus m_status { PlayerItemStatus::Unknown };
    std::optional<Error> m_error;
    Time m_duration { Time::indefinite() };
    VideoCompositionPtr m_videoComposition;
    AudioMixPtr m_audioMix;
    Token m_nextToken { 1 };
    std::vector<std::pair<Token, std::function<void(PlayerItemStatus)>>> m_statusObservers;
    std::vector<std::pair<Token, std::function<void()>>> m_endObservers;
    std::function<void()> m_changed;  // set by the player that plays the item
};

using PlayerItemPtr = std::shared_ptr<PlayerItem>;

enum class PlayerActionAtItemEnd { Pause, None };

class Player : public std::enable_shared_from_this<Player> {
public:
    struct Options {
        // Null: the system clock.
        std::shared_ptr<PlayerClock> clock;
        // Null: the process's output (AudioOutput::shared()).
        AudioOutputPtr audioOutput;
        // Presentation steps wait for the frame due (set by default with an injected clock).
        std::optional<bool> waitsForFrames;
        // Composed frames kept ahead of the play head.
        int queuedFrames { 8 };
        // Render size for items without a video composition (0: the source's size).
        Size renderSize;
        // When set, composed frames are converted on the worker to this format, fitted inside
        // displaySize with the aspect kept (the picture shown by a view).
        PixelFormat displayFormat { PixelFormat::None };
        Size displaySize;
    };
    static std::shared_ptr<Player> make(PlayerItemPtr item = nullptr);
    static std::shared_ptr<Player> make(PlayerItemPtr item, Options options);
    ~Player();

    PlayerItemPtr currentItem() const;
    // The old item's frame stays shown until the new item's first frame is composed.
    void replaceCurrentItem(PlayerItemPtr item);

    void play() { setRate(1); }
    void pause() { setRate(0); }
    // 0 pauses; negative or non-finite rates are refused (false).
    bool setRate(double rate);
    double rate() const;
    // A gain from 0 to 7 (previews go up to seven times louder; clipped at the output).
    void setVolume(float volume);
    float volume() const;
    void setMuted(bool muted);
    bool isMuted() const;
    PlayerActionAtItemEnd actionAtItemEnd() const;
    void setActionAtItemEnd(PlayerActionAtItemEnd action);

    // The play head; invalid without a ready item.
    Time currentTime() const;
    // Seeks within [t - before, t + after]; the completion gets true when the frame there is
    // shown, false when a newer seek (or a new item) interrupted it. Nothing happens before the
    // item is ready (the completion never runs).
    void seekToTime(const Time& t, const Time& toleranceBefore, const Time& toleranceAfter, std::function<void(bool)> completion = nullptr);
    void seekToTime(const Time& t) { seekToTime(t, Time::zero(), Time::zero()); }

    using Token = int64_t;
    // Each interval of play time, and once after each seek and rate change.
    Token addPeriodicTimeObserver(const Time& interval, std::function<void(Time)> observer);
    // When playing passes one of the times.
    Token addBoundaryTimeObserver(std::vector<Time> times, std::function<void()> observer);
    // Each newly shown frame.
    Token addFrameObserver(std::function<void(const PixelBufferPtr&, Time)> observer);
    void removeTimeObserver(Token token);

    // The frame shown (composed, or converted to the display format), and its time.
    PixelBufferPtr currentFrame() const;
    Time currentFrameTime() const;
    // Changes the display conversion (a view was resized); the shown time is composed again.
    void setDisplayFormat(PixelFormat format, Size size);

    // One presentation step; the player schedules its own steps unless a clock was injected.
    void tick();

    struct Stats {
        int64_t framesPresented { 0 };
        int64_t framesDropped { 0 };
        int64_t framesComposed { 0 };
        int64_t sourceReads { 0 };  // source frame sets read from the decoders
    };
    Stats stats() const;

    // Stops for good: no compositor request starts and no observer fires after it; the workers
    // are joined.
    void invalidate();
    bool isValid() const;

    struct Impl;

private:
    Player() = default;
    std::shared_ptr<Impl> m_impl;
};

using PlayerPtr = std::shared_ptr<Player>;

}  // namespace av
