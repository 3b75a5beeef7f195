/*
 * Plays an item by composing frames ahead of the play head and presenting the one that is due at
 * each tick. The player's state belongs to the main thread; each item gets a pipeline whose own
 * thread reads source frames and hands them to a worker queue for composing. Finished frames come
 * back into a time-sorted queue guarded by the pipeline's mutex, and prepared or seek results are
 * posted to main. Each seek takes a new generation number, and work with an older number is
 * discarded when it arrives. Time comes from the sound output when it is running, otherwise from
 * the clock.
 */
#include "av/Player.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <set>
#include <thread>

#include "av/FrameSource.hpp"
#include "av/PlayerAudio.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Log.hpp"

namespace av {

namespace dispatch = foundation::dispatch;
using foundation::compare;

// ---- Items ----

std::shared_ptr<PlayerItem> PlayerItem::make(AssetPtr asset) { return std::shared_ptr<PlayerItem>(new PlayerItem(std::move(asset))); }

PlayerItem::~PlayerItem() = default;

// The stored duration counts only while the item is ready; before that, and after a failure, it is
// indefinite.
Time PlayerItem::duration() const { return m_status == PlayerItemStatus::ReadyToPlay ? m_duration : Time::indefinite(); }

// The result is at most one range and it starts at zero. A URL asset reports how much has been
// loaded, other assets their whole duration.
std::vector<TimeRange> PlayerItem::loadedTimeRanges() const {
    if (m_status != PlayerItemStatus::ReadyToPlay)
        return {};
    Time loaded = m_duration;
    if (auto url = std::dynamic_pointer_cast<URLAsset>(m_asset))
        loaded = url->loadedDuration();
    if (compare(loaded, Time::zero()) <= 0)
        return {};
    return { TimeRange::make(Time::zero(), loaded) };
}

bool PlayerItem::isPlaybackBufferEmpty() const {
    auto url = std::dynamic_pointer_cast<URLAsset>(m_asset);
    if (!url || !url->byteSource() || m_status != PlayerItemStatus::ReadyToPlay)
        return false;
    // A waiting reader alone is not enough: once the whole duration is loaded, the buffer is not
    // reported as empty.
    return url->byteSource()->isReaderWaiting() && compare(url->loadedDuration(), m_duration) < 0;
}

void PlayerItem::setVideoComposition(VideoCompositionPtr composition) {
    m_videoComposition = std::move(composition);
    if (m_changed)
        m_changed();
}

void PlayerItem::setAudioMix(AudioMixPtr mix) {
    m_audioMix = std::move(mix);
    if (m_changed)
        m_changed();
}

PlayerItem::Token PlayerItem::addStatusObserver(std::function<void(PlayerItemStatus)> observer) {
    Token token = m_nextToken++;
    m_statusObservers.emplace_back(token, std::move(observer));
    std::weak_ptr<PlayerItem> weak = weak_from_this();
    // The current status is delivered later on the main queue, so the caller has its token first.
    // Looking the observer up by token means that removing it in the meantime cancels the call. A
    // status change in between can make it hear the same status twice.
    dispatch::asyncMain([weak, token] {
        auto self = weak.lock();
        if (!self)
            return;
        for (auto& [t, fn] : self->m_statusObservers)
            if (t == token) {
                // The observer may remove itself while it runs, which would destroy the function
                // being called; the copy keeps it alive, and the break avoids touching the changed
                // list.
                auto copy = fn;
                copy(self->m_status);
                break;
            }
    });
    return token;
}

PlayerItem::Token PlayerItem::addEndObserver(std::function<void()> observer) {
    Token token = m_nextToken++;
    m_endObservers.emplace_back(token, std::move(observer));
    return token;
}

void PlayerItem::removeObserver(Token token) {
    std::erase_if(m_statusObservers, [&](auto& p) { return p.first == token; });
    std::erase_if(m_endObservers, [&](auto& p) { return p.first == token; });
}

void PlayerItem::setStatus(PlayerItemStatus status, std::optional<Error> error, Time duration) {
    if (status == m_status)
        return;
    m_status = status;
    m_error = std::move(error);
    m_duration = duration;
    // Iterates over a copy because an observer may add or remove observers. One removed during
    // this round is still called. The status, error and duration are already in place for
    // observers to read.
    auto observers = m_statusObservers;
    for (auto& [token, fn] : observers)
        fn(status);
}

void PlayerItem::postEnd() {
    auto observers = m_endObservers;
    for (auto& [token, fn] : observers)
        fn();
}

// The player's side of an item.
struct PlayerItemAccess {
    static void setStatus(PlayerItem& item, PlayerItemStatus status, std::optional<Error> error, Time duration) {
        item.setStatus(status, std::move(error), duration);
    }
    static void postEnd(PlayerItem& item) { item.postEnd(); }
    static void setChanged(PlayerItem& item, std::function<void()> fn) { item.m_changed = std::move(fn); }
};

// ---- The per-item pipeline: decoding thread, compositor requests, composed frames ----

namespace {

constexpr double kHeadlessWaitSeconds = 30;

struct Frame {
    int64_t gen { 0 };
    Time time;
    double seconds { 0 };
    PixelBufferPtr buffer;
};

// Scales to fit inside the box with the aspect kept, up or down, then rounds each side down to an
// even number of at least 2. A 1920x1080 source in a 500x500 box gives 500x281.25, so 500x280. An
// empty source or box gives an empty size.
Size fittedSize(Size source, Size box) {
    if (source.width <= 0 || source.height <= 0 || box.width <= 0 || box.height <= 0)
        return {};
    double k = std::min(box.width / source.width, box.height / source.height);
    auto even = [](double v) { return std::max(2.0, 2 * std::floor(v / 2)); };
    return { even(source.width * k), even(source.height * k) };
}

}  // namespace

struct Pipeline : std::enable_shared_from_this<Pipeline> {
    struct Prepared {
        bool ok { false };
        std::optional<Error> error;
        Time duration;
        bool hasVideo { false };
        bool hasAudio { false };
    };

