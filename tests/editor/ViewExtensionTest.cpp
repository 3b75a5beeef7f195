/*
 * Checks the view and label helpers on small views built by hand, mostly without a window.
 * Rounding and colour sampling are judged by the pixels a view draws, so a clear pixel stands for
 * a corner that was cut away. The flip is the exception: it needs the headless fixture, whose root
 * view holds both views and whose simulated clock steps the animation.
 */
#include <cmath>

#include "editor/UIViewExtension.hpp"
#include "ui/UiFixture.hpp"

using namespace ui;

TEST(ViewExtension, FrameSetters) {
    auto v = View::make(Rect::make(1, 2, 3, 4));
    UIViewExtension::nrv_setVerticalPosition(*v, 20);
    UIViewExtension::nrv_setHorizontalPosition(*v, 10);
    UIViewExtension::nrv_setWidth(*v, 30);
    UIViewExtension::nrv_setHeight(*v, 40);
    EXPECT_EQ(v->frame(), Rect::make(10, 20, 30, 40));
    // The edges follow from the new frame: 20 + 40 = 60 for the bottom and 10 + 30 = 40 for the
    // right.
    EXPECT_EQ(UIViewExtension::nrv_bottom(*v), 60);
    EXPECT_EQ(UIViewExtension::nrv_right(*v), 40);
}

TEST(ViewExtension, CornerSetRules) {
    struct Case {
        bool tl, tr, bl, br;
        unsigned expected;
    };
    // The result is not simply the flags joined together. All four, two on one side and single
    // corners map as expected, but the diagonal of top left and bottom right gives only the bottom
    // right, three corners give only the left pair, and no flag at all still gives the top left.
    const Case cases[] = {
        { true, true, true, true, CornerAll },
        { false, true, false, true, CornerTopRight | CornerBottomRight },
        { true, false, true, false, CornerTopLeft | CornerBottomLeft },
        { false, false, true, true, CornerBottomLeft | CornerBottomRight },
        { true, true, false, false, CornerTopLeft | CornerTopRight },
        { true, false, false, true, CornerBottomRight },
        { true, true, true, false, CornerTopLeft | CornerBottomLeft },
        { false, false, false, false, CornerTopLeft },
        { false, false, true, false, CornerBottomLeft },
        { false, true, false, false, CornerTopRight },
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIViewExtension::cornerSet(c.tl, c.tr, c.bl, c.br), c.expected) << c.tl << c.tr << c.bl << c.br;
}

TEST(ViewExtension, RoundingTheLeftPairMasksExactlyThose) {
    auto v = View::make(Rect::make(0, 0, 100, 100));
    v->setBackgroundColor(rgba(0, 0, 1));
    // The flags come in the order top left, top right, bottom left, bottom right. With a radius of
    // 30, the point (1, 1) is about 41 points from the arc's centre at (30, 30) and so is cut
    // away.
    UIViewExtension::nrv_roundCorners(*v, true, false, true, false, 30);
    EXPECT_EQ(UIViewExtension::colorOfPoint(*v, { 1, 1 }).a, 0);
    EXPECT_EQ(UIViewExtension::colorOfPoint(*v, { 1, 98 }).a, 0);
    EXPECT_EQ(UIViewExtension::colorOfPoint(*v, { 98, 1 }), rgba(0, 0, 1));
    EXPECT_EQ(UIViewExtension::colorOfPoint(*v, { 98, 98 }), rgba(0, 0, 1));
}

