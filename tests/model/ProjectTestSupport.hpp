#pragma once
// Helpers for the project tests: clips of a given length, a stand-in composition engine that
// records builds, and a square or landscape canvas.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "foundation/Dispatch.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"

namespace projecttest {

inline foundation::Time sec(double s) { return foundation::Time::makeWithSeconds(s, 600); }

inline std::shared_ptr<MNTCanvasRatio> ratio(double w, double h, const std::string& name = "16:9") {
    auto r = std::make_shared<MNTCanvasRatio>();
    r->setName(name);
    r->setRatioUnitsArray({ w, h });
    return r;
}

inline std::shared_ptr<MNTVideoClip> videoClip(double seconds, const std::string& projectID = "p1", double start = 0) {
    auto clip = std::make_shared<MNTVideoClip>();
    clip->setProjectID(projectID);
    clip->setTrimTimeRange(foundation::TimeRange::make(sec(0), sec(seconds)));
    clip->setStartTime(sec(start));
    return clip;
}

inline std::shared_ptr<MNTTransitionClip> transition(double seconds, bool needsTwo = true) {
    auto item = std::make_shared<MNTTransition>();
    item->setNeedsToBeBetweenTwoVideoClips(needsTwo);
    auto clip = std::make_shared<MNTTransitionClip>();
    clip->setTransition(item);
    clip->setDuration(sec(seconds));
    return clip;
}

// Counts builds and does what the real builder does first: clean up and re-time the main track.
struct RecordingEngine {
    std::shared_ptr<std::atomic<int>> builds = std::make_shared<std::atomic<int>>(0);
    RecordingEngine() {
        auto counter = builds;
        MNTProjectEngine engine;
        engine.createClipsComposition = [counter](const std::shared_ptr<MNTVideoProject>& project, MNTErrorCompletion completion) {
            ++*counter;
            if (!project->hasVideoAndTransitionClips())
                project->rebuildVideoAndTransitionClipsArray();
            project->cleanUpVideoAndTransitionClipsArrays();
            project->rearrangeVideoAndTransitionArrays();
            project->rebuildVideoAndTransitionClipsArray();
            foundation::dispatch::asyncMain([completion] { completion(std::nullopt); });
        };
        engine.removeOverlayClips = [](const std::shared_ptr<MNTVideoProject>& project) { project->setOverlayClip(nullptr); };
        MNTVideoProject::setEngine(engine);
    }
    ~RecordingEngine() {
        // Saves started by the operations finish before the next test changes the data folder.
        EXPECT_TRUE(MNTVideoProjectHandler::waitUntilSavesFinish(10));
        MNTVideoProject::setEngine({});
    }
    int count() const { return builds->load(); }
};

}  // namespace projecttest
