// The filters panel: the catalogue's buttons, choices, strength and the thumbnails of the first frame.
#include <gtest/gtest.h>

#include <cmath>

#include "PanelsFixture.hpp"
#include "av/Asset.hpp"
#include "draw/Image.hpp"
#include "engine/MNTImageFiltersHandler.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "imaging/Context.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "panels/MNTFiltersView.hpp"
#include "support/TestSupport.hpp"
#include "ui/ScrollView.hpp"

namespace {

// A null filter is recorded as "none", which is how a test recognises that the filter was removed.
class Delegate : public MNTFiltersViewDelegate {
public:
    std::vector<std::string> events;
    void filtersViewSelectedFilterStrength(MNTFiltersView&, const std::shared_ptr<MNTVideoFilter>& f, double s) override {
        events.push_back("selected " + (f ? f->name() : std::string("none")) + " " + foundation::format("%g", s));
    }
    void filtersViewChangedStrength(MNTFiltersView&, double s) override { events.push_back(foundation::format("strength %g", s)); }
    void filtersViewClosed(MNTFiltersView&) override { events.push_back("closed"); }
};

// Premultiplied RGBA of one pixel.
struct Pixel {
    int r, g, b, a;
};
// Finds the pixel in tightly packed rows of four bytes: (80, 45) in an image 160 wide starts at
// byte (45 * 160 + 80) * 4 = 29120. The coordinates aren't checked, so callers must stay inside
// the image.
Pixel at(const draw::Image& image, int x, int y) {
    const auto bytes = image.rgbaBytes();
    const uint8_t* p = bytes.data() + (static_cast<size_t>(y) * static_cast<size_t>(image.pixelWidth()) + static_cast<size_t>(x)) * 4;
    return { p[0], p[1], p[2], p[3] };
}
// Integer brightness with weights 3, 6 and 1 out of 10, so a grey keeps its own value: 128 gives
// 1280 / 10 = 128.
int luma(const Pixel& p) { return (p.r * 3 + p.g * 6 + p.b) / 10; }

// SetUp makes no panel, because tests first choose the filter clip or give the project a movie.
// The order is withMovie if needed, then make, then reloadFilterButtons.
class FiltersPanelTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        project = paneltest::projectOf({ 2 });
        delegate = std::make_shared<Delegate>();
    }
    void TearDown() override {
        panel.reset();
        HeadlessTest::TearDown();
    }
    // Builds the panel without its buttons. They appear with reloadFilterButtons, so a test can
    // still alter the panel's filters in between.
    void make(const std::shared_ptr<MNTVideoFilterClip>& clip = nullptr) {
        panel = MNTFiltersView::initWithVideoFilterClip(clip, project);
        panel->setDelegate(delegate);
        panel->setFrame(ui::Rect::make(0, 600, 390, 170));
        rootView().addSubview(panel);
    }
    void withMovie(const std::string& colour) {
        testsupport::MovieOptions o;
        o.width = 160;
        o.height = 90;
        o.seconds = 1;
        o.audio = false;
        o.color = colour;
        movie = dir.path() + "/first.mov";
        ASSERT_TRUE(testsupport::makeMovie(movie, o));
        // The thumbnails are taken from the project's first clip, so its asset has to be in place
        // before the buttons are built.
        project->videoClips().front()->setAsset(av::URLAsset::make(movie));
    }
    // Runs the main loop until no thumbnail is outstanding and fails if the limit passes first.
    // The count has to reach zero for failed thumbnails too.
    void waitForThumbnails() {
        ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return panel->pendingThumbnails() == 0; }, 20));
    }
    // Relies on filters and buttons sharing their indexes, so the buttons must have been built.
    // Null means either an unknown name or a button without a picture.
    ui::Image imageOf(const std::string& name) const {
        for (size_t i = 0; i < panel->filters().size(); ++i)
            if (panel->filters()[i]->name() == name)
                return panel->filterButtons()[i]->imageView()->image();
        return nullptr;
    }
    // Calls the panel's handler directly with the button's own tag. The row is 970 wide in a panel
    // of 390, so many buttons couldn't be touched without scrolling.
    void tap(int i) {
        auto& b = *panel->filterButtons().at(static_cast<size_t>(i));
        panel->menuButtonTappedWithTag(b, b.tag());
    }
    bool highlighted(size_t i) const { return panel->filterButtons()[i]->imageView()->borderWidth() == 2; }

    testsupport::TempDir dir;
    std::string movie;
    std::shared_ptr<MNTVideoProject> project;
    std::shared_ptr<Delegate> delegate;
    std::shared_ptr<MNTFiltersView> panel;
};

