// The streaming preview player on a generated clip served slowly by a local server.
#include <gtest/gtest.h>

#include "av/AudioOutput.hpp"
#include "foundation/Files.hpp"
#include "media/ZOWVideoView.hpp"
#include "support/LocalHttpServer.hpp"
#include "support/TestSupport.hpp"

using testsupport::LocalHttpServer;
using testsupport::ScriptedReply;
namespace files = foundation::files;

namespace {

// A movie whose index comes first, as streamed movies are written.
std::string streamableMovie(const testsupport::TempDir& dir, const std::string& name, double seconds) {
    testsupport::MovieOptions o;
    o.seconds = seconds;
    const std::string raw = dir.file(name + ".raw.mov");
    const std::string out = dir.file(name + ".mp4");
    // A failure here or below gives an empty string, which SetUp() turns into a failed assertion
    // before a test runs.
    if (!testsupport::makeMovie(raw, o))
        return {};
    std::string log;
    // ffmpeg copies the streams without encoding them again, and +faststart moves the index in
    // front of the media data. A player needs the index first to begin before the rest has
    // arrived.
    if (testsupport::run({ "ffmpeg", "-v", "error", "-y", "-i", raw, "-c", "copy", "-movflags", "+faststart", out }, &log) != 0)
        return {};
    return files::readFile(out).valueOr(std::string());
}

// Keeps the player's reports in the order they came, so tests can check both the sequence and how
// often something happened.
struct Events : ZOWVideoPlayerDelegate {
    std::vector<std::string> names;
    std::vector<double> availableAtStream;
    int count(const std::string& name) const { return int(std::count(names.begin(), names.end(), name)); }
    bool has(const std::string& name) const { return count(name) > 0; }
    void videoPlayerDidStartPlayVideo(ZOWVideoPlayer&) override { names.push_back("start"); }
    void videoPlayerDidStartStreamVideo(ZOWVideoPlayer& p) override {
        names.push_back("stream");
        // The loaded duration is taken at the moment streaming starts. Read later by the test, it
        // would already have grown with the download.
        availableAtStream.push_back(p.availableDuration());
    }
    void videoPlayerDidEndPlayVideo(ZOWVideoPlayer&) override { names.push_back("end"); }
    void videoPlayerDidStuck(ZOWVideoPlayer&) override { names.push_back("stuck"); }
    void videoPlayerDidResume(ZOWVideoPlayer&) override { names.push_back("resume"); }
    void videoPlayerDidReset(ZOWVideoPlayer&) override { names.push_back("reset"); }
    void videoPlayerDidFailedPlayVideo(ZOWVideoPlayer&) override { names.push_back("failed"); }
};

class StreamingPlayerTest : public testing::Test {
protected:
    // The clips are generated once for the suite, since each needs a movie to be written and an
    // ffmpeg run. The tests only read them.
    static void SetUpTestSuite() {
        suiteDir = new testsupport::TempDir();
        fiveSeconds = new std::string(streamableMovie(*suiteDir, "five", 5));
        oneSecond = new std::string(streamableMovie(*suiteDir, "one", 1));
    }
    static void TearDownTestSuite() {
        delete fiveSeconds;
        delete oneSecond;
        delete suiteDir;
    }
    void SetUp() override {
        ASSERT_FALSE(fiveSeconds->empty());
        ASSERT_FALSE(oneSecond->empty());
        http->setTimeoutLimit(10);
        cache = std::make_shared<ZOWVideoCache>(dir.file("previews"));
        // The environment is set before the view is made, so that the view's player is created
        // with the test cache, the test client and no real audio device.
        ZOWVideoPlayer::Environment e;
        e.cache = cache;
        e.loader.http = http;
        e.audioOutput = av::makeNullAudioOutput();
        ZOWVideoPlayer::setDefaultEnvironmentForTesting(e);
        root = ui::View::make(ui::Rect { 0, 0, 320, 240 });
        view = ui::View::make<CommonVideoView>(ui::Rect { 0, 0, 320, 180 });
        root->addSubview(view);
        view->videoPlayer()->setDelegate(events);
    }
    // Stops the delays and the playback before the view is released, and removes the default
    // environment last, once no player of this test is left.
    void TearDown() override {
        server.stopDelays();
        view->stopVideoPlay();
        view.reset();
        root.reset();
        ZOWVideoPlayer::setDefaultEnvironmentForTesting(std::nullopt);
    }
    // The body in about `chunks` pieces, `delay` seconds apart.
    void serve(const std::string& body, int chunks, double delay) {
        ScriptedReply r { 200, body, "video/mp4" };
        // The division rounds down, so 1005 bytes in 50 chunks give pieces of 20 and a 51st piece
        // of 5. The lower bound of 1 keeps a body shorter than the chunk count from giving a piece
        // size of 0.
        r.chunkBytes = std::max<size_t>(1, body.size() / chunks);
        r.chunkDelaySeconds = delay;
        server.setDefaultReply(r);
    }
    std::string url(const std::string& name = "clip.mp4") const { return server.baseURL() + "/" + name; }
    ZOWVideoPlayer& player() { return *view->videoPlayer(); }
    bool waitUntil(const std::function<bool()>& condition, double seconds) {
        return foundation::dispatch::runMainLoopUntil(condition, seconds);
    }

