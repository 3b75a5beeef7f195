/*
 * Checks the editor's small widgets against exact numbers: the grid's lines, the menu button, the
 * slider's track and touch area, and the player controls. The grid is plain geometry and needs no
 * window. The other widgets use the headless fixture, where simulated taps and drags travel
 * through the root view to a delegate or a slider value. The menu button's image fetcher is shared
 * by the whole class, so the test that installs one also removes it.
 */
#include <cmath>

#include "editor/MNTGridView.hpp"
#include "editor/MNTMenuButton.hpp"
#include "editor/MNTSlider.hpp"
#include "editor/MNTVideoPlayerControlsView.hpp"
#include "model/MNTConstants.hpp"
#include "ui/UiFixture.hpp"

using namespace ui;

TEST(GridView, FourHundredByThreeHundred) {
    auto grid = MNTGridView::initWithFrame(Rect::make(0, 0, 400, 300));
    EXPECT_EQ(grid->columnCount(), 13);
    // The lines' own width is taken off first: (400 - 13) / 13 is about 29.77, and for the rows
    // (300 - 10) / 10 = 29.
    EXPECT_NEAR(grid->columnSpacing(), 387.0 / 13, 1e-9);
    EXPECT_EQ(grid->rowCount(), 10);
    EXPECT_NEAR(grid->rowSpacing(), 29, 1e-9);
    // Lines are drawn only between cells, so 13 columns need 12 and 10 rows need 9.
    ASSERT_EQ(grid->subviews().size(), 12u + 9u);
    // Vertical lines first, at k * e + k, one point wide and the full height.
    EXPECT_NEAR(grid->subviews()[0]->frame().origin.x, 387.0 / 13 + 1, 1e-9);
    EXPECT_EQ(grid->subviews()[0]->frame().size, (Size { 1, 300 }));
    // Index 12 is the first horizontal line, at 29 + 1 = 30.
    EXPECT_NEAR(grid->subviews()[12]->frame().origin.y, 30, 1e-9);
    EXPECT_EQ(grid->subviews()[12]->frame().size, (Size { 400, 1 }));
    EXPECT_FALSE(grid->isUserInteractionEnabled());
    EXPECT_NEAR(grid->shadowOpacity(), 0.3, 1e-9);
    EXPECT_EQ(grid->shadowRadius(), 5);
}

TEST(GridView, AnExactHalfRoundsDown) {
    // 13.5 has an exact float value, so this is a true tie. The usual rounding would give 14.
    EXPECT_EQ(MNTGridView::roundHalfDown(13.5f), 13);
    EXPECT_EQ(MNTGridView::roundHalfDown(13.51f), 14);
    EXPECT_EQ(MNTGridView::roundHalfDown(13.49f), 13);
    // W / c = 10.5 exactly: 10 columns.
    auto grid = MNTGridView::initWithFrame(Rect::make(0, 0, 105, 100));
    EXPECT_EQ(grid->columnCount(), 10);
}

namespace {
class Taps : public MNTMenuButtonDelegate {
public:
    std::vector<int> tags;
    void menuButtonTappedWithTag(MNTMenuButton&, int tag) override { tags.push_back(tag); }
};
}  // namespace

TEST_F(HeadlessTest, MenuButtonLaysOutCapitalisesAndReportsItsTag) {
    // The image's corner radius is 8 for either radius passed in.
    for (double radius : { 0.0, 2.0 }) {
        auto b = MNTMenuButton::initWithImage(nullptr, { 50, 50 }, 6, "duration", radius, Color::black());
        EXPECT_EQ(b->imageView()->cornerRadius(), 8);
        EXPECT_TRUE(b->imageView()->clipsToBounds());
    }
    auto b = MNTMenuButton::initWithImage(nullptr, { 50, 40 }, 6, "add text", 2, Color::black());
    EXPECT_EQ(b->textLabel()->text(), "Add Text");
    EXPECT_EQ(b->imageView()->frame(), Rect::make(0, 0, 50, 40));
    // The label starts below the image and the gap, at 40 + 6 = 46. With its height of 15 the
    // button needs 61 points, the height it is given below.
    EXPECT_EQ(b->textLabel()->frame(), Rect::make(0, 46, 50, 15));
    EXPECT_EQ(b->textLabel()->textAlignment(), TextAlignment::Center);
    EXPECT_TRUE(b->textLabel()->adjustsFontSizeToFitWidth());
    EXPECT_EQ(b->textLabel()->textColor(), *MNTConstants::getAppColorWithType(1));
    auto taps = std::make_shared<Taps>();
    b->setDelegate(taps);
    b->setTag(7);
    b->setFrame(Rect::make(100, 100, 50, 61));
    rootView().addSubview(b);
    // The button's top is at y = 100, so this tap is 20 points down, on the image, and the next is
    // 50 points down, on the label. Both have to report the tag.
    sim->tap({ 125, 120 });
    sim->tap({ 125, 150 });
    EXPECT_EQ(taps->tags, (std::vector<int> { 7, 7 }));
    b->setImageColor(rgba(1, 0, 0));
    EXPECT_EQ(b->textLabel()->textColor(), rgba(1, 0, 0));
    // The rest of each word is lowered too, not just the first letter raised.
    EXPECT_EQ(MNTCapitalizedWords("VERY LOW"), "Very Low");
}

