/*
 * Sets up what the screens derived from it share and guards access to the photo library, the media
 * library and push notifications. viewDidLoad stores the window, the view's size and, if requested
 * at construction, a blur view; updateViewConstraints later fills in the insets and gives the blur
 * its frame. The two library checks answer at once from the current status, and a refusal also
 * puts up an alert. The push pre-prompt instead continues after a status callback and a hop to the
 * main queue, with m_isActiveDialogExist keeping a second one from opening meanwhile.
 */
#include "editor/MNTBaseViewController.hpp"

#include "foundation/Dispatch.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTConstants.hpp"
#include "system/Permissions.hpp"
#include "ui/AlertController.hpp"
#include "ui/Application.hpp"
#include "ui/Window.hpp"

namespace {

// One source for the whole process, created on first use and empty until a test sets it, so a
// test's version stays in force for every controller until it is replaced.
std::function<double()>& systemVersionSource() {
    static std::function<double()> source;
    return source;
}

// Without a source the answer is 100.0, which is above 9.3, so the media check goes on to read the
// real status.
double systemVersionNumber() {
    auto& source = systemVersionSource();
    return source ? source() : 100.0;
}

std::string localized(const std::string& key) { return MNTConstants::getLocalizedString(key); }

}  // namespace

MNTBaseViewController::MNTBaseViewController() = default;

// Only the wish for a blur is recorded here: isBlurry() is already true while visualEffectView()
// stays null until viewDidLoad.
MNTBaseViewController::MNTBaseViewController(bool blurryBackground) {
    if (blurryBackground) {
        setModalPresentationStyle(ui::ModalPresentationStyle::OverCurrentContext);
        m_isBlurry = true;
    }
}

void MNTBaseViewController::setSystemVersionForTesting(std::function<double()> version) { systemVersionSource() = std::move(version); }

void MNTBaseViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    m_appDelegate = MNTAppDelegateAccess::shared();
    m_window = MNTAppDelegateAccess::appWindow();
    m_frameSizeWithOrientation = view()->bounds().size;
    if (m_isBlurry) {
        // Made with an empty rectangle, because updateViewConstraints gives it the view's bounds.
        m_visualEffectView = ui::View::make<ui::BlurView>(ui::BlurStyle::Dark, ui::Rect {});
        view()->addSubview(m_visualEffectView);
    }
    view()->setNeedsUpdateConstraints();
}

void MNTBaseViewController::updateViewConstraints() {
    ui::ViewController::updateViewConstraints();
    // The flag is only read here. Until a subclass or a caller sets it, each pass reads the insets
    // and the blur frame again; a subclass that sets it before calling this method would skip
    // both.
    if (m_didSetupConstraints)
        return;
    // With no window the insets keep their earlier values, 0 at first.
    if (auto w = MNTAppDelegateAccess::appWindow()) {
        m_topInset = w->windowSafeAreaInsets().top;
        m_bottomInset = w->windowSafeAreaInsets().bottom;
    }
    if (m_isBlurry && m_visualEffectView) {
        // Pinned to the four edges of the view.
        m_visualEffectView->setFrame(view()->bounds());
        // Lets the blur follow later size changes of the view even once the flag above makes this
        // method return early.
        m_visualEffectView->setAutoresizingMask(ui::AutoresizingFlexibleSize);
    }
}

void MNTBaseViewController::viewWillTransitionToSize(const ui::Size& size, ui::TransitionCoordinator* coordinator) {
    ui::ViewController::viewWillTransitionToSize(size, coordinator);
    // Takes the size the view is about to have, so readers get the new size without waiting for
    // the bounds to change.
    m_frameSizeWithOrientation = size;
}

bool MNTBaseViewController::prefersStatusBarHidden() const {
    const auto& screen = ui::Screen::main();
    if (screen.idiom != ui::Screen::Idiom::Phone)
        return true;
    // On a phone the bar shows only at a height of exactly 812: 667 gives true and hides it, 812
    // gives false.
    return screen.size.height != 812;
}

// Title and message are lookup keys for the localized text, so a changed wording at a call site
// also needs a matching entry in the strings.
void MNTBaseViewController::presentAlert(const std::string& title, const std::string& message, bool withSettingsButton) {
    auto alert = ui::AlertController::make(localized(title), localized(message), ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(localized("Dismiss"), ui::AlertActionStyle::Cancel));
    if (withSettingsButton)
        alert->addAction(ui::AlertAction::make(localized("Open Settings"), ui::AlertActionStyle::Default,
                                               [](const ui::AlertAction&) { ui::Application::shared().openURL(ui::Application::kOpenSettingsURL); }));
    presentViewController(alert, true);
}

