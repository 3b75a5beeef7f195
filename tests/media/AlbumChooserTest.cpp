// The photo chooser in a headless window over a generated library: the folder list and a
// folder's items newest first, the images-only mode, one answer per chooser (a pick or a
// cancel), a folder browsed to joins the library, and thumbnails that land in their own cells
// while the grid scrolls fast.
#include <thread>

#include "BrowserFixture.hpp"

#include "draw/Image.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "media/MNTAlbumChooserViewController.hpp"

namespace {

// Tests share one flow: they write files with picture() and movie(), open() presents a chooser
// over the library, taps go through the simulator, and whatever the chooser hands back gathers in
// answers. The library is built on two roots, pictures and videos, both below the temporary
// folder.
class AlbumChooserTest : public BrowserTest {
protected:
    // The base comes first because it builds the window, the root controller and the simulator.
    // The two folders exist before the library is built on them.
    void SetUp() override {
        BrowserTest::SetUp();
        pictures = dir.file("lib/Pictures");
        videos = dir.file("lib/Videos");
        ASSERT_TRUE(foundation::files::createDirectory(pictures).ok());
        ASSERT_TRUE(foundation::files::createDirectory(videos).ok());
        library = std::make_shared<sys::PhotoLibrary>(pictures, videos);
    }
    // The chooser goes while the root and the simulator still exist. The unanimated dismissal and
    // the second of interface time let it finish before the base takes the window down.
    void TearDown() override {
        if (chooser && chooser->presentingViewController())
            chooser->dismissViewControllerAnimated(false);
        sim->advance(1);
        chooser.reset();
        BrowserTest::TearDown();
    }
    // Each file a little newer than the one before.
    void picture(const std::string& path, const draw::Color& colour = { 0.2, 0.6, 0.9, 1 }) {
        // The pause keeps the write times of successive files apart. Without it two files could
        // share a time, and newest first would have no single right answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        // The parent folder is made on demand, so a test can name a path such as trip/c.png
        // directly.
        ASSERT_TRUE(foundation::files::createDirectory(std::filesystem::path(path).parent_path().string()).ok());
        ASSERT_TRUE(draw::writePNG(*draw::Image::filled(48, 48, colour), path).ok()) << path;
    }
    void movie(const std::string& path) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        testsupport::MovieOptions o;
        o.seconds = 1;
        o.audio = false;
        ASSERT_TRUE(testsupport::makeMovie(path, o)) << path;
    }
    // Replaces the chooser, so an earlier one has to be dismissed first. It does not clear
    // answers; a test that opens a second time does that itself.
    void open(MNTAlbumChooserMode mode = MNTAlbumChooserMode::ImagesAndVideos) {
        // A pick arrives as a path and a cancel as an empty optional. The callback writes into
        // this fixture, which is why TearDown lets go of the chooser.
        chooser = MNTAlbumChooserViewController::make(library, mode, [this](std::optional<std::string> path) { answers.push_back(path); });
        chooser->setBrowseStartFolder(dir.path());
        chooser->setTransitioningDelegate(transitions);
        root->presentViewController(chooser, true);
        rest();
        // Resting ends the presentation but not necessarily the listing, so the load is waited for
        // separately.
        ASSERT_TRUE(settle([&] { return chooser->isLoaded(); }));
    }
    // Declaring this name hides the base's tapRow, which takes a pack browser. The tap may change
    // the page, so it returns only after the chooser reports itself loaded again.
    void tapRow(int row) {
        sim->advance(0.1);
        auto cell = chooser->foldersTableView()->cellForItem(ui::IndexPath::make(row));
        ASSERT_TRUE(cell) << row;
        sim->tapView(cell.get());
        ASSERT_TRUE(settle([&] { return chooser->isLoaded(); }));
        sim->advance(0.1);
    }
    // The cast is unchecked and relies on the grid using this one cell type. A null cell stays
    // null through it, so callers can test the result.
    std::shared_ptr<MNTAssetGridPickerViewCell> gridCell(int item) {
        return std::static_pointer_cast<MNTAssetGridPickerViewCell>(chooser->assetsCollectionView()->cellForItem(ui::IndexPath::make(item)));
    }
    std::vector<std::string> shownNames() {
        std::vector<std::string> names;
        for (auto& a : chooser->assets())
            names.push_back(std::filesystem::path(a->path).filename().string());
        return names;
    }

    // Members are destroyed in reverse order, so the folder outlives the library and the chooser
    // that work on it.
    testsupport::TempDir dir;
    std::string pictures, videos;
    std::shared_ptr<sys::PhotoLibrary> library;
    std::shared_ptr<MNTAlbumChooserViewController> chooser;
    // One entry per call of the callback, so the size shows a repeated answer as well as a missing
    // one.
    std::vector<std::optional<std::string>> answers;
};

