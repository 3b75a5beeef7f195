// The menu bar's top-level and sub-panel switches on the manual clock, its geometry and its
// hit testing.
#include "PanelsFixture.hpp"
#include "ui/ScrollView.hpp"

using namespace paneltest;

namespace {
// Reads the frame that was set, not presentationFrame(), so tests that look at a panel in
// mid-slide use the latter. Values are in the bar's own coordinates: 0 is its top edge, 70 its
// bottom edge, and negative values lie above the bar.
double y(const ui::View* v) { return v->frame().origin.y; }
}  // namespace

TEST_F(MenuTest, PanelsAreMadeOnceInOrderAndParkedBelow) {
    std::vector<int> tags;
    for (auto& sub : menu->subviews())
        if (sub->tag() >= 10 && sub->tag() <= 24)
            tags.push_back(sub->tag());
    // The tags are compared unsorted, so a panel made twice, left out or added out of turn fails
    // here.
    EXPECT_EQ(tags, (std::vector<int> { 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 }));
    EXPECT_EQ(menu->activeView(), menu->mainItemsScrollView());
    EXPECT_EQ(menu->activeSubMenuTag(), 0);
    EXPECT_EQ(menu->mainItemsScrollView()->tag(), 100);
    EXPECT_EQ(menu->mainItemsScrollView()->contentSize().width, 543);
    EXPECT_EQ(y(menu->mainItemsScrollView()), 0);
    EXPECT_EQ(menu->videoClipOptionsMenuView()->frame().size, (ui::Size { 390, 70 }));
    // The bar is 70 points high, so a panel at y 70 starts exactly at its lower edge and shows
    // nothing inside it.
    for (auto& sub : menu->subviews())
        if (sub->tag() >= 10 && sub->tag() <= 24)
            EXPECT_EQ(y(sub.get()), 70) << sub->tag();
    EXPECT_EQ(menu->filtersView()->backgroundColor(), ui::Color::clear());
    EXPECT_EQ(menu->textClipSettingsView()->backgroundColor(), ui::rgba(0, 0, 0, 0.3));
}

TEST_F(MenuTest, FiltersItemShowsPanelTwelveAboveTheBar) {
    // The row's content is 543 points wide in a bar of 390, so items at its far end can't be
    // tapped until the row is scrolled.
    menu->mainItemsScrollView()->setContentOffset(menu->mainItemsScrollView()->maximumOffset());
    ASSERT_TRUE(sim->tapId("menu.item.filters"));
    EXPECT_EQ(menu->activeSubMenuTag(), 12);
    EXPECT_EQ(menu->activeView(), menu->filtersView());
    settle();
    // The panel's bottom stays on the bar's bottom edge: -100 + 170 = 70. The item row has taken
    // the parked place at 70 instead.
    EXPECT_EQ(y(menu->filtersView()), -100);
    EXPECT_EQ(menu->filtersView()->frame().size.height, 170);
    EXPECT_EQ(y(menu->mainItemsScrollView()), 70);
    EXPECT_FALSE(menu->menuAnimationInProgress());
}

TEST_F(MenuTest, ASecondSwitchDuringTheSlideOutRunsAfterTheFirst) {
    auto video = project->videoClips().front();
    auto text = textClip(2, "B");
    menu->showMenuForClip(video);
    // At 0.1 s the first panel's switch is still in its slide-out phase, so the second request has
    // to wait for it instead of being dropped.
    sim->advance(0.1);
    menu->showMenuForClip(text);
    settle();
    // The end state must belong wholly to the second clip: view, tag, both clip references and the
    // position. The video panel has to be parked again, or two panels would stand over the bar.
    EXPECT_EQ(menu->activeView(), menu->textClipSettingsView());
    EXPECT_EQ(menu->activeSubMenuTag(), 17);
    EXPECT_EQ(menu->clip(), text);
    EXPECT_EQ(menu->textClipSettingsView()->clip(), text);
    EXPECT_EQ(y(menu->textClipSettingsView()), -100);
    EXPECT_EQ(y(menu->videoClipOptionsMenuView()), 70);
}

