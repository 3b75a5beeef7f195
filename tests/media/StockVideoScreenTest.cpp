// The stock-video screen in a headless window over the fake backend: searching, the clear
// button, the preview and its cache, importing with progress, cancel and errors.
#include "BrowserFixture.hpp"

#include "av/AudioOutput.hpp"
#include "foundation/Format.hpp"
#include "model/MNTConstants.hpp"
#include "media/MNTPixabayVideoImportViewController.hpp"
#include "media/MNTStockSearch.hpp"
#include "support/LocalHttpServer.hpp"

namespace files = foundation::files;

namespace {

// Records what the screen reports, so a test can read it afterwards. The path stays empty until a
// video is handed over, which lets a test tell "nothing delivered" from "delivered".
struct Picked : MNTPixabayVideoImportViewControllerDelegate {
    std::optional<std::string> path;
    int cancels { 0 };
    void pixabayVideoImportViewControllerFinishedPickingAssetsSelectedVideoURLString(MNTPixabayVideoImportViewController&, const std::string& p) override {
        path = p;
    }
    void pixabayVideoImportViewControllerCanceled(MNTPixabayVideoImportViewController&) override { ++cancels; }
};

class StockVideoScreenTest : public BrowserTest {
protected:
    // The base fixture has to run first, because the environment below uses its fake backend, HTTP
    // client and cache. Both overrides are in place before a test makes its screen in open().
    void SetUp() override {
        BrowserTest::SetUp();
        MNTStockEnvironment e;
        e.baseURL = fake.baseURL() + "/";
        e.apiKey = "key";
        e.http = http;
        e.cache = cache;
        e.timeoutSeconds = 2;
        e.languageCode = [] { return std::string("en"); };
        mntSetStockEnvironmentForTesting(e);
        // Fifty hits is the count open() waits for. A test that wants another result changes this
        // reply after open(), otherwise open() times out.
        fake.setStockReply({ 200, hits(50).dump() });
        // The fixture keeps its own pointer to the preview cache, so a test can seed and inspect
        // the same cache the player is given.
        previews = std::make_shared<ZOWVideoCache>(dir.file("previews"));
        ZOWVideoPlayer::Environment pe;
        pe.cache = previews;
        pe.audioOutput = av::makeNullAudioOutput();
        ZOWVideoPlayer::setDefaultEnvironmentForTesting(pe);
        // The body is filler, not a playable movie. The tests look at which addresses are
        // requested and which bytes are delivered, not at playback.
        videos.setDefaultReply({ 200, std::string(40000, 'm'), "video/mp4" });
    }
    // Delays end first so a throttled reply does not linger, and the screen goes while the test
    // environments are still set. Both overrides are removed at the end, so that later tests do
    // not inherit them.
    void TearDown() override {
        videos.stopDelays();
        screen.reset();
        BrowserTest::TearDown();
        ZOWVideoPlayer::setDefaultEnvironmentForTesting(std::nullopt);
        mntSetStockEnvironmentForTesting(std::nullopt);
    }
    // Builds a search reply with n entries. The size and the index are part of each address, so
    // hit 0 offers /large0.mp4, /medium0.mp4 and /small0.mp4, and the recorded request shows which
    // rendition the screen chose.
    nlohmann::json hits(int n) {
        nlohmann::json list = nlohmann::json::array();
        for (int k = 0; k < n; ++k) {
            auto rendition = [&](const std::string& size) {
                return nlohmann::json { { "url", videos.baseURL() + "/" + size + std::to_string(k) + ".mp4" }, { "height", 360 },
                                        { "thumbnail", videos.baseURL() + "/thumb" + std::to_string(k) + ".jpg" } };
            };
            list.push_back({ { "videos", { { "large", rendition("large") }, { "medium", rendition("medium") }, { "small", rendition("small") } } } });
        }
        return { { "hits", list } };
    }
    // Presents the screen and returns once the first search has filled the list. The delegate is
    // set before presenting, so no early report is missed.
    void open() {
        screen = std::make_shared<MNTPixabayVideoImportViewController>();
        screen->setDelegate(picked);
        screen->setTransitioningDelegate(transitions);
        root->presentViewController(screen, true);
        ASSERT_TRUE(settle([&] { return screen->videoArray().size() == 50; }));
        rest();
    }
    // Scans the recorded requests in order and keeps the last match. Calling rfind with position 0
    // tests for a prefix. Without a match the result is empty, and a find on it gives npos.
    std::string lastStockTarget() {
        std::string last;
        for (auto& r : fake.server().requests())
            if (r.target.rfind("/api/", 0) == 0)
                last = r.target;
        return last;
    }
    // Selects the first video the way a user does: the tap opens the preview, and cancelling the
    // preview returns to the list with the cell still selected. The ASSERT macros return from the
    // function, so it has to be void.
    void selectFirst() {
        auto cell = screen->searchResultsCollectionView()->cellForItem(ui::IndexPath::make(0));
        ASSERT_TRUE(cell);
        sim->tapView(cell.get());
        ASSERT_TRUE(settle([&] { return screen->presentedViewController() != nullptr; }));
        rest();
        auto preview = std::dynamic_pointer_cast<MNTPlayerViewController>(screen->presentedViewController());
        ASSERT_TRUE(preview);
        // The preview streams the low-resolution address; its request leaves from another thread.
        ASSERT_TRUE(settle([&] {
            for (auto& r : videos.requests())
                if (r.target == "/small0.mp4")
                    return true;
            return false;
        }));
        // The preview is closed after its request has been seen. Closing it sooner could stop the
        // request before it leaves, and the check for /small0.mp4 would then depend on timing.
        sim->tapView(preview->cancelButton());
        ASSERT_TRUE(settle([&] { return screen->presentedViewController() == nullptr; }));
        rest();
    }
    // Builds the expected overlay text from the same localized pattern. In the pattern %d takes
    // the number and %% prints one percent sign, so 0 begins with "0%" when the pattern is not
    // translated.
    std::string downloadingText(int percent) {
        return foundation::format(MNTConstants::getLocalizedString("%d%% Downloading...\n\nTAP TO CANCEL").c_str(), percent);
    }

