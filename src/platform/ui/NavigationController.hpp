#pragma once
// A stack of screens: the top one fills the controller's view; a push slides the new screen in
// from the right, a pop slides the top one out and shows the one below it again. Screens find
// their stack through navigationControllerOf.
#include <memory>
#include <vector>

#include "ui/ViewController.hpp"

namespace ui {

class NavigationController : public ViewController {
public:
    static constexpr double kTransitionDuration = 0.3;
    static std::shared_ptr<NavigationController> initWithRootViewController(const std::shared_ptr<ViewController>& root);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_stack; }
    std::shared_ptr<ViewController> topViewController() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    void pushViewController(const std::shared_ptr<ViewController>& vc, bool animated);
    // The popped screen, or none when only the root is left.
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void show(const std::shared_ptr<ViewController>& vc);

    std::vector<std::shared_ptr<ViewController>> m_stack;
};

// The stack the screen is on (through its parents), or none.
NavigationController* navigationControllerOf(const ViewController& vc);

}  // namespace ui
