// Library thumbnails on generated photos and movies: upright at the asked size, a movie's frame
// after its rotation and pixel shape, answers on the main queue and never for a cancelled
// request, a bounded cache, preheating, and broken files answered with an error.
#include <gtest/gtest.h>

#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "media/MNTCachingImageManager.hpp"
#include "support/DrawFixtures.hpp"
#include "support/TestSupport.hpp"
#include "system/PhotoLibrary.hpp"

namespace {

using Mode = MNTCachingImageManager::ContentMode;

// Tests write files into the folder, look them up by path as library assets and ask a manager for
// thumbnails. The helper ask only sends a request; fetch also waits for its answer.
class CachingImageManagerTest : public testing::Test {
protected:
    // A failed lookup is reported here but does not stop the test, which gets the null asset back
    // and has to check it.
    sys::PhotoAssetPtr asset(const std::string& name) {
        auto a = library.assetForPath(dir.file(name));
        EXPECT_TRUE(a) << name;
        return a;
    }
    // Width and height are those of the stored pixels, before the orientation tag is applied.
    // Orientation 1 means shown as stored.
    sys::PhotoAssetPtr photo(const std::string& name, int w, int h, int orientation = 1) {
        EXPECT_TRUE(foundation::files::writeFileAtomically(dir.file(name), testsupport::jpegWithExifOrientation(*testsupport::quadrants(w, h), orientation)).ok());
        return asset(name);
    }
    // Held through a shared pointer by both the test and the callback, so an answer that comes
    // after the test stopped waiting still has somewhere to go.
    struct Answer {
        bool done { false };
        bool onMain { false };
        draw::ImagePtr image;
        std::optional<foundation::Error> error;
    };
    MNTCachingImageManager::RequestID ask(MNTCachingImageManager& m, const sys::PhotoAssetPtr& a, foundation::Size size, Mode mode,
                                          const std::shared_ptr<Answer>& answer) {
        return m.requestImageForAsset(a, size, mode, [answer](draw::ImagePtr image, std::optional<foundation::Error> error) {
            answer->done = true;
            answer->onMain = foundation::dispatch::isMainThread();
            answer->image = image;
            answer->error = error;
        });
    }
    std::shared_ptr<Answer> fetch(MNTCachingImageManager& m, const sys::PhotoAssetPtr& a, foundation::Size size, Mode mode = Mode::AspectFit) {
        auto answer = std::make_shared<Answer>();
        ask(m, a, size, mode, answer);
        // The main loop has not run since the request, so an answer that is properly queued cannot
        // be here yet.
        EXPECT_FALSE(answer->done) << "answered inside the request";
        EXPECT_TRUE(testsupport::waitFor(answer->done, 20));
        EXPECT_TRUE(answer->onMain);
        return answer;
    }
    // The tolerance of 0.15 leaves room for the small colour shifts of lossy files and scaling.
    // Callers therefore sample the middle of an area and not its edge.
    static void expectColor(const draw::ImagePtr& image, int x, int y, double r, double g, double b) {
        auto c = image->unpremultipliedPixelAt(x, y);
        ASSERT_TRUE(c) << x << "," << y;
        EXPECT_NEAR(c->r, r, 0.15) << x << "," << y;
        EXPECT_NEAR(c->g, g, 0.15) << x << "," << y;
        EXPECT_NEAR(c->b, b, 0.15) << x << "," << y;
    }

