// The Montaro program: sets up the main thread, runs the app delegate's launch and shows its first
// screen in a window: the onboarding pager on the very first run, the project gallery afterwards.
//
//   montaro                 the pager (first run) or the gallery
//   montaro --headless      runs the same app without a window for a moment and exits
//   --new-project RATIO     opens the editor on a new project of that ratio ("16:9", "1:1" or
//                           "9:16") from the gallery; leaving the editor comes back to it
//   --project ID            opens the editor on the stored project with that identifier
//   --add FILE              appends a copy of the movie to the project's main track (repeatable;
//                           alone: to the newest project, or a new 16:9 one when there is none)
//   --screenshot FILE.png   writes what the window shows to a PNG before quitting
//   --quit-after SECONDS    quits by itself after that long
//   --share PROJECT_ID      opens the stored project on the export and share screen over the gallery
//   FILE...                 pictures (.png, .jpg, .jpeg) and movies (.mp4, .mov), as another app
//                           hands them over: each opens as a new project in the editor (after
//                           "--" a name may start with "-"). Files dropped on the window do the
//                           same. When Montaro already runs on this data folder, the files go to
//                           it and this start ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/MNTEditorLaunch.hpp"
#include "app/MNTAppDelegate.hpp"
#include "app/MNTHandOffImport.hpp"
#include "app/MNTProjectsViewController.hpp"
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
#include "system/SingleInstance.hpp"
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
              "               [--screenshot FILE.png] [--quit-after SECONDS] [--share PROJECT_ID] [--version]\n"
              "               [--] [FILE.mp4|FILE.mov|FILE.png|FILE.jpg]...");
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
    std::vector<std::string> handedFiles;
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        if (onlyFiles || argv[i][0] != '-') {
            handedFiles.push_back(argv[i]);
        } else if (!std::strcmp(argv[i], "--")) {
            onlyFiles = true;
        } else if (!std::strcmp(argv[i], "--version")) {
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
    if (launch.newProjectRatio && launch.projectID) {
        std::fprintf(stderr, "Montaro: --new-project and --project cannot be given together\n");
        return 64;
    }
    const bool opensEditor = launch.newProjectRatio || launch.projectID || !launch.addFiles.empty();
    if (opensEditor && !shareProjectID.empty()) {
        std::fprintf(stderr, "Montaro: --share cannot be given with --new-project, --project or --add\n");
        return 64;
    }
    if ((opensEditor || !shareProjectID.empty()) && !handedFiles.empty()) {
        std::fprintf(stderr, "Montaro: files to open cannot be given with --new-project, --project, --add or --share\n");
        return 64;
    }
    std::vector<std::string> refusedFiles;
    auto acceptedFiles = sys::instance::acceptedPaths(sys::instance::absolutePaths(handedFiles), &refusedFiles);
    for (const auto& path : refusedFiles)
        std::fprintf(stderr, "Montaro: not an existing file: %s\n", path.c_str());
    ui::Screen::loadFromSettings();
    auto& app = ui::Application::shared();
    // Headless, the screens run on the simulated clock from the start: one begun on the machine's
    // clock before the switch, which starts at the whole second before it, would move late.
    if (headless)
        app.setHeadless(true);

    auto delegate = MNTAppDelegate::make();
    // One instance a data folder, since two would write its projects at once: a later start hands
    // its files to the running one and ends.
    if (auto folder = sys::instance::socketFolder(foundation::paths::dataFolder()); !folder.ok()) {
        foundation::logMessage(folder.error().message);
    } else if (auto listening = delegate->listenForOtherInstances(*folder); !listening.ok()) {
        if (listening.error().code != sys::instance::kAnotherInstanceRuns) {
            foundation::logMessage(listening.error().message);
        } else if (opensEditor || !shareProjectID.empty()) {
            std::fprintf(stderr, "Montaro already runs on this data folder; close it before opening a project from the command line\n");
            return 1;
        } else if (!sys::instance::sendToRunningInstance(*folder, acceptedFiles)) {
            std::fprintf(stderr, "Montaro: the running instance did not answer\n");
            return 1;
        } else {
            std::printf("Montaro already runs: %zu file(s) handed to it.\n", acceptedFiles.size());
            return refusedFiles.empty() ? 0 : 1;
        }
    }
    // Copies handed to other apps by an earlier run are no longer read.
    MNTShareViewController::emptyShareFolder();
    // Other apps' addresses go to the desktop's handlers; the app's settings page has none.
    app.openURLHandler = [](const std::string& url) {
        if (url == ui::Application::kOpenSettingsURL)
            foundation::logFormat("open %s", url.c_str());
        else
            sys::Handoff::shared().openURL(url);
    };

    // Ends the app in order whichever way it ends: clients joined, saves and defaults written.
    auto terminate = [&delegate] {
        delegate->applicationWillTerminate();
        finishWork();
    };
    delegate->didFinishLaunchingWithOptions();
    auto window = delegate->window();
    auto gallery = delegate->projectsViewController();
    if (opensEditor) {
        auto opened = MNTEditorLaunch::openProject(launch, ui::Screen::main().size);
        if (!opened) {
            std::fprintf(stderr, "Montaro: %s\n", opened.error().message.c_str());
            terminate();
            return 1;
        }
        // The project opens from the gallery, and leaving the editor comes back to it.
        window->setRootViewController(gallery);
        auto project = opened->project;
        std::string addErrors;
        for (auto& line : opened->addErrors) {
            std::fprintf(stderr, "Montaro: cannot add %s\n", line.c_str());
            addErrors += (addErrors.empty() ? "" : "\n") + line;
        }
        gallery->whenShown([gallery, project, addErrors] {
            gallery->openEditorWithProject(project);
            if (!addErrors.empty())
                ui::ProgressOverlay::showError(addErrors);
        });
    } else if (!shareProjectID.empty()) {
        if (!MNTVideoProjectHandler::openVideoProject(shareProjectID).ok()) {
            std::fprintf(stderr, "Montaro: the project %s cannot be opened\n", shareProjectID.c_str());
            terminate();
            return 1;
        }
        window->setRootViewController(gallery);
        gallery->whenShown([gallery, shareProjectID] { gallery->shareProject(shareProjectID); });
    }
    // Each file as another app hands it over (while the pager shows, they wait for the gallery).
    for (const auto& path : acceptedFiles)
        if (!delegate->applicationOpenURL(MNTHandOffImport::fileURLForPath(path)))
            std::fprintf(stderr, "Montaro: %s is no picture or movie\n", path.c_str());
    // The window's close button (and SIGINT or SIGTERM, which SDL turns into a close) first
    // leaves an open editor through its back button, which saves; the app then ends.
    ui::setCloseRequestHandler([gallery, &app] { return gallery->leaveEditor([&app] { app.quit(); }); });
    app.becomeActiveAtLaunch();

    if (headless) {
        ui::Simulator sim(window);
        sim.advance(0.1);
        // The preview opens its media on workers; the shot waits for its first frame.
        if (opensEditor)
            foundation::dispatch::runMainLoopUntil([&] {
                sim.advance(0.02);
                return gallery->editor() && gallery->editor()->isPreviewReady();
            }, 30);
        // Hand-offs wait for the gallery, which the pager of a first run keeps away.
        else if (delegate->hasPendingHandOffs() && window->rootViewController() == std::static_pointer_cast<ui::ViewController>(gallery))
            foundation::dispatch::runMainLoopUntil([&] {
                sim.advance(0.02);
                if (delegate->hasPendingHandOffs())
                    return false;
                return ui::ProgressOverlay::isShowingError() || (gallery->editor() && gallery->editor()->isPreviewReady());
            }, 60);
        sim.advance(quitAfter > 0 ? quitAfter : opensEditor || !acceptedFiles.empty() ? 1.0 : 0.5);
        if (!screenshot.empty()) {
            auto status = sim.renderPNG(screenshot);
            if (!status.ok()) {
                std::fprintf(stderr, "Montaro: %s\n", status.error().message.c_str());
                terminate();
                return 1;
            }
        }
        const char* shown = gallery->editor() ? "the editor"
                            : window->rootViewController() == std::static_pointer_cast<ui::ViewController>(gallery) ? "the project gallery"
                                                                                                                   : "the onboarding pager";
        terminate();
        std::printf("Montaro ran headless: %s was shown without a window.\n", shown);
        return 0;
    }

    window->makeKeyAndVisible();
    app.setQuitAfter(quitAfter);
    app.setScreenshotPath(screenshot);
    auto status = app.runWindowed("Montaro");
    terminate();
    if (!status.ok()) {
        std::fprintf(stderr, "Montaro: %s\nStart it with --headless to run without a window.\n", status.error().message.c_str());
        return 2;
    }
    return 0;
}
