// The video-effect browser on the fake backend and a local file server: the free-space guard,
// downloads with cancellation and errors, the preview through the effect-preview compositor,
// damaged installs and choosing an effect.
#include <minizip/zip.h>

#include <filesystem>
#include <fstream>

#include "BrowserFixture.hpp"

#include "engine/MNTVideoEffectPreviewCustomCompositor.hpp"
#include "media/MNTAddVideoEffectViewController.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/NRVUtilities.hpp"

namespace {

// Reads in binary mode, so the bytes are taken unchanged. A file that cannot be opened gives an
// empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes an archive from pairs of entry name and source file and returns its bytes, ready to be
// sent as a reply body. The two names are independent, so one movie can appear under several
// entries.
std::string zipOf(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    // serveArchive() uses the same path each time, so an archive from an earlier call is removed
    // first.
    std::filesystem::remove(path);
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto& [name, source] : entries) {
        zip_fileinfo info {};
        // Compresses with deflate at level 6. The last argument leaves the 64-bit size format off
        // for the entry, which suffices for these small movies.
        zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
        std::string bytes = readBytes(source);
        zipWriteInFileInZip(zf, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
    return readBytes(path);
}

// Notes the chosen identifiers in order, and whether the display link had already been invalidated
// when the choice arrived. That shows whether closing began before the delivery.
struct Chooser : MNTAddVideoEffectViewControllerDelegate {
    std::vector<std::string> chosen;
    bool closingAtDelivery { false };
    void addVideoEffectViewControllerSelecteVideodEffect(MNTAddVideoEffectViewController& vc, const std::shared_ptr<MNTVideoEffect>& effect) override {
        chosen.push_back(effect->identifier());
        closingAtDelivery = !vc.displayLink()->isValid();
    }
};

constexpr uint64_t MiB = 1024 * 1024;

class VideoEffectBrowserTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        // The override gives plenty of space, so the results do not depend on the disk of the
        // machine that runs the tests.
        MNTAddVideoEffectViewController::setFreeDiskspaceForTesting(1024 * MiB);
        testsupport::MovieOptions o;
        o.seconds = 1;
        // A movie without sound gives the preview nothing to mix, which the check for a missing
        // audio mix relies on.
        o.audio = false;
        ASSERT_TRUE(testsupport::makeMovie(moviePath, o));
        fake.setPath("Products", nlohmann::json { { "a", packRow("Sparkles", "SPARKLES", "video fx", 1) } });
        nlohmann::json rows = nlohmann::json::object();
        // The order values match the row numbers the tests use: dust is row 0, sparks row 1 and
        // glow row 2. Sparks is the one with alpha blending, the type that needs a mask file next
        // to its movie.
        rows["r0"] = effectRow("dust", "Fine Dust", "Dust", "MNTBlendTypeScreen", 0);
        rows["r1"] = effectRow("sparks", "Sparks", "Sparks", "MNTBlendTypeAlphaBlend", 1);
        rows["r2"] = effectRow("glow", "Glow", "Glow", "MNTBlendTypeScreen", 2);
        fake.setPath("VideoEffects/Sparkles", rows);
        // The screen is created but not presented, so a test can still install effects or go
        // offline before the list loads.
        screen = std::make_shared<MNTAddVideoEffectViewController>();
        screen->setDelegate(chooser);
    }
    void TearDown() override {
        // One test releases the screen itself to see whether it is freed, so the pointer may be
        // null here.
        if (screen)
            screen->dismissViewController();
        screen.reset();
        files.stopDelays();
        // The free-space override and the project handler's effect are shared by the whole
        // process. They are reset so the next test does not find this one's values.
        MNTAddVideoEffectViewController::setFreeDiskspaceForTesting(std::nullopt);
        MNTVideoProjectHandler::sharedManager().setVideoEffect(nullptr);
        BrowserTest::TearDown();
    }
    // One effect as the backend lists it. For the id dust the archive is at /dust.zip. The file
    // name has no extension: Dust stands for Dust.mov and, where a mask is used, Dust_Mask.mov.
    nlohmann::json effectRow(const std::string& id, const std::string& name, const std::string& file, const std::string& blend, int order) {
        return { { "objectId", id }, { "name", name }, { "version", 1 }, { "order", order }, { "videoEffectBlendType", blend },
                 { "videoEffectFileURL", files.baseURL() + "/" + id + ".zip" }, { "videoEffectFileName", file }, { "isActive", true } };
    }
    // Puts the effect's files in place and records the version, as an earlier download did.
    void install(const std::string& id, const std::vector<std::string>& names) {
        // The folder is named after the effect's id, not its display name or file name, and has to
        // be where the screen looks for installed effects.
        std::string folder = MNTConstants::getApplicationContentDirectory() + "/VideoEffects/" + id;
        std::filesystem::create_directories(folder);
        for (const auto& name : names)
            std::filesystem::copy_file(moviePath, folder + "/" + name, std::filesystem::copy_options::overwrite_existing);
        // The recorded version 1 equals the version in effectRow(), so the effect counts as
        // downloaded. Leaving the mask out of the names gives an install that looks complete until
        // it is played.
        foundation::UserDefaults::standard().setInteger("kMNTLastDownloadVersionForVideoEffectID_" + id, 1);
    }
    // Presents the screen and waits for the three rows from SetUp(). Effects have to be installed
    // before this call for the rows to show them as downloaded from the beginning.
    void open() {
        present(screen);
        ASSERT_TRUE(settle([&] { return screen->videoEffects().size() == 3; }));
        rest();
    }
    void serveArchive(const std::vector<std::pair<std::string, std::string>>& entries, double chunkDelay = 0) {
        std::string archive = zipOf(dir.file("fx.zip"), entries);
        // The reply is queued for one request. Without a delay the chunk size is 0 and the archive
        // is not split up; with one it goes out in pieces of 2000 bytes.
        files.enqueue({ .status = 200, .body = archive, .contentType = "application/zip", .chunkBytes = chunkDelay > 0 ? 2000 : 0,
                        .chunkDelaySeconds = chunkDelay });
    }