    PlayerItemPtr item;
    AssetPtr asset;
    int queuedFrames { 8 };
    bool waits { false };
    Size renderSize;
    std::function<void(Prepared)> onPrepared;                        // posted to main by the caller
    // Called with mu held, so it must only post and never call back into the pipeline directly.
    std::function<void(int64_t gen, PixelBufferPtr, Time)> onSeekLanded;  // same

    std::mutex mu;
    // One condition serves the decoding thread, takeDue and waitForCompositor, which wait for
    // different things; that is why changes are announced with notify_all.
    std::condition_variable cv;
    bool stop { false };
    bool ready { false };
    bool hasVideo { false };
    Time duration;
    Time frameDuration { Time::make(1, 30) };
    int window { 2 };
    // Requests from the main thread.
    struct SeekRequest {
        int64_t gen;
        Time time;
        Time before;
        Time after;
    };
    std::optional<SeekRequest> seekRequest;
    VideoCompositionPtr composition;
    bool compositionChanged { false };
    PixelFormat displayFormat { PixelFormat::None };
    Size displaySize;
    // The current seek generation. Changing it under mu makes the jobs already under way stale,
    // and finishJob then leaves their frames out.
    int64_t gen { 0 };
    bool playing { false };
    // Time of the next frame to start during playback. It is meaningful only while cursorValid is
    // set, which a seek does and a failed read undoes.
    Time cursor;
    bool cursorValid { false };
    double playHead { 0 };
    // Results.
    std::vector<Frame> queue;  // sorted by time, current generation only
    // A multiset, since after a seek an old job for the same time may still be running beside the
    // new one.
    std::multiset<double> composing;  // play frames with the compositor
    // Jobs started and not yet finished, seeks included. Each increment must be matched by one
    // decrement, or waitForCompositor never returns.
    int pending { 0 };
    int64_t composed { 0 };
    int64_t dropped { 0 };
    int64_t sourceReads { 0 };

    // Decoding thread only.
    std::unique_ptr<CompositionFrameSource> frames;
    // Holds at most four sets, so that repeated seeks around one place need no new decoding.
    std::deque<SourceFrameSet> recent;  // source frames read lately, newest last
    std::thread thread;

    void start() {
        // The thread owns a reference to the pipeline, so dropping the player's pointer does not
        // end it; shutdown must be called.
        auto self = shared_from_this();
        thread = std::thread([self] { self->run(); });
    }

    void shutdown() {
        {
            // The flag is set under mu so that a waiter cannot miss it between its test and its
            // sleep. The join then blocks until the compositor jobs have drained, and it must
            // happen with mu released because those jobs need it.
            std::lock_guard lock(mu);
            stop = true;
            cv.notify_all();
        }
        if (thread.joinable())
            thread.join();
    }

    // Call with mu held. Frames in progress count against the queue as well as finished ones, so
    // it cannot overshoot: with a limit of 8, five queued and three pending stop new work.
    bool canProduce() const {
        return playing && cursorValid && compare(cursor, duration) < 0 && pending < window &&
               int(queue.size()) + pending < queuedFrames;
    }

    // Runs on the decoding thread, so slow opening does not block main. Missing video is not an
    // error; sound-only media gets no frame source and still succeeds.
    Prepared prepare() {
        Prepared p;
        if (!asset) {
            p.error = makeAVError(kAVErrorInvalidParameter, "No asset");
            return p;
        }
        if (!asset->isReadable()) {
            std::optional<Error> why;
            if (auto url = std::dynamic_pointer_cast<URLAsset>(asset))
                why = url->loadError();
            p.error = why.value_or(makeAVError(kAVErrorFileFormatNotRecognized, "The media cannot be played"));
            return p;
        }
        p.duration = asset->duration();
        if (!p.duration.isNumeric() || compare(p.duration, Time::zero()) <= 0) {
            p.error = makeAVError(kAVErrorInvalidTimeRange, "The media has no duration");
            return p;
        }
        p.hasVideo = !asset->tracksWithMediaType(MediaType::Video).empty();
        p.hasAudio = !asset->tracksWithMediaType(MediaType::Audio).empty();
        if (p.hasVideo) {
            VideoCompositionPtr vc;
            {
                std::lock_guard lock(mu);
                vc = composition;
                compositionChanged = false;
            }
            auto made = openFrames(vc);
            if (!made) {
                p.error = made.error();
                return p;
            }
        }
        p.ok = true;
        return p;
    }

    // Must run with no compositor job pending, as those jobs use the old source through a plain
    // pointer. On failure nothing has been replaced and the former source stays in use.
    foundation::Status openFrames(const VideoCompositionPtr& vc) {
        CompositionFrameSource::Options o;
        o.renderSize = renderSize;
        auto made = CompositionFrameSource::make(asset, vc, o);
        if (!made)
            return made.error();
        frames = std::move(made.value());
        recent.clear();
        // Between two and four jobs run at once, depending on the number of workers, and a
        // positive limit from the source can lower that. Eight workers give 4; with a source limit
        // of 1 the window is 1.
        int w = std::max(2, std::min(dispatch::workerCount(), 4));
        if (int m = frames->maximumConcurrentRequests(); m > 0)
            w = std::min(w, m);
        std::lock_guard lock(mu);
        frameDuration = frames->frameDuration();
        window = w;
        return foundation::success();
    }