TEST(ViewExtension, SamplesArePremultipliedAndTheMiddleSampleIgnoresX) {
    auto v = View::make(Rect::make(0, 0, 100, 100));
    auto half = View::make(Rect::make(0, 0, 100, 50));
    // Red at half opacity over nothing: a premultiplied sample reads 1 * 0.5 = 0.5 for red, not 1.
    half->setBackgroundColor(rgba(1, 0, 0, 0.5));
    v->addSubview(half);
    // A strip one point wide at the middle of the 100 points, and only in the lower half.
    auto mid = View::make(Rect::make(50, 50, 1, 50));
    mid->setBackgroundColor(rgba(0, 1, 0));
    v->addSubview(mid);
    Color c = UIViewExtension::colorOfPoint(*v, { 10, 10 });
    EXPECT_NEAR(c.r, 0.5, 0.01);
    EXPECT_NEAR(c.a, 0.5, 0.01);
    // Asked at x = 3 it still finds the strip at x = 50, while y = 70 is respected. The next check
    // samples the real x and finds nothing there.
    EXPECT_EQ(UIViewExtension::nrv_colorAtPoint(*v, { 3, 70 }), rgba(0, 1, 0));
    EXPECT_EQ(UIViewExtension::colorOfPoint(*v, { 3, 70 }).a, 0);
}

TEST(ViewExtension, Geometry) {
    EXPECT_DOUBLE_EQ(NRVGeometry::nrv_distanceBetweenPoint({ 0, 0 }, { 3, 4 }), 5);
    // The angle is signed: from a line along y to a line along x it is -90, not 90.
    EXPECT_NEAR(NRVGeometry::nrv_angleBetweenLinesInDegreesBeginLineA({ 0, 0 }, { 0, 1 }, { 0, 0 }, { 1, 0 }), -90, 1e-9);
}

TEST(ViewExtension, LabelSizing) {
    auto label = View::make<Label>(Rect::make(0, 0, 100, 10));
    // Zero means no limit on the number of lines, so the text can wrap and the height can grow.
    label->setNumberOfLines(0);
    label->setFont(systemFont(17));
    label->setText("A few words that need more than one line here");
    UILabelExtension::nrv_resizeHeightDependingOnText(*label);
    EXPECT_GT(label->frame().size.height, 2 * 17);
    EXPECT_EQ(label->frame().size.width, 100);
    // Too small for the text even at 4 points: the font stays.
    auto tiny = View::make<Label>(Rect::make(0, 0, 5, 2));
    tiny->setFont(systemFont(17));
    tiny->setText("Words");
    UILabelExtension::nrv_adjustFontSizeToFillItsContents(*tiny);
    EXPECT_EQ(tiny->font()->pointSize(), 17);
    auto roomy = View::make<Label>(Rect::make(0, 0, 300, 30));
    roomy->setFont(systemFont(17));
    roomy->setText("Hi");
    UILabelExtension::nrv_adjustFontSizeToFillItsContents(*roomy);
    double size = roomy->font()->pointSize();
    EXPECT_LT(size, 30);
    EXPECT_GT(size, 15);
    // The chosen size is a whole number of points.
    EXPECT_EQ(size, std::floor(size));
}

TEST_F(HeadlessTest, FlipTurnsOneViewOutAndTheOtherIn) {
    auto from = View::make(Rect::make(0, 0, 100, 100));
    auto to = View::make(Rect::make(0, 0, 100, 100));
    rootView().addSubview(from);
    rootView().addSubview(to);
    bool done = false;
    UIViewExtension::animateWithFromView(from, to, 0.2, [&] { done = true; });
    // The target is hidden from the start and appears only once the first view has turned away.
    EXPECT_FALSE(from->isHidden());
    EXPECT_TRUE(to->isHidden());
    sim->advance(0.35);
    // Half way through the first turn the from view is foreshortened.
    double w = std::fabs(from->presentationLayerTransform().affine().a);
    // Facing the viewer would give 1 and edge on 0, so a value in between shows that the turn is
    // under way.
    EXPECT_GT(w, 0.3);
    EXPECT_LT(w, 0.8);
    sim->advance(0.2);
    EXPECT_TRUE(from->isHidden());
    EXPECT_FALSE(to->isHidden());
    // At 0.55 s the views have changed places, but the second turn is still running, so the
    // completion has not been called.
    EXPECT_FALSE(done);
    sim->advance(0.3);
    EXPECT_TRUE(done);
    EXPECT_TRUE(to->layerTransform().isIdentity());
}
