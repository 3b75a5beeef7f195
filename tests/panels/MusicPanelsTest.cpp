// The music panel and the music trim panel in the menu bar, the preview on the media layer's audio
// player on the null sink and a manual clock.
#include "PanelsFixture.hpp"
#include "av/Asset.hpp"
#include "av/AudioOutput.hpp"
#include "av/Player.hpp"
#include "model/MNTMusicClip.hpp"
#include "support/TestSupport.hpp"

using namespace paneltest;
using foundation::Time;

namespace {

// Two clocks are at work: the player follows the manual player clock and the views follow the
// simulator, so a test of playback has to move both.
class MusicPanelsTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        clock = std::make_shared<av::ManualPlayerClock>();
        // The options are set on the class, so they have to be in place before a test opens the
        // trim panel, and TearDown empties them for the tests that follow.
        MNTMusicClipTrimSettingsView::setPlayerOptions({ av::makeNullAudioOutput(), clock });
        path = dir.file("song.m4a");
        // The file lasts 4 seconds, which fixes the scale of the strip: 310 points / 4 s = 77.5
        // points a second. A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(testsupport::makeAudio(path, 4.0));
    }
    void TearDown() override {
        MNTMusicClipTrimSettingsView::setPlayerOptions({});
        MenuTest::TearDown();
    }
    // The asset is the 4-second file whatever length is asked for; start and length only set the
    // trim range.
    std::shared_ptr<MNTMusicClip> song(const std::string& id, double start, double length) {
        auto clip = assetClip<MNTMusicClip>(id, "Summer");
        clip->setAsset(av::URLAsset::make(path));
        clip->setTrimTimeRange(foundation::TimeRange::make(sec(start), sec(length)));
        return clip;
    }
    // Shows the music panel for the clip, then its trim panel.
    MNTMusicClipTrimSettingsView* openTrim(const std::shared_ptr<MNTMusicClip>& clip) {
        menu->showMenuForClip(clip);
        settle();
        // The panel has to settle first so that the tool is in place for the tap. EXPECT is used
        // because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(sim->tapId("music.tool.trim"));
        settle();
        return menu->musicClipTrimSettingsView();
    }
    void run(double seconds) {
        // The player's clock moves first, so that view updates run by the simulator already read
        // the new time.
        clock->advance(seconds);
        sim->advance(seconds);
    }
    testsupport::TempDir dir;
    std::string path;
    std::shared_ptr<av::ManualPlayerClock> clock;
};

}  // namespace

TEST_F(MusicPanelsTest, TheTitleNamesTheMusicAndItsUsedLength) {
    struct Case {
        std::string name;
        double seconds;
        std::string title;
    };
    // The fraction is dropped, not rounded: 83.7 s gives 01:23. From an hour on, the hours stand
    // unpadded: 3725 = 3600 + 2 * 60 + 5 gives 1:02:05. A long name is cut after 15 characters,
    // spaces included, and gets three dots. The lengths may exceed the 4-second file because the
    // title uses the trim range.
    const Case cases[] = {
        { "Summer", 83.7, "Music - SUMMER (01:23)" },
        { "Summer", 3725, "Music - SUMMER (1:02:05)" },
        { "A Long Summer Song", 5, "Music - A LONG SUMMER S... (00:05)" },
    };
    auto* panel = menu->musicClipSettingsView();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto clip = song("m", 0, c.seconds);
        clip->setName(c.name);
        menu->showMenuForClip(clip);
        settle();
        EXPECT_EQ(panel->titleLabel()->text(), c.title);
    }
    EXPECT_EQ(panel->volumeSliderValueLabel()->text(), "100");
    panel->volumeSlider()->setValue(0.37);
    // The handler is called by hand after the value is set; it writes the volume to the clip and
    // renews the label.
    panel->volumeSliderValueChanged();
    EXPECT_DOUBLE_EQ(panel->clip()->volume(), 0.37);
    EXPECT_EQ(panel->volumeSliderValueLabel()->text(), "37");
}

TEST_F(MusicPanelsTest, AFullLengthClipPutsTheKnobsAtTheStripEnds) {
    auto* panel = openTrim(song("m", 0, 4));
    auto* trimmer = panel->audioTrimmer();
    const double W = trimmer->bounds().size.width;
    EXPECT_DOUBLE_EQ(W, 390 - 80);
    // The knobs sit outside the marked range: the start knob's right edge marks the start and the
    // end knob's left edge marks the end.
    EXPECT_NEAR(trimmer->trimStartKnobView()->frame().maxX(), 0, 1e-9);
    EXPECT_NEAR(trimmer->trimEndKnobView()->frame().minX(), W, 0.5);
    EXPECT_EQ(trimmer->trimStartTimeLabel()->text(), "00.0");
    EXPECT_EQ(trimmer->trimEndTimeLabel()->text(), "04.0");
    // The bars come from the clip's identifier: the same clip draws them the same way.
    auto bars = trimmer->barHeights();
    // With W = 310, 310 / 6 - 1 is 50.67, cut to 50, plus one makes 51 bars.
    EXPECT_EQ(bars.size(), size_t(W / 6 - 1) + 1);
    for (double h : bars) {
        EXPECT_GE(h, 5);
        EXPECT_LE(h, 5 + 45 - 11);
    }
    // A new clip object with an equal identifier shows that the heights don't depend on the object
    // itself.
    panel->setClip(song("m", 0, 4));
    EXPECT_EQ(trimmer->barHeights(), bars);
    panel->setClip(song("other", 0, 4));
    EXPECT_NE(trimmer->barHeights(), bars);
}

