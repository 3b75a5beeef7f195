/*
 * Drives the clip edit screen without a display and checks what it does to a clip, to the timeline
 * and to the saved project. A test builds a project with the fixture, adds stills or movies at
 * given timeline positions, opens the screen on one clip, moves sliders or taps menus, and ends
 * with Done or Cancel. The outcome is read from two places: the clip itself, and the recorder,
 * which counts the screen's reports and keeps the clip and time ranges handed back. The recorder
 * outlives a screen, so tests that open several clear its result before each round.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ClipEditFixture.hpp"
#include "engine/MNTVideoClipComposition.hpp"
#include "editor/MNTAppStyle.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "model/NRVUtilities.hpp"

using namespace clipedittest;
using foundation::Time;
using foundation::TimeRange;
namespace dispatch = foundation::dispatch;

namespace {
// The second argument is a length, not an end: range(13, 2) covers 13 to 15 seconds.
TimeRange range(double start, double length) { return TimeRange::make(sec(start), sec(length)); }
// Keeps the buttons' order, so a comparison with a list checks the order of the menu as well as
// its content.
std::vector<std::string> tagsOf(const std::vector<MNTMenuButton*>& buttons) {
    std::vector<std::string> out;
    for (auto* b : buttons)
        out.push_back(std::to_string(b->tag()));
    return out;
}
}  // namespace

TEST_F(ClipEditTest, TheMenuOffersDurationForStillsAndVolumeAndSpeedForMovies) {
    makeProject(390, 219);
    auto still = addStill(3, 0);
    auto movie = addMovie(1, 3);
    open(still);
    // Tags 3, 7 and 5 are common to both kinds of clip. A still adds 2, a movie adds 4 and 6.
    EXPECT_EQ(tagsOf(screen->menuButtons()), (std::vector<std::string> { "3", "2", "7", "5" }));
    EXPECT_TRUE(screen->videoPlayerControlsView()->isHidden());
    EXPECT_FALSE(screen->durationSettingsView()->isHidden());
    // The background panel is the one showing when the screen opens. Panels are swapped through
    // their alpha, so the test reads alpha here and not isHidden.
    EXPECT_EQ(screen->backgroundEffectsMenuView()->alpha(), 1);
    tapMenu(MNTVideoClipEditViewController::MenuTagAdjustments);
    EXPECT_EQ(screen->backgroundEffectsMenuView()->alpha(), 0);
    EXPECT_EQ(screen->adjustmentSettingsView()->alpha(), 1);
    // The first screen has to be closed, and its dismissal given time to run, before the movie's
    // screen is opened.
    screen->cancelButtonTapped();
    sim->advance(0.5);

    open(movie);
    EXPECT_EQ(tagsOf(screen->menuButtons()), (std::vector<std::string> { "3", "4", "7", "5", "6" }));
    EXPECT_FALSE(screen->videoPlayerControlsView()->isHidden());
    EXPECT_TRUE(screen->durationSettingsView()->isHidden());
}

// Done on a still: the slider opens at the clip's whole seconds + 0.5 and the chosen length
// becomes the clip's, with the range the change frees or needs on the timeline.
TEST_F(ClipEditTest, StillDurationsGiveTheirRangesOnDone) {
    // The still lies at 10 and is 3 seconds long, so it ends at 13. Growing to 5 needs 2 more
    // seconds from the old end, a shift of 13 to 15. Shrinking to 0.5 frees what follows the new
    // end, a removal of 10.5 to 13.
    struct Case {
        double slider;  // none below 0: left untouched
        double seconds;
        std::vector<TimeRange> removal, shift;
    };
    const Case cases[] = {
        { -1, 3, {}, {} },
        { 5.3, 5, {}, { range(13, 2) } },
        { 0.5, 0.5, { range(10.5, 2.5) }, {} },
    };
    makeProject(390, 219);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slider);
        // The still must be alone in the project, as other stills would make Done ask about their
        // duration first.
        project->setVideoClips({});
        recorder->result = {};
        auto clip = addStill(3, 10);
        open(clip);
        // The extra half second is lost again on Done: an untouched 3.5 gives back 3, so the clip
        // keeps its length and neither range is reported.
        EXPECT_FLOAT_EQ(float(screen->durationSlider()->value()), 3.5f);
        if (c.slider >= 0)
            slide(screen->durationSlider(), c.slider);
        screen->doneButtonTapped();
        sim->advance(0.5);
        ASSERT_EQ(recorder->result.calls, 1);
        EXPECT_EQ(recorder->result.clip, clip);
        EXPECT_EQ(recorder->result.removal, c.removal);
        EXPECT_EQ(recorder->result.shift, c.shift);
        EXPECT_EQ(clip->duration(), sec(c.seconds));
        // Nothing may be presented on top of the screen, which shows that Done went through
        // without a question.
        EXPECT_FALSE(screen->presentedViewController());
    }
}

TEST_F(ClipEditTest, DurationLabelShowsTenthsBelowASecondAndWholeSecondsAbove) {
    EXPECT_EQ(MNTVideoClipEditViewController::getDurationTextFromValue(0.62), "0.6 Secs");
    // Whole seconds are cut, not rounded: 12.6 reads 12 and not 13. Exactly 1.0 already belongs to
    // the whole seconds.
    EXPECT_EQ(MNTVideoClipEditViewController::getDurationTextFromValue(12.6), "12 Secs");
    EXPECT_EQ(MNTVideoClipEditViewController::getDurationTextFromValue(1.0), "1 Secs");
}

// The duration question for other stills: Yes gives every still the new length and its own range.
TEST_F(ClipEditTest, DurationQuestionAppliesToEveryStillOrStopsAsking) {
    for (std::string answer : { "Yes", "No & Don't Ask Again" }) {
        SCOPED_TRACE(answer);
        recorder->result = {};
        // Each answer gets a new project, so neither the changed lengths nor the project's flag
        // for asking carry over to the next round.
        makeProject(390, 219);
        auto first = addStill(3, 0);
        auto second = addStill(4, 3);
        // The movie shows that Yes reaches stills alone: no range is expected for it.
        addMovie(1, 7);
        open(first);
        slide(screen->durationSlider(), 2.2);
        screen->doneButtonTapped();
        sim->advance(0.5);
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->alertTitle(), "Do You Want To Apply This Duration Change To Your Other Image Clips As Well?");
        // The report waits for the answer. Done by itself has not told the recorder anything yet.
        EXPECT_EQ(recorder->result.calls, 0);
        // The loop variable hides the fixture's method of the same name, hence the explicit this.
        this->answer(answer);
        ASSERT_EQ(recorder->result.calls, 1);
        if (answer == "Yes") {
            EXPECT_EQ(second->duration(), sec(2));
            // The slider's 2.2 becomes 2 seconds. The first still, 0 to 3, frees 2 to 3, and the
            // second, 3 to 7, frees 5 to 7. Both ranges are in timeline positions from before the
            // change: the second is not moved forward by the second that the first one frees.
            EXPECT_EQ(recorder->result.removal, (std::vector<TimeRange> { range(2, 1), range(5, 2) }));
            EXPECT_TRUE(project->askToAdjustOtherVideoClipsDuration());
        } else {
            EXPECT_EQ(second->duration(), sec(4));
            EXPECT_EQ(recorder->result.removal, (std::vector<TimeRange> { range(2, 1) }));
            EXPECT_FALSE(project->askToAdjustOtherVideoClipsDuration());
        }
        sim->advance(1);
        EXPECT_FALSE(root->presentedViewController());
    }
}

// Speed is taken on release: the preview is rebuilt at once (played from 0) and Done reports the
// range the new length frees or needs.
TEST_F(ClipEditTest, SpeedRebuildsThePreviewAndDoneGivesTheRange) {
    // The movie lies from 10 to 18. At speed 2 it lasts 4 seconds and frees 14 to 18; at 0.5 it
    // lasts 16 and needs 8 more from its old end at 18. The last field picks how the finger leaves
    // the slider, since a release outside it must count just like one inside.
    struct Case {
        double speed;
        double length;
        std::vector<TimeRange> removal, shift;
        bool releasedOutside;
    };
    const Case cases[] = {
        { 2.0, 4, { range(14, 4) }, {}, false },
        { 0.5, 16, {}, { range(18, 8) }, true },
    };
    makeProject(390, 219);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        recorder->result = {};
        project->setVideoClips({});
        auto clip = addMovie(8, 10, "", false);
        open(clip);
        ASSERT_TRUE(playerReady());
        tapMenu(MNTVideoClipEditViewController::MenuTagSpeed);
        screen->speedSlider()->setValue(c.speed);
        // A drag is sent in its two parts: the value change updates the label, and the release
        // further down makes the clip take the speed.
        screen->speedSlider()->sendActionsForControlEvents(ui::ControlEventValueChanged);
        EXPECT_EQ(screen->speedSliderValueLabel()->text(), foundation::format("%.1fx", c.speed));
        screen->speedSlider()->sendActionsForControlEvents(c.releasedOutside ? ui::ControlEventTouchUpOutside : ui::ControlEventTouchUpInside);
        // The clip keeps a factor on time, the inverse of the speed: speed 2 is stored as 0.5 and
        // speed 0.5 as 2.
        EXPECT_DOUBLE_EQ(clip->videoTimeScaleFactor(), 1 / c.speed);
        EXPECT_NEAR(screen->videoClipComposition()->composition()->duration().seconds(), c.length, 0.05);
        // The label and the time slider must follow the rebuilt composition. If they kept the old
        // length, the slider would still end at 8.
        EXPECT_EQ(screen->totalVideoTimeLabel()->text(), stringFromCMTime(screen->videoClipComposition()->composition()->duration(), true));
        EXPECT_NEAR(screen->videoTimeSlider()->maximumValue(), c.length, 0.05);
        // Playback starts some time after the release, so the main loop has to run until the
        // player reports it. A position below 0.5 then shows that it began at the start.
        ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return screen->videoPlayerView()->isPlaying(); }, 10));
        EXPECT_LT(screen->videoPlayerView()->currentTime().seconds(), 0.5);
        screen->doneButtonTapped();
        sim->advance(0.5);
        ASSERT_EQ(recorder->result.calls, 1);
        EXPECT_EQ(recorder->result.removal, c.removal);
        EXPECT_EQ(recorder->result.shift, c.shift);
    }
}

TEST_F(ClipEditTest, APreviewOfAtMostFourTenthsIsRefusedOnDone) {
    makeProject(390, 219);
    // A movie of 1 second makes the factor equal to the preview's length: 0.3 seconds is refused
    // and 0.45 is accepted.
    for (double factor : { 0.3, 0.45 }) {
        SCOPED_TRACE(factor);
        recorder->result = {};
        project->setVideoClips({});
        auto clip = addMovie(1, 0, "", false);
        clip->setVideoTimeScaleFactor(factor);
        open(clip);
        screen->doneButtonTapped();
        sim->advance(0.5);
        if (factor < 0.4) {
            ASSERT_TRUE(alert());
            EXPECT_EQ(alert()->alertTitle(), "Clip Too Short");
            EXPECT_EQ(alert()->message(), "Your Video Clip Can Be At Least 0.5 Seconds Long. Speed It Down To Make It Longer.");
            EXPECT_EQ(recorder->result.calls, 0);
            answer("Ok");
            // Ok closes the alert and leaves the edit screen open with nothing reported, so the
            // test has to cancel it before the next round. That Cancel counts as a report too,
            // which is why the result is cleared at the top of the loop.
            EXPECT_EQ(recorder->result.calls, 0);
            screen->cancelButtonTapped();
            sim->advance(0.5);
        } else {
            EXPECT_FALSE(alert());
            EXPECT_EQ(recorder->result.calls, 1);
            EXPECT_EQ(recorder->result.clip, clip);
        }
    }
}

// A volume above 1 opens at its place on the slider; the slider sets the preview's gain only,
// and the clip takes the volume on Done.
TEST_F(ClipEditTest, VolumeSliderMapsAboveOneAndAsksAboutOtherMoviesOnlyAfterAChange) {
    makeProject(390, 219);
    auto clip = addMovie(1, 0);
    auto other = addMovie(1, 1);
    // Set before the screen opens, because the slider takes its position from the clip at that
    // moment.
    clip->setVolume(3.0);
    open(clip);
    ASSERT_TRUE(playerReady());
    // Up to 1 the slider and the volume are the same. Above 1 each tenth of the slider adds 2 to
    // the volume, so 3 sits at 1.1, 5 at 1.2 and 7 at 1.3.
    EXPECT_FLOAT_EQ(float(screen->volumeSlider()->value()), 1.1f);
    slide(screen->volumeSlider(), 1.2);
    // The label shows the slider's position as a percentage, not the gain: 1.2 reads 120 while the
    // player gets 5.
    EXPECT_EQ(screen->volumeSliderValueLabel()->text(), "120");
    EXPECT_NEAR(screen->videoPlayerView()->player()->volume(), 5.0, 1e-4);
    EXPECT_DOUBLE_EQ(clip->volume(), 3.0);
    slide(screen->volumeSlider(), 1.3);
    screen->doneButtonTapped();
    sim->advance(0.5);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->alertTitle(), "Do You Want This Volume Change To Affect Other Video Clips In Your Project As Well?");
    answer("Yes");
    ASSERT_EQ(recorder->result.calls, 1);
    EXPECT_NEAR(clip->volume(), 7.0, 1e-4);
    // Yes gives the other movie the same mapped volume, not the slider's 1.3.
    EXPECT_NEAR(other->volume(), 7.0, 1e-4);

    // Untouched: no question, the volume stays.
    recorder->result = {};
    open(clip);
    EXPECT_FLOAT_EQ(float(screen->volumeSlider()->value()), 1.3f);
    screen->doneButtonTapped();
    sim->advance(0.5);
    EXPECT_FALSE(alert());
    EXPECT_EQ(recorder->result.calls, 1);
    EXPECT_NEAR(clip->volume(), 7.0, 1e-4);
}

// Each pair is checked in both directions, so the two functions must stay inverses of each other.
// The pair at 1 is where the plain part and the steeper part meet: 1 + (1.3 - 1) * 20 = 7.
TEST_F(ClipEditTest, VolumeMappingTable) {
    struct Case {
        float value, volume;
    };
    for (auto c : { Case { 0, 0 }, Case { 0.5f, 0.5f }, Case { 1, 1 }, Case { 1.1f, 3 }, Case { 1.3f, 7 } }) {
        EXPECT_NEAR(MNTVideoClipEditViewController::getCalculatedVolume(c.value), c.volume, 1e-5) << c.value;
        EXPECT_NEAR(MNTVideoClipEditViewController::getUnCalculatedVolume(c.volume), c.value, 1e-5) << c.volume;
    }
}

TEST_F(ClipEditTest, AdjustmentButtonsSetTheSliderRangeAndTheSliderTheClip) {
    makeProject(390, 219);
    auto clip = addMovie(1, 0);
    clip->setSaturation(1.25);
    clip->setExposure(0.5);
    open(clip);
    tapMenu(MNTVideoClipEditViewController::MenuTagAdjustments);
    // Brightness is the adjustment selected on opening, and its range starts at -0.1.
    EXPECT_FLOAT_EQ(float(screen->adjustmentSlider()->minimumValue()), -0.1f);
    ASSERT_TRUE(sim->tapView(screen->adjustmentButton(3)));
    EXPECT_EQ(screen->selectedAdjustmentType(), 3);
    EXPECT_FLOAT_EQ(float(screen->adjustmentSlider()->minimumValue()), 0.5f);
    EXPECT_FLOAT_EQ(float(screen->adjustmentSlider()->maximumValue()), 1.5f);
    EXPECT_FLOAT_EQ(float(screen->adjustmentSlider()->value()), 1.25f);
    // Saturation is shown as a percentage, so 1.25 reads 125.
    EXPECT_EQ(screen->adjustmentSliderValueLabel()->text(), "125");
    slide(screen->adjustmentSlider(), 0.8);
    EXPECT_FLOAT_EQ(float(clip->saturation()), 0.8f);
    // Back to brightness: the slider shows the clip's brightness, the others keep their values.
    ASSERT_TRUE(sim->tapView(screen->adjustmentButton(1)));
    EXPECT_FLOAT_EQ(float(screen->adjustmentSlider()->value()), 0.0f);
    // Exposure was set before opening and its button is never tapped, so a slider writing to the
    // wrong property would show here.
    EXPECT_FLOAT_EQ(float(clip->exposure()), 0.5f);
    // The selected button wears appColor(1) and goes back to appColor(0) when another one is
    // chosen.
    EXPECT_EQ(screen->adjustmentButton(1)->titleColorForState(ui::ControlStateNormal), mntstyle::appColor(1));
    EXPECT_EQ(screen->adjustmentButton(3)->titleColorForState(ui::ControlStateNormal), mntstyle::appColor(0));
}

// Cancel puts back every kept value, and the project file is again the one before the screen
// opened even though a quarter turn saved it meanwhile.
TEST_F(ClipEditTest, CancelRestoresTheClipAndTheProjectFile) {
    makeProject(300, 300);
    auto clip = addMovie(2, 0);
    // The clip starts out with edits of its own, so a Cancel that merely reset it to default
    // values would fail the comparisons at the end.
    clip->setCrop({ 0, 65.5 }, { 300, 169 });
    clip->setBrightness(0.02);
    clip->setBackgroundEffect(2);
    clip->setBackgroundCanvasColor(foundation::Color { 1, 0, 0, 1 });
    clip->setVideoTimeScaleFactor(0.8);
    // As the editor leaves it: prepared and saved.
    bool prepared = false;
    project->prepareWithCompletionBlock([&](const std::optional<foundation::Error>& e) {
        EXPECT_FALSE(e);
        prepared = true;
    });
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return prepared; }, 30));
    bool saved = false;
    MNTVideoProjectHandler::saveVideoProject(project, [&](bool ok) { saved = ok; });
    // The save finishes in the background. Reading the file before this wait could pick up older
    // content.
    ASSERT_TRUE(MNTVideoProjectHandler::waitUntilSavesFinish(30));
    ASSERT_TRUE(saved);
    const std::string file = MNTVideoProjectHandler::projectFilePath(project->projectID());
    auto before = foundation::files::readFile(file);
    ASSERT_TRUE(before.ok());
    // This is a copy, so the edits below cannot change it.
    const auto kept = clip->renderParameters();

    open(clip);
    ASSERT_TRUE(playerReady());
    // From here on the test touches as many kinds of edit as it can: fit or fill, pinch, drag,
    // adjustment, background, colour, speed and orientation.
    screen->fitFillButtonTapped();
    window->magnify(sim->centerOf(screen->canvasContainerView()), 1.0);
    window->magnify(sim->centerOf(screen->canvasContainerView()), 1.4);
    sim->advance(0.5);
    sim->drag({ 100, 300 }, { 160, 340 });
    slide(screen->adjustmentSlider(), -0.05);
    screen->backgroundEffectsMenuViewSelectedEffect(*screen->backgroundEffectsMenuView(), 6);
    screen->gridColorPickerViewSelectedColor(*screen->gridColorPickerView(), foundation::Color { 0, 0, 1, 1 });
    slide(screen->speedSlider(), 3);
    for (int action : { 1, 3, 4 })
        screen->orientationOptionsMenuViewSelectedAction(*screen->orientationOptionsMenuView(), action);
    // The orientation actions may still be working behind the progress overlay, and their saves
    // come after that. Both waits are needed before the file is compared or the screen cancelled.
    ASSERT_TRUE(dispatch::runMainLoopUntil([] { return !ui::ProgressOverlay::isVisible(); }, 30));
    ASSERT_TRUE(MNTVideoProjectHandler::waitUntilSavesFinish(30));
    // Makes sure the file really changed. Without this the last comparison would also pass if
    // nothing had ever been saved.
    EXPECT_NE(foundation::files::readFile(file).value(), before.value());

    screen->cancelButtonTapped();
    sim->advance(0.5);
    ASSERT_EQ(recorder->result.calls, 1);
    // Cancel reports once as well. The missing clip and the empty ranges are what tell it apart
    // from Done.
    EXPECT_FALSE(recorder->result.clip);
    EXPECT_TRUE(recorder->result.removal.empty());
    EXPECT_TRUE(recorder->result.shift.empty());
    const auto now = clip->renderParameters();
    EXPECT_EQ(now.cropPosition, kept.cropPosition);
    EXPECT_EQ(now.cropSize, kept.cropSize);
    EXPECT_EQ(now.rotationAngle, kept.rotationAngle);
    EXPECT_EQ(now.sx, kept.sx);
    EXPECT_EQ(now.sy, kept.sy);
    EXPECT_EQ(now.brightness, kept.brightness);
    EXPECT_EQ(now.contrast, kept.contrast);
    EXPECT_EQ(now.saturation, kept.saturation);
    EXPECT_EQ(now.exposure, kept.exposure);
    EXPECT_EQ(now.vibrancy, kept.vibrancy);
    EXPECT_EQ(now.backgroundEffect, kept.backgroundEffect);
    EXPECT_EQ(now.backgroundCanvasColor, kept.backgroundCanvasColor);
    // Speed and volume are read from the clip directly and compared with what they were on
    // opening.
    EXPECT_EQ(clip->videoTimeScaleFactor(), 0.8);
    EXPECT_EQ(clip->volume(), 1);
    // The file may be read only after the saves are through, or it could still hold the edited
    // project.
    ASSERT_TRUE(MNTVideoProjectHandler::waitUntilSavesFinish(30));
    EXPECT_EQ(foundation::files::readFile(file).value(), before.value());
    EXPECT_FALSE(root->presentedViewController());
}

// The preview draws the very clip the screen edits: a slider or a background choice shows on the
// paused frame.
TEST_F(ClipEditTest, ThePausedPreviewShowsAdjustmentsAndTheBackground) {
    makeProject(390, 219);
    auto clip = addMovie(1, 0, "0x606060", false);
    // The clip covers the middle half of the 390 by 219 canvas in each direction, with a quarter
    // free on every side. The centre therefore shows the clip and the corners show the background.
    clip->setCrop({ 97.5, 54.75 }, { 195, 109.5 });
    clip->setBackgroundEffect(5);
    open(clip);
    ASSERT_TRUE(playerReady());
    // Takes fractions of the frame's size, below 1, and fetches the current frame on every call,
    // so it can be polled. It needs a frame to exist, hence the wait for the player first.
    auto pixel = [&](double fx, double fy) {
        auto image = screen->videoPlayerView()->playerLayer()->frameImage();
        return image->pixelAt(int(image->pixelWidth() * fx), int(image->pixelHeight() * fy)).value_or(foundation::Color {});
    };
    const double grey = pixel(0.5, 0.5).g;
    EXPECT_NEAR(grey, 0x60 / 255.0, 0.05);
    // The corner must be dark beforehand, or the white found there later would prove nothing.
    EXPECT_LT(pixel(0.05, 0.05).g, 0.5);

    tapMenu(MNTVideoClipEditViewController::MenuTagAdjustments);
    slide(screen->adjustmentSlider(), 0.1);
    EXPECT_FLOAT_EQ(float(clip->brightness()), 0.1f);
    // The paused frame is redrawn a little later, so the test polls. The limit of 0.05 above the
    // first grey is half of the 0.1 added by the slider.
    EXPECT_TRUE(dispatch::runMainLoopUntil([&] { return pixel(0.5, 0.5).g > grey + 0.05; }, 10)) << pixel(0.5, 0.5).g;

    tapMenu(MNTVideoClipEditViewController::MenuTagBackground);
    // Effect 1 opens the colour grid. The effect is stored on the clip at once, the colour only
    // after a pick.
    screen->backgroundEffectsMenuViewSelectedEffect(*screen->backgroundEffectsMenuView(), 1);
    EXPECT_TRUE(screen->isGridColorPickerViewVisible());
    EXPECT_EQ(clip->backgroundEffect(), 1);
    EXPECT_FALSE(clip->backgroundCanvasColor());  // nothing picked in the grid yet
    screen->gridColorPickerViewSelectedColor(*screen->gridColorPickerView(), foundation::Color::white());
    EXPECT_TRUE(dispatch::runMainLoopUntil([&] { return pixel(0.05, 0.05).g > 0.95 && pixel(0.95, 0.9).r > 0.95; }, 10));
    // The brightness set earlier must survive the change of background.
    EXPECT_GT(pixel(0.5, 0.5).g, grey + 0.05);
    screen->closedGridColorPickerView(*screen->gridColorPickerView());
    sim->advance(0.5);
    EXPECT_FALSE(screen->isGridColorPickerViewVisible());
    // Closing moves the grid down until its top edge is at or below the bottom of the view.
    EXPECT_GE(screen->gridColorPickerView()->frame().origin.y, screen->view()->bounds().size.height);
}

// The preview plays in front of the screen's full-screen blur: new frames reuse the blurred
// backdrop instead of blurring it again each time.
TEST_F(ClipEditTest, PlayingThePreviewKeepsTheBlurredBackdrop) {
    makeProject(390, 219);
    auto clip = addMovie(2, 0, "", false);
    open(clip);
    ASSERT_TRUE(playerReady());
    // Drawn once before counting, so the first blur is already included in the number kept below.
    sim->render();
    auto* blur = screen->visualEffectView().get();
    ASSERT_TRUE(blur);
    const int blurs = blur->blurCount();
    EXPECT_GE(blurs, 1);
    auto layer = screen->videoPlayerView()->playerLayer();
    screen->videoPlayButtonTapped();
    int frames = 0;
    auto shown = layer->frameImage();
    // Each pass moves the simulated clock by a thirtieth of a second and then waits for the player
    // to deliver. A pass may end without a new frame, so 40 passes are allowed for 5 frames.
    for (int i = 0; i < 40 && frames < 5; ++i) {
        sim->advance(1.0 / 30);
        dispatch::runMainLoopUntil([&] { return layer->frameImage() != shown; }, 0.5);
        if (layer->frameImage() != shown) {
            shown = layer->frameImage();
            frames++;
            // The screen is drawn again for each new frame. Without these draws the blur count
            // could not rise and the final check would be empty.
            sim->render();
        }
    }
    // The unchanged count means something only if enough new frames were really drawn.
    EXPECT_GE(frames, 5);
    EXPECT_EQ(blur->blurCount(), blurs);
}
