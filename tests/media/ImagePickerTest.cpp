// The image picker in a headless window over the fake backend: the editors' choice at load,
// typed searches, the type selector, the clear button, fetches that fail or stall, album picks
// that arrive upright (and scaled down when huge), and the tablet grid.
#include "BrowserFixture.hpp"

#include "draw/Context.hpp"
#include "media/MNTAddImageViewController.hpp"
#include "media/MNTAlbumChooserViewController.hpp"
#include "media/MNTMediaServices.hpp"
#include "media/MNTNetworkHandler.hpp"
#include "media/MNTStockSearch.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTContentManager.hpp"
#include "support/DrawFixtures.hpp"
#include "support/LocalHttpServer.hpp"

namespace {

// Keeps every delivered image in order, so tests can count deliveries as well as look at the
// pictures; one object may serve several screens.
struct Chosen : MNTAddImageViewControllerDelegate {
    std::vector<std::shared_ptr<const draw::Image>> images;
    void addImageViewControllerSelectedImage(MNTAddImageViewController&, const std::shared_ptr<const draw::Image>& image) override {
        images.push_back(image);
    }
};

// A 64 x 32 picture: red left half, blue right half.
std::string twoHalvesJpeg(int w = 64, int h = 32) {
    auto ctx = draw::BitmapContext::create(w, h);
    ctx->setFillColor({ 1, 0, 0, 1 });
    ctx->fillRect(foundation::Rect::make(0, 0, w / 2, h));
    ctx->setFillColor({ 0, 0, 1, 1 });
    // Takes whatever width the red half left, so an odd width has no bare column: 65 gives 32 red
    // and 33 blue.
    ctx->fillRect(foundation::Rect::make(w / 2, 0, w - w / 2, h));
    return *draw::encodeJPEG(*ctx->makeImage(), 0.95);
}

// The two halves with EXIF orientation 6.
std::string turnedHalvesJpeg() {
    // The pixels stay 64 x 32 and only the orientation tag says how to show them, so code that
    // ignores the tag delivers a picture lying on its side. A failed decode gives an empty string.
    auto halves = draw::decodeImage(twoHalvesJpeg());
    return halves.ok() ? testsupport::jpegWithExifOrientation(**halves, 6) : std::string();
}

// The two halves turned a quarter clockwise and redrawn upright: 32 x 64, red on top.
void expectUprightHalves(const std::shared_ptr<const draw::Image>& image) {
    ASSERT_TRUE(image);
    EXPECT_EQ(image->orientation(), draw::ImageOrientation::Up);
    EXPECT_EQ(image->size().width, 32);
    EXPECT_EQ(image->size().height, 64);
    // Both points lie 8 pixels from an end and far from the seam at y = 32, where JPEG mixes the
    // two colours. The limit of 0.8 leaves room for compression loss.
    auto top = image->pixelAt(16, 8), bottom = image->pixelAt(16, 56);
    ASSERT_TRUE(top && bottom);
    EXPECT_GT(top->r, 0.8);
    EXPECT_GT(bottom->b, 0.8);
}

// Adds to the browser fixture a stock search answered by the fake backend and a second server for
// the pictures its results point to.
class ImagePickerTest : public BrowserTest {
protected:
    void SetUp() override {
        // Has to come first, since the lines below use the server, cache and folder of the base
        // fixture.
        BrowserTest::SetUp();
        MNTStockEnvironment e;
        e.baseURL = fake.baseURL() + "/";
        e.apiKey = "key";
        e.http = http;
        e.cache = cache;
        e.timeoutSeconds = 2;
        e.languageCode = [] { return std::string("en"); };
        mntSetStockEnvironmentForTesting(e);
        // Twelve results, the number that open() waits for.
        fake.setStockReply({ 200, hits(12).dump() });
        // Pictures get a cache of their own in the test's folder, so none fetched by another test
        // can answer here.
        MNTNetworkHandler::setImageCache(std::make_shared<sys::DiskCache>(dir.file("images"), 1 << 22, clock));
        // Any picture address, thumbnail or full size, gets the same 64 x 32 image unless a test
        // sets another reply.
        images.setDefaultReply({ 200, twoHalvesJpeg(), "image/jpeg" });
    }
    // Undoes SetUp from the screen outwards: held answers are let go, the screen is closed and
    // given time to finish, and only then are the global settings it used taken away.
    void TearDown() override {
        images.stopDelays();
        if (screen && screen->presentingViewController())
            screen->dismissViewController();
        // Closing is animated on simulated time, so the clock has to move before the screen can be
        // dropped.
        sim->advance(1);
        screen.reset();
        MNTAddImageViewController::setAlbumChooserFactory(nullptr);
        // The time-out is static and would otherwise shorten the fetches of later tests.
        MNTAddImageViewController::setImageFetchTimeoutForTesting(std::nullopt);
        BrowserTest::TearDown();
        MNTNetworkHandler::setImageCache(nullptr);
        mntSetStockEnvironmentForTesting(std::nullopt);
    }
    // Each result has its own numbered addresses, so the cache cannot answer one picture's request
    // with another's.
    nlohmann::json hits(int n) {
        nlohmann::json list = nlohmann::json::array();
        for (int k = 0; k < n; ++k)
            list.push_back({ { "previewURL", images.baseURL() + "/thumb" + std::to_string(k) + ".jpg" },
                             { "fullHDURL", images.baseURL() + "/full" + std::to_string(k) + ".jpg" } });
        return { { "hits", list } };
    }
    // Presents the picker and returns once the results are in and the screen is at rest. A failed
    // check here leaves only this function, not the test that called it.
    void open() {
        screen = std::make_shared<MNTAddImageViewController>();
        screen->setDelegate(chosen);
        screen->setTransitioningDelegate(transitions);
        root->presentViewController(screen, true);
        ASSERT_TRUE(settle([&] { return screen->imageArray().size() == 12; }));
        rest();
    }
    std::string lastStockTarget() {
        std::string last;
        // The same fake also serves the content library, so only targets that begin with "/api/"
        // count. The last match wins, and the result is empty if no search was made.
        for (auto& r : fake.server().requests())
            if (r.target.rfind("/api/", 0) == 0)
                last = r.target;
        return last;
    }
    // Needs the first cell to be laid out, so it is called after open().
    void tapFirstResult() {
        auto cell = screen->searchResultsCollectionView()->cellForItem(ui::IndexPath::make(0));
        ASSERT_TRUE(cell);
        sim->tapView(cell.get());
    }

