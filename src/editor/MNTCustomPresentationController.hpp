#pragma once
// Presents a screen as a centred card over a dark blur: 450 x 650 on a tablet, 15 points inside
// the safe area on a phone. A tap on the blur closes the card on a tablet only.
#include <memory>

#include "ui/BlurView.hpp"
#include "ui/GestureRecognizer.hpp"
#include "ui/ViewController.hpp"

class MNTCustomPresentationController : public ui::PresentationController {
public:
    MNTCustomPresentationController(const std::shared_ptr<ui::ViewController>& presented,
                                    const std::shared_ptr<ui::ViewController>& presenting);
    static std::shared_ptr<MNTCustomPresentationController> initWithPresentedViewController(
        const std::shared_ptr<ui::ViewController>& presented, const std::shared_ptr<ui::ViewController>& presenting);

    std::shared_ptr<ui::BlurView> visualEffectView() const { return m_visualEffectView; }
    double topInset() const { return m_topInset; }
    double bottomInset() const { return m_bottomInset; }

    ui::Rect frameOfPresentedViewInContainerView() override;
    ui::Size sizeForChildContentContainer(const ui::ViewController* child, const ui::Size& parentSize) override;
    void presentationTransitionWillBegin() override;
    void dismissalTransitionWillBegin() override;
    void containerViewWillLayoutSubviews() override;
    bool shouldPresentInFullscreen() override { return true; }
    ui::ModalPresentationStyle adaptivePresentationStyle() override { return ui::ModalPresentationStyle::FullScreen; }
    void visualEffectViewTapped(ui::GestureRecognizer& recognizer);

private:
    std::shared_ptr<ui::BlurView> m_visualEffectView;
    std::shared_ptr<ui::TapGestureRecognizer> m_tap;
    double m_topInset { 0 };
    double m_bottomInset { 0 };
};
