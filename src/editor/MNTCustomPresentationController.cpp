/*
 * Computes the card's frame, keeps a blur behind it and fades that blur together with the
 * transition. The frame calculation asks for the card's size first, because that call also
 * refreshes the inset fields the frame uses. Each container layout repeats the calculation, so the
 * card and blur follow changes of size. A finished tap on the blur can start the dismissal.
 */
#include "editor/MNTCustomPresentationController.hpp"

#include "editor/MNTBaseViewController.hpp"
#include "ui/Window.hpp"

MNTCustomPresentationController::MNTCustomPresentationController(const std::shared_ptr<ui::ViewController>& presented,
                                                                 const std::shared_ptr<ui::ViewController>& presenting)
    : ui::PresentationController(presented, presenting) {
    m_visualEffectView = ui::View::make<ui::BlurView>(ui::BlurStyle::Dark, ui::Rect {});
    m_visualEffectView->setTestId("card.dimming");
}

// The tap needs a weak handle to the controller, which exists only once a shared pointer owns it,
// so it is attached here and not in the constructor. A controller built directly has a blur
// without a tap. The handle is weak because the controller owns the recognizer, and a strong one
// would keep both alive forever.
std::shared_ptr<MNTCustomPresentationController> MNTCustomPresentationController::initWithPresentedViewController(
    const std::shared_ptr<ui::ViewController>& presented, const std::shared_ptr<ui::ViewController>& presenting) {
    auto pc = std::make_shared<MNTCustomPresentationController>(presented, presenting);
    std::weak_ptr<ui::PresentationController> weak = pc;
    pc->m_tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto self = std::static_pointer_cast<MNTCustomPresentationController>(weak.lock()))
            self->visualEffectViewTapped(g);
    });
    pc->m_visualEffectView->addGestureRecognizer(pc->m_tap);
    return pc;
}

// Besides returning the size, this stores the root screen's safe area insets. On a tablet it
// returns before touching them, so they stay 0 and the card is centred in the whole container.
ui::Size MNTCustomPresentationController::sizeForChildContentContainer(const ui::ViewController*, const ui::Size& parent) {
    if (ui::Screen::main().idiom == ui::Screen::Idiom::Pad)
        return { 450, 650 };
    m_topInset = 0;
    m_bottomInset = 0;
    ui::ViewController* root = presentingViewController().get();
    while (root && root->presentingViewController())
        root = root->presentingViewController();
    if (root) {
        ui::EdgeInsets insets = root->view()->safeAreaInsets();
        m_topInset = insets.top;
        m_bottomInset = insets.bottom;
    }
    return { parent.width - 30, parent.height - 30 - m_topInset - m_bottomInset };
}

// For a 390 x 844 phone container with insets 47 and 34, the card is 360 x 733, x is 15 and y is
// 47 + (844 - 47 - 34 - 733) / 2 = 62.
ui::Rect MNTCustomPresentationController::frameOfPresentedViewInContainerView() {
    ui::Rect container = containerView() ? containerView()->bounds() : ui::Screen::main().bounds();
    double W = container.size.width, H = container.size.height;
    // Must run before y is worked out, since it updates both insets.
    ui::Size card = sizeForChildContentContainer(presentedViewController().get(), { W, H });
    double x = (W - card.width) / 2;
    double y = m_topInset + (H - m_topInset - m_bottomInset - card.height) / 2;
    return ui::Rect::make(x, y, card.width, card.height);
}

void MNTCustomPresentationController::presentationTransitionWillBegin() {
    ui::View* container = containerView();
    if (!container)
        return;
    m_visualEffectView->setFrame(container->bounds());
    m_visualEffectView->setAlpha(0);
    // Index 0 puts the blur beneath the container's other subviews, so it can't cover the card.
    container->insertSubview(m_visualEffectView, 0);
    auto blur = m_visualEffectView;
    auto presented = presentedViewController();
    // Without an animated coordinator there is nothing to fade alongside, so the blur takes its
    // final alpha at once.
    if (auto* coordinator = presented ? presented->transitionCoordinator() : nullptr; coordinator && coordinator->isAnimated())
        coordinator->animateAlongsideTransition([blur](ui::TransitionCoordinator&) { blur->setAlpha(1); });
    else
        blur->setAlpha(1);
}

void MNTCustomPresentationController::dismissalTransitionWillBegin() {
    auto blur = m_visualEffectView;
    auto presented = presentedViewController();
    if (auto* coordinator = presented ? presented->transitionCoordinator() : nullptr; coordinator && coordinator->isAnimated())
        coordinator->animateAlongsideTransition([blur](ui::TransitionCoordinator&) { blur->setAlpha(0); });
    else
        blur->setAlpha(0);
}

void MNTCustomPresentationController::containerViewWillLayoutSubviews() {
    if (ui::View* container = containerView())
        m_visualEffectView->setFrame(container->bounds());
    if (ui::View* v = presentedView())
        v->setFrame(frameOfPresentedViewInContainerView());
}

void MNTCustomPresentationController::visualEffectViewTapped(ui::GestureRecognizer& recognizer) {
    if (recognizer.state() != ui::GestureState::Ended || ui::Screen::main().idiom != ui::Screen::Idiom::Pad)
        return;
    auto presented = presentedViewController();
    if (!presented)
        return;
    // Screens of the app's base class are closed through their own method, others through the
    // plain animated dismissal.
    if (auto* base = dynamic_cast<MNTBaseViewController*>(presented.get()))
        base->dismissViewController();
    else
        presented->dismissViewControllerAnimated(true);
}
