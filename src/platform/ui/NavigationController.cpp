/*
 * Keeps the controllers in a stack and mirrors only the visible part of it in the view tree. A
 * push or pop changes the stack at once; the views follow, either immediately or after a slide.
 * Until the controller's own view is loaded only the stack changes, and viewDidLoad later shows
 * whichever screen is then on top.
 */
#include "ui/NavigationController.hpp"

#include "ui/Animation.hpp"

namespace ui {

// A null root gives an empty stack, so the first screen pushed becomes the root.
std::shared_ptr<NavigationController> NavigationController::initWithRootViewController(const std::shared_ptr<ViewController>& root) {
    auto nav = ViewController::make<NavigationController>();
    if (root) {
        nav->m_stack.push_back(root);
        nav->addChildViewController(root);
    }
    return nav;
}

void NavigationController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::black());
    if (auto top = topViewController())
        show(top);
}

// Reads view(), so it needs this controller's view to be loaded; the callers see to that.
void NavigationController::show(const std::shared_ptr<ViewController>& vc) {
    auto v = vc->view();
    v->setFrame(view()->bounds());
    v->setAutoresizingMask(AutoresizingFlexibleSize);
    view()->addSubview(v);
}

void NavigationController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // A running slide owns the top view's frame, so layout leaves it alone until the animation is
    // over; otherwise the screen would jump to its final place.
    if (auto top = topViewController(); top && top->isViewLoaded() && !top->view()->hasAnimations())
        top->view()->setFrame(view()->bounds());
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated) {
    if (!vc)
        return;
    auto below = topViewController();
    m_stack.push_back(vc);
    addChildViewController(vc);
    if (!isViewLoaded())
        return;
    show(vc);
    const Rect b = view()->bounds();
    // The covered view stays in the tree until the slide ends, as it is still partly visible. The
    // closure holds both controllers alive until then.
    auto finish = [below, vc] {
        if (below && below->isViewLoaded() && below->view()->superview())
            below->view()->removeFromSuperview();
    };
    if (!animated) {
        finish();
        return;
    }
    // Replaces the full frame set by show: in a 400-point-wide view the screen starts at x 400 and
    // slides to x 0.
    vc->view()->setFrame(Rect::make(b.size.width, 0, b.size.width, b.size.height));
    auto v = vc->view();
    ui::Animator::animate(kTransitionDuration, [v, b] { v->setFrame(b); }, [finish](bool) { finish(); });
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    if (m_stack.size() < 2)
        return nullptr;
    auto top = m_stack.back();
    m_stack.pop_back();
    auto below = m_stack.back();
    if (!isViewLoaded()) {
        top->removeFromParentViewController();
        return top;
    }
    const Rect b = view()->bounds();
    // The view below may have been out of the tree while the bounds changed, so it gets the
    // current size before it is uncovered.
    below->view()->setFrame(b);
    view()->insertSubviewBelow(below->view(), top->view().get());
    // In an animated pop the returned screen is off the stack at once but keeps its parent until
    // the slide ends.
    auto finish = [top] {
        if (top->isViewLoaded())
            top->view()->removeFromSuperview();
        top->removeFromParentViewController();
    };
    if (!animated) {
        finish();
        return top;
    }
    auto v = top->view();
    ui::Animator::animate(kTransitionDuration, [v, b] { v->setFrame(Rect::make(b.size.width, 0, b.size.width, b.size.height)); },
                       [finish](bool) { finish(); });
    return top;
}

// The search starts at the parent, so a navigation controller passed in does not find itself. The
// nearest one wins, and the pointer carries no ownership.
NavigationController* navigationControllerOf(const ViewController& vc) {
    for (ViewController* p = vc.parentViewController(); p; p = p->parentViewController())
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return nav;
    return nullptr;
}

}  // namespace ui