    // The grid time after t (frames of the composition's duration from 0).
    Time gridAfter(const Time& t) const {
        // The small addition stops a time exactly on the grid from falling just below it and
        // showing a frame twice. At 30 frames per second, 0.5 s is frame 15, so the result is
        // 16/30. Multiplying from zero also avoids accumulated error.
        int64_t k = int64_t(std::floor(t.seconds() / frameDuration.seconds() + 1e-9)) + 1;
        return Time::make(frameDuration.value * k, frameDuration.timescale);
    }

    // A recent source set whose time lies within the tolerances, so no decoding is needed.
    const SourceFrameSet* recentSet(const Time& t, const Time& before, const Time& after) const {
        // An exact match wins over a nearer-to-hand approximate one, and both searches begin with
        // the newest set. With t = 2.0, before = 0.1 and after = 0, a set at 1.95 is accepted and
        // one at 2.02 is not. Zero tolerances accept exact matches only. The pointer refers into
        // recent, so it must be copied before the deque changes.
        for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
            if (compare(it->time, t) == 0)
                return &*it;
        }
        for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
            bool lo = before.isPositiveInfinity() || compare(t - before, it->time) <= 0;
            bool hi = after.isPositiveInfinity() || compare(it->time, t + after) <= 0;
            if (lo && hi && compare(it->time, t) != 0 && (compare(before, Time::zero()) > 0 || compare(after, Time::zero()) > 0))
                return &*it;
        }
        return nullptr;
    }

    void run() {
        Prepared p = prepare();
        {
            std::lock_guard lock(mu);
            ready = p.ok;
            hasVideo = p.hasVideo;
            duration = p.duration;
        }
        // Called after the results are stored and with mu released. The player answers on main,
        // where a successful preparation leads to the first seek.
        onPrepared(p);
        if (!p.ok || !p.hasVideo) {
            std::unique_lock lock(mu);
            // With nothing to compose, the thread stays parked until shutdown, which can then join
            // it as usual.
            cv.wait(lock, [&] { return stop; });
            return;
        }
        for (;;) {
            std::unique_lock lock(mu);
            cv.wait(lock, [&] { return stop || seekRequest || compositionChanged || canProduce(); });
            if (stop)
                break;
            // A changed composition is handled before a seek, so a seek requested together with it
            // is composed with the new one.
            if (compositionChanged) {
                auto vc = composition;
                compositionChanged = false;
                lock.unlock();
                // Also waits until no job uses the current source, because openFrames destroys it
                // on success.
                waitForCompositor();
                if (auto st = openFrames(vc); !st)
                    foundation::logMessage("Player: the new video composition cannot be played (" + st.error().message + ")");
                continue;
            }
            bool isSeek = false;
            int64_t jobGen = gen;
            Time t, before = Time::zero(), after = Time::zero();
            if (seekRequest) {
                isSeek = true;
                jobGen = seekRequest->gen;
                t = seekRequest->time;
                before = seekRequest->before;
                after = seekRequest->after;
                seekRequest.reset();
                // Playback continues with the first grid frame after the target, as the seek
                // itself delivers the picture at t.
                cursor = gridAfter(t);
                cursorValid = true;
            } else {
                // At 30 frames per second, with the cursor on frame 10 and the play head at 0.45
                // s, the loop moves to frame 13 and counts three dropped. It stops short of the
                // end so that the last frame is kept. A waiting player skips none, to get the same
                // frames on each run.
                if (!waits) {
                    // Frames already behind the play head are not worth composing.
                    while (compare(cursor + frameDuration, duration) < 0 && (cursor + frameDuration).seconds() <= playHead) {
                        cursor = cursor + frameDuration;
                        ++dropped;
                    }
                }
                t = cursor;
                cursor = cursor + frameDuration;
                // Entered in the same locked section that advances the cursor, so takeDue always
                // sees this frame either as not started or as composing.
                composing.insert(t.seconds());
            }
            ++pending;
            lock.unlock();
            // Called without mu, because the compositor's completion handler takes that mutex
            // itself.
            if (isSeek)
                frames->cancelAll();
            // The last instant that shows a frame: seeks to the end show the last frame.
            Time composeTime = t;
            // Only the time used for composing is moved back; t is still what gets reported. In a
            // 10 s item a seek to the end composes at 9.999 s and lands at 10 s.
            if (compare(composeTime, duration) >= 0)
                composeTime = duration - Time::make(1, 1000);
            SourceFrameSet set;
            if (const SourceFrameSet* cached = recentSet(composeTime, before, after)) {
                set = *cached;
                // The sources may come from a nearby time, but the composition is still evaluated
                // at the requested one.
                set.time = composeTime;
            } else {
                auto read = frames->sourceFrames(composeTime);
                if (!read) {
                    foundation::logMessage("Player: frame at " + std::to_string(composeTime.seconds()) + " s cannot be read (" + read.error().message + ")");
                    std::lock_guard relock(mu);
                    --pending;
                    if (!isSeek)
                        composing.erase(composing.find(t.seconds()));
                    // Stops reading ahead until another seek sets the cursor, instead of failing
                    // on frame after frame. A current seek still lands, with no picture, so the
                    // player does not stay in its seeking state.
                    cursorValid = false;
                    if (isSeek && jobGen == gen)
                        onSeekLanded(jobGen, nullptr, t);
                    cv.notify_all();
                    continue;
                }
                set = std::move(read.value());
                {
                    std::lock_guard relock(mu);
                    ++sourceReads;
                }
                // Stored before compose takes the set by move.
                recent.push_back(set);
                while (recent.size() > 4)
                    recent.pop_front();
            }
            compose(std::move(set), jobGen, t, isSeek);
        }
        waitForCompositor();
    }

    void waitForCompositor() {
        if (frames)
            frames->cancelAll();
        // Returns once the pending jobs have reported, cancelled or not. The mutex is taken after
        // cancelAll, since finishing jobs need it.
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return pending <= 0; });
    }

    void compose(SourceFrameSet set, int64_t jobGen, Time t, bool isSeek) {
        auto self = shared_from_this();
        // A plain pointer is enough: the shared self keeps the pipeline alive, and the source is
        // not replaced while this job is counted in pending.
        CompositionFrameSource* source = frames.get();
        Size renderSz = frames->renderSize();
        dispatch::globalQueue(dispatch::Priority::High)->async([self, source, renderSz, jobGen, t, isSeek, set = std::move(set)]() mutable {
            {
                // Nothing new starts once stopped or superseded.
                std::lock_guard lock(self->mu);
                if (self->stop || jobGen != self->gen) {
                    // A job that never reaches the compositor must still be finished here, or its
                    // pending count and composing entry would remain.
                    self->finishJob(jobGen, t, isSeek, nullptr, false);
                    return;
                }
            }
            source->compose(std::move(set), [self, renderSz, jobGen, t, isSeek](RequestOutcome outcome, PixelBufferPtr buffer, std::optional<Error>) {
                PixelBufferPtr shown = outcome == RequestOutcome::Composed ? buffer : nullptr;
                PixelFormat format;
                Size box;
                {
                    std::lock_guard lock(self->mu);
                    // The display settings are copied under mu and the conversion runs without it,
                    // so a slow conversion does not hold up the main thread.
                    format = self->displayFormat;
                    box = self->displaySize;
                }
                if (shown && format != PixelFormat::None) {
                    // An empty display size gives an empty fit, and the frame is then passed on in
                    // its composed format and size.
                    Size fit = fittedSize(renderSz, box);
                    if (fit.width > 0)
                        shown = convertedPixelBuffer(*shown, format, int(fit.width), int(fit.height));
                }
                std::lock_guard lock(self->mu);
                self->finishJob(jobGen, t, isSeek, std::move(shown), outcome == RequestOutcome::Composed);
            });
        });
    }

    // Under mu.
    void finishJob(int64_t jobGen, Time t, bool isSeek, PixelBufferPtr buffer, bool wasComposed) {
        // The bookkeeping comes first and applies to stale jobs too; only delivery depends on the
        // generation.
        --pending;
        if (wasComposed)
            ++composed;
        if (!isSeek)
            if (auto it = composing.find(t.seconds()); it != composing.end())
                composing.erase(it);
        if (jobGen == gen && !stop) {
            if (isSeek) {
                // A seek lands even when its buffer is null, so that its completion is not left
                // waiting.
                onSeekLanded(jobGen, buffer, t);
            } else if (buffer) {
                Frame f { jobGen, t, t.seconds(), std::move(buffer) };
                // Jobs can finish out of order, so each frame is inserted by time rather than
                // appended; takeDue relies on that order.
                auto at = std::upper_bound(queue.begin(), queue.end(), f.seconds, [](double s, const Frame& x) { return s < x.seconds; });
                queue.insert(at, std::move(f));
            }
        }
        cv.notify_all();
    }

    // Main thread: a new seek (generation) flushes what was composed ahead.
    void requestSeek(int64_t newGen, const Time& t, const Time& before, const Time& after) {
        std::lock_guard lock(mu);
        // Raising the generation, clearing the queue and invalidating the cursor happen in one
        // locked step, so no frame from before the seek can slip in afterwards. A request not yet
        // picked up is replaced by the newer one.
        gen = newGen;
        seekRequest = SeekRequest { newGen, t, before, after };
        queue.clear();
        cursorValid = false;
        cv.notify_all();
    }

    void setPlaying(bool value) {
        std::lock_guard lock(mu);
        playing = value;
        cv.notify_all();
    }

    void setComposition(VideoCompositionPtr vc, bool rebuild) {
        std::lock_guard lock(mu);
        composition = std::move(vc);
        compositionChanged = rebuild;
        cv.notify_all();
    }

    void setDisplay(PixelFormat format, Size size) {
        std::lock_guard lock(mu);
        // Applies to frames converted from now on; those already queued keep their former format
        // and size.
        displayFormat = format;
        displaySize = size;
    }

    // Main thread: the newest frame at or before s; older ones are dropped. With `wait`, first
    // waits until every frame up to s has been composed.
    std::optional<Frame> takeDue(double s, bool wait, int64_t* droppedOut) {
        std::unique_lock lock(mu);
        auto prune = [&] {
            // A frame is dropped when the one after it is due as well. With frames at 0.033, 0.067
            // and 0.1 and s = 0.1, the first two go and the third is shown. The notification tells
            // the decoding thread that there is room again.
            while (queue.size() >= 2 && queue[1].seconds <= s + 1e-9) {
                queue.erase(queue.begin());
                ++dropped;
                cv.notify_all();
            }
        };
        auto settled = [&] {
            // Pruning inside the condition is necessary: if s jumps further than the queue can
            // hold, a full queue would keep the decoding thread from ever reaching s.
            prune();
            bool composingDue = !composing.empty() && *composing.begin() <= s + 1e-9;
            // An invalid cursor means nothing more will be started, for instance after a failed
            // read, so there is nothing to wait for.
            bool notStarted = cursorValid && cursor.seconds() <= s + 1e-9 && compare(cursor, duration) < 0;
            return stop || seekRequest || (!composingDue && !notStarted);
        };
        // The wait is bounded; on timeout the best frame available so far is used. droppedOut
        // receives the pipeline's running total, not the change.
        if (wait)
            cv.wait_for(lock, std::chrono::duration<double>(kHeadlessWaitSeconds), settled);
        prune();
        *droppedOut = dropped;
        // The queue may hold only frames that lie ahead; they stay in it for a later tick.
        if (queue.empty() || queue.front().seconds > s + 1e-9)
            return std::nullopt;
        Frame f = std::move(queue.front());
        queue.erase(queue.begin());
        cv.notify_all();
        return f;
    }
};