    // Serves the renditions, apart from the fake backend that answers searches, so media requests
    // and search requests are counted separately.
    testsupport::LocalHttpServer videos;
    std::shared_ptr<ZOWVideoCache> previews;
    std::shared_ptr<MNTPixabayVideoImportViewController> screen;
    std::shared_ptr<Picked> picked { std::make_shared<Picked>() };
};

}  // namespace

TEST_F(StockVideoScreenTest, OpensWithTheEditorsChoiceAndSearchesTypedWords) {
    open();
    // With no keyword typed, the first search asks for the editors' choice and for fifty results a
    // page.
    EXPECT_NE(lastStockTarget().find("editors_choice=true"), std::string::npos);
    EXPECT_NE(lastStockTarget().find("per_page=50"), std::string::npos);
    EXPECT_FALSE(screen->pixabayContainer()->isHidden());
    EXPECT_FALSE(screen->searchResultsCollectionView()->isHidden());
    EXPECT_TRUE(screen->deleteKeywordButton()->isHidden());

    // Return on an empty field sends nothing.
    const size_t before = fake.count("/api/");
    sim->tapView(screen->searchTermTextField());
    sim->key(ui::Key::Return);
    rest();
    EXPECT_EQ(fake.count("/api/"), before);

    // The clear button follows the text.
    sim->typeText("a");
    EXPECT_FALSE(screen->deleteKeywordButton()->isHidden());
    // Backspace removes the single letter typed above, so the field is empty again and the button
    // has to hide without a search being sent.
    sim->key(ui::Key::Backspace);
    EXPECT_TRUE(screen->deleteKeywordButton()->isHidden());

    // Three hits instead of fifty make the new result distinguishable from the list open() loaded.
    // The reply has to be set before Return sends the search.
    fake.setStockReply({ 200, hits(3).dump() });
    sim->typeText("two words");
    sim->key(ui::Key::Return);
    ASSERT_TRUE(settle([&] { return screen->videoArray().size() == 3; }));
    // The space is escaped as a plus sign, and the same escaped form has to appear in the query.
    EXPECT_EQ(screen->escapedKeyword(), "two+words");
    EXPECT_NE(lastStockTarget().find("q=two+words"), std::string::npos) << lastStockTarget();
    EXPECT_FALSE(screen->deleteKeywordButton()->isHidden());

    // Clearing searches the editors' choice again.
    fake.setStockReply({ 200, hits(50).dump() });
    sim->tapView(screen->deleteKeywordButton());
    EXPECT_EQ(screen->searchTermTextField()->text(), "");
    // The list grows from 3 back to 50, which shows that a new search ran and that the field was
    // not merely emptied.
    ASSERT_TRUE(settle([&] { return screen->videoArray().size() == 50; }));
}