TEST_F(FiltersPanelTest, TwelveButtonsInARowHighlightTheInitialClipsFilterOnly) {
    struct Case {
        const char* initial;  // none: no filter clip
        int highlightedIndex;  // -1: nothing
    };
    for (const Case& c : { Case { nullptr, -1 }, Case { "Sepia", 9 } }) {
        SCOPED_TRACE(c.initial ? c.initial : "no clip");
        std::shared_ptr<MNTVideoFilterClip> clip;
        if (c.initial) {
            clip = std::make_shared<MNTVideoFilterClip>();
            for (auto& f : MNTContentManager::getFilters())
                if (f->name() == c.initial)
                    clip->setVideoFilter(f);
            clip->setStrength(0.3);
        }
        make(clip);
        EXPECT_TRUE(panel->filterButtons().empty());
        EXPECT_EQ(panel->strengthSlider()->isHidden(), clip == nullptr);
        // Without a filter clip the text already holds the default of 75 %, although the slider is
        // hidden.
        EXPECT_EQ(panel->strengthValueLabel()->text(), clip ? "30 %" : "75 %");
        panel->reloadFilterButtons();
        ASSERT_EQ(panel->filterButtons().size(), 12u);
        for (size_t i = 0; i < 12; ++i) {
            // Buttons of 70 with gaps of 10 give a step of 80: Sepia, at index 9, starts at 730.
            // The content ends at 10 + 80 * 12 = 970.
            EXPECT_EQ(panel->filterButtons()[i]->frame(), ui::Rect::make(10 + 80.0 * i, 0, 70, 90));
            EXPECT_EQ(panel->filterButtons()[i]->textLabel()->text(), panel->filters()[i]->name());
            EXPECT_EQ(highlighted(i), static_cast<int>(i) == c.highlightedIndex) << i;
        }
        EXPECT_EQ(panel->listScrollView()->contentSize().width, 10 + 80 * 12);
        // Lets the outstanding work finish before this panel is removed and the next case builds
        // another.
        waitForThumbnails();
        panel->removeFromSuperview();
    }
}

TEST_F(FiltersPanelTest, ButtonZeroSendsNoneAndHidesTheStrengthAFilterShowsIt) {
    make();
    panel->reloadFilterButtons();
    tap(3);
    EXPECT_TRUE(highlighted(3));
    EXPECT_FALSE(panel->strengthSlider()->isHidden());
    panel->strengthSlider()->setValue(0.5);
    // Setting the value reports nothing by itself, so the handler is called by hand. The event
    // list below accordingly holds a single "strength 0.5".
    panel->strengthSliderValueChanged();
    EXPECT_EQ(panel->strengthValueLabel()->text(), "50 %");
    tap(0);
    EXPECT_TRUE(highlighted(0));
    EXPECT_FALSE(highlighted(3));
    EXPECT_TRUE(panel->strengthSlider()->isHidden());
    EXPECT_EQ(panel->selectedFilter(), nullptr);
    // The strength outlives the filter: choosing none still sends 0.5, not the default of 0.75.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "selected Noir 0.75", "strength 0.5", "selected none 0.5" }));
    ASSERT_TRUE(sim->tapId("filters.done"));
    EXPECT_EQ(delegate->events.back(), "closed");
    waitForThumbnails();
}

