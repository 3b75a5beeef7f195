/*
 * Presents view controllers in a simulated window and checks their frames, the progress of the
 * slide and what a tap on the blur does. The fixture installs a base controller and prepares a
 * card with a custom transition; the tests present it, step simulated time and compare settled
 * frames with the animated ones. Expected numbers rest on a window of 390 x 844 points with insets
 * of 47 at the top and 34 at the bottom. The device idiom is global, so it must be set back to
 * phone after a test.
 */
#include "editor/MNTBaseViewController.hpp"
#include "editor/MNTCustomPresentationController.hpp"
#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "ui/UiFixture.hpp"

using namespace ui;
using uitest::expectRectNear;

namespace {

// Counts requests to close instead of dismissing, so the card stays presented and a test can tell
// exactly how many taps reached it.
class Card : public MNTBaseViewController {
public:
    Card() : MNTBaseViewController(true) {}
    int closings = 0;
    void dismissViewController() override { closings++; }
};

struct CardTest : uitest::HeadlessTest {
    std::shared_ptr<MNTBaseViewController> base;
    std::shared_ptr<MNTCustomTransitioningDelegate> transitions;
    std::shared_ptr<Card> card;
    void SetUp() override {
        HeadlessTest::SetUp();
        window->setSafeAreaInsets({ 47, 0, 34, 0 });
        base = std::make_shared<MNTBaseViewController>();
        window->setRootViewController(base);
        sim->advance(0);
        transitions = std::make_shared<MNTCustomTransitioningDelegate>();
        card = std::make_shared<Card>();
        // The card is built as a blurry controller, and those start out with the
        // over-current-context style. The custom style therefore has to be set after construction
        // for the card transition to be used.
        card->setModalPresentationStyle(ModalPresentationStyle::Custom);
        card->setTransitioningDelegate(transitions);
    }
    void TearDown() override {
        Screen::main().idiom = Screen::Idiom::Phone;
        HeadlessTest::TearDown();
    }
};

}  // namespace

TEST_F(CardTest, CardFrameOnAPhoneLeavesFifteenPointsInsideTheSafeArea) {
    base->presentViewController(card, true);
    auto pc = std::dynamic_pointer_cast<MNTCustomPresentationController>(card->presentationController());
    ASSERT_TRUE(pc);
    // The width is 390 - 2 x 15 = 360, the top is 47 + 15 = 62, and the height is 844 - 30 - 47 -
    // 34 = 733.
    Rect expected = Rect::make(15, 47 + 15, 360, 844 - 30 - 47 - 34);
    expectRectNear(pc->frameOfPresentedViewInContainerView(), expected);
    EXPECT_EQ(pc->topInset(), 47);
    EXPECT_EQ(pc->bottomInset(), 34);
    sim->advance(0.5);
    expectRectNear(card->view()->frame(), expected);
    // Without insets the card is centred 15 points in from every edge.
    window->setSafeAreaInsets({});
    // The same controller gives a new frame once the insets change, so the result is worked out
    // when asked for and not fixed at presentation. The height is now 844 - 30 = 814.
    expectRectNear(pc->frameOfPresentedViewInContainerView(), Rect::make(15, 15, 360, 814));
}

TEST_F(CardTest, CardOnATabletIsFixedAndCentredBetweenTheInsets) {
    Screen::main().idiom = Screen::Idiom::Pad;
    base->presentViewController(card, false);
    // The fixed card is 450 x 650. In this 390-point window its x is (390 - 450) / 2 = -30, so it
    // sticks out on both sides, and its y is (844 - 650) / 2 = 97.
    auto pc = card->presentationController();
    // The insets were reset only on the phone path: the card keeps its last insets (none yet).
    expectRectNear(pc->frameOfPresentedViewInContainerView(), Rect::make((390 - 450) / 2.0, (844 - 650) / 2.0, 450, 650));
}

