/*
 * Drives an MNTVideoPlayerView over a generated numbered movie and checks its reports, seeks,
 * composition handling, drawing and shutdown. Each test calls open to make the movie and the view,
 * and most then wait in ready before they touch playback. Two clocks are in play: the main loop
 * runs in real time until frames have arrived, while playback moves on through sim->advance.
 * Results are read from the recorder's log and times and from the shared count of composed frames.
 */
#include <gtest/gtest.h>

#include "av/MediaFixtures.hpp"
#include "editor/MNTVideoPlayerView.hpp"
#include "foundation/Dispatch.hpp"
#include "ui/Render.hpp"
#include "ui/UiFixture.hpp"

using foundation::Time;
namespace dispatch = foundation::dispatch;

namespace {

Time s(double seconds) { return Time::makeWithSeconds(seconds, 600); }

// Status changes and the end go into one log so that their order can be compared. The times are
// kept apart, because their number varies with the reporting interval.
struct Recorder : MNTVideoPlayerViewDelegate {
    std::vector<std::string> log;
    std::vector<double> times;
    void videoPlayerChangedStatusPlaying(bool playing) override { log.push_back(playing ? "YES" : "NO"); }
    void videoPlayerPlayingAtTime(MNTVideoPlayerView&, const Time& t) override { times.push_back(t.seconds()); }
    void videoPlayerReachedEnd(MNTVideoPlayerView&) override { log.push_back("end"); }
};

struct PlayerViewTest : uitest::HeadlessTest {
    testsupport::TempDir dir;
    // Has to stay below dir: members are initialised in the order they are declared, and this one
    // calls dir.file.
    std::string path = dir.file("n.mov");
    std::shared_ptr<std::atomic<int>> composed = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<MNTVideoPlayerView> view;
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();

    // The total length is separate from the movie's length, so playback can end while there is
    // still media left, as with 2 s of movie and a total of 1 s. The function returns void because
    // ASSERT_TRUE needs that.
    void open(double seconds, double total) {
        ASSERT_TRUE(fixtures::makeNumberedMovie(path, 30, seconds, false));
        auto asset = av::URLAsset::make(path);
        view = MNTVideoPlayerView::initWithAsset(asset, fixtures::countedComposition(asset, composed), nullptr, s(total));
        view->setFrame(ui::Rect::make(0, 0, 320, 320));
        view->setDelegate(delegate);
        rootView().addSubview(view);
    }
    // Waits up to 20 real seconds for both the time observer and a first picture. It returns false
    // on a timeout, so callers assert it.
    bool ready() {
        return dispatch::runMainLoopUntil([&] { return view->hasTimeObserver() && view->playerLayer()->frameImage(); }, 20);
    }
    // Real time for the workers, then simulated time for the clock.
    bool settle(const std::function<bool()>& done) { return dispatch::runMainLoopUntil(done, 20); }
};

}  // namespace

TEST_F(PlayerViewTest, PlayingToTheTotalLengthReportsPausesAndEnds) {
    open(2, 1.0);
    ASSERT_TRUE(ready());
    view->play();
    // Runs 0.3 s past the total of 1 s, so that anything reported after the end would show up in
    // the log.
    sim->advance(1.3);
    ASSERT_GE(delegate->times.size(), 25u);
    for (size_t i = 1; i < delegate->times.size(); ++i)
        EXPECT_LE(delegate->times[i] - delegate->times[i - 1], 0.05);
    // The first report at or past the length: NO, then the end; nothing after.
    auto past = std::find_if(delegate->times.begin(), delegate->times.end(), [](double t) { return t >= 1.0; });
    ASSERT_NE(past, delegate->times.end());
    EXPECT_LT(*past, 1.0 + 0.05);
    EXPECT_EQ(delegate->log, (std::vector<std::string> { "YES", "NO", "end" }));
    EXPECT_FALSE(view->isPlaying());
    // The view stays at the report that ended playback, which may lie a little after 1.0, and is
    // not moved back to the exact length.
    EXPECT_NEAR(view->currentTime().seconds(), *past, 0.02);
}