TEST_F(FiltersPanelTest, ThumbnailsShowTheFirstFrameAsTheFilterRendersItWithItsOwnParameters) {
    withMovie("0x808080");
    make();
    // Breaks one filter before the buttons are built. Its button must stay empty while the others
    // still get their pictures and the pending count still reaches zero.
    panel->filters()[4]->setFilterName("NoSuchFilter");
    panel->reloadFilterButtons();
    waitForThumbnails();

    // The reference starts from the same frame, at time zero. A 160 by 90 frame fits within the
    // 200 by 200 asked for, and the thumbnails are expected at exactly 160 by 90.
    auto frame = MNTVideoHandler::getCIImageOfVideoAsset(av::URLAsset::make(movie), foundation::Time::makeWithSeconds(0, 600), { 200, 200 });
    ASSERT_TRUE(frame);
    auto context = imaging::Context::create();
    auto& handler = MNTImageFiltersHandler::sharedManager();
    for (size_t i = 0; i < panel->filters().size(); ++i) {
        const auto& filter = *panel->filters()[i];
        SCOPED_TRACE(filter.name());
        auto thumb = panel->filterButtons()[i]->imageView()->image();
        if (filter.filterName() == "NoSuchFilter") {
            EXPECT_EQ(thumb, nullptr);
            continue;
        }
        ASSERT_TRUE(thumb);
        ASSERT_EQ(thumb->pixelWidth(), 160);
        ASSERT_EQ(thumb->pixelHeight(), 90);
        const auto bytes = thumb->rgbaBytes();
        // What the compositor draws at strength 1: the filtered frame fully over the frame.
        auto filtered = filter.filterName() == "None" ? frame : handler.applyVideoFilter(filter, frame);
        // Laying the filtered picture over the frame matters wherever a filter's output isn't
        // fully opaque.
        auto expected = handler.placeCIImage(handler.applyOpacity(1, filtered), frame);
        auto bitmap = imaging::Bitmap::create(160, 90);
        ASSERT_TRUE(context->render(expected, *bitmap, foundation::Rect::make(0, 0, 160, 90)).ok());
        // Keeps the largest difference in red, green or blue over every fifth pixel both ways, 32
        // by 18 or 576 points. Alpha isn't compared.
        int worst = 0;
        for (int y = 0; y < 90; y += 5)
            for (int x = 0; x < 160; x += 5) {
                const uint8_t* p = bytes.data() + (static_cast<size_t>(y) * 160 + static_cast<size_t>(x)) * 4;
                // The bitmap is read through its row pointer, so its rows needn't be packed like
                // the thumbnail's bytes.
                const uint8_t* q = bitmap->row(y) + 4 * x;
                worst = std::max({ worst, std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2]) });
            }
        EXPECT_LE(worst, 3);
    }
    // The catalogue's parameters show: a dark ring for the vignette, green for the matrix.
    auto vignette = imageOf("Vignette");
    ASSERT_TRUE(vignette);
    // The corner must be darker than the centre by more than 20 levels. On a flat grey movie only
    // the filter can cause that.
    EXPECT_LT(luma(at(*vignette, 1, 1)) + 20, luma(at(*vignette, 80, 45)));
    auto matrix = imageOf("Matrix");
    ASSERT_TRUE(matrix);
    const Pixel green = at(*matrix, 80, 45);
    EXPECT_GT(green.g, green.r + 10);
    EXPECT_GT(green.g, green.b + 10);
    const Pixel none = at(*imageOf("No-Filter"), 80, 45);
    // The movie's grey, 0x80 or 128, may shift by a few levels in encoding and decoding.
    EXPECT_NEAR(none.r, 128, 4);
}

TEST_F(FiltersPanelTest, WithoutAnOpenFirstClipEveryButtonKeepsAnEmptyImage) {
    make();
    panel->reloadFilterButtons();
    waitForThumbnails();
    for (auto& b : panel->filterButtons())
        EXPECT_EQ(b->imageView()->image(), nullptr);
    tap(5);
    // A filter can be chosen without a picture, and its event carries the default strength.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "selected Chrome 0.75" }));
}

TEST_F(FiltersPanelTest, ARebuildWhileThumbnailsRenderLeavesNoLatePictureInTheOldButtons) {
    withMovie("0x808080");
    make();
    panel->reloadFilterButtons();
    // Keeps the first build's buttons alive after the panel has dropped them, so they can be
    // examined below.
    auto old = panel->filterButtons();
    // The second build follows at once, with no wait for the first one's thumbnails.
    panel->reloadFilterButtons();
    waitForThumbnails();
    // Let any task of the first build still arrive.
    foundation::dispatch::runMainLoopUntil([] { return false; }, 0.5);
    for (auto& b : old) {
        EXPECT_EQ(b->superview(), nullptr);
        EXPECT_EQ(b->imageView()->image(), nullptr);
    }
    // Shows that the second build did render, so the empty old buttons aren't just the result of
    // no thumbnails at all.
    EXPECT_NE(imageOf("Sepia"), nullptr);
}

}  // namespace