    testsupport::LocalHttpServer files;
    // The directory belongs to the base fixture, which is constructed before the members of this
    // class, so it can be used in this initializer.
    std::string moviePath { dir.file("effect.mov") };
    std::shared_ptr<MNTAddVideoEffectViewController> screen;
    std::shared_ptr<Chooser> chooser { std::make_shared<Chooser>() };
};

}  // namespace

TEST_F(VideoEffectBrowserTest, BelowFiftyMegabytesFreeNothingIsRequested) {
    open();
    EXPECT_EQ(screen->cellAt(0)->status(), MNTListingTableViewCell::kStatusDownload);
    // The limit itself is allowed: 49 MiB is refused here, and 50 MiB below starts a download.
    MNTAddVideoEffectViewController::setFreeDiskspaceForTesting(49 * MiB);
    tapButton(*screen, 0);
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(ui::ProgressOverlay::status(), MNTConstants::getLocalizedString("Video FX cannot be downloaded because it looks like you're running low on "
                                                                             "disk space. Please free up some space on your device and try again."));
    // Gives a request time to reach the server, so the count of zero below means that none was
    // sent and not that it was still on its way.
    sim->advance(0.3);
    EXPECT_EQ(files.requestCount(), 0u);
    EXPECT_FALSE(screen->isDownloading());
    ui::ProgressOverlay::dismiss();

    MNTAddVideoEffectViewController::setFreeDiskspaceForTesting(50 * MiB);
    // The delay keeps the transfer running while the overlay and the download state are checked.
    serveArchive({ { "Dust.mov", moviePath } }, 0.05);
    tapButton(*screen, 0);
    EXPECT_TRUE(screen->isDownloading());
    EXPECT_FALSE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(ui::ProgressOverlay::status(), foundation::format(MNTConstants::getLocalizedString("%d%% Downloading...\n\nTAP TO CANCEL").c_str(), 0));
    ASSERT_TRUE(files.waitForRequests(1, 5));
}

