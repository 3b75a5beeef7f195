// The sound panel's preview on the media layer's audio player, on the null sink.
#include <fstream>

#include "PanelsFixture.hpp"
#include "av/Asset.hpp"
#include "av/AudioOutput.hpp"
#include "av/Player.hpp"
#include "support/TestSupport.hpp"
#include "ui/ProgressOverlay.hpp"

using namespace paneltest;

namespace {

// Notes whether the preview still played when the panel reported.
class PlayingProbe : public MNTAssetClipVolumeSettingsViewDelegate {
public:
    std::vector<std::string> events;
    // The player is asked inside the callback, so the text shows its state at the moment of the
    // report, not after the tap has finished. A panel without a player counts as paused.
    void note(MNTAssetClipVolumeSettingsView& panel, const char* what) {
        events.push_back(std::string(what) + (panel.player() && panel.player()->isPlaying() ? " while playing" : " paused"));
    }
    void assetClipVolumeSettingsViewAppliedWithClip(MNTAssetClipVolumeSettingsView& panel, const std::shared_ptr<MNTAssetClip>&) override {
        note(panel, "done");
    }
    void assetClipVolumeSettingsViewRemovedClip(MNTAssetClipVolumeSettingsView& panel, const std::shared_ptr<MNTAssetClip>&) override {
        note(panel, "remove");
    }
};

// Swaps the panel's player maker for one that uses a null output and a manual clock, so the tests
// need no sound device and no real time passes in the preview.
class SoundPreviewTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        clock = std::make_shared<av::ManualPlayerClock>();
        MNTAssetClipVolumeSettingsView::setPlayerMaker(MNTAssetClipVolumeSettingsView::mediaLayerPlayerMaker({ av::makeNullAudioOutput(), clock }));
        path = dir.file("bell.m4a");
        ASSERT_TRUE(testsupport::makeAudio(path, 1.0));
    }
    void TearDown() override {
        // The maker is set on the panel class, not on one panel, so it would otherwise stay in
        // place for tests that run after this one.
        MNTAssetClipVolumeSettingsView::setPlayerMaker({});
        MenuTest::TearDown();
    }
    template <class T>
    std::shared_ptr<T> clipOf(const std::string& id, const std::string& file, double volume) {
        auto clip = assetClip<T>(id);
        clip->setAsset(av::URLAsset::make(file));
        clip->setVolume(volume);
        return clip;
    }
    testsupport::TempDir dir;
    std::string path;
    std::shared_ptr<av::ManualPlayerClock> clock;
};

}  // namespace

TEST_F(SoundPreviewTest, PlaysTheWholeFileAtTheSlidersVolumeAndStopsOnAClipSwitch) {
    auto sound = clipOf<MNTSoundClip>("sound", path, 0.4);
    auto voice = clipOf<MNTVoiceClip>("voice", path, 1);
    menu->showMenuForClip(sound);
    settle();
    auto* panel = menu->assetClipVolumeSettingsView();
    // Holding the player here lets the test still question it after the panel has gone on to
    // another clip.
    auto first = panel->player();
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->volume(), 0.4);
    ASSERT_TRUE(sim->tapId("sound.play"));
    EXPECT_TRUE(first->isPlaying());
    EXPECT_NEAR(first->currentTime(), 0, 0.05);
    EXPECT_TRUE(panel->playPauseButton()->isSelected());
    panel->volumeSlider()->setValue(0.9);
    panel->volumeSliderValueChanged();
    // One slider change has to reach both the player that is running and the clip itself.
    EXPECT_FLOAT_EQ(first->volume(), 0.9);
    EXPECT_DOUBLE_EQ(sound->volume(), 0.9);

    menu->showMenuForClip(voice);
    EXPECT_FALSE(first->isPlaying());
    auto second = panel->player();
    ASSERT_TRUE(second);
    // Both clips use the same file, so a different player shows that the panel makes a new one per
    // clip and does not reuse one by path.
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->isPlaying());
    // The switch leaves the button selected although the new player is paused. The next tap
    // therefore has to start the sound and keep the button selected, and only the tap after it
    // pauses and deselects. A tap that merely flipped the button would fail here.
    EXPECT_TRUE(panel->playPauseButton()->isSelected());
    ASSERT_TRUE(sim->tapId("sound.play"));
    EXPECT_TRUE(second->isPlaying());
    EXPECT_TRUE(panel->playPauseButton()->isSelected());
    ASSERT_TRUE(sim->tapId("sound.play"));
    EXPECT_FALSE(second->isPlaying());
    EXPECT_FALSE(panel->playPauseButton()->isSelected());
}

TEST_F(SoundPreviewTest, RemoveAndDonePauseBeforeTheyReport) {
    auto sound = clipOf<MNTSoundClip>("sound", path, 1);
    menu->showMenuForClip(sound);
    settle();
    auto* panel = menu->assetClipVolumeSettingsView();
    auto probe = std::make_shared<PlayingProbe>();
    panel->setDelegate(probe);
    for (const char* id : { "sound.remove", "sound.done" }) {
        ASSERT_TRUE(sim->tapId("sound.play"));
        ASSERT_TRUE(panel->player()->isPlaying());
        ASSERT_TRUE(sim->tapId(id));
        // Deselects the button by hand so that the second round starts from the same button state
        // as the first.
        panel->playPauseButton()->setSelected(false);
    }
    // Comparing the whole list also checks the order and that each button reports exactly once.
    EXPECT_EQ(probe->events, (std::vector<std::string> { "remove paused", "done paused" }));
}

TEST_F(SoundPreviewTest, AnUnreadableFileLeavesNoPlayerAndNoMessage) {
    std::string text = dir.file("broken.m4a");
    // The file exists and has a sound's extension, but its content cannot be decoded, so the
    // failure comes from reading it and not from a missing path.
    std::ofstream(text) << "not a sound";
    auto broken = clipOf<MNTSoundClip>("broken", text, 0.5);
    menu->showMenuForClip(broken);
    settle();
    auto* panel = menu->assetClipVolumeSettingsView();
    EXPECT_FALSE(panel->player());
    ASSERT_TRUE(sim->tapId("sound.play"));
    // The button changes on a tap even with no player behind it.
    EXPECT_TRUE(panel->playPauseButton()->isSelected());
    panel->volumeSlider()->setValue(0.2);
    panel->volumeSliderValueChanged();
    // The volume is stored in the clip without needing a player.
    EXPECT_DOUBLE_EQ(broken->volume(), 0.2);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    EXPECT_TRUE(recorder->events.empty());
}
