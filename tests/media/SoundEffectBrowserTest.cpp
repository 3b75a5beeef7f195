// The sound-effect browser on the fake backend: retry state, previews on the null sink, pack
// switches with their fades, choosing an effect, the strip's width and reloads.
#include "BrowserFixture.hpp"

#include "editor/MNTAppStyle.hpp"
#include "media/MNTAddSoundEffectViewController.hpp"
#include "model/MNTShopProduct.hpp"
#include "model/MNTSound.hpp"

namespace {

// Drives the sound-effect screen as a user would, against a fake backend. The fixture makes two
// short audio files and lists three rows; the tests present the screen, wait for it to settle and
// tap rows or buttons. Two times are kept apart: playerClock moves the playback position, while
// sim->advance runs timers, fades and the display link. A test that checks a progress bar
// therefore moves the player first and the simulator second. A recording delegate notes what the
// screen hands over.
struct Chooser : MNTAddSoundEffectViewControllerDelegate {
    std::vector<std::string> chosen;
    // Taken inside the callback, because after the screen has closed the order of delivery and
    // closing could no longer be seen.
    bool presentedAtDelivery { false };
    void addSoundEffectViewControllerSelectedSoundEffect(MNTAddSoundEffectViewController& vc, const std::shared_ptr<MNTSound>& effect) override {
        chosen.push_back(effect->name());
        presentedAtDelivery = vc.presentingViewController() != nullptr;
    }
};

class SoundEffectBrowserTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        MNTAddSoundEffectViewController::setSoundFolderForTesting(dir.file("sounds"));
        foundation::files::createDirectory(dir.file("sounds"));
        // The lengths differ, 1 and 2 seconds, so that a player's duration tells which file it
        // opened.
        ASSERT_TRUE(testsupport::makeAudio(dir.file("sounds/boom.mp3"), 1.0));
        ASSERT_TRUE(testsupport::makeAudio(dir.file("sounds/hiss.mp3"), 2.0, 880));
        fake.setPath("Products", nlohmann::json { { "a", packRow("Pops", "POPS", "sounds", 1) } });
        // The third row names a file that is never made, which gives the tests a row that cannot
        // play.
        fake.setPath("SoundEffects/Pops", nlohmann::json { { "x", itemRow("big boom", "boom", 1) }, { "y", itemRow("long hiss", "hiss", 2) },
                                                           { "z", itemRow("gone", "missing", 3) } });
        screen = std::make_shared<MNTAddSoundEffectViewController>();
        screen->setDelegate(chooser);
    }
    void TearDown() override {
        // The screen goes before the base fixture is torn down. The folder setting is static and
        // would otherwise carry over into later tests.
        screen.reset();
        MNTAddSoundEffectViewController::setSoundFolderForTesting(std::nullopt);
        BrowserTest::TearDown();
    }
    void open() {
        present(screen);
        // The row numbers used in the tests rest on this list: 0 is boom, 1 is hiss and 2 is the
        // one without a file.
        ASSERT_TRUE(settle([&] { return screen->soundEffects().size() == 3; }));
        rest();
    }

    std::shared_ptr<MNTAddSoundEffectViewController> screen;
    std::shared_ptr<Chooser> chooser { std::make_shared<Chooser>() };
};

}  // namespace

TEST_F(SoundEffectBrowserTest, OfflineAndUncachedShowsOnlyTheRetryButton) {
    // Set before the screen is presented, so that even the first load finds no connection and the
    // server's request count stays at zero.
    setOffline();
    present(screen);
    sim->advance(0.5);
    EXPECT_FALSE(screen->internetConnectionRetryButton()->isHidden());
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    EXPECT_TRUE(screen->packButtonArray().empty());
    EXPECT_EQ(fake.server().requestCount(), 0u);
    // Still offline: the tap changes nothing.
    EXPECT_TRUE(sim->tapView(screen->internetConnectionRetryButton()));
    EXPECT_FALSE(screen->internetConnectionRetryButton()->isHidden());
    sys::Reachability::shared().setStatusForTesting(sys::Reachability::ReachableViaWiFi);
    EXPECT_TRUE(sim->tapView(screen->internetConnectionRetryButton()));
    ASSERT_TRUE(settle([&] { return screen->soundEffects().size() == 3; }));
    EXPECT_TRUE(screen->internetConnectionRetryButton()->isHidden());
    EXPECT_EQ(screen->selectedProduct()->productID(), "Pops");
}