    // Kept apart from the stock server, so a test can delay or fail the picture fetch while
    // searches still work.
    testsupport::LocalHttpServer images;
    std::shared_ptr<MNTAddImageViewController> screen;
    std::shared_ptr<Chosen> chosen { std::make_shared<Chosen>() };
};

}  // namespace

// Reads the search from the URLs that reach the server: the type changes with the segment while
// the search term stays, first for the editors' choice and then for a typed term.
TEST_F(ImagePickerTest, OpensWithTheEditorsChoiceAndTypeChangesRepeatTheLastSearch) {
    open();
    EXPECT_NE(lastStockTarget().find("editors_choice=true"), std::string::npos);
    EXPECT_NE(lastStockTarget().find("per_page=200"), std::string::npos);
    EXPECT_FALSE(screen->pixabayContainer()->isHidden());

    struct Row {
        int segment;
        const char* type;
    };
    // No two rows share a type, so each one leads to a request that the cache cannot answer and
    // that the wait below can see.
    for (const Row& row : { Row { 2, "image_type=vector" }, Row { 3, "image_type=illustration" }, Row { 1, "image_type=photo" } }) {
        screen->mediaTypesSegmentedControl()->setSelectedSegmentIndex(row.segment);
        // The handler is called directly after the index is set, in place of a touch on the
        // control.
        screen->mediaTypesSegmentedControlTapped();
        ASSERT_TRUE(settle([&] { return lastStockTarget().find(row.type) != std::string::npos; })) << row.type;
        EXPECT_NE(lastStockTarget().find("editors_choice=true"), std::string::npos) << row.type;
    }

    // A typed search: one escaped value; a type change repeats it.
    sim->tapView(screen->searchTermTextField());
    // The space and the ampersand test the escaping: a raw ampersand would cut the term at "red
    // fox" and add a parameter x of its own.
    sim->typeText("red fox&x=1");
    sim->key(ui::Key::Return);
    ASSERT_TRUE(settle([&] { return lastStockTarget().find("red+fox") != std::string::npos; }));
    EXPECT_EQ(screen->keyword(), MNTContentManager::escapedSearchTerm("red fox&x=1"));
    // The ampersand has to be inside the escaped term, never in the URL as a separator.
    EXPECT_EQ(lastStockTarget().find("&x=1"), std::string::npos);
    EXPECT_FALSE(screen->deleteKeywordButton()->isHidden());
    // The loop above ended on segment 1, so this is a real change of type.
    screen->mediaTypesSegmentedControl()->setSelectedSegmentIndex(2);
    screen->mediaTypesSegmentedControlTapped();
    ASSERT_TRUE(settle([&] { return lastStockTarget().find("image_type=vector") != std::string::npos; }));
    EXPECT_NE(lastStockTarget().find("red+fox"), std::string::npos);

    // Clearing goes back to the editors' choice.
    sim->tapView(screen->deleteKeywordButton());
    EXPECT_TRUE(screen->deleteKeywordButton()->isHidden());
    // The editors' choice is kept as a special keyword, so a later type change can repeat it just
    // like a typed term.
    EXPECT_EQ(screen->keyword(), MNTAddImageViewController::kEditorsChoice);
    // (The vector editors' choice was fetched before: it comes from the cache, which may answer
    // within the tap, so the results may never be seen hidden.)
    ASSERT_TRUE(settle([&] { return !screen->searchResultsCollectionView()->isHidden(); }));
    EXPECT_EQ(screen->searchTermTextField()->text(), "");
}

