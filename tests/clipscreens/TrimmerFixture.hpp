#pragma once
// Generated movies for the trim screens, a trimmer in a headless window and a delegate that
// writes down every message.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "av/Asset.hpp"
#include "clipscreens/MNTVideoTrimmer.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "support/TestSupport.hpp"
#include "ui/UiFixture.hpp"

namespace trimtest {

inline foundation::Time sec(double s) { return foundation::Time::makeWithSeconds(s, 600); }
inline std::string t600(const foundation::Time& t) { return std::to_string(t.convertScale(600, foundation::RoundingMethod::TowardZero).value); }

// One movie per length for the whole test program (small pictures at 10 frames a second).
inline std::string movieOfSeconds(double seconds, bool audio = false) {
    static testsupport::TempDir dir("montaro-trim-");
    static std::map<std::string, std::string> made;
    std::string key = foundation::format("%g-%d", seconds, audio ? 1 : 0);
    if (auto it = made.find(key); it != made.end())
        return it->second;
    testsupport::MovieOptions o;
    o.fps = 10;
    o.seconds = seconds;
    o.audio = audio;
    std::string path = dir.file("movie-" + key + ".mov");
    if (!testsupport::makeMovie(path, o))
        return "";
    made[key] = path;
    return path;
}

class TrimmerRecorder : public MNTVideoTrimmerDelegate {
public:
    std::vector<std::string> events;
    int loaded { 0 };
    void videoTrimmerUpdatedTrimStartTime(MNTVideoTrimmer&, const foundation::Time& t) override { events.push_back("start " + t600(t)); }
    void videoTrimmerUpdatedTrimEndTime(MNTVideoTrimmer&, const foundation::Time& t) override { events.push_back("end " + t600(t)); }
    void videoTrimmerLoadedAsset(MNTVideoTrimmer&) override { ++loaded; }
    void videoTrimmerUpdatedCutStartTimeCutEndTime(MNTVideoTrimmer&, const foundation::Time& s, const foundation::Time& e) override {
        events.push_back("cut " + t600(s) + " " + t600(e));
    }
    void videoTrimmerUpdatedSplitTimeSelectedFirstPart(MNTVideoTrimmer&, const foundation::Time& t, bool first) override {
        events.push_back("split " + t600(t) + (first ? " first" : " second"));
    }
};

class TrimmerTest : public HeadlessTest {
protected:
    static constexpr double kLeft = 50, kTop = 600;

    // A trimmer of 275 x 60 on a movie of the length, built and in trim mode.
    std::shared_ptr<MNTVideoTrimmer> makeTrimmer(double seconds, double width = 275) {
        auto path = movieOfSeconds(seconds);
        EXPECT_FALSE(path.empty());
        auto trimmer = MNTVideoTrimmer::initWithFrame(ui::Rect::make(kLeft, kTop, width, 60), av::URLAsset::make(path), {});
        recorder = std::make_shared<TrimmerRecorder>();
        trimmer->setDelegate(recorder);
        rootView().addSubview(trimmer);
        EXPECT_TRUE(foundation::dispatch::runMainLoopUntil([&] { return trimmer->isLoaded(); }, 20));
        sim->advance(0.2);
        return trimmer;
    }
    // Lets the thumbnails that are on their way arrive.
    void settleThumbnails(double seconds = 1.5) {
        foundation::dispatch::runMainLoopUntil([] { return false; }, seconds);
        sim->advance(0);
    }
    // A finger on a knob's centre; the long press begins at the next frame.
    void down(ui::View* knob) {
        at = sim->centerOf(knob);
        window->touchDown(0, at, ui::now());
        sim->advance(1.0 / 60);
    }
    // Moves the finger (put down on a knob's centre) so that the knob's centre goes to x in the
    // strip, while the strip is not stretched.
    void moveTo(double x) {
        at.x = kLeft + x;
        window->touchMove(0, at, ui::now());
        sim->advance(1.0 / 60);
    }
    void up() {
        window->touchUp(0, at, ui::now());
        sim->advance(1.0 / 60);
    }

    std::shared_ptr<TrimmerRecorder> recorder;
    ui::Point at;
};

}  // namespace trimtest
