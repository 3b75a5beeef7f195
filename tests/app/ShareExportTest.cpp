// The export pipeline of the share screen: file names, reuse, cancel, render mode, saving.
#include "app/ShareFixture.hpp"

#include "foundation/NotificationCenter.hpp"

using sharetest::ShareTest;

namespace {

std::string L(const std::string& key) { return MNTConstants::getLocalizedString(key); }

// The name is built from height, frame rate, whole seconds and two digits of hundredths. Rounding
// carries into the seconds: 59.999 s becomes 60_00, not 59_100 or 59_99.
TEST(ShareExportPath, NamesCarryHeightFrameRateAndDuration) {
    struct Case {
        double height;
        double seconds;
        int fps;
        const char* name;
    } cases[] = {
        { 720, 12.5, 30, "export_720_30_12_50.mov" },
        { 720, 59.999, 30, "export_720_30_60_00.mov" },
        { 1080, 3, 60, "export_1080_60_3_00.mov" },
        { 480, 1.25, 30, "export_480_30_1_25.mov" },
    };
    for (const auto& c : cases) {
        // At 600000 units per second, 59.999 s is 35999400 whole units, so the rounding seen in
        // the name happens while the name is built and not here.
        std::string path = MNTShareViewController::getExportPathWithOutputResolutionHeight(
            c.height, foundation::Time::makeWithSeconds(c.seconds, 600000), c.fps);
        EXPECT_EQ(path, MNTConstants::getApplicationExportDirectory() + "/" + c.name);
    }
    // The 853.33 x 480 size names its height.
    auto outputs = MNTConstants::getOutputResolutions();
    // Stops the test before outputs[1] is read from a list that is too short.
    ASSERT_GE(outputs.size(), 2u);
    EXPECT_EQ(std::filesystem::path(MNTShareViewController::getExportPathWithOutputResolutionHeight(outputs[1].height, foundation::Time::make(1, 1), 30))
                  .filename(),
              "export_480_30_1_00.mov");
}

// Size, frame rate and duration stay the same between the taps, so the second tap finds the
// finished movie and skips the exporter. It still saves a copy of its own and counts as a share of
// its own, hence one call but two movies and two events.
TEST_F(ShareTest, TwoPhotosTapsRenderOnceAndSaveTwoMovies) {
    open(12.5);
    EXPECT_EQ(screen->selectedOutputResolution().height, 720);
    tap("PHOTOS");
    ASSERT_EQ(exporter.calls.size(), 1u);
    EXPECT_EQ(std::filesystem::path(exporter.calls[0].path).filename(), "export_720_30_12_50.mov");
    EXPECT_EQ(exporter.calls[0].outputHeight, 720);
    EXPECT_EQ(ui::ProgressOverlay::status(), L("Saved to Gallery"));
    EXPECT_TRUE(ui::ProgressOverlay::isShowingSuccess());
    tap("PHOTOS");
    EXPECT_EQ(exporter.calls.size(), 1u);
    auto movies = savedMovies();
    ASSERT_EQ(movies.size(), 2u);
    EXPECT_NE(movies[0], movies[1]);
    EXPECT_EQ(sink->count("Share Screen Sharing Type"), 2u);
    EXPECT_EQ(project->renderMode(), 0);
}

TEST_F(ShareTest, ChangedSizeOrFrameRateExportsAnewAndDeletesTheOldMovie) {
    open(12.5);
    tap("PHOTOS");
    ASSERT_EQ(exportFolder(), std::vector<std::string> { "export_720_30_12_50.mov" });
    // Button 3 selects the 1080 height, as the next file name shows. The exact folder listing also
    // proves that the 720 movie is gone.
    screen->resolutionButtonTapped(*screen->resolutionButtons()[3]);
    tap("PHOTOS");
    ASSERT_EQ(exporter.calls.size(), 2u);
    EXPECT_EQ(exportFolder(), std::vector<std::string> { "export_1080_30_12_50.mov" });
    project->setFps(60);
    tap("PHOTOS");
    ASSERT_EQ(exporter.calls.size(), 3u);
    EXPECT_EQ(exportFolder(), std::vector<std::string> { "export_1080_60_12_50.mov" });
    // Deleting an outdated export leaves the copies in the videos folder alone, so three exports
    // leave three saved movies.
    EXPECT_EQ(savedMovies().size(), 3u);
}

TEST_F(ShareTest, OverlayTapCancelsTheExportWithoutCompletion) {
    open(5);
    // Keeps the stub's export pending after the tap, so there is something to cancel. It has to be
    // set before the tap, because the stub reads it when the write starts.
    exporter.finishAtOnce = false;
    project->setRenderMode(1);
    auto tapOverlay = [] { foundation::NotificationCenter::defaultCenter().post(ui::kProgressOverlayTouchNotification); };
    tapOverlay();  // idle: nothing happens
    // The condition never holds, so the main loop simply runs for its whole 0.05 s, giving a wrong
    // reaction to the idle tap time to show up.
    foundation::dispatch::runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(exporter.cancels, 0);
    tap("PHOTOS");
    EXPECT_EQ(screen->currentSharingStage(), MNTShareViewController::SharingStageExport);
    EXPECT_TRUE(ui::ProgressOverlay::isVisible());
    tapOverlay();
    sim->advance(0.1);
    foundation::dispatch::runMainLoopUntil([] { return false; }, 0.05);
    EXPECT_EQ(exporter.cancels, 1);
    EXPECT_EQ(screen->currentSharingStage(), MNTShareViewController::SharingStageNone);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    EXPECT_FALSE(screen->saveBackgroundTask());
    EXPECT_TRUE(savedMovies().empty());
    // The stub writes its file only in finish(), which never runs here, so the folder stays empty.
    EXPECT_TRUE(exportFolder().empty());

    // Dismissing the screen has to announce itself to observers, and by then the render mode set
    // to 1 at the start must be back at 0.
    bool posted = false;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(kModalViewControllerDismissedNotification,
                                                                             [&](const foundation::Notification&) { posted = true; });
    screen->dismissViewController();
    EXPECT_TRUE(posted);
    EXPECT_EQ(project->renderMode(), 0);
}

// While the export is pending, the project keeps the render mode it had and takes on the selected
// output height. The mode drops to 0 only when the export completes.
TEST_F(ShareTest, ACompletedExportLeavesRenderModeZero) {
    open(5);
    project->setRenderMode(1);
    exporter.finishAtOnce = false;
    tap("PHOTOS");
    EXPECT_EQ(project->renderMode(), 1);
    EXPECT_EQ(project->renderResolution().height, 720);
    // finish() calls the completion directly, so the checks below see its effect without running
    // the main loop again.
    exporter.finish();
    EXPECT_EQ(project->renderMode(), 0);
    EXPECT_EQ(screen->currentSharingStage(), MNTShareViewController::SharingStageNone);
}

TEST_F(ShareTest, SavingWithTooLittleSpaceCopiesNothing) {
    open(5);
    exporter.bytes = 5000;
    // One byte short of the 5000 byte movie, so the free space check has to refuse it before
    // copying starts.
    library->setFreeSpaceProviderForTesting([] { return uint64_t(4999); });
    tap("PHOTOS");
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(ui::ProgressOverlay::status(), L("Not enough free disk space"));
    EXPECT_TRUE(savedMovies().empty());
}

TEST_F(ShareTest, DiskFillingMidCopyGivesTheLowDiskText) {
    open(5);
    exporter.bytes = 3 << 20;
    // Acts like write() on a full disk: it returns -1 with errno set to ENOSPC. The free space
    // provider is left as it is, so here the failure comes from the copy itself and not from the
    // check before it.
    library->setWriterForTesting([](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    tap("PHOTOS");
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    // A search rather than an equality check, because the status may hold more than this phrase.
    EXPECT_NE(ui::ProgressOverlay::status().find(L("low on disk space")), std::string::npos) << ui::ProgressOverlay::status();
    EXPECT_TRUE(savedMovies().empty());
    ASSERT_EQ(sink->errors.size(), 1u);
    // The sink stores an error as its name, a colon and its message, so the text is looked for
    // inside the entry.
    EXPECT_NE(sink->errors[0].find("Free space"), std::string::npos);
}

}  // namespace
