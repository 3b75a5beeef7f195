/*
 * Builds small view trees and reads back their frames, bounds, hit-test results, order, layout
 * counts and safe areas. Most expected numbers follow from one rule: a transform acts around the
 * view's centre, so it changes the frame while the bounds stay put. The safe-area test borrows the
 * window and root view of the headless fixture; the others need only views they make themselves.
 */
#include <cmath>

#include "ui/UiFixture.hpp"
#include "ui/View.hpp"

using namespace ui;
using uitest::expectRectNear;

TEST(ViewTree, FrameBoundsAndCentreFollowEachOther) {
    auto v = View::make(Rect::make(10, 20, 100, 50));
    // The centre is the origin plus half the size: 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45.
    EXPECT_EQ(v->center(), (Point { 60, 45 }));
    EXPECT_EQ(v->bounds(), Rect::make(0, 0, 100, 50));
    v->setCenter({ 0, 0 });
    EXPECT_EQ(v->frame(), Rect::make(-50, -25, 100, 50));
    // A quarter turn swaps the frame's sides around the same centre.
    v->setTransform(AffineTransform::makeRotation(M_PI / 2));
    // Compared with a tolerance because the cosine of M_PI / 2 is not exactly zero in floating
    // point.
    expectRectNear(v->frame(), Rect::make(-25, -50, 50, 100));
    EXPECT_EQ(v->bounds().size, (Size { 100, 50 }));
}

TEST(ViewTree, ConvertsPointsAndHitTestsThroughTransforms) {
    auto root = View::make(Rect::make(0, 0, 400, 400));
    auto box = View::make(Rect::make(100, 100, 100, 100));
    root->addSubview(box);
    auto inner = View::make(Rect::make(0, 0, 20, 20));
    inner->setTestId("inner");
    box->addSubview(inner);
    box->setTransform(AffineTransform::makeScale(2, 2));  // box now covers 50..250
    // Scaling works from the box's centre at (150, 150), which is (50, 50) inside the box: 150 + 2
    // * (10 - 50) = 70 on both axes.
    Point p = inner->convertPointTo({ 10, 10 }, root.get());
    EXPECT_NEAR(p.x, 70, 1e-9);
    EXPECT_NEAR(p.y, 70, 1e-9);
    EXPECT_EQ(root->hitTest({ 70, 70 }, nullptr), inner.get());
    EXPECT_EQ(root->hitTest({ 240, 240 }, nullptr), box.get());
    EXPECT_EQ(root->hitTest({ 260, 240 }, nullptr), root.get());
    // This replaces the scale, leaving a 100-point square turned by 45 degrees, whose corners lie
    // about 70.7 from (150, 150).
    box->setTransform(AffineTransform::makeRotation(M_PI / 4));
    // The box's corner region is outside a turned box.
    EXPECT_EQ(root->hitTest({ 105, 105 }, nullptr), root.get());
    // Undoing the turn gives about (21.7, 21.7) inside the box, just past the 20-point inner view,
    // so the box itself is hit.
    EXPECT_EQ(root->hitTest({ 150, 110 }, nullptr), box.get());
}

TEST(ViewTree, HiddenTransparentAndNonInteractiveViewsAreNotHit) {
    auto root = View::make(Rect::make(0, 0, 100, 100));
    auto a = View::make(Rect::make(0, 0, 100, 100));
    root->addSubview(a);
    EXPECT_EQ(root->hitTest({ 50, 50 }, nullptr), a.get());
    a->setHidden(true);
    EXPECT_EQ(root->hitTest({ 50, 50 }, nullptr), root.get());
    // Each state is put back before the next is tried, so that a miss has a single cause.
    a->setHidden(false);
    a->setAlpha(0);
    EXPECT_EQ(root->hitTest({ 50, 50 }, nullptr), root.get());
    a->setAlpha(1);
    a->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({ 50, 50 }, nullptr), root.get());
}

TEST(ViewTree, HierarchyOrderTagsAndTestIds) {
    auto root = View::make();
    auto a = View::make(), b = View::make(), c = View::make();
    a->setTag(1);
    b->setTestId("b");
    root->addSubview(a);
    root->addSubview(b);
    // The order is now c, a, b; bringing c to the front makes it a, b, c.
    root->insertSubviewBelow(c, a.get());
    ASSERT_EQ(root->subviews().size(), 3u);
    EXPECT_EQ(root->subviews()[0], c);
    root->bringSubviewToFront(c.get());
    EXPECT_EQ(root->subviews().back(), c);
    EXPECT_EQ(root->viewWithTag(1), a.get());
    EXPECT_EQ(root->viewWithTestId("b"), b.get());
    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(root->viewWithTestId("b"), nullptr);
}

namespace {
class CountingView : public View {
public:
    using View::View;
    int layouts { 0 };
    void layoutSubviews() override { layouts++; }
};
}  // namespace

TEST(ViewTree, AutoresizingAndLayoutPasses) {
    auto parent = View::make<CountingView>(Rect::make(0, 0, 100, 100));
    auto fill = View::make(Rect::make(10, 10, 80, 80));
    fill->setAutoresizingMask(AutoresizingFlexibleSize);
    auto corner = View::make(Rect::make(80, 80, 10, 10));
    corner->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleTopMargin);
    parent->addSubview(fill);
    parent->addSubview(corner);
    parent->layoutIfNeeded();
    // Only the difference counts, as setting up the tree may cause passes of its own.
    int before = parent->layouts;
    // The parent grows by 100 and 50. The flexible size takes this up in fill (80 + 100, 80 + 50),
    // the flexible margins in corner's origin. Both frames are right before a layout pass runs.
    parent->setFrame(Rect::make(0, 0, 200, 150));
    EXPECT_EQ(fill->frame(), Rect::make(10, 10, 180, 130));
    EXPECT_EQ(corner->frame(), Rect::make(180, 130, 10, 10));
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, before + 1);
    // With nothing changed since the last pass, no second one may run.
    parent->layoutIfNeeded();
    EXPECT_EQ(parent->layouts, before + 1);
}

TEST_F(HeadlessTest, SafeAreaInsetsComeFromTheWindowEdges) {
    window->setSafeAreaInsets({ 47, 0, 34, 0 });
    auto top = View::make(Rect::make(0, 0, 390, 100));
    auto middle = View::make(Rect::make(0, 300, 390, 100));
    rootView().addSubview(top);
    rootView().addSubview(middle);
    // An inset reaches a view only where it overlaps the window's edge strip: this view ends at
    // 100, far from the bottom, and the middle one touches neither strip.
    EXPECT_EQ(top->safeAreaInsets().top, 47);
    EXPECT_EQ(top->safeAreaInsets().bottom, 0);
    EXPECT_EQ(middle->safeAreaInsets(), EdgeInsets {});
    EXPECT_EQ(rootView().safeAreaInsets(), (EdgeInsets { 47, 0, 34, 0 }));
}
