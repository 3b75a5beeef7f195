// The music picker on the fake backend and a generated music folder: which pack is the media
// library, previews, choosing, refusals, overlapping loads, library changes and the strip.
#include "BrowserFixture.hpp"

#include <filesystem>

#include "media/MNTAddMusicViewController.hpp"
#include "media/MNTMusicLibrarySongs.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTShopProduct.hpp"
#include "model/MNTSound.hpp"
#include "system/Permissions.hpp"
#include "ui/AlertController.hpp"

namespace {

// Runs the music picker against a fake backend that serves the packs and their song lists, and two
// generated folders: one for the packs' audio, one acting as the device's music library. A test
// opens the screen, selects a pack, waits for its list and then taps rows to preview or their
// buttons to choose. What the picker delivers ends up in this delegate. Lists load asynchronously,
// so a check on the songs is valid only after the update has ended. The folder, library and
// permission overrides outlive a screen and are undone in TearDown.
struct Chooser : MNTAddMusicViewControllerDelegate {
    std::vector<std::string> chosen;
    bool dismissingAtDelivery { false };
    void addMusicViewControlerSelectedMusic(MNTAddMusicViewController& vc, const std::shared_ptr<MNTSound>& music) override {
        chosen.push_back(music->name());
        // Sampled during the call, because later the screen would be closed in any case. It is
        // true if the dismissal is running or already complete.
        dismissingAtDelivery = vc.isBeingDismissed() || !vc.presentingViewController();
    }
};

// Adds the music folders, the packs and the delegate to the shared browser fixture, with helpers
// that tap packs and wait for their lists.
class MusicBrowserTest : public BrowserTest {
protected:
    void SetUp() override {
        // The base goes first: the temporary folder and the fake backend used below come from it.
        BrowserTest::SetUp();
        foundation::files::createDirectory(dir.file("packs"));
        foundation::files::createDirectory(dir.file("library"));
        MNTAddMusicViewController::setMusicFolderForTesting(dir.file("packs"));
        ASSERT_TRUE(testsupport::makeAudio(dir.file("packs/sunrise.mp3"), 1.0));
        ASSERT_TRUE(testsupport::makeAudio(dir.file("packs/night.mp3"), 2.0, 880));
        ASSERT_TRUE(testsupport::makeAudio(dir.file("library/Own Song.mp3"), 1.5, 660));
        // Plain text under an audio extension. The library still lists it, but the picker refuses
        // it as protected, which the refusal test relies on.
        ASSERT_TRUE(foundation::files::writeFileAtomically(dir.file("library/Locked.m4a"), "not audio").ok());
        library = std::make_shared<sys::MusicLibrary>(dir.file("library"));
        mntSetMusicLibraryForTesting(library);
        sys::permissions::setMediaLibraryStatusForTesting(sys::permissions::AuthorizationStatus::Authorized);
        // The library pack stands last on purpose, since its name alone doesn't make it list the
        // music folder.
        setPacks({ { "Chill", "CHILL" }, { "Beats", "BEATS" }, { "Library", "ITunes Library" } });
        fake.setPath("Musics/Chill", nlohmann::json { { "x", itemRow("sun rise", "sunrise", 1) }, { "y", itemRow("late NIGHT", "night", 2) } });
        fake.setPath("Musics/Beats", nlohmann::json { { "x", itemRow("drum loop", "night", 1) } });
        // A backend song for the library pack as well, so a test can tell which source filled the
        // list: "catalogue song" comes from the backend, "Locked" and "Own Song" from the folder.
        fake.setPath("Musics/Library", nlohmann::json { { "x", itemRow("catalogue song", "sunrise", 1) } });
    }
    void TearDown() override {
        // The screen is released before the overrides it works with are taken away.
        screen.reset();
        MNTAddMusicViewController::setMusicFolderForTesting(std::nullopt);
        mntSetMusicLibraryForTesting(nullptr);
        sys::permissions::setMediaLibraryStatusForTesting(std::nullopt);
        BrowserTest::TearDown();
    }
    // Packs after the built-in ones, in the given order.
    void setPacks(const std::vector<std::pair<std::string, std::string>>& packs) {
        // The keys sort as text, with "10" before "2", so beyond ten packs the given order rests
        // on the number 100 + i and not on the key.
        nlohmann::json rows = nlohmann::json::object();
        for (size_t i = 0; i < packs.size(); ++i)
            rows[std::to_string(i)] = packRow(packs[i].first, packs[i].second, "music", 100 + static_cast<int>(i));
        fake.setPath("Products", rows);
    }
    // Returns only when songs are present and no update is running, so a test starts from a loaded
    // list. The backend must therefore offer at least one song for the pack shown first.
    void open() {
        screen = std::make_shared<MNTAddMusicViewController>();
        screen->setDelegate(chooser);
        present(screen);
        ASSERT_TRUE(settle([&] { return !screen->musics().empty() && !screen->updateTableInProgress(); }));
        rest();
    }
    std::vector<std::string> shownNames() const {
        std::vector<std::string> names;
        for (const auto& m : screen->musics())
            names.push_back(m->name());
        return names;
    }
    void tapPack(int index) {
        // Checked before indexing, as a pack that didn't load would otherwise mean a read past the
        // end of the array.
        ASSERT_LT(index, static_cast<int>(screen->packButtonArray().size()));
        sim->tapView(screen->packButtonArray()[index].get());
    }
    // The result is used as an index into the buttons too, so packs and buttons must stand in the
    // same order. An unknown id fails the test but still returns 0, which lets the caller carry
    // on.
    int packIndex(const std::string& id) const {
        for (size_t i = 0; i < screen->musicPacks().size(); ++i)
            if (screen->musicPacks()[i]->productID() == id)
                return static_cast<int>(i);
        ADD_FAILURE() << "no pack " << id;
        return 0;
    }
    // Selects a pack and waits for its list.
    void choosePack(const std::string& id) {
        tapPack(packIndex(id));
        // Gives the tap time to start the load. Without this the wait below could pass at once,
        // with the previous pack's songs still listed.
        sim->advance(0.3);
        ASSERT_TRUE(settle([&] { return !screen->updateTableInProgress(); }));
        rest();
    }
    int lastPack() const { return static_cast<int>(screen->packButtonArray().size()) - 1; }
    // Null when nothing is presented or when the presented controller isn't an alert.
    ui::AlertController* shownAlert() const { return dynamic_cast<ui::AlertController*>(screen->presentedViewController().get()); }

