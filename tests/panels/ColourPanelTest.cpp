// The colour panel and the custom colour panel: opacity text and writes, swatches, and what the
// custom panel hands back, through the menu bar, when nothing was picked.
#include "PanelsFixture.hpp"
#include "model/MNTTextClip.hpp"
#include "panels/MNTColorSelectionView.hpp"
#include "panels/MNTCustomColorPickerView.hpp"
#include "ui/Label.hpp"
#include "ui/ScrollView.hpp"

using namespace paneltest;

namespace {

// All callbacks go into one list of strings, so a test can check their order across different
// callbacks as well as their number.
class ColourRecorder : public MNTColorSelectionViewDelegate {
public:
    std::vector<std::string> events;
    void colorSelectionViewAppliedWithClip(MNTColorSelectionView&, const std::shared_ptr<MNTTextClip>&) override { events.push_back("applied"); }
    void colorSelectionViewUpdatedClip(MNTColorSelectionView&, const std::shared_ptr<MNTTextClip>&) override { events.push_back("updated"); }
    void colorSelectionViewChangedOpacityOfClip(MNTColorSelectionView&, double opacity, const std::shared_ptr<MNTTextClip>&) override {
        // The %g format drops trailing zeros, so an opacity of zero is recorded as "opacity 0".
        events.push_back("opacity " + foundation::format("%g", opacity));
    }
    void colorSelectionViewShowCustomColorPickerView(MNTColorSelectionView&) override { events.push_back("custom"); }
};

// The clip is created here but not given to the panel. Each test calls setClip itself, which lets
// the first one see the panel without a clip.
class ColourPanelTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        panel = MNTColorSelectionView::init();
        panel->setFrame(ui::Rect::make(0, 600, 390, 170));
        recorder = std::make_shared<ColourRecorder>();
        panel->setDelegate(recorder);
        clip = std::make_shared<MNTTextClip>();
        rootView().addSubview(panel);
        sim->advance(0);
    }
    void TearDown() override {
        // Drops the fixture's reference to the panel before the base fixture takes down what the
        // panel was shown in.
        panel.reset();
        HeadlessTest::TearDown();
    }
    std::shared_ptr<MNTColorSelectionView> panel;
    std::shared_ptr<ColourRecorder> recorder;
    std::shared_ptr<MNTTextClip> clip;
};

}  // namespace

