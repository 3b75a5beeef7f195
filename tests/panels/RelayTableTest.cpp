// Every message of every panel (the real panel, or the stand-in of one still to come) gives
// exactly its relay, switch and save, in order.
#include <functional>

#include "PanelsFixture.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTVideoFilter.hpp"
#include "model/MNTVideoFilterClip.hpp"

using namespace paneltest;

namespace {
// Gives a model item just the name that Recorder writes into its line; T needs a default
// constructor and setName.
template <class T>
std::shared_ptr<T> named(const std::string& name) {
    auto item = std::make_shared<T>();
    item->setName(name);
    return item;
}
}  // namespace

// Runs a table of messages against one menu. Each row brings the menu into a state, fires one
// message, and states the exact events, the tag of the view shown once the slides have ended and,
// where needed, a change in the model. The clips are made once and shared by all rows, so what one
// row writes into a clip is still there for the next.
TEST_F(MenuTest, RelayTable) {
    auto V = project->videoClips().front();
    V->setClipID("V");
    auto E = assetClip<MNTVideoEffectClip>("E");
    auto S = assetClip<MNTSoundClip>("S");
    auto M = assetClip<MNTMusicClip>("M");
    auto T = textClip(2, "T");
    // Red is what the custom colour picker must open with. The rows that pick green and then blue
    // change this same clip, so the row that expects red has to stay ahead of them in the table.
    T->setTextColor(ui::rgba(1, 0, 0));
    auto I = std::make_shared<MNTImageClip>();
    I->setClipID("I");
    I->setDuration(sec(2));
    auto X = std::make_shared<MNTTransitionClip>();
    X->setClipID("X");
    // This half second comes back in the expected lines "transitionDuration 0.5" and "transition
    // Fade 0.5".
    X->setDuration(sec(0.5));
    X->setPlacedBetweenTwoVideoClips(true);
    const ui::Color green = ui::rgba(0, 1, 0);

    // A plain pointer is enough for the row functions, as the fixture holds the menu until
    // TearDown, after the table is gone.
    auto* m = menu.get();
    // The clip is captured by value because the returned function runs long after show() has
    // returned and its parameter has ended.
    auto show = [&](std::shared_ptr<MNTClip> clip) { return [this, clip] { menu->showMenuForClip(clip); }; };
    // ASSERT_TRUE leaves only this small function when the tap finds nothing. The row goes on, so
    // a missing button usually brings a second failure in the event or view check.
    auto tap = [&](const char* id) { return [this, id] { ASSERT_TRUE(sim->tapId(id)) << id; }; };
    // The last items lie past the window's right edge until the row is scrolled.
    auto tapItem = [&](const char* id) {
        return [this, id] {
            auto* rowView = menu->mainItemsScrollView();
            rowView->setContentOffset(rowView->maximumOffset());
            ASSERT_TRUE(sim->tapId(id)) << id;
        };
    };
    // Chains two steps for panels that are reached through another one. The settle() between them
    // lets the first panel finish sliding in before the second step taps a button on it.
    auto then = [&](std::function<void()> a, std::function<void()> b) {
        return [this, a, b] {
            a();
            settle();
            b();
        };
    };
    // Setup for rows that start on the main row: the loop has already shown it, so there is
    // nothing left to do.
    auto row = [] {};

    struct Row {
        const char* message;
        std::function<void()> setup;
        std::function<void()> fire;
        // The complete list, in order; an empty one means that the menu handles the message itself
        // and must send nothing out. "save" is expected from applying a music trim, updating an
        // animation and applying a colour, and there no delegate message goes with it.
        std::vector<std::string> events;
        // Closing a panel opened from another goes back to that one: the volume panel 23 returns
        // to 13, and the animation panel 18 to 17 for a text clip. The custom colour picker 20 is
        // opened from the colour panel 19 but closes to 17. Done on the text and image panels
        // relays and leaves them up, while Done on the effect, sound and transition panels returns
        // to the main row, 100.
        int shows;  // tag of the view shown afterwards
        std::function<void()> check;
    };
    // Rows fire in two ways: a tap on a real button, which tests the panel's wiring as well, or a
    // call through the panel's delegate() pointer, which tests that the menu is set as that
    // delegate and what it does with the message. For example, a tap on options.duplicate with V
    // shown must give "option V 2" and leave panel 10 up.
    const std::vector<Row> rows = {
        { "item ADD TEXT", row, tap("menu.item.text"), { "addText" }, 100, {} },
        { "item IMAGE", row, tap("menu.item.image"), { "addImage" }, 100, {} },
        { "item VOICE", row, tap("menu.item.voice"), { "addVoice" }, 100, {} },
        { "item VIDEO FX", row, tap("menu.item.videofx"), { "addVideoEffect" }, 100, {} },
        { "item SOUND FX", row, tap("menu.item.soundfx"), { "addSoundFX" }, 100, {} },
        { "item MUSIC", row, tap("menu.item.music"), { "addMusic" }, 100, {} },
        { "item OVERLAYS", row, tapItem("menu.item.overlays"), {}, 11, {} },
        { "videoClipOptionsMenuView:selectedOptionAtIndex:", show(V), tap("options.duplicate"), { "option V 2" }, 10, {} },
        { "overlaysView:selectedOverlay:strength:", row,
          [&] { m->overlaysView()->delegate()->overlaysViewSelectedOverlayStrength(*m->overlaysView(), named<MNTOverlay>("Dust"), 0.5); },
          { "overlay Dust 0.5" }, 100, {} },
        { "overlaysView:changedStrength: without an overlay clip", row,
          [&] { m->overlaysView()->delegate()->overlaysViewChangedStrength(*m->overlaysView(), 0.25); }, {}, 100, {} },
        { "overlaysView:changedStrength:",
          [&] { project->setOverlayClip(std::make_shared<MNTOverlayClip>()); },
          [&] { m->overlaysView()->delegate()->overlaysViewChangedStrength(*m->overlaysView(), 0.25); }, {}, 100,
          [&] { EXPECT_EQ(project->overlayClip()->strength(), 0.25); } },
        { "overlaysViewClosed:", tapItem("menu.item.overlays"), [&] { m->overlaysView()->delegate()->overlaysViewClosed(*m->overlaysView()); },
          {}, 100, {} },
        { "overlaysViewOverlayDownloadStarted:", row,
          [&] { m->overlaysView()->delegate()->overlaysViewOverlayDownloadStarted(*m->overlaysView()); }, { "download" }, 100, {} },
        { "filtersView:selectedFilter:strength:", row,
          [&] { m->filtersView()->delegate()->filtersViewSelectedFilterStrength(*m->filtersView(), named<MNTVideoFilter>("Noir"), 0.7); },
          { "filter Noir 0.7" }, 100, {} },
        { "filtersView:changedStrength: without a filter clip", row,
          [&] { m->filtersView()->delegate()->filtersViewChangedStrength(*m->filtersView(), 0.3); }, {}, 100, {} },
        { "filtersView:changedStrength:",
          [&] {
              // The strength message carries no filter, so the menu has to take it from the
              // project's filter clip; hence the clip needs a named filter for "filter Sepia 0.3"
              // to appear. The overlay row above differs: there the strength is written to the
              // clip and nothing is sent.
              auto clip = std::make_shared<MNTVideoFilterClip>();
              clip->setVideoFilter(named<MNTVideoFilter>("Sepia"));
              // This has to happen in the setup, because the loop removes the project's filter
              // clip at the start of each row.
              project->setVideoFilterClip(clip);
          },
          [&] { m->filtersView()->delegate()->filtersViewChangedStrength(*m->filtersView(), 0.3); }, { "filter Sepia 0.3" }, 100,
          [&] { EXPECT_EQ(project->videoFilterClip()->strength(), 0.3); } },
        { "filtersViewClosed:", tapItem("menu.item.filters"), [&] { m->filtersView()->delegate()->filtersViewClosed(*m->filtersView()); },
          {}, 100, {} },
        { "videoFXClipSettingsViewClosed:", show(E), tap("vfx.done"), { "applied E" }, 100, {} },
        { "videoFXClipSettingsView:updatedClip:", show(E), [&] { m->videoFXClipSettingsView()->exposureSliderValueChanged(); },
          { "updated E" }, 13, {} },
        { "videoFXClipSettingsView:removedClip:", show(E), tap("vfx.remove"), { "removed E" }, 100, {} },
        { "videoFXClipSettingsView:tappedButtonAtIndex: 2", show(E), tap("vfx.volume"), {}, 23,
          [&] { EXPECT_EQ(m->soundVolumeSettingsView()->clip(), E); } },
        { "videoFXClipSettingsView:tappedButtonAtIndex: 1", show(E), tap("vfx.settings"), {}, 13, {} },
        { "soundVolumeSettingsViewClosed:", then(show(E), tap("vfx.volume")), tap("fxVolume.done"), {}, 13, {} },
        { "assetClipVolumeSettingsView:appliedWithClip:", show(S), tap("sound.done"), { "applied S" }, 100, {} },
        { "assetClipVolumeSettingsView:removedClip:", show(S), tap("sound.remove"), { "removed S" }, 100, {} },
        { "musicClipSettingsView:appliedWithClip:", show(M),
          [&] { m->musicClipSettingsView()->delegate()->musicClipSettingsViewAppliedWithClip(*m->musicClipSettingsView(), M); },
          { "applied M" }, 100, {} },
        { "musicClipSettingsView:removedClip:", show(M),
          [&] { m->musicClipSettingsView()->delegate()->musicClipSettingsViewRemovedClip(*m->musicClipSettingsView(), M); },
          { "removed M" }, 100, {} },
        { "musicClipSettingsView:tappedButtonAtIndex: 2", show(M),
          [&] { m->musicClipSettingsView()->delegate()->musicClipSettingsViewTappedButtonAtIndex(*m->musicClipSettingsView(), 2); }, {},
          16, [&] { EXPECT_EQ(m->musicClipTrimSettingsView()->clip(), M); } },
        { "musicClipTrimSettingsView:appliedWithClip:",
          then(show(M), [&] { m->musicClipSettingsViewTappedButtonAtIndex(*m->musicClipSettingsView(), 2); }),
          [&] { m->musicClipTrimSettingsView()->delegate()->musicClipTrimSettingsViewAppliedWithClip(*m->musicClipTrimSettingsView(), M); },
          { "save" }, 15, {} },
        { "textClipSettingsView:appliedWithClip:", show(T), tap("text.done"), { "applied T" }, 17, {} },
        { "textClipSettingsView:updatedClip:", show(T),
          [&] { m->textClipSettingsView()->delegate()->textClipSettingsViewUpdatedClip(*m->textClipSettingsView(), T); }, { "updated T" },
          17, {} },
        { "textClipSettingsView:removedClip:", show(T), tap("text.remove"), { "removed T" }, 100, {} },
        { "textClipSettingsView:tappedButtonAtIndex: 2", show(T), tap("text.font"), {}, 21, {} },
        { "textClipSettingsView:tappedButtonAtIndex: 3", show(T), tap("text.color"), {}, 19, {} },
        { "textClipSettingsView:tappedButtonAtIndex: 4", show(T), tap("text.animation"), {}, 18,
          [&] { EXPECT_EQ(m->clipAnimationSettingsView()->clip(), T); } },
        { "clipAnimationSettingsView:appliedWithClip:", then(show(T), tap("text.animation")), tap("animation.done"), {}, 17, {} },
        { "clipAnimationSettingsView:updatedClip:", then(show(T), tap("text.animation")), tap("animation.kind.1"), { "save" }, 18, {} },
        { "colorSelectionView:appliedWithClip:", then(show(T), tap("text.color")),
          [&] { m->colorSelectionView()->delegate()->colorSelectionViewAppliedWithClip(*m->colorSelectionView(), T); }, { "save" }, 17,
          {} },
        { "colorSelectionView:updatedClip:", show(T),
          [&] { m->colorSelectionView()->delegate()->colorSelectionViewUpdatedClip(*m->colorSelectionView(), T); }, { "updated T" }, 17,
          {} },
        { "colorSelectionView:changedOpacity:ofClip:", show(T),
          [&] { m->colorSelectionView()->delegate()->colorSelectionViewChangedOpacityOfClip(*m->colorSelectionView(), 0.5, T); },
          { "opacity 0.5 T" }, 17, {} },
        { "colorSelectionViewShowCustomColorPickerView:", then(show(T), tap("text.color")),
          [&] { m->colorSelectionView()->delegate()->colorSelectionViewShowCustomColorPickerView(*m->colorSelectionView()); }, {}, 20,
          [&] { EXPECT_EQ(m->customColorPickerView()->color(), ui::rgba(1, 0, 0)); } },
        { "customColorPickerView:pickedColor:", show(T),
          [&] { m->customColorPickerView()->delegate()->customColorPickerViewPickedColor(*m->customColorPickerView(), green); },
          { "updated T" }, 17, [&] { EXPECT_EQ(T->textColor(), green); } },
        { "customColorPickerView:closedWithColor:",
          then(then(show(T), tap("text.color")),
               [&] { m->colorSelectionViewShowCustomColorPickerView(*m->colorSelectionView()); }),
          [&] { m->customColorPickerView()->delegate()->customColorPickerViewClosedWithColor(*m->customColorPickerView(), ui::rgba(0, 0, 1)); },
          {}, 17, [&] { EXPECT_EQ(T->textColor(), ui::rgba(0, 0, 1)); } },
        { "fontSelectionViewView:appliedWithClip:", then(show(T), tap("text.font")),
          [&] { m->fontSelectionView()->delegate()->fontSelectionViewViewAppliedWithClip(*m->fontSelectionView(), T); }, {}, 17, {} },
        { "fontSelectionViewView:updatedClip:", show(T),
          [&] { m->fontSelectionView()->delegate()->fontSelectionViewViewUpdatedClip(*m->fontSelectionView(), T); }, { "updated T" }, 17,
          {} },
        { "fontSelectionViewView:toggledShadow:forClip:", show(T),
          [&] { m->fontSelectionView()->delegate()->fontSelectionViewViewToggledShadowForClip(*m->fontSelectionView(), true, T); },
          { "shadow on T" }, 17, {} },
        { "imageClipSettingsView:appliedWithClip:", show(I), tap("image.done"), { "applied I" }, 22, {} },
        { "imageClipSettingsView:removedClip:", show(I), tap("image.remove"), { "removed I" }, 100, {} },
        { "imageClipSettingsView:tappedButtonAtIndex: 2", show(I), tap("image.animation"), {}, 18,
          [&] { EXPECT_EQ(m->clipAnimationSettingsView()->clip(), I); } },
        { "transitionSelectionViewClosed:", show(X), tap("transition.done"), { "transitionClosed" }, 100, {} },
        { "transitionSelectionView:changedDuration:", show(X), [&] { m->transitionSelectionView()->durationSliderTouchUp(); },
          { "transitionDuration 0.5" }, 24, {} },
        { "transitionSelectionView:selectedTransition:duration:", show(X), tap("transition.kind.1"), { "transition Fade 0.5" }, 24, {} },
    };
    for (const auto& r : rows) {
        // Adds the row's message to each failure below; without it a failed comparison in the loop
        // would not tell which row it belongs to.
        SCOPED_TRACE(r.message);
        // Every row starts from the main row, whatever panel the row before left open, and the
        // slide must end before the setup taps or shows anything.
        menu->showMainMenu();
        settle();
        // The two rows "without an overlay clip" and "without a filter clip" rely on this, and it
        // keeps a clip set by one row out of the next.
        project->setOverlayClip(nullptr);
        project->setVideoFilterClip(nullptr);
        r.setup();
        settle();
        // Throws away what showing a panel or the first steps of the setup may have sent, so only
        // the events of fire() are compared.
        takeEvents();
        r.fire();
        // Compared before settle(), so the message has to be out by the time fire() returns. One
        // sent only at the end of the slide would be missing here.
        EXPECT_EQ(takeEvents(), r.events);
        settle();
        // The next line dereferences the view, so a null one must end the test here rather than
        // count as an ordinary failure.
        ASSERT_TRUE(menu->activeView());
        EXPECT_EQ(menu->activeView()->tag(), r.shows);
        EXPECT_FALSE(menu->menuAnimationInProgress());
        // Rows with {} hold an empty std::function, and calling one would throw
        // std::bad_function_call.
        if (r.check)
            r.check();
    }
}