TEST_F(HeadlessTest, MenuButtonFromAnAddressUsesTheImageService) {
    std::string asked;
    double days = 0;
    // Answers at once, inside the call, so the image can be checked right after the button is
    // made. An address containing "bad" gets a null image and true as the second argument.
    MNTMenuButton::setImageFetcher([&](const std::string& url, double d, std::function<void(Image, bool)> done) {
        asked = url;
        days = d;
        done(url.find("bad") == std::string::npos ? draw::Image::filled(8, 8, Color::white()) : nullptr, url.find("bad") != std::string::npos);
    });
    auto good = MNTMenuButton::initWithImageURL("https://example.invalid/icon.png", { 50, 50 }, 4, "fx", 0, Color::black());
    EXPECT_EQ(asked, "https://example.invalid/icon.png");
    EXPECT_EQ(days, 2);
    EXPECT_TRUE(good->imageView()->image());
    EXPECT_EQ(good->textLabel()->minimumScaleFactor(), 0.5);
    auto bad = MNTMenuButton::initWithImageURL("https://example.invalid/bad.png", { 50, 50 }, 4, "fx", 0, Color::black());
    EXPECT_FALSE(bad->imageView()->image());
    // The fetcher refers to this test's local variables, so it has to go before they do.
    MNTMenuButton::setImageFetcher(nullptr);
}

TEST_F(HeadlessTest, SliderTrackAndItsTallerTouchArea) {
    auto slider = View::make<MNTSlider>(Rect::make(20, 200, 300, 40));
    slider->setMaximumValue(100);
    rootView().addSubview(slider);
    // The rectangle passed in is ignored. The track uses the slider's own 300 x 40 bounds and is
    // centred in them, (40 - 10) / 2 = 15 points down.
    EXPECT_EQ(slider->trackRectForBounds(Rect::make(5, 5, 1, 1)), Rect::make(0, 15, 300, 10));
    // The thumb starts at the left end; grab it 14 points above the bounds and drag.
    sim->drag({ 34, 200 - 14 }, { 184, 200 - 14 });
    EXPECT_GT(slider->value(), 40);
    slider->setValue(0);
    // The touch area reaches 15 points beyond the bounds, so a grab 16 points above misses the
    // slider and the value stays 0.
    sim->drag({ 34, 200 - 16 }, { 184, 200 - 16 });
    EXPECT_EQ(slider->value(), 0);
    EXPECT_TRUE(slider->pointInside({ 10, 39 + 15 }, nullptr));
    // The lower limit itself is outside: 54 still counts, 55 does not.
    EXPECT_FALSE(slider->pointInside({ 10, 40 + 15 }, nullptr));
}

TEST_F(HeadlessTest, PlayerControlsLayout) {
    auto controls = MNTVideoPlayerControlsView::init();
    controls->setFrame(Rect::make(0, 700, 390, 40));
    rootView().addSubview(controls);
    // The frames below come from constraints, so a layout pass has to run before they are read.
    window->layoutTree();
    EXPECT_TRUE(controls->didSetupConstraints());
    EXPECT_EQ(controls->videoPlayButton()->frame(), Rect::make(0, 0, 40, 40));
    EXPECT_EQ(controls->currentVideoTimeLabel()->frame(), Rect::make(40, 0, 50, 40));
    EXPECT_EQ(controls->totalVideoTimeLabel()->frame(), Rect::make(330, 0, 50, 40));
    // The slider takes what the others leave: it runs from 90, where the current time ends, to
    // 330, where the total time begins.
    EXPECT_EQ(controls->videoTimeSlider()->frame(), Rect::make(90, 0, 240, 40));
    EXPECT_EQ(controls->currentVideoTimeLabel()->text(), "0:00");
    EXPECT_EQ(controls->currentVideoTimeLabel()->textAlignment(), TextAlignment::Center);
    EXPECT_EQ(controls->totalVideoTimeLabel()->textAlignment(), TextAlignment::Right);
    EXPECT_EQ(controls->videoTimeSlider()->minimumValue(), 0);
    EXPECT_EQ(controls->currentVideoTimeLabel()->textColor(), *MNTConstants::getAppColorWithType(0));
}
