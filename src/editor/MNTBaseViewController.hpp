#pragma once
// The base of the app's screens: an optional dark blurred background, the key window's safe-area
// insets, the status-bar policy, the photo- and media-library permission checks with their
// alerts, and the pre-prompt before the system's push-notification prompt.
#include <functional>
#include <memory>

#include "editor/MNTAppDelegateAccess.hpp"
#include "ui/BlurView.hpp"
#include "ui/ViewController.hpp"

class MNTBaseViewController : public ui::ViewController {
public:
    // Plain `init`: no blurred background.
    MNTBaseViewController();
    // `initWithBlurryBackground` when true: presented over the current context (style 6) with
    // the blurred background.
    explicit MNTBaseViewController(bool blurryBackground);

    bool isBlurry() const { return m_isBlurry; }
    std::shared_ptr<ui::BlurView> visualEffectView() const { return m_visualEffectView; }
    bool didSetupConstraints() const { return m_didSetupConstraints; }
    void setDidSetupConstraints(bool v) { m_didSetupConstraints = v; }
    double topInset() const { return m_topInset; }
    double bottomInset() const { return m_bottomInset; }
    bool isActiveDialogExist() const { return m_isActiveDialogExist; }
    void setIsActiveDialogExist(bool v) { m_isActiveDialogExist = v; }
    std::shared_ptr<MNTAppDelegateAccess> appDelegate() const { return m_appDelegate; }
    std::shared_ptr<ui::Window> window() const { return m_window.lock(); }
    ui::Size frameSizeWithOrientation() const { return m_frameSizeWithOrientation; }

    void viewDidLoad() override;
    void updateViewConstraints() override;
    void viewWillTransitionToSize(const ui::Size& size, ui::TransitionCoordinator* coordinator) override;
    bool prefersStatusBarHidden() const override;
    ui::StatusBarStyle preferredStatusBarStyle() const override { return ui::StatusBarStyle::LightContent; }

    // Screens override it with their own closing; the card's presentation controller calls it.
    virtual void dismissViewController() {}

    bool checkPhotoLibraryAccess();
    bool checkMediaLibraryAccess();
    void askPermissionForRemoteNotificaitons();
    void registerRemoteNotifications();

    // The system version the media-library check compares with 9.3. The desktop always has the
    // library's authorisation status, so its default answer is above that; tests set another.
    static void setSystemVersionForTesting(std::function<double()> version);

protected:
    bool m_didSetupConstraints { false };

private:
    void presentAlert(const std::string& title, const std::string& message, bool withSettingsButton);

    bool m_isBlurry { false };
    std::shared_ptr<ui::BlurView> m_visualEffectView;
    double m_topInset { 0 };
    double m_bottomInset { 0 };
    bool m_isActiveDialogExist { false };
    std::shared_ptr<MNTAppDelegateAccess> m_appDelegate;
    std::weak_ptr<ui::Window> m_window;
    ui::Size m_frameSizeWithOrientation;
};
