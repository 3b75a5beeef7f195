#include "BrowserScreens.hpp"

#include <chrono>
#include <thread>

#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "foundation/Files.hpp"
#include "media/MNTAddSoundEffectViewController.hpp"
#include "media/MNTFirebaseManager.hpp"
#include "support/FakeContentBackend.hpp"
#include "system/Reachability.hpp"
#include "ui/Simulator.hpp"

namespace {

nlohmann::json packRow(const std::string& id, const std::string& name, const std::string& type, int order) {
    return { { "productID", id }, { "name", name }, { "imageURL", "" }, { "type", type }, { "shopOrder", "1" }, { "order", order }, { "isActive", true } };
}

nlohmann::json itemRow(const std::string& name, const std::string& file, int order) {
    return { { "name", name }, { "filename", file }, { "order", order }, { "isActive", true } };
}

struct BackendSession {
    std::unique_ptr<testsupport::FakeContentBackend> fake;
    std::shared_ptr<MNTCustomTransitioningDelegate> transitions;
    std::shared_ptr<ui::ViewController> screen;
};

std::shared_ptr<BackendSession> startBackend() {
    auto session = std::make_shared<BackendSession>();
    session->fake = std::make_unique<testsupport::FakeContentBackend>();
    auto& fake = *session->fake;
    fake.setPath("Products", nlohmann::json { { "a", packRow("Impacts", "IMPACTS", "sounds", 1) }, { "b", packRow("Whooshes", "WHOOSHES", "sounds", 5) },
                                              { "c", packRow("Chill", "CHILL", "music", 2) } });
    fake.setPath("SoundEffects/Impacts", nlohmann::json { { "1", itemRow("heavy door slam", "door_slam", 1) }, { "2", itemRow("glass break", "glass", 2) },
                                                         { "3", itemRow("metal hit", "metal_hit", 3) }, { "4", itemRow("thunder clap", "thunder", 4) },
                                                         { "5", itemRow("punch", "punch", 5) } });
    fake.setPath("SoundEffects/Whooshes", nlohmann::json { { "1", itemRow("fast whoosh", "whoosh_fast", 1) } });
    sys::ContentBackendConfig config;
    config.baseURL = fake.baseURL();
    config.email = testsupport::FakeContentBackend::kEmail;
    config.password = testsupport::FakeContentBackend::kPassword;
    auto cache = std::make_shared<sys::DiskCache>(foundation::files::join(foundation::paths::cacheFolder(), "render-browsers"), 1 << 20);
    cache->removeAll();
    MNTFirebaseManager::setEnvironmentForTesting(MNTFirebaseEnvironment { std::make_shared<sys::ContentBackend>(config), cache, 5 });
    sys::Reachability::shared().setStatusForTesting(sys::Reachability::ReachableViaWiFi);
    return session;
}

// Runs the interface until the condition holds or a few seconds passed.
void settle(ui::Simulator& sim, const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
        sim.advance(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sim.advance(1.0);
}

}  // namespace

std::shared_ptr<void> buildSoundEffectBrowser(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root) {
    auto session = startBackend();
    auto screen = std::make_shared<MNTAddSoundEffectViewController>();
    session->transitions = std::make_shared<MNTCustomTransitioningDelegate>();
    screen->setTransitioningDelegate(session->transitions);
    session->screen = screen;
    root->presentViewController(screen, true);
    settle(sim, [&] { return !screen->soundEffects().empty(); });
    return session;
}