    testsupport::TempDir dir;
    // Declared after the folder because members are initialised in that order and this one needs
    // the folder's path. One folder serves as both roots.
    sys::PhotoLibrary library { dir.path(), dir.path() };
};

TEST_F(CachingImageManagerTest, PhotosArriveUprightAtTheAskedSize) {
    MNTCachingImageManager manager;
    // Fit takes the smaller scale, fill the larger, and nothing is cropped. For 64 x 32 into 32 x
    // 32 the scales are 0.5 and 1, so fit gives 32 x 16 and fill 64 x 32. With orientation 6 the
    // shown size counts: 32 x 64 into 16 x 16 has the scales 0.5 and 0.25, so fill gives 16 x 32.
    struct Case {
        int width, height, orientation;
        foundation::Size target;
        Mode mode;
        int expectWidth, expectHeight;
    };
    // 64 x 32 quadrants; orientation 6 shows them turned a quarter clockwise (32 x 64).
    const Case cases[] = {
        { 64, 32, 1, { 32, 32 }, Mode::AspectFit, 32, 16 },
        { 64, 32, 1, { 32, 32 }, Mode::AspectFill, 64, 32 },
        { 64, 32, 6, { 32, 32 }, Mode::AspectFit, 16, 32 },
        { 64, 32, 6, { 16, 16 }, Mode::AspectFill, 16, 32 },
        { 64, 32, 6, { 400, 400 }, Mode::AspectFit, 32, 64 },  // never enlarged
        { 4000, 3000, 1, { 200, 200 }, Mode::AspectFit, 200, 150 },  // read reduced, then scaled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " o" << c.orientation << " -> " << c.target.width << " mode "
                                        << int(c.mode));
        // Rows with the same size and orientation use the same file name. The first two differ in
        // nothing but the mode, on one shared manager.
        auto a = photo(foundation::format("p%dx%d-%d.jpg", c.width, c.height, c.orientation), c.width, c.height, c.orientation);
        ASSERT_TRUE(a);
        auto answer = fetch(manager, a, c.target, c.mode);
        ASSERT_TRUE(answer->image) << (answer->error ? answer->error->message : "");
        // The turn has to be in the pixels themselves, not passed on as a tag for the view to
        // apply.
        EXPECT_EQ(answer->image->orientation(), draw::ImageOrientation::Up);
        EXPECT_EQ(answer->image->pixelWidth(), c.expectWidth);
        EXPECT_EQ(answer->image->pixelHeight(), c.expectHeight);
        // Points at one and three quarters of each side fall in the middle of a quadrant, away
        // from the blurred borders.
        const int w = c.expectWidth, h = c.expectHeight;
        if (c.orientation == 6) {
            // Stored blue (bottom left) on the top left, red (top left) on the top right.
            expectColor(answer->image, w / 4, h / 4, 0, 0, 1);
            expectColor(answer->image, 3 * w / 4, h / 4, 1, 0, 0);
            // White is stored at the bottom right, and a quarter turn clockwise takes it to the
            // bottom left.
            expectColor(answer->image, w / 4, 3 * h / 4, 1, 1, 1);
        } else {
            expectColor(answer->image, w / 4, h / 4, 1, 0, 0);
            expectColor(answer->image, 3 * w / 4, 3 * h / 4, 1, 1, 1);
        }
    }
}