TEST_F(MusicPanelsTest, ADragThatWouldLeaveLessThanHalfASecondIsIgnored) {
    auto clip = song("m", 0, 4);
    auto* panel = openTrim(clip);
    auto* trimmer = panel->audioTrimmer();
    const double W = trimmer->bounds().size.width;  // 77.5 points a second; 0.5 s is 38.75
    ui::Point at = sim->centerOf(trimmer->trimEndKnobView());
    const double left = at.x - trimmer->trimEndKnobView()->center().x;  // window x of the strip's 0
    window->touchDown(0, at, ui::now());
    for (double x : { 250.0, 100.0, 60.0, 800.0 }) {
        at.x = left + x;
        window->touchMove(0, at, ui::now() + 0.01);
        sim->advance(1.0 / 60);
    }
    window->touchUp(0, at, ui::now());
    sim->advance(0.1);
    // 250 begins the pan, 100 and 60 move the knob (gaps of 85 and 45 points), 800 lies beyond
    // W + 15 and leaves it where it was.
    EXPECT_NEAR(trimmer->trimEndKnobView()->center().x, 60, 0.2);
    // The time belongs to the knob's left edge, 15 points before its centre: 60 - 15 = 45 points,
    // and 4 * 45 / 310 is about 0.58 s.
    EXPECT_NEAR(trimmer->trimEndTime().seconds(), 4 * 45 / W, 1.0 / 600);
    at = sim->centerOf(trimmer->trimEndKnobView());
    window->touchDown(0, at, ui::now());
    // The first move only begins the pan, so the second is the one under test.
    for (double x : { 40.0, 50.0 }) {
        at.x = left + x;
        window->touchMove(0, at, ui::now() + 0.01);
        sim->advance(1.0 / 60);
    }
    window->touchUp(0, at, ui::now());
    sim->advance(0.1);
    // At 50 the gap would be 35 points, under 0.5 s: the knob stays at 60.
    EXPECT_NEAR(trimmer->trimEndKnobView()->center().x, 60, 0.2);
    // DONE writes the marked range.
    ASSERT_TRUE(sim->tapId("musictrim.done"));
    EXPECT_EQ(clip->trimTimeRange().start, Time::zero());
    EXPECT_NEAR(clip->trimTimeRange().duration.seconds(), 4 * 45 / W, 1.0 / 600);
}

TEST_F(MusicPanelsTest, PlaybackStartsAtTheMarkedStartAndStopsAtItsEnd) {
    auto* panel = openTrim(song("m", 1, 1));
    // The player is fetched once and used in all three rounds, so a cancel must leave this same
    // player able to play again.
    auto player = panel->audioPlayer();
    ASSERT_TRUE(player);
    for (const char* round : { "first", "after a cancel of all operations", "again" }) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(sim->tapId("musictrim.play"));
        EXPECT_TRUE(player->isPlaying());
        // The clip covers seconds 1 to 2 of the file. Later rounds must go back to 1, not resume
        // from where the last one stopped.
        EXPECT_NEAR(player->currentTime(), 1, 0.02);
        EXPECT_TRUE(panel->playPauseButton()->isSelected());
        run(0.5);
        EXPECT_TRUE(player->isPlaying());
        // Half a second in, the file time is 1.5 s: 1.5 / 4 * 310 = 116.25 points. The tolerance
        // equals 0.05 s on the strip.
        EXPECT_NEAR(panel->audioTrimmer()->playIndicatorView()->center().x, 1.5 / 4 * 310, 310 / 4 * 0.05);
        // 0.5 + 0.6 = 1.1 s passes the one-second range, while the file itself still has nearly
        // two seconds left.
        run(0.6);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_FALSE(panel->playPauseButton()->isSelected());
        menu->cancelAllOperations();
    }
}

TEST_F(MusicPanelsTest, DoneAlwaysReportsAndFadesAreWrittenAtOnce) {
    auto clip = song("m", 0.5, 2);
    auto* panel = openTrim(clip);
    ASSERT_TRUE(sim->tapId("musictrim.fadein"));
    // The fade is read from the clip before DONE is tapped: unlike the trim range, it doesn't wait
    // for it.
    EXPECT_TRUE(clip->fadeIn());
    EXPECT_TRUE(panel->fadeInToggleButton()->isSelected());
    ASSERT_TRUE(sim->tapId("musictrim.fadein"));
    EXPECT_FALSE(clip->fadeIn());
    EXPECT_EQ(panel->fadeInToggleButton()->backgroundColor().a, 0.05);
    ASSERT_TRUE(sim->tapId("musictrim.fadeout"));
    EXPECT_TRUE(clip->fadeOut());
    // Throws away the events gathered so far, so that the next check sees only what DONE causes.
    takeEvents();
    ASSERT_TRUE(sim->tapId("musictrim.done"));
    // No knob was moved, so the range is the same, yet the save below is still expected.
    EXPECT_EQ(clip->trimTimeRange(), foundation::TimeRange::make(sec(0.5), sec(2)));
    // The menu shows the music panel again and saves.
    EXPECT_EQ(takeEvents(), std::vector<std::string>({ "save" }));
    settle();
    // The title shows the length, 2 s, not the end of the range at 2.5 s.
    EXPECT_EQ(menu->musicClipSettingsView()->titleLabel()->text(), "Music - SUMMER (00:02)");
}
