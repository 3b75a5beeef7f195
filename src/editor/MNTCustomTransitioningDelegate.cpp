/*
 * Supplies the objects a card transition needs: one presentation controller for the blur and
 * layout, and an animator for each direction. Every call makes a new object, so nothing is shared
 * between transitions.
 */
#include "editor/MNTCustomTransitioningDelegate.hpp"

#include "editor/MNTCustomAnimatedTransitioning.hpp"
#include "editor/MNTCustomPresentationController.hpp"

std::shared_ptr<ui::PresentationController> MNTCustomTransitioningDelegate::presentationController(
    const std::shared_ptr<ui::ViewController>& presented, const std::shared_ptr<ui::ViewController>& presenting,
    const std::shared_ptr<ui::ViewController>&) {
    // The factory is used because it also attaches the blur's tap, which the constructor alone
    // does not.
    return MNTCustomPresentationController::initWithPresentedViewController(presented, presenting);
}

std::shared_ptr<ui::AnimatedTransitioning> MNTCustomTransitioningDelegate::animationControllerForPresented(
    const std::shared_ptr<ui::ViewController>&, const std::shared_ptr<ui::ViewController>&, const std::shared_ptr<ui::ViewController>&) {
    return std::make_shared<MNTCustomAnimatedTransitioning>(true);
}

std::shared_ptr<ui::AnimatedTransitioning> MNTCustomTransitioningDelegate::animationControllerForDismissed(
    const std::shared_ptr<ui::ViewController>&) {
    // False makes the animator move the outgoing view down and remove it at the end.
    return std::make_shared<MNTCustomAnimatedTransitioning>(false);
}
