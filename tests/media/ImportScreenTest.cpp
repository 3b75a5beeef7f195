// The media import screen headless: its layout, the listing newest first, refusals, the
// selection across the tabs, the chooser and stock tabs, library changes and access states.
#include "ImportFixture.hpp"

#include "editor/MNTAppStyle.hpp"
#include "media/MNTAlbumChooserViewController.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "model/NRVUtilities.hpp"

namespace files = foundation::files;

namespace {

// Drives the import screen through a real screen hierarchy without a display. A test writes media
// into the videos() and pictures() folders, calls open(), then acts through tab(), choose() or
// simulated taps and reads the outcome from list, answers and project. Files go in before open(),
// except where a change to the folder is itself under test. Listing, thumbnails and imports finish
// later, so such results are awaited with settle() rather than read straight away.
TEST_F(ImportTest, TheScreenListsTodaysVideoBeforeOlderOnesWithItsBarsAndCells) {
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/old.mov", { .seconds = 1 }));
    // Without the backdating both files would date from nearly the same moment, and the
    // newest-first order checked below would hang on the clock's resolution.
    ageFile(videos() + "/old.mov", 30);
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/today.mov", { .seconds = 3 }));
    ASSERT_TRUE(testsupport::makeImage(pictures() + "/photo.png", 64, 48, "green"));
    open();

    // Three files exist but the photo doesn't count, because the screen opens on the videos tab.
    // This is an ASSERT since the next lines index entries 0 and 1.
    ASSERT_EQ(list->assetsFetchResults().size(), 2u);
    EXPECT_EQ(files::lastComponent(list->assetsFetchResults()[0]->path), "today.mov");
    EXPECT_EQ(files::lastComponent(list->assetsFetchResults()[1]->path), "old.mov");
    EXPECT_TRUE(list->noAssetsLabel()->isHidden());
    EXPECT_EQ(list->activeSourceType(), MNTAssetListViewController::kSourceVideos);

    // Top bar, grid and tab bar.
    EXPECT_EQ(list->titleLabel()->text(), MNTConstants::getLocalizedString("IMPORT MEDIA"));
    EXPECT_EQ(list->cancelButton()->frame(), ui::Rect::make(0, 0, 75, 50));
    const double w = list->view()->bounds().width();
    EXPECT_EQ(list->doneButton()->frame(), ui::Rect::make(w - 75, 0, 75, 50));
    // Four cells share the width left after 55 points of spacing: a view 390 wide gives (390 - 55)
    // / 4 = 83.75.
    EXPECT_DOUBLE_EQ(list->cellSide(), (w - 55) / 4);
    // The buttons start 65 points apart but are 70 wide, so neighbours overlap by 5 and the last
    // one ends at 340. Source types count from 1, hence the type - 1 below.
    const double xs[] = { 10, 75, 140, 205, 270 };
    for (int type = 1; type <= 5; ++type)
        EXPECT_EQ(list->sourceButton(type)->frame(), ui::Rect::make(xs[type - 1], 0, 70, 50)) << type;
    EXPECT_EQ(list->bottomBar()->frame().height(), 50);
    EXPECT_EQ(list->bottomBar()->frame().maxY(), list->view()->bounds().height());

    // The video cell shows its picture, the video marker and its whole seconds.
    std::shared_ptr<MNTAssetGridPickerViewCell> cell;
    // The cell and its thumbnail arrive at different times, so the cell is looked up again on each
    // try and accepted only once it has a picture.
    ASSERT_TRUE(settle([&] {
        cell = std::static_pointer_cast<MNTAssetGridPickerViewCell>(list->collectionView()->cellForItem(ui::IndexPath::make(0)));
        return cell && cell->imageView()->image();
    }));
    EXPECT_FALSE(cell->smallVideoIconImageView()->isHidden());
    // 3 * 600 units at 600 per second are the 3 seconds the movie was made with.
    EXPECT_EQ(cell->durationLabel()->text(), stringFromCMTime(foundation::Time::make(3 * 600, 600), false));
    // Listing and thumbnails never probed on the main thread.
    EXPECT_EQ(MNTAssetListViewController::mainThreadProbeCount(), 0);
}

TEST_F(ImportTest, OnATabletTheCellSideStaysFixedWhenTheScreenTurns) {
    // The main screen is shared by the whole test process, so the idiom has to be put back at the
    // end. The checks in between are EXPECTs, which don't return early and skip that reset.
    ui::Screen::main().idiom = ui::Screen::Idiom::Pad;
    open();
    EXPECT_DOUBLE_EQ(list->cellSide(), MNTAssetListViewController::kTabletCellSide);
    // The screen hears of the new size before the window takes it, as in a real rotation. A side
    // worked out from the width, as on the phone, would become (844 - 55) / 4 = 197.25 here.
    list->viewWillTransitionToSize({ 844, 390 }, nullptr);
    window->setFrame(ui::Rect::make(0, 0, 844, 390));
    sim->advance(0.5);
    EXPECT_DOUBLE_EQ(list->cellSide(), MNTAssetListViewController::kTabletCellSide);
    ui::Screen::main().idiom = ui::Screen::Idiom::Phone;
}

TEST_F(ImportTest, ItemsThatCannotBeImportedAreRefusedWithTheirMessage) {
    // A picture the probe can't size and a zero-byte movie list as 0 x 0.
    ASSERT_TRUE(files::writeFileAtomically(pictures() + "/empty.png", "not a picture").ok());
    ASSERT_TRUE(files::writeFileAtomically(videos() + "/zero.mov", "").ok());
    // Unlike the other two this is a real movie, so it gets the format message and not the one for
    // unusable media. The capitals in the extension also exercise the case-blind match.
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/phone.3GP", { .seconds = 1, .audio = false, .container = "3gp" }));
    open();
    // One refusal: the tab to open, the file to choose there, and the message key before
    // localization.
    struct Case {
        int tab;
        std::string name;
        std::string message;
    };
    const Case cases[] = {
        { MNTAssetListViewController::kSourceVideos, "zero.mov", "Media can't be imported, try with a different one" },
        { MNTAssetListViewController::kSourceVideos, "phone.3GP", "You can't use this video. It seems to be in a format not recognized by Montaro." },
        { MNTAssetListViewController::kSourcePhotos, "empty.png", "Media can't be imported, try with a different one" },
    };
    for (auto& c : cases) {
        // Clears the error left by the previous case; otherwise that overlay could satisfy the
        // check below without a new refusal.
        ui::ProgressOverlay::dismiss();
        tab(c.tab);
        choose(c.name);
        EXPECT_TRUE(list->selectedAssets().empty()) << c.name;
        EXPECT_TRUE(ui::ProgressOverlay::isShowingError()) << c.name;
        EXPECT_EQ(ui::ProgressOverlay::status(), MNTConstants::getLocalizedString(c.message)) << c.name;
    }
    // Only the part before "?" is tested, case-blind.
    sys::PhotoAsset asset;
    asset.mediaType = sys::PhotoAssetMediaTypeVideo;
    // A nonzero size keeps the 0 x 0 refusal from answering first, so the path alone decides the
    // result.
    asset.pixelWidth = 160;
    asset.pixelHeight = 90;
    asset.path = "/v/x.3GP?y";
    EXPECT_EQ(MNTAssetListViewController::refusalForAsset(asset), "You can't use this video. It seems to be in a format not recognized by Montaro.");
    // Cut at the "?", this path is /v/x.mov, so the 3gp behind it must not count and no message
    // comes back.
    asset.path = "/v/x.mov?y.3gp";
    EXPECT_FALSE(MNTAssetListViewController::refusalForAsset(asset));
}

// One screen is carried through the tabs, and each stage starts from the selection and tab that
// the stage before it left. Moving or removing a stage changes what the later checks mean.
TEST_F(ImportTest, TheSelectionSurvivesTheGridTabsAndAlbumsAndStockEmptyIt) {
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/a.mov", { .seconds = 1 }));
    ASSERT_TRUE(testsupport::makeImage(pictures() + "/b.png", 64, 48, "green"));
    open();
    // A tap on the cell chooses it; a second tap un-chooses it.
    std::shared_ptr<ui::CollectionViewCell> cell;
    // The assignment inside the condition keeps the cell that ended the wait, so the taps below
    // act on that very cell.
    ASSERT_TRUE(settle([&] { return bool(cell = list->collectionView()->cellForItem(ui::IndexPath::make(0))); }));
    sim->tapView(cell.get());
    ASSERT_EQ(list->selectedAssets().size(), 1u);
    EXPECT_TRUE(cell->isSelected());
    sim->tapView(cell.get());
    EXPECT_TRUE(list->selectedAssets().empty());
    EXPECT_FALSE(cell->isSelected());

    choose("a.mov");
    tab(MNTAssetListViewController::kSourcePhotos);
    choose("b.png");
    tab(MNTAssetListViewController::kSourceColors);
    EXPECT_EQ(list->collectionView()->numberOfItems(0), 64);
    EXPECT_TRUE(list->noAssetsLabel()->isHidden());
    // On the colours tab the item index is also the colour index, so item 5 must come back as
    // getColors()[5], the sixth colour.
    list->tapItem(5);
    // The selection keeps the order of choosing across tabs: video, photo, colour. Entries 0 to 2
    // below rely on that.
    ASSERT_EQ(list->selectedAssets().size(), 3u);
    EXPECT_EQ(list->selectedAssets()[0].key(), "asset:" + list->selectedAssets()[0].asset->localIdentifier);
    EXPECT_EQ(files::lastComponent(list->selectedAssets()[0].asset->path), "a.mov");
    EXPECT_EQ(files::lastComponent(list->selectedAssets()[1].asset->path), "b.png");
    EXPECT_EQ(list->selectedAssets()[2].colorIndex, 5);
    EXPECT_EQ(list->selectedAssets()[2].color, MNTContentManager::getColors()[5]);
    // With the colours tab open, button 4 has the highlighted colour, while button 2, whose tab
    // was left, is back to the ordinary one.
    EXPECT_EQ(list->sourceButton(4)->titleColorForState(ui::ControlStateNormal), mntstyle::appColor(2));
    EXPECT_EQ(list->sourceButton(2)->titleColorForState(ui::ControlStateNormal), mntstyle::appColor(1));

    // Back on VIDEOS the chosen video shows selected.
    tab(MNTAssetListViewController::kSourceVideos);
    ASSERT_TRUE(settle([&] { return bool(cell = list->collectionView()->cellForItem(ui::IndexPath::make(0))); }));
    EXPECT_TRUE(cell->isSelected());

    // ALL ALBUMS empties the selection; a cancelled chooser leaves the tab as it was.
    std::function<void(std::optional<std::string>)> answer;
    // Replaces the chooser with an empty controller and keeps its callback, so the test decides
    // when and how the chooser answers.
    MNTAssetListViewController::setAlbumChooserFactory([&](std::function<void(std::optional<std::string>)> picked) {
        answer = picked;
        return std::make_shared<MNTBaseViewController>();
    });
    tab(MNTAssetListViewController::kSourceAllAlbums);
    rest();
    // The selection is already empty while the chooser is still waiting, so cancelling afterwards
    // can't bring it back.
    EXPECT_TRUE(list->selectedAssets().empty());
    ASSERT_TRUE(answer);
    // An empty optional means the chooser was cancelled; a picked file would arrive as a path.
    answer(std::nullopt);
    rest();
    EXPECT_FALSE(list->presentedViewController());
    EXPECT_EQ(list->activeSourceType(), MNTAssetListViewController::kSourceVideos);
    // The cell is fetched anew because the one held from before may no longer be the one on
    // display.
    ASSERT_TRUE(settle([&] { return bool(cell = list->collectionView()->cellForItem(ui::IndexPath::make(0))); }));
    EXPECT_FALSE(cell->isSelected());

    // PIXABAY empties it too and presents the stock screen; its cancel closes only that.
    choose("a.mov");
    tab(MNTAssetListViewController::kSourceStock);
    rest();
    EXPECT_TRUE(list->selectedAssets().empty());
    auto stock = std::dynamic_pointer_cast<MNTPixabayVideoImportViewController>(list->presentedViewController());
    ASSERT_TRUE(stock);
    stock->backButtonTapped();
    rest();
    EXPECT_FALSE(list->presentedViewController());
    // The import screen must still be up, whether it was presented itself or inside its picker.
    // Together with the zero count below this shows that the stock screen's cancel did not reach
    // the import delegate.
    EXPECT_TRUE(list->presentingViewController() || picker->presentingViewController());
    EXPECT_EQ(answers->cancelled, 0);
}

TEST_F(ImportTest, AFilePickedInTheChooserIsImportedAlone) {
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/a.mov", { .seconds = 1 }));
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/b.mov", { .seconds = 1 }));
    open();
    // Chosen first so that there is something to drop: the final selection must hold b.mov alone,
    // not both movies.
    choose("a.mov");
    tab(MNTAssetListViewController::kSourceAllAlbums);
    rest();
    // The app's chooser: images and movies of the library.
    auto chooser = std::dynamic_pointer_cast<MNTAlbumChooserViewController>(list->presentedViewController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->mode(), MNTAlbumChooserMode::ImagesAndVideos);
    // Calls the handler directly with a path, in place of walking through the chooser's own list.
    list->albumChooserPicked(videos() + "/b.mov");
    // The wait also ends on an error, so a failed import stops at once and the next line prints
    // its message instead of running into the time limit.
    ASSERT_TRUE(settle([&] { return answers->finished == 1 || ui::ProgressOverlay::isShowingError(); }, 60));
    ASSERT_EQ(answers->finished, 1) << ui::ProgressOverlay::status();
    EXPECT_FALSE(list->presentedViewController());
    ASSERT_EQ(list->selectedAssets().size(), 1u);
    EXPECT_EQ(files::lastComponent(list->selectedAssets()[0].asset->path), "b.mov");
    ASSERT_EQ(project->videoClipCount(), 1);
    // Equal sizes indicate that the whole file reached the project. a.mov is made with the same
    // settings and may be just as large, so the name check above is what tells the two apart.
    EXPECT_EQ(*files::fileSize(clipPath(project->videoClips()[0])), *files::fileSize(videos() + "/b.mov"));
}

TEST_F(ImportTest, AFileAddedToTheFolderAppearsByABatchUpdate) {
    ASSERT_TRUE(testsupport::makeMovie(videos() + "/first.mov", { .seconds = 1 }));
    // Makes the existing movie the older one, so the newcomer has to be inserted at the top rather
    // than appended.
    ageFile(videos() + "/first.mov", 2);
    open();
    ASSERT_EQ(list->assetsFetchResults().size(), 1u);
    testsupport::TempDir scratch;
    // The movie is written elsewhere and moved in when finished, so the watched folder doesn't see
    // it half encoded.
    ASSERT_TRUE(testsupport::makeMovie(scratch.file("second.mov"), { .seconds = 1 }));
    ASSERT_TRUE(files::moveItem(scratch.file("second.mov"), videos() + "/second.mov").ok());
    ASSERT_TRUE(settle([&] { return list->assetsFetchResults().size() == 2; }, 20));
    EXPECT_EQ(files::lastComponent(list->assetsFetchResults()[0]->path), "second.mov");
    // The count shows that the grid took the change as one batch update and not as a plain reload.
    EXPECT_EQ(list->collectionView()->batchUpdateCount(), 1);
    EXPECT_EQ(list->collectionView()->numberOfItems(0), 2);
    // first.mov moved from index 0 to 1 and must still have a cell there after the insertion.
    EXPECT_TRUE(list->collectionView()->cellForItem(ui::IndexPath::make(1)));
}

TEST_F(ImportTest, DeniedAccessAndAnEmptyLibraryShowTheirLabel) {
    struct Case {
        sys::permissions::AuthorizationStatus status;
        std::string text;
    };
    const Case cases[] = {
        { sys::permissions::AuthorizationStatus::Denied, "PHOTOS ACCESS DENIED" },
        { sys::permissions::AuthorizationStatus::Restricted, "PHOTOS ACCESS DENIED" },
        { sys::permissions::AuthorizationStatus::Authorized, "NO ASSETS FOUND" },
    };
    for (auto& c : cases) {
        // Set before open() so that the screen meets this status from the start. No media is
        // written in this test, so the authorized case finds an empty library.
        sys::permissions::setPhotoLibraryStatusForTesting(c.status);
        open();
        EXPECT_FALSE(list->noAssetsLabel()->isHidden());
        EXPECT_EQ(list->noAssetsLabel()->text(), MNTConstants::getLocalizedString(c.text));
        EXPECT_TRUE(list->assetsFetchResults().empty());
        // The base screen's access alert (denied states) and the picker go away.
        while (root->presentedViewController()) {
            // Takes down what root presents, one layer after another, and gives each dismissal
            // time to end, because the next case opens a new picker on the same root.
            root->dismissViewControllerAnimated(false);
            sim->advance(0.5);
        }
    }
}

TEST_F(ImportTest, CancelTellsTheDelegateAndStopsWatchingTheLibrary) {
    open();
    // Checked before the cancel as well, so that the false below proves the watching was ended and
    // not that it never began.
    EXPECT_TRUE(list->isObservingLibraryChanges());
    sim->tapView(list->cancelButton());
    EXPECT_EQ(answers->cancelled, 1);
    EXPECT_FALSE(list->isObservingLibraryChanges());
}

}  // namespace