TEST_F(ColourPanelTest, OpacityShowsAsWholePercent) {
    EXPECT_EQ(panel->opacityValueLabel()->text(), "") << "empty until a clip is set";
    EXPECT_DOUBLE_EQ(panel->opacitySlider()->value(), 1);
    struct Row {
        double opacity;
        const char* text;
    };
    // The text is rounded, not cut off: 0.996 gives 99.6 and shows as 100, while 0.333 gives 33.3
    // and shows as 33.
    const Row rows[] = { { 0.25, "25 %" }, { 1, "100 %" }, { 0, "0 %" }, { 0.996, "100 %" }, { 0.333, "33 %" } };
    for (const auto& r : rows) {
        clip->setOpacity(r.opacity);
        panel->setClip(clip);
        EXPECT_DOUBLE_EQ(panel->opacitySlider()->value(), r.opacity);
        EXPECT_EQ(panel->opacityValueLabel()->text(), r.text) << r.opacity;
    }
    // Giving the panel a clip moves the slider and the text but must not come back to the delegate
    // as a change by the user.
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(ColourPanelTest, DraggingTheSliderToZeroWritesAndReportsZero) {
    clip->setOpacity(0.6);
    panel->setClip(clip);
    const ui::Rect slider = panel->opacitySlider()->convertRectTo(panel->opacitySlider()->bounds(), nullptr);
    // The drag starts at 60 % of the width, matching the opacity of 0.6, and ends 80 points left
    // of the slider. The value has to be held at the minimum there and not go negative.
    sim->drag({ slider.minX() + slider.size.width * 0.6, slider.midY() }, { slider.minX() - 80, slider.midY() });
    EXPECT_EQ(clip->opacity(), 0);
    ASSERT_FALSE(recorder->events.empty());
    // Only the last event is compared, since the drag may report several values on its way down.
    EXPECT_EQ(recorder->events.back(), "opacity 0");
    EXPECT_EQ(panel->opacityValueLabel()->text(), "0 %");
}

TEST_F(ColourPanelTest, SwatchesSetThePaletteColourEachTimeTheyAreTapped) {
    panel->setClip(clip);
    ASSERT_EQ(panel->colorsArray().size(), 64u);
    // 64 swatches of 40 make 2560. The row starts at 40, right of the custom colour button, and
    // takes the remaining 350 of the panel's 390.
    EXPECT_EQ(panel->colorsScrollView()->contentSize(), (ui::Size { 2560, 40 }));
    EXPECT_EQ(panel->colorsScrollView()->frame(), ui::Rect::make(40, 85, 350, 40));
    EXPECT_EQ(panel->customColorPickerButton()->frame(), ui::Rect::make(0, 85, 40, 40));
    ASSERT_TRUE(sim->tapId("colour.swatch.0"));
    EXPECT_EQ(clip->textColor(), ui::rgba(0, 0, 0));
    // The colour is changed behind the panel's back, so the second tap on the same swatch has
    // something to restore. A panel that ignored a repeated tap would leave the clip white.
    clip->setTextColor(ui::rgba(1, 1, 1));
    ASSERT_TRUE(sim->tapId("colour.swatch.0"));
    EXPECT_EQ(clip->textColor(), ui::rgba(0, 0, 0));
    // The custom colour button stays put while the row scrolls to its end.
    panel->colorsScrollView()->setContentOffset({ 2560 - 350, 0 });
    // The offset of 2210 is the end of the row, where the last swatch, at 2520 to 2560, shows at
    // 310 to 350 of the visible part.
    ASSERT_TRUE(sim->tapId("colour.swatch.63"));
    EXPECT_EQ(clip->textColor(), ui::colorFromHex("ffde99"));
    EXPECT_EQ(panel->customColorPickerButton()->frame(), ui::Rect::make(0, 85, 40, 40));
    ASSERT_TRUE(sim->tapId("colour.custom"));
    ASSERT_TRUE(sim->tapId("colour.done"));
    // The three updates are the three swatch taps. The direct setTextColor call on the clip adds
    // no event.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "updated", "updated", "updated", "custom", "applied" }));
}

namespace {

// The closing colour is kept as an optional, so that "no colour" stays distinct from every real
// colour, black included.
class CustomPicks : public MNTCustomColorPickerViewDelegate {
public:
    std::vector<ui::Color> picked;
    std::vector<std::optional<ui::Color>> closed;
    void customColorPickerViewPickedColor(MNTCustomColorPickerView&, const ui::Color& color) override { picked.push_back(color); }
    void customColorPickerViewClosedWithColor(MNTCustomColorPickerView&, const std::optional<ui::Color>& color) override {
        closed.push_back(color);
    }
};

}  // namespace

TEST_F(HeadlessTest, CustomPanelStartsAtCyanAndHandsBackWhatTheShowingStartedFrom) {
    auto panel = MNTCustomColorPickerView::init();
    panel->setFrame(ui::Rect::make(0, 600, 390, 170));
    auto picks = std::make_shared<CustomPicks>();
    panel->setDelegate(picks);
    rootView().addSubview(panel);
    sim->advance(0);
    window->layoutTree();
    EXPECT_EQ(panel->color(), ui::rgba(0, 1, 1));
    EXPECT_EQ(panel->colorPickerView()->frame(), ui::Rect::make(8, 40, 374, 120));

    panel->setColor(std::nullopt);
    EXPECT_EQ(panel->color(), ui::rgba(0, 1, 1)) << "none leaves the picker";
    panel->setColor(ui::rgba(1, 0, 0));
    EXPECT_EQ(panel->colorPickerView()->gradientPickerView()->inputColor(), ui::rgba(1, 0, 0));
    ASSERT_TRUE(sim->tapId("customColor.done"));
    ASSERT_EQ(picks->closed.size(), 1u);
    // The panel remembers the colour given to setColor and returns it until a pick replaces it.
    EXPECT_EQ(picks->closed[0], ui::rgba(1, 0, 0)) << "no pick: the colour it started from";

    // A touch on the field reports its colour, and DONE hands that one back.
    const ui::Rect field = panel->colorPickerView()->gradientPickerView()->convertRectTo(
        panel->colorPickerView()->gradientPickerView()->bounds(), nullptr);
    // One point inside the top left corner the field is white under any hue, so the exact
    // comparison below holds although the input colour is red.
    sim->tap({ field.minX() + 1, field.minY() + 1 });
    ASSERT_EQ(picks->picked.size(), 1u);
    EXPECT_EQ(picks->picked[0], ui::Color::white());
    ASSERT_TRUE(sim->tapId("customColor.done"));
    EXPECT_EQ(picks->closed.back(), ui::Color::white());

    // The next showing, for a clip without a colour, hands back none.
    panel->setColor(std::nullopt);
    ASSERT_TRUE(sim->tapId("customColor.done"));
    // The white picked in the previous showing must be gone: setColor starts a new showing even
    // when it is given none, and only the picker's own colour stays as it was.
    EXPECT_EQ(picks->closed.back(), std::nullopt);
}

TEST_F(MenuTest, DoneOnTheCustomPanelWithoutAPickLeavesEachClipItsOwnColour) {
    auto first = textClip(2, "A");
    auto second = textClip(2, "B");
    first->setTextColor(ui::rgba(1, 0, 0));
    // Walks the same path as a user, from the clip's menu through the colour panel to the custom
    // panel, settling after each change of view. A failed ASSERT in here leaves only the lambda,
    // and the test goes on after the call.
    auto openCustomPanelFor = [&](const std::shared_ptr<MNTTextClip>& clip) {
        menu->showMenuForClip(clip);
        settle();
        ASSERT_TRUE(sim->tapId("text.color"));
        settle();
        ASSERT_TRUE(sim->tapId("colour.custom"));
        settle();
        ASSERT_EQ(menu->activeView(), menu->customColorPickerView());
    };
    openCustomPanelFor(first);
    // A pick on the strip for the first clip.
    auto* strip = menu->customColorPickerView()->colorPickerView()->colorSpectrumView();
    ASSERT_TRUE(sim->tapView(strip));
    // A strip pick reports the field's colour at the field's own touch point under the new hue, so
    // the test asks only that it is no longer red and keeps the actual value for later.
    ASSERT_NE(first->textColor(), ui::rgba(1, 0, 0));
    const auto firstPicked = first->textColor();
    ASSERT_TRUE(sim->tapId("customColor.done"));
    settle();
    EXPECT_EQ(first->textColor(), firstPicked);

    // The second clip has no colour: DONE without a pick writes nothing into it.
    openCustomPanelFor(second);
    ASSERT_TRUE(sim->tapId("customColor.done"));
    settle();
    // A pick or starting colour left over from the first clip would be written here.
    EXPECT_EQ(second->textColor(), std::nullopt);
    // And the first, shown again, keeps its colour through DONE.
    openCustomPanelFor(first);
    ASSERT_TRUE(sim->tapId("customColor.done"));
    settle();
    // This showing started from the picked colour, so DONE must hand back that one and not the
    // original red.
    EXPECT_EQ(first->textColor(), firstPicked);
}
