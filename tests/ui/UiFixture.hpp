/*
 * Gives each test a new 390 x 844 window with a root controller and a simulator, and takes them
 * apart afterwards. Tests add views under the root view, then tap, advance time or render through
 * the simulator. A subclass that overrides TearDown should do its own work first and then call
 * this one.
 */
#pragma once
// A headless window with a root screen, driven by the simulator on the manual clock.
#include <gtest/gtest.h>

#include "ui/Application.hpp"
#include "ui/Simulator.hpp"
#include "ui/ViewController.hpp"
#include "ui/Window.hpp"

namespace uitest {

class HeadlessTest : public testing::Test {
protected:
    void SetUp() override {
        // Screen and application are shared objects that outlive a test, so their settings are
        // made again each time, before the window exists.
        ui::Screen::main().size = { 390, 844 };
        ui::Screen::main().idiom = ui::Screen::Idiom::Phone;
        ui::Application::shared().setHeadless(true);
        window = ui::View::make<ui::Window>(ui::Rect::make(0, 0, 390, 844));
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        sim = std::make_unique<ui::Simulator>(window);
    }
    void TearDown() override {
        // Recognizers made by a test may point at its locals: none may fire after it.
        std::function<void(ui::View*)> strip = [&](ui::View* v) {
            // Removing from the front until the list is empty avoids iterating over a list that is
            // changing.
            while (!v->gestureRecognizers().empty())
                v->removeGestureRecognizer(v->gestureRecognizers().front().get());
            for (auto& s : v->subviews())
                strip(s.get());
        };
        strip(window.get());
        // Lets work due within two seconds run while the views still exist.
        sim->advance(2);
        window->setRootViewController(nullptr);
        sim.reset();
        window.reset();
    }
    ui::View& rootView() { return *root->view(); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::unique_ptr<ui::Simulator> sim;
};

inline void expectRectNear(const ui::Rect& a, const ui::Rect& b, double tol = 1e-6) {
    EXPECT_NEAR(a.origin.x, b.origin.x, tol);
    EXPECT_NEAR(a.origin.y, b.origin.y, tol);
    EXPECT_NEAR(a.size.width, b.size.width, tol);
    EXPECT_NEAR(a.size.height, b.size.height, tol);
}

}  // namespace uitest

using HeadlessTest = uitest::HeadlessTest;
