/*
 * Splits a modal transition among several objects. A ViewController starts it, a
 * PresentationController places the presented view and hears about start and end, an
 * AnimatedTransitioning moves the views, and a TransitioningDelegate may supply those last two.
 * TransitionContext carries controllers and frames to the animator and takes its completion call,
 * while TransitionCoordinator collects blocks to run beside it. ViewController is a friend of the
 * classes that hold this state and writes their fields directly; other code reads them through
 * getters.
 */
#pragma once
// View controllers: a lazily loaded root view with its lifecycle, modal presentation with
// presentation styles, transitioning delegates, presentation controllers and animated
// transitions, and the transition coordinator that runs animations alongside a transition.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/View.hpp"

namespace ui {

class ViewController;
class PresentationController;
class TransitionContext;

// The platform's numbers.
enum class ModalPresentationStyle {
    // FullScreen and CurrentContext send the presenter disappearance callbacks. Custom brings in
    // the delegate and leaves the frame to the presentation controller. The other styles are laid
    // out like FullScreen but leave the presenter appeared.
    FullScreen = 0,
    PageSheet = 1,
    FormSheet = 2,
    CurrentContext = 3,
    Custom = 4,
    OverFullScreen = 5,
    OverCurrentContext = 6,
    Popover = 7,
    None = -1,
    Automatic = -2,
};

// The values are explicit and skip 2, so they cannot be treated as a running count.
enum class StatusBarStyle { Default = 0, LightContent = 1, DarkContent = 3 };

// Made anew for each transition and shared by the two controllers, which drop it when the
// transition ends.
class TransitionCoordinator {
public:
    using Block = std::function<void(TransitionCoordinator&)>;
    // Runs the animation in an animation block of the transition's duration, started with the
    // transition; the completion runs when the transition completes.
    bool animateAlongsideTransition(Block animation, Block completion = {});
    bool isAnimated() const { return m_animated; }
    double transitionDuration() const { return m_duration; }
    bool isCancelled() const { return m_cancelled; }

private:
    friend class ViewController;
    friend class TransitionContext;
    bool m_animated { true };
    bool m_cancelled { false };
    // Stays 0 until the animator has been asked. During a presentation a viewDidLoad may still
    // read 0, while viewWillAppear sees the real value.
    double m_duration { 0 };
    std::vector<Block> m_animations;
    std::vector<Block> m_completions;
};

// Holds strong references to both controllers and the container, so they last as long as an
// animation that uses this context.
class TransitionContext {
public:
    // The roles follow the direction: From is the presenter when presenting, but the presented
    // screen when dismissing.
    enum class Key { From = 0, To = 1 };
    View* containerView() const { return m_container.get(); }
    std::shared_ptr<ViewController> viewControllerForKey(Key key) const { return key == Key::From ? m_from : m_to; }
    std::shared_ptr<View> viewForKey(Key key) const;
    Rect initialFrameForViewController(const ViewController* vc) const;
    Rect finalFrameForViewController(const ViewController* vc) const;
    bool isAnimated() const { return m_animated; }
    bool isPresentation() const { return m_presenting; }
    void completeTransition(bool didComplete);
    bool transitionWasCancelled() const { return false; }

private:
    friend class ViewController;
    std::shared_ptr<View> m_container;
    std::shared_ptr<ViewController> m_from, m_to;
    // Only a presented screen's initial frame is left empty when presenting; the other sides get
    // equal initial and final frames, so an animator works out its own off-screen positions.
    Rect m_fromInitial, m_fromFinal, m_toInitial, m_toFinal;
    bool m_animated { true };
    bool m_presenting { true };
    bool m_completed { false };
    // Captures the context itself, so the context stays alive until completeTransition takes this
    // closure out and runs it.
    std::function<void(bool)> m_onComplete;
};

// An implementation has to call completeTransition on the context when it is done, or the
// transition stays open. It must also put the presented view into the container when presenting.
class AnimatedTransitioning {
public:
    virtual ~AnimatedTransitioning() = default;
    // Sets the length of the alongside animations; the animator's own timing is up to
    // animateTransition.
    virtual double transitionDuration(TransitionContext* context) = 0;
    virtual void animateTransition(TransitionContext& context) = 0;
};

// Each method may return null, which selects the default: a plain presentation controller or the
// vertical slide.
class TransitioningDelegate {
public:
    virtual ~TransitioningDelegate() = default;
    virtual std::shared_ptr<PresentationController> presentationController(const std::shared_ptr<ViewController>& presented,
                                                                           const std::shared_ptr<ViewController>& presenting,
                                                                           const std::shared_ptr<ViewController>& source) {
        return nullptr;
    }
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(const std::shared_ptr<ViewController>& presented,
                                                                                   const std::shared_ptr<ViewController>& presenting,
                                                                                   const std::shared_ptr<ViewController>& source) {
        return nullptr;
    }
    virtual std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(const std::shared_ptr<ViewController>& dismissed) {
        return nullptr;
    }
};

// Kept by the presented controller. Its links to both controllers are weak, since a strong one
// would form a cycle with that owner.
class PresentationController : public std::enable_shared_from_this<PresentationController> {
public:
    PresentationController(const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting);
    virtual ~PresentationController() = default;

