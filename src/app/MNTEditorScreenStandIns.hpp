#pragma once
// A titled card with a CLOSE button, shown where a screen the editor opens is not built yet.
// CLOSE dismisses the card and then runs the card's close action (the answer a closing screen
// sends, if any).
#include <functional>
#include <memory>
#include <string>

#include "editor/MNTBaseViewController.hpp"

class MNTEditorScreenStandIn : public MNTBaseViewController {
public:
    using ClosedAction = std::function<void(MNTEditorScreenStandIn& card)>;
    MNTEditorScreenStandIn(std::string title, ClosedAction closed);

    const std::string& standInTitle() const { return m_title; }
    void closeTapped();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void dismissViewController() override { closeTapped(); }

private:
    std::string m_title;
    ClosedAction m_closed;
    std::shared_ptr<ui::View> m_label;
    std::shared_ptr<ui::View> m_close;
};
