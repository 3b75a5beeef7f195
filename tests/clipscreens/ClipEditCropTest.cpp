/*
 * Checks how the clip edit screen turns pinches, drags, taps and menu actions into the crop of a
 * clip. CropTest opens the screen on a square project with one wide clip, and the tests send input
 * through the headless window or call the screen directly. Results are read from the crop view's
 * frame and from the clip's own crop, which must agree once a gesture ends. Turning or mirroring
 * can put up a progress overlay, so that test waits for it to go.
 */
#include <gtest/gtest.h>

#include "ClipEditFixture.hpp"

using namespace clipedittest;
namespace dispatch = foundation::dispatch;

namespace {

// A 300 x 300 canvas with a 16:9 clip fitted across it.
struct CropTest : ClipEditTest {
    std::shared_ptr<MNTVideoClip> clip;
    // The order matters: the project must exist before a clip is added, and the crop must be set
    // before open(), because the screen takes its zoom limits from the crop size it opens with.
    void SetUp() override {
        ClipEditTest::SetUp();
        makeProject(300, 300);
        clip = addMovie(1, 0, "", false);
        // 300 wide at 16:9 is about 169 high, and (300 - 169) / 2 = 65.5 centres it.
        clip->setCrop({ 0, 65.5 }, { 300, 169 });
        open(clip);
    }
    ui::Point canvasCentre() { return sim->centerOf(screen->canvasContainerView()); }
    // A pinch that leaves the frame at `scale` times its size at the start of the pinch, ended
    // by the quiet moment after the last step (as Ctrl+wheel and touchpad pinches end).
    void pinchTo(double scale) {
        // A first step of 1.0 starts the pinch without changing the size, so the next step is
        // measured from the starting frame.
        window->magnify(canvasCentre(), 1.0);
        window->magnify(canvasCentre(), scale);
        sim->advance(0.5);
    }
    // Includes the view's transform, so it is the zoomed size and not the size at scale 1.
    ui::Rect frame() { return screen->videoClipView()->frame(); }
};

}  // namespace

TEST_F(CropTest, ZoomScalesComeFromTheCanvasAndTheOpeningCropSize) {
    EXPECT_DOUBLE_EQ(screen->fitZoomScale(), 1);
    // Fill is the factor that brings the 169 side up to 300, about 1.775. The maximum is twice
    // that, about 3.55, and the minimum is half of fit.
    EXPECT_NEAR(screen->nominalZoomScale(), 300.0 / 169, 1e-12);
    EXPECT_NEAR(screen->maximumZoomScale(), 2 * 300.0 / 169, 1e-12);
    EXPECT_DOUBLE_EQ(screen->minimumZoomScale(), 0.5);
    EXPECT_FLOAT_EQ(screen->fillZoomTransformScale(), float(300.0 / 169));
}

TEST_F(CropTest, APinchEndingNearFillSnapsToFillAndElsewhereStays) {
    struct Case {
        double pinch;
        double scale;
    };
    // 1.72 is close enough to 1.775 to snap to fill and 0.97 to snap to fit, while 1.3 is near
    // neither and stays. 10 and 0.1 stop at the largest and smallest scale.
    for (auto c : { Case { 1.72, 300.0 / 169 }, Case { 1.3, 1.3 }, Case { 0.97, 1 }, Case { 10, 2 * 300.0 / 169 }, Case { 0.1, 0.5 } }) {
        SCOPED_TRACE(c.pinch);
        // A pinch multiplies the current scale, so each case must start again from 1.
        screen->videoClipView()->setTransform(foundation::AffineTransform::identity());
        pinchTo(c.pinch);
        EXPECT_NEAR(screen->xscale(), c.scale, 1e-6);
        // The clip takes the frame as its crop.
        EXPECT_EQ(clip->cropSize(), frame().size);
        EXPECT_EQ(clip->cropPosition(), frame().origin);
        EXPECT_TRUE(screen->canvasGridView()->isHidden());
    }
    // Snapped to fill, the frame's top and bottom lie on the canvas edges.
    screen->videoClipView()->setTransform(foundation::AffineTransform::identity());
    pinchTo(1.72);
    EXPECT_NEAR(frame().origin.y, 0, 1e-9);
    EXPECT_NEAR(frame().size.height, 300, 1e-9);
}

