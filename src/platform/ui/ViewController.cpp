/*
 * Runs modal presentation and dismissal for view controllers, along with lazy view loading and
 * paired appearance callbacks. Presenting and dismissing share one shape: build a coordinator, a
 * context and perhaps an animator, send the "will" callbacks, store a closure in the context, then
 * animate or finish at once. Everything that ends a transition sits in that closure, which
 * completeTransition runs at most once, so an animator has to call it before flags and links are
 * cleared. A presenter owns the screen it presents; the link back is a raw pointer.
 */
#include "ui/ViewController.hpp"

#include <algorithm>

#include "foundation/Log.hpp"
#include "ui/Animation.hpp"
#include "ui/Application.hpp"
#include "ui/Window.hpp"

namespace ui {

namespace {

// A transition coordinator's alongside animations, in one block with the transition's duration.
void runAlongside(TransitionCoordinator& coordinator, const std::vector<TransitionCoordinator::Block>& animations,
                  double duration) {
    // Iterates over a copy, since a block gets the coordinator and may register another block,
    // which could reallocate the coordinator's own list. The animation block captures locals by
    // reference, so it relies on being called before animate returns.
    auto blocks = animations;
    if (!blocks.empty())
        Animator::animate(duration, 0, AnimationOptionCurveEaseInOut, [&] {
            for (auto& b : blocks)
                b(coordinator);
        });
}

// The same animations when the transition is not animated: applied at once.
void runWithoutAnimation(TransitionCoordinator& coordinator, const std::vector<TransitionCoordinator::Block>& animations) {
    Animator::performWithoutAnimation([&] {
        for (auto& b : animations)
            b(coordinator);
    });
}

// The view that holds a presented screen; it lets its presentation controller lay it out.
class TransitionContainerView : public View {
public:
    using View::View;
    // Weak because the presentation controller owns this container; a strong link back would keep
    // both alive.
    std::weak_ptr<PresentationController> controller;
    void layoutSubviews() override {
        auto pc = controller.lock();
        if (!pc)
            return;
        // The two hooks surround the frame change, so a subclass can prepare before it and adjust
        // other views after it.
        pc->containerViewWillLayoutSubviews();
        // With the Custom style the frame is left to the controller's own hooks. The superview
        // test leaves the presented view alone until it is really inside this container.
        if (pc->presentationStyle() != ModalPresentationStyle::Custom)
            if (View* v = pc->presentedView(); v && v->superview() == this)
                v->setFrame(pc->frameOfPresentedViewInContainerView());
        pc->containerViewDidLayoutSubviews();
    }
};

// The platform's default: the screen slides up from the bottom edge and back down.
class CoverVerticalTransition : public AnimatedTransitioning {
public:
    explicit CoverVerticalTransition(bool presenting) : m_presenting(presenting) {}
    // Must match the 0.35 used in animateTransition, because alongside animations take their
    // duration from here.
    double transitionDuration(TransitionContext*) override { return 0.35; }
    void animateTransition(TransitionContext& ctx) override {
        View* container = ctx.containerView();
        double h = container->bounds().size.height;
        if (m_presenting) {
            auto vc = ctx.viewControllerForKey(TransitionContext::Key::To);
            auto v = ctx.viewForKey(TransitionContext::Key::To);
            // The final frame is already in the context, because the presenter fills it in before
            // it starts the animator.
            Rect f = ctx.finalFrameForViewController(vc.get());
            container->addSubview(v);
            // Starts one container height below the goal: with a container 800 high and a final y
            // of 0, the view starts at y 800, just under the bottom edge.
            v->setFrame(f.offsetBy(0, h));
            // The context is captured by reference; it lives on because the presented controller
            // and the stored completion closure hold it until completeTransition. The extra
            // capture holds the container view for the same time.
            Animator::animate(0.35, 0, AnimationOptionCurveEaseInOut, [v, f] { v->setFrame(f); },
                              [&ctx, keep = ctx.containerView()->shared()](bool) { ctx.completeTransition(true); });
        } else {
            auto vc = ctx.viewControllerForKey(TransitionContext::Key::From);
            auto v = ctx.viewForKey(TransitionContext::Key::From);
            // Starts from the current frame, so a view resting at y 100 in a container 800 high
            // slides to y 900.
            Rect f = v->frame();
            Animator::animate(0.35, 0, AnimationOptionCurveEaseInOut, [v, f, h] { v->setFrame(f.offsetBy(0, h)); },
                              [&ctx, v](bool) {
                                  v->removeFromSuperview();
                                  ctx.completeTransition(true);
                              });
        }
    }

private:
    bool m_presenting;
};

// Decides whether the presenter counts as covered and so gets disappearance callbacks.
// Presentation and dismissal both ask it, which keeps the presenter's disappearing and reappearing
// in pairs.
bool hidesPresenter(ModalPresentationStyle s) {
    return s == ModalPresentationStyle::FullScreen || s == ModalPresentationStyle::CurrentContext;
}

}  // namespace

// Coordinator and context ------------------------------------------------------------------------

bool TransitionCoordinator::animateAlongsideTransition(Block animation, Block completion) {
    // Blocks are only stored here. Animations are read once when the transition starts, so they
    // have to be added before that, for example in viewWillAppear; completions are read at the end
    // and can still be added while it runs.
    if (animation)
        m_animations.push_back(std::move(animation));
    if (completion)
        m_completions.push_back(std::move(completion));
    return true;
}

// Goes through view(), so asking for a view that is not loaded yet loads it.
std::shared_ptr<View> TransitionContext::viewForKey(Key key) const {
    auto vc = viewControllerForKey(key);
    return vc ? vc->view() : nullptr;
}

// Controllers are matched by address; one that is neither side of the transition gets an empty
// rectangle.
Rect TransitionContext::initialFrameForViewController(const ViewController* vc) const {
    if (vc == m_from.get())
        return m_fromInitial;
    if (vc == m_to.get())
        return m_toInitial;
    return {};
}

Rect TransitionContext::finalFrameForViewController(const ViewController* vc) const {
    if (vc == m_from.get())
        return m_fromFinal;
    if (vc == m_to.get())
        return m_toFinal;
    return {};
}

// Later calls are ignored, so an animator with several ways to finish cannot send the end
// callbacks twice.
void TransitionContext::completeTransition(bool didComplete) {
    if (m_completed)
        return;
    m_completed = true;
    // The closure holds a reference to this context, so it is moved into a local: that breaks the
    // cycle, and the context still lives until the closure has returned.
    auto done = std::move(m_onComplete);
    if (done)
        done(didComplete);
}

// Presentation controller ------------------------------------------------------------------------

PresentationController::PresentationController(const std::shared_ptr<ViewController>& presented,
                                               const std::shared_ptr<ViewController>& presenting)
    : m_presented(presented), m_presenting(presenting) {}

// Loads the view if needed and gives null once the presented controller is gone.
View* PresentationController::presentedView() const {
    auto vc = m_presented.lock();
    return vc ? vc->view().get() : nullptr;
}

// Fills the container by default, or the screen when asked before a container has been assigned.
Rect PresentationController::frameOfPresentedViewInContainerView() {
    return m_container ? m_container->bounds() : Screen::main().bounds();
}

// View controller --------------------------------------------------------------------------------

ViewController::ViewController() = default;

// Others may hold the view longer than this controller lives, so its back pointer is cleared, but
// only if no other controller has taken the view over.
ViewController::~ViewController() {
    if (m_view && m_view->viewController() == this)
        m_view->setViewController(nullptr);
}

// viewDidLoad runs after m_view is set, so it can call view() without loading again. An override
// of loadView must not call view() before setView, as that would recurse; if it sets no view at
// all, a plain one is used.
std::shared_ptr<View> ViewController::view() {
    if (!m_view) {
        loadView();
        if (!m_view)
            setView(View::make(Screen::main().bounds()));
        viewDidLoad();
    }
    return m_view;
}

// The old view is released from this controller before the new one is linked. Passing null
// unloads, so the next view() call loads again and repeats viewDidLoad.
void ViewController::setView(const std::shared_ptr<View>& view) {
    if (m_view && m_view->viewController() == this)
        m_view->setViewController(nullptr);
    m_view = view;
    if (m_view)
        m_view->setViewController(this);
}

void ViewController::loadView() {
    auto v = View::make(Screen::main().bounds());
    v->setBackgroundColor(Color::clear());
    setView(v);
}

// A request for the state already reached is dropped unless a change is pending. A pending change
// can be reversed: after begin(true), begin(false) turns pending from 1 to -1, and endAppearance
// then reports viewDidDisappear without a viewDidAppear.
void ViewController::beginAppearance(bool appearing, bool animated) {
    if (appearing == m_appeared && m_appearancePending == 0)
        return;
    m_appearancePending = appearing ? 1 : -1;
    m_appearanceAnimated = animated;
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
}

// Does nothing without a matching begin. The state is settled before the callback runs, so a
// callback that begins another change does not have it overwritten here.
void ViewController::endAppearance() {
    if (m_appearancePending == 0)
        return;
    bool appearing = m_appearancePending > 0;
    m_appearancePending = 0;
    m_appeared = appearing;
    if (appearing)
        viewDidAppear(m_appearanceAnimated);
    else
        viewDidDisappear(m_appearanceAnimated);
}

// Shows vc over this screen in a new container placed in the same window. A refused request
// returns without calling the completion.
void ViewController::presentViewController(const std::shared_ptr<ViewController>& vc, bool animated, std::function<void()> completion) {
    if (!vc || vc.get() == this)
        return;
    if (m_presented) {
        foundation::logMessage("ui: a screen that already presents another cannot present a second one");
        return;
    }
    // Asks isViewLoaded first, so the check itself does not load a view.
    Window* window = isViewLoaded() ? m_view->window() : nullptr;
    if (!window) {
        foundation::logMessage("ui: cannot present from a screen whose view is not in a window");
        return;
    }
    auto self = shared_from_this();
    // The links are set before any callback, so the delegate and the new screen can already see
    // who presents whom.
    m_presented = vc;
    vc->m_presenting = this;
    vc->m_beingPresented = true;

    auto delegate = vc->transitioningDelegate();
    // The delegate is consulted only for the Custom style; with another style its controller and
    // animator are not asked for.
    bool custom = vc->m_style == ModalPresentationStyle::Custom && delegate;
    std::shared_ptr<PresentationController> pc;
    if (custom)
        pc = delegate->presentationController(vc, self, self);
    if (!pc)
        pc = std::make_shared<PresentationController>(vc, self);
    // Copied after construction because the container's layout reads the style from the
    // presentation controller.
    pc->m_style = vc->m_style;
    vc->m_presentationController = pc;

    auto container = View::make<TransitionContainerView>(window->bounds());
    container->controller = pc;
    container->setAutoresizingMask(AutoresizingFlexibleSize);
    pc->m_container = container;
    window->addSubview(container);

    auto coordinator = std::make_shared<TransitionCoordinator>();
    coordinator->m_animated = animated;
    // Both screens get the coordinator before the view loads, so viewDidLoad can already register
    // alongside animations.
    vc->m_coordinator = coordinator;
    m_coordinator = coordinator;

    auto presentedView = vc->view();
    auto ctx = std::make_shared<TransitionContext>();
    ctx->m_container = container;
    ctx->m_from = self;
    ctx->m_to = vc;
    ctx->m_animated = animated;
    ctx->m_presenting = true;
    ctx->m_fromInitial = ctx->m_fromFinal = m_view->convertRectTo(m_view->bounds(), nullptr);

    std::shared_ptr<AnimatedTransitioning> animator;
    if (animated) {
        if (custom)
            animator = delegate->animationControllerForPresented(vc, self, self);
        if (!animator)
            animator = std::make_shared<CoverVerticalTransition>(true);
    }
    // Asked before the presented screen's final frame is known; the animator can rely on the two
    // controllers and the container here, but not on that frame.
    coordinator->m_duration = animator ? animator->transitionDuration(ctx.get()) : 0;

    pc->presentationTransitionWillBegin();
    ctx->m_toInitial = Rect {};
    // Asked after presentationTransitionWillBegin, so a controller can work out its layout in that
    // hook first.
    ctx->m_toFinal = pc->frameOfPresentedViewInContainerView();

    // This affects appearance callbacks only; the presenter's view is not removed here.
    bool hide = hidesPresenter(vc->m_style) || (custom && pc->shouldRemovePresentersView());
    vc->beginAppearance(true, animated);
    if (hide)
        beginAppearance(false, animated);

    std::weak_ptr<ViewController> weakSelf = self;
    // The end runs in a fixed order: presentation controller, appearance callbacks, alongside
    // completions, clean-up, and last the caller's completion, which therefore finds no transition
    // state left and can start a dismissal.
    ctx->m_onComplete = [weakSelf, vc, pc, coordinator, hide, completion, ctx](bool completed) {
        auto me = weakSelf.lock();
        pc->presentationTransitionDidEnd(completed);
        vc->m_beingPresented = false;
        vc->endAppearance();
        if (me && hide)
            me->endAppearance();
        for (auto& c : coordinator->m_completions)
            c(*coordinator);
        vc->m_coordinator.reset();
        // Another transition may have given the presenter a newer coordinator meanwhile, which has
        // to stay.
        if (me && me->m_coordinator == coordinator)
            me->m_coordinator.reset();
        vc->m_context.reset();
        vc->m_animator.reset();
        if (completion)
            completion();
    };
    // The animator gets the context only by reference, so both are stored to outlast this call.
    // This comes before the start because an animator may complete at once.
    vc->m_context = ctx;
    vc->m_animator = animator;
    if (animator) {
        animator->animateTransition(*ctx);
        runAlongside(*coordinator, coordinator->m_animations, coordinator->m_duration);
    } else {
        presentedView->setFrame(ctx->m_toFinal);
        container->addSubview(presentedView);
        runWithoutAnimation(*coordinator, coordinator->m_animations);
        // Without an animator the whole end sequence, the caller's completion included, runs
        // before presentViewController returns.
        ctx->completeTransition(true);
    }
    Application::shared().setNeedsRedraw();
}

// Works from either side: a screen that presents another dismisses that one, otherwise it asks its
// own presenter. If A presents B and B presents C, calling this on B or C removes C, while calling
// it on A removes both. With nothing to dismiss, the completion runs at once.
void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    if (m_presented) {
        finishDismissal(animated, std::move(completion));
        return;
    }
    if (m_presenting) {
        m_presenting->dismissViewControllerAnimated(animated, std::move(completion));
        return;
    }
    if (completion)
        completion();
}