TEST_F(StockVideoScreenTest, ImportNeedsASelectionAndTheClosedPreviewEmptiesItsCache) {
    open();
    // Nothing is selected yet, so the error has to be up as soon as the tap returns; there is no
    // download to wait for.
    sim->tapView(screen->importButton());
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(ui::ProgressOverlay::status(), MNTConstants::getLocalizedString("Please select video to import"));
    ui::ProgressOverlay::dismiss();
    rest();

    // Seeding a file creates the cache directory. Without it the check after the preview closes
    // would also pass if the directory had never existed.
    previews->cacheVideoWithData("old preview", videos.baseURL() + "/earlier.mp4");
    ASSERT_TRUE(files::exists(previews->videoCachedDirectoryPath()));
    selectFirst();
    // The selection survives the closed preview and refers to the very cell the collection view
    // shows at index 0.
    EXPECT_EQ(screen->selectedCell(), screen->searchResultsCollectionView()->cellForItem(ui::IndexPath::make(0)).get());
    EXPECT_FALSE(files::exists(previews->videoCachedDirectoryPath()));
    bool askedForLowResolution = false;
    for (auto& r : videos.requests())
        askedForLowResolution = askedForLowResolution || r.target == "/small0.mp4";
    EXPECT_TRUE(askedForLowResolution);
}

TEST_F(StockVideoScreenTest, OverlayTapCancelsARunningDownloadSilently) {
    open();
    selectFirst();
    testsupport::ScriptedReply slow { 200, std::string(200000, 'v'), "video/mp4" };
    // 200000 bytes in pieces of 2000 are 100 pieces, at 0.05 seconds apart about five seconds.
    // That leaves time to see progress and tap. The reply is set after selectFirst(), so the
    // preview still gets the quick one.
    slow.chunkBytes = 2000;
    slow.chunkDelaySeconds = 0.05;
    videos.setDefaultReply(slow);
    sim->tapView(screen->importButton());
    EXPECT_EQ(ui::ProgressOverlay::status(), downloadingText(0));
    // Waiting until the percentage has left zero makes sure the tap below meets a transfer that is
    // already moving.
    ASSERT_TRUE(settle([&] { return screen->isDownloading() && ui::ProgressOverlay::status() != downloadingText(0); }));
    // A real tap at a point in the window goes through touch handling, unlike the next test, which
    // posts the notification directly.
    sim->tap({ 195, 422 });
    ASSERT_TRUE(settle([&] { return !screen->isDownloading(); }));
    rest();
    EXPECT_FALSE(ui::ProgressOverlay::isShowingError());
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    // Cancelling delivers nothing and shows no error, and the list and the selection stay, so the
    // user can import again at once.
    EXPECT_FALSE(picked->path);
    EXPECT_EQ(screen->videoArray().size(), 50u);
    EXPECT_TRUE(screen->selectedCell());
}

TEST_F(StockVideoScreenTest, AnIdleOverlayTapDoesNotHideALaterError) {
    open();
    selectFirst();
    // No download is running here. If the screen kept this touch as a cancel request, the 404
    // below would count as cancelled and its error would stay hidden.
    foundation::NotificationCenter::defaultCenter().post(ui::kProgressOverlayTouchNotification);
    videos.setDefaultReply({ 404, "gone", "text/plain" });
    sim->tapView(screen->importButton());
    ASSERT_TRUE(settle([&] { return !screen->isDownloading(); }));
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());

    // A download that works hands its file over.
    ui::ProgressOverlay::dismiss();
    rest();
    // The body uses another letter and length than the default reply, so the comparison below
    // shows that the file came from this download.
    videos.setDefaultReply({ 200, std::string(5000, 'v'), "video/mp4" });
    sim->tapView(screen->importButton());
    ASSERT_TRUE(settle([&] { return picked->path.has_value(); }));
    EXPECT_EQ(files::readFile(*picked->path).value(), std::string(5000, 'v'));
}

TEST_F(StockVideoScreenTest, OfflineAsksForAConnection) {
    // Set before the screen exists, so its first search already finds no connection. open() cannot
    // be used here, as it waits for fifty videos.
    setOffline();
    screen = std::make_shared<MNTPixabayVideoImportViewController>();
    screen->setTransitioningDelegate(transitions);
    root->presentViewController(screen, true);
    sim->advance(0.6);
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(ui::ProgressOverlay::status(), MNTConstants::getLocalizedString("Internet Connection Required"));
    // No request reached the backend, so the connection is checked before the search is sent.
    EXPECT_EQ(fake.count("/api/"), 0u);
    // BACK tells the delegate.
    ui::ProgressOverlay::dismiss();
    rest();
    // The delegate is attached after the error was shown, so the single cancel counted below comes
    // from the back button.
    screen->setDelegate(picked);
    sim->tapView(screen->backButton());
    EXPECT_EQ(picked->cancels, 1);
}