    static testsupport::TempDir* suiteDir;
    static std::string* fiveSeconds;
    static std::string* oneSecond;
    testsupport::TempDir dir;
    LocalHttpServer server;
    std::shared_ptr<sys::HttpClient> http { std::make_shared<sys::HttpClient>() };
    std::shared_ptr<ZOWVideoCache> cache;
    std::shared_ptr<ui::View> root;
    std::shared_ptr<CommonVideoView> view;
    std::shared_ptr<Events> events { std::make_shared<Events>() };
};

// Static members need a definition outside the class. They stay null until SetUpTestSuite() fills
// them.
testsupport::TempDir* StreamingPlayerTest::suiteDir = nullptr;
std::string* StreamingPlayerTest::fiveSeconds = nullptr;
std::string* StreamingPlayerTest::oneSecond = nullptr;

}  // namespace

TEST_F(StreamingPlayerTest, StreamedClipStartsWithTwoSecondsLoadedThenComesFromTheCache) {
    // The transfer takes about three seconds for a clip of five, so data arrives faster than it is
    // played and the clip should not stall.
    serve(*fiveSeconds, 50, 0.06);
    view->playVideoWithURL(url());
    ASSERT_TRUE(waitUntil([&] { return events->has("stream"); }, 20));
    EXPECT_EQ(events->names[0], "start");
    EXPECT_TRUE(player().isPlaying());
    ASSERT_EQ(events->availableAtStream.size(), 1u);
    EXPECT_GE(events->availableAtStream[0], 2.0);
    EXPECT_LT(events->availableAtStream[0], 5.0);  // playing began before the whole clip was there
    // The order is start, stream, resume: streaming is reported before the resume that goes with
    // playing.
    EXPECT_EQ(events->names[2], "resume");
    // The same address while it plays is declined and the view keeps what it plays.
    auto record = player().playerItemObject();
    EXPECT_FALSE(player().playVideoWithURL(url()));
    view->playVideoWithURL(url());
    // The same record object shows that the second call did not restart the item. A restart would
    // have made a new one.
    EXPECT_EQ(player().playerItemObject(), record);
    EXPECT_EQ(view->playingURL(), url());

    ASSERT_TRUE(waitUntil([&] { return events->has("reset"); }, 30));
    EXPECT_FALSE(player().isPlaying());
    // The end of playback and the end of caching are separate events, so the cache entry is waited
    // for on its own.
    ASSERT_TRUE(waitUntil([&] { return cache->ifVideoCacheWithOriginalURLString(url()); }, 10));
    EXPECT_EQ(events->count("stream"), 1);

    // After the reset end a new play of the address reads the cached file.
    const size_t requests = server.requestCount();
    events->names.clear();
    view->playVideoWithURL(url());
    // Nothing is waited for here. With a cached file both reports have been made by the time the
    // call returns.
    EXPECT_EQ((std::vector<std::string> { "start", "stream" }), events->names);
    ASSERT_TRUE(waitUntil([&] { return player().isPlaying(); }, 10));
    // The unchanged count shows that the replay did not go to the server.
    EXPECT_EQ(server.requestCount(), requests);

    // The app leaving and regaining focus pauses and resumes it.
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.post(kUIApplicationWillResignActiveNotification);
    ASSERT_TRUE(waitUntil([&] { return !player().isPlaying(); }, 5));
    center.post(kUIApplicationDidBecomeActiveNotification);
    ASSERT_TRUE(waitUntil([&] { return player().isPlaying(); }, 5));
}

TEST_F(StreamingPlayerTest, ShortClipStartsOnceWhollyLoaded) {
    // One second of video can never reach the two seconds a longer clip waits for, so the start
    // has to come from the clip being complete.
    serve(*oneSecond, 20, 0.05);
    view->playVideoWithURL(url());
    ASSERT_TRUE(waitUntil([&] { return events->has("stream"); }, 20));
    ASSERT_EQ(events->availableAtStream.size(), 1u);
    // The loaded part equals the item's whole duration, so playback did not begin on a partial
    // clip.
    EXPECT_NEAR(events->availableAtStream[0], player().videoPlayer()->currentItem()->duration().seconds(), 0.001);
    EXPECT_TRUE(player().isPlaying());
}

