// The colour picker: the hue rule, the field and the rainbow as drawn (read back pixel by pixel),
// and the touch rules of the field and the strip.
#include <cmath>

#include "panels/NRVColorPickerView.hpp"
#include "ui/Render.hpp"
#include "ui/UiFixture.hpp"

namespace {

void expectColorNear(const ui::Color& a, const ui::Color& b, double tol = 1.5 / 255) {
    EXPECT_NEAR(a.r, b.r, tol);
    EXPECT_NEAR(a.g, b.g, tol);
    EXPECT_NEAR(a.b, b.b, tol);
}

class Picks : public NRVColorPickerViewDelegate {
public:
    std::vector<ui::Color> colors;
    void colorPickerViewPickedColor(NRVColorPickerView&, const ui::Color& color) override { colors.push_back(color); }
};

class PickerTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        picker = NRVColorPickerView::init();
        // As in the custom colour panel: 120 high, so the field is 90 high and the strip 92 to 126.
        picker->setFrame(ui::Rect::make(40, 300, 300, 120));
        picks = std::make_shared<Picks>();
        picker->setDelegate(picks);
        rootView().addSubview(picker);
        sim->advance(0);
        window->layoutTree();
    }
    ui::Point inPicker(double x, double y) const { return { 40 + x, 300 + y }; }

    std::shared_ptr<NRVColorPickerView> picker;
    std::shared_ptr<Picks> picks;
};

}  // namespace

TEST(ColorPicker, HueRuleKeepsTheMiddleComponent) {
    struct Row {
        ui::Color in, hue;
    };
    const Row rows[] = {
        { ui::rgba(1, 1, 1), ui::rgba(1, 0, 1) },        { ui::rgba(0, 0, 0), ui::rgba(0, 0, 1) },
        { ui::rgba(0, 1, 1), ui::rgba(0, 1, 1) },        { ui::rgba(0.5, 0.4, 0.2), ui::rgba(1, 0.4, 0) },
        { ui::rgba(0.2, 0.5, 0.5), ui::rgba(0, 0.5, 1) }, { ui::rgba(1, 1, 0), ui::rgba(1, 1, 0) },
        { ui::rgba(0.3, 0.9, 0.6), ui::rgba(0, 1, 0.6) }, { ui::rgba(0.8, 0.1, 0.5, 0.2), ui::rgba(1, 0, 0.5) },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.in.r << " " << r.in.g << " " << r.in.b);
        auto field = ui::View::make<NRVGradientPickerView>();
        field->setInputColor(r.in);
        EXPECT_EQ(field->inputColor(), r.hue);
    }
}

TEST(ColorPicker, RainbowColumnsAtWidth300) {
    auto rainbow = ui::View::make<NRVSpectrumView>(ui::Rect::make(0, 0, 300, 10));
    auto picture = ui::snapshotView(*rainbow, 1);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->pixelWidth(), 300);
    auto column = [&](int x) {
        auto p = picture->pixelAt(x, 5).value();
        return std::array<int, 3> { int(std::lround(p.r * 255)), int(std::lround(p.g * 255)), int(std::lround(p.b * 255)) };
    };
    EXPECT_EQ(column(0), (std::array<int, 3> { 255, 0, 0 }));
    EXPECT_EQ(column(50), (std::array<int, 3> { 255, 255, 0 }));
    EXPECT_EQ(column(150), (std::array<int, 3> { 0, 255, 255 }));
    EXPECT_EQ(column(299), (std::array<int, 3> { 255, 0, 5 }));
    // Green rises by 0.02 a column from red to yellow.
    for (int x = 1; x <= 50; ++x)
        EXPECT_EQ(column(x)[1], int(float(6.0f * x / 300) * 255)) << x;
}

