// The listing row: action images by status, the progress bar, selection tint, taps, fades.
#include <gtest/gtest.h>

#include <cmath>

#include "media/MNTListingTableViewCell.hpp"
#include "ui/Animation.hpp"
#include "ui/Application.hpp"
#include "ui/Simulator.hpp"
#include "ui/Window.hpp"

namespace {

// Checks one listing row in a bare window, with the simulator supplying time and taps and this
// recorder standing in as delegate. The row has a fixed size, so the expected positions are plain
// numbers. Animated values are read in two ways: the ordinary getters give the target at once,
// while the presentation getters give what is drawn at the simulator's current moment. Tests that
// look at a fade or a shrinking bar therefore depend on the exact sequence of advance() calls.
struct Recorder : MNTListingTableViewCellDelegate {
    std::vector<int> rows;
    void listingTableViewCellSelectedRowNumber(MNTListingTableViewCell&, int row) override { rows.push_back(row); }
};

class ListingCellTest : public testing::Test {
protected:
    // The window comes first because the simulator is built on it. The layout pass at the end
    // gives the row's subviews the frames that the tests read.
    void SetUp() override {
        ui::Application::shared().setHeadless(true);
        window = ui::View::make<ui::Window>(ui::Rect::make(0, 0, 390, 844));
        sim = std::make_unique<ui::Simulator>(window);
        cell = ui::View::make<MNTListingTableViewCell>();
        // The numbers in the tests follow from this size: the right edge is at 300, the middle
        // height at 20, and half a progress bar is 150.
        cell->setFrame(ui::Rect::make(0, 100, 300, 40));
        window->addSubview(cell);
        window->layoutTree();
    }
    // Lets animations still under way run out while the window exists, then drops the simulator
    // before the window it drives.
    void TearDown() override {
        sim->advance(1);
        sim.reset();
        window.reset();
    }
    // Reads the drawn colour, so a tint that is still fading shows its intermediate alpha.
    double tintAlpha() const { return cell->playinTimeViewContainer()->presentationBackgroundColor().a; }

    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::Simulator> sim;
    std::shared_ptr<MNTListingTableViewCell> cell;
};

}  // namespace

TEST_F(ListingCellTest, ANewRowIsTransparentWithThePlusImageAndTheButtonOnTheRight) {
    EXPECT_EQ(cell->alpha(), 0);
    EXPECT_EQ(cell->actionImageName(), "PlusIcon");
    EXPECT_TRUE(cell->actionButton()->currentImage());
    ui::Rect b = cell->actionButton()->frame();
    EXPECT_EQ(b.size.width, 50);
    EXPECT_EQ(b.maxX(), 300);
    EXPECT_EQ(b.midY(), 20);
    EXPECT_EQ(cell->titleLabel()->frame().minX(), 15);
    // The title fills the space up to the button: from 15 to 300 - 50 = 250.
    EXPECT_EQ(cell->titleLabel()->frame().maxX(), b.minX());
    EXPECT_EQ(cell->playinTimeWidth(), 0);
}

TEST_F(ListingCellTest, StatusPicksTheImageAndOtherValuesKeepIt) {
    struct Step {
        int status;
        const char* image;
    };
    // The order matters: a new row already has PlusIcon, so the first step must change it, and 7
    // follows 2 so that PlusIcon is the image to keep. The unknown status itself is still stored.
    for (const Step& s : { Step { 3, "DownloadIcon" }, Step { 1, "DownloadIcon" }, Step { 0, "DownloadIcon" }, Step { 2, "PlusIcon" },
                           Step { 7, "PlusIcon" }, Step { 3, "DownloadIcon" } }) {
        cell->setStatus(s.status);
        EXPECT_EQ(cell->status(), s.status);
        EXPECT_EQ(cell->actionImageName(), s.image) << s.status;
    }
}

TEST_F(ListingCellTest, PlayingPercentSizesTheBarAndNotANumberEmptiesIt) {
    // Each value that isn't finite follows a filled bar, so the 0 shows that the bar was emptied
    // and not merely left alone. The others are fractions of the 300 width: 0.25 gives 75.
    for (auto [value, width] : std::vector<std::pair<double, double>> { { 0.5, 150 }, { NAN, 0 }, { 1, 300 }, { INFINITY, 0 }, { 0.25, 75 } }) {
        cell->setPlayingPercent(value);
        EXPECT_DOUBLE_EQ(cell->playinTimeWidth(), width) << value;
        EXPECT_DOUBLE_EQ(cell->playinTimeView()->frame().size.width, width) << value;
    }
}

TEST_F(ListingCellTest, SelectionTintsAndDeselectionEmptiesTheBarAndRemovesTheTint) {
    cell->setSelected(true);
    sim->advance(0.3);
    EXPECT_NEAR(tintAlpha(), 0.3, 1e-9);
    cell->setPlayingPercent(0.5);
    cell->setSelected(false);
    // The target width is 0 at once, although the drawn bar still has to shrink from 150.
    EXPECT_EQ(cell->playinTimeWidth(), 0);
    sim->advance(0.05);
    double mid = cell->playinTimeView()->presentationFrame().size.width;
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 150);
    // Now 0.11 s after deselection: the bar has gone but the tint is still fading. It has ended by
    // the last check, at 0.26 s.
    sim->advance(0.06);
    EXPECT_EQ(cell->playinTimeView()->presentationFrame().size.width, 0);
    EXPECT_GT(tintAlpha(), 0);
    sim->advance(0.15);
    EXPECT_EQ(tintAlpha(), 0);
}

TEST_F(ListingCellTest, TheButtonReportsTheRowNumberToADelegateOnly) {
    // A new row has alpha 0, so it is shown without animation before the taps.
    cell->show(true, false, 0);
    cell->setRowNumber(4);
    EXPECT_TRUE(sim->tapView(cell->actionButton()));  // no delegate: nothing happens
    auto recorder = std::make_shared<Recorder>();
    cell->setDelegate(recorder);
    EXPECT_TRUE(sim->tapView(cell->actionButton()));
    EXPECT_EQ(recorder->rows, std::vector<int> { 4 });
    // Drops the only owner. The cell must not keep its delegate alive, and a tap after that has to
    // do nothing.
    recorder.reset();
    EXPECT_EQ(cell->delegate(), nullptr);
    EXPECT_TRUE(sim->tapView(cell->actionButton()));
    cell->showActionButton(false);
    EXPECT_TRUE(cell->actionButton()->isHidden());
}

TEST_F(ListingCellTest, ShowFadesAfterTheDelayOrSetsAtOnce) {
    cell->show(true, true, 0.1);
    EXPECT_EQ(cell->alpha(), 1);
    // The checks fall at 0.08, 0.23 and 0.43 s: within the 0.1 s delay, in the middle of the fade,
    // and after its end. The ordinary alpha was already 1 before the first of them.
    sim->advance(0.08);
    EXPECT_EQ(cell->presentationAlpha(), 0);
    sim->advance(0.15);
    double mid = cell->presentationAlpha();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 1);
    sim->advance(0.2);
    EXPECT_EQ(cell->presentationAlpha(), 1);
    // Without animation the delay of 0.5 doesn't apply, and the drawn alpha is 0 with no time
    // passing.
    cell->show(false, false, 0.5);
    EXPECT_EQ(cell->presentationAlpha(), 0);
}
