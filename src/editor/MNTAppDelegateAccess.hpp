#pragma once
// What the screens read of the app's delegate: its window. The app shell registers itself at
// start-up; until then the key window stands in.
#include <memory>

#include "ui/Window.hpp"

class MNTAppDelegateAccess {
public:
    virtual ~MNTAppDelegateAccess() = default;
    virtual std::shared_ptr<ui::Window> window() = 0;

    static std::shared_ptr<MNTAppDelegateAccess> shared();
    static void setShared(const std::shared_ptr<MNTAppDelegateAccess>& delegate);
    // The delegate's window, or the key window when no delegate is registered.
    static std::shared_ptr<ui::Window> appWindow();
};