TEST_F(VideoEffectBrowserTest, AnOverlayTapMidDownloadCancelsSilently) {
    open();
    // 400 pieces at 0.05 seconds would take about twenty seconds, so the download cannot finish by
    // itself before it is cancelled.
    files.enqueue({ .status = 200, .body = std::string(400000, 'z'), .contentType = "application/zip", .chunkBytes = 1000, .chunkDelaySeconds = 0.05 });
    tapButton(*screen, 0);
    // Waits for the progress text and for the server to have the request, so the touch meets a
    // download that is really under way.
    ASSERT_TRUE(settle([&] { return ui::ProgressOverlay::status().find("Downloading") != std::string::npos && files.requestCount() > 0; }));
    foundation::NotificationCenter::defaultCenter().post(ui::kProgressOverlayTouchNotification);
    ASSERT_TRUE(settle([&] { return !screen->isDownloading(); }));
    sim->advance(0.1);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    // The cancel mark is cleared once the download has ended. Left set, it would make the next
    // download's error look like a cancel.
    EXPECT_FALSE(screen->isDownloadCanceled());
    EXPECT_EQ(screen->cellAt(0)->status(), MNTListingTableViewCell::kStatusDownload);
    // The part that had arrived does not count as an install, so the row offers the download
    // again.
    EXPECT_FALSE(screen->videoEffects()[0]->isDownloaded());
}

TEST_F(VideoEffectBrowserTest, AnIdleOverlayTapDoesNotSwallowTheNextError) {
    open();
    // Nothing is being downloaded, so this touch must not leave a cancel mark behind. The 404
    // below would otherwise end without an error message.
    foundation::NotificationCenter::defaultCenter().post(ui::kProgressOverlayTouchNotification);
    sim->advance(0.1);
    EXPECT_FALSE(screen->isDownloadCanceled());
    files.enqueue({ 404, "gone", "text/plain" });
    tapButton(*screen, 2);
    ASSERT_TRUE(settle([&] { return !screen->isDownloading(); }));
    sim->advance(0.05);
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(screen->cellAt(2)->status(), MNTListingTableViewCell::kStatusDownload);
}

TEST_F(VideoEffectBrowserTest, ASuccessfulDownloadTurnsTheIconPlaysThePreviewAndMovesTheSelection) {
    install("glow", { "Glow.mov" });
    open();
    // The installed effect plays first; the download of another row then takes the selection.
    tapRow(*screen, 2);
    // Playing an installed effect selects row 2, which gives the download below a selection to
    // take over.
    ASSERT_TRUE(screen->selectedIndexPath());
    EXPECT_EQ(screen->selectedIndexPath()->row(), 2);
    // Sparks blends with alpha, so its archive holds the movie and a second file with _Mask added
    // to the name.
    serveArchive({ { "Sparks.mov", moviePath }, { "Sparks_Mask.mov", moviePath } });
    tapButton(*screen, 1);
    ASSERT_TRUE(settle([&] { return !screen->isDownloading(); }));
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    auto sparks = screen->videoEffects()[1];
    EXPECT_TRUE(sparks->isDownloaded());
    EXPECT_EQ(screen->cellAt(1)->status(), MNTListingTableViewCell::kStatusAdd);
    EXPECT_EQ(screen->selectedIndexPath()->row(), 1);
    EXPECT_TRUE(screen->cellAt(1)->isSelected());
    EXPECT_FALSE(screen->cellAt(2)->isSelected());
    // The composition: the movie on track 1, its mask on track 2, at 30 fps and the player's pixel size.
    auto composition = screen->clipComposition();
    ASSERT_TRUE(composition);
    EXPECT_TRUE(composition->compositionTrack(1));
    EXPECT_TRUE(composition->compositionTrack(2));
    // There is no third track: the movie and its mask are all the composition holds.
    EXPECT_FALSE(composition->compositionTrack(3));
    EXPECT_FALSE(screen->audioMix());
    auto vc = screen->clipVideoComposition();
    EXPECT_EQ(vc->frameDuration(), foundation::Time::make(1, 30));
    ui::Size frame = screen->playerView()->frame().size;
    EXPECT_EQ(frame.height, MNTAddVideoEffectViewController::kPlayerHeight);
    // The frame is measured in points, and multiplying by the screen's scale gives the pixels the
    // composition is rendered in.
    foundation::Size pixels { frame.width * ui::Screen::main().scale, frame.height * ui::Screen::main().scale };
    EXPECT_EQ(vc->renderSize(), pixels);
    ASSERT_EQ(vc->instructions().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MNTVideoEffectPreviewCompositionInstruction>(vc->instructions()[0]));
    // One layer instruction for the movie's track and one for the mask's, both within a single
    // instruction.
    EXPECT_EQ(vc->instructions()[0]->layerInstructions().size(), 2u);
    // The compositor reads the effect and the size from the store.
    auto& store = MNTVideoProjectHandler::sharedManager();
    EXPECT_EQ(store.getVideoEffect(), sparks);
    EXPECT_EQ(store.getPreviewAreaSize(), pixels);
    // The player shows this very composition and is already running, so the download led straight
    // into the preview.
    EXPECT_EQ(screen->playerView()->asset(), composition);
    EXPECT_TRUE(screen->playerView()->isPlaying());
}