// ---- The player ----

struct Player::Impl : std::enable_shared_from_this<Impl> {
    Options options;
    std::shared_ptr<PlayerClock> clock;
    bool injectedClock { false };
    // Makes ticks wait for their frames instead of skipping, which suits a clock that is stepped
    // by hand.
    bool waits { false };
    AudioOutputPtr output;
    PlayerItemPtr item;
    std::shared_ptr<Pipeline> pipe;
    std::shared_ptr<PlayerAudio> audio;
    bool valid { true };
    bool ready { false };
    bool hasAudio { false };
    Time duration { Time::invalid() };
    double rate { 0 };
    float volume { 1 };
    bool muted { false };
    PlayerActionAtItemEnd endAction { PlayerActionAtItemEnd::Pause };
    // The play head: anchorTime at anchorClock (or at the audio's start), moving at rate.
    Time anchorTime { Time::zero() };
    double anchorClock { 0 };
    // True while playing sound sets the pace. It is cleared for seeks, pauses and when the sound
    // runs out, and the clock takes over.
    bool audioClock { false };
    bool seeking { false };
    bool ended { false };
    // Raised by each seek and each item change, so that a landing posted to main earlier can be
    // recognised as outdated.
    int64_t seekGen { 0 };
    std::function<void(bool)> seekCompletion;
    PixelBufferPtr frame;
    Time frameTime { Time::invalid() };
    int64_t presented { 0 };
    int64_t dropped { 0 };
    double lastReported { -1 };
    struct Periodic {
        Token token;
        double interval;
        double next;
        std::function<void(Time)> fn;
    };
    struct Boundary {
        Token token;
        std::vector<double> times;
        std::function<void()> fn;
    };
    std::vector<Periodic> periodic;
    std::vector<Boundary> boundaries;
    std::vector<std::pair<Token, std::function<void(const PixelBufferPtr&, Time)>>> frameObservers;
    Token nextToken { 1 };
    // Position of the previous tick, from which crossed boundaries are found. A negative value
    // means there is no continuous movement to compare with.
    double lastTick { -1 };
    std::shared_ptr<dispatch::Timer> timer;
    VideoCompositionPtr shownComposition;

