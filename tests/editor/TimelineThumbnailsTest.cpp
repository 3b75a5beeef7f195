// Timeline thumbnails made from generated movies: pictures where the clip plays them, a rebuild
// that cancels the thumbnails still coming, and a long project that only makes what is near.
#include <algorithm>
#include <cmath>

#include "av/Asset.hpp"
#include "av/ImageGenerator.hpp"
#include "av/MediaFixtures.hpp"
#include "editor/MNTScrubberThumbnails.hpp"
#include "editor/TimelineFixtures.hpp"
#include "foundation/Dispatch.hpp"
#include "support/TestSupport.hpp"
#include "ui/UiFixture.hpp"

using namespace timelinetest;
using ui::Rect;

namespace {

class TimelineThumbnails : public HeadlessTest {
protected:
    std::shared_ptr<MNTVideoClip> clipOn(const std::string& path, double seconds, double start, double trimStart = 0, double factor = 1) {
        auto clip = videoClip(seconds, start, trimStart, factor);
        clip->setAsset(av::URLAsset::make(path));
        clip->setAssetURLString(path);
        return clip;
    }
    std::shared_ptr<MNTVideoScrubberView> show(const std::shared_ptr<MNTVideoProject>& project) {
        auto t = MNTVideoScrubberView::initWithFrame(Rect::make(0, 130, 380, 100), project);
        rootView().addSubview(t);
        sim->advance(0);
        return t;
    }
    // The thumbnails of a block, left to right.
    static std::vector<ui::ImageView*> thumbs(MNTClipBlockView& block) {
        std::vector<ui::ImageView*> out;
        for (auto& s : block.subviews())
            if (auto* iv = dynamic_cast<ui::ImageView*>(s.get()); iv && iv != block.imageView())
                out.push_back(iv);
        std::sort(out.begin(), out.end(), [](auto* l, auto* r) { return l->frame().minX() < r->frame().minX(); });
        return out;
    }
    static size_t thumbCount(MNTVideoScrubberView& t) {
        size_t n = 0;
        for (auto& b : t.blockViews())
            n += thumbs(*b).size();
        return n;
    }
    bool waitFor(const std::function<bool()>& done, double seconds = 20) { return foundation::dispatch::runMainLoopUntil(done, seconds); }
    // The frame number a numbered movie drew into a picture (left half: n % 14, right: n / 14).
    static int frameNumber(const ui::Image& image) {
        auto luma = [&](double fx) {
            auto c = image->pixelAt(static_cast<int>(image->pixelWidth() * fx), image->pixelHeight() / 2).value();
            return 16 + c.r * 219;
        };
        int lo = static_cast<int>(std::lround((luma(0.25) - 16) / 16));
        int hi = static_cast<int>(std::lround((luma(0.75) - 16) / 16));
        return hi * 14 + lo;
    }

    testsupport::TempDir dir;
};

}  // namespace

TEST_F(TimelineThumbnails, PicturesShowWhatPlaysAtTheirPlaceAlsoWhenTheClipIsSlowed) {
    std::string movie = dir.file("numbered.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(movie, 10, 6, false));
    auto project = projectWithClips({});
    // 5 s as recorded, then 2 s from 1 s on played at half speed (4 s on the timeline).
    project->setVideoClips({ clipOn(movie, 5, 0), clipOn(movie, 2, 5, 1, 2) });
    auto t = show(project);
    ASSERT_TRUE(waitFor([&] { return thumbCount(*t) == 5 && t->thumbnails().generatorCount() == 0; }));
    auto blocks = t->blockViews();
    ASSERT_EQ(blocks.size(), 2u);
    auto first = thumbs(*blocks[0]), second = thumbs(*blocks[1]);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 2u);
    const double firstX[] = { 0, 100, 200 };
    const int firstFrames[] = { 0, 20, 40 };
    for (size_t i = 0; i < 3; ++i) {
        uitest::expectRectNear(first[i]->frame(), Rect::make(firstX[i], 0, 100, 56.25));
        EXPECT_EQ(frameNumber(first[i]->image()), firstFrames[i]) << i;
    }
    // Places 0 and 2 s of the slowed clip show source times 1 s and 2 s.
    EXPECT_EQ(second[0]->frame().minX(), 0);
    EXPECT_EQ(second[1]->frame().minX(), 100);
    EXPECT_EQ(frameNumber(second[0]->image()), 10);
    EXPECT_EQ(frameNumber(second[1]->image()), 20);
    EXPECT_LE(first[0]->image()->pixelWidth(), 125);
    EXPECT_LE(first[0]->image()->pixelHeight(), 125);
}