TEST_F(VideoEffectBrowserTest, AnAlphaBlendEffectWithoutItsMaskIsCorruptedAndItsFolderGoes) {
    // The movie is there but the mask is missing, and the version is recorded as if the install
    // were whole.
    install("sparks", { "Sparks.mov" });
    open();
    // The recorded version is enough to count as downloaded. The missing mask comes to light when
    // the row is tapped.
    ASSERT_TRUE(screen->videoEffects()[1]->isDownloaded());
    tapRow(*screen, 1);
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(ui::ProgressOverlay::status(), "Media corrupted, please download it again");
    // The whole folder is deleted, not just the entry in the list, so the row falls back to
    // offering a download and a new one starts from nothing.
    EXPECT_FALSE(std::filesystem::exists(MNTConstants::getApplicationContentDirectory() + "/VideoEffects/sparks"));
    EXPECT_FALSE(screen->videoEffects()[1]->isDownloaded());
    EXPECT_EQ(screen->cellAt(1)->status(), MNTListingTableViewCell::kStatusDownload);
    // The row stays selected even though its preview could not be played.
    EXPECT_TRUE(screen->cellAt(1)->isSelected());
    // Its add button is never an add now: a damaged effect is not delivered.
    ui::ProgressOverlay::dismiss();
    EXPECT_TRUE(chooser->chosen.empty());
}

TEST_F(VideoEffectBrowserTest, ThePreviewEndsRewoundWithAnEmptyBar) {
    install("dust", { "Dust.mov" });
    open();
    tapRow(*screen, 0);
    // The display link runs while the preview plays, and its pausing is what the test takes as the
    // end.
    EXPECT_FALSE(screen->displayLink()->isPaused());
    ASSERT_TRUE(settle([&] { return screen->displayLink()->isPaused(); }, 20));
    EXPECT_FALSE(screen->playerView()->isPlaying());
    // At the end the player stands at the beginning again and the progress bar has no width, so
    // the row looks as it did before playing.
    EXPECT_NEAR(screen->playerView()->currentTime().seconds(), 0, 1e-6);
    EXPECT_EQ(screen->cellAt(0)->playinTimeWidth(), 0);
}

TEST_F(VideoEffectBrowserTest, AddOfADownloadedEffectClosesFirstThenDelivers) {
    install("dust", { "Dust.mov" });
    // Installed without its mask, so adding it has to fail and leave the screen open.
    install("sparks", { "Sparks.mov" });
    open();
    tapButton(*screen, 1);  // no mask: damaged, stays open
    EXPECT_TRUE(chooser->chosen.empty());
    EXPECT_EQ(root->presentedViewController(), screen);
    ui::ProgressOverlay::dismiss();
    tapButton(*screen, 0);
    // The choice is delivered within the tap itself, before the closing animation has been given
    // any time.
    EXPECT_EQ(chooser->chosen, std::vector<std::string> { "dust" });
    EXPECT_TRUE(chooser->closingAtDelivery);
    // The dismissal takes a moment, and the presenting controller lets go of the screen after it.
    sim->advance(0.6);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // The overlay's touches no longer reach the closed screen.
    std::weak_ptr<MNTAddVideoEffectViewController> weak = screen;
    screen.reset();
    sim->advance(0.5);
    // The test has given up its own pointer, so an expired weak pointer shows that no observer,
    // display link or delegate still keeps the closed screen alive.
    EXPECT_TRUE(weak.expired());
}

TEST_F(VideoEffectBrowserTest, OfflineAndUncachedShowsTheRetryButtonAndNoOverlay) {
    // Set before presenting, so the first load already fails. open() would wait for three rows
    // that cannot come.
    setOffline();
    present(screen);
    sim->advance(0.3);
    EXPECT_FALSE(screen->internetConnectionRetryButton()->isHidden());
    // Unlike a failed download, a list that cannot be loaded is answered with the retry button
    // inside the screen and not with an error overlay.
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    EXPECT_TRUE(screen->packButtonArray().empty());
}