TEST_F(PlayerViewTest, RefreshDisplayNearTheEndComposesTheShownTimeAgain) {
    open(2, 2.0);
    ASSERT_TRUE(ready());
    bool done = false;
    // Half a millisecond before the end, at 1.9995 s.
    Time c = s(2.0) - Time::make(1, 2000);
    view->setCurrentTime(c, [&](bool) { done = true; });
    ASSERT_TRUE(settle([&] { return done; }));
    // Read after the seek has completed, so that the frames composed for the seek are not counted.
    int before = composed->load();
    view->refreshDisplay();
    ASSERT_TRUE(settle([&] { return composed->load() >= before + 2 && view->player()->currentFrameTime() == c; }));
    EXPECT_EQ(view->currentTime(), c);
    // The wait above accepts two or more, so this line is what catches a third composition.
    EXPECT_EQ(composed->load(), before + 2);
}

TEST_F(PlayerViewTest, SeekBeforeReadyDoesNothing) {
    open(1, 1.0);
    bool called = false;
    view->setCurrentTime(s(0.5), [&](bool) { called = true; });
    EXPECT_TRUE(delegate->log.empty());
    ASSERT_TRUE(ready());
    sim->advance(0.2);
    // The condition is never true, so the loop runs for the whole 0.1 s and a late completion
    // would get its chance.
    dispatch::runMainLoopUntil([] { return false; }, 0.1);
    EXPECT_FALSE(called);
    EXPECT_EQ(view->currentTime(), Time::zero());
}

TEST_F(PlayerViewTest, ASeekReportsTheRealPlayingState) {
    open(2, 2.0);
    ASSERT_TRUE(ready());
    view->setCurrentTime(s(0.5));
    view->play();
    view->setCurrentTime(s(1.0));
    // The seek while paused logs NO, play logs YES, and the seek during playback logs YES again
    // because it does not pause.
    EXPECT_EQ(delegate->log, (std::vector<std::string> { "NO", "YES", "YES" }));
    EXPECT_TRUE(view->isPlaying());
}

TEST_F(PlayerViewTest, CurrentTimeIsZeroWithoutAValidTime) {
    auto empty = MNTVideoPlayerView::initWithAsset(nullptr, nullptr, nullptr, s(1));
    EXPECT_EQ(empty->currentTime(), Time::zero());
    EXPECT_FALSE(empty->playerItemDuration().isValid());
    open(1, 1.0);
    EXPECT_EQ(view->currentTime(), Time::zero());  // not ready yet
}

TEST_F(PlayerViewTest, NilCompositionKeepsTheItemsAndANewAssetGetsNone) {
    open(1, 1.0);
    auto vc = view->playerItem()->videoComposition();
    ASSERT_TRUE(vc);
    view->setVideoComposition(nullptr);
    EXPECT_EQ(view->playerItem()->videoComposition(), vc);
    // The same movie again, yet the new item starts without the composition that the old one had.
    view->setAsset(av::URLAsset::make(path));
    EXPECT_FALSE(view->playerItem()->videoComposition());
}

TEST_F(PlayerViewTest, TheFrameIsDrawnLetterBoxedAtThePixelSize) {
    open(1, 1.0);
    ASSERT_TRUE(ready());
    auto image = view->playerLayer()->frameImage();
    // 160 x 90 fitted in 320 x 320 points at scale 2.
    EXPECT_EQ(image->pixelWidth(), 640);
    EXPECT_EQ(image->pixelHeight(), 360);
    auto rect = view->playerLayer()->videoRect();
    // A 16:9 picture 320 points wide is 180 high, which leaves (320 - 180) / 2 = 70 points above
    // and below it.
    EXPECT_NEAR(rect.origin.y, 70, 0.5);
    EXPECT_NEAR(rect.size.height, 180, 0.5);
    auto shot = ui::snapshotView(*view, 1);
    ASSERT_TRUE(shot);
    // At scale 1 pixels equal points: y = 20 lies in the bar from 0 to 70, y = 160 in the picture
    // from 70 to 250.
    EXPECT_LT(shot->pixelAt(160, 20)->a, 0.01);   // bar: clear
    EXPECT_GT(shot->pixelAt(160, 160)->a, 0.99);  // picture
}

TEST_F(PlayerViewTest, InvalidateStopsEverything) {
    open(2, 2.0);
    ASSERT_TRUE(ready());
    view->play();
    sim->advance(0.2);
    view->invalidate();
    // Both counts are taken after invalidate, so any later report or composed frame makes them
    // differ.
    size_t reports = delegate->times.size();
    int requests = composed->load();
    sim->advance(0.5);
    dispatch::runMainLoopUntil([] { return false; }, 0.1);
    EXPECT_EQ(delegate->times.size(), reports);
    EXPECT_EQ(composed->load(), requests);
    EXPECT_FALSE(view->playerLayer());
    EXPECT_FALSE(view->playerItem());
}
