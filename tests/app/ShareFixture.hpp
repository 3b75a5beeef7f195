#pragma once
// The share screen over a small project, with a stub exporter, a videos folder of its own, the
// fake launcher and a recording analytics sink.
#include <filesystem>
#include <fstream>

#include "app/MNTAnalyticsManager.hpp"
#include "app/MNTShareButton.hpp"
#include "ui/AlertController.hpp"
#include "app/MNTShareViewController.hpp"
#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/FakeLauncher.hpp"
#include "support/TestSupport.hpp"
#include "system/PhotoLibrary.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/UiFixture.hpp"

namespace sharetest {

// Keeps events in order of arrival with their parameters. Errors are flattened into one string, so
// tests look for a part of it.
struct RecordingSink : MNTAnalyticsManager::Sink {
    std::vector<std::pair<std::string, MNTAnalyticsManager::Parameters>> events;
    std::vector<std::string> errors;
    void event(const std::string& name, const MNTAnalyticsManager::Parameters& parameters) override { events.emplace_back(name, parameters); }
    void error(const std::string& name, const std::string& message) override { errors.push_back(name + ": " + message); }
    size_t count(const std::string& name) const {
        return size_t(std::count_if(events.begin(), events.end(), [&](auto& e) { return e.first == name; }));
    }
};

// Records each export; finish() writes the movie and completes, as the engine would.
struct StubExporter {
    // The callbacks are kept with the arguments so that a test can complete the export long after
    // write has returned.
    struct Call {
        std::string path;
        double seconds;
        int outputHeight;
        MNTVideoHandler::ProgressBlock progress;
        MNTVideoHandler::URLCompletion completion;
    };
    std::vector<Call> calls;
    int cancels { 0 };
    // True from a write until finish() or a cancel. It turns a finish() that was queued before a
    // cancel into a no-op, so a cancelled export never completes.
    bool pending { false };
    // When true, write queues finish() on the main queue, so write returns to the screen before
    // the completion comes. When false, the test has to call finish() itself.
    bool finishAtOnce { true };
    size_t bytes { 1000 };