TEST_F(StreamingPlayerTest, SlowTransferStallsThenResumes) {
    // The download runs at about half the clip's pace: playback catches up with it.
    serve(*fiveSeconds, 100, 0.1);
    view->playVideoWithURL(url());
    // A hundred pieces at 0.1 seconds take about ten seconds for five seconds of video, so
    // playback runs out of data.
    ASSERT_TRUE(waitUntil([&] { return events->has("stuck"); }, 30));
    EXPECT_FALSE(player().isPlaying());
    // The first start already reports a resume, so the count is taken during the stall and has to
    // rise above that value.
    const int resumes = events->count("resume");
    ASSERT_TRUE(waitUntil([&] { return events->count("resume") > resumes; }, 30));
    EXPECT_TRUE(player().isPlaying());
    // Going on after a stall is a resume, not a second start of the stream.
    EXPECT_EQ(events->count("stream"), 1);
}

TEST_F(StreamingPlayerTest, NewerAddressWinsWhileTheOlderDownloadsIntoTheCache) {
    // Both addresses send the same clip in about 20 pieces. The older one needs about a second and
    // the newer one about 0.2, so the older is still downloading when the newer can play.
    server.setHandler([&](const testsupport::RecordedRequest& r) {
        ScriptedReply reply { 200, *fiveSeconds, "video/mp4" };
        reply.chunkBytes = fiveSeconds->size() / 20;
        reply.chunkDelaySeconds = r.target == "/a.mp4" ? 0.05 : 0.01;
        return reply;
    });
    view->playVideoWithURL(url("a.mp4"));
    view->playVideoWithURL(url("b.mp4"));
    ASSERT_TRUE(waitUntil([&] { return events->has("stream"); }, 20));
    // The second call follows before the main loop runs again, and the replaced address leaves no
    // start report of its own.
    EXPECT_EQ(events->count("start"), 1);
    EXPECT_EQ(player().playerItemObject()->originalVideoURL, url("b.mp4"));
    auto asset = std::dynamic_pointer_cast<av::URLAsset>(player().videoPlayer()->currentItem()->asset());
    ASSERT_TRUE(asset);
    // The asset holds the prefixed address, which sends its loading requests through the source
    // loader; the record keeps the plain one.
    EXPECT_EQ(asset->path(), "ZOW" + url("b.mp4"));
    // Replacing an address does not cancel its download. The complete file still ends up in the
    // cache, ready for a later play.
    ASSERT_TRUE(waitUntil([&] { return cache->ifVideoCacheWithOriginalURLString(url("a.mp4")); }, 20));
    EXPECT_EQ(files::readFile(cache->getVideoCachePathForURLString(url("a.mp4"))).value(), *fiveSeconds);
}

TEST_F(StreamingPlayerTest, FailedDownloadHidesTheLayerAndStopCancels) {
    server.setDefaultReply({ 404, "gone", "text/plain" });
    view->playVideoWithURL(url());
    // The record's status turns to 1 when the download has failed.
    ASSERT_TRUE(waitUntil([&] { return player().playerItemObject()->status == 1; }, 10));
    ASSERT_TRUE(view->videoLayerContainerView());
    EXPECT_EQ(view->videoLayerContainerView()->alpha(), 0);
    EXPECT_FALSE(cache->ifVideoCacheWithOriginalURLString(url()));
    // The failed asset's own load ends too before the server changes its answer.
    foundation::dispatch::runMainLoopUntil([] { return false; }, 0.5);
    ASSERT_TRUE(waitUntil([&] { return player().videoLoader()->launchedTaskCount() == 0; }, 10));
    const size_t failedRequests = server.requestCount();
    // A failed address is played again when asked.
    serve(*fiveSeconds, 100, 0.1);
    view->playVideoWithURL(url());
    // Both conditions are needed: the higher request count shows that a new download was begun,
    // and the task count that it is still running when it is stopped.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() > failedRequests && player().videoLoader()->launchedTaskCount() == 1; }, 10));
    view->stopVideoPlay();
    ASSERT_TRUE(waitUntil([&] { return player().videoLoader()->launchedTaskCount() == 0; }, 10));
    // The condition is never true, so the loop simply runs for 0.3 seconds. A late write to the
    // cache would show up in that time and fail the check below.
    foundation::dispatch::runMainLoopUntil([] { return false; }, 0.3);
    EXPECT_FALSE(cache->ifVideoCacheWithOriginalURLString(url()));
    EXPECT_FALSE(player().isPlaying());
}