TEST_F(SoundEffectBrowserTest, ARowPlaysPausesResumesAndAnotherRowStartsFromZero) {
    open();
    tapRow(*screen, 0);
    auto first = screen->audioPlayer();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isPlaying());
    EXPECT_FALSE(screen->displayLink()->isPaused());
    EXPECT_EQ(screen->selectedIndexPath()->row(), 0);
    // The player clock sets the position and the simulator then gives the display link a chance to
    // copy it into the bar. The share is worked out from the real duration, as the encoded file
    // need not be exactly one second long.
    playerClock->advance(0.4);
    sim->advance(0.1);
    EXPECT_NEAR(screen->cellAt(0)->playingPercent(), 0.4 / first->duration(), 1e-6);
    tapRow(*screen, 0);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(screen->displayLink()->isPaused());
    // While paused the clock's 0.3 seconds must not count: the position stays at 0.4, and 0.1
    // after resuming makes it 0.5, not 0.8.
    playerClock->advance(0.3);
    EXPECT_NEAR(first->currentTime(), 0.4, 1e-6);
    tapRow(*screen, 0);
    // Resuming keeps the same player object; a new one would start at zero.
    EXPECT_EQ(screen->audioPlayer(), first);
    EXPECT_TRUE(first->isPlaying());
    playerClock->advance(0.1);
    EXPECT_NEAR(first->currentTime(), 0.5, 1e-6);

    tapRow(*screen, 1);
    auto second = screen->audioPlayer();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_NEAR(second->currentTime(), 0, 1e-6);
    EXPECT_NEAR(second->duration(), 2, 0.1);
    EXPECT_EQ(screen->selectedIndexPath()->row(), 1);
    EXPECT_TRUE(screen->cellAt(1)->isSelected());
    EXPECT_FALSE(screen->cellAt(0)->isSelected());
    playerClock->advance(0.5);
    sim->advance(0.2);
    EXPECT_NEAR(screen->cellAt(1)->playingPercent(), 0.5 / second->duration(), 1e-6);
    EXPECT_GT(screen->cellAt(1)->playinTimeWidth(), 0);
    // The bar of the row played before must fall back to nothing, or two rows would seem to play.
    EXPECT_EQ(screen->cellAt(0)->playinTimeWidth(), 0);

    // A file that cannot be opened gives no player; the row is marked and its bar stays empty.
    tapRow(*screen, 2);
    EXPECT_FALSE(screen->audioPlayer());
    EXPECT_EQ(screen->selectedIndexPath()->row(), 2);
    sim->advance(0.2);
    EXPECT_EQ(screen->cellAt(2)->playinTimeWidth(), 0);
}

TEST_F(SoundEffectBrowserTest, AtTheEndTheBarUpdatesOnceMoreAndTheLinkStops) {
    open();
    tapRow(*screen, 0);
    // The jump goes past the end of the one-second clip in a single step, so no tick saw a
    // position close to the end. The bar can only be full if it is updated once more before the
    // link pauses, and the share stops at 1 rather than 1.5.
    playerClock->advance(1.5);
    ASSERT_TRUE(settle([&] { return screen->displayLink()->isPaused(); }, 5));
    EXPECT_FALSE(screen->audioPlayer()->isPlaying());
    EXPECT_NEAR(screen->cellAt(0)->playingPercent(), 1, 1e-6);
    EXPECT_NEAR(screen->cellAt(0)->playinTimeWidth(), screen->cellAt(0)->frame().width(), 1e-6);
}

