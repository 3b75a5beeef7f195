// The Montaro program: sets up the main thread and shows the editor on a project in a window.
//
//   montaro                 opens the newest project (a new 16:9 one when there is none)
//   montaro --headless      runs the same app without a window for a moment and exits
//   --new-project RATIO     opens a new project of that ratio ("16:9", "1:1" or "9:16")
//   --project ID            opens the stored project with that identifier
//   --add FILE              appends a copy of the movie to the project's main track (repeatable)
//   --screenshot FILE.png   writes what the window shows to a PNG before quitting
//   --quit-after SECONDS    quits by itself after that long
//   --share PROJECT_ID      opens the stored project on the export and share screen
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/MNTEditorLaunch.hpp"
#include "app/MNTProjectGalleryStandIn.hpp"
#include "app/MNTShareViewController.hpp"
#include "app/MNTVideoProjectEditViewController.hpp"
#include "draw/Font.hpp"
#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "engine/MNTEngine.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Log.hpp"
#include "foundation/UserDefaults.hpp"
#include "media/MNTMediaServices.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "system/Handoff.hpp"
#include "ui/Application.hpp"
#include "ui/CloseRequest.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/Simulator.hpp"
#include "ui/ViewController.hpp"
#include "ui/Window.hpp"

namespace {

// Nothing the user did is cut off on the way out: pending project saves finish and the defaults
// reach their file.
void finishWork() {
    if (!MNTVideoProjectHandler::waitUntilSavesFinish(30))
        foundation::logMessage("a project save did not finish in time");
    (void)foundation::UserDefaults::standard().synchronize();
}

void usage() {
    std::puts("Usage: montaro [--headless] [--new-project 16:9|1:1|9:16 | --project ID] [--add FILE]...\n"
              "               [--screenshot FILE.png] [--quit-after SECONDS] [--share PROJECT_ID] [--version]");
}

std::shared_ptr<ui::ViewController> makeRootScreen() {
    auto root = std::make_shared<ui::ViewController>();
    root->view()->setBackgroundColor(ui::Color::black());
    root->view()->setTestId("root");
    return root;
}

}  // namespace