    std::shared_ptr<sys::MusicLibrary> library;
    std::shared_ptr<MNTAddMusicViewController> screen;
    std::shared_ptr<Chooser> chooser { std::make_shared<Chooser>() };
};

}  // namespace

TEST_F(MusicBrowserTest, OnlyTheLastPackNamedLikeTheLibraryListsTheMusicFolder) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> packs;
        bool lastIsLibrary;
    };
    // The second case shows that the name is compared without regard to case, the third that the
    // right name in any place but the last isn't enough.
    const Case cases[] = {
        { { { "Chill", "CHILL" }, { "Library", "ITunes Library" } }, true },
        { { { "Chill", "CHILL" }, { "Library", "itunes LIBRARY" } }, true },
        { { { "Library", "ITunes Library" }, { "Chill", "CHILL" } }, false },
    };
    for (const auto& c : cases) {
        setPacks(c.packs);
        fake.setPath("Musics/Chill", nlohmann::json { { "x", itemRow("sun rise", "sunrise", 1) } });
        open();
        ASSERT_EQ(screen->musicPacks().back()->productID(), c.packs.back().first);
        choosePack(c.packs.back().first);
        if (c.lastIsLibrary)
            EXPECT_EQ(shownNames(), (std::vector<std::string> { "Locked", "Own Song" })) << c.packs.back().second;
        else
            EXPECT_EQ(shownNames(), (std::vector<std::string> { "sun rise" })) << c.packs.back().second;
        // The same name on a pack that is not the last one lists the catalogue's songs.
        if (!c.lastIsLibrary) {
            choosePack("Library");
            EXPECT_EQ(shownNames(), (std::vector<std::string> { "catalogue song" }));
        }
        screen->dismissViewController();
        sim->advance(1);
        screen.reset();
        // The next case serves other packs from the same paths, and lists cached here would hide
        // them.
        cache->removeAll();
    }
}

