// The launch sequence: counters and folders, the remote configuration and the launch review
// prompt, the first screen, the lifecycle notifications of the window and the orderly end.
#include "ShellFixture.hpp"

#include "app/MNTOnboardingViewController.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "model/MNTConstants.hpp"
#include "support/TestSupport.hpp"

namespace dispatch = foundation::dispatch;

namespace {

// The table seeds the launch counter under this key and reads it back after the fetch.
constexpr const char* kCount = "numberOfTimesAppOpened";

using LaunchTest = ShellTest;

// Each row is a whole launch with its own home folder, defaults and review count, so the rows do
// not depend on one another.
TEST_F(LaunchTest, CountsLaunchesWhoseFetchSucceedsAndAsksForReviewsByTheFrequency) {
    struct Case {
        const char* name;
        std::optional<int64_t> stored;  // none: a first launch
        std::optional<int> frequency;   // none: the fetch fails
        int64_t expectedCount;
        int expectedReviews;
    };
    // A first launch stores 1 and a successful fetch adds one, so with f = 2 the count is 2 and
    // the prompt comes. A failed fetch adds nothing. With f = 5, a stored 4 becomes 5, a multiple
    // of 5, and asks; a stored 5 becomes 6 and does not. The count stops at 60, where even f = -1
    // no longer asks.
    const Case cases[] = {
        { "first launch, f = 2", std::nullopt, 2, 2, 1 },
        { "first launch, failed fetch", std::nullopt, std::nullopt, 1, 0 },
        { "failed fetch keeps the count", 7, std::nullopt, 7, 0 },
        { "f = 0 never asks", 4, 0, 5, 0 },
        { "f = -1 asks every time", 4, -1, 5, 1 },
        { "f = 5 on the fifth", 4, 5, 5, 1 },
        { "f = 5 not on the sixth", 5, 5, 6, 0 },
        { "58 becomes 59 and asks", 58, -1, 59, 1 },
        { "59 becomes 60 with no prompt", 59, -1, 60, 0 },
        { "60 stays 60", 60, -1, 60, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir home("montaro-launch-");
        // The home is set and the defaults are reset before the reference to the standard defaults
        // is taken, because the counter is seeded through that reference.
        setenv("MONTARO_HOME", home.path().c_str(), 1);
        foundation::UserDefaults::resetStandardForTesting();
        sys::ReviewPrompter::resetForTesting();
        auto& defaults = foundation::UserDefaults::standard();
        if (c.stored)
            defaults.setInteger(kCount, *c.stored);
        // A row without a frequency serves a bare string in place of a configuration object, which
        // is what makes its fetch fail.
        if (c.frequency)
            fake.setRemoteConfig({ { "launch_rating_frequency", *c.frequency } });
        else
            fake.setRemoteConfig("not a configuration");
        int analyticsStarts = 0;
        // The capture has to exist before the launch, since the wait below ends on one of two log
        // lines.
        testsupport::LogCapture log;
        auto app = launch(remoteConfig(), [&] { ++analyticsStarts; });
        // The fetch answers on the main queue, after as long as the backend takes.
        ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return log.has("Config fetched!") || log.has("Config not fetched"); }, 60));
        EXPECT_EQ(defaults.integerForKey(kCount), c.expectedCount);
        EXPECT_EQ(sys::ReviewPrompter::requestCount(), c.expectedReviews);
        // The analytics hook runs once whether the fetch succeeds or fails.
        EXPECT_EQ(analyticsStarts, 1);
        if (!c.stored) {
            // A first launch: the stale-exports flag starts as NO, the folders exist and the
            // pager is the root.
            ASSERT_TRUE(defaults.objectForKey("deleteExportedVideos"));
            EXPECT_FALSE(defaults.boolForKey("deleteExportedVideos"));
            EXPECT_TRUE(foundation::files::isDirectory(MNTConstants::getApplicationTempDirectory()));
            EXPECT_TRUE(foundation::files::isDirectory(MNTConstants::getApplicationExportDirectory()));
            EXPECT_TRUE(std::dynamic_pointer_cast<MNTOnboardingViewController>(window->rootViewController()));
        }
        // The window lets go of its root and the shared delegate is cleared before the fixture
        // drops its own pointer. The short advance then lets the simulator move on before the next
        // row launches.
        window->setRootViewController(nullptr);
        MNTAppDelegateAccess::setShared(nullptr);
        delegate.reset();
        sim->advance(0.1);
    }
}

