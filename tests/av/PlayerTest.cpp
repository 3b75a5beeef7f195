/*
 * Checks a Player by which frame, time, status and callbacks come out of it. Most tests generate a
 * numbered Movie, wrap its PlayerItem in a Harness, wait for ready(), then step with play() or
 * jump with seek(); the number read back from the pixels tells which source frame is on screen.
 * Time in a Harness moves only when the test advances its clock, and the main loop is pumped
 * between steps so that queued work and callbacks can run. Tests about composition put a counting,
 * optionally slowed, compositor on the item and compare its counter with the player's statistics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <thread>

#include "MediaFixtures.hpp"
#include "av/Player.hpp"
#include "foundation/Dispatch.hpp"

using namespace av;
using foundation::Time;
using foundation::TimeRange;
namespace dispatch = foundation::dispatch;

namespace {

// At 600 units a second, a frame at 30 fps is exactly 20 units, so times on frame edges stay
// exact. Other times lose a fraction: 1.234 s is 740.4 units and becomes 740, or 1.2333 s, which
// is why time checks allow 1e-3.
Time s(double seconds) { return Time::makeWithSeconds(seconds, 600); }

// A headless player: injected clock, null sink, steps driven by the test.
struct Harness {
    // Shared with the player through its options, so advancing it here moves the player's time.
    std::shared_ptr<ManualPlayerClock> clock = std::make_shared<ManualPlayerClock>();
    // Kept by the harness so that a test can pull samples from the same output the player feeds.
    AudioOutputPtr output = makeNullAudioOutput();
    PlayerPtr player;

    explicit Harness(PlayerItemPtr item) {
        Player::Options o;
        o.clock = clock;
        o.audioOutput = output;
        player = Player::make(std::move(item), o);
    }
    // Waits for a known status and a first frame together, since a test may read shown() right
    // after. A failed item without a frame therefore uses up the whole limit and gives false.
    bool ready() {
        return dispatch::runMainLoopUntil([&] { return player->currentItem()->status() != PlayerItemStatus::Unknown && player->currentFrame(); }, 20);
    }
    // Moves the clock in display frames of 1/60 s, one presentation step each.
    void play(double seconds) {
        // Rounds, so that a product just under a whole number does not lose a step: 0.25 s gives
        // 15 steps and 1.2 s gives 72.
        int n = int(std::lround(seconds * 60));
        for (int i = 0; i < n; ++i) {
            clock->advance(1.0 / 60);
            // Pumped before the tick so that work already queued is delivered before the player
            // picks what to show for the new time.
            dispatch::runMainLoopOnce(0);
            player->tick();
        }
        // One more pass delivers what the last tick queued, so callers can check their counters at
        // once.
        dispatch::runMainLoopOnce(0);
    }
    // Zero tolerances ask for the exact time. The result is true only if the completion ran and
    // reported a finished seek; a cancelled seek or one that outlasts the limit gives false.
    bool seek(double t, Time before = Time::zero(), Time after = Time::zero()) {
        bool done = false, finished = false;
        player->seekToTime(s(t), before, after, [&](bool f) {
            done = true;
            finished = f;
        });
        dispatch::runMainLoopUntil([&] { return done; }, 20);
        return done && finished;
    }
    // With no frame the answer is -1, which cannot be mistaken for frame 0.
    int shown() const { return player->currentFrame() ? fixtures::frameNumber(*player->currentFrame()) : -1; }
};

// Owns the temporary folder as well as the path. Declare it before the Harness, so that the player
// is destroyed before the folder its item reads from. The longest movie here has 120 frames; its
// last, 119 = 7 + 14 * 8, is drawn with luma 128 on the left and 144 on the right.
struct Movie {
    // Must stay ahead of path, whose initialiser calls dir.file().
    testsupport::TempDir dir;
    std::string path;
    explicit Movie(double seconds = 2, double fps = 30, bool audio = false) : path(dir.file("n.mov")) {
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // generation is reported here but does not stop the test.
        EXPECT_TRUE(fixtures::makeNumberedMovie(path, fps, seconds, audio));
    }
};

}  // namespace

TEST(Player, ReadyItemShowsTheFirstFrameAndReportsDuration) {
    Movie m;
    auto item = PlayerItem::make(URLAsset::make(m.path));
    std::vector<PlayerItemStatus> statuses;
    item->addStatusObserver([&](PlayerItemStatus st) { statuses.push_back(st); });
    // Nothing has loaded the item yet, so its duration is not a number until a player takes it.
    EXPECT_FALSE(item->duration().isNumeric());
    Harness h(item);
    ASSERT_TRUE(h.ready());
    EXPECT_EQ(item->status(), PlayerItemStatus::ReadyToPlay);
    EXPECT_NEAR(item->duration().seconds(), 2.0, 0.05);
    EXPECT_EQ(h.shown(), 0);
    // Posted at registration (unknown), then the change.
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0], PlayerItemStatus::Unknown);
    EXPECT_EQ(statuses[1], PlayerItemStatus::ReadyToPlay);
    EXPECT_EQ(h.player->currentTime(), Time::zero());
}

TEST(Player, UnplayableFilesGiveAFailedItemAndNoReports) {
    testsupport::TempDir dir;
    Movie good;
    std::string text = dir.file("notes.mov"), truncated = dir.file("cut.mov");
    // The temporary stream closes at the end of its statement, so the text is on disk before an
    // item opens the file.
    std::ofstream(text) << "not a movie at all";
    {
        std::ifstream in(good.path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 300);
    }
    for (const std::string& path : { dir.file("missing.mov"), text, truncated }) {
        SCOPED_TRACE(path);
        auto item = PlayerItem::make(URLAsset::make(path));
        Harness h(item);
        int reports = 0;
        h.player->addPeriodicTimeObserver(s(0.03), [&](Time) { ++reports; });
        // Waits on the status alone: ready() also wants a frame, which a failed item does not
        // give.
        dispatch::runMainLoopUntil([&] { return item->status() != PlayerItemStatus::Unknown; }, 20);
        EXPECT_EQ(item->status(), PlayerItemStatus::Failed);
        ASSERT_TRUE(item->error().has_value());
        EXPECT_FALSE(item->error()->message.empty());
        h.player->play();
        h.play(0.5);
        bool called = false;
        h.player->seekToTime(s(0.5), Time::zero(), Time::zero(), [&](bool) { called = true; });
        h.play(0.2);
        EXPECT_EQ(reports, 0);
        // On a failed item a seek is dropped without calling its completion, not even with false,
        // so callers must not wait for one.
        EXPECT_FALSE(called);
        EXPECT_FALSE(h.player->currentTime().isValid());
        EXPECT_FALSE(h.player->currentFrame());
    }
}

TEST(Player, ExactSeeksShowTheComputedFrame) {
    Movie m(4);
    auto asset = URLAsset::make(m.path);
    // Plain, and the same movie at half speed (each frame lasts twice as long).
    auto slow = MutableComposition::make();
    ASSERT_TRUE(slow->insertTimeRangeOfAsset(TimeRange::make(Time::zero(), asset->duration()), asset, Time::zero()));
    // Four seconds of source now fill eight, so composition time t shows source time t / 2.
    slow->scaleTimeRange(TimeRange::make(Time::zero(), asset->duration()), asset->duration() + asset->duration());
    struct Case {
        AssetPtr asset;
        double speed;
    };
    for (const Case& c : { Case { asset, 1.0 }, Case { slow, 0.5 } }) {
        Harness h(PlayerItem::make(c.asset));
        ASSERT_TRUE(h.ready());
        // The order jumps both ways, so backward seeks are covered too. The fifth time scales with
        // the speed: 3.51 s plain and 7.02 s slowed both land on source frame 105. At half speed
        // 1.234 s gives 18.51, so frame 18. The 1e-6 below keeps a product a hair under a whole
        // number from flooring to the frame before.
        for (double t : { 1.0, 0.5, 2.7, 0.0, 3.9 / c.speed * 0.9, 1.234 }) {
            SCOPED_TRACE(t);
            ASSERT_TRUE(h.seek(t));
            EXPECT_EQ(h.shown(), int(std::floor(t * c.speed * 30 + 1e-6)));
            EXPECT_NEAR(h.player->currentTime().seconds(), t, 1e-3);
        }
    }
}

TEST(Player, RateOnePresentsEachFrameOnceInOrder) {
    Movie m(1);
    Harness h(PlayerItem::make(URLAsset::make(m.path)));
    ASSERT_TRUE(h.ready());
    std::vector<int> shown;
    h.player->addFrameObserver([&](const PixelBufferPtr& f, Time) { shown.push_back(fixtures::frameNumber(*f)); });
    h.player->play();
    // Runs 72 steps over a movie of 60, so playback also passes the end. Each frame lasts two
    // steps but must be reported once.
    h.play(1.2);
    std::vector<int> expected;
    // Starts at 1 because frame 0 was already on screen before the observer was added.
    for (int i = 1; i < 30; ++i)
        expected.push_back(i);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(h.player->stats().framesDropped, 0);
    EXPECT_EQ(h.player->rate(), 0);  // paused at the end
}

TEST(Player, ABurstOfSeeksCoalescesToTheLatest) {
    Movie m(3);
    auto count = std::make_shared<std::atomic<int>>(0);
    auto asset = URLAsset::make(m.path);
    auto item = PlayerItem::make(asset);
    item->setVideoComposition(fixtures::countedComposition(asset, count));
    Harness h(item);
    ASSERT_TRUE(h.ready());
    std::vector<std::pair<int, bool>> results;
    // The main loop does not run between these calls, so each seek supersedes one still pending.
    // Every completion is still called, with false for the nine that lost.
    for (int k = 0; k < 10; ++k)
        h.player->seekToTime(s(0.1 * k + 0.5), Time::zero(), Time::zero(), [&, k](bool f) { results.emplace_back(k, f); });
    dispatch::runMainLoopUntil([&] { return results.size() == 10; }, 20);
    ASSERT_EQ(results.size(), 10u);
    for (auto& [k, f] : results)
        EXPECT_EQ(f, k == 9) << k;
    // The last seek is to 0.1 * 9 + 0.5 = 1.4 s, which is frame 42.
    EXPECT_EQ(h.shown(), int(std::floor(1.4 * 30 + 1e-6)));
    // The interrupted seeks were mostly never composed.
    EXPECT_LT(count->load(), 8);
}

TEST(Player, ASeekBackToTheShownTimeComposesAgainWithoutDecoding) {
    Movie m(2);
    auto count = std::make_shared<std::atomic<int>>(0);
    auto asset = URLAsset::make(m.path);
    auto item = PlayerItem::make(asset);
    item->setVideoComposition(fixtures::countedComposition(asset, count));
    Harness h(item);
    ASSERT_TRUE(h.ready());
    // The second time lies in the last frame, where stepping 1 ms forward would reach 2.0005 s,
    // past the end of the movie.
    for (double c : { 1.0, 2.0 - 0.0005 }) {
        SCOPED_TRACE(c);
        ASSERT_TRUE(h.seek(c));
        int composed = count->load();
        auto reads = h.player->stats().sourceReads;
        // What the editor does to redraw: 1 ms away (back near the end) and back.
        bool nearEnd = c + 0.001 > 2.0;
        if (nearEnd)
            h.seek(c - 0.001, Time::positiveInfinity(), Time::zero());
        else
            h.seek(c + 0.001);
        ASSERT_TRUE(h.seek(c));
        // Both seeks must compose, even though the picture may be the same, while the pair may
        // cost at most one more source read.
        EXPECT_EQ(count->load(), composed + 2);
        EXPECT_LE(h.player->stats().sourceReads, reads + 1);
        // 1.9995 s floors to frame 59, the last one; 1.0 s gives frame 30.
        EXPECT_EQ(h.shown(), std::min(59, int(std::floor(c * 30))));
    }
}

TEST(Player, PeriodicAndBoundaryObservers) {
    Movie m(2);
    Harness h(PlayerItem::make(URLAsset::make(m.path)));
    ASSERT_TRUE(h.ready());
    std::vector<double> reports;
    int boundary = 0;
    auto token = h.player->addPeriodicTimeObserver(s(0.03), [&](Time t) { reports.push_back(t.seconds()); });
    // The movie ends at 2 s, so only the boundary at 0.5 s can fire.
    h.player->addBoundaryTimeObserver({ s(0.5), s(5) }, [&] { ++boundary; });
    h.play(0.2);
    EXPECT_TRUE(reports.empty());  // paused: nothing
    h.player->play();
    h.play(1.0);
    ASSERT_GE(reports.size(), 25u);
    EXPECT_NEAR(reports.front(), 0, 1e-9);  // once at the rate change
    // Starts at 2 to leave out the gap after the report made at the rate change. A limit of 0.05 s
    // is three display steps, for an interval of just under two.
    for (size_t i = 2; i < reports.size(); ++i) {
        EXPECT_GT(reports[i], reports[i - 1]);
        EXPECT_LE(reports[i] - reports[i - 1], 0.05);
    }
    EXPECT_EQ(boundary, 1);
    // Once after a seek, with the sought time.
    reports.clear();
    ASSERT_TRUE(h.seek(0.25));
    dispatch::runMainLoopOnce(0);
    ASSERT_FALSE(reports.empty());
    EXPECT_NEAR(reports.front(), 0.25, 1e-3);
    h.player->removeTimeObserver(token);
    reports.clear();
    // Nothing has paused the player since play(), so the silence here comes from removing the
    // observer.
    h.play(0.3);
    EXPECT_TRUE(reports.empty());
}

TEST(Player, RatesAndVolume) {
    Movie m(1);
    Harness h(PlayerItem::make(URLAsset::make(m.path)));
    ASSERT_TRUE(h.ready());
    // Refused rates return false and leave the current rate as it was.
    EXPECT_FALSE(h.player->setRate(-1));
    EXPECT_FALSE(h.player->setRate(std::nan("")));
    EXPECT_FALSE(h.player->setRate(INFINITY));
    EXPECT_EQ(h.player->rate(), 0);
    EXPECT_TRUE(h.player->setRate(2));
    h.play(0.25);
    // A quarter second of clock at rate 2 covers half a second of the movie.
    EXPECT_NEAR(h.player->currentTime().seconds(), 0.5, 0.02);
    EXPECT_TRUE(h.player->setRate(0));
    h.play(0.25);
    EXPECT_NEAR(h.player->currentTime().seconds(), 0.5, 0.02);
    h.player->setVolume(9);
    // Volume is clamped to 0 through 7 and not refused as a bad rate is.
    EXPECT_EQ(h.player->volume(), 7);
    h.player->setVolume(-1);
    EXPECT_EQ(h.player->volume(), 0);
}

TEST(Player, EndPausesAndLoopingShowsNoStaleFrame) {
    Movie m(1);
    auto item = PlayerItem::make(URLAsset::make(m.path));
    int ends = 0;
    item->addEndObserver([&] { ++ends; });
    Harness h(item);
    ASSERT_TRUE(h.ready());
    h.player->play();
    h.play(1.5);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(h.player->rate(), 0);
    // The clock ran to 1.5 s, but the player's time stops exactly at the duration.
    EXPECT_EQ(h.player->currentTime(), item->duration());
    EXPECT_EQ(h.shown(), 29);
    // Loop: seek 0, play; the first frame shown is frame 0.
    std::vector<int> shown;
    h.player->addFrameObserver([&](const PixelBufferPtr& f, Time) { shown.push_back(fixtures::frameNumber(*f)); });
    ASSERT_TRUE(h.seek(0));
    h.player->play();
    h.play(0.2);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0);
    // Numbers must rise by one, so a leftover frame 29 or a skipped frame would show up.
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], shown[i - 1] + 1);
    // End action none: the rate stays, the time stops at the end.
    h.player->setActionAtItemEnd(PlayerActionAtItemEnd::None);
    // Continues from about 0.2 s, far enough to cross the end a second time.
    h.play(1.2);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(h.player->rate(), 1);
    EXPECT_EQ(h.player->currentTime(), item->duration());
}

TEST(Player, ANewItemKeepsTheOldFrameUntilItsOwn) {
    Movie a(1), b(1);
    Harness h(PlayerItem::make(URLAsset::make(a.path)));
    ASSERT_TRUE(h.ready());
    // Puts the old item on frame 15, so its picture differs from the new item's frame 0 although
    // both movies look alike.
    ASSERT_TRUE(h.seek(0.5));
    auto old = h.player->currentFrame();
    auto next = PlayerItem::make(URLAsset::make(b.path));
    std::vector<PixelBufferPtr> seen;
    h.player->addFrameObserver([&](const PixelBufferPtr& f, Time) { seen.push_back(f); });
    h.player->replaceCurrentItem(next);
    // Checked before the main loop runs: the swap itself must not clear the screen.
    EXPECT_EQ(h.player->currentFrame(), old);
    dispatch::runMainLoopUntil([&] { return !seen.empty(); }, 20);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(fixtures::frameNumber(*seen[0]), 0);
    EXPECT_EQ(h.player->currentItem(), next);
}

TEST(Player, ANewCompositionIsShownAtTheSameTime) {
    Movie m(2);
    auto asset = URLAsset::make(m.path);
    auto item = PlayerItem::make(asset);
    Harness h(item);
    ASSERT_TRUE(h.ready());
    ASSERT_TRUE(h.seek(1.0));
    // A fresh counter, so a count above zero proves that the new composition made a picture while
    // the player was paused.
    auto count = std::make_shared<std::atomic<int>>(0);
    item->setVideoComposition(fixtures::countedComposition(asset, count));
    dispatch::runMainLoopUntil([&] { return count->load() > 0 && h.player->currentFrameTime() == s(1.0); }, 20);
    EXPECT_GE(count->load(), 1);
    EXPECT_EQ(h.shown(), 30);
}

TEST(Player, InvalidateStopsRequestsAndObservers) {
    Movie m(2);
    auto count = std::make_shared<std::atomic<int>>(0);
    auto asset = URLAsset::make(m.path);
    auto item = PlayerItem::make(asset);
    item->setVideoComposition(fixtures::countedComposition(asset, count));
    Harness h(item);
    ASSERT_TRUE(h.ready());
    int reports = 0, frames = 0;
    bool completed = false;
    h.player->addPeriodicTimeObserver(s(0.03), [&](Time) { ++reports; });
    h.player->addFrameObserver([&](const PixelBufferPtr&, Time) { ++frames; });
    h.player->play();
    h.play(0.3);
    // The main loop does not run between the seek and invalidate(), so the completion is still
    // outstanding when the player is shut down.
    h.player->seekToTime(s(1.5), Time::zero(), Time::zero(), [&](bool) { completed = true; });
    h.player->invalidate();
    int composedAt = count->load(), reportsAt = reports, framesAt = frames;
    h.play(0.5);
    // The condition is never true, so the loop runs for its full limit and gives late work a
    // chance to show itself.
    dispatch::runMainLoopUntil([] { return false; }, 0.2);
    EXPECT_EQ(count->load(), composedAt);
    EXPECT_EQ(reports, reportsAt);
    EXPECT_EQ(frames, framesAt);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(h.player->isValid());
}

TEST(Player, ASlowCompositorDropsLateFramesOnTheSystemClock) {
    Movie m(2);
    auto count = std::make_shared<std::atomic<int>>(0);
    auto asset = URLAsset::make(m.path);
    auto item = PlayerItem::make(asset);
    // Four requests at a time at most, each 150 ms: under 27 frames a second.
    item->setVideoComposition(fixtures::countedComposition(asset, count, 150));
    // No clock is given, so the player runs in real time and the compositor's delay makes frames
    // late.
    Player::Options o;
    o.audioOutput = makeNullAudioOutput();
    auto player = Player::make(item, o);
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return player->currentFrame() != nullptr; }, 20));
    player->play();
    dispatch::runMainLoopUntil([&] { return player->rate() == 0; }, 10);
    auto st = player->stats();
    EXPECT_GT(st.framesDropped, 10);
    // The movie has 60 frames. Four requests per 150 ms allow about 53 in its two seconds, so some
    // must be dropped.
    EXPECT_LT(st.framesPresented, 50);
}

TEST(Player, SoundFollowsGainAndMute) {
    Movie m(2, 30, true);
    Harness h(PlayerItem::make(URLAsset::make(m.path)));
    ASSERT_TRUE(h.ready());
    // The loudest sample over a few pulls: the tone's peak times the gain, however much of each
    // pull the feeding thread had ready.
    auto peak = [&] {
        float best = 0;
        std::vector<float> chunk(1024 * 2);
        // Retries while all is silent, up to 400 times with 2 ms between, to give the feeding
        // thread time. The manual clock stays still; pulling alone draws the sound.
        for (int tries = 0; tries < 400 && best == 0; ++tries) {
            for (int k = 0; k < 4; ++k) {
                // The count is in frames of two channels, hence a buffer of 2048 floats.
                h.output->pull(chunk.data(), 1024);
                for (float v : chunk)
                    best = std::max(best, std::fabs(v));
            }
            if (best == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return double(best);
    };
    h.player->play();
    // Let the feeder fill, then measure at three gains.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    double one = peak();
    h.player->setVolume(3);
    double three = peak();
    // Muting must win over the volume of 3 that is still set, giving samples of exactly zero.
    h.player->setMuted(true);
    std::vector<float> silent(1024 * 2);
    h.output->pull(silent.data(), 1024);
    // Stops the test before the division below if no sound came out.
    ASSERT_GT(one, 0.01);
    EXPECT_NEAR(three / one, 3.0, 0.15);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0; }));
}