TEST_F(MusicBrowserTest, APreviewPlaysPausesResumesAndAChoiceArrivesAfterTheCloseBegan) {
    open();
    choosePack("Chill");
    // Only the row's title is capitalized. The sound keeps its own name, so the delegate below
    // receives "late NIGHT".
    EXPECT_EQ(screen->cellAt(1)->titleLabel()->text(), "Late Night");
    tapRow(*screen, 1);
    auto player = screen->audioPlayer();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->isPlaying());
    // Playback and screen run on separate clocks: the first call moves the song on, the second
    // lets the display link pick up the new position. At about 2 s of audio the bar stands near
    // 0.25.
    playerClock->advance(0.5);
    sim->advance(0.1);
    EXPECT_NEAR(screen->cellAt(1)->playingPercent(), 0.5 / player->duration(), 1e-6);
    tapRow(*screen, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(screen->displayLink()->isPaused());
    // The third tap on the same row resumes at 0.5 s instead of starting over.
    tapRow(*screen, 1);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 0.5, 1e-6);
    // Another row starts its own song from the beginning.
    tapRow(*screen, 0);
    ASSERT_NE(screen->audioPlayer(), player);
    EXPECT_NEAR(screen->audioPlayer()->currentTime(), 0, 1e-6);

    // The button belongs to row 1 while row 0 is playing: the choice follows the button, and the
    // preview stops whichever row it came from.
    tapButton(*screen, 1);
    EXPECT_FALSE(screen->audioPlayer()->isPlaying());
    EXPECT_EQ(chooser->chosen, (std::vector<std::string> { "late NIGHT" }));
    EXPECT_TRUE(chooser->dismissingAtDelivery);
    sim->advance(1);
    EXPECT_FALSE(screen->presentingViewController());
}

TEST_F(MusicBrowserTest, CancelDeliversNothingAndEndsTheLibraryObserver) {
    // Other parts of the process may hold observers as well, so only the difference from this
    // count is checked.
    size_t before = foundation::NotificationCenter::defaultCenter().observerCount();
    open();
    EXPECT_TRUE(screen->isObservingLibrary());
    EXPECT_EQ(foundation::NotificationCenter::defaultCenter().observerCount(), before + 1);
    sim->tapView(screen->cancelButton());
    sim->advance(1);
    EXPECT_TRUE(chooser->chosen.empty());
    EXPECT_FALSE(screen->isObservingLibrary());
    EXPECT_EQ(foundation::NotificationCenter::defaultCenter().observerCount(), before);
    EXPECT_TRUE(screen->displayLink()->isPaused());
}

TEST_F(MusicBrowserTest, AProtectedSongIsRefusedWithItsAlertOnPreviewAndOnChoice) {
    open();
    choosePack("Library");
    ASSERT_EQ(shownNames().size(), 2u);
    ASSERT_EQ(shownNames()[0], "Locked");
    // The button comes first, to test the refusal on choosing; the row tap further down tests it
    // on previewing.
    tapButton(*screen, 0);
    sim->advance(0.5);
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->alertTitle(), "");
    EXPECT_EQ(shownAlert()->message(), MNTConstants::getLocalizedString("This music is DRM protected. Unfortunately, you’re not allowed to use it"));
    EXPECT_TRUE(chooser->chosen.empty());
    // The first alert has to go before the row is tapped, or it could pass for the second one.
    shownAlert()->triggerAction(*shownAlert()->actions().front());
    sim->advance(0.5);
    tapRow(*screen, 0);
    sim->advance(0.5);
    ASSERT_TRUE(shownAlert());
    // A refused preview must leave neither a player nor a selected row behind.
    EXPECT_FALSE(screen->audioPlayer());
    EXPECT_FALSE(screen->selectedIndexPath());
    shownAlert()->triggerAction(*shownAlert()->actions().front());
    sim->advance(0.5);
    // The playable song of the folder is delivered.
    tapButton(*screen, 1);
    EXPECT_EQ(chooser->chosen, (std::vector<std::string> { "Own Song" }));
}