    std::shared_ptr<ViewController> presentedViewController() const { return m_presented.lock(); }
    std::shared_ptr<ViewController> presentingViewController() const { return m_presenting.lock(); }
    View* containerView() const { return m_container.get(); }
    View* presentedView() const;
    ModalPresentationStyle presentationStyle() const { return m_style; }

    // Asked once before the presentation animation and again whenever the container is laid out,
    // except with the Custom style, so it should follow the container's current bounds.
    virtual Rect frameOfPresentedViewInContainerView();
    virtual Size sizeForChildContentContainer(const ViewController* child, const Size& parentSize) { return parentSize; }
    // The container is already in the window at this point, but the presented view has not been
    // added by the presenting code, so a subclass can put a backdrop beneath it.
    virtual void presentationTransitionWillBegin() {}
    virtual void presentationTransitionDidEnd(bool completed) {}
    virtual void dismissalTransitionWillBegin() {}
    virtual void dismissalTransitionDidEnd(bool completed) {}
    virtual void containerViewWillLayoutSubviews() {}
    virtual void containerViewDidLayoutSubviews() {}
    virtual bool shouldPresentInFullscreen() { return true; }
    // Whether the presenting screen's view leaves the window while this one shows.
    virtual bool shouldRemovePresentersView() { return false; }
    virtual ModalPresentationStyle adaptivePresentationStyle() { return ModalPresentationStyle::FullScreen; }

private:
    friend class ViewController;
    std::weak_ptr<ViewController> m_presented, m_presenting;
    // Assigned after construction, so a subclass constructor still sees null.
    std::shared_ptr<View> m_container;
    ModalPresentationStyle m_style { ModalPresentationStyle::FullScreen };
};

// Has to be owned by a shared_ptr, because presenting, dismissing and leaving a parent all call
// shared_from_this; an object on the stack would fail there.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    template <class T, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // The root view, loaded on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return m_view != nullptr; }
    void setView(const std::shared_ptr<View>& view);
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void updateViewConstraints() {}
    virtual void viewWillTransitionToSize(const Size& size, TransitionCoordinator* coordinator) {}
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }
    // Whether the view is in a window and has appeared.
    bool isVisible() const { return m_appeared; }

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

    // Modal presentation.
    ModalPresentationStyle modalPresentationStyle() const { return m_style; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_style = style; }
    // Weak, as on the platform: the presenter keeps the delegate.
    void setTransitioningDelegate(const std::shared_ptr<TransitioningDelegate>& delegate) { m_transitioningDelegate = delegate; }
    // Looked up again for each transition: a delegate that died between presentation and dismissal
    // leaves an animated dismissal with the default slide.
    std::shared_ptr<TransitioningDelegate> transitioningDelegate() const { return m_transitioningDelegate.lock(); }
    void presentViewController(const std::shared_ptr<ViewController>& vc, bool animated, std::function<void()> completion = {});
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return m_presented; }
    ViewController* presentingViewController() const { return m_presenting; }
    std::shared_ptr<PresentationController> presentationController() const { return m_presentationController; }
    // Null outside a transition, and the pointer should not be kept after it ends.
    TransitionCoordinator* transitionCoordinator() const { return m_coordinator.get(); }

    // Child controllers (their views are placed by the parent).
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    ViewController* parentViewController() const { return m_parent; }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }

    // Internal: appearance callbacks in pairs.
    void beginAppearance(bool appearing, bool animated);
    void endAppearance();

private:
    void finishDismissal(bool animated, std::function<void()> completion);

    std::shared_ptr<View> m_view;
    std::string m_title;
    ModalPresentationStyle m_style { ModalPresentationStyle::FullScreen };
    std::weak_ptr<TransitioningDelegate> m_transitioningDelegate;
    // Owns the presented screen until its dismissal completes.
    std::shared_ptr<ViewController> m_presented;
    // Raw because the presenter owns this object; set when presenting and cleared when dismissal
    // completes.
    ViewController* m_presenting { nullptr };
    // Kept after the presentation, as the dismissal needs the same container and the same hooks.
    std::shared_ptr<PresentationController> m_presentationController;
    std::shared_ptr<TransitionCoordinator> m_coordinator;
    // Kept only while a transition runs, so that an animator nobody else holds survives its own
    // animation.
    std::shared_ptr<AnimatedTransitioning> m_animator;
    std::shared_ptr<TransitionContext> m_context;
    // Raw for the same reason as m_presenting: the parent's list owns the child.
    ViewController* m_parent { nullptr };
    std::vector<std::shared_ptr<ViewController>> m_children;
    bool m_beingPresented { false };
    bool m_beingDismissed { false };
    // Changes in endAppearance only, so it keeps the old state while a transition is under way.
    bool m_appeared { false };
    int m_appearancePending { 0 };  // 1 appearing, -1 disappearing
    bool m_appearanceAnimated { false };
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

// The top-most presented controller of the key window's root.
ViewController* topMostViewController();

}  // namespace ui