int main(int argc, char** argv) {
    foundation::dispatch::bindMainThread();
    // The app's font names resolve the same on every machine.
    if (auto fonts = draw::loadAppFonts(); !fonts.ok())
        foundation::logMessage(fonts.error().description());
    // The project model reaches the composition builder, compositors and file operations
    // through the hooks the engine installs.
    MNTInstallEngine();
    MNTInstallMediaServices();
    if (!MNTVideoProjectHandler::createApplicationFolders())
        std::fprintf(stderr, "Montaro: the data folders cannot be made in %s\n", foundation::paths::dataFolder().c_str());
    bool headless = false;
    std::string screenshot;
    double quitAfter = 0;
    std::string shareProjectID;
    MNTEditorLaunchOptions launch;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version")) {
            std::puts("Montaro 0.1");
            return 0;
        } else if (!std::strcmp(argv[i], "--help")) {
            usage();
            return 0;
        } else if (!std::strcmp(argv[i], "--headless")) {
            headless = true;
        } else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (!std::strcmp(argv[i], "--share") && i + 1 < argc) {
            shareProjectID = argv[++i];
        } else if (!std::strcmp(argv[i], "--new-project") && i + 1 < argc) {
            launch.newProjectRatio = argv[++i];
        } else if (!std::strcmp(argv[i], "--project") && i + 1 < argc) {
            launch.projectID = argv[++i];
        } else if (!std::strcmp(argv[i], "--add") && i + 1 < argc) {
            launch.addFiles.push_back(argv[++i]);
        } else if (!std::strcmp(argv[i], "--quit-after") && i + 1 < argc) {
            quitAfter = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "Montaro: unknown option %s\n", argv[i]);
            usage();
            return 64;
        }
    }
    ui::Screen::loadFromSettings();
    auto& app = ui::Application::shared();
    // Copies handed to other apps by an earlier run are no longer read.
    MNTShareViewController::emptyShareFolder();
    // Other apps' addresses go to the desktop's handlers; the app's settings page has none.
    app.openURLHandler = [](const std::string& url) {
        if (url == ui::Application::kOpenSettingsURL)
            foundation::logFormat("open %s", url.c_str());
        else
            sys::Handoff::shared().openURL(url);
    };
    auto window = ui::View::make<ui::Window>(ui::Screen::main().bounds());
    // Screens look up the key window (its insets, the overlay) while they load.
    window->makeKeyAndVisible();
    // The phone-shaped window keeps a phone's top and bottom insets.
    if (ui::Screen::main().idiom == ui::Screen::Idiom::Phone)
        window->setSafeAreaInsets({ 47, 0, 34, 0 });
    if (launch.newProjectRatio && launch.projectID) {
        std::fprintf(stderr, "Montaro: --new-project and --project cannot be given together\n");
        return 64;
    }
    std::shared_ptr<MNTVideoProjectEditViewController> editor;
    std::shared_ptr<MNTProjectGalleryStandIn> gallery;
    auto root = makeRootScreen();
    if (shareProjectID.empty()) {
        auto opened = MNTEditorLaunch::openProject(launch, ui::Screen::main().size);
        if (!opened) {
            std::fprintf(stderr, "Montaro: %s\n", opened.error().message.c_str());
            finishWork();
            return 1;
        }
        // Leaving the editor (back, or the window's close button) ends the app; main waits for
        // the saves before it returns.
        gallery = std::make_shared<MNTProjectGalleryStandIn>(opened->project, [&app] { app.quit(); });
        window->setRootViewController(gallery);
        editor = gallery->editor();
        ui::setCloseRequestHandler([gallery] { return gallery->leaveEditor(); });
        std::string addErrors;
        for (auto& line : opened->addErrors) {
            std::fprintf(stderr, "Montaro: cannot add %s\n", line.c_str());
            addErrors += (addErrors.empty() ? "" : "\n") + line;
        }
        if (!addErrors.empty())
            ui::ProgressOverlay::showError(addErrors);
    } else {
        window->setRootViewController(root);
    }

    auto shareTransition = std::make_shared<MNTCustomTransitioningDelegate>();
    if (!shareProjectID.empty()) {
        auto opened = MNTVideoProjectHandler::openVideoProject(shareProjectID);
        if (!opened.ok()) {
            std::fprintf(stderr, "Montaro: the project %s cannot be opened: %s\n", shareProjectID.c_str(), opened.error().message.c_str());
            return 1;
        }
        auto project = opened.value();
        project->prepareWithCompletionBlock([project, root, shareTransition](const std::optional<foundation::Error>& error) {
            if (error)
                foundation::logMessage("the project to share could not be prepared: " + error->description());
            // As after the editor's save: render mode 1 until the share screen closes.
            project->setRenderMode(1);
            auto screen = MNTShareViewController::initWithVideoProject(project);
            screen->setTransitioningDelegate(shareTransition);
            root->presentViewController(screen, true);
        });
    }

    if (headless) {
        ui::Simulator sim(window);
        // The preview opens its media on workers; the shot waits for its first frame.
        if (editor)
            foundation::dispatch::runMainLoopUntil([&] { return editor->isPreviewReady(); }, 30);
        sim.advance(quitAfter > 0 ? quitAfter : editor ? 1.0 : 0.1);
        if (!screenshot.empty()) {
            auto status = sim.renderPNG(screenshot);
            if (!status.ok()) {
                std::fprintf(stderr, "Montaro: %s\n", status.error().message.c_str());
                return 1;
            }
        }
        finishWork();
        std::puts(editor ? "Montaro ran headless: the editor was shown without a window."
                         : "Montaro ran headless: the root screen was shown without a window.");
        return 0;
    }

    window->makeKeyAndVisible();
    app.setQuitAfter(quitAfter);
    app.setScreenshotPath(screenshot);
    auto status = app.runWindowed("Montaro");
    finishWork();
    if (!status.ok()) {
        std::fprintf(stderr, "Montaro: %s\nStart it with --headless to run without a window.\n", status.error().message.c_str());
        return 2;
    }
    return 0;
}
