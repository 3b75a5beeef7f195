#pragma once
// The card's slide: up from just below the presenting screen, down to the root screen's bottom
// edge, as one spring that does not bounce, in 0.5 s.
#include "ui/ViewController.hpp"

class MNTCustomAnimatedTransitioning : public ui::AnimatedTransitioning {
public:
    explicit MNTCustomAnimatedTransitioning(bool isPresentation = true) : m_isPresentation(isPresentation) {}
    bool isPresentation() const { return m_isPresentation; }
    void setIsPresentation(bool v) { m_isPresentation = v; }

    double transitionDuration(ui::TransitionContext* context) override { return 0.5; }
    void animateTransition(ui::TransitionContext& context) override;

private:
    bool m_isPresentation;
};
