#pragma once
// Alerts: a title, a message and buttons for actions of default, cancel and destructive style,
// presented over a dimmed screen. A tap on a button dismisses the alert, then runs its handler.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/TextField.hpp"
#include "ui/ViewController.hpp"

namespace ui {

enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };
enum class AlertControllerStyle { ActionSheet = 0, Alert = 1 };

struct AlertAction {
    std::string title;
    AlertActionStyle style { AlertActionStyle::Default };
    std::function<void(const AlertAction&)> handler;
    bool enabled { true };
    static std::shared_ptr<AlertAction> make(std::string title, AlertActionStyle style, std::function<void(const AlertAction&)> handler = {});
};

class AlertController : public ViewController {
public:
    AlertController(std::string title, std::string message, AlertControllerStyle style);
    static std::shared_ptr<AlertController> make(std::string title, std::string message,
                                                 AlertControllerStyle style = AlertControllerStyle::Alert);

    void addAction(const std::shared_ptr<AlertAction>& action);
    // A one-line text field under the message (alert style only), configured by the caller
    // (text, placeholder, delegate hooks); the first one takes the focus when the alert shows.
    // Test identifiers "alert.field.<n>".
    void addTextField(const std::function<void(TextField&)>& configure = {});
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return m_textFields; }
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return m_actions; }
    const std::string& alertTitle() const { return m_alertTitle; }
    const std::string& message() const { return m_message; }
    AlertControllerStyle preferredStyle() const { return m_style; }
    // Runs as a tap on the action's button does (dismissal, then the handler).
    void triggerAction(const AlertAction& action);
    // The button of an action (test identifier "alert.action.<title>").
    View* buttonForAction(const AlertAction& action);

    void loadView() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

private:
    std::string m_alertTitle, m_message;
    AlertControllerStyle m_style;
    std::vector<std::shared_ptr<AlertAction>> m_actions;
    std::vector<std::shared_ptr<TextField>> m_textFields;
    std::shared_ptr<View> m_card;
    std::shared_ptr<TransitioningDelegate> m_transition;
    bool m_triggered { false };
};

}  // namespace ui