    double elapsedSeconds() const {
        if (audioClock && audio)
            return audio->playedSeconds();
        return clock->now() - anchorClock;
    }

    Time playHead() const {
        if (!ready)
            return Time::invalid();
        if (seeking || rate <= 0 || ended)
            return anchorTime;
        // Elapsed time is real time since the anchor, scaled by the rate: an anchor at 10 s, 3 s
        // elapsed and rate 2 give 16 s. A negative elapsed time counts as zero, so the head never
        // falls behind its anchor.
        double s = anchorTime.seconds() + std::max(0.0, elapsedSeconds()) * rate;
        if (duration.isNumeric() && s >= duration.seconds())
            return duration;
        return Time::makeWithSeconds(s, 600000);
    }

    void reanchor() {
        // The position must be read before the clock anchor moves, because it is computed from
        // that anchor. The sound then restarts from the new one.
        anchorTime = playHead();
        if (!anchorTime.isValid())
            anchorTime = Time::zero();
        anchorClock = clock->now();
        startAudio();
    }

    void startAudio() {
        audioClock = false;
        if (!audio)
            return;
        bool run = ready && hasAudio && rate > 0 && !seeking && !ended;
        // Also called when nothing should sound, so that the audio stops. A null output does not
        // drive the time; the clock does.
        audio->restart(run, anchorTime, rate, item ? item->audioMix() : nullptr);
        audioClock = run && !output->isNull();
    }

    void applyGain() {
        if (audio)
            audio->setGain(muted ? 0.0f : volume);
    }

    void firePeriodic(Time t) {
        if (!valid)
            return;
        auto copy = periodic;
        for (auto& p : copy)
            p.fn(t);
        // The next call is counted from this report and only later returns to multiples of the
        // interval. With an interval of 0.5 and a seek to 1.2, the next is due at 1.7, and the one
        // after at 2.0.
        for (auto& p : periodic)
            p.next = t.seconds() + p.interval;
    }

