// The media grid cell: selection look in the photo and colour grids, and markers left as set.
#include <gtest/gtest.h>

#include "editor/MNTAppStyle.hpp"
#include "media/MNTAssetGridPickerViewCell.hpp"
#include "media/ZOWVideoIndicators.hpp"

// The border alone tells whether a cell is selected; the overlay's alpha follows the kind of grid
// and its hidden flag follows the selection.
TEST(GridCell, SelectionShowsTheBorderAndTheOverlayOnlyInTheColourGrid) {
    struct Case {
        bool colors;
        bool selected;
        bool overlayHidden;
        double overlayAlpha;
        double border;
    };
    // In the photo grid a selected cell has its overlay unhidden but at alpha 0, so only the
    // border of 3 is seen. In the colour grid the alpha is 1 with or without a selection, and
    // hiding does the work.
    for (const Case& c : std::vector<Case> {
             { false, true, false, 0, 3 },
             { false, false, true, 0, 0 },
             { true, true, false, 1, 3 },
             { true, false, true, 1, 0 },
         }) {
        // A new cell for each row, so no look is carried over from the row before.
        auto cell = ui::View::make<MNTAssetGridPickerViewCell>(ui::Rect::make(0, 0, 80, 80));
        cell->setColorsSelection(c.colors);
        cell->setSelected(c.selected);
        EXPECT_EQ(cell->selectionView()->isHidden(), c.overlayHidden) << c.colors << c.selected;
        EXPECT_EQ(cell->selectionView()->alpha(), c.overlayAlpha) << c.colors << c.selected;
        EXPECT_EQ(cell->borderWidth(), c.border) << c.colors << c.selected;
    }
    auto cell = ui::View::make<MNTAssetGridPickerViewCell>(ui::Rect::make(0, 0, 80, 80));
    EXPECT_EQ(cell->borderColor(), mntstyle::appColor(2));
    EXPECT_EQ(cell->selectionView()->backgroundColor(), ui::withAlpha(mntstyle::appColor(2), 0.4));
    // The flag waits for the next selection change.
    cell->setSelected(true);
    // The call only stores the flag and leaves the alpha at 0. Code that sets up a cell has to set
    // the flag before the selection for the two to agree.
    cell->setColorsSelection(true);
    EXPECT_EQ(cell->selectionView()->alpha(), 0);
    // The cell is already selected, yet setting the same value has to apply the look again; an
    // early return for an unchanged value would break this.
    cell->setSelected(true);
    EXPECT_EQ(cell->selectionView()->alpha(), 1);
}

// Frames are checked for an 80 x 80 cell, then a selection round trip shows that hidden markers
// stay hidden.
TEST(GridCell, LayoutAndMarkersAsThePickerSetsThem) {
    auto cell = ui::View::make<MNTAssetGridPickerViewCell>(ui::Rect::make(0, 0, 80, 80));
    // Layout has to run before the frames are read.
    cell->layoutIfNeeded();
    // The gradient fills the bottom 30 points, 80 - 30 = 50. The label ends 5 points from the
    // right edge, and the cloud sits in the top right corner at 80 - 15 = 65.
    EXPECT_EQ(cell->gradientView()->frame(), ui::Rect::make(0, 50, 80, 30));
    EXPECT_EQ(cell->gradientView()->superview(), cell->imageView());
    EXPECT_EQ(cell->smallVideoIconImageView()->frame(), ui::Rect::make(5, 60, 12, 20));
    EXPECT_EQ(cell->durationLabel()->frame(), ui::Rect::make(0, 60, 75, 20));
    EXPECT_EQ(cell->iCloudImageView()->frame(), ui::Rect::make(65, 0, 15, 15));
    EXPECT_TRUE(cell->iCloudImageView()->isHidden());
    EXPECT_TRUE(cell->smallVideoIconImageView()->image());
    cell->setShowsDarkGradient(false);
    cell->smallVideoIconImageView()->setHidden(true);
    // Selecting and deselecting must touch only the selection look; resetting the markers here
    // would undo what the picker had set.
    cell->setSelected(true);
    cell->setSelected(false);
    EXPECT_TRUE(cell->gradientView()->isHidden());
    EXPECT_TRUE(cell->smallVideoIconImageView()->isHidden());
}

TEST(VideoIndicators, DotNeedsASuperviewAndMuteFadesOut) {
    auto indicator = ui::View::make<ZOWVideoIndicator>(ui::Rect::make(0, 0, 20, 25));
    indicator->startAnimating();
    // Without a superview the start is ignored and not kept for later, so it has to be called
    // again once the view has been added.
    EXPECT_FALSE(indicator->isAnimating());
    auto parent = ui::View::make(ui::Rect::make(0, 0, 100, 100));
    parent->addSubview(indicator);
    indicator->startAnimating();
    ASSERT_TRUE(indicator->isAnimating());
    // The 7 point dot is centred in 20 x 25: (20 - 7) / 2 = 6.5, which ends up as 6, and (25 - 7)
    // / 2 = 9. A radius of half its side makes it a circle.
    EXPECT_EQ(indicator->dotView()->frame(), ui::Rect::make(6, 9, 7, 7));
    EXPECT_EQ(indicator->dotView()->cornerRadius(), 3.5);
    indicator->stopAnimating();
    EXPECT_FALSE(indicator->isAnimating());

    auto mute = ui::View::make<ZOWVideoMuteIndicator>(ui::Rect::make(0, 0, 30, 30));
    // No time passes between this call and the checks, so they see the very start of the fade.
    mute->setMute(true);
    EXPECT_TRUE(mute->imageView()->image());
    EXPECT_EQ(mute->alpha(), 0);  // the model value; the fade shows it for 2.1 s first
    EXPECT_EQ(mute->presentationAlpha(), 1);
}
