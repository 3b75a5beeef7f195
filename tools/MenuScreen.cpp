/*
 * Sets up the main menu bar with a grid of buttons that drive it. A tap passes the button's clip
 * to the bar, the bar reports to a logging delegate, and for a few messages that delegate sends
 * the bar on to another menu. The overlay catalogue is replaced by a scripted one before the bar
 * is made, and the bar's content is loaded last, once it is in the view tree. The caller must hold
 * the returned object, which owns the project, the delegate, the bar and the clips.
 */
#include "MenuScreen.hpp"

#include <cstdio>
#include <utility>

#include "model/MNTCanvasRatio.hpp"
#include "model/MNTContentManager.hpp"
#include "foundation/Dispatch.hpp"
#include "av/Asset.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVoiceClip.hpp"
#include "panels/MNTMainMenuView.hpp"
#include "panels/MNTOverlaysView.hpp"
#include "system/Reachability.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"

using namespace ui;

namespace {

foundation::Time sec(double s) { return foundation::Time::makeWithSeconds(s, 600); }

// Replies go to the menu reference that comes with each message, so the delegate needs no pointer
// to the bar and forms no ownership cycle with it.
class LoggingDelegate : public MNTMainMenuViewDelegate {
public:
    // The clip whose menu opens on option 6. It has to be set before that option is tapped, or the
    // bar is handed a null clip; buildMenuScreen does so right after making the delegate.
    std::shared_ptr<MNTTransitionClip> nextTransition;
    static void log(const std::string& text) { std::fprintf(stderr, "menu: %s\n", text.c_str()); }
    void mainMenuViewTappedAddTextButton(MNTMainMenuView&) override { log("add text"); }
    void mainMenuViewTappedAddVideoEffectButton(MNTMainMenuView&) override { log("add video effect"); }
    void mainMenuViewTappedAddSoundFXButton(MNTMainMenuView&) override { log("add sound effect"); }
    void mainMenuViewTappedAddMusicButton(MNTMainMenuView&) override { log("add music"); }
    void mainMenuViewAddImageButtonTapped(MNTMainMenuView&) override { log("add image"); }
    void mainMenuViewAddVoiceButtonTapped(MNTMainMenuView&) override { log("add voice"); }
    void mainMenuViewVideoClipTappedOptionAtIndex(MNTMainMenuView& menu, const std::shared_ptr<MNTVideoClip>&, int32_t index) override {
        log("option " + std::to_string(index));
        // Two options move the bar: 6 opens the menu of nextTransition and 4 goes back to the main
        // menu. Other indexes leave the bar as it is and just show up in the log.
        if (index == 6)
            menu.showMenuForClip(nextTransition);
        else if (index == 4)
            menu.showMainMenu();
    }
    void mainMenuViewSelectedOverlayStrength(MNTMainMenuView&, const std::shared_ptr<MNTOverlay>&, double) override { log("overlay"); }
    void mainMenuViewSelectedFilterStrength(MNTMainMenuView&, const std::shared_ptr<MNTVideoFilter>&, double) override { log("filter"); }
    void mainMenuViewAppliedSettingsToClip(MNTMainMenuView& menu, const std::shared_ptr<MNTClip>&) override {
        log("applied");
        menu.showMainMenu();
    }
    void mainMenuViewUpdatedClip(MNTMainMenuView&, const std::shared_ptr<MNTClip>&) override { log("updated"); }
    void mainMenuViewChangedOpacityOfClip(MNTMainMenuView&, double, const std::shared_ptr<MNTClip>&) override { log("opacity"); }
    void mainMenuViewToggledShadowOfClip(MNTMainMenuView&, bool, const std::shared_ptr<MNTClip>&) override { log("shadow"); }
    void mainMenuViewRemovedClip(MNTMainMenuView&, const std::shared_ptr<MNTClip>&) override { log("removed"); }
    void mainMenuViewOverlayDownloadStarted(MNTMainMenuView&) override { log("download"); }
    // std::to_string prints six decimals, so 1.25 is logged as "transition duration 1.250000";
    // scripts that match the log must expect that form.
    void mainMenuViewChangedTransitionDuration(MNTMainMenuView&, double seconds) override { log("transition duration " + std::to_string(seconds)); }
    // The transition may be null here, which is logged as "none" instead of reading a name from
    // it.
    void mainMenuViewSelectedTransitionDuration(MNTMainMenuView&, const std::shared_ptr<MNTTransition>& t, double) override {
        log("transition " + (t ? t->name() : std::string("none")));
    }
    void mainMenuViewTransitionSelectionViewClosed(MNTMainMenuView&) override { log("transitions closed"); }
};

// Two installed overlays and one to download, whose download moves in steps of 0.1 s until a
// touch on the progress overlay cancels it.
void installOverlayCatalogue() {
    auto make = [](const char* name, bool installed) {
        auto o = std::make_shared<MNTOverlay>();
        o->setName(name);
        o->setIsDownloaded(installed);
        return o;
    };
    MNTOverlayList list { make("Dust", true), make("Film Grain", true), make("Light Rays", false) };
    // The completion of the download under way, shared by the start and cancel callbacks below.
    // Empty means that nothing is running: starting a download fills it and cancelling empties it.
    auto running = std::make_shared<MNTDownloadCompletion>();
    // The three callbacks list the overlays, start a download and cancel it, in that order. The
    // listing answers within the call itself, so its caller must be ready for a completion that
    // runs at once.
    MNTOverlaysView::setCatalogue({
        [list](MNTOverlaysCompletion done) { done(list, std::nullopt); },
        [running](const std::shared_ptr<MNTOverlay>&, MNTDownloadProgress progress, MNTDownloadCompletion done) {
            *running = std::move(done);
            // Steps 1 to 9 report 10 to 90 after 0.1 to 0.9 s. The value stops short of 100 and
            // success is not reported, so the progress overlay stays up until it is cancelled.
            for (int step = 1; step < 10; ++step)
                foundation::dispatch::after(0.1 * step, foundation::dispatch::mainQueue(), [progress, running, step] {
                    // The timers are all queued at the start and are not withdrawn by a cancel.
                    // Those still due find the slot empty and report nothing.
                    if (*running)
                        progress(step * 10);
                });
        },
        [running] {
            // The slot is emptied before the completion runs, so a second cancel does nothing, and
            // a completion that starts another download does not have its new entry wiped.
            if (auto done = std::exchange(*running, nullptr))
                done(false, foundation::Error("render", 1, "cancelled"));
        },
    });
    // The pictures do not depend on the machine's network.
    sys::Reachability::shared().setStatusForTesting(1);
}

// Returned to the caller as a shared_ptr<void>, which still destroys it as a MenuScreen. Releasing
// that pointer gives up this file's hold on the bar and its delegate.
struct MenuScreen {
    std::shared_ptr<MNTVideoProject> project;
    std::shared_ptr<LoggingDelegate> delegate;
    std::shared_ptr<MNTMainMenuView> menu;
    std::vector<std::shared_ptr<MNTClip>> clips;
};

}  // namespace