TEST_F(PickerTest, FieldIsDrawnFromItsFormulaAndReadBackByPixel) {
    picker->setInputColor(ui::Color::white());
    auto* field = picker->gradientPickerView();
    EXPECT_EQ(field->inputColor(), ui::rgba(1, 0, 1));
    EXPECT_EQ(field->frame(), ui::Rect::make(0, 0, 300, 90));
    EXPECT_EQ(picker->colorSpectrumView()->frame(), ui::Rect::make(0, 92, 300, 34));
    // Top left white; across the top the hue; the bottom tenth black.
    expectColorNear(nrvcolor::colorOfPoint(*field, { 0, 0 }), ui::Color::white());
    expectColorNear(nrvcolor::colorOfPoint(*field, { 297, 1 }), ui::rgba(1, 0, 1));
    for (double x : { 0.0, 150.0, 299.0 })
        for (double y : { 81.0, 85.0, 89.0 })
            expectColorNear(nrvcolor::colorOfPoint(*field, { x, y }), ui::Color::black());
    // In the middle the grey layer mixes unpremultiplied: (1 - q)(q + C).
    const double s = (150.5 / 300 - 0.05) / 0.85, q = (45.5 / 90 - 0.1) / 0.8;
    const double white = 1 - s;
    expectColorNear(nrvcolor::colorOfPoint(*field, { 150, 45 }), ui::rgba((1 - q) * (q + white + s), (1 - q) * (q + white), (1 - q) * (q + white + s)));
    // What the screen shows at scale 2 agrees.
    auto shot = ui::snapshotView(*field, 2);
    auto px = shot->pixelAt(300, 90).value();
    expectColorNear(px, nrvcolor::colorOfPoint(*field, { 150, 45 }), 3.0 / 255);
}

TEST_F(PickerTest, FieldTouchesOutsideAreIgnoredAndStripTouchesArePinned) {
    picker->setInputColor(ui::rgba(1, 0, 0));
    auto* field = picker->gradientPickerView();
    EXPECT_TRUE(field->touchPointView()->isHidden());
    // From inside the field to below it: the picks stop at its edge.
    sim->drag(inPicker(100, 40), inPicker(100, 200), 0.3, 12);
    ASSERT_FALSE(picks->colors.empty());
    EXPECT_LT(field->touchPoint().y, 90);
    EXPECT_FALSE(field->touchPointView()->isHidden());
    const size_t fieldPicks = picks->colors.size();
    EXPECT_LT(fieldPicks, 12u);

    // The strip keeps reporting outside itself, pinned to 0 and to width - 2.
    picks->colors.clear();
    auto* strip = picker->colorSpectrumView();
    sim->drag(inPicker(150, 100), inPicker(-60, 100), 0.2, 6);
    EXPECT_EQ(picks->colors.size(), 7u);
    EXPECT_DOUBLE_EQ(strip->touchPointView()->center().x, 0);
    EXPECT_EQ(field->inputColor(), ui::rgba(1, 0, 0));
    sim->drag(inPicker(150, 100), inPicker(500, 300), 0.2, 6);
    EXPECT_DOUBLE_EQ(strip->touchPointView()->center().x, 298);
    EXPECT_FALSE(strip->touchPointView()->isHidden());

    // A new input colour hides both markers and keeps the field's touch point.
    const ui::Point kept = field->touchPoint();
    picker->setInputColor(ui::rgba(0, 0, 1));
    EXPECT_TRUE(field->touchPointView()->isHidden());
    EXPECT_TRUE(strip->touchPointView()->isHidden());
    EXPECT_EQ(field->touchPoint(), kept);
}

TEST_F(PickerTest, AStripPickReportsTheFieldColourAtItsTouchPointWithTheNewHue) {
    // Before any touch of the field its touch point is near the top right: the pure hue.
    EXPECT_EQ(picker->gradientPickerView()->touchPoint(), (ui::Point { 298, 2 }));
    sim->tap(inPicker(150, 109));
    ASSERT_EQ(picks->colors.size(), 1u);
    EXPECT_EQ(picker->gradientPickerView()->inputColor(), ui::rgba(0, 1, 1));
    expectColorNear(picks->colors[0], ui::rgba(0, 1, 1));

    // The 6 points the strip reaches below the picker take touches too.
    sim->tap(inPicker(50, 123));
    ASSERT_EQ(picks->colors.size(), 2u);
    EXPECT_EQ(picker->gradientPickerView()->inputColor(), ui::rgba(1, 1, 0));

    // The same field point under two hues gives two colours, each with its own hue.
    sim->tap(inPicker(120, 30));
    sim->tap(inPicker(150, 109));
    sim->tap(inPicker(120, 30));
    ASSERT_EQ(picks->colors.size(), 5u);
    EXPECT_NE(picks->colors[2], picks->colors[4]);
    expectColorNear(picks->colors[4], NRVGradientPickerView::fieldColor(ui::rgba(0, 1, 1), { 300, 90 }, { 120.5, 30.5 }));

    // A new layout of the field puts its touch point back at the top right.
    picker->setFrame(ui::Rect::make(40, 300, 320, 120));
    window->layoutTree();
    EXPECT_EQ(picker->gradientPickerView()->touchPoint(), (ui::Point { 318, 2 }));
}
