// One real export through the share screen: a generated two-second project saved to the videos
// folder.
#include "app/ShareFixture.hpp"

#include "av/Asset.hpp"
#include "engine/MNTEngine.hpp"
#include "foundation/Files.hpp"

using sharetest::ShareTest;

namespace {

TEST_F(ShareTest, PhotosExportsAGeneratedProjectAndSavesTheMovie) {
    // Takes out the stub that SetUp installed, before the screen exists, so that the tap below
    // runs a real export.
    MNTShareViewController::setExporterForTesting(std::nullopt);
    MNTInstallEngine();
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setRatioUnitsArray({ 16, 9 });
    auto made = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio, { 320, 180 });
    ASSERT_TRUE(made);
    made->setVideoPlayerSize({ 320, 180 });
    made->setFps(30);
    auto clip = std::make_shared<MNTVideoClip>();
    // The asset path is made from the project ID and the clip, so the ID is set before the path is
    // asked for.
    clip->setProjectID(made->projectID());
    auto path = MNTConstants::getAssetPathWithProjectID(made->projectID(), *clip);
    ASSERT_TRUE(path);
    // The movie is generated straight at the asset path, so its parent folder has to be there
    // first.
    ASSERT_TRUE(foundation::files::createDirectory(foundation::files::parentPath(*path)).ok());
    testsupport::MovieOptions options;
    options.seconds = 2;
    ASSERT_TRUE(testsupport::makeMovie(*path, options));
    clip->setAssetURLString(*path);
    bool prepared = false;
    clip->prepareAssetWithCompletionBlock([&](const std::optional<foundation::Error>& e) {
        // The streamed text is evaluated only if the check fails, that is, when e holds an error.
        EXPECT_FALSE(e) << e->description();
        prepared = true;
    });
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return prepared; }, 60));
    clip->setCropPosition({ 0, 0 });
    clip->setCropSize({ 320, 180 });
    clip->setBackgroundCanvasColor(foundation::Color { 0, 0, 0, 1 });
    made->setVideoClips({ clip });
    bool built = false;
    // The composition needs the prepared clip with its crop and canvas set, and is waited for
    // before the screen opens.
    MNTVideoProject::engine().createClipsComposition(made, [&](const std::optional<foundation::Error>& e) {
        EXPECT_FALSE(e);
        built = true;
    });
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return built; }, 60));

    // open() would build a project without a movie, so its steps are repeated here with the real
    // one. Using the fixture's members lets TearDown close the screen as usual.
    project = made;
    screen = MNTShareViewController::initWithVideoProject(project);
    screen->setTransitioningDelegate(transition);
    root->presentViewController(screen, false);
    sim->advance(0.5);
    screen->resolutionButtonTapped(*screen->resolutionButtons()[0]);
    // Pressed directly, because tap() waits only for the disk copy and would return while the real
    // export is still encoding.
    for (auto& b : screen->shareButtonsArray())
        if (b->identity() == "PHOTOS")
            screen->shareButtonTapped(*b);
    // Done when the screen says so: the copy into the videos folder ends the export.
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([] { return ui::ProgressOverlay::isShowingSuccess() || ui::ProgressOverlay::isShowingError(); }, 120));
    ASSERT_TRUE(ui::ProgressOverlay::isShowingSuccess()) << ui::ProgressOverlay::status();
    ASSERT_EQ(savedMovies().size(), 1u);
    // The first resolution button gives height 360, and two seconds at 30 fps give the rest of the
    // name.
    EXPECT_EQ(exportFolder(), std::vector<std::string> { "export_360_30_2_00.mov" });
    EXPECT_EQ(project->renderMode(), 0);
    auto asset = av::URLAsset::make(library->savedVideosFolder() + "/" + savedMovies()[0]);
    ASSERT_TRUE(asset);
    // Encoded lengths need not match exactly; 0.1 s allows three frames at 30 fps.
    EXPECT_NEAR(asset->duration().seconds(), 2, 0.1);
}

}  // namespace
