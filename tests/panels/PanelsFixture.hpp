/*
 * Builds model clips and a running menu, and turns what the menu sends out into short text lines
 * that tests compare as a list. MenuTest creates a project, installs a Recorder both as the menu's
 * delegate and behind the project saver, and places the menu in the window of HeadlessTest. Since
 * saves and delegate messages land in one list, their relative order can be checked. A test acts
 * on the menu or a panel, lets slides end with settle(), and reads the recorder. The helper
 * functions share the project id "p1" and the time unit of sec().
 */
#pragma once
// A headless window with the menu bar at its bottom over a project of two 5 s clips, a delegate
// that records every message in order, and a saver that records saves in the same list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Format.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTVideoFilter.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVoiceClip.hpp"
#include "panels/MNTMainMenuView.hpp"
#include "ui/UiFixture.hpp"

namespace paneltest {

// Times count in 1/600 s, so 0.5 s is 300 units. Tests compare whole Time values, so expected and
// set values should both be made here or with timescale 600.
inline foundation::Time sec(double s) { return foundation::Time::makeWithSeconds(s, 600); }

// Lays the clips end to end: lengths 5 and 5 give starts at 0 and 5 and a project of 10 s. An
// empty list gives a project without clips, on which front() and back() in the tests would be
// undefined.
inline std::shared_ptr<MNTVideoProject> projectOf(std::vector<double> lengths) {
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setName("16:9");
    ratio->setRatioUnitsArray({ 16, 9 });
    auto project = MNTVideoProject::initWithVideoID("p1", ratio);
    MNTVideoProject::VideoClips clips;
    double start = 0;
    for (double len : lengths) {
        auto clip = std::make_shared<MNTVideoClip>();
        clip->setProjectID("p1");
        clip->setTrimTimeRange(foundation::TimeRange::make(sec(0), sec(len)));
        clip->setStartTime(sec(start));
        start += len;
        clips.push_back(clip);
    }
    project->setVideoClips(clips);
    return project;
}

inline std::shared_ptr<MNTTextClip> textClip(double seconds, const std::string& id = "text") {
    auto clip = std::make_shared<MNTTextClip>();
    clip->setClipID(id);
    clip->setDuration(sec(seconds));
    return clip;
}

// T needs a constructor taking two strings and the four setters used below. The trim range of one
// second from 0 gives the clip a definite length, and the volume starts at full.
template <class T>
std::shared_ptr<T> assetClip(const std::string& id, const std::string& name = "Bell") {
    auto clip = std::make_shared<T>("", "p1");
    clip->setClipID(id);
    clip->setName(name);
    clip->setVolume(1);
    clip->setTrimTimeRange(foundation::TimeRange::make(sec(0), sec(1)));
    return clip;
}

// Each message becomes one line: a word for the message, then its arguments in a fixed order. A
// null clip or item is written as "none" instead of being dereferenced, and %g drops trailing
// zeros, so 0.50 reads "0.5" and 1.0 reads "1".
class Recorder : public MNTMainMenuViewDelegate {
public:
    std::vector<std::string> events;
    void add(std::string e) { events.push_back(std::move(e)); }
    static std::string id(const std::shared_ptr<MNTClip>& clip) { return clip ? clip->clipID() : "none"; }
    template <class T>
    static std::string name(const std::shared_ptr<T>& item) {
        return item ? item->name() : "none";
    }
    static std::string num(double v) { return foundation::format("%g", v); }

    void mainMenuViewTappedAddTextButton(MNTMainMenuView&) override { add("addText"); }
    void mainMenuViewTappedAddVideoEffectButton(MNTMainMenuView&) override { add("addVideoEffect"); }
    void mainMenuViewTappedAddSoundFXButton(MNTMainMenuView&) override { add("addSoundFX"); }
    void mainMenuViewTappedAddMusicButton(MNTMainMenuView&) override { add("addMusic"); }
    void mainMenuViewAddImageButtonTapped(MNTMainMenuView&) override { add("addImage"); }
    void mainMenuViewAddVoiceButtonTapped(MNTMainMenuView&) override { add("addVoice"); }
    void mainMenuViewVideoClipTappedOptionAtIndex(MNTMainMenuView&, const std::shared_ptr<MNTVideoClip>& clip, int32_t index) override {
        add("option " + id(clip) + " " + std::to_string(index));
    }
    void mainMenuViewSelectedOverlayStrength(MNTMainMenuView&, const std::shared_ptr<MNTOverlay>& overlay, double strength) override {
        add("overlay " + name(overlay) + " " + num(strength));
    }
    void mainMenuViewSelectedFilterStrength(MNTMainMenuView&, const std::shared_ptr<MNTVideoFilter>& filter, double strength) override {
        add("filter " + name(filter) + " " + num(strength));
    }
    void mainMenuViewAppliedSettingsToClip(MNTMainMenuView&, const std::shared_ptr<MNTClip>& clip) override { add("applied " + id(clip)); }
    void mainMenuViewUpdatedClip(MNTMainMenuView&, const std::shared_ptr<MNTClip>& clip) override { add("updated " + id(clip)); }
    void mainMenuViewChangedOpacityOfClip(MNTMainMenuView&, double opacity, const std::shared_ptr<MNTClip>& clip) override {
        add("opacity " + num(opacity) + " " + id(clip));
    }
    void mainMenuViewToggledShadowOfClip(MNTMainMenuView&, bool shadow, const std::shared_ptr<MNTClip>& clip) override {
        add(std::string("shadow ") + (shadow ? "on " : "off ") + id(clip));
    }
    void mainMenuViewRemovedClip(MNTMainMenuView&, const std::shared_ptr<MNTClip>& clip) override { add("removed " + id(clip)); }
    void mainMenuViewOverlayDownloadStarted(MNTMainMenuView&) override { add("download"); }
    void mainMenuViewChangedTransitionDuration(MNTMainMenuView&, double seconds) override { add("transitionDuration " + num(seconds)); }
    void mainMenuViewSelectedTransitionDuration(MNTMainMenuView&, const std::shared_ptr<MNTTransition>& t, double seconds) override {
        add("transition " + name(t) + " " + num(seconds));
    }
    void mainMenuViewTransitionSelectionViewClosed(MNTMainMenuView&) override { add("transitionClosed"); }
};

class MenuTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        project = projectOf({ 5, 5 });
        recorder = std::make_shared<Recorder>();
        // The saver is set for the class, not for one menu, and goes in before the menu exists so
        // that no save can miss it. The lambda holds its own reference to the recorder.
        MNTMainMenuView::setProjectSaverForTesting([r = recorder](const std::shared_ptr<MNTVideoProject>&) { r->add("save"); });
        menu = MNTMainMenuView::initWithVideoProject(project);
        menu->setDelegate(recorder);
        menu->setFrame(ui::Rect::make(0, 844 - 70, 390, 70));
        rootView().addSubview(menu);
        sim->advance(0.6);
    }
    // Clears the class-wide saver so that a later test does not write into this test's recorder,
    // and drops the fixture's reference to the menu before the base class takes down the window.
    void TearDown() override {
        MNTMainMenuView::setProjectSaverForTesting({});
        menu.reset();
        HeadlessTest::TearDown();
    }
    // Lets every running slide end.
    void settle() { sim->advance(0.6); }
    // Returns the events so far and empties the list, so the next call reports only what came in
    // between.
    std::vector<std::string> takeEvents() {
        auto e = recorder->events;
        recorder->events.clear();
        return e;
    }

    std::shared_ptr<MNTVideoProject> project;
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<MNTMainMenuView> menu;
};

}  // namespace paneltest