TEST_F(TimelineThumbnails, ARebuildCancelsThePicturesStillComingAndKeepsNoGenerator) {
    std::string red = dir.file("red.mov"), blue = dir.file("blue.mov");
    testsupport::MovieOptions o;
    o.seconds = 6;
    o.audio = false;
    o.color = "red";
    ASSERT_TRUE(testsupport::makeMovie(red, o));
    o.color = "blue";
    ASSERT_TRUE(testsupport::makeMovie(blue, o));
    auto project = projectWithClips({});
    std::vector<std::shared_ptr<MNTVideoClip>> clips { clipOn(red, 6, 0), clipOn(red, 6, 6), clipOn(red, 6, 12) };
    project->setVideoClips(clips);
    // No main-loop turn between the two builds: every answer of the first one comes late.
    auto t = MNTVideoScrubberView::initWithFrame(Rect::make(0, 130, 380, 100), project);
    rootView().addSubview(t);
    std::vector<std::weak_ptr<av::ImageGenerator>> old = t->thumbnails().startedGenerators();
    ASSERT_FALSE(old.empty());
    // The same clips (same identifiers) now play other media; rebuild while the red pictures come.
    for (auto& c : clips) {
        c->setAsset(av::URLAsset::make(blue));
        c->setAssetURLString(blue);
    }
    t->updateWithReloadingVideoFrames(true);
    // Only the new build's generators are kept.
    size_t fresh = 0;
    for (auto& w : t->thumbnails().startedGenerators())
        fresh += std::none_of(old.begin(), old.end(), [&](auto& o) { return !o.owner_before(w) && !w.owner_before(o); });
    EXPECT_GT(fresh, 0u);
    EXPECT_EQ(t->thumbnails().generatorCount(), fresh);
    size_t shown = 0;
    ASSERT_TRUE(waitFor([&] {
        shown = thumbCount(*t);
        bool oldGone = std::all_of(old.begin(), old.end(), [](auto& w) { return w.expired(); });
        return oldGone && t->thumbnails().generatorCount() == 0 && shown > 0;
    }));
    // Late answers of the first build would arrive by now.
    foundation::dispatch::runMainLoopUntil([] { return false; }, 0.3);
    EXPECT_EQ(thumbCount(*t), shown);
    EXPECT_EQ(t->thumbnails().cachedImageCount(), shown);
    for (auto& b : t->blockViews())
        for (auto* iv : thumbs(*b)) {
            auto c = iv->image()->pixelAt(10, 10).value();
            EXPECT_GT(c.b, c.r) << "a picture of the first build is on screen";
        }
    for (auto& w : t->thumbnails().startedGenerators())
        EXPECT_TRUE(w.expired());
    // Leaving the editor cancels whatever is still asked.
    t->invalidate();
    EXPECT_EQ(t->thumbnails().generatorCount(), 0u);
}

TEST_F(TimelineThumbnails, AnHourLongClipOnlyMakesThePicturesNearTheVisibleRange) {
    std::string movie = dir.file("numbered.mov");
    ASSERT_TRUE(fixtures::makeNumberedMovie(movie, 10, 6, false));
    auto project = projectWithClips({});
    // 6 s of media slowed 600 times: 3600 s of timeline, 180,000 points.
    project->setVideoClips({ clipOn(movie, 6, 0, 0, 600) });
    auto t = show(project);
    EXPECT_DOUBLE_EQ(t->contentWidth(), 180000 + 380);
    auto block = t->blockViews().at(0);
    // The visible 380 points and one width on each side: places at 190 + 100 k below 760.
    ASSERT_TRUE(waitFor([&] { return thumbs(*block).size() == 6 && t->thumbnails().generatorCount() == 0; }));
    t->setCurrentTime(sec(1800));
    ASSERT_TRUE(waitFor([&] { return t->thumbnails().generatorCount() == 0 && !thumbs(*block).empty() &&
                                     thumbs(*block).front()->frame().minX() > 80000; }));
    // The far pictures left the block; what is shown covers the range around 90,000 only.
    auto shown = thumbs(*block);
    EXPECT_LE(shown.size(), 13u);
    for (auto* iv : shown) {
        double x = iv->frame().minX() + 190;
        EXPECT_GT(x + 100, 90000 - 380);
        EXPECT_LT(x, 90000 + 2 * 380);
    }
    EXPECT_LE(t->thumbnails().cachedImageCount(), MNTScrubberThumbnails::kCacheLimit);
}