    void fireProgress(Time t) {
        double s = t.seconds();
        auto copy = periodic;
        for (auto& p : copy) {
            // Looked up again for each call, because an earlier observer may have removed this one
            // or changed the list.
            auto it = std::find_if(periodic.begin(), periodic.end(), [&](auto& x) { return x.token == p.token; });
            if (it == periodic.end() || s + 1e-9 < it->next)
                continue;
            // Updated before the call, as the observer may change the list and make the iterator
            // invalid. A tick that passes several intervals calls the observer once.
            it->next = (std::floor(s / p.interval + 1e-9) + 1) * p.interval;
            p.fn(t);
            if (!valid)
                return;
        }
        if (lastTick >= 0) {
            auto bcopy = boundaries;
            for (auto& b : bcopy)
                for (double x : b.times)
                    if (lastTick < x && x <= s + 1e-9) {
                        // Called once per tick for an observer, however many of its times were
                        // passed. The interval excludes the previous position and includes the
                        // current one, so a time is not reported twice as playback moves on.
                        b.fn();
                        break;
                    }
        }
        lastTick = s;
    }

    void present(PixelBufferPtr buffer, Time t) {
        frame = std::move(buffer);
        frameTime = t;
        ++presented;
        // Observers may change the list or invalidate the player, so a copy is walked and validity
        // is tested before each call.
        auto copy = frameObservers;
        for (auto& [token, fn] : copy)
            if (valid)
                fn(frame, t);
    }

    // Each step follows from the last: settle which clock applies, read the play head once, tell
    // the pipeline, present the due frame, report progress, then handle the end. Validity is
    // tested again after callbacks, since they may invalidate the player.
    void tick() {
        if (!valid || !ready || !pipe || seeking)
            return;
        if (rate <= 0 || ended)
            return;
        if (audioClock && audio && audio->exhausted()) {
            // The sound ended before the picture: the clock carries on.
            anchorTime = playHead();
            // playHead was read while the sound still set the time; moving the anchor to that
            // point lets the clock continue without a jump.
            anchorClock = clock->now();
            audioClock = false;
        }
        Time t = playHead();
        {
            std::lock_guard lock(pipe->mu);
            pipe->playHead = t.seconds();
        }
        if (pipe->hasVideo) {
            int64_t droppedNow = 0;
            auto due = pipe->takeDue(t.seconds(), waits, &droppedNow);
            dropped = droppedNow;
            if (due)
                present(std::move(due->buffer), due->time);
            if (!valid)
                return;
        }
        fireProgress(t);
        if (!valid)
            return;
        if (compare(t, duration) >= 0 && !ended) {
            ended = true;
            anchorTime = duration;
            lastTick = -1;
            // Keeps the item alive while its end observers run, as one of them may replace it.
            auto keep = item;
            if (endAction == PlayerActionAtItemEnd::Pause)
                setRate(0);
            if (valid && keep)
                PlayerItemAccess::postEnd(*keep);
        }
    }

    bool setRate(double r) {
        if (!std::isfinite(r) || r < 0)
            return false;
        if (r == rate)
            return true;
        // The position is taken while the old rate still applies. After 4 s at rate 1, switching
        // to 2 first would make the head jump to 8 s. During a seek the anchor already holds the
        // target and is left alone.
        if (ready && !seeking)
            anchorTime = playHead();
        anchorClock = clock->now();
        // A new rate does not clear ended, so playback from the end needs a seek first.
        rate = r;
        if (pipe)
            pipe->setPlaying(r > 0);
        startAudio();
        lastTick = anchorTime.seconds();
        if (ready) {
            // Reported with the time of the change.
            std::weak_ptr<Impl> weak = weak_from_this();
            Time at = anchorTime;
            int64_t g = seekGen;
            dispatch::asyncMain([weak, at, g] {
                // If a seek has begun since, this report is left out, because the landing reports
                // its own time.
                if (auto self = weak.lock(); self && self->valid && self->ready && !self->seeking && self->seekGen == g)
                    self->firePeriodic(at);
            });
        }
        return true;
    }

    void interruptSeek() {
        if (auto c = std::move(seekCompletion)) {
            // A moved-from std::function is in an unspecified state, so it is emptied explicitly
            // to keep the completion from being called twice.
            seekCompletion = nullptr;
            std::weak_ptr<Impl> weak = weak_from_this();
            dispatch::asyncMain([weak, c] {
                if (auto self = weak.lock(); self && self->valid)
                    c(false);
            });
        }
    }

    void seek(Time t, Time before, Time after, std::function<void(bool)> completion) {
        // Ignored before the item is ready or for a time that is not numeric; the completion is
        // then not called. Other times are limited to 0..duration.
        if (!valid || !ready || !pipe)
            return;
        if (!t.isNumeric())
            return;
        if (compare(t, Time::zero()) < 0)
            t = Time::zero();
        if (compare(t, duration) > 0)
            t = duration;
        // The earlier seek's completion is told false before the new one takes its place.
        interruptSeek();
        seekCompletion = std::move(completion);
        ++seekGen;
        seeking = true;
        ended = false;
        // The play head reads as the target from now on, before any picture has arrived.
        anchorTime = t;
        lastTick = -1;
        if (audio)
            audio->restart(false, t, rate, nullptr);
        audioClock = false;
        if (pipe->hasVideo) {
            pipe->requestSeek(seekGen, t, before, after);
        } else {
            // Sound only: the seek lands at once.
            std::weak_ptr<Impl> weak = weak_from_this();
            int64_t g = seekGen;
            dispatch::asyncMain([weak, g, t] {
                if (auto self = weak.lock())
                    self->seekLanded(g, nullptr, t);
            });
        }
    }