TEST_F(SoundEffectBrowserTest, APackTapStopsThePreviewFadesOutThenReloadsAndFadesIn) {
    open();
    tapRow(*screen, 1);
    auto player = screen->audioPlayer();
    ASSERT_TRUE(player);
    // The built-in cinematic pack answers at once, so the reload lands on the timer's tick.
    size_t cinematic = 0;
    for (size_t i = 0; i < screen->soundEffectPacks().size(); ++i)
        if (screen->soundEffectPacks()[i]->productID() == "CinematicSoundFX")
            cinematic = i;
    // Index 0 stands for "not found" in the search above, and it is also the pack already
    // selected, so the test needs a later one.
    ASSERT_GT(cinematic, 0u);
    auto button = screen->packButtonArray()[cinematic];
    double tapped = ui::now();
    // Fires the button's action directly, so the checks that follow see what the tap changes at
    // once, before any timer or fade has run.
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(screen->selectedIndexPath());
    EXPECT_TRUE(screen->displayLink()->isPaused());
    EXPECT_EQ(screen->selectedPackButton(), button.get());
    EXPECT_EQ(button->titleColorForState(ui::ControlStateNormal), mntstyle::appColor(2));
    EXPECT_EQ(screen->packButtonArray()[0]->titleColorForState(ui::ControlStateNormal), mntstyle::appColor(1));
    // Three visible rows: the lowest starts after 0.02 s, the top one after 0.06 s.
    sim->advance(0.035);
    EXPECT_LT(screen->cellAt(2)->presentationAlpha(), 1);
    EXPECT_EQ(screen->cellAt(0)->presentationAlpha(), 1);
    // The old rows stay in the list while they fade; the new ones replace them only when the timer
    // fires.
    EXPECT_EQ(screen->soundEffects().size(), 3u);
    ASSERT_TRUE(settle([&] { return screen->soundEffects().size() == 20; }, 2));
    // The reload is due 0.25 seconds after the tap and may land one frame of 1/60 second off.
    EXPECT_NEAR(ui::now() - tapped, 0.25, 1.0 / 60 + 1e-9);
    // The new rows fade in from the top, 0.02 s apart.
    sim->advance(0.03);
    EXPECT_GT(screen->cellAt(0)->presentationAlpha(), 0);
    // Row 3 is due 3 × 0.02 = 0.06 seconds after the top row, so at 0.03 it has not begun.
    EXPECT_EQ(screen->cellAt(3)->presentationAlpha(), 0);
    rest();
    EXPECT_EQ(screen->cellAt(3)->presentationAlpha(), 1);
    EXPECT_EQ(screen->cellAt(0)->titleLabel()->text(), MNTListingTitle(screen->soundEffects()[0]->name()));
    // Row 1 was selected in the old pack; the mark must not pass to the new pack's row at the same
    // place.
    EXPECT_FALSE(screen->cellAt(1)->isSelected());
}

