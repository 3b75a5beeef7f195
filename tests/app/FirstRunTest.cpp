// A new user's first run end to end, headless: the pager, the gallery, a new landscape project
// from the picker, the editor, the export to the videos folder, and a restart on the gallery.
#include "ShellFixture.hpp"

#include "media/MNTAssetPickerController.hpp"
#include "app/MNTOnboardingViewController.hpp"
#include "app/MNTShareButton.hpp"
#include "app/MNTShareViewController.hpp"
#include "av/MediaFixtures.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTVideoProject.hpp"
#include "support/TestSupport.hpp"
#include "system/PhotoLibrary.hpp"

namespace dispatch = foundation::dispatch;
namespace files = foundation::files;

namespace {

// Follows the chain of presented controllers to its end. A null root gives null, and a root
// presenting nothing is returned itself.
std::shared_ptr<ui::ViewController> frontmost(const std::shared_ptr<ui::ViewController>& root) {
    auto front = root;
    while (front && front->presentedViewController())
        front = front->presentedViewController();
    return front;
}

TEST_F(ShellTest, AFirstRunGoesFromThePagerToAnExportedMovieAndARestartListsTheProject) {
    // Set before the launch, so requests the app makes while starting already get an answer.
    server.setDefaultReply({ 200, "{}" });
    testsupport::TempDir pictures("montaro-pictures-"), videos("montaro-videos-");
    ASSERT_TRUE(fixtures::makeNumberedMovie(videos.file("beach.mov"), 30, 2));
    // The picker and the share screen get the same library, so the movie imported and the movie
    // exported both go through this test's temporary folders.
    auto library = std::make_shared<sys::PhotoLibrary>(pictures.path(), videos.path());
    MNTAssetListViewController::setPhotoLibraryForTesting(library);
    MNTShareViewController::setPhotoLibraryForTesting(library);
    MNTShareViewController::setExporterForTesting(std::nullopt);

    launch();
    auto pager = std::dynamic_pointer_cast<MNTOnboardingViewController>(window->rootViewController());
    ASSERT_TRUE(pager);
    // Taps once for each image of the pager, so the loop follows the number of pages. The time
    // after a tap lets the page change finish before the next one.
    for (size_t i = 0; i < pager->images().size(); ++i) {
        ASSERT_TRUE(sim->tapId("onboarding.continue"));
        sim->advance(0.8);
    }
    ASSERT_TRUE(galleryIsRoot());
    auto g = gallery();
    sim->advance(3);

    ASSERT_TRUE(sim->tapId("gallery.landscape"));
    sim->advance(0.8);
    auto picker = std::dynamic_pointer_cast<MNTAssetPickerController>(g->presentedViewController());
    ASSERT_TRUE(picker);
    auto list = picker->assetListViewController();
    // Waits for the cell as well as the fetch result, because the tap below needs a view that is
    // on screen.
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] {
        sim->advance(0.05);
        return list->assetsFetchResults().size() == 1 && list->collectionView()->cellForItem(ui::IndexPath::make(0));
    }, 20));
    ASSERT_TRUE(sim->tapView(list->collectionView()->cellForItem(ui::IndexPath::make(0)).get()));
    ASSERT_TRUE(sim->tapId("import.next"));
    // The editor must exist, have its preview ready and be what the gallery itself presents, which
    // also means that the picker has gone.
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] {
        sim->advance(0.05);
        return g->editor() && g->editor()->isPreviewReady() && g->presentedViewController() == std::static_pointer_cast<ui::ViewController>(g->editor());
    }, 60));
    auto project = g->editor()->videoProject();
    EXPECT_EQ(project->canvasRatio()->name(), "16:9");

    // The editor's export saves and shows the share screen; PHOTOS exports and saves the movie.
    g->editor()->saveVideoButtonTapped();
    std::shared_ptr<MNTShareViewController> share;
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] {
        sim->advance(0.05);
        // The share screen is presented on top of the editor, which the gallery presents, so it is
        // looked up at the end of the chain. The cast stays null until it is there.
        share = std::dynamic_pointer_cast<MNTShareViewController>(frontmost(g));
        return bool(share);
    }, 30));
    sim->advance(0.5);
    share->resolutionButtonTapped(*share->resolutionButtons()[0]);
    for (auto& b : share->shareButtonsArray())
        if (b->identity() == "PHOTOS")
            share->shareButtonTapped(*b);
    // The finished movies (a save in progress has a temporary name).
    auto saved = [&] {
        // Reads the folder anew on each call, so it can be polled. A folder that cannot be listed
        // counts as empty, which covers the time before the first save.
        std::vector<std::string> movies;
        if (auto names = files::listDirectory(library->savedVideosFolder()))
            for (auto& name : *names)
                if (files::extension(name) == "mov")
                    movies.push_back(name);
        return movies;
    };
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] {
        sim->advance(0.05);
        return saved().size() == 1;
    }, 180));
    // A size above 1000 bytes rules out an empty or barely started file.
    EXPECT_GT(*files::fileSize(library->savedVideosFolder() + "/" + saved()[0]), 1000u);

    // A restart: the gallery is the root and lists the project.
    std::string projectID = project->projectID();
    // The second launch finds the project through storage, so its saves must be complete before
    // the first app instance is taken down.
    MNTVideoProjectHandler::waitUntilSavesFinish(30);
    ui::ProgressOverlay::dismiss();
    window->setRootViewController(nullptr);
    sim->advance(0.5);
    share.reset();
    project.reset();
    // The shared access is cleared before the delegate is released, so it does not go on referring
    // to the old instance when launch() makes the next one.
    MNTAppDelegateAccess::setShared(nullptr);
    delegate.reset();
    launch();
    ASSERT_TRUE(galleryIsRoot());
    sim->advance(3.5);
    ASSERT_EQ(gallery()->projects().size(), 1u);
    EXPECT_EQ(gallery()->projects()[0]->projectID(), projectID);

    // These overrides are static and would outlive the test, leaving later ones with a library on
    // this test's temporary folders.
    MNTAssetListViewController::setPhotoLibraryForTesting(nullptr);
    MNTShareViewController::setPhotoLibraryForTesting(nullptr);
}

}  // namespace
