/*
 * Builds a phone-sized interface without a display and lets tests drive it step by step. SetUp
 * puts a window, a root controller and a simulator on top of the base fixture, and gives pack
 * browsers a silent output and a clock the test moves. Tests present screens from the root and tap
 * through the simulator, whose time moves only when advanced. Waiting for other threads takes real
 * time too, which settle provides. TearDown undoes the set-up while the simulator can still run
 * what is pending.
 */
#pragma once
// A browser screen presented as a card in a headless window over the fake content backend; the
// previews play on the null sink and a manual clock; sound files are generated into a folder.
#include <chrono>
#include <thread>

#include "ContentBackendFixture.hpp"
#include "av/AudioOutput.hpp"
#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "media/MNTPackBrowserViewController.hpp"
#include "ui/Animation.hpp"
#include "ui/Application.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/Simulator.hpp"
#include "ui/Window.hpp"

class BrowserTest : public ContentBackendTest {
protected:
    void SetUp() override {
        ContentBackendTest::SetUp();
        ui::Screen::main().size = { 390, 844 };
        ui::Screen::main().idiom = ui::Screen::Idiom::Phone;
        ui::Application::shared().setHeadless(true);
        window = ui::View::make<ui::Window>(ui::Rect::make(0, 0, 390, 844));
        root = std::make_shared<MNTBaseViewController>();
        window->setRootViewController(root);
        sim = std::make_unique<ui::Simulator>(window);
        sim->advance(0);
        // The options are set through a static call and so are not tied to one screen. TearDown
        // has to clear them, or they would reach into the next test.
        MNTPackBrowserViewController::setAudioPlayerOptionsForTesting(av::AudioPlayer::Options { av::makeNullAudioOutput(), playerClock });
    }
    void TearDown() override {
        ui::ProgressOverlay::dismiss();
        // Two seconds of interface time let dismissals and fades end while the window still
        // exists; only then are the controller, the simulator and the window released, and the
        // base comes last.
        sim->advance(2);
        window->setRootViewController(nullptr);
        sim.reset();
        window.reset();
        MNTPackBrowserViewController::setAudioPlayerOptionsForTesting(std::nullopt);
        ContentBackendTest::TearDown();
    }

    void present(const std::shared_ptr<MNTPackBrowserViewController>& screen) {
        screen->setTransitioningDelegate(transitions);
        root->presentViewController(screen, true);
        sim->advance(0.6);
    }
    // Runs the interface until the condition holds (backend answers come from another thread).
    bool settle(const std::function<bool()>& done, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            sim->advance(1.0 / 60);
            if (done())
                return true;
            // Gives the threads that produce the answers a chance to run.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Lets every fade finish.
    void rest() { sim->advance(1.5); }
    // A tap on a row's title (the row itself, not its button).
    void tapRow(MNTPackBrowserViewController& screen, int row) {
        auto cell = screen.cellAt(row);
        ASSERT_TRUE(cell) << row;
        ui::Point c = sim->centerOf(cell->titleLabel());
        sim->tap(c);
    }
    void tapButton(MNTPackBrowserViewController& screen, int row) {
        auto cell = screen.cellAt(row);
        ASSERT_TRUE(cell) << row;
        sim->tapView(cell->actionButton());
    }
    // The row mixes forms on purpose of the format: shopOrder is text, while order is a number.
    static nlohmann::json packRow(const std::string& id, const std::string& name, const std::string& type, int order) {
        return { { "productID", id }, { "name", name }, { "imageURL", "" }, { "type", type }, { "shopOrder", "1" }, { "order", order }, { "isActive", true } };
    }
    static nlohmann::json itemRow(const std::string& name, const std::string& file, int order) {
        return { { "name", name }, { "filename", file }, { "order", order }, { "isActive", true } };
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<MNTBaseViewController> root;
    std::unique_ptr<ui::Simulator> sim;
    // Kept here and shared by the screens a test presents, so it lives at least as long as the
    // fixture.
    std::shared_ptr<MNTCustomTransitioningDelegate> transitions { std::make_shared<MNTCustomTransitioningDelegate>() };
    std::shared_ptr<av::ManualPlayerClock> playerClock { std::make_shared<av::ManualPlayerClock>() };
};