std::shared_ptr<void> buildMenuScreen(View& root, const std::string& songPath) {
    auto screen = std::make_shared<MenuScreen>();
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setName("16:9");
    ratio->setRatioUnitsArray({ 16, 9 });
    screen->project = MNTVideoProject::initWithVideoID("render-menu", ratio);
    MNTVideoProject::VideoClips videos;
    for (int i = 0; i < 2; ++i) {
        auto clip = std::make_shared<MNTVideoClip>();
        clip->setProjectID("render-menu");
        clip->setTrimTimeRange(foundation::TimeRange::make(sec(0), sec(5)));
        // The clips lie end to end: 0 to 5 s, then 5 to 10 s. The factor must match the trimmed
        // length above, or the timeline gets a gap or an overlap.
        clip->setStartTime(sec(5 * i));
        videos.push_back(clip);
    }
    screen->project->setVideoClips(videos);
    // The clips made from here on are not added to the project, which holds just the two videos.
    // Each is made for the bar alone and reaches it through a button or the delegate.
    auto still = std::make_shared<MNTVideoClip>();
    still->setIsCreatedFromImage(true);
    auto text = std::make_shared<MNTTextClip>();
    text->setText("Hello");
    text->setOpacity(1);
    text->setDuration(sec(3));
    text->setAnimateInDuration(sec(0.2));
    text->setAnimateInType(1);
    auto image = std::make_shared<MNTImageClip>();
    image->setDuration(sec(2));
    auto effect = std::make_shared<MNTVideoEffectClip>("", "render-menu");
    auto leaks = std::make_shared<MNTVideoEffect>();
    leaks->setName("Light Leaks Golden Hour");
    effect->setVideoEffect(leaks);
    effect->setExposure(0.1);
    effect->setVolume(0.8);
    auto sound = std::make_shared<MNTSoundClip>("", "render-menu");
    sound->setName("Door Bell");
    sound->setVolume(0.65);
    auto voice = std::make_shared<MNTVoiceClip>("", "render-menu");
    voice->setName("Voice 1");
    voice->setVolume(1);
    auto music = std::make_shared<MNTMusicClip>("", "render-menu");
    music->setClipID("render-music");
    music->setName("Summer");
    music->setVolume(0.8);
    // Without a song the music clip still has its name and volume, but no asset and no trim range.
    if (!songPath.empty()) {
        music->setAssetURLString(songPath);
        music->setAsset(av::URLAsset::make(songPath));
        music->setTrimTimeRange(foundation::TimeRange::make(sec(10), sec(73.7)));
    }
    auto between = std::make_shared<MNTTransitionClip>();
    between->setDuration(sec(0.5));
    between->setPlacedBetweenTwoVideoClips(true);
    // Unlike the other two transition clips, this one is not marked as placed between two video
    // clips, which gives the bar the case of a transition at the end of the project.
    auto afterLast = std::make_shared<MNTTransitionClip>();
    afterLast->setDuration(sec(0.5));
    auto fade = std::make_shared<MNTTransitionClip>();
    fade->setDuration(sec(1.25));
    fade->setPlacedBetweenTwoVideoClips(true);
    // If no transition carries this name, fade simply stays without one; if several did, the last
    // would win.
    for (auto& t : MNTContentManager::transitions())
        if (t->name() == "Dissolve")
            fade->setTransition(t);

    // Has to come before the bar is created, so that a request for overlays from the bar already
    // meets the scripted list.
    installOverlayCatalogue();
    screen->delegate = std::make_shared<LoggingDelegate>();
    screen->delegate->nextTransition = between;
    const Size size = root.bounds().size;
    screen->menu = MNTMainMenuView::initWithVideoProject(screen->project);
    screen->menu->setDelegate(screen->delegate);
    // The bar takes the bottom 70 points. The flexible top margin keeps it at the bottom when the
    // root changes height, and the flexible width lets it stretch.
    screen->menu->setFrame(Rect::make(0, size.height - 70, size.width, 70));
    screen->menu->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);

    // A stand-in for the preview, and the clip selectors.
    auto preview = View::make(Rect::make(0, 60, size.width, size.width * 9 / 16));
    preview->setBackgroundColor(rgba(0.18, 0.32, 0.46));
    root.addSubview(preview);
    // One button of the grid: its test identifier, its title and the clip it selects. A null clip
    // stands for the bar's "no clips" view.
    struct Selector {
        const char* id;
        const char* title;
        std::shared_ptr<MNTClip> clip;
    };
    const Selector selectors[] = {
        { "fixture.video", "Video", videos.front() },    { "fixture.still", "Still", still },
        { "fixture.text", "Text", text },                { "fixture.image", "Image", image },
        { "fixture.effect", "Effect", effect },          { "fixture.sound", "Sound", sound },
        { "fixture.voice", "Voice", voice },             { "fixture.transition", "Tranx", fade },
        { "fixture.transition-last", "Last", afterLast }, { "fixture.noclips", "None", nullptr },
        { "fixture.music", "Music", music },
    };
    // The button handlers hold the bar weakly, so they do not prolong its life, and a tap after it
    // is gone does nothing.
    std::weak_ptr<MNTMainMenuView> weakMenu = screen->menu;
    const double w = (size.width - 20) / 5;
    int i = 0;
    for (const auto& sel : selectors) {
        // Five buttons to a row, with integer division choosing the row. On a 390-wide root w is
        // 74, so button 7 lands in column 2 of row 1: x = 10 + 148 + 2 = 160, y = 344, 70 wide.
        auto b = View::make<Button>(Rect::make(10 + (i % 5) * w + 2, 300 + (i / 5) * 44, w - 4, 38));
        b->setTitle(sel.title);
        b->setTitleColor(Color::white());
        b->setBackgroundColor(gray(0.22));
        b->setCornerRadius(6);
        b->setTestId(sel.id);
        // A copy for the handler to own, since the selectors array is a local that is gone by the
        // time a button is tapped.
        auto clip = sel.clip;
        b->addTarget(ControlEventTouchUpInside, [weakMenu, clip](Control&) {
            auto menu = weakMenu.lock();
            if (!menu)
                return;
            if (clip)
                menu->showMenuForClip(clip);
            else
                menu->showNoClipsView();
        });
        root.addSubview(b);
        screen->clips.push_back(sel.clip);
        ++i;
    }
    // Added after the preview and the buttons so that the bar lies above them wherever they
    // overlap.
    root.addSubview(screen->menu);
    // As the editor does once its clip list is loaded: the filter buttons are built here.
    screen->menu->reloadContent();
    return screen;
}