    void seekLanded(int64_t g, PixelBufferPtr buffer, Time t) {
        // Only the latest seek may land; results of earlier ones are ignored here even if they
        // were posted to main before the new request.
        if (!valid || g != seekGen)
            return;
        seeking = false;
        anchorTime = t;
        anchorClock = clock->now();
        ended = false;
        lastTick = t.seconds();
        // Without a buffer, as for sound-only media or a failed read, the previous picture stays.
        if (buffer)
            present(std::move(buffer), t);
        if (!valid)
            return;
        startAudio();
        if (auto c = std::move(seekCompletion)) {
            seekCompletion = nullptr;
            c(true);
        }
        if (valid)
            firePeriodic(t);
    }

    void prepared(const std::shared_ptr<Pipeline>& forPipe, Pipeline::Prepared p) {
        // An item may have been replaced while its result waited on the main queue, so results
        // from any pipeline but the current one are dropped.
        if (!valid || forPipe != pipe)
            return;
        auto it = item;
        if (!p.ok) {
            PlayerItemAccess::setStatus(*it, PlayerItemStatus::Failed, p.error, Time::indefinite());
            return;
        }
        // Must precede the seek, which does nothing until the item is ready.
        ready = true;
        hasAudio = p.hasAudio;
        duration = p.duration;
        anchorTime = Time::zero();
        anchorClock = clock->now();
        ended = false;
        // The first frame of the new item replaces the old item's.
        seek(Time::zero(), Time::zero(), Time::zero(), nullptr);
        // Observers run inside this call and may seek or replace the item, so it comes last, with
        // the local pointer keeping the item alive.
        PlayerItemAccess::setStatus(*it, PlayerItemStatus::ReadyToPlay, std::nullopt, p.duration);
    }

    void stopPipeline() {
        if (audio)
            audio->detach();
        if (pipe) {
            // Blocks main until the pipeline's thread ends. This cannot deadlock on its callbacks,
            // which post to main without waiting.
            pipe->shutdown();
            pipe.reset();
        }
        if (item)
            PlayerItemAccess::setChanged(*item, nullptr);
    }

    void replace(PlayerItemPtr newItem) {
        interruptSeek();
        // The old pipeline is stopped while item still refers to the old item, whose change hook
        // has to be removed.
        stopPipeline();
        item = std::move(newItem);
        ready = false;
        hasAudio = false;
        seeking = false;
        ended = false;
        duration = Time::invalid();
        anchorTime = Time::zero();
        ++seekGen;
        if (!item || !valid)
            return;
        auto p = std::make_shared<Pipeline>();
        p->item = item;
        p->asset = item->asset();
        // At least two frames are allowed in the queue, whatever the options ask for.
        p->queuedFrames = std::max(2, options.queuedFrames);
        p->waits = waits;
        p->renderSize = options.renderSize;
        p->composition = item->videoComposition();
        p->displayFormat = options.displayFormat;
        p->displaySize = options.displaySize;
        p->playing = rate > 0;
        // The hooks hold weak references: the player owns the pipeline and the item, and strong
        // ones would form a cycle.
        std::weak_ptr<Impl> weak = weak_from_this();
        std::weak_ptr<Pipeline> weakPipe = p;
        p->onPrepared = [weak, weakPipe](Pipeline::Prepared prep) {
            dispatch::asyncMain([weak, weakPipe, prep] {
                auto self = weak.lock();
                auto pp = weakPipe.lock();
                if (self && pp)
                    self->prepared(pp, prep);
            });
        };
        p->onSeekLanded = [weak](int64_t g, PixelBufferPtr buffer, Time t) {
            dispatch::asyncMain([weak, g, buffer = std::move(buffer), t]() mutable {
                if (auto self = weak.lock())
                    self->seekLanded(g, std::move(buffer), t);
            });
        };
        pipe = p;
        shownComposition = item->videoComposition();
        PlayerItemAccess::setChanged(*item, [weak] {
            if (auto self = weak.lock())
                self->itemChanged();
        });
        if (audio)
            audio->attach(item->asset());
        // Started last, as the new thread reads the fields and hooks set above without a lock.
        p->start();
    }

    void itemChanged() {
        if (!valid || !pipe || !item)
            return;
        // Compares pointers, so setting the same composition object again does not rebuild the
        // frame source.
        bool newComposition = item->videoComposition() != shownComposition;
        shownComposition = item->videoComposition();
        if (newComposition)
            pipe->setComposition(shownComposition, ready);
        if (ready) {
            // The shown time again, through the new composition; the sound through the new mix.
            Time t = playHead();
            if (newComposition)
                seek(t, Time::zero(), Time::zero(), nullptr);
            else
                reanchor();
        }
    }

    void invalidate() {
        if (!valid)
            return;
        // Cleared first, so callbacks already posted to main find the player invalid and do
        // nothing. A pending seek completion is discarded without being called, and a second call
        // returns at once.
        valid = false;
        seekCompletion = nullptr;
        periodic.clear();
        boundaries.clear();
        frameObservers.clear();
        if (timer)
            timer->invalidate();
        timer.reset();
        stopPipeline();
        if (audio) {
            output->removeSource(audio.get());
            audio.reset();
        }
        item.reset();
        ready = false;
        rate = 0;
    }
};

std::shared_ptr<Player> Player::make(PlayerItemPtr item) { return make(std::move(item), Options {}); }