TEST_F(SoundEffectBrowserTest, AddStopsThePreviewDeliversThatRowThenCloses) {
    open();
    tapRow(*screen, 0);
    auto player = screen->audioPlayer();
    // Row 0 is playing while the button of row 1 is tapped: the row of the button is delivered,
    // not the one being previewed.
    tapButton(*screen, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(chooser->chosen, std::vector<std::string> { "long hiss" });
    EXPECT_TRUE(chooser->presentedAtDelivery);
    EXPECT_FALSE(screen->displayLink()->isValid());
    // Gives the closing animation time to finish before the presenter is asked.
    sim->advance(0.6);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // The closed screen is not kept alive by its link, timers or rows.
    std::weak_ptr<MNTAddSoundEffectViewController> weak = screen;
    screen.reset();
    sim->advance(0.5);
    EXPECT_TRUE(weak.expired());
}

TEST_F(SoundEffectBrowserTest, CancelDeliversNothing) {
    open();
    EXPECT_TRUE(sim->tapView(screen->cancelButton()));
    sim->advance(0.6);
    // Closing by the cancel button must leave the delegate uncalled.
    EXPECT_TRUE(chooser->chosen.empty());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(SoundEffectBrowserTest, ANarrowStripIsCentredAndAWideOneIsScreenWide) {
    struct Case {
        const char* name;
        nlohmann::json products;
        bool wide;
    };
    // Eight long names make the strip wider than the view.
    nlohmann::json many = nlohmann::json::object();
    for (int i = 0; i < 8; ++i)
        many[std::to_string(i)] = packRow("Long" + std::to_string(i), "A VERY LONG PACK NAME " + std::to_string(i), "sounds", i);
    for (const Case& c : { Case { "narrow", nlohmann::json { { "a", packRow("Pops", "POPS", "sounds", 1) } }, false }, Case { "wide", many, true } }) {
        SCOPED_TRACE(c.name);
        // Without this the second pass could be answered with the first pass's product list.
        cache->removeAll();
        fake.setPath("Products", c.products);
        auto s = std::make_shared<MNTAddSoundEffectViewController>();
        present(s);
        ASSERT_TRUE(settle([&] { return !s->packButtonArray().empty(); }));
        double viewWidth = s->view()->bounds().width();
        double content = s->packScrollView()->contentSize().width;
        // The content ends at the last button's right edge, with no gap behind it.
        EXPECT_EQ(content, s->packButtonArray().back()->frame().maxX());
        EXPECT_EQ(content > viewWidth, c.wide);
        ui::Rect strip = s->packScrollView()->frame();
        // The strip is as wide as its buttons but never wider than the view. Buttons of 300 points
        // in a 400-point view would give a strip from 50 to 350; with 900 points it fills all 400
        // and the rest is scrolled to.
        EXPECT_DOUBLE_EQ(strip.size.width, std::min(content, viewWidth));
        EXPECT_NEAR(strip.midX(), viewWidth / 2, 1e-9);
        // Buttons stand 15 points apart from x = 0.
        EXPECT_EQ(s->packButtonArray()[0]->frame().minX(), 0);
        // A second button exists even in the narrow case, because the built-in pack stands beside
        // Pops.
        EXPECT_EQ(s->packButtonArray()[1]->frame().minX(), s->packButtonArray()[0]->frame().maxX() + 15);
        // Each pass presents its own screen on the shared root, so this one has to be gone before
        // the next comes.
        s->dismissViewController();
        sim->advance(0.6);
    }
}

TEST_F(SoundEffectBrowserTest, RetryAfterASuccessfulLoadLeavesOneSetOfButtons) {
    fake.setPath("Products", nlohmann::json { { "a", packRow("Pops", "POPS", "sounds", 1) }, { "b", packRow("Bangs", "BANGS", "sounds", 2) } });
    open();
    size_t packs = screen->soundEffectPacks().size();
    size_t bangs = 0;
    for (size_t i = 0; i < packs; ++i)
        if (screen->soundEffectPacks()[i]->productID() == "Bangs")
            bangs = i;
    // Offline, the uncached pack answers with the offline error: the retry button comes up.
    setOffline();
    screen->packButtonArray()[bangs]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(settle([&] { return !screen->internetConnectionRetryButton()->isHidden(); }, 3));
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    sys::Reachability::shared().setStatusForTesting(sys::Reachability::ReachableViaWiFi);
    EXPECT_TRUE(sim->tapView(screen->internetConnectionRetryButton()));
    // The retry starts over with the first pack instead of going back to the one that failed.
    ASSERT_TRUE(settle([&] { return screen->internetConnectionRetryButton()->isHidden() && screen->selectedProduct() &&
                                    screen->selectedProduct()->productID() == screen->soundEffectPacks()[0]->productID(); }));
    EXPECT_EQ(screen->packButtonArray().size(), packs);
    // Counts the views as well as the array: old buttons left in the strip would not show in an
    // array that was filled anew. The cast passes over subviews that are not buttons.
    size_t buttonsInStrip = 0;
    for (auto& v : screen->packScrollView()->subviews())
        buttonsInStrip += dynamic_cast<ui::Button*>(v.get()) != nullptr;
    EXPECT_EQ(buttonsInStrip, packs);
    EXPECT_EQ(screen->selectedPackButton(), screen->packButtonArray()[0].get());
}

TEST_F(SoundEffectBrowserTest, AnEmptyPackListShowsAnEmptyListWithNoPackSelected) {
    fake.setPath("Products", nlohmann::json::object());
    present(screen);
    // A hidden overlay alone could also mean that loading has not begun, so the request for the
    // products must have been seen too.
    ASSERT_TRUE(settle([&] { return !ui::ProgressOverlay::isVisible() && fake.count("/db/Products") > 0; }));
    sim->advance(0.5);
    // With no products listed, not even the built-in pack gets a button.
    EXPECT_TRUE(screen->packButtonArray().empty());
    EXPECT_FALSE(screen->selectedPackButton());
    EXPECT_FALSE(screen->selectedProduct());
    EXPECT_EQ(screen->tableView()->numberOfItems(0), 0);
    // An empty answer is still an answer, so the offline button stays away.
    EXPECT_TRUE(screen->internetConnectionRetryButton()->isHidden());
}

TEST_F(SoundEffectBrowserTest, OtherLoadErrorsShowTheirTextInTheOverlay) {
    fake.setDatabaseStatus(500);
    present(screen);
    ASSERT_TRUE(settle([&] { return ui::ProgressOverlay::isShowingError(); }));
    // The retry button belongs to the offline case; a server fault with status 500 is reported as
    // text only.
    EXPECT_TRUE(screen->internetConnectionRetryButton()->isHidden());
    EXPECT_TRUE(screen->packButtonArray().empty());
}
