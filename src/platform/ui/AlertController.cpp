/*
 * Builds a modal alert card, fades it in and out, and runs the chosen action's handler once the
 * dismissal completes. Actions are to be added before the view loads: loadView turns the list into
 * tagged buttons in display order, and viewDidLayoutSubviews finds those by tag and places
 * everything from the top down. A tap reaches triggerAction through a weak reference; the first
 * one wins and starts the dismissal. The transition classes supply the fades through the delegate
 * that the constructor sets.
 */
#include "ui/AlertController.hpp"

#include <algorithm>

#include "ui/Animation.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"
#include "ui/Window.hpp"

namespace ui {

namespace {

// Alerts fade in with a slight zoom and fade out.
class AlertTransition : public AnimatedTransitioning {
public:
    explicit AlertTransition(bool presenting) : m_presenting(presenting) {}
    double transitionDuration(TransitionContext*) override { return 0.2; }
    // Both directions finish by calling completeTransition from the animator's completion, which
    // comes on a later tick. `ctx` is captured by reference, so it has to outlive the animation.
    void animateTransition(TransitionContext& ctx) override {
        if (m_presenting) {
            auto v = ctx.viewForKey(TransitionContext::Key::To);
            v->setFrame(ctx.finalFrameForViewController(ctx.viewControllerForKey(TransitionContext::Key::To).get()));
            ctx.containerView()->addSubview(v);
            // Set before the block, so that the fade has 0 to start from.
            v->setAlpha(0);
            Animator::animate(0.2, 0, AnimationOptionCurveEaseOut, [v] { v->setAlpha(1); }, [&ctx](bool) { ctx.completeTransition(true); });
        } else {
            auto v = ctx.viewForKey(TransitionContext::Key::From);
            Animator::animate(0.2, 0, AnimationOptionCurveEaseIn, [v] { v->setAlpha(0); }, [&ctx, v](bool) {
                // The view is taken out only here because it has to stay in the hierarchy while it
                // fades.
                v->removeFromSuperview();
                ctx.completeTransition(true);
            });
        }
    }

private:
    bool m_presenting;
};

class AlertTransitioningDelegate : public TransitioningDelegate {
public:
    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(const std::shared_ptr<ViewController>&,
                                                                           const std::shared_ptr<ViewController>&,
                                                                           const std::shared_ptr<ViewController>&) override {
        return std::make_shared<AlertTransition>(true);
    }
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(const std::shared_ptr<ViewController>&) override {
        return std::make_shared<AlertTransition>(false);
    }
};

constexpr double kCardWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kFieldHeight = 30;

}  // namespace

std::shared_ptr<AlertAction> AlertAction::make(std::string title, AlertActionStyle style, std::function<void(const AlertAction&)> handler) {
    auto a = std::make_shared<AlertAction>();
    a->title = std::move(title);
    a->style = style;
    a->handler = std::move(handler);
    return a;
}

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : m_alertTitle(std::move(title)), m_message(std::move(message)), m_style(style) {
    // Held in a member too, so the delegate lives as long as the alert.
    m_transition = std::make_shared<AlertTransitioningDelegate>();
    setModalPresentationStyle(ModalPresentationStyle::Custom);
    setTransitioningDelegate(m_transition);
}

std::shared_ptr<AlertController> AlertController::make(std::string title, std::string message, AlertControllerStyle style) {
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

void AlertController::addAction(const std::shared_ptr<AlertAction>& action) {
    if (action)
        m_actions.push_back(action);
}

// The look and the identifier are set before `configure` runs, so the caller can override them.
// The number in the identifier is the count before this field joins the list: the first field is
// "alert.field.0".
void AlertController::addTextField(const std::function<void(TextField&)>& configure) {
    auto field = View::make<TextField>();
    field->setBackgroundColor(gray(0.1));
    field->setTextColor(Color::white());
    field->setPlaceholderColor(gray(0.55));
    field->setFont(systemFont(14));
    field->setBorderWidth(0.5);
    field->setBorderColor(gray(1, 0.25));
    field->setCornerRadius(4);
    field->setTestId("alert.field." + std::to_string(m_textFields.size()));
    if (configure)
        configure(*field);
    m_textFields.push_back(field);
    // Without a card the field just waits in the list for loadView to add it.
    if (m_card)
        m_card->addSubview(field);
}

void AlertController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (!m_textFields.empty())
        m_textFields.front()->becomeFirstResponder();
}

// Lets one action through per alert: the flag is never reset, so a second tap during the fade does
// nothing. An action that is not in the list still dismisses the alert, but no handler runs.
void AlertController::triggerAction(const AlertAction& action) {
    if (m_triggered)
        return;
    m_triggered = true;
    auto self = std::static_pointer_cast<AlertController>(shared_from_this());
    // Looked up by address to get a shared pointer, which keeps the action alive until its handler
    // has returned.
    std::shared_ptr<AlertAction> chosen;
    for (auto& a : m_actions)
        if (a.get() == &action)
            chosen = a;
    dismissViewControllerAnimated(true, [self, chosen] {
        if (chosen && chosen->handler)
            chosen->handler(*chosen);
    });
}

// The search goes by title, so actions that share a title cannot be told apart here.
View* AlertController::buttonForAction(const AlertAction& action) {
    view();
    return view()->viewWithTestId("alert.action." + action.title);
}

void AlertController::loadView() {
    auto root = View::make(Screen::main().bounds());
    root->setBackgroundColor(gray(0, 0.4));
    root->setTestId("alert");
    m_card = View::make();
    m_card->setBackgroundColor(gray(0.17, 0.97));
    m_card->setCornerRadius(14);
    m_card->setClipsToBounds(true);
    root->addSubview(m_card);

    auto title = View::make<Label>();
    title->setText(m_alertTitle);
    title->setNumberOfLines(0);
    title->setTextAlignment(TextAlignment::Center);
    title->setTextColor(Color::white());
    title->setFont(systemFont(17));
    title->setTestId("alert.title");
    title->setTag(1);
    m_card->addSubview(title);
    auto message = View::make<Label>();
    message->setText(m_message);
    message->setNumberOfLines(0);
    message->setTextAlignment(TextAlignment::Center);
    message->setTextColor(Color::white());
    message->setFont(systemFont(13));
    message->setTestId("alert.message");
    message->setTag(2);
    m_card->addSubview(message);
    for (auto& field : m_textFields)
        m_card->addSubview(field);

    // Two actions sit side by side with the cancel one on the left; otherwise they stack with
    // the cancel one at the bottom.
    std::vector<std::shared_ptr<AlertAction>> ordered = m_actions;
    // With two actions the test is true for cancel, so [OK, Cancel] becomes [Cancel, OK]; with any
    // other count it is true for the rest, so [A, Cancel, B] becomes [A, B, Cancel]. The stable
    // form keeps the order in which the others were added.
    std::stable_partition(ordered.begin(), ordered.end(), [&](auto& a) { return (a->style == AlertActionStyle::Cancel) == (ordered.size() == 2); });
    // Tags from 100 up mark the buttons for the layout, clear of the labels' 1 and 2.
    int tag = 100;
    for (auto& a : ordered) {
        auto b = View::make<Button>();
        b->setTitle(a->title);
        Color c = a->style == AlertActionStyle::Destructive ? rgba(1, 0.27, 0.23) : rgba(0.04, 0.52, 1);
        b->setTitleColor(c);
        b->titleLabel()->setFont(systemFont(17));
        b->setTestId("alert.action." + a->title);
        b->setTag(tag++);
        b->setEnabled(a->enabled);
        // Weak, because the alert owns the view, the view the button and the button this closure;
        // a shared pointer would close a cycle.
        std::weak_ptr<ViewController> weak = weak_from_this();
        // The raw pointer is used only after the alert has been locked, and the alert's list owns
        // the action.
        AlertAction* raw = a.get();
        b->addTarget(ControlEventTouchUpInside, [weak, raw](Control&) {
            if (auto self = std::static_pointer_cast<AlertController>(weak.lock()))
                self->triggerAction(*raw);
        });
        m_card->addSubview(b);
    }
    setView(root);
}

// Places the parts with a running `y`. With a title 20 high, a message 16 high, one field and two
// actions, the title sits at 20, the message at 44, the field at 72 and the buttons at 118, which
// makes the card 162 high.
void AlertController::viewDidLayoutSubviews() {
    if (!m_card)
        return;
    Rect b = view()->bounds();
    auto* title = static_cast<Label*>(m_card->viewWithTag(1));
    auto* message = static_cast<Label*>(m_card->viewWithTag(2));
    double w = kCardWidth - 32;
    double y = 20;
    // An empty text takes no height, and an empty title no gap either. The height of 1e6 leaves
    // wrapped text in effect unbounded.
    Size ts = m_alertTitle.empty() ? Size {} : title->sizeThatFits({ w, 1e6 });
    title->setFrame(Rect::make(16, y, w, ts.height));
    y += ts.height + (m_alertTitle.empty() ? 0 : 4);
    Size ms = m_message.empty() ? Size {} : message->sizeThatFits({ w, 1e6 });
    message->setFrame(Rect::make(16, y, w, ms.height));
    y += ms.height + 20;
    // Narrows the gap under the message from 20 to 12; the 8 added after the loop leaves 16
    // between the last field and the buttons.
    if (!m_textFields.empty())
        y -= 8;
    for (auto& field : m_textFields) {
        field->setFrame(Rect::make(16, y, w, kFieldHeight));
        y += kFieldHeight + 8;
    }
    if (!m_textFields.empty())
        y += 8;
    size_t n = m_actions.size();
    int index = 0;
    // Goes by the order of the subviews, which for the buttons is the display order loadView
    // chose. Fields added later may follow them, but the tag test passes those by.
    for (auto& sub : m_card->subviews()) {
        if (sub->tag() < 100)
            continue;
        if (n == 2)
            sub->setFrame(Rect::make(index * kCardWidth / 2, y, kCardWidth / 2, kButtonHeight));
        else
            sub->setFrame(Rect::make(0, y + index * kButtonHeight, kCardWidth, kButtonHeight));
        sub->setBorderWidth(0.5);
        sub->setBorderColor(gray(1, 0.15));
        index++;
    }
    double h = y + (n == 2 ? kButtonHeight : n * kButtonHeight);
    // The cap leaves at least 40 points free above and below the centred card.
    double maxH = b.size.height - 80;
    m_card->setFrame(Rect::make(b.midX() - kCardWidth / 2, b.midY() - std::min(h, maxH) / 2, kCardWidth, std::min(h, maxH)));
}

}  // namespace ui