TEST_F(CardTest, PresentingSlidesUpFromBelowInHalfASecond) {
    bool done = false;
    base->presentViewController(card, true, [&] { done = true; });
    Rect final = Rect::make(15, 62, 360, 733);
    // It starts just below the presenting screen.
    expectRectNear(card->view()->presentationFrame(), Rect::make(15, 844, 360, 733));
    sim->advance(0.1);
    // presentationFrame is the position on screen in mid-animation, and a smaller y means higher
    // up. The three steps, 0.1 + 0.15 + 0.25, add up to the full half second, and the completion
    // may run only after the last.
    double y1 = card->view()->presentationFrame().origin.y;
    sim->advance(0.15);
    double y2 = card->view()->presentationFrame().origin.y;
    EXPECT_LT(y1, 844);
    EXPECT_LT(y2, y1);
    EXPECT_GT(y2, final.origin.y);
    EXPECT_FALSE(done);
    sim->advance(0.25);
    EXPECT_TRUE(done);
    expectRectNear(card->view()->presentationFrame(), final);
    // The dimming blur faded in alongside and lies behind the card.
    auto pc = std::dynamic_pointer_cast<MNTCustomPresentationController>(card->presentationController());
    EXPECT_EQ(pc->visualEffectView()->presentationAlpha(), 1);
    // The first subview is the one furthest back, so the blur cannot cover the card.
    EXPECT_EQ(pc->containerView()->subviews().front(), pc->visualEffectView());
    expectRectNear(pc->visualEffectView()->frame(), window->bounds());
}

TEST_F(CardTest, DismissingSlidesDownToTheRootsBottomEdge) {
    base->presentViewController(card, true);
    sim->advance(0.5);
    auto pc = std::dynamic_pointer_cast<MNTCustomPresentationController>(card->presentationController());
    bool done = false;
    card->dismissViewControllerAnimated(true, [&] { done = true; });
    // Half of the way through: the card must be between its resting place at 62 and the bottom
    // edge at 844, with the blur partly faded.
    sim->advance(0.25);
    double mid = card->view()->presentationFrame().origin.y;
    EXPECT_GT(mid, 62);
    EXPECT_LT(mid, 844);
    EXPECT_LT(pc->visualEffectView()->presentationAlpha(), 1);
    EXPECT_FALSE(done);
    sim->advance(0.25);
    EXPECT_TRUE(done);
    EXPECT_EQ(card->view()->frame().origin.y, base->frameSizeWithOrientation().height);
    // By the time the completion has run, the view has left the hierarchy and the base no longer
    // counts anything as presented.
    EXPECT_EQ(card->view()->superview(), nullptr);
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

TEST_F(CardTest, TapOnTheBlurClosesTheCardOnlyOnATablet) {
    base->presentViewController(card, false);
    sim->advance(0.1);
    // The card starts at (15, 62) on a phone, so (5, 5) hits only the blur around it. The tap is
    // ignored there and the card stays up.
    sim->tap({ 5, 5 });
    sim->advance(0.5);
    EXPECT_EQ(card->closings, 0);
    EXPECT_EQ(base->presentedViewController(), card);
    Screen::main().idiom = Screen::Idiom::Pad;
    window->layoutTree();
    // On a tablet the card reaches past the left edge of this narrow window, so it is the small y
    // that puts the tap on the blur above it.
    sim->tap({ 2, 2 });
    EXPECT_EQ(card->closings, 1);
}

TEST_F(CardTest, BlurryScreensPresentOverTheContextWithAPinnedBlur) {
    EXPECT_EQ(card->modalPresentationStyle(), ModalPresentationStyle::Custom);
    auto blurry = std::make_shared<MNTBaseViewController>(true);
    EXPECT_EQ(blurry->modalPresentationStyle(), ModalPresentationStyle::OverCurrentContext);
    EXPECT_TRUE(blurry->isBlurry());
    base->presentViewController(blurry, false);
    sim->advance(0);
    ASSERT_TRUE(blurry->visualEffectView());
    EXPECT_EQ(blurry->visualEffectView()->frame(), blurry->view()->bounds());
    EXPECT_EQ(blurry->topInset(), 47);
    EXPECT_EQ(blurry->bottomInset(), 34);
    EXPECT_EQ(blurry->frameSizeWithOrientation(), (Size { 390, 844 }));
    // The new size is passed in directly while the window keeps its own. The controller must
    // answer with the announced size, and here it gets no coordinator.
    blurry->viewWillTransitionToSize({ 844, 390 }, nullptr);
    EXPECT_EQ(blurry->frameSizeWithOrientation(), (Size { 844, 390 }));
    EXPECT_FALSE(std::make_shared<MNTBaseViewController>()->isBlurry());
}

TEST_F(CardTest, StatusBarIsHiddenUnlessThePhoneIs812PointsTall) {
    EXPECT_TRUE(base->prefersStatusBarHidden());
    Screen::main().size = { 375, 812 };
    EXPECT_FALSE(base->prefersStatusBarHidden());
    Screen::main().idiom = Screen::Idiom::Pad;
    EXPECT_TRUE(base->prefersStatusBarHidden());
    // The fixture's own TearDown puts back the idiom but not the size, so the size is set back
    // here.
    Screen::main().size = { 390, 844 };
    EXPECT_EQ(base->preferredStatusBarStyle(), StatusBarStyle::LightContent);
}
