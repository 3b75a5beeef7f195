/*
 * Starts the app's own delegate on the tool's window and steers it by what is prepared beforehand.
 * With the first-open key removed the launch leads to onboarding, and with it set to true to the
 * gallery. The order matters: data folder first, then user defaults and the terms answer, then the
 * launch that reads them. The returned delegate is the running app, so the caller holds it while
 * the screen is in use.
 */
#include "ShellScreens.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/MNTAppDelegate.hpp"
#include "app/MNTDQAnalytics.hpp"
#include "app/MNTProjectsViewController.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "app/MNTOnboardingViewController.hpp"
#include "ui/Simulator.hpp"
#include "ui/Window.hpp"

namespace {

// A data folder of its own for the run, removed at exit, unless one was made already.
void freshHome() {
    // Doubles as the mark that the folder was already made, so later calls change nothing.
    static std::string home;
    if (!home.empty())
        return;
    home = "/tmp/montaro-render-shell-" + std::to_string(getpid());
    // Process identifiers are reused, so a folder left by an earlier run may bear the same name.
    std::filesystem::remove_all(home);
    setenv("MONTARO_HOME", home.c_str(), 1);
    (void)foundation::files::createDirectory(home);
    // The string was constructed before this handler is registered, so the handler runs before the
    // string is destroyed.
    std::atexit([] { std::filesystem::remove_all(home); });
}

std::shared_ptr<MNTAppDelegate> launch(ui::Simulator& sim, const std::shared_ptr<ui::Window>& window) {
    (void)MNTVideoProjectHandler::createApplicationFolders();
    auto delegate = MNTAppDelegate::make();
    // As the app's phone-shaped window.
    window->setSafeAreaInsets({ 47, 0, 34, 0 });
    delegate->setWindow(window);
    delegate->didFinishLaunchingWithOptions();
    sim.advance(0.1);
    return delegate;
}

}  // namespace

std::shared_ptr<void> buildOnboardingScreen(ui::Simulator& sim, const std::shared_ptr<ui::Window>& window) {
    freshHome();
    foundation::UserDefaults::standard().removeObjectForKey(MNTOnboardingViewController::kFirstOpenKey);
    return launch(sim, window);
}

std::shared_ptr<void> buildGalleryScreen(ui::Simulator& sim, const std::shared_ptr<ui::Window>& window,
                                         const std::function<std::shared_ptr<MNTVideoProject>()>& makeProject, bool termsNotice) {
    // With a maker the data folder is left alone, and the projects are saved in whichever one is
    // set already.
    if (makeProject) {
        const char* names[] = { "Summer trip", "" };
        for (auto* name : names) {
            auto project = makeProject();
            if (!project)
                break;
            // The empty entry becomes no name at all, so the gallery shows one named and one
            // unnamed project.
            project->setName(*name ? std::optional<std::string>(name) : std::nullopt);
            bool saved = false;
            // The flag marks that the save has reported back, whatever its result. The main loop
            // must run meanwhile for the callback to arrive, for at most 30 s.
            MNTVideoProjectHandler::saveVideoProject(project, [&](bool) { saved = true; });
            foundation::dispatch::runMainLoopUntil([&] { return saved; }, 30);
            // Project identifiers carry the second they were made in: the next one is newer.
            sleep(1);
        }
    } else {
        freshHome();
    }
    MNTProjectsViewController::setTermsVersionSourceForTesting([termsNotice](auto answer) { answer(termsNotice ? 2 : 0, std::nullopt); });
    foundation::UserDefaults::standard().setBool(MNTOnboardingViewController::kFirstOpenKey, true);
    auto delegate = launch(sim, window);
    // The start-up fade, the first listing and the logo's move.
    sim.advance(4);
    return delegate;
}