TEST_F(MenuTest, ASwitchDuringTheSlideInRunsAtOnce) {
    menu->showMenuForClip(project->videoClips().front());
    sim->advance(0.3);
    // By 0.3 s the flag has dropped, which is what lets the next request through at once. Compare
    // the test above, where the request comes at 0.1 s.
    EXPECT_FALSE(menu->menuAnimationInProgress());
    auto text = textClip(2, "B");
    menu->showMenuForClip(text);
    EXPECT_TRUE(menu->menuAnimationInProgress());
    // Checked before the clock moves again: the clip changes with the call itself, not when the
    // animation ends.
    EXPECT_EQ(menu->clip(), text);
    settle();
    EXPECT_EQ(menu->activeSubMenuTag(), 17);
    EXPECT_EQ(y(menu->videoClipOptionsMenuView()), 70);
}

TEST_F(MenuTest, ShowMainMenuWithTheRowUpChangesAndPausesNothing) {
    int pauses = 0;
    // A player that plays nothing and only counts the calls to pause().
    struct Player : MNTPreviewAudioPlayer {
        int* pauses;
        bool play() override { return true; }
        void pause() override { ++*pauses; }
        bool isPlaying() const override { return false; }
        double volume() const override { return 1; }
        void setVolume(double) override {}
        double currentTime() const override { return 0; }
    };
    MNTAssetClipVolumeSettingsView::setPlayerMaker([&](const std::string&) {
        auto p = std::make_shared<Player>();
        p->pauses = &pauses;
        return p;
    });
    menu->assetClipVolumeSettingsView()->setClip(assetClip<MNTSoundClip>("s"));
    // The maker is set on the class and would outlive this test, along with its reference to a
    // local variable, so it is emptied as soon as the clip has been set.
    MNTAssetClipVolumeSettingsView::setPlayerMaker({});
    menu->showMainMenu();
    EXPECT_FALSE(menu->menuAnimationInProgress());
    EXPECT_EQ(menu->activeSubMenuTag(), 0);
    // A count above zero would mean that asking for the main menu reached a panel's player
    // although the row was already up.
    EXPECT_EQ(pauses, 0);
    EXPECT_FALSE(menu->mainItemsScrollView()->hasAnimations());
}

TEST_F(MenuTest, SoundThenVoiceReusePanelFourteenWithoutMotion) {
    auto sound = assetClip<MNTSoundClip>("sound");
    auto voice = assetClip<MNTVoiceClip>("voice");
    menu->showMenuForClip(sound);
    settle();
    ASSERT_EQ(menu->activeSubMenuTag(), 14);
    menu->showMenuForClip(voice);
    // Sound and voice clips share panel 14, so only the clip is swapped. These checks come before
    // any advance of the clock, when a slide that had been started would still be visible.
    EXPECT_FALSE(menu->menuAnimationInProgress());
    EXPECT_FALSE(menu->assetClipVolumeSettingsView()->hasAnimations());
    EXPECT_EQ(y(menu->assetClipVolumeSettingsView()), -100);
    EXPECT_EQ(menu->assetClipVolumeSettingsView()->clip(), voice);
    EXPECT_EQ(menu->clip(), voice);
}

TEST_F(MenuTest, TextSettingsToolSlidesThePanelOutAndIn) {
    auto text = textClip(2);
    menu->showMenuForClip(text);
    settle();
    ASSERT_TRUE(sim->tapId("text.settings"));
    sim->advance(0.1);
    // The panel ends where it began, so only this look in mid-slide proves that it moved at all.
    EXPECT_GT(menu->textClipSettingsView()->presentationFrame().origin.y, -100);
    settle();
    EXPECT_EQ(y(menu->textClipSettingsView()), -100);
    EXPECT_EQ(menu->activeView(), menu->textClipSettingsView());
    EXPECT_EQ(menu->activeSubMenuTag(), 17);
}

