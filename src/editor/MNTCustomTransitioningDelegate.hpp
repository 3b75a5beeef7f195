#pragma once
// Presents screens as the sliding card over a dark blur. A presenter keeps one and sets it as
// the presented screen's transitioning delegate; the presented screen uses the custom style.
#include "ui/ViewController.hpp"

class MNTCustomTransitioningDelegate : public ui::TransitioningDelegate {
public:
    std::shared_ptr<ui::PresentationController> presentationController(const std::shared_ptr<ui::ViewController>& presented,
                                                                       const std::shared_ptr<ui::ViewController>& presenting,
                                                                       const std::shared_ptr<ui::ViewController>& source) override;
    std::shared_ptr<ui::AnimatedTransitioning> animationControllerForPresented(const std::shared_ptr<ui::ViewController>& presented,
                                                                               const std::shared_ptr<ui::ViewController>& presenting,
                                                                               const std::shared_ptr<ui::ViewController>& source) override;
    std::shared_ptr<ui::AnimatedTransitioning> animationControllerForDismissed(const std::shared_ptr<ui::ViewController>& dismissed) override;
};