TEST_F(ImagePickerTest, ReturnOnAnEmptyFieldDoesNothingAndKeepsTheKeyboard) {
    open();
    // Counted after opening, so the search made at load is not mistaken for one caused by the
    // Return key.
    const size_t before = fake.count("/api/");
    sim->tapView(screen->searchTermTextField());
    ASSERT_TRUE(screen->searchTermTextField()->isEditing());
    sim->key(ui::Key::Return);
    // Gives a wrongly started search time to reach the server before the count is compared.
    rest();
    EXPECT_EQ(fake.count("/api/"), before);
    EXPECT_TRUE(screen->searchTermTextField()->isEditing());
    // The clear button follows the text as it is typed, not the last search: one letter shows it
    // and deleting that letter hides it.
    sim->typeText("a");
    EXPECT_FALSE(screen->deleteKeywordButton()->isHidden());
    sim->key(ui::Key::Backspace);
    EXPECT_TRUE(screen->deleteKeywordButton()->isHidden());
}

// The full picture arrives in its own size, 64 wide, since it is small enough to need no scaling.
TEST_F(ImagePickerTest, AFetchedImageIsDeliveredAsTheScreenCloses) {
    open();
    tapFirstResult();
    ASSERT_TRUE(settle([&] { return !chosen->images.empty(); }));
    EXPECT_EQ(chosen->images.front()->size().width, 64);
    // The image may be delivered while the closing animation is still running, so the screen is
    // checked only once everything has come to rest.
    rest();
    EXPECT_FALSE(screen->presentingViewController());
}