TEST_F(CachingImageManagerTest, AMoviesFrameIsShownAfterItsRotationAndPixelShape) {
    MNTCachingImageManager manager;
    testsupport::MovieOptions turned;
    turned.width = 160;
    turned.height = 90;
    turned.rotation = 90;
    turned.audio = false;
    turned.seconds = 1;
    // The box covers the left 80 of 160 columns over the full height, so half the frame is red and
    // a wrong turn shows in the colours.
    turned.videoSource = "color=black:size=160x90:rate=30:duration=1,drawbox=x=0:y=0:w=80:h=90:color=red:t=fill";
    ASSERT_TRUE(testsupport::makeMovie(dir.file("turned.mov"), turned));
    // The copy keeps the size, the length and the missing sound; the rotation and the source have
    // to be set anew.
    testsupport::MovieOptions wide = turned;
    wide.rotation = 0;
    // Only the pixel shape changes: the frame is still stored as 160 x 90.
    wide.videoSource = "color=white:size=160x90:rate=30:duration=1,setsar=2";
    ASSERT_TRUE(testsupport::makeMovie(dir.file("wide.mov"), wide));

    // Turned upright: 90 x 160, the red left half where ffmpeg's own player puts it (below).
    auto a = fetch(manager, asset("turned.mov"), { 45, 80 });
    ASSERT_TRUE(a->image) << (a->error ? a->error->message : "");
    EXPECT_EQ(a->image->pixelWidth(), 45);
    EXPECT_EQ(a->image->pixelHeight(), 80);
    // The target is exactly half of 90 x 160, so the halves meet at row 40. Row 65 lies well
    // inside the lower one, which is red, and row 15 inside the upper one, which is black.
    expectColor(a->image, 22, 65, 1, 0, 0);
    expectColor(a->image, 22, 15, 0, 0, 0);

    // Pixels twice as wide as high: shown 320 x 90.
    auto b = fetch(manager, asset("wide.mov"), { 64, 64 });
    ASSERT_TRUE(b->image) << (b->error ? b->error->message : "");
    // 320 x 90 fitted into 64 x 64 is scaled by 0.2, which gives 64 x 18. With square pixels it
    // would be 160 x 90 and come out 36 high.
    EXPECT_EQ(b->image->pixelWidth(), 64);
    EXPECT_EQ(b->image->pixelHeight(), 18);
}

TEST_F(CachingImageManagerTest, BrokenFilesAnswerWithAnError) {
    MNTCachingImageManager manager;
    ASSERT_TRUE(foundation::files::writeFileAtomically(dir.file("empty.jpg"), std::string()).ok());
    ASSERT_TRUE(foundation::files::writeFileAtomically(dir.file("text.png"), std::string("not a picture at all")).ok());
    // The length is passed because the text begins with zero bytes; without it the string would
    // end at once and the file would be empty. The literal is split because f is a hexadecimal
    // digit and would otherwise be read as part of the escape before it.
    ASSERT_TRUE(foundation::files::writeFileAtomically(dir.file("cut.mov"), std::string("\0\0\0\x14" "ftypqt  ", 12)).ok());
    for (const char* name : { "empty.jpg", "text.png", "cut.mov" }) {
        SCOPED_TRACE(name);
        // The library finds a file by its path even when its content is broken, so the failure has
        // to come from the request.
        auto a = asset(name);
        ASSERT_TRUE(a);
        auto answer = fetch(manager, a, { 50, 50 });
        EXPECT_FALSE(answer->image);
        EXPECT_TRUE(answer->error);
    }
}

TEST_F(CachingImageManagerTest, ACancelledRequestIsNeverAnswered) {
    // The bounds are far above what six small thumbnails need, so eviction plays no part here.
    MNTCachingImageManager manager({ 600, size_t(64) << 20, 1 });
    std::vector<sys::PhotoAssetPtr> assets;
    for (int k = 0; k < 6; ++k)
        assets.push_back(photo(foundation::format("c%d.jpg", k), 640 + 16 * k, 480));
    // Every request but the last is cancelled at once, as a cell scrolled past does.
    std::vector<std::shared_ptr<Answer>> answers;
    for (auto& a : assets) {
        auto answer = std::make_shared<Answer>();
        auto id = ask(manager, a, { 100, 100 }, Mode::AspectFill, answer);
        EXPECT_NE(id, MNTCachingImageManager::kInvalidImageRequestID);
        answers.push_back(answer);
        // The answer is already in the list, so the sixth pass compares 6 with 6 and leaves its
        // request running.
        if (answers.size() < assets.size())
            manager.cancelImageRequest(id);
    }
    ASSERT_TRUE(testsupport::waitFor(answers.back()->done, 20));
    // Also a cancel after the picture was made but before it was handed over.
    auto late = std::make_shared<Answer>();
    // The same picture at the same size and mode was delivered a moment ago, so hardly any work
    // stands between this request and its answer.
    auto id = ask(manager, assets.back(), { 100, 100 }, Mode::AspectFill, late);
    manager.cancelImageRequest(id);
    // A later request that goes all the way through, and then 0.3 seconds of the main loop, give a
    // wrongly kept answer time to show up before the checks.
    auto probe = fetch(manager, assets.front(), { 10, 10 });
    foundation::dispatch::runMainLoopUntil([] { return false; }, 0.3);
    for (size_t k = 0; k + 1 < answers.size(); ++k)
        EXPECT_FALSE(answers[k]->done) << k;
    EXPECT_FALSE(late->done);
    // The last photo is 640 + 16 * 5 = 720 wide and 480 high. Filling 100 x 100 uses the larger
    // scale, 100 / 480, so the height is exactly 100 and the width goes beyond the target.
    EXPECT_EQ(answers.back()->image->pixelHeight(), 100);
}