TEST_F(MusicBrowserTest, ACloudItemIsRefusedWithItsAlert) {
    open();
    auto cloud = std::make_shared<MNTiTunesMusic>();
    cloud->setName("far away");
    // The URL points at a song that plays, so only the cloud flag can cause the refusal.
    cloud->setAssetURL(dir.file("library/Own Song.mp3"));
    cloud->setIsCloudItem(true);
    screen->setMusicsForTesting({ cloud });
    rest();
    tapButton(*screen, 0);
    sim->advance(0.5);
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message(),
              MNTConstants::getLocalizedString("This music seems to be on your iCloud. Please sync it to your device to be able to use it in Montaro"));
    EXPECT_TRUE(chooser->chosen.empty());
}

TEST_F(MusicBrowserTest, PacksTappedQuicklyShowTheLaterPacksSongs) {
    open();
    // Longer than the 0.3 s that follow, so the answer for Beats is still outstanding when Chill
    // is pressed.
    fake.setDatabaseDelay(0.4);
    tapPack(packIndex("Beats"));
    sim->advance(0.3);  // the first pack's load is under way
    ASSERT_TRUE(screen->updateTableInProgress());
    // The spinner covers the strip while an uncached list loads; the button is pressed directly.
    screen->musicPackButtonTapped(*screen->packButtonArray()[packIndex("Chill")]);
    sim->advance(0.3);
    ASSERT_TRUE(settle([&] { return !screen->updateTableInProgress(); }));
    rest();
    EXPECT_EQ(screen->selectedPackButton(), screen->packButtonArray()[packIndex("Chill")].get());
    EXPECT_EQ(screen->selectedMusicProduct()->productID(), "Chill");
    // The late answer for Beats must not replace this list; "drum loop" appearing here would mean
    // that it did.
    EXPECT_EQ(shownNames(), (std::vector<std::string> { "sun rise", "late NIGHT" }));
}

TEST_F(MusicBrowserTest, ALibraryChangeReloadsOnlyWhileTheLastPackIsSelected) {
    open();
    choosePack("Chill");
    // The song list alone couldn't reveal a reload that brought the same songs, so the requests
    // are counted too.
    size_t requests = fake.server().requestCount();
    foundation::NotificationCenter::defaultCenter().post(sys::kMusicLibraryDidChangeNotification);
    sim->advance(1);
    EXPECT_EQ(shownNames(), (std::vector<std::string> { "sun rise", "late NIGHT" }));
    EXPECT_EQ(fake.server().requestCount(), requests);

    choosePack("Library");
    ASSERT_EQ(shownNames()[0], "Locked");
    ASSERT_TRUE(testsupport::makeAudio(dir.file("library/Added.mp3"), 1.0));
    // The reload depends on the modification date. Ten seconds ahead puts this file clearly after
    // the others, which were written only moments ago.
    std::filesystem::last_write_time(dir.file("library/Added.mp3"), std::filesystem::file_time_type::clock::now() + std::chrono::seconds(10));
    foundation::NotificationCenter::defaultCenter().post(sys::kMusicLibraryDidChangeNotification);
    sim->advance(0.3);
    ASSERT_TRUE(settle([&] { return shownNames().size() == 3 && !screen->updateTableInProgress(); }));
    EXPECT_EQ(shownNames()[0], "Added");
    // The same modification date again changes nothing.
    screen->setMusicsForTesting({});
    foundation::NotificationCenter::defaultCenter().post(sys::kMusicLibraryDidChangeNotification);
    sim->advance(1);
    EXPECT_TRUE(screen->musics().empty());
}

