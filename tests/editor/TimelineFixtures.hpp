/*
 * Builds small in-memory projects and watches what a timeline view tells its delegate. A test
 * shapes a project with the clip builders, hands it to a scrubber view and sets a shared Recorder
 * as delegate. The view's callbacks then land in one list in the order they arrive, and tests
 * filter that list by message name. Builders take plain seconds and turn them into project times
 * through one helper, so the expected positions in the tests can be worked out by hand.
 */
#pragma once
// Projects for the timeline and clip-strip tests: main-track clips of given lengths laid end to
// end, overlaid clips at given times, and a delegate that records every timeline message.
#include <memory>
#include <string>
#include <vector>

#include "editor/MNTVideoScrubberView.hpp"
#include "foundation/Time.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"

namespace timelinetest {

// The timescale of 600 puts the lengths used in the tests on whole ticks: 0.01 s is 6, 9.9 s is
// 5940.
inline foundation::Time sec(double s) { return foundation::Time::makeWithSeconds(s, 600); }

// The length is that of the trimmed media, not of the time on the track: 3 s with factor 2 plays
// for 6 s.
inline std::shared_ptr<MNTVideoClip> videoClip(double seconds, double start = 0, double trimStart = 0, double factor = 1) {
    auto clip = std::make_shared<MNTVideoClip>();
    clip->setProjectID("p1");
    clip->setTrimTimeRange(foundation::TimeRange::make(sec(trimStart), sec(seconds)));
    clip->setVideoTimeScaleFactor(factor);
    clip->setStartTime(sec(start));
    return clip;
}

// A project whose main track holds clips of these lengths, one after the other.
inline std::shared_ptr<MNTVideoProject> projectWithClips(const std::vector<double>& lengths) {
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setName("16:9");
    ratio->setRatioUnitsArray({ 16, 9 });
    auto project = MNTVideoProject::initWithVideoID("p1", ratio);
    MNTVideoProject::VideoClips clips;
    // Starts add up the plain lengths, which holds because the factor stays 1 here: { 4, 6 } gives
    // starts 0 and 4. An empty list gives a project with an empty track.
    double start = 0;
    for (double l : lengths) {
        clips.push_back(videoClip(l, start));
        start += l;
    }
    project->setVideoClips(clips);
    project->rebuildVideoAndTransitionClipsArray();
    return project;
}

template <class T>
std::shared_ptr<T> overlaid(double start, double duration) {
    auto clip = std::make_shared<T>();
    clip->setStartTime(sec(start));
    // Asset clips get their length from a trim range, others from a duration. The branch not taken
    // is discarded for T, so a clip type needs just the setter of its own branch.
    if constexpr (std::is_base_of_v<MNTAssetClip, T>)
        clip->setTrimTimeRange(foundation::TimeRange::make(sec(0), sec(duration)));
    else
        clip->setDuration(sec(duration));
    return clip;
}

inline std::shared_ptr<MNTTransitionClip> transition(double start, double duration, bool needsTwo = true, const std::string& name = "Dissolve") {
    auto item = std::make_shared<MNTTransition>();
    item->setName(name);
    item->setNeedsToBeBetweenTwoVideoClips(needsTwo);
    auto clip = std::make_shared<MNTTransitionClip>();
    clip->setTransition(item);
    clip->setDuration(sec(duration));
    clip->setStartTime(sec(start));
    return clip;
}

// Messages without a clip or a time keep a null clip and 0 seconds, so a 0 alone does not show
// that a time was reported.
struct Message {
    std::string name;
    std::shared_ptr<MNTClip> clip;
    double seconds { 0 };
};

class Recorder : public MNTVideoScrubberViewDelegate {
public:
    std::vector<Message> messages;
    // Returns copies, oldest first, so back() is the latest and a result outlives a later clear of
    // the list.
    std::vector<Message> named(const std::string& name) const {
        std::vector<Message> out;
        for (auto& m : messages)
            if (m.name == name)
                out.push_back(m);
        return out;
    }
    void videoScrubberViewScrubbedToTime(MNTVideoScrubberView&, const foundation::Time& t) override { add("scrubbed", nullptr, t); }
    void videoScrubberViewBeganDragging(MNTVideoScrubberView&) override { add("beganDragging"); }
    void videoScrubberViewEndedDragging(MNTVideoScrubberView&) override { add("endedDragging"); }
    void videoScrubberViewEndedDecelerating(MNTVideoScrubberView&) override { add("endedDecelerating"); }
    void videoScrubberViewTappedIconOfClip(MNTVideoScrubberView&, const std::shared_ptr<MNTClip>& c) override { add("tapped", c); }
    void videoScrubberViewIconWithClipDragBeganAtTime(MNTVideoScrubberView&, const std::shared_ptr<MNTClip>& c, const foundation::Time& t) override {
        add("dragBegan", c, t);
    }
    void videoScrubberViewIconWithClipDraggedToTime(MNTVideoScrubberView&, const std::shared_ptr<MNTClip>& c, const foundation::Time& t) override {
        add("dragged", c, t);
    }
    void videoScrubberViewIconWithClipDragEndedAtTime(MNTVideoScrubberView&, const std::shared_ptr<MNTClip>& c, const foundation::Time& t) override {
        add("dragEnded", c, t);
    }
    void videoScrubberViewSelectedVideoClip(MNTVideoScrubberView&, const std::shared_ptr<MNTAssetClip>& c) override { add("selectedVideo", c); }

private:
    void add(const std::string& name, std::shared_ptr<MNTClip> clip = nullptr, const foundation::Time& t = foundation::Time::zero()) {
        messages.push_back({ name, std::move(clip), t.seconds() });
    }
};

}  // namespace timelinetest
