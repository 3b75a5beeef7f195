/*
 * Checks how a screen asks for access to photos, the media library and push notifications. Each
 * test forces a status through the testing hooks, calls the check on the screen and reads the
 * alert the screen then presents. Buttons are tapped through the simulator by an identifier made
 * from their localized title, with time advanced before and after so that the alert can come and
 * go. The forced values and the user defaults outlive a single test, so the fixture clears them
 * around each one.
 */
#include "editor/MNTBaseViewController.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTConstants.hpp"
#include "support/TestSupport.hpp"
#include "system/Permissions.hpp"
#include "ui/AlertController.hpp"
#include "ui/UiFixture.hpp"

using namespace ui;
using sys::permissions::AuthorizationStatus;

namespace {

struct PermissionTest : uitest::HeadlessTest {
    std::shared_ptr<MNTBaseViewController> screen;
    void SetUp() override {
        HeadlessTest::SetUp();
        foundation::UserDefaults::resetStandardForTesting();
        // Made after the defaults are reset, so the screen does not start from values another test
        // left behind.
        screen = std::make_shared<MNTBaseViewController>();
        window->setRootViewController(screen);
        sim->advance(0);
    }
    void TearDown() override {
        // The forced statuses, the system version and the settings source are set through static
        // functions and do not go away with the screen. Left in place, they would decide the
        // results of later tests.
        sys::permissions::setPhotoLibraryStatusForTesting(std::nullopt);
        sys::permissions::setMediaLibraryStatusForTesting(std::nullopt);
        MNTBaseViewController::setSystemVersionForTesting(nullptr);
        MNTConstants::setNotificationSettingsSource(nullptr);
        HeadlessTest::TearDown();
        foundation::UserDefaults::resetStandardForTesting();
    }
    // Null when nothing is presented and also when the presented controller is not an alert.
    std::shared_ptr<AlertController> alert() { return std::dynamic_pointer_cast<AlertController>(screen->presentedViewController()); }
    // Lists the titles in the alert's own order and marks the cancel button, so one comparison
    // covers text, order and style. Without an alert the list is empty.
    std::vector<std::string> buttons() {
        std::vector<std::string> out;
        if (auto a = alert())
            for (auto& action : a->actions())
                out.push_back(action->title + (action->style == AlertActionStyle::Cancel ? " (cancel)" : ""));
        return out;
    }
};

struct Case {
    bool photo;
    AuthorizationStatus status;
    bool answer;
    const char* title;  // empty: no alert
    // Written as localization keys, with " (cancel)" added for the cancel style.
    std::vector<std::string> buttons;
};

}  // namespace

TEST_F(PermissionTest, PhotoAndMediaChecksAnswerAndAlertByStatus) {
    // Only Authorized answers yes. An undecided status answers no without an alert, and Open
    // Settings is offered for Denied but not for Restricted.
    const std::vector<Case> cases {
        { true, AuthorizationStatus::Authorized, true, "", {} },
        { true, AuthorizationStatus::NotDetermined, false, "", {} },
        { true, AuthorizationStatus::Restricted, false, "GALLERY ACCESS RESTRICTED", { "Dismiss (cancel)" } },
        { true, AuthorizationStatus::Denied, false, "GALLERY ACCESS DENIED", { "Dismiss (cancel)", "Open Settings" } },
        { false, AuthorizationStatus::Authorized, true, "", {} },
        { false, AuthorizationStatus::NotDetermined, false, "", {} },
        { false, AuthorizationStatus::Restricted, false, "MEDIA LIBRARY ACCESS RESTRICTED", { "Dismiss (cancel)" } },
        { false, AuthorizationStatus::Denied, false, "MEDIA LIBRARY ACCESS DENIED", { "Dismiss (cancel)", "Open Settings" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.photo ? "photo " : "media ") + std::to_string(int(c.status)));
        if (c.photo)
            sys::permissions::setPhotoLibraryStatusForTesting(c.status);
        else
            sys::permissions::setMediaLibraryStatusForTesting(c.status);
        bool answer = c.photo ? screen->checkPhotoLibraryAccess() : screen->checkMediaLibraryAccess();
        EXPECT_EQ(answer, c.answer);
        // Turned into a string so that the characters are compared and not the pointers.
        if (std::string(c.title).empty()) {
            EXPECT_EQ(alert(), nullptr);
            continue;
        }
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->alertTitle(), MNTConstants::getLocalizedString(c.title));
        std::vector<std::string> expected;
        // The marker is not part of the key, so it is cut off before the lookup and put back after
        // it: "Dismiss (cancel)" is looked up as "Dismiss".
        for (auto& b : c.buttons)
            expected.push_back(b.find(" (cancel)") != std::string::npos
                                   ? MNTConstants::getLocalizedString(b.substr(0, b.find(" ("))) + " (cancel)"
                                   : MNTConstants::getLocalizedString(b));
        EXPECT_EQ(buttons(), expected);
        sim->advance(0.3);
        ASSERT_TRUE(sim->tapId("alert.action." + MNTConstants::getLocalizedString("Dismiss")));
        // Lets the alert go away, so the next case starts with nothing presented.
        sim->advance(0.3);
        EXPECT_EQ(alert(), nullptr);
    }
}