TEST_F(CropTest, FitFillButtonCentresTheFrameAtFitThenFill) {
    // Moves the frame off centre first, so the first tap has to centre it as well as fit it.
    screen->videoClipView()->setCenter({ 100, 100 });
    ASSERT_TRUE(sim->tapView(screen->fitFillButton()));
    uitest::expectRectNear(frame(), ui::Rect::make(0, 65.5, 300, 169));
    EXPECT_EQ(screen->fitFillButton()->tag(), 1);
    // The title names what the next tap will do, not the present state.
    EXPECT_EQ(screen->fitFillButton()->currentTitle(), "FILL");
    ASSERT_TRUE(sim->tapView(screen->fitFillButton()));
    // The filled frame is about 532.5 wide, so it starts near -116.3 and overhangs both sides
    // equally.
    uitest::expectRectNear(frame(), ui::Rect::make((300 - 300 * 300.0 / 169) / 2, 0, 300 * 300.0 / 169, 300), 1e-9);
    EXPECT_NEAR(frame().size.width, 533, 1);
    EXPECT_EQ(screen->fitFillButton()->currentTitle(), "FIT");
    EXPECT_EQ(clip->cropSize(), frame().size);
}

TEST_F(CropTest, DragKeepsASmallFrameInsideAndALargeOneCovering) {
    // Narrower than the canvas: stops at the left edge. The touch starts on the darkened part
    // of the square, outside the frame.
    const ui::Point c = canvasCentre();
    // 120 above the centre is y = 30 on the canvas, above the frame's top at 65.5, yet the drag
    // must still take hold.
    sim->drag({ c.x, c.y - 120 }, { c.x - 200, c.y - 120 });
    EXPECT_NEAR(frame().origin.x, 0, 1e-9);
    EXPECT_NEAR(frame().origin.y, 65.5, 1e-9);
    sim->drag({ c.x, c.y }, { c.x, c.y + 300 });
    // The frame can go down only until its bottom meets the canvas, at y = 131.
    EXPECT_NEAR(frame().maxY(), 300, 1e-9);
    EXPECT_EQ(clip->cropPosition(), frame().origin);
    // Larger than the canvas: no canvas edge ever shows.
    ASSERT_TRUE(sim->tapView(screen->fitFillButton()));
    ASSERT_TRUE(sim->tapView(screen->fitFillButton()));
    // The frame can move right by about 116 before its left edge would show. It is exactly as high
    // as the canvas, so the 50 downwards has no effect.
    sim->drag({ c.x, c.y }, { c.x + 400, c.y + 50 });
    EXPECT_NEAR(frame().origin.x, 0, 1e-9);
    EXPECT_NEAR(frame().origin.y, 0, 1e-9);
    sim->drag({ c.x, c.y }, { c.x - 600, c.y });
    EXPECT_NEAR(frame().maxX(), 300, 1e-9);
}

TEST_F(CropTest, EveryTouchOnTheCanvasReachesTheCropFrame) {
    auto* container = screen->videoPlayerContainerView();
    // This point lies outside the crop frame, but the container passes it on so that a gesture can
    // begin anywhere.
    EXPECT_EQ(container->hitTest({ 5, 5 }, nullptr), screen->videoClipView());
    const ui::Point corner = screen->canvasContainerView()->convertPointTo({ 3, 3 }, nullptr);
    EXPECT_EQ(window->hitTest(corner, nullptr), screen->videoClipView());
    const ui::Point button = sim->centerOf(screen->fitFillButton());
    EXPECT_EQ(window->hitTest(button, nullptr), screen->fitFillButton());
    // With clipping on, the same point finds no view, so the container must stay unclipped for
    // outside touches to work.
    container->setClipsToBounds(true);
    EXPECT_EQ(container->hitTest({ 5, 5 }, nullptr), nullptr);
}

