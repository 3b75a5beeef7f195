// The timeline with long projects: builds the strip for one minute and one hour of 2 s clips,
// scrubs across it and draws it, and prints the time per step and the ratio of the hour to the
// minute (flat is 1: the cost follows what is on screen, not the project's length).
//
//   bench_timeline
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/MNTVideoScrubberView.hpp"
#include "foundation/Dispatch.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "ui/Application.hpp"
#include "ui/Render.hpp"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::shared_ptr<MNTVideoProject> project(int clips) {
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setName(std::string("16:9"));
    ratio->setRatioUnitsArray({ 16, 9 });
    auto p = MNTVideoProject::initWithVideoID("bench", ratio);
    MNTVideoProject::VideoClips list;
    for (int i = 0; i < clips; ++i) {
        auto c = std::make_shared<MNTVideoClip>();
        c->setTrimTimeRange(foundation::TimeRange::make(foundation::Time::make(0, 600), foundation::Time::make(1200, 600)));
        c->setStartTime(foundation::Time::make(1200LL * i, 600));
        list.push_back(c);
    }
    p->setVideoClips(list);
    return p;
}

struct Costs {
    double build, scrub, draw;
};

Costs measure(int clips) {
    auto p = project(clips);
    Costs c {};
    double t0 = now();
    auto timeline = MNTVideoScrubberView::initWithFrame(ui::Rect::make(0, 0, 390, 100), p);
    c.build = now() - t0;
    const int steps = 200;
    double length = p->duration().seconds();
    t0 = now();
    for (int i = 0; i < steps; ++i)
        timeline->setCurrentTime(foundation::Time::makeWithSeconds(length * i / steps, 600));
    c.scrub = (now() - t0) / steps;
    const int frames = 20;
    t0 = now();
    for (int i = 0; i < frames; ++i) {
        timeline->setCurrentTime(foundation::Time::makeWithSeconds(length * i / frames, 600));
        (void)ui::snapshotView(*timeline, 2);
    }
    c.draw = (now() - t0) / frames;
    timeline->invalidate();
    return c;
}

}  // namespace

int main() {
    foundation::dispatch::bindMainThread();
    ui::Application::shared().setHeadless(true);
    // The first run pays for fonts and caches.
    (void)measure(30);
    Costs minute = measure(30), hour = measure(1800);
    std::printf("%-8s %12s %14s %12s\n", "project", "build (ms)", "scrub step (us)", "frame (ms)");
    std::printf("%-8s %12.2f %14.1f %12.2f\n", "1 min", minute.build * 1e3, minute.scrub * 1e6, minute.draw * 1e3);
    std::printf("%-8s %12.2f %14.1f %12.2f\n", "1 hour", hour.build * 1e3, hour.scrub * 1e6, hour.draw * 1e3);
    std::printf("hour / minute: scrub step %.2f, frame %.2f (flat is 1)\n", hour.scrub / minute.scrub, hour.draw / minute.draw);
    return 0;
}