    // Both closures hold a pointer to this stub, so it must stay in place for as long as the
    // screen can use the returned exporter.
    MNTShareViewController::Exporter make() {
        MNTShareViewController::Exporter e;
        e.write = [this](const std::string& path, const std::shared_ptr<MNTVideoProject>&, const foundation::Time& duration,
                         MNTVideoHandler::ProgressBlock progress, MNTVideoHandler::URLCompletion completion, int height) {
            calls.push_back({ path, duration.seconds(), height, std::move(progress), std::move(completion) });
            pending = true;
            if (finishAtOnce)
                foundation::dispatch::asyncMain([this] { finish(); });
        };
        e.cancel = [this] {
            ++cancels;
            pending = false;
        };
        return e;
    }
    // Completes the latest call only. Without a pending export it does nothing, so calls.back() is
    // never reached on an empty list.
    void finish() {
        if (!pending)
            return;
        pending = false;
        auto& call = calls.back();
        // The temporary stream closes at the end of this statement, so the file has its full size
        // on disk before the completion looks at it. The content is filler of the wanted length,
        // not a playable movie.
        std::ofstream(call.path, std::ios::binary) << std::string(bytes, 'v');
        call.completion(call.path, std::nullopt);
    }
};

class ShareTest : public uitest::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // Defaults live in a shared store, so values left by an earlier test would otherwise carry
        // over into this one.
        foundation::UserDefaults::resetStandardForTesting();
        // exportFolder() iterates the export directory without checking for it, so the folders
        // must exist. A failure here keeps the test body from running.
        ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
        library = std::make_shared<sys::PhotoLibrary>(dir.file("Pictures"), dir.file("Videos"));
        MNTShareViewController::setPhotoLibraryForTesting(library);
        MNTShareViewController::setExporterForTesting(exporter.make());
        sys::Handoff::shared().setLauncher(launcher);
        MNTAnalyticsManager::sharedManager().setSinkForTesting(sink);
    }
    // The order matters: the screen is closed and given a simulated second to finish, then
    // released, and only after that are the stubs it may still call taken away.
    void TearDown() override {
        ui::ProgressOverlay::dismiss();
        // A test may have dismissed the screen already or never opened one, so both are checked.
        if (screen && screen->presentingViewController())
            screen->dismissViewControllerAnimated(false);
        sim->advance(1);
        screen.reset();
        MNTShareViewController::setPhotoLibraryForTesting(nullptr);
        // The installed closures point into this fixture and must not outlive it.
        MNTShareViewController::setExporterForTesting(std::nullopt);
        sys::Handoff::shared().setLauncher(nullptr);
        MNTAnalyticsManager::sharedManager().setSinkForTesting(nullptr);
        HeadlessTest::TearDown();
    }

    // One clip from time zero with the given length, at 600 units per second, so 12.5 s is 7500
    // units. The clip has no movie behind it, which is enough because the stub never reads the
    // project. The frame rate of 30 is the one seen in the export names.
    std::shared_ptr<MNTVideoProject> makeProject(double seconds) {
        auto ratio = std::make_shared<MNTCanvasRatio>();
        ratio->setRatioUnitsArray({ 16, 9 });
        auto p = MNTVideoProject::initWithVideoID("share-project", ratio);
        auto clip = std::make_shared<MNTVideoClip>();
        clip->setStartTime(foundation::Time::zero());
        clip->setTrimTimeRange(foundation::TimeRange::make(foundation::Time::zero(), foundation::Time::makeWithSeconds(seconds, 600)));
        p->setVideoClips({ clip });
        p->setFps(30);
        return p;
    }
    // May be called several times in a test. Each call replaces the project and the screen, so
    // callers dismiss the previous screen first.
    void open(double seconds) {
        project = makeProject(seconds);
        screen = MNTShareViewController::initWithVideoProject(project);
        screen->setTransitioningDelegate(transition);
        root->presentViewController(screen, false);
        sim->advance(0.5);
    }
    // Presses the button with this identity, and presses nothing if there is none. The assertion
    // at the end leaves only this helper, not the calling test.
    void tap(const std::string& identity) {
        for (auto& b : screen->shareButtonsArray())
            if (b->identity() == identity)
                screen->shareButtonTapped(*b);
        // Lets the stub finish and the main queue settle, then waits for a copy to the videos
        // folder, which runs on a worker for as long as the disk takes, to come back.
        for (int i = 0; i < 20; ++i) {
            // Main queue and simulated clock take turns in small steps, because work finished on
            // one can start work on the other. Twenty rounds come to about 0.2 s on each.
            foundation::dispatch::runMainLoopUntil([] { return false; }, 0.01);
            sim->advance(0.01);
        }
        ASSERT_TRUE(foundation::dispatch::runMainLoopUntil([] { return !writingToDisk(); }, 120));
    }
    // True only while the overlay shows the copying status. A hidden overlay, a success, an error
    // or an export still in progress all count as not writing, so tap() returns during a pending
    // export.
    static bool writingToDisk() {
        return ui::ProgressOverlay::isVisible() && !ui::ProgressOverlay::isShowingError() && !ui::ProgressOverlay::isShowingSuccess() &&
               ui::ProgressOverlay::status() == MNTConstants::getLocalizedString("Writing to disk");
    }
    std::vector<std::string> savedMovies() const {
        std::vector<std::string> names;
        // Before anything is saved the folder may not exist, which gives an empty list instead of
        // an exception.
        if (std::filesystem::exists(library->savedVideosFolder()))
            for (auto& e : std::filesystem::directory_iterator(library->savedVideosFolder()))
                // A movie being copied in has a hidden name until it is complete.
                if (e.path().filename().string()[0] != '.')
                    names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted to make comparisons stable.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> exportFolder() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(MNTConstants::getApplicationExportDirectory()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Gives an empty string when nothing, or something other than an alert, is presented. A screen
    // must be open.
    std::string alertMessage() const {
        auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
        return alert ? alert->message() : std::string();
    }

    // Declared first and so destroyed last: the temporary folder outlives the library and the
    // screen that use paths inside it.
    testsupport::TempDir dir;
    std::shared_ptr<sys::PhotoLibrary> library;
    StubExporter exporter;
    std::shared_ptr<testsupport::FakeLauncher> launcher { std::make_shared<testsupport::FakeLauncher>() };
    std::shared_ptr<RecordingSink> sink { std::make_shared<RecordingSink>() };
    std::shared_ptr<MNTCustomTransitioningDelegate> transition { std::make_shared<MNTCustomTransitioningDelegate>() };
    std::shared_ptr<MNTVideoProject> project;
    std::shared_ptr<MNTShareViewController> screen;
};

}  // namespace sharetest