TEST_F(AlbumChooserTest, AChosenFolderListsItsItemsNewestFirst) {
    picture(pictures + "/a.png");
    picture(pictures + "/b.png");
    movie(videos + "/clip.mov");
    picture(pictures + "/trip/c.png");
    open();
    EXPECT_EQ(chooser->titleLabel()->text(), "All Albums");
    ASSERT_EQ(chooser->folders(), (std::vector<std::string> { pictures, videos }));
    // The two library folders and the browse row.
    EXPECT_EQ(chooser->foldersTableView()->numberOfItems(0), 3);
    auto row = std::static_pointer_cast<MNTAlbumChooserFolderCell>(chooser->foldersTableView()->cellForItem(ui::IndexPath::make(0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->nameLabel()->text(), "Pictures");
    // Finding the text at position 0 with rfind is a prefix test. The space after the digit keeps
    // a count such as 30 from passing, and the wording after it stays open.
    EXPECT_EQ(row->detailLabel()->text().rfind("3 ", 0), 0u) << row->detailLabel()->text();

    tapRow(0);
    EXPECT_EQ(chooser->page(), MNTAlbumChooserViewController::Page::Folder);
    EXPECT_EQ(chooser->titleLabel()->text(), "Pictures");
    EXPECT_EQ(shownNames(), (std::vector<std::string> { "c.png", "b.png", "a.png" }));
    EXPECT_TRUE(gridCell(0)->smallVideoIconImageView()->isHidden());

    sim->tapView(chooser->backButton());
    // The album list has to be back before the next tap, or row 1 would be looked up on the folder
    // page.
    ASSERT_TRUE(settle([&] { return chooser->isLoaded(); }));
    EXPECT_EQ(chooser->page(), MNTAlbumChooserViewController::Page::Albums);
    tapRow(1);
    EXPECT_EQ(shownNames(), (std::vector<std::string> { "clip.mov" }));
    auto cell = gridCell(0);
    ASSERT_TRUE(cell);
    // A movie's cell shows the icon, the length and the gradient; the photo's cell above kept its
    // icon hidden.
    EXPECT_FALSE(cell->smallVideoIconImageView()->isHidden());
    EXPECT_FALSE(cell->durationLabel()->isHidden());
    EXPECT_TRUE(cell->showsDarkGradient());
}

// Both files lie in the same folder, and the movie is written last, so it leads the list when
// movies are shown.
TEST_F(AlbumChooserTest, TheImagesOnlyModeHidesMovies) {
    picture(pictures + "/still.png");
    movie(pictures + "/moving.mov");
    struct Case {
        MNTAlbumChooserMode mode;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        { MNTAlbumChooserMode::ImagesAndVideos, { "moving.mov", "still.png" } },
        { MNTAlbumChooserMode::ImagesOnly, { "still.png" } },
    };
    for (const auto& c : cases) {
        // An enum class has no stream output of its own, so the trace prints its number.
        SCOPED_TRACE(int(c.mode));
        open(c.mode);
        auto row = std::static_pointer_cast<MNTAlbumChooserFolderCell>(chooser->foldersTableView()->cellForItem(ui::IndexPath::make(0)));
        ASSERT_TRUE(row);
        // The count in the folder row must follow the mode as well: it starts with "2 " when
        // movies are shown and "1 " when they are not.
        EXPECT_EQ(row->detailLabel()->text().rfind(std::to_string(c.shown.size()) + " ", 0), 0u) << row->detailLabel()->text();
        tapRow(0);
        EXPECT_EQ(shownNames(), c.shown);
        chooser->dismissViewControllerAnimated(false);
        rest();
    }
}

// The taps follow each other with no rest between them, so the later ones reach a chooser that has
// already answered but may still be on screen.
TEST_F(AlbumChooserTest, APickAndACancelEachReachTheCallerOnce) {
    picture(pictures + "/only.png");
    open();
    tapRow(0);
    auto cell = gridCell(0);
    ASSERT_TRUE(cell);
    sim->tapView(cell.get());
    sim->tapView(cell.get());
    sim->tapView(chooser->cancelButton());
    rest();
    ASSERT_EQ(answers.size(), 1u);
    // Comparing the optional with a string also fails for an empty optional, so this tells a pick
    // from a cancel.
    EXPECT_EQ(answers[0], pictures + "/only.png");
    // The caller finds the pick in the library.
    auto asset = library->assetForPath(*answers[0]);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->mediaType, sys::PhotoAssetMediaTypeImage);

    chooser->dismissViewControllerAnimated(false);
    rest();
    // Cleared so that the size check below counts the second chooser's answers alone.
    answers.clear();
    open();
    sim->tapView(chooser->cancelButton());
    sim->tapView(chooser->cancelButton());
    rest();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
}

TEST_F(AlbumChooserTest, AFolderBrowsedToJoinsTheLibrary) {
    // A sibling of lib, so it lies outside both library roots until it is added.
    const std::string elsewhere = dir.file("elsewhere");
    picture(elsewhere + "/far.png");
    ASSERT_TRUE(foundation::files::createDirectory(dir.file(".hidden")).ok());
    open();
    // The browse row comes after the library folders: with two folders it is row 2, and once a
    // third has joined it is row 3.
    tapRow(2);
    ASSERT_EQ(chooser->page(), MNTAlbumChooserViewController::Page::Browse);
    EXPECT_EQ(chooser->browseFolder(), dir.path());
    // Hidden folders are left out; the first row goes up.
    EXPECT_EQ(chooser->browseSubfolders(), (std::vector<std::string> { elsewhere, dir.file("lib") }));
    // Row 0 goes up, so subfolder k sits in row k + 1 and row 1 is elsewhere.
    tapRow(1);
    EXPECT_EQ(chooser->browseFolder(), elsewhere);
    sim->tapView(chooser->addFolderButton());
    ASSERT_TRUE(settle([&] { return chooser->isLoaded(); }));
    EXPECT_EQ(chooser->page(), MNTAlbumChooserViewController::Page::Folder);
    EXPECT_EQ(shownNames(), (std::vector<std::string> { "far.png" }));
    // The new root goes to the end; the order of the first two is kept.
    EXPECT_EQ(library->roots(), (std::vector<std::string> { pictures, videos, elsewhere }));

    sim->tapView(chooser->backButton());
    ASSERT_TRUE(settle([&] { return chooser->isLoaded(); }));
    EXPECT_EQ(chooser->folders().size(), 3u);
    // Up from the browsed folder.
    tapRow(3);
    // The expected folder is the parent of the start folder, so browsing began there again. Had it
    // begun in elsewhere, one step up would have led to the start folder itself.
    tapRow(0);
    EXPECT_EQ(chooser->browseFolder(), std::filesystem::path(dir.path()).parent_path().string());
}

TEST_F(AlbumChooserTest, ThumbnailsLandInTheirOwnCellsWhileTheGridScrollsFast) {
    // The three channels are the base-4 digits of k, so numbers below 64 get different colours.
    // For k = 27 the digits are 3, 2 and 1, which gives red 1, green 0.67 and blue 0.33.
    // Neighbouring steps lie a third apart, far beyond the tolerance of 0.05 below.
    auto colourOf = [](int k) { return draw::Color { (k % 4) / 3.0, ((k / 4) % 4) / 3.0, (k / 16) / 3.0, 1 }; };
    const int count = 60;
    for (int k = 0; k < count; ++k)
        ASSERT_TRUE(draw::writePNG(*draw::Image::filled(64, 64, colourOf(k)), pictures + foundation::format("/p%02d.png", k)).ok());
    open();
    tapRow(0);
    ASSERT_EQ(chooser->assets().size(), size_t(count));
    auto grid = chooser->assetsCollectionView();
    // The jumps go back and forth with a single frame after each, so cells are put to new use
    // while pictures for their former items may still be on the way.
    for (double y : { 600.0, 1400.0, 200.0, 1000.0, 0.0, 1300.0, 400.0, 900.0 }) {
        grid->setContentOffset({ 0, y }, false);
        sim->advance(1.0 / 60);
    }
    auto allShown = [&] {
        for (auto& cell : grid->visibleCells())
            if (!std::static_pointer_cast<MNTAssetGridPickerViewCell>(cell)->imageView()->image())
                return false;
        // A grid without cells must not count as finished, or the checks below would run over
        // nothing.
        return !grid->visibleCells().empty();
    };
    ASSERT_TRUE(settle(allShown, 20));
    // Late answers for the items the cells showed before would land now.
    settle([] { return false; }, 0.5);
    for (auto& cell : grid->visibleCells()) {
        // The check goes from the cell to its item and on to the file name, so it does not depend
        // on the order of the files, which were written without pauses.
        auto ip = grid->indexPathForCell(cell.get());
        ASSERT_TRUE(ip);
        const std::string name = std::filesystem::path(chooser->assets()[ip->item]->path).filename().string();
        // The two digits after the p: "p07.png" gives 7.
        const int k = std::stoi(name.substr(1, 2));
        auto image = std::static_pointer_cast<MNTAssetGridPickerViewCell>(cell)->imageView()->image();
        ASSERT_TRUE(image);
        // The centre is taken from the picture's own size, so the check holds whatever size the
        // grid asked for.
        auto pixel = image->unpremultipliedPixelAt(image->pixelWidth() / 2, image->pixelHeight() / 2);
        ASSERT_TRUE(pixel);
        const draw::Color want = colourOf(k);
        EXPECT_NEAR(pixel->r, want.r, 0.05) << name;
        EXPECT_NEAR(pixel->g, want.g, 0.05) << name;
        EXPECT_NEAR(pixel->b, want.b, 0.05) << name;
    }
}

}  // namespace
