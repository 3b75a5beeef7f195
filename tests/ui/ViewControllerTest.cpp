/*
 * Checks how view controllers are presented and dismissed: the order of lifecycle calls, the
 * refused cases, the removal of a whole chain and the moment an alert's handler runs. A small
 * controller subclass writes each lifecycle call to a list owned by the test, so the order can be
 * compared in one step. Animated changes complete as the simulator's clock is advanced, so tests
 * can look at the state in between.
 */
#include "support/TestSupport.hpp"
#include "ui/AlertController.hpp"
#include "ui/UiFixture.hpp"

using namespace ui;

namespace {
class Recording : public ViewController {
public:
    // Not owned: the vector must outlive the controller, so the test declares it first.
    std::vector<std::string>* log;
    std::string name;
    Recording(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void viewDidLoad() override { log->push_back(name + ".load"); }
    void viewWillAppear(bool) override { log->push_back(name + ".willAppear"); }
    void viewDidAppear(bool) override { log->push_back(name + ".didAppear"); }
    void viewWillDisappear(bool) override { log->push_back(name + ".willDisappear"); }
    void viewDidDisappear(bool) override { log->push_back(name + ".didDisappear"); }
};
}  // namespace

TEST_F(HeadlessTest, PresentAndDismissRunTheLifecycleInOrder) {
    std::vector<std::string> log;
    auto screen = std::make_shared<Recording>(&log, "b");
    bool presented = false, dismissed = false;
    root->presentViewController(screen, true, [&] { presented = true; });
    // Both links are set as soon as the call returns, while the completion waits for the animation
    // to end.
    EXPECT_EQ(root->presentedViewController(), screen);
    EXPECT_EQ(screen->presentingViewController(), root.get());
    EXPECT_FALSE(presented);
    sim->advance(0.5);
    EXPECT_TRUE(presented);
    EXPECT_EQ(screen->view()->frame(), window->bounds());
    EXPECT_EQ(topMostViewController(), screen.get());
    screen->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    sim->advance(0.5);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(screen->view()->superview(), nullptr);
    std::vector<std::string> expected { "b.load", "b.willAppear", "b.didAppear", "b.willDisappear", "b.didDisappear" };
    // Comparing the whole list also catches a call that is missing or made twice.
    EXPECT_EQ(log, expected);
}

TEST_F(HeadlessTest, CannotPresentTwiceOrFromOutsideAWindow) {
    testsupport::LogCapture log;
    auto a = std::make_shared<ViewController>();
    auto b = std::make_shared<ViewController>();
    root->presentViewController(a, false);
    root->presentViewController(b, false);
    // The second request is dropped and does not replace the first screen.
    EXPECT_EQ(root->presentedViewController(), a);
    EXPECT_TRUE(log.has("already presents another"));
    auto loose = std::make_shared<ViewController>();
    loose->presentViewController(b, false);
    EXPECT_EQ(loose->presentedViewController(), nullptr);
    EXPECT_TRUE(log.has("not in a window"));
    // Dismissing from the presenter takes the whole chain down.
    a->presentViewController(b, false);
    // The chain is root, a, b; a can present b here because both earlier attempts to present b
    // were refused. One call on root must clear both links.
    root->dismissViewControllerAnimated(false);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(a->presentedViewController(), nullptr);
}

TEST_F(HeadlessTest, AlertButtonsDismissThenRunTheirHandler) {
    auto alert = AlertController::make("Title", "Message");
    std::vector<std::string> ran;
    // The alert is captured by reference because a copied shared_ptr, stored in a handler the
    // alert itself holds, would keep the alert alive.
    alert->addAction(AlertAction::make("Go", AlertActionStyle::Default, [&](const AlertAction& a) {
        // The alert is already detached when its handler runs. Otherwise a handler that presents
        // another screen from the same presenter would be refused, as the test above shows.
        EXPECT_EQ(alert->presentingViewController(), nullptr);
        ran.push_back(a.title);
    }));
    // Added last but expected on the left, so the position must follow the style and not the order
    // of adding.
    alert->addAction(AlertAction::make("Cancel", AlertActionStyle::Cancel, [&](const AlertAction& a) { ran.push_back(a.title); }));
    root->presentViewController(alert, true);
    sim->advance(0.3);
    auto* cancel = sim->find("alert.action.Cancel");
    auto* go = sim->find("alert.action.Go");
    ASSERT_TRUE(cancel && go);
    // Two actions sit side by side with the cancel one on the left.
    EXPECT_LT(sim->centerOf(cancel).x, sim->centerOf(go).x);
    EXPECT_NEAR(sim->centerOf(cancel).y, sim->centerOf(go).y, 1e-9);
    sim->tapView(go);
    // The tap only starts the animated dismissal; the handler runs once the clock has moved on.
    EXPECT_TRUE(ran.empty());
    sim->advance(0.3);
    EXPECT_EQ(ran, std::vector<std::string> { "Go" });
    EXPECT_EQ(root->presentedViewController(), nullptr);
}