// Both failures have to end the fetch, give touches back and deliver nothing, so the user can pick
// again on the same screen.
TEST_F(ImagePickerTest, AFailedOrStalledFetchLeavesTheScreenUsable) {
    open();
    // The answer waits a little, so the fetch is surely still running when touches are checked.
    images.setDefaultReply({ 404, "gone", "text/plain", {}, 0.3 });
    tapFirstResult();
    // Touches are off during the fetch, so a second tap cannot start another one.
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    ASSERT_TRUE(settle([&] { return !screen->isFetching(); }));
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_TRUE(chosen->images.empty());
    // Lets time pass for the error display before the next tap.
    sim->advance(5);

    // A server that never answers: the fetch ends by its time-out with its error.
    MNTAddImageViewController::setImageFetchTimeoutForTesting(1.0);
    // A delay of 600 s is far beyond the 1 s time-out, so only the time-out can end this fetch.
    // TearDown lets the held answer go.
    images.setDefaultReply({ 200, twoHalvesJpeg(), "image/jpeg", {}, 600 });
    // The second result has another address, so this fetch has nothing to do with the one that
    // failed.
    auto cell = screen->searchResultsCollectionView()->cellForItem(ui::IndexPath::make(1));
    ASSERT_TRUE(cell);
    sim->tapView(cell.get());
    ASSERT_TRUE(screen->isFetching());
    ASSERT_TRUE(settle([&] { return !screen->isFetching(); }, 15));
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    EXPECT_TRUE(chosen->images.empty());
}

// Replaces the album chooser with an empty screen and calls its callback by hand, which tests how
// the picker treats a cancel, a turned file and a very wide one without the real chooser.
TEST_F(ImagePickerTest, AnAlbumPickArrivesUprightAndAHugeOneScaledDown) {
    open();
    // EXIF orientation 6: shown turned a quarter clockwise, so red ends on top.
    ASSERT_TRUE(foundation::files::writeFileAtomically(dir.file("turned.jpg"), turnedHalvesJpeg()).ok());
    ASSERT_TRUE(foundation::files::writeFileAtomically(dir.file("huge.jpg"), twoHalvesJpeg(9000, 600)).ok());

    std::function<void(std::optional<std::string>)> answer;
    // The picker asks for a new chooser at each tap, so answer always holds the callback of the
    // one opened last.
    MNTAddImageViewController::setAlbumChooserFactory([&](std::function<void(std::optional<std::string>)> picked) {
        answer = picked;
        return std::make_shared<MNTBaseViewController>();
    });
    sim->tapView(screen->albumsButton());
    rest();
    ASSERT_TRUE(answer);
    ASSERT_TRUE(screen->presentedViewController());
    // A cancel closes only the chooser.
    answer(std::nullopt);
    rest();
    EXPECT_FALSE(screen->presentedViewController());
    ASSERT_TRUE(screen->presentingViewController());

    // The cancelled chooser is gone, so a second tap is needed to get a new callback before a file
    // can be picked.
    sim->tapView(screen->albumsButton());
    rest();
    answer(dir.file("turned.jpg"));
    ASSERT_TRUE(settle([&] { return !chosen->images.empty(); }));
    expectUprightHalves(chosen->images.front());

    // 9000 x 600 is over the album limit: read at a quarter (a half is still too wide).
    auto big = std::make_shared<MNTAddImageViewController>();
    // The same delegate goes on collecting, which is why the wait below expects two images.
    big->setDelegate(chosen);
    // The first picker has to finish closing before the root can present another.
    rest();
    // TearDown closes whatever screen holds, so the new picker takes the old one's place there.
    screen = big;
    big->setTransitioningDelegate(transitions);
    root->presentViewController(big, true);
    rest();
    sim->tapView(big->albumsButton());
    rest();
    answer(dir.file("huge.jpg"));
    ASSERT_TRUE(settle([&] { return chosen->images.size() == 2; }));
    // A quarter of each side keeps the shape: 9000 / 4 = 2250 and 600 / 4 = 150. A half would
    // still be 4500 wide.
    EXPECT_EQ(chosen->images.back()->size().width, 2250);
    EXPECT_EQ(chosen->images.back()->size().height, 150);
}