std::shared_ptr<Player> Player::make(PlayerItemPtr item, Options options) {
    auto player = std::shared_ptr<Player>(new Player());
    auto impl = std::make_shared<Impl>();
    impl->options = options;
    impl->injectedClock = options.clock != nullptr;
    impl->clock = options.clock ? options.clock : std::make_shared<SystemPlayerClock>();
    // Unless the options say otherwise, an injected clock also turns on waiting for frames.
    impl->waits = options.waitsForFrames.value_or(impl->injectedClock);
    impl->output = options.audioOutput ? options.audioOutput : AudioOutput::shared();
    impl->audio = std::make_shared<PlayerAudio>(impl->output->format(), impl->output);
    impl->output->addSource(impl->audio);
    player->m_impl = impl;
    if (!impl->injectedClock) {
        // With an injected clock there is no timer, and the owner must call tick. The timer holds
        // a weak reference so that it does not keep the player alive.
        std::weak_ptr<Impl> weak = impl;
        impl->timer = dispatch::Timer::scheduled(1.0 / 120, true, [weak](dispatch::Timer&) {
            if (auto self = weak.lock())
                self->tick();
        });
    }
    if (item)
        impl->replace(std::move(item));
    return player;
}

Player::~Player() { m_impl->invalidate(); }

PlayerItemPtr Player::currentItem() const { return m_impl->item; }
void Player::replaceCurrentItem(PlayerItemPtr item) { m_impl->replace(std::move(item)); }
bool Player::setRate(double rate) { return m_impl->valid && m_impl->setRate(rate); }
double Player::rate() const { return m_impl->rate; }

void Player::setVolume(float volume) {
    if (!std::isfinite(volume))
        return;
    m_impl->volume = std::clamp(volume, 0.0f, 7.0f);
    m_impl->applyGain();
}

float Player::volume() const { return m_impl->volume; }

void Player::setMuted(bool muted) {
    // Kept apart from the volume, so unmuting brings back the earlier level.
    m_impl->muted = muted;
    m_impl->applyGain();
}

bool Player::isMuted() const { return m_impl->muted; }
PlayerActionAtItemEnd Player::actionAtItemEnd() const { return m_impl->endAction; }
void Player::setActionAtItemEnd(PlayerActionAtItemEnd action) { m_impl->endAction = action; }
Time Player::currentTime() const { return m_impl->playHead(); }

void Player::seekToTime(const Time& t, const Time& before, const Time& after, std::function<void(bool)> completion) {
    m_impl->seek(t, before, after, std::move(completion));
}

Player::Token Player::addPeriodicTimeObserver(const Time& interval, std::function<void(Time)> observer) {
    double s = interval.seconds();
    // Tokens start at 1, so 0 tells the caller that nothing was registered.
    if (!m_impl->valid || !std::isfinite(s) || s <= 0 || !observer)
        return 0;
    Token token = m_impl->nextToken++;
    // With next at 0 the observer is due at the first tick after it is added.
    m_impl->periodic.push_back({ token, s, 0, std::move(observer) });
    return token;
}

Player::Token Player::addBoundaryTimeObserver(std::vector<Time> times, std::function<void()> observer) {
    if (!m_impl->valid || !observer)
        return 0;
    Token token = m_impl->nextToken++;
    std::vector<double> s;
    for (auto& t : times)
        if (t.isNumeric())
            s.push_back(t.seconds());
    m_impl->boundaries.push_back({ token, std::move(s), std::move(observer) });
    return token;
}

Player::Token Player::addFrameObserver(std::function<void(const PixelBufferPtr&, Time)> observer) {
    if (!m_impl->valid || !observer)
        return 0;
    Token token = m_impl->nextToken++;
    m_impl->frameObservers.emplace_back(token, std::move(observer));
    return token;
}

void Player::removeTimeObserver(Token token) {
    // One counter numbers the three kinds of observer, so a token matches an entry in at most one
    // list.
    std::erase_if(m_impl->periodic, [&](auto& p) { return p.token == token; });
    std::erase_if(m_impl->boundaries, [&](auto& p) { return p.token == token; });
    std::erase_if(m_impl->frameObservers, [&](auto& p) { return p.first == token; });
}

PixelBufferPtr Player::currentFrame() const { return m_impl->frame; }
Time Player::currentFrameTime() const { return m_impl->frameTime; }

void Player::setDisplayFormat(PixelFormat format, Size size) {
    // Stored in the options too, so that items set later use it.
    m_impl->options.displayFormat = format;
    m_impl->options.displaySize = size;
    if (m_impl->pipe) {
        m_impl->pipe->setDisplay(format, size);
        // While paused no new frames are due, so the current one is composed again by a seek with
        // no tolerance.
        if (m_impl->ready && m_impl->rate <= 0)
            m_impl->seek(m_impl->playHead(), Time::zero(), Time::zero(), nullptr);
    }
}

void Player::tick() { m_impl->tick(); }

Player::Stats Player::stats() const {
    Stats s;
    s.framesPresented = m_impl->presented;
    s.framesDropped = m_impl->dropped;
    if (auto& p = m_impl->pipe) {
        std::lock_guard lock(p->mu);
        s.framesComposed = p->composed;
        s.sourceReads = p->sourceReads;
        // The pipeline's own count is newer than the copy from the last tick. Its counters begin
        // at zero with each item, while framesPresented runs on for the player's whole life.
        s.framesDropped = p->dropped;
    }
    return s;
}

void Player::invalidate() { m_impl->invalidate(); }
bool Player::isValid() const { return m_impl->valid; }

}  // namespace av