TEST_F(CachingImageManagerTest, TheCacheServesRepeatsAndStaysWithinItsBounds) {
    // Three thumbnails of 40 x 30 at most (4,800 bytes each); the byte bound allows only two.
    MNTCachingImageManager manager({ 3, 2 * 40 * 30 * 4, 2 });
    std::vector<sys::PhotoAssetPtr> assets;
    for (int k = 0; k < 4; ++k)
        assets.push_back(photo(foundation::format("b%d.jpg", k), 80, 60));
    fetch(manager, assets[0], { 40, 40 });
    // The counter is compared with an earlier reading and not with a fixed number, so only the
    // work of the next request matters.
    const auto made = manager.renderCount();
    auto again = fetch(manager, assets[0], { 40, 40 });
    ASSERT_TRUE(again->image);
    EXPECT_EQ(manager.renderCount(), made);
    // Another size is another thumbnail.
    fetch(manager, assets[0], { 20, 20 });
    EXPECT_EQ(manager.renderCount(), made + 1);
    // Four photos pass through room for two, so older thumbnails have to be dropped along the way.
    for (auto& a : assets)
        fetch(manager, a, { 40, 40 });
    EXPECT_LE(manager.cachedImageCount(), 2u);
    EXPECT_LE(manager.cachedBytes(), size_t(2 * 40 * 30 * 4));
    // The least recently used went first: the last one is still there.
    const auto before = manager.renderCount();
    // This photo was the last one fetched in the loop, so serving it again must not add to the
    // counter.
    fetch(manager, assets.back(), { 40, 40 });
    EXPECT_EQ(manager.renderCount(), before);
}

TEST_F(CachingImageManagerTest, PreheatedThumbnailsAreServedWithoutBeingMadeAgain) {
    MNTCachingImageManager manager;
    std::vector<sys::PhotoAssetPtr> assets;
    for (int k = 0; k < 3; ++k)
        assets.push_back(photo(foundation::format("h%d.jpg", k), 96, 64));
    // Size and mode match the later requests; with others, the preheated thumbnails would not be
    // the ones asked for.
    manager.startCachingImagesForAssets(assets, { 48, 48 }, Mode::AspectFill);
    // Preheating is given no callback here, so its end is read from the cache while the main loop
    // runs.
    ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return manager.cachedImageCount() == 3; }, 20));
    const auto made = manager.renderCount();
    for (auto& a : assets)
        EXPECT_TRUE(fetch(manager, a, { 48, 48 }, Mode::AspectFill)->image);
    EXPECT_EQ(manager.renderCount(), made);
    // After a library change everything is made afresh.
    manager.stopCachingImagesForAllAssets();
    // The cache has to be empty as soon as the call returns, without the main loop running in
    // between.
    EXPECT_EQ(manager.cachedImageCount(), 0u);
    fetch(manager, assets[0], { 48, 48 }, Mode::AspectFill);
    // The same request that was free before now costs one new thumbnail.
    EXPECT_EQ(manager.renderCount(), made + 1);
}

}  // namespace