TEST_F(PermissionTest, DeniedAlertMessageAndOpenSettings) {
    sys::permissions::setPhotoLibraryStatusForTesting(AuthorizationStatus::Denied);
    EXPECT_FALSE(screen->checkPhotoLibraryAccess());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), MNTConstants::getLocalizedString(
                                      "Montaro needs to access your photo gallery to function properly. You can fix this by doing the "
                                      "following:\n\n1. Touch the \"Open Settings\" button below to open the privacy settings.\n\n2. "
                                      "Turn the Photos on"));
    // The list of opened addresses belongs to the shared application and may already hold entries,
    // so only the increase is checked.
    size_t opened = Application::shared().openedURLs().size();
    sim->advance(0.3);
    // Has to exist before the tap, since it is there to catch what the tap logs.
    testsupport::LogCapture log;
    ASSERT_TRUE(sim->tapId("alert.action." + MNTConstants::getLocalizedString("Open Settings")));
    sim->advance(0.3);
    ASSERT_EQ(Application::shared().openedURLs().size(), opened + 1);
    EXPECT_EQ(Application::shared().openedURLs().back(), Application::kOpenSettingsURL);
    // No desktop counterpart: the request is logged.
    EXPECT_TRUE(log.has(std::string("open ") + Application::kOpenSettingsURL));
}

TEST_F(PermissionTest, MediaCheckBelowVersionNinePointThreeAnswersYesAtOnce) {
    sys::permissions::setMediaLibraryStatusForTesting(AuthorizationStatus::Denied);
    MNTBaseViewController::setSystemVersionForTesting([] { return 9.2; });
    EXPECT_TRUE(screen->checkMediaLibraryAccess());
    EXPECT_EQ(alert(), nullptr);
    MNTBaseViewController::setSystemVersionForTesting([] { return 9.3; });
    EXPECT_FALSE(screen->checkMediaLibraryAccess());
}

namespace {
// Answers every request with the status given at construction, in place of the system's settings.
class FixedSettings : public MNTNotificationSettingsSource {
public:
    AuthorizationStatus status;
    explicit FixedSettings(AuthorizationStatus s) : status(s) {}
    void getNotificationSettings(std::function<void(AuthorizationStatus)> completion) override {
        // As on the platform, the answer comes from another thread.
        auto s = status;
        // The join means the completion has run by the time this returns, though on another
        // thread. A completion that waited for the calling thread would never finish. The status
        // is copied so that the thread does not use this object.
        std::thread([completion, s] { completion(s); }).join();
    }
};
}  // namespace

// Takes the conditions one after another: enough launches, no other dialog open and a system
// status that is not denied. Each step changes one of them, so a refusal can be traced to its
// cause.
TEST_F(PermissionTest, PushPrePromptShowsOnlyWhenEverythingAllows) {
    auto& defaults = foundation::UserDefaults::standard();
    auto prompt = [&] {
        screen->askPermissionForRemoteNotificaitons();
        sim->advance(0.3);
        return alert() != nullptr;
    };
    defaults.setInteger("numberOfTimesAppOpened", 2);
    EXPECT_FALSE(prompt());
    // Three launches are enough, as the last prompt below shows. From here on the count no longer
    // stands in the way, so the next refusal comes from the open dialog.
    defaults.setInteger("numberOfTimesAppOpened", 3);
    screen->setIsActiveDialogExist(true);
    EXPECT_FALSE(prompt());
    screen->setIsActiveDialogExist(false);
    // Asked before and the system says "denied": status 1, no pre-prompt.
    defaults.setBool("PermissionForRemoteNotificationsAsked", true);
    MNTConstants::setNotificationSettingsSource(std::make_shared<FixedSettings>(MNTNotificationSettingsSource::AuthorizationStatus::Denied));
    EXPECT_FALSE(prompt());
    // Not determined yet: the pre-prompt shows and marks the dialog as active.
    MNTConstants::setNotificationSettingsSource(std::make_shared<FixedSettings>(MNTNotificationSettingsSource::AuthorizationStatus::NotDetermined));
    ASSERT_TRUE(prompt());
    EXPECT_TRUE(screen->isActiveDialogExist());
    EXPECT_EQ(alert()->alertTitle(), MNTConstants::getLocalizedString("Hello there!"));
    // The counter is not reset between tests, so the test compares it with its value before the
    // tap.
    int requests = sys::permissions::pushAuthorizationRequestCount();
    ASSERT_TRUE(sim->tapId("alert.action." + MNTConstants::getLocalizedString("Yes, Please")));
    sim->advance(0.3);
    // Any answer has to clear this mark, or the screen would go on holding back later prompts.
    EXPECT_FALSE(screen->isActiveDialogExist());
    EXPECT_EQ(sys::permissions::pushAuthorizationRequestCount(), requests + 1);
    EXPECT_TRUE(defaults.boolForKey("PermissionForRemoteNotificationsAsked"));
}

// Five launches would allow the prompt again, so its absence at the end is due to the stored
// refusal.
TEST_F(PermissionTest, DecliningThePrePromptIsRememberedForGood) {
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setInteger("numberOfTimesAppOpened", 5);
    screen->askPermissionForRemoteNotificaitons();
    sim->advance(0.3);
    ASSERT_TRUE(alert());
    ASSERT_TRUE(sim->tapId("alert.action." + MNTConstants::getLocalizedString("No, Thanks")));
    sim->advance(0.3);
    EXPECT_FALSE(screen->isActiveDialogExist());
    EXPECT_TRUE(defaults.boolForKey("RemoteNotificationsAskRejected"));
    // Stored on disk, not only in memory.
    foundation::UserDefaults::resetStandardForTesting();
    // standard() is called again instead of using the earlier reference, so the value comes from
    // the store as it is after the reset.
    EXPECT_TRUE(foundation::UserDefaults::standard().boolForKey("RemoteNotificationsAskRejected"));
    screen->askPermissionForRemoteNotificaitons();
    sim->advance(0.3);
    EXPECT_EQ(alert(), nullptr);
}
