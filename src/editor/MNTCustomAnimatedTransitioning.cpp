/*
 * Slides one view vertically with a spring, in from below when presenting and out downwards when
 * dismissing. The flag given at construction picks which view moves, where it starts and where it
 * ends; x and size stay those of the final frame throughout.
 */
#include "editor/MNTCustomAnimatedTransitioning.hpp"

#include "editor/MNTBaseViewController.hpp"
#include "ui/Animation.hpp"

void MNTCustomAnimatedTransitioning::animateTransition(ui::TransitionContext& context) {
    using Key = ui::TransitionContext::Key;
    auto fromVC = context.viewControllerForKey(Key::From);
    auto toVC = context.viewControllerForKey(Key::To);
    auto fromView = context.viewForKey(Key::From);
    auto toView = context.viewForKey(Key::To);
    ui::View* container = context.containerView();
    if (m_isPresentation && container)
        container->addSubview(toView);

    auto movingVC = m_isPresentation ? toVC : fromVC;
    auto moving = m_isPresentation ? toView : fromView;
    ui::Rect F = context.finalFrameForViewController(movingVC.get());

    // With F at y 62 and a presenting view 800 high, the card starts at y 800 and rises to 62.
    if (m_isPresentation)
        moving->setFrame(ui::Rect::make(F.origin.x, fromView->frame().size.height, F.size.width, F.size.height));
    else
        moving->setFrame(F);

    double endY = F.origin.y;
    if (!m_isPresentation) {
        // A card may be presented from another presented screen, so the chain is climbed to its
        // root for the exit height.
        ui::ViewController* root = fromVC.get();
        while (root->presentingViewController())
            root = root->presentingViewController();
        if (auto* base = dynamic_cast<MNTBaseViewController*>(root))
            endY = base->frameSizeWithOrientation().height;
        else
            endY = root->view()->bounds().size.height;
    }
    bool presenting = m_isPresentation;
    ui::Animator::animateSpring(
        transitionDuration(&context), 0, 300, 5, ui::AnimationOptionAllowUserInteraction,
        [moving, F, endY] { moving->setFrame(ui::Rect::make(F.origin.x, endY, F.size.width, F.size.height)); },
        [&context, presenting, fromView](bool) {
            // The dismissed view leaves the container before completion is reported. The context
            // is captured by reference and must outlive the animation.
            if (!presenting)
                fromView->removeFromSuperview();
            context.completeTransition(true);
        });
}
