/*
 * Holds the registered delegate in a function-local static, created on first use, and finds a
 * window through it; the key window also serves when the delegate returns none.
 */
#include "editor/MNTAppDelegateAccess.hpp"

#include "ui/Application.hpp"

namespace {
std::shared_ptr<MNTAppDelegateAccess>& slot() {
    static std::shared_ptr<MNTAppDelegateAccess> s;
    return s;
}
}  // namespace

std::shared_ptr<MNTAppDelegateAccess> MNTAppDelegateAccess::shared() { return slot(); }
void MNTAppDelegateAccess::setShared(const std::shared_ptr<MNTAppDelegateAccess>& d) { slot() = d; }

std::shared_ptr<ui::Window> MNTAppDelegateAccess::appWindow() {
    if (auto d = slot())
        if (auto w = d->window())
            return w;
    return ui::Application::shared().keyWindow();
}
