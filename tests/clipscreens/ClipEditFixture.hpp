#pragma once
// A headless window, a project in the data folder with generated clips, and the clip edit screen
// presented over the root screen with a delegate that records its one message.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clipscreens/MNTVideoClipEditViewController.hpp"
#include "engine/MNTEngine.hpp"
#include "engine/PreparedClips.hpp"
#include "foundation/Dispatch.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "ui/AlertController.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/UiFixture.hpp"

namespace clipedittest {

inline foundation::Time sec(double s) { return foundation::Time::makeWithSeconds(s, 600); }

struct Result {
    int calls { 0 };
    std::shared_ptr<MNTVideoClip> clip;
    std::vector<foundation::TimeRange> removal, shift;
};

class Recorder : public MNTVideoClipEditViewControllerDelegate {
public:
    Result result;
    void videoClipEditViewControllerAcceptedWithVideoClipTimeRangesForClipRemovalTimeRangesForShiftForward(
        MNTVideoClipEditViewController&, const std::shared_ptr<MNTVideoClip>& clip, const std::vector<foundation::TimeRange>& removal,
        const std::vector<foundation::TimeRange>& shift) override {
        result.calls++;
        result.clip = clip;
        result.removal = removal;
        result.shift = shift;
    }
};

struct ClipEditTest : uitest::HeadlessTest {
    std::shared_ptr<MNTVideoProject> project;
    std::shared_ptr<MNTVideoClipEditViewController> screen;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    void SetUp() override {
        HeadlessTest::SetUp();
        MNTInstallEngine();
        ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
        window->setSafeAreaInsets({ 47, 0, 34, 0 });
    }
    void TearDown() override {
        ui::ProgressOverlay::dismiss();
        screen.reset();
        HeadlessTest::TearDown();
        MNTVideoProjectHandler::waitUntilSavesFinish(30);
        MNTVideoProjectHandler::sharedManager().setVideoProject(nullptr);
        MNTVideoProjectHandler::sharedManager().setVideoClip(nullptr);
    }

    // A project whose canvas is w x h points.
    void makeProject(double w, double h) {
        auto ratio = std::make_shared<MNTCanvasRatio>();
        ratio->setName(w == h ? "1:1" : "16:9");
        ratio->setRatioUnitsArray({ w, h });
        project = MNTVideoProjectHandler::createVideoProjectWithRatio(ratio, { w, h });
        ASSERT_TRUE(project);
        project->setVideoPlayerSize({ w, h });
        project->setRenderMode(0);
    }
    // A prepared movie clip placed at `start` covering the canvas, appended to the project.
    std::shared_ptr<MNTVideoClip> addMovie(double seconds, double start, const std::string& color = "", bool audio = true) {
        testsupport::MovieOptions options;
        options.seconds = seconds;
        options.color = color;
        options.audio = audio;
        auto clip = preparedclips::preparedClip<MNTVideoClip>(project, preparedclips::movieWith(options));
        clip->setStartTime(sec(start));
        const auto V = project->videoPlayerSize();
        clip->setCrop({ 0, 0 }, V);
        clip->setVolume(1);
        auto clips = project->videoClips();
        clips.push_back(clip);
        project->setVideoClips(clips);
        return clip;
    }
    // A clip made from a still: a short movie shown for `seconds`.
    std::shared_ptr<MNTVideoClip> addStill(double seconds, double start) {
        auto clip = addMovie(1, start, "blue", false);
        clip->setIsCreatedFromImage(true);
        clip->setTrimTimeRange(foundation::TimeRange::make(foundation::Time::zero(), sec(seconds)));
        return clip;
    }
    void open(const std::shared_ptr<MNTVideoClip>& clip) {
        screen = MNTVideoClipEditViewController::initWithVideoProject(project, clip);
        ASSERT_TRUE(screen);
        screen->setDelegate(recorder);
        root->presentViewController(screen, false);
        sim->advance(0.1);
    }
    bool playerReady() {
        return foundation::dispatch::runMainLoopUntil(
            [&] { return screen->videoPlayerView()->hasTimeObserver() && screen->videoPlayerView()->playerLayer()->frameImage(); }, 20);
    }
    // Moves a slider as a user would: a value change, then the release.
    void slide(ui::Slider* slider, double value) {
        slider->setValue(value);
        slider->sendActionsForControlEvents(ui::ControlEventValueChanged);
        slider->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    }
    void tapMenu(int tag) {
        for (auto* b : screen->menuButtons())
            if (b->tag() == tag)
                ASSERT_TRUE(sim->tapView(b)) << tag;
    }
    // The alert the screen shows, if any.
    std::shared_ptr<ui::AlertController> alert() { return std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController()); }
    // Taps the alert's button, then lets the alert (and a screen it closes) go.
    void answer(const std::string& title) {
        auto a = alert();
        ASSERT_TRUE(a);
        for (auto& action : a->actions())
            if (action->title == title) {
                a->triggerAction(*action);
                sim->advance(1);
                return;
            }
        ADD_FAILURE() << "no button " << title;
    }
};

}  // namespace clipedittest