// Needs m_presented to be set, which the callers check. A second call while the dismissal runs is
// ignored, its completion included.
void ViewController::finishDismissal(bool animated, std::function<void()> completion) {
    auto vc = m_presented;
    if (vc->m_beingDismissed)
        return;
    // Anything the presented screen presents goes first, without animation.
    if (vc->m_presented)
        vc->finishDismissal(false, {});
    auto self = shared_from_this();
    auto pc = vc->m_presentationController;
    vc->m_beingDismissed = true;
    auto delegate = vc->transitioningDelegate();
    bool custom = vc->m_style == ModalPresentationStyle::Custom && delegate;
    auto coordinator = std::make_shared<TransitionCoordinator>();
    coordinator->m_animated = animated;
    vc->m_coordinator = coordinator;
    m_coordinator = coordinator;

    std::shared_ptr<AnimatedTransitioning> animator;
    if (animated) {
        if (custom)
            animator = delegate->animationControllerForDismissed(vc);
        if (!animator)
            animator = std::make_shared<CoverVerticalTransition>(false);
    }
    auto ctx = std::make_shared<TransitionContext>();
    // The container made at presentation is reused, so the view animates where it already is.
    ctx->m_container = pc ? pc->m_container : nullptr;
    ctx->m_from = vc;
    ctx->m_to = self;
    ctx->m_animated = animated;
    ctx->m_presenting = false;
    auto fromView = vc->view();
    ctx->m_fromInitial = ctx->m_fromFinal = fromView->frame();
    ctx->m_toInitial = ctx->m_toFinal = m_view ? m_view->convertRectTo(m_view->bounds(), nullptr) : Rect {};
    coordinator->m_duration = animator ? animator->transitionDuration(ctx.get()) : 0;

    if (pc)
        pc->dismissalTransitionWillBegin();
    // Has to give the same answer as at presentation; otherwise the presenter would miss its
    // reappearance or get one it does not need.
    bool hide = hidesPresenter(vc->m_style) || (custom && pc && pc->shouldRemovePresentersView());
    vc->beginAppearance(false, animated);
    if (hide)
        beginAppearance(true, animated);

    std::weak_ptr<ViewController> weakSelf = self;
    ctx->m_onComplete = [weakSelf, vc, pc, coordinator, hide, completion, ctx](bool completed) {
        auto me = weakSelf.lock();
        if (pc)
            pc->dismissalTransitionDidEnd(completed);
        if (pc && pc->m_container)
            pc->m_container->removeFromSuperview();
        // Also covers a view that is no longer inside the container.
        vc->view()->removeFromSuperview();
        vc->m_beingDismissed = false;
        vc->endAppearance();
        if (me && hide)
            me->endAppearance();
        for (auto& c : coordinator->m_completions)
            c(*coordinator);
        vc->m_coordinator.reset();
        vc->m_presenting = nullptr;
        vc->m_context.reset();
        vc->m_animator.reset();
        if (me) {
            if (me->m_coordinator == coordinator)
                me->m_coordinator.reset();
            // Cleared only at the end, so presentedViewController still returns the screen while
            // it animates out. It happens before the completion, which can then present a new
            // screen without being refused.
            if (me->m_presented == vc)
                me->m_presented.reset();
        }
        if (completion)
            completion();
        Application::shared().setNeedsRedraw();
    };
    vc->m_context = ctx;
    vc->m_animator = animator;
    // An animator needs a container to work in; without one the dismissal finishes at once.
    if (animator && ctx->m_container) {
        animator->animateTransition(*ctx);
        runAlongside(*coordinator, coordinator->m_animations, coordinator->m_duration);
    } else {
        runWithoutAnimation(*coordinator, coordinator->m_animations);
        ctx->completeTransition(true);
    }
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child->m_parent == this)
        return;
    // Leaves the former parent first, so a child is never in two lists.
    child->removeFromParentViewController();
    m_children.push_back(child);
    child->m_parent = this;
}

void ViewController::removeFromParentViewController() {
    if (!m_parent)
        return;
    auto& list = m_parent->m_children;
    // The parent's list may hold the last reference; without this one, erasing could destroy the
    // object before m_parent is cleared below.
    auto keep = shared_from_this();
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& c) { return c.get() == this; }), list.end());
    m_parent = nullptr;
}

// Follows the chain of presented screens: if the root presents A and A presents B, the result is
// B. It is null without a key window or root, and the pointer does not keep the controller alive.
ViewController* topMostViewController() {
    auto window = Application::shared().keyWindow();
    if (!window || !window->rootViewController())
        return nullptr;
    ViewController* vc = window->rootViewController().get();
    while (vc->presentedViewController())
        vc = vc->presentedViewController().get();
    return vc;
}

}  // namespace ui
