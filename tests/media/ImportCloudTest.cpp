// The import over a library whose items may first be downloaded (a cloud double serving from the
// local server): the download's percentage, a tap that cancels a video's download and changes
// nothing during a photo's, the download errors, and composed videos exported before use.
#include "ImportFixture.hpp"

#include "foundation/Format.hpp"
#include "foundation/NotificationCenter.hpp"
#include "support/FakeCloudPhotoLibrary.hpp"
#include "support/LocalHttpServer.hpp"

namespace files = foundation::files;

namespace {

// Adds to ImportTest a library whose items can be marked as cloud items and served by a local
// server. A test lists the files first, then scripts the server's reply, registers the item by its
// identifier and taps NEXT.
class ImportCloudTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        ASSERT_TRUE(files::createDirectory(dir.file("downloads")).ok());
        // The base SetUp has to run first, since it makes the library wrapped here. The setting
        // below is static and outlives the fixture, which is why TearDown takes it out again.
        cloud = std::make_shared<testsupport::FakeCloudPhotoLibrary>(dir.file("downloads"), std::make_shared<sys::LibraryAssetRequests>(library));
        MNTAssetListViewController::setLibraryRequestsForTesting(cloud);
    }
    void TearDown() override {
        // The scripted delays end before the screen goes down, so a reply still being paced out
        // does not drag on through the teardown.
        server.stopDelays();
        ImportTest::TearDown();
        MNTAssetListViewController::setLibraryRequestsForTesting(nullptr);
    }
    // Reads the list as it stands, so the file must already be listed: call open() first, and
    // tab() for a photo.
    std::string idOf(const std::string& name) { return list->assetsFetchResults()[size_t(indexOf(name))]->localIdentifier; }
    // A body sent slowly enough for a few progress reports and a tap.
    testsupport::ScriptedReply slowly(const std::string& body, const std::string& type) {
        testsupport::ScriptedReply reply { 200, body, type };
        // Twenty chunks a tenth of a second apart make a download of about two seconds: a
        // 10,000-byte body goes out 500 bytes at a time. A body under 20 bytes would divide to
        // zero, hence the floor of one byte.
        reply.chunkBytes = std::max<size_t>(1, body.size() / 20);
        reply.chunkDelaySeconds = 0.1;
        return reply;
    }
    static void tapOverlay() { foundation::NotificationCenter::defaultCenter().post(ui::kProgressOverlayTouchNotification); }
    // The percentage at the moment of polling can't be foreseen, so the status is compared with
    // the localized text for each value from 0 to 100. The whole text must match, so a photo's
    // "35% Downloading..." does not pass for a video's, which goes on with the cancel hint.
    static bool isDownloadText(const std::string& status, bool video) {
        const std::string key = video ? "%d%% Downloading...\n\nTAP TO CANCEL" : "%d%% Downloading...";
        for (int p = 0; p <= 100; ++p)
            if (status == foundation::format(MNTConstants::getLocalizedString(key).c_str(), p))
                return true;
        return false;
    }
    bool waitForDownloadText(bool video) {
        return settle([&] { return isDownloadText(ui::ProgressOverlay::status(), video); }, 30);
    }
    bool waitForEnd() {
        // Looks for a count above zero, not for a rise as next() does. The count must therefore be
        // zero when a run begins, and an error left by an earlier run must be dismissed first.
        return settle([&] { return !list->isImporting() && (answers->finished > 0 || ui::ProgressOverlay::isShowingError()); }, 60);
    }

    testsupport::LocalHttpServer server;
    std::shared_ptr<testsupport::FakeCloudPhotoLibrary> cloud;
};

TEST_F(ImportCloudTest, ACloudVideoShowsItsDownloadAndATapCancelsIt) {
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/cloud.mov", { .seconds = 1 }));
    open();
    server.setDefaultReply(slowly(*files::readFile(videos() + "/cloud.mov"), "video/quicktime"));
    cloud->addCloudItem(idOf("cloud.mov"), server.baseURL() + "/cloud.mov");
    choose("cloud.mov");
    sim->tapView(list->doneButton());
    // The tap has to land while the download runs, so its text is awaited first.
    ASSERT_TRUE(waitForDownloadText(true)) << ui::ProgressOverlay::status();
    EXPECT_EQ(list->currentContentDownloadType(), 3);
    tapOverlay();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(answers->finished, 0);
    EXPECT_EQ(ui::ProgressOverlay::status(), MNTConstants::getLocalizedString(MNTConstants::getLocalizedString("Cancelled")));
    EXPECT_EQ(list->currentContentDownloadType(), 0);
    EXPECT_EQ(project->videoClipCount(), 0);

    // A later download is not stopped by the tap that was already used.
    server.setDefaultReply({ 200, *files::readFile(videos() + "/cloud.mov"), "video/quicktime" });
    // The file is still chosen after the cancel, so NEXT alone starts the run again. The cancel
    // message counts as a shown error and has to go, or waitForEnd() could take it for the new
    // run's end.
    ui::ProgressOverlay::dismiss();
    sim->tapView(list->doneButton());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(answers->finished, 1) << ui::ProgressOverlay::status();
    EXPECT_EQ(project->videoClipCount(), 1);
}