TEST_F(LaunchTest, TheGalleryIsTheRootOnceOnboardingHasFinished) {
    // The key is set before the launch because the choice of the root screen depends on it.
    foundation::UserDefaults::standard().setBool(MNTOnboardingViewController::kFirstOpenKey, true);
    launch(remoteConfig(), [] {});
    EXPECT_TRUE(galleryIsRoot());
    // The overlay takes the launch's look.
    const auto& style = ui::ProgressOverlay::style();
    EXPECT_EQ(style.cornerRadius, 8);
    EXPECT_EQ(style.ringThickness, 4);
    EXPECT_EQ(style.minimumDismissTime, 3);
    EXPECT_TRUE(style.dimsBackground);
    EXPECT_TRUE(style.successImage && style.errorImage);
    // Even a one-letter message stays for at least the minimum dismiss time of 3.
    EXPECT_GE(ui::ProgressOverlay::errorDuration("x"), 3);
}

TEST_F(LaunchTest, WindowEventsPostTheLifecycleNotificationsOnce) {
    launch(remoteConfig(), [] {});
    std::vector<std::string> posted;
    auto& center = foundation::NotificationCenter::defaultCenter();
    std::vector<foundation::NotificationObserverToken> tokens;
    // The name is captured by value because it changes on each pass. The list is captured by
    // reference, so all four observers append to the same one and it records the order across
    // them.
    for (const char* name : { kApplicationDidBecomeActiveNotification, kApplicationWillResignActiveNotification,
                              kApplicationWillEnterForegroundNotification, kApplicationDidEnterBackgroundNotification })
        tokens.push_back(center.addObserver(name, [&posted, name](const foundation::Notification&) { posted.push_back(name); }));
    auto& app = ui::Application::shared();
    app.becomeActiveAtLaunch();
    EXPECT_EQ(posted, std::vector<std::string>({ kApplicationDidBecomeActiveNotification }));

    struct Step {
        const char* name;
        std::function<void()> event;
        std::vector<std::string> expected;
    };
    // The steps share one application, so each starts from the state the last one left and their
    // order matters. Minimising while active posts two notices, resign and then background. A
    // restore posts only the foreground notice, and becoming active waits for the focus.
    const std::vector<Step> steps = {
        { "a focus gain while active tells nothing", [&] { app.windowFocusChanged(true); }, {} },
        { "focus lost", [&] { app.windowFocusChanged(false); }, { kApplicationWillResignActiveNotification } },
        { "focus gained", [&] { app.windowFocusChanged(true); }, { kApplicationDidBecomeActiveNotification } },
        { "minimised while active", [&] { app.windowMinimizedChanged(true); },
          { kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification } },
        { "minimised again", [&] { app.windowMinimizedChanged(true); }, {} },
        { "restored", [&] { app.windowMinimizedChanged(false); }, { kApplicationWillEnterForegroundNotification } },
        { "and focused", [&] { app.windowFocusChanged(true); }, { kApplicationDidBecomeActiveNotification } },
        { "minimised, then focused without a restore", [&] {
              // This minimise only sets the scene. Its own notices are cleared so that the
              // comparison sees just what the focus gain posts: foreground first, then active.
              app.windowMinimizedChanged(true);
              posted.clear();
              app.windowFocusChanged(true);
          }, { kApplicationWillEnterForegroundNotification, kApplicationDidBecomeActiveNotification } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        posted.clear();
        step.event();
        EXPECT_EQ(posted, step.expected);
    }
}

TEST_F(LaunchTest, TheClientSeesARestoreAndQuittingJoinsItsTasks) {
    // A client whose attribution service answers: the restore's notice starts its token run.
    adServices->available = true;
    server.setDefaultReply({ 200, "{}" });
    auto client = startedClient();
    // The prepared client is put in place before the launch, so that the launch works with this
    // one and its fake attribution service.
    MNTDQAnalytics::setClientForTesting(client);
    launch(remoteConfig(), [] {});
    auto& app = ui::Application::shared();
    app.windowMinimizedChanged(true);
    // Neither the launch nor the minimise has asked for a token; the first call has to come from
    // the restore.
    EXPECT_EQ(adServices->calls, 0);
    app.windowMinimizedChanged(false);
    client->waitForAdTokenTask(10);
    EXPECT_GE(adServices->calls, 1);

    // The end: no task of the client runs on, and later notices start nothing.
    delegate->applicationWillTerminate();
    EXPECT_FALSE(client->isAdTokenTaskRunning());
    // The count is taken after the end rather than assumed, since the run above may have made more
    // than one call. The same minimise and restore that started a run before must now leave it
    // unchanged.
    int after = adServices->calls;
    app.windowMinimizedChanged(true);
    app.windowMinimizedChanged(false);
    app.windowFocusChanged(true);
    EXPECT_FALSE(client->isAdTokenTaskRunning());
    EXPECT_EQ(adServices->calls, after);
}

}  // namespace