TEST_F(CropTest, QuarterTurnsAreExactAndTwoRestoreTheSize) {
    clip->setRotationAngle(0);
    // The two actions turn in opposite directions. The first pass takes the angle from 0 to 180
    // and the second brings it back to 0.
    for (int action : { 1, 2 }) {
        SCOPED_TRACE(action);
        // Puts the view and the crop back, since the pass before left a half turn in the
        // transform.
        screen->videoClipView()->setTransform(foundation::AffineTransform::identity());
        clip->setCrop({ 0, 65.5 }, { 300, 169 });
        const double angle = clip->rotationAngle();
        screen->orientationOptionsMenuViewSelectedAction(*screen->orientationOptionsMenuView(), action);
        EXPECT_TRUE(screen->isRotated());
        EXPECT_EQ(clip->cropSize(), (foundation::Size { 169, 300 }));
        auto t = screen->videoClipView()->transform();
        // Compared exactly: a cosine computed for a quarter turn would leave a tiny remainder
        // instead of zero.
        EXPECT_EQ(t.a, 0);
        EXPECT_EQ(t.d, 0);
        EXPECT_EQ(t.b, action == 1 ? -1 : 1);
        // The turned frame fits 169 wide and 300 high: fit and fill come from the swapped size.
        EXPECT_NEAR(screen->fitZoomScale(), 1, 1e-12);
        EXPECT_NEAR(screen->nominalZoomScale(), 300.0 / 169, 1e-12);
        screen->orientationOptionsMenuViewSelectedAction(*screen->orientationOptionsMenuView(), action);
        EXPECT_FALSE(screen->isRotated());
        EXPECT_EQ(clip->rotationAngle(), angle + (action == 1 ? 180 : -180));
        EXPECT_EQ(clip->cropSize(), (foundation::Size { 300, 169 }));
        t = screen->videoClipView()->transform();
        EXPECT_EQ(t, (foundation::AffineTransform { -1, 0, 0, -1, 0, 0 }));
        // Lets the work behind the overlay end before the next pass turns the clip again.
        ASSERT_TRUE(dispatch::runMainLoopUntil([] { return !ui::ProgressOverlay::isVisible(); }, 30));
    }
    // Mirrors flip the factors and leave the frame.
    const ui::Rect before = frame();
    // Each round applies both mirrors once: the first round makes both factors -1, the second
    // restores them to 1.
    for (int i = 0; i < 2; ++i) {
        screen->orientationOptionsMenuViewSelectedAction(*screen->orientationOptionsMenuView(), 3);
        screen->orientationOptionsMenuViewSelectedAction(*screen->orientationOptionsMenuView(), 4);
        EXPECT_EQ(clip->sx(), i == 0 ? -1 : 1);
        EXPECT_EQ(clip->sy(), i == 0 ? -1 : 1);
    }
    EXPECT_EQ(frame(), before);
    ASSERT_TRUE(dispatch::runMainLoopUntil([] { return !ui::ProgressOverlay::isVisible(); }, 30));
}

TEST_F(CropTest, TheCanvasShrinksInAWindowWiderThanHigh) {
    EXPECT_EQ(screen->canvasContainerView()->transform(), foundation::AffineTransform::identity());
    // Calls the screen with a size directly instead of resizing the window. Going back to the tall
    // size must give the identity again, so the 0.65 is set and not multiplied in.
    screen->updateVideoEditingAreaWithNewOrientationSize({ 844, 390 });
    EXPECT_EQ(screen->canvasContainerView()->transform(), foundation::AffineTransform::makeScale(0.65, 0.65));
    screen->updateVideoEditingAreaWithNewOrientationSize({ 390, 844 });
    EXPECT_EQ(screen->canvasContainerView()->transform(), foundation::AffineTransform::identity());
}
