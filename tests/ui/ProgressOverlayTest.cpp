/*
 * Drives the progress overlay through its static calls and checks its status text, error timeout,
 * touch blocking and use from other threads. Timers and queued work run when a test advances the
 * simulator, so the state just before and just after each can be checked. No test object owns the
 * overlay, so the fixture clears it after each test.
 */
#include <thread>

#include "foundation/NotificationCenter.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/UiFixture.hpp"

using namespace ui;

namespace {
struct Overlay : HeadlessTest {
    void TearDown() override {
        // Must come before the base TearDown, which releases the window and the simulator.
        ProgressOverlay::dismiss();
        HeadlessTest::TearDown();
    }
};
}  // namespace

TEST_F(Overlay, ShowsWaitsStatusTextsAndReplacesThemInPlace) {
    ProgressOverlay::show();
    EXPECT_TRUE(ProgressOverlay::isVisible());
    EXPECT_EQ(ProgressOverlay::status(), "");
    ProgressOverlay::showWithStatus("Downloading\n10%");
    ProgressOverlay::showWithStatus("Downloading\n55%");
    EXPECT_EQ(ProgressOverlay::status(), "Downloading\n55%");
    auto* label = static_cast<Label*>(sim->find("progress.status"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Downloading\n55%");
    EXPECT_EQ(window->viewsWithTestId("progress.overlay").size(), 1u);
    // It stays in front of screens presented after it.
    auto screen = std::make_shared<ViewController>();
    root->presentViewController(screen, false);
    sim->advance(0);
    EXPECT_EQ(window->subviews().back()->testId(), "progress.overlay");
    ProgressOverlay::dismiss();
    EXPECT_FALSE(ProgressOverlay::isVisible());
    // A second dismiss with nothing showing has to be harmless.
    ProgressOverlay::dismiss();
}

TEST_F(Overlay, ErrorsGoAwayByThemselves) {
    ProgressOverlay::showError("The Internet Connection Appears To Be Offline.");
    EXPECT_TRUE(ProgressOverlay::isShowingError());
    EXPECT_FALSE(sim->find("progress.error")->isHidden());
    double stay = ProgressOverlay::errorDuration("The Internet Connection Appears To Be Offline.");
    EXPECT_GE(stay, 1.5);
    // The two steps bracket the timeout: the overlay is still there at stay - 0.1 and gone at stay
    // + 0.1.
    sim->advance(stay - 0.1);
    EXPECT_TRUE(ProgressOverlay::isVisible());
    sim->advance(0.2);
    EXPECT_FALSE(ProgressOverlay::isVisible());
    // A wait shown after an error is not cut short by the error's timer.
    ProgressOverlay::showError("Failed");
    ProgressOverlay::showWithStatus("Again");
    sim->advance(6);
    EXPECT_TRUE(ProgressOverlay::isVisible());
}

TEST_F(Overlay, EveryTouchOnItIsAnnouncedAndKeptFromTheScreen) {
    int touches = 0, taps = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(kProgressOverlayTouchNotification,
                                                                           [&](const foundation::Notification&) { touches++; });
    // The button fills the window, so a tap that got past the overlay would raise taps wherever it
    // landed.
    auto button = View::make<Button>(Rect::make(0, 0, 390, 844));
    button->addTarget(ControlEventTouchUpInside, [&](Control&) { taps++; });
    rootView().addSubview(button);
    ProgressOverlay::showWithStatus("Downloading");
    sim->tap({ 195, 422 });
    sim->tap({ 20, 20 });
    EXPECT_EQ(touches, 2);
    EXPECT_EQ(taps, 0);
    ProgressOverlay::dismiss();
    sim->tap({ 20, 20 });
    EXPECT_EQ(touches, 2);
    EXPECT_EQ(taps, 1);
}

TEST_F(Overlay, CallsFromOtherThreadsAreMovedToTheMainQueue) {
    std::thread([] { ProgressOverlay::showWithStatus("From a worker"); }).join();
    // join() proves the worker's call has returned, yet nothing shows until advance(0) runs the
    // main queue.
    EXPECT_FALSE(ProgressOverlay::isVisible());
    sim->advance(0);
    EXPECT_EQ(ProgressOverlay::status(), "From a worker");
    std::thread([] { ProgressOverlay::dismiss(); }).join();
    sim->advance(0);
    EXPECT_FALSE(ProgressOverlay::isVisible());
}