bool MNTBaseViewController::checkPhotoLibraryAccess() {
    using sys::permissions::AuthorizationStatus;
    switch (sys::permissions::photoLibraryStatus()) {
    case AuthorizationStatus::Authorized:
        return true;
    // Nothing is shown and no request is made here, so a false result does not tell the caller
    // that an alert is up; asking the system is left to the caller.
    case AuthorizationStatus::NotDetermined:
        return false;
    // No settings button: the text sends the user to the device's owner instead.
    case AuthorizationStatus::Restricted:
        presentAlert("GALLERY ACCESS RESTRICTED",
                     "You've been restricted from using the gallery on this device. Without gallery access you can't open or save "
                     "photo to gallery. Please contact the device owner so they can give you access",
                     false);
        return false;
    // Takes in denial and whatever other status is not named above.
    default:
        presentAlert("GALLERY ACCESS DENIED",
                     "Montaro needs to access your photo gallery to function properly. You can fix this by doing the following:\n\n1. "
                     "Touch the \"Open Settings\" button below to open the privacy settings.\n\n2. Turn the Photos on",
                     true);
        return false;
    }
}

bool MNTBaseViewController::checkMediaLibraryAccess() {
    // Versions below 9.3 pass without the status being read: 9.2 returns true here, 9.3 goes on to
    // the switch.
    if (systemVersionNumber() < 9.3)
        return true;
    using sys::permissions::AuthorizationStatus;
    switch (sys::permissions::mediaLibraryStatus()) {
    case AuthorizationStatus::NotDetermined:
        return false;
    case AuthorizationStatus::Authorized:
        return true;
    case AuthorizationStatus::Restricted:
        presentAlert("MEDIA LIBRARY ACCESS RESTRICTED",
                     "You've been restricted from using the media library on this device. Without media access you can't open music. "
                     "Please contact the device owner so they can give you access",
                     false);
        return false;
    default:
        presentAlert("MEDIA LIBRARY ACCESS DENIED",
                     "Montaro needs to access your media library to function properly. You can fix this by doing the following:\n\n1. "
                     "Touch the \"Open Settings\" button below to open the privacy settings.\n\n2. Turn the Media Library on",
                     true);
        return false;
    }
}

void MNTBaseViewController::askPermissionForRemoteNotificaitons() {
    if (m_isActiveDialogExist)
        return;
    // Weak, so that waiting for the status or for the user's answer does not keep a closed screen
    // alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    MNTConstants::notificationAuthorizationStatusWithCompletionBlock([weak](unsigned long status) {
        if (status != 0)
            return;
        // The status may arrive on another thread: the rest runs on the main queue.
        foundation::dispatch::asyncMain([weak] {
            auto self = std::static_pointer_cast<MNTBaseViewController>(weak.lock());
            // The flag is tested again because another dialog may have opened between the call and
            // this block.
            if (!self || self->m_isActiveDialogExist)
                return;
            auto& defaults = foundation::UserDefaults::standard();
            // Opening counts 0, 1 and 2 stop here; 3 is the first that lets the prompt through,
            // unless the user has refused it before.
            if (defaults.integerForKey("numberOfTimesAppOpened") < 3 || defaults.boolForKey("RemoteNotificationsAskRejected"))
                return;
            // Set before presenting, and cleared by both buttons' handlers; a further button would
            // have to clear it too, or this controller would never ask again.
            self->m_isActiveDialogExist = true;
            auto alert = ui::AlertController::make(
                localized("Hello there!"),
                localized("We would love to inform you of new features and content. If you\u2019re OK with this, please allow Montaro to "
                          "send you push notifications in the next prompt. Please note that your usage data may be collected. For more "
                          "information visit our Privacy Policy."),
                ui::AlertControllerStyle::Alert);
            alert->addAction(ui::AlertAction::make(localized("No, Thanks"), ui::AlertActionStyle::Cancel, [weak](const ui::AlertAction&) {
                auto me = std::static_pointer_cast<MNTBaseViewController>(weak.lock());
                if (me)
                    me->m_isActiveDialogExist = false;
                // Outside the check on the controller, so the refusal is remembered even if the
                // screen has gone.
                auto& d = foundation::UserDefaults::standard();
                d.setBool("RemoteNotificationsAskRejected", true);
                (void)d.synchronize();
            }));
            alert->addAction(ui::AlertAction::make(localized("Yes, Please"), ui::AlertActionStyle::Default, [weak](const ui::AlertAction&) {
                if (auto me = std::static_pointer_cast<MNTBaseViewController>(weak.lock())) {
                    me->m_isActiveDialogExist = false;
                    me->registerRemoteNotifications();
                }
            }));
            self->presentViewController(alert, true);
        });
    });
}

void MNTBaseViewController::registerRemoteNotifications() {
    auto& defaults = foundation::UserDefaults::standard();
    // Written before the request, so it records that the question was put, not how it was
    // answered.
    defaults.setBool("PermissionForRemoteNotificationsAsked", true);
    (void)defaults.synchronize();
    sys::permissions::requestPushAuthorization();
}