TEST_F(MusicBrowserTest, AnEmptyListShowsTheLabelAndItsStaleRowsIgnoreTaps) {
    open();
    screen->setMusicsForTesting({});
    EXPECT_FALSE(screen->noMusicFoundWarningLabel()->isHidden());
    // Row 0 no longer has a song behind it, so both taps must end without a player or a choice.
    tapRow(*screen, 0);
    tapButton(*screen, 0);
    EXPECT_FALSE(screen->audioPlayer());
    EXPECT_TRUE(chooser->chosen.empty());
}

TEST_F(MusicBrowserTest, ANarrowStripIsCentredAndAWideOneSlidesItsButtonsInward) {
    open();
    double w = screen->view()->bounds().width();
    ui::Rect strip = screen->packScrollView()->frame();
    // Three packs need less than the available width of w - 30, so the strip shrinks to its
    // content and is centred.
    EXPECT_LT(strip.width(), w - 30);
    EXPECT_NEAR(strip.midX(), w / 2, 0.5);
    screen->dismissViewController();
    sim->advance(1);

    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 12; ++i)
        many.push_back({ "P" + std::to_string(i), "PACK NUMBER " + std::to_string(i) });
    setPacks(many);
    fake.setPath("Musics/P0", nlohmann::json { { "x", itemRow("sun rise", "sunrise", 1) } });
    // Otherwise the reopened screen could show the three cached packs instead of the twelve.
    cache->removeAll();
    open();
    auto scroll = screen->packScrollView();
    EXPECT_NEAR(scroll->frame().width(), w - 30, 0.5) << scroll->contentSize().width;
    // Near the right edge: the button ends three widths from the right.
    double visible = scroll->bounds().width();
    // Picks the first button whose left edge lies within three of its own widths of the right
    // edge, as only such a button makes the strip slide.
    ui::Button* near = nullptr;
    for (const auto& b : screen->packButtonArray())
        if (!near && b->convertRectTo(b->bounds(), screen->view().get()).minX() > visible - 3 * b->frame().width())
            near = b.get();
    ASSERT_TRUE(near);
    auto& right = *near;
    // Measured before the tap, because sliding moves the button.
    double x = right.convertRectTo(right.bounds(), screen->view().get()).minX();
    double bw = right.frame().width();
    // The offset that puts the button's left edge three widths from the right, limited to the end
    // of the content. With 360 visible, a width of 100 and the edge at 300, it is 300 - 60 = 240,
    // which moves the edge to 60.
    double expected = std::min(3 * bw - (visible - x), scroll->contentSize().width - visible);
    sim->tapView(&right);
    sim->advance(0.3);
    EXPECT_NEAR(scroll->contentOffset().x, expected, 0.5);
    // The spinner covers the strip while a list loads, so the next tap has to wait until it is
    // gone.
    ASSERT_TRUE(settle([&] { return !screen->updateTableInProgress() && !ui::ProgressOverlay::isVisible(); }));
    // Near the left edge again: two widths from the left, never below 0.
    auto& left = *screen->packButtonArray()[1];
    double lx = left.convertRectTo(left.bounds(), screen->view().get()).minX();
    double lw = left.frame().width();
    // The sliding to the right below applies only to a button within two widths of the left edge.
    ASSERT_LT(lx, 2 * lw);
    // From offset 240, with the left edge at 50 and a width of 100, the result is 240 + 50 - 200 =
    // 90. From offset 100 it would be -50, which is held at 0.
    double expectedLeft = std::max(scroll->contentOffset().x + lx - 2 * lw, 0.0);
    sim->tapView(&left);
    sim->advance(0.3);
    EXPECT_NEAR(scroll->contentOffset().x, expectedLeft, 0.5);
}