TEST_F(ImportCloudTest, ATapDuringAPhotoDownloadChangesNothing) {
    ASSERT_TRUE(files::writeFileAtomically(pictures() + "/cloud.jpg", halvesJpeg(64, 32)).ok());
    open();
    // Identifiers come from the current list, so the photos tab must be open before idOf() can
    // find the picture.
    tab(MNTAssetListViewController::kSourcePhotos);
    server.setDefaultReply(slowly(halvesJpeg(64, 32), "image/jpeg"));
    cloud->addCloudItem(idOf("cloud.jpg"), server.baseURL() + "/cloud.jpg");
    choose("cloud.jpg");
    sim->tapView(list->doneButton());
    ASSERT_TRUE(waitForDownloadText(false)) << ui::ProgressOverlay::status();
    tapOverlay();
    ASSERT_TRUE(waitForEnd());
    // The tap that ends a video's run with an error lets this one finish, and the photo still
    // becomes a clip.
    EXPECT_EQ(answers->finished, 1) << ui::ProgressOverlay::status();
    ASSERT_EQ(project->videoClipCount(), 1);
    EXPECT_TRUE(project->videoClips()[0]->isCreatedFromImage());
}

TEST_F(ImportCloudTest, DownloadErrorsAreShownAsTheLibraryReportsThem) {
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/cloud.mov", { .seconds = 1 }));
    struct Case {
        std::string what;
        foundation::Error error;
        std::string shown;
    };
    const std::string lowDisk =
        "You’re running very low on disk space. Montaro might not work properly. Consider opening up some space before continuing";
    // The first two errors come from the double and are expected in the app's own wording. The
    // third is a plain error whose own message has to appear.
    const Case cases[] = {
        { "low disk", testsupport::FakeCloudPhotoLibrary::lowDiskError(), lowDisk },
        { "no connection", testsupport::FakeCloudPhotoLibrary::connectionError(),
          "Can't connect to iCloud at this moment, please check your connection or settings" },
        { "other", foundation::Error("CloudPhotoLibrary", 99, "The item is gone"), "The item is gone" },
    };
    // Each pass has to end in an error, so the finished count stays zero and needs no reset in
    // between.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (root->presentedViewController())
            root->dismissViewControllerAnimated(false);
        sim->advance(0.5);
        ui::ProgressOverlay::dismiss();
        open();
        cloud->addFailingItem(idOf("cloud.mov"), c.error);
        choose("cloud.mov");
        sim->tapView(list->doneButton());
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(answers->finished, 0);
        EXPECT_EQ(ui::ProgressOverlay::status(), MNTConstants::getLocalizedString(MNTConstants::getLocalizedString(c.shown)));
    }
}

TEST_F(ImportCloudTest, AComposedVideoIsExportedAloneCopiedAndAmongOthersMoved) {
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/slow.mov", { .seconds = 2 }));
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/source.mov", { .seconds = 2 }));
    ageFile(videos() + "/source.mov", 3);
    sys::ComposedVideo composed;
    // The first second of source.mov is stretched to two, half speed, so the exported clip has to
    // last 2 seconds.
    composed.segments.push_back({ videos() + "/source.mov", foundation::TimeRange::make(foundation::Time::zero(), foundation::Time::make(1, 1)),
                                  foundation::Time::make(2, 1) });
    const std::string slomo = MNTAssetListViewController::temporaryMoviePath("slomoTempFile");
    // The order of the passes matters: the first leaves its export in the temporary folder, and
    // the second has to end with that same path empty.
    for (bool alone : { true, false }) {
        SCOPED_TRACE(alone ? "alone" : "among others");
        if (root->presentedViewController())
            root->dismissViewControllerAnimated(false);
        sim->advance(0.5);
        ui::ProgressOverlay::dismiss();
        // A fresh project and a zeroed count let each pass expect exact numbers: one finish, and
        // one or two clips.
        project = MNTVideoProjectHandler::createVideoProjectWithRatio(MNTContentManager::canvasRatios().front(), { 390, 524 });
        answers->finished = 0;
        open();
        cloud->addComposedVideo(idOf("slow.mov"), composed);
        choose("slow.mov");
        if (!alone)
            choose("source.mov");
        ASSERT_TRUE(next());
        ASSERT_EQ(answers->finished, 1) << ui::ProgressOverlay::status();
        auto clips = project->videoClips();
        ASSERT_EQ(clips.size(), alone ? 1u : 2u);
        EXPECT_NEAR(clips[0]->asset()->duration().seconds(), 2, 0.1);
        // Alone it is checked and copied; among others it is moved into the project.
        EXPECT_EQ(files::exists(slomo), alone);
        EXPECT_TRUE(files::isRegularFile(videos() + "/slow.mov"));
    }
}

}  // namespace
