/*
 * Replaces the process-wide services the app shell relies on with test objects, then lets a test
 * start the app and drive it through a simulator. SetUp prepares the screen, folders, keychain,
 * analytics and terms source but starts no delegate; launch() does that, and until then gallery()
 * is null and galleryIsRoot() is false. The hooks and singletons outlive a test, so TearDown puts
 * them back, after pending saves have had time to finish and before the window is released.
 */
#pragma once
// The app shell on a headless phone window: an analytics client on a local server (the bridge and
// the pager use it), an in-memory keychain, the published terms version given by the test, and
// the app's delegate launched on the test's window.
#include "analytics/AnalyticsFixture.hpp"

#include <memory>
#include <optional>

#include "app/MNTAppDelegate.hpp"
#include "app/MNTDQAnalytics.hpp"
#include "app/MNTProjectsViewController.hpp"
#include "editor/MNTAppDelegateAccess.hpp"
#include "engine/MNTEngine.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/FakeContentBackend.hpp"
#include "system/ContentBackend.hpp"
#include "system/Keychain.hpp"
#include "system/RemoteConfig.hpp"
#include "system/ReviewPrompter.hpp"
#include "ui/Application.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/Simulator.hpp"
#include "ui/Window.hpp"

class ShellTest : public AnalyticsTest {
protected:
    void SetUp() override {
        AnalyticsTest::SetUp();
        ui::Screen::main().size = { 390, 844 };
        ui::Screen::main().idiom = ui::Screen::Idiom::Phone;
        ui::Application::shared().setHeadless(true);
        foundation::UserDefaults::resetStandardForTesting();
        MNTInstallEngine();
        ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
        window = ui::View::make<ui::Window>(ui::Rect::make(0, 0, 390, 844));
        window->setSafeAreaInsets({ 47, 0, 34, 0 });
        sim = std::make_unique<ui::Simulator>(window);
        sys::keychain::setDefaultStores(keychainStore);
        sys::ReviewPrompter::resetForTesting();
        MNTDQAnalytics::resetForTesting();
        analytics = makeClient();
        MNTDQAnalytics::setClientForTesting(analytics);
        // Reads termsVersion when the app asks, so a test can set it any time before that. The
        // closure refers to the fixture, hence the empty source set in TearDown.
        MNTProjectsViewController::setTermsVersionSourceForTesting([this](auto answer) { answer(termsVersion, std::nullopt); });
    }
    void TearDown() override {
        // A std::function because it calls itself for the subviews. Removing a recognizer shortens
        // the list, so the loop takes the front one until none is left.
        std::function<void(ui::View*)> strip = [&](ui::View* v) {
            while (!v->gestureRecognizers().empty())
                v->removeGestureRecognizer(v->gestureRecognizers().front().get());
            for (auto& s : v->subviews())
                strip(s.get());
        };
        strip(window.get());
        ui::ProgressOverlay::dismiss();
        sim->advance(1);
        // Saves run in the background; waiting up to 30 seconds here keeps them from overlapping
        // with the resets below.
        MNTVideoProjectHandler::waitUntilSavesFinish(30);
        window->setRootViewController(nullptr);
        sim->advance(0.5);
        ui::Application::shared().lifecycleHandler = nullptr;
        // Cleared before the delegate is released, so the shared access does not outlast it.
        MNTAppDelegateAccess::setShared(nullptr);
        delegate.reset();
        MNTDQAnalytics::setClientForTesting(nullptr);
        MNTDQAnalytics::resetForTesting();
        MNTProjectsViewController::setTermsVersionSourceForTesting({});
        MNTProjectsViewController::setFreeDiskSpaceProviderForTesting({});
        sys::keychain::setDefaultStores(nullptr);
        MNTVideoProjectHandler::sharedManager().setVideoProject(nullptr);
        // The simulator was built on the window and goes before it.
        sim.reset();
        window.reset();
        foundation::UserDefaults::resetStandardForTesting();
        AnalyticsTest::TearDown();
    }

    // The remote configuration on the fake content backend.
    std::shared_ptr<sys::RemoteConfig> remoteConfig() {
        // Each call builds a new configuration with the address and account of the fake backend,
        // so nothing fetched by an earlier one is carried over in the object.
        sys::ContentBackendConfig config;
        config.baseURL = fake.baseURL();
        config.email = testsupport::FakeContentBackend::kEmail;
        config.password = testsupport::FakeContentBackend::kPassword;
        return std::make_shared<sys::RemoteConfig>(std::make_shared<sys::ContentBackend>(config, http));
    }
    // The launch on the test's window; the remote configuration is the test's (none: one on the
    // fake backend) and the analytics start is the bridge's unless replaced.
    std::shared_ptr<MNTAppDelegate> launch(std::shared_ptr<sys::RemoteConfig> config = nullptr, std::function<void()> startAnalytics = {}) {
        MNTAppDelegateEnvironment env;
        env.remoteConfig = config ? config : remoteConfig();
        env.startAnalytics = std::move(startAnalytics);
        // The binary's other tests keep the shared client.
        env.httpClient = std::make_shared<sys::HttpClient>();
        delegate = MNTAppDelegate::make(env);
        // The window has to be in place before the launch call, which then builds the app's first
        // screen on it.
        delegate->setWindow(window);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and can't be used in a
        // function that returns the delegate.
        EXPECT_TRUE(delegate->didFinishLaunchingWithOptions());
        sim->advance(0.1);
        return delegate;
    }
    std::shared_ptr<MNTProjectsViewController> gallery() { return delegate ? delegate->projectsViewController() : nullptr; }
    // The gallery is cast to the base type so that both sides of the comparison are the same kind
    // of pointer.
    bool galleryIsRoot() { return delegate && window->rootViewController() == std::static_pointer_cast<ui::ViewController>(gallery()); }

    testsupport::FakeContentBackend fake;
    std::shared_ptr<sys::keychain::MemoryStore> keychainStore { std::make_shared<sys::keychain::MemoryStore>() };
    std::shared_ptr<DQAnalytics> analytics;
    // The published version handed to the app; 0 unless the test sets another before launch().
    int32_t termsVersion { 0 };
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::Simulator> sim;
    std::shared_ptr<MNTAppDelegate> delegate;
};