TEST_F(MenuTest, FontSubPanelKeepsTheTagAndATextClipBringsTheTextPanelBack) {
    auto text = textClip(2);
    menu->showMenuForClip(text);
    settle();
    // Index 2 opens the font panel. The delegate method is called directly, without a tap on the
    // button.
    menu->textClipSettingsViewTappedButtonAtIndex(*menu->textClipSettingsView(), 2);
    settle();
    EXPECT_EQ(menu->activeView(), menu->fontSelectionView());
    EXPECT_EQ(menu->fontSelectionView()->clip(), text);
    EXPECT_EQ(menu->activeSubMenuTag(), 17);
    // The tag is 17 for both the text panel and its font sub-panel, so a switch that compared tags
    // alone would take this call for a repeat and leave the font panel up. activeView() is what
    // tells them apart.
    menu->showMenuForClip(text);
    settle();
    EXPECT_EQ(menu->activeView(), menu->textClipSettingsView());
    EXPECT_EQ(y(menu->fontSelectionView()), 70);
}

TEST_F(MenuTest, NoClipsHintSlidesOutAndBackInAndKeepsTheTag) {
    menu->showNoClipsView();
    settle();
    EXPECT_EQ(menu->activeView(), menu->noClipsView());
    EXPECT_EQ(y(menu->noClipsView()), 0);
    EXPECT_EQ(menu->activeSubMenuTag(), 0);
    menu->showNoClipsView();
    sim->advance(0.1);
    // The hint is already up and slides again. Its resting place and tag, both 0, are the same
    // before and after, so motion can only be seen here.
    EXPECT_GT(menu->noClipsView()->presentationFrame().origin.y, 0);
    settle();
    EXPECT_EQ(y(menu->noClipsView()), 0);
}

TEST_F(MenuTest, EmptyPartsPassTouchesThroughAndPanelsAboveTheBarTakeThem) {
    auto behind = ui::View::make<ui::Control>(ui::Rect::make(0, 600, 390, 244));
    // Inserted at index 0, the control lies beneath the menu and receives just the touches the
    // menu lets through. It spans y 600 to 844, both the bar and the area above it.
    rootView().insertSubview(behind, 0);
    // The item row fills the bar; above it there is nothing of the menu.
    EXPECT_EQ(window->hitTest({ 200, 700 }, nullptr), behind.get());
    // A touch inside the bar may land on the row or an item, but not on the menu view itself.
    EXPECT_NE(window->hitTest({ 200, 800 }, nullptr), menu.get());
    menu->showMenuForClip(textClip(2));
    settle();
    // The text panel stands 100 points above the bar: its DONE button is at the panel's top.
    ui::View* hit = window->hitTest({ 380, 844 - 170 + 20 }, nullptr);
    // The point is at y 694, while the bar starts at 844 - 70 = 774. The menu must therefore find
    // hits in panels that stand outside its own bounds.
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->isDescendantOf(menu->textClipSettingsView()));
    menu->setHidden(true);
    EXPECT_EQ(menu->hitTest({ 10, 10 }, nullptr), nullptr);
}

TEST_F(MenuTest, TheItemSweepRunsAtTheFirstLayoutAndOnASizeChangeOnly) {
    auto row = menu->mainItemsScrollView();
    EXPECT_EQ(row->contentOffset().x, 0);
    // A layout pass with an unchanged size must not start the sweep; the new height of 90 below
    // must.
    menu->setNeedsLayout();
    sim->advance(0.05);
    EXPECT_EQ(row->contentOffset().x, 0);
    menu->setFrame(ui::Rect::make(0, 844 - 90, 390, 90));
    sim->advance(0.05);
    EXPECT_GT(row->contentOffset().x, 0);
    settle();
    EXPECT_EQ(row->contentOffset().x, 0);
    // The parked place follows the bar's height: with 70 it was y 70, now it is 90. Otherwise the
    // top of a parked panel would show in the taller bar.
    EXPECT_EQ(y(menu->textClipSettingsView()), 90);
}