// The same turned picture as in the test before, now picked by taps through the real chooser: a
// folder first, then a photo.
TEST_F(ImagePickerTest, AnExifRotatedPickFromThePhotoChooserArrivesUpright) {
    open();
    const std::string pictures = dir.file("Pictures");
    ASSERT_TRUE(foundation::files::createDirectory(pictures).ok());
    ASSERT_TRUE(foundation::files::writeFileAtomically(pictures + "/turned.jpg", turnedHalvesJpeg()).ok());
    testsupport::MovieOptions movie;
    movie.seconds = 1;
    // The movie lies in the same folder as the photo, so the count of one asset below shows that
    // the chooser filters by kind.
    ASSERT_TRUE(testsupport::makeMovie(pictures + "/moving.mov", movie));
    // Installs the factory that the picker's album button uses, with a library over the test's own
    // folders. TearDown clears it.
    MNTInstallAlbumChooser(std::make_shared<sys::PhotoLibrary>(pictures, dir.file("Videos")));

    sim->tapView(screen->albumsButton());
    rest();
    auto chooser = std::dynamic_pointer_cast<MNTAlbumChooserViewController>(screen->presentedViewController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->mode(), MNTAlbumChooserMode::ImagesOnly);
    ASSERT_TRUE(settle([&] { return chooser->isLoaded(); }));
    // Loading the data is not enough: a little simulated time has to pass before the table has a
    // cell to tap.
    sim->advance(0.1);
    auto folder = chooser->foldersTableView()->cellForItem(ui::IndexPath::make(0));
    ASSERT_TRUE(folder);
    sim->tapView(folder.get());
    ASSERT_TRUE(settle([&] { return chooser->isLoaded(); }));
    // Pictures only: the movie beside the photo is not offered.
    ASSERT_EQ(chooser->assets().size(), 1u);
    sim->advance(0.1);
    auto cell = chooser->assetsCollectionView()->cellForItem(ui::IndexPath::make(0));
    ASSERT_TRUE(cell);
    sim->tapView(cell.get());
    ASSERT_TRUE(settle([&] { return !chosen->images.empty(); }));
    rest();
    // Counted after everything has come to rest, so a second delivery of the same pick would show
    // up.
    ASSERT_EQ(chosen->images.size(), 1u);
    expectUprightHalves(chosen->images.front());
    // Both the chooser and the picker closed.
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(screen->presentingViewController());
}

TEST_F(ImagePickerTest, ATabletGridHasCellsForAFourHundredFiftyPointCard) {
    // Set before the screen is made, so its layout starts out as a tablet's. Screen::main() is
    // shared by all tests, so the idiom has to be put back at the end.
    ui::Screen::main().idiom = ui::Screen::Idiom::Pad;
    open();
    // (450 - 25) / 4 is 106.25, which a double holds exactly.
    EXPECT_DOUBLE_EQ(screen->cellDimensionSize(), (450 - 25) / 4.0);
    ui::Screen::main().idiom = ui::Screen::Idiom::Phone;
}

// Segments 2 and 3 map crosswise, vectors to code 3 and illustrations to code 2, so the segment
// index cannot be passed on as the type code.
TEST(ImagePickerTypes, SegmentsMapToTheServicesTypeCodes) {
    EXPECT_EQ(MNTAddImageViewController::imageTypeForSegment(0), 0);
    EXPECT_EQ(MNTAddImageViewController::imageTypeForSegment(1), 1);
    EXPECT_EQ(MNTAddImageViewController::imageTypeForSegment(2), 3);
    EXPECT_EQ(MNTAddImageViewController::imageTypeForSegment(3), 2);
}
