/*
 * Taps buttons and cells of three clip editing panels in a simulated window and compares the
 * values that reach a recording delegate with fixed lists or with the palette. The two menu tests
 * tap their buttons in subview order, so the recorded list proves both the codes and the order of
 * the row. The colour grid test scrolls first, because a cell far down the list has to report its
 * own colour. Frames and scroll ranges are checked at several panel widths, with a layout pass
 * after each change of frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/MNTContentManager.hpp"
#include "panels/MNTBackgroundEffectsMenuView.hpp"
#include "panels/MNTGridColorPickerView.hpp"
#include "panels/MNTOrientationOptionsMenuView.hpp"
#include "ui/UiFixture.hpp"

namespace {

// Both menus append to the same list, so each test makes its own recorder and attaches it to one
// panel.
struct Codes : MNTBackgroundEffectsMenuViewDelegate, MNTOrientationOptionsMenuViewDelegate, MNTGridColorPickerViewDelegate {
    std::vector<int> codes;
    std::vector<foundation::Color> colors;
    int closed { 0 };
    void backgroundEffectsMenuViewSelectedEffect(MNTBackgroundEffectsMenuView&, int32_t effect) override { codes.push_back(effect); }
    void orientationOptionsMenuViewSelectedAction(MNTOrientationOptionsMenuView&, int32_t action) override { codes.push_back(action); }
    void gridColorPickerViewSelectedColor(MNTGridColorPickerView&, const foundation::Color& c) override { colors.push_back(c); }
    void closedGridColorPickerView(MNTGridColorPickerView&) override { closed++; }
};

// Looks only at direct subviews and keeps their order, which the tests take as the row order. The
// pointers are borrowed from the view and hold only while it keeps those subviews.
std::vector<MNTMenuButton*> buttonsIn(ui::View& v) {
    std::vector<MNTMenuButton*> out;
    for (auto& s : v.subviews())
        if (auto* b = dynamic_cast<MNTMenuButton*>(s.get()))
            out.push_back(b);
    return out;
}

}  // namespace

TEST_F(HeadlessTest, BackgroundEffectsReportTheirCodesInRowOrder) {
    auto codes = std::make_shared<Codes>();
    auto panel = MNTBackgroundEffectsMenuView::init();
    panel->setDelegate(codes);
    panel->setFrame(ui::Rect::make(0, 600, 390, 120));
    rootView().addSubview(panel);
    sim->advance(0.1);
    for (auto* b : buttonsIn(*panel->containerScrollView()))
        ASSERT_TRUE(sim->tapView(b));
    // The codes skip 4: the fourth button reports 5, so a code can't be worked out from a button's
    // position.
    EXPECT_EQ(codes->codes, (std::vector<int> { 1, 2, 3, 5, 6 }));
    EXPECT_DOUBLE_EQ(panel->containerScrollView()->contentSize().width, 387);
    EXPECT_EQ(panel->solidColorButton()->textLabel()->text(), "Solid Color");
    // The row scrolls only in a panel narrower than it.
    EXPECT_EQ(panel->containerScrollView()->maximumOffset().x, 0);
    panel->setFrame(ui::Rect::make(0, 600, 300, 120));
    panel->layoutIfNeeded();
    // The row keeps its content width of 387, so a panel 300 wide leaves 387 - 300 = 87 to scroll.
    EXPECT_DOUBLE_EQ(panel->containerScrollView()->maximumOffset().x, 87);
}

TEST_F(HeadlessTest, OrientationRowStaysCentredAndEvenlySpaced) {
    auto codes = std::make_shared<Codes>();
    auto panel = MNTOrientationOptionsMenuView::init();
    panel->setDelegate(codes);
    rootView().addSubview(panel);
    for (double width : { 320.0, 390.0, 700.0 }) {
        SCOPED_TRACE(width);
        panel->setFrame(ui::Rect::make(0, 600, width, 120));
        panel->layoutIfNeeded();
        // The container stays 320 wide and shares the rest equally: x is 0 at 320, 35 at 390 and
        // 190 at 700.
        uitest::expectRectNear(panel->containerView()->frame(), ui::Rect::make((width - 320) / 2, 0, 320, 120));
        auto buttons = buttonsIn(*panel->containerView());
        ASSERT_EQ(buttons.size(), 4u);
        // Four buttons of 63 leave 320 - 252 = 68, split into five gaps of 13.6. The second button
        // therefore starts at 90.2.
        for (size_t i = 0; i < buttons.size(); ++i)
            uitest::expectRectNear(buttons[i]->frame(), ui::Rect::make(13.6 + i * (63 + 13.6), 20, 63, 80));
    }
    panel->setFrame(ui::Rect::make(0, 600, 390, 120));
    sim->advance(0.1);
    for (auto* b : buttonsIn(*panel->containerView()))
        ASSERT_TRUE(sim->tapView(b));
    EXPECT_EQ(codes->codes, (std::vector<int> { 1, 2, 3, 4 }));
}

TEST_F(HeadlessTest, ColourGridReportsTheChosenCellsOwnColourAfterScrolling) {
    auto codes = std::make_shared<Codes>();
    auto grid = MNTGridColorPickerView::init();
    grid->setDelegate(codes);
    grid->setFrame(ui::Rect::make(0, 500, 390, 344));
    rootView().addSubview(grid);
    sim->advance(0.1);
    const auto palette = MNTContentManager::getColors();
    ASSERT_EQ(grid->colorsArray(), palette);
    EXPECT_FALSE(grid->selectedColor());
    EXPECT_EQ(grid->titleLabel()->text(), "CHOOSE A BACKGROUND COLOR");

    auto* cv = grid->colorsCollectionView();
    const int last = int(palette.size()) - 1;
    cv->scrollToItem(ui::IndexPath::make(last), ui::ScrollPosition::Bottom, false);
    sim->advance(0.1);
    // Proves that the grid really moved; without it the last cell could be tested unscrolled.
    ASSERT_GT(cv->contentOffset().y, 0);
    auto cell = cv->cellForItem(ui::IndexPath::make(last));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->backgroundColor(), palette[size_t(last)]);
    ASSERT_TRUE(sim->tapView(cell.get()));
    ASSERT_EQ(codes->colors.size(), 1u);
    EXPECT_EQ(codes->colors[0], palette[size_t(last)]);
    EXPECT_EQ(grid->selectedColor(), palette[size_t(last)]);
    // Item frames are in content coordinates, so y is still 0 although the grid is scrolled. The
    // step of 60 leaves 10 between cells of 50.
    EXPECT_EQ(cv->frameForItem(ui::IndexPath::make(1)), ui::Rect::make(60, 0, 50, 50));

    ASSERT_TRUE(sim->tapId("grid.close"));
    EXPECT_EQ(codes->closed, 1);
}
