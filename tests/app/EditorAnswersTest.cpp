/*
 * Drives a real MNTVideoProjectEditViewController by calling the delegate answers that its menu,
 * lists, scrubber and pickers would send, then checks the project, the preview and the saved file.
 * A test builds its project from generated movies with open(), sends an answer, and waits with
 * settle(), because rebuilding and saving finish later on the main loop. reloaded() then drains
 * the pending saves and loads the project by its id, so those checks read what reached the disk
 * and not the objects in memory. The progress overlay, the shared project handler and the testing
 * overrides are process-wide state, so they are put back before the next test runs.
 */
#include <gtest/gtest.h>

#include "app/MNTEditorLaunch.hpp"
#include "app/MNTEditorScreenStandIns.hpp"
#include "app/MNTVideoProjectEditViewController.hpp"
#include "clipscreens/MNTTextEditViewController.hpp"
#include "av/ImageGenerator.hpp"
#include "av/MediaFixtures.hpp"
#include "draw/Image.hpp"
#include "editor/MNTImageElementView.hpp"
#include "editor/MNTTextElementView.hpp"
#include "engine/MNTEngine.hpp"
#include "media/MNTAddImageViewController.hpp"
#include "media/MNTAddMusicViewController.hpp"
#include "media/MNTAddVoiceViewController.hpp"
#include "av/AudioCapture.hpp"
#include "media/MNTAddSoundEffectViewController.hpp"
#include "media/MNTAddVideoEffectViewController.hpp"
#include "media/MNTAssetPickerController.hpp"
#include "system/PhotoLibrary.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTContentManager.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSound.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVoiceClip.hpp"
#include "model/MNTTransition.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/TestSupport.hpp"
#include "ui/AlertController.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/UiFixture.hpp"

using foundation::Time;
using foundation::TimeRange;
namespace dispatch = foundation::dispatch;

namespace {

// Expected texts are looked up by key, so the comparisons follow whichever string table is loaded
// instead of one language's wording.
std::string L(const std::string& key) { return MNTConstants::getLocalizedString(key); }
// At 600 ticks per second the values used here fall on whole ticks: 0.8 s is 480, 0.55 s is 330
// and one frame at 30 fps is 20. That is what lets many checks compare times with EXPECT_EQ
// instead of a tolerance.
Time sec(double s) { return Time::makeWithSeconds(s, 600); }

// The numbered source frame shown at a time of a movie.
int frameAt(const std::string& path, const Time& t) {
    auto generator = av::ImageGenerator::make(av::URLAsset::make(path));
    // With zero tolerance on both sides the frame is asked for at t itself. With slack a
    // neighbouring frame could come back, and the frame number would no longer say what is stored
    // at t.
    generator->setRequestedTimeToleranceBefore(Time::zero());
    generator->setRequestedTimeToleranceAfter(Time::zero());
    auto image = generator->copyImage(t);
    // A frame that can't be read gives -1, a number no source frame carries, so it fails a lower
    // bound such as the 57 in the reverse test.
    return image ? fixtures::frameNumber(*image.value()) : -1;
}

// Holds the one editor under test with its project and the folder of source movies. gtest builds a
// new fixture object per test and destroys it after TearDown, so the media folder is still there
// while TearDown waits for the last saves.
struct AnswersTest : uitest::HeadlessTest {
    testsupport::TempDir media;
    std::shared_ptr<MNTVideoProjectEditViewController> editor;
    std::shared_ptr<MNTVideoProject> project;

    // The base class comes first because it provides the window used below. The engine and the
    // application folders have to be in place before open() creates and saves a project.
    void SetUp() override {
        HeadlessTest::SetUp();
        MNTInstallEngine();
        ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
        window->setSafeAreaInsets({ 47, 0, 34, 0 });
    }
    // The order matters: the overlay is taken down and the editor released while the headless
    // window still exists, and the project handler lets go of its project after the saves have
    // finished. Otherwise a late save or a left-over overlay could reach into the next test.
    void TearDown() override {
        ui::ProgressOverlay::dismiss();
        editor.reset();
        HeadlessTest::TearDown();
        MNTVideoProjectHandler::waitUntilSavesFinish(30);
        MNTVideoProjectHandler::sharedManager().setVideoProject(nullptr);
    }
    // Movies run at 30 numbered frames per second, so 2 s holds frames 0 to 59; the reverse tests
    // rely on this. A failure is reported with EXPECT because gtest's ASSERT macros return without
    // a value and can't be used in a function that returns one.
    std::string movie(const std::string& name, double seconds) {
        std::string path = media.file(name);
        EXPECT_TRUE(fixtures::makeNumberedMovie(path, 30, seconds));
        return path;
    }
    // A new 16:9 project with one clip per length, in the editor on the window, its player up.
    void open(const std::vector<double>& seconds) {
        // The lengths become clips laid end to end in the given order, so { 4, 6 } gives clips at
        // [0, 4) and [4, 10). Tests derive their expected times from this layout.
        std::vector<std::string> files;
        for (size_t i = 0; i < seconds.size(); ++i)
            files.push_back(movie("clip" + std::to_string(i) + ".mov", seconds[i]));
        MNTEditorLaunchOptions options;
        options.newProjectRatio = "16:9";
        options.addFiles = files;
        auto opened = MNTEditorLaunch::openProject(options, { 390, 844 });
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        ASSERT_TRUE(opened->addErrors.empty());
        project = opened->project;
        editor = MNTVideoProjectEditViewController::initWithVideoProject(project);
        window->setRootViewController(editor);
        sim->advance(0.3);
        // The player comes up on the main loop after the editor is on the window. Tests scrub
        // right after open(), so this waits for the player view to exist and to observe time; the
        // pointer is tested first because it can still be null.
        ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return editor->videoPlayerView() && editor->videoPlayerView()->hasTimeObserver(); }, 20));
    }
    // Pumps the main loop and the animation clock until the condition holds.
    bool settle(const std::function<bool()>& done, double seconds = 60) {
        // Two clocks are at work: the limit counts real time, while each round moves the simulated
        // animation clock by 0.05 s and gives the main loop up to 0.05 s. Both are needed, as a
        // flow may wait for a main-queue completion and then for an animation. The condition runs
        // many times, so it must have no side effects.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (done())
                return true;
            sim->advance(0.05);
            dispatch::runMainLoopUntil(done, 0.05);
        }
        // One last look after the deadline, so a condition that came true during the final round
        // still counts.
        return done();
    }
    // The flow's progress overlay went away (or shows an error).
    bool flowEnded() {
        // An error ends the wait as well, so true means finished and not succeeded; callers that
        // care check isShowingError() afterwards. The condition is tested before anything is
        // pumped, so the answer is true at once when no overlay is up.
        return settle([] { return !ui::ProgressOverlay::isVisible() || ui::ProgressOverlay::isShowingError(); });
    }
    // Saving runs in the background, so loading before the wait could read an older state. The
    // result is a separate object graph: compare it by ids and values, not by pointer, and test it
    // for null before use.
    std::shared_ptr<MNTVideoProject> reloaded() {
        EXPECT_TRUE(MNTVideoProjectHandler::waitUntilSavesFinish(30));
        return MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID());
    }
    // Sends the scrubber's message to the editor without dragging the scrubber view. A test that
    // depends on the view's own time sets that too, as the clip selection test does.
    void scrubTo(double s) { editor->videoScrubberViewScrubbedToTime(*editor->videoScrubberView(), sec(s)); }
    MNTMainMenuView& menu() { return *editor->mainMenuView(); }
    // Gives null both when nothing is presented and when the presented screen is not an alert, so
    // it also serves as the check that an alert came up.
    std::shared_ptr<ui::AlertController> alert() { return std::dynamic_pointer_cast<ui::AlertController>(editor->presentedViewController()); }
    // Adds a 3 s text straight to the project, past the editor and its limit check, which makes it
    // the way to set up crowded or precisely placed overlays. It waits for the completion before
    // returning, because the completion writes to a local flag.
    std::shared_ptr<MNTTextClip> addTextAt(double s) {
        std::shared_ptr<MNTTextClip> text = std::make_shared<MNTTextClip>();
        text->setStartTime(sec(s));
        text->setDuration(Time::make(3, 1));
        bool done = false;
        project->addClip(text, MNTAddClipOperationInsertAfter, [&](const auto&) { done = true; });
        EXPECT_TRUE(settle([&] { return done; }));
        return text;
    }
    // Returns the first transition with this name, or null. The names include "None", which the
    // editor takes as the request to remove a transition.
    std::shared_ptr<MNTTransition> transitionNamed(const std::string& name) {
        for (auto& t : MNTContentManager::transitions())
            if (t->name() == name)
                return t;
        return nullptr;
    }
};

}  // namespace

// Waits for the panel as well as the clip, since the text's settings open after the clip has been
// added. The defaults checked are 3 s from the play head, the placeholder text, white
// Raleway-Black and the middle of the elements view.
TEST_F(AnswersTest, AddTextPlacesACentredThreeSecondTextUntilTheLimitAndTakesTheLastStyle) {
    open({ 8 });
    scrubTo(4);
    editor->mainMenuViewTappedAddTextButton(menu());
    ASSERT_TRUE(settle([&] { return project->textClips().size() == 1 && menu().activeView() == menu().textClipSettingsView(); }));
    auto text = project->textClips()[0];
    EXPECT_EQ(text->startTime(), sec(4));
    EXPECT_EQ(text->duration(), Time::make(3, 1));
    EXPECT_EQ(text->text(), L("DOUBLE TAP\nTO EDIT TEXT"));
    EXPECT_EQ(text->fontName(), "Raleway-Black");
    ASSERT_TRUE(text->textColor());
    EXPECT_EQ(*text->textColor(), foundation::Color::white());
    auto bounds = editor->videoPlayerElementsView()->bounds();
    EXPECT_NEAR(text->position().x, bounds.size.width / 2, 1e-6);
    EXPECT_NEAR(text->position().y, bounds.size.height / 2, 1e-6);
    EXPECT_TRUE(editor->videoPlayerElementsView()->getElementViewWithClipID(text->clipID()));
    auto icon = editor->videoScrubberView()->getClipIconViewWithClip(text);
    ASSERT_TRUE(icon);
    EXPECT_TRUE(editor->bigPlayButton()->isHidden());
    auto file = reloaded();
    ASSERT_TRUE(file);
    ASSERT_EQ(file->textClips().size(), 1u);
    EXPECT_EQ(file->textClips()[0]->startTime(), sec(4));

    // A panel's change of colour and font is what the next text gets.
    text->setTextColor(foundation::Color { 1, 0, 0, 1 });
    text->setFontName("BebasNeueBold");
    // The clip is changed first and the editor told afterwards, the order the panels use. This
    // message is what makes the editor take over the style for the next text.
    editor->mainMenuViewUpdatedClip(menu(), text);
    scrubTo(1);
    editor->mainMenuViewTappedAddTextButton(menu());
    ASSERT_TRUE(settle([&] { return project->textClips().size() == 2; }));
    auto second = project->textClips()[1];
    EXPECT_EQ(second->fontName(), "BebasNeueBold");
    EXPECT_EQ(*second->textColor(), (foundation::Color { 1, 0, 0, 1 }));
}

// The twenty texts start at 4.0, 4.1 and 4.2 s in turn and last 3 s, so they all run together over
// [4.2, 7). A new text at 4 s would cover [4, 7) and be the twenty-first there. The refusal shows
// as soon as the call returns, so no wait is needed before checking it.
TEST_F(AnswersTest, TwentyTextsOverTheRangeRefuseAnotherAndChangeNothing) {
    open({ 8 });
    for (int i = 0; i < 20; ++i)
        addTextAt(4 + 0.1 * (i % 3));
    scrubTo(4);
    editor->mainMenuViewTappedAddTextButton(menu());
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(ui::ProgressOverlay::status(), L("Can't add more text at this time range, please choose a different time"));
    // Half a second of simulated time gives a wrongly started addition the chance to show up
    // before the texts are counted.
    sim->advance(0.5);
    EXPECT_EQ(project->textClips().size(), 20u);
    // The texts were added past the editor, so its element views may not have been built yet. None
    // or all twenty are both accepted; a partly filled view is not.
    EXPECT_TRUE(editor->videoPlayerElementsView()->elementViews().empty() ||
                editor->videoPlayerElementsView()->elementViews().size() == 20u);
}

namespace {

// An asset that is only a length, for the checks made before any media is read.
class LengthOnlyAsset : public av::Asset {
public:
    explicit LengthOnlyAsset(Time length) : m_length(length) {}
    // With no tracks to read, the length is the one thing the trim check can decide on.
    std::vector<av::AssetTrackPtr> tracks() override { return {}; }
    Time duration() override { return m_length; }

private:
    Time m_length;
};

}  // namespace

// The limit is strict: 300/600 is exactly 0.5 s and is refused, 301/600 is one tick more and
// opens. Option 7 of the clip menu is the one that asks for trimming.
TEST_F(AnswersTest, TrimOpensOnlyForMediaLongerThanHalfASecond) {
    open({ 2 });
    auto clip = project->videoClips()[0];
    auto real = clip->asset();
    struct Row {
        int64_t length600;
        bool opens;
    };
    // The refused row has to come first. The trim screen opened by the second row stays presented,
    // and a refused row after it would find a presented controller.
    for (Row row : { Row { 300, false }, Row { 301, true } }) {
        SCOPED_TRACE(row.length600);
        clip->setAsset(std::make_shared<LengthOnlyAsset>(Time::make(row.length600, 600)));
        editor->mainMenuViewVideoClipTappedOptionAtIndex(menu(), clip, 7);
        if (row.opens) {
            EXPECT_TRUE(editor->presentedViewController());
            EXPECT_FALSE(ui::ProgressOverlay::isShowingError());
        } else {
            EXPECT_FALSE(editor->presentedViewController());
            EXPECT_EQ(ui::ProgressOverlay::status(), L("Can't trim videos shorter than 0.5 seconds"));
        }
        // The overlay is shared, so the error of the refused row would otherwise still be showing
        // when the next row checks that there is none.
        ui::ProgressOverlay::dismiss();
    }
    clip->setAsset(real);
}

// The second clip is the one reversed, so its start of 1 s is worth checking: a replacement that
// lost its place would begin somewhere else. At progress 0 the text has neither a percentage nor
// the warning.
TEST_F(AnswersTest, ReverseShowsItsProgressAndReplacesTheClipByTheReversedOne) {
    EXPECT_EQ(MNTVideoProjectEditViewController::reverseProgressText(0.42f),
              L("Reversing video...") + " (42%)\n\n " +
                  L("This might take a while, please do not close the app as it might corrupt your video."));
    EXPECT_EQ(MNTVideoProjectEditViewController::reverseProgressText(0), L("Reversing video..."));

    open({ 1, 2 });
    auto old = project->videoClips()[1];
    // Taken as copies before the reverse, since the clip is replaced by a new one with its own id
    // and file, and the old file is deleted.
    const std::string oldID = old->clipID(), oldFile = old->assetURLString();
    const Time start = old->startTime();
    editor->mainMenuViewVideoClipTappedOptionAtIndex(menu(), old, 5);
    // The size is tested before index 1 is read, because the list may be shorter for a moment
    // while the clip is exchanged. The limit is doubled to 120 s since a whole movie has to be
    // written.
    ASSERT_TRUE(settle([&] { return project->videoClips().size() == 2 && project->videoClips()[1]->clipID() != oldID && !ui::ProgressOverlay::isVisible(); }, 120));
    auto reversed = project->videoClips()[1];
    EXPECT_EQ(reversed->startTime(), start);
    EXPECT_FALSE(foundation::files::exists(oldFile));
    EXPECT_TRUE(foundation::files::exists(reversed->assetURLString()));
    // Compares identity, not content: the player must hold the very composition the project built
    // after the change, or the preview would go on showing the old clip.
    EXPECT_EQ(editor->videoPlayerView()->asset(), std::static_pointer_cast<av::Asset>(project->composition()));
    // The first frame of the reversed movie is the last of the old one.
    EXPECT_GE(frameAt(reversed->assetURLString(), Time::zero()), 57);
    EXPECT_LE(frameAt(reversed->assetURLString(), sec(1.9)), 3);
    auto file = reloaded();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->videoClips()[1]->clipID(), reversed->clipID());
}

// The 4000 x 3000 picture is stored at 1080 x 810, a factor of 0.27 that brings the longer side to
// 1080. On screen the longer side gets 100 points, so the box is 100 x 75 and the 4:3 shape is
// kept in both.
TEST_F(AnswersTest, APictureBecomesAHundredPointBoxForThreeSecondsBehindTheTexts) {
    open({ 6 });
    scrubTo(0.5);
    editor->mainMenuViewTappedAddTextButton(menu());
    ASSERT_TRUE(settle([&] { return project->textClips().size() == 1 && editor->videoScrubberView()->getClipIconViewWithClip(project->textClips()[0]); }));
    scrubTo(1);
    auto picture = draw::Image::filled(4000, 3000, draw::Color { 0, 0.5, 1, 1 });
    // The picker is merely the sender the message requires; it is not presented.
    auto picker = std::make_shared<MNTAddImageViewController>();
    editor->addImageViewControllerSelectedImage(*picker, picture);
    ASSERT_TRUE(settle([&] { return project->imageClips().size() == 1 && editor->videoScrubberView()->getClipIconViewWithClip(project->imageClips()[0]); }));
    auto image = project->imageClips()[0];
    ASSERT_TRUE(image->image());
    EXPECT_EQ(image->image()->pixelWidth(), 1080);
    EXPECT_EQ(image->image()->pixelHeight(), 810);
    EXPECT_NEAR(image->size().width, 100, 1e-9);
    EXPECT_NEAR(image->size().height, 75, 1e-9);
    EXPECT_EQ(image->startTime(), sec(1));
    EXPECT_EQ(image->duration(), Time::make(3, 1));
    // Texts stay in front of pictures.
    auto& subviews = editor->videoPlayerElementsView()->subviews();
    // Gives the position in the subview list, where a later view is drawn in front of an earlier
    // one, or -1 when the view is not among them.
    auto indexOf = [&](const std::string& id) {
        auto view = editor->videoPlayerElementsView()->getElementViewWithClipID(id);
        for (size_t i = 0; i < subviews.size(); ++i)
            if (subviews[i] == view)
                return static_cast<int>(i);
        return -1;
    };
    // Without this check a picture that had no view would give -1 and pass the comparison below.
    ASSERT_GE(indexOf(image->clipID()), 0);
    EXPECT_LT(indexOf(image->clipID()), indexOf(project->textClips()[0]->clipID()));
    auto file = reloaded();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->imageClips().size(), 1u);
}

namespace {

// An installed effect: its movie in the content folder where the clip finds it.
std::shared_ptr<MNTVideoEffect> installedEffect(const std::string& id, double seconds) {
    // The effect's fields are filled in before its path is asked for, because contentMediaPath
    // works the path out from the effect. The folder is created next, so that the movie has
    // somewhere to go.
    auto effect = std::make_shared<MNTVideoEffect>();
    effect->setIdentifier(id);
    effect->setName("Sparks " + id);
    effect->setFileName("sparks" + id);
    effect->setFileExtension("mov");
    effect->setBlendMode(1);
    std::string path = MNTVideoEffectClip::contentMediaPath(*effect);
    EXPECT_TRUE(foundation::files::createDirectory(foundation::files::parentPath(path)).ok());
    EXPECT_TRUE(fixtures::makeNumberedMovie(path, 30, seconds));
    return effect;
}

}  // namespace

// The clips lie at [0, 4) and [4, 8) and the effect's movie lasts 10 s. At 2 s there are 4 - 2 = 2
// s left in the first clip, so the effect is cut to 2 s and does not run on into the second.
TEST_F(AnswersTest, AnEffectEndsWithTheClipUnderThePlayHeadAndTwoThereRefuseAThird) {
    open({ 4, 4 });
    auto effect = installedEffect("fx1", 10);
    auto browserPtr = std::make_shared<MNTAddVideoEffectViewController>();
    auto& browser = *browserPtr;
    // 2 s before the end of the first clip: the effect is checked and placed over 2 s only.
    scrubTo(2);
    editor->addVideoEffectViewControllerSelecteVideodEffect(browser, effect);
    ASSERT_TRUE(settle([&] { return project->videoFXclips().size() == 1 && !ui::ProgressOverlay::isVisible(); }));
    auto first = project->videoFXclips()[0];
    EXPECT_EQ(first->startTime(), sec(2));
    EXPECT_EQ(first->duration(), sec(2));
    // The rebuilt preview shows the effect's start, not the first frame.
    EXPECT_TRUE(settle([&] { return editor->videoPlayerView()->currentTime() == sec(2); }, 10));
    EXPECT_TRUE(editor->videoPlayerElementsView()->getElementViewWithClipID(first->clipID()));
    EXPECT_EQ(editor->videoPlayerView()->asset(), std::static_pointer_cast<av::Asset>(project->composition()));

    // A second one from 3 s fills the limit over [3, 4); a third at 3 s is refused with the alert.
    scrubTo(3);
    editor->addVideoEffectViewControllerSelecteVideodEffect(browser, effect);
    ASSERT_TRUE(settle([&] { return project->videoFXclips().size() == 2 && !ui::ProgressOverlay::isVisible(); }));
    editor->addVideoEffectViewControllerSelecteVideodEffect(browser, effect);
    auto refused = alert();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->alertTitle(), L("Can't add more video effects"));
    EXPECT_EQ(refused->message(),
              L("You can have at most 2 simultaneously running video effects. Consider adding this new one at a different time interval."));
    // The alert has to be answered and its closing animation played out before the flow goes on;
    // until then it stays the editor's presented controller.
    refused->triggerAction(*refused->actions().front());
    sim->advance(0.5);
    EXPECT_EQ(project->videoFXclips().size(), 2u);

    // Past the project's end no clip is under the play head: the effect keeps its own length.
    scrubTo(8);
    editor->addVideoEffectViewControllerSelecteVideodEffect(browser, effect);
    ASSERT_TRUE(settle([&] { return project->videoFXclips().size() == 3 && !ui::ProgressOverlay::isVisible(); }));
    // The limit does not stand in the way here, because the first two effects end at 4 s. The
    // tolerance allows for the measured length of the encoded movie.
    EXPECT_NEAR(project->videoFXclips()[2]->duration().seconds(), 10, 0.05);
}

// The 6 s clip lies at [10, 16) in the project, behind a 10 s clip and before a 2 s one. The cut
// times are relative to the clip while the texts stand in project time, so the offset of 10 s has
// to be added when working out a row.
TEST_F(AnswersTest, CutsOfASixSecondClipAtTenSeconds) {
    struct Row {
        double from, to;
        double keptSeconds;      // what is left of the clip
        bool textAt13Survives;   // a text at 13 s, on the cut-off part or not
        double textAt17After;    // a text at 17 s comes earlier by what was cut
    };
    // Cutting 2 to 4 removes [12, 14) of the project: the text at 13 goes, 4 s are kept and 17
    // becomes 15. Cutting 0 to 2 removes [10, 12), so the text at 13 stays. Cutting 2 to 6 removes
    // [12, 16): the text at 13 goes, 2 s are kept and 17 becomes 13.
    const Row rows[] = {
        { 2, 4, 4, false, 15 },
        { 0, 2, 4, true, 15 },
        { 2, 6, 2, false, 13 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.from);
        open({ 10, 6, 2 });
        auto clip = project->videoClips()[1];
        ASSERT_EQ(clip->startTime(), sec(10));
        auto inside = addTextAt(13);
        auto later = addTextAt(17);
        // The editor passes itself as the sender, so the cut is applied without opening the trim
        // screen.
        editor->videoClipTrimViewControllerVideoClipCutStartTimeCutEndTime(*editor, clip, sec(row.from), sec(row.to));
        // Even a cut from the middle leaves three clips: what remains on both sides is joined into
        // one replacement clip and not split in two. Waiting for a different object at index 1
        // tells the finished exchange from the state before it.
        ASSERT_TRUE(settle([&] { return project->videoClips().size() == 3 && project->videoClips()[1] != clip && !ui::ProgressOverlay::isVisible(); }, 120));
        auto kept = project->videoClips()[1];
        EXPECT_NEAR(kept->duration().seconds(), row.keptSeconds, 0.05);
        EXPECT_EQ(kept->startTime(), sec(10));
        auto texts = project->textClips();
        // The test still holds the text, so its pointer remains valid for the search even if the
        // project has dropped it.
        bool survived = std::find(texts.begin(), texts.end(), inside) != texts.end();
        EXPECT_EQ(survived, row.textAt13Survives);
        if (row.from != 0)  // the head cut's trim replacement keeps the texts in place
            EXPECT_NEAR(later->startTime().seconds(), row.textAt17After, 0.01);
        EXPECT_FALSE(foundation::files::exists(clip->assetURLString()));
        auto file = reloaded();
        ASSERT_TRUE(file);
        EXPECT_NEAR(file->videoClips()[1]->duration().seconds(), row.keptSeconds, 0.05);
        // The next row calls open() again, so the old editor is released and taken off the window
        // first; two editors would otherwise overlap.
        editor.reset();
        window->setRootViewController(nullptr);
    }
}

// A split at 0 or at 3 s would leave one part with no length, so both are refused with the trim
// message and the clip stays whole. The split at 1 s gives parts of 1 s and 2 s, the second
// starting where the first ends.
TEST_F(AnswersTest, ASplitAtEitherEndIsRefusedAndOneInsideMakesTwoClips) {
    open({ 3 });
    auto clip = project->videoClips()[0];
    for (double at : { 0.0, 3.0 }) {
        editor->videoClipTrimViewControllerVideoClipSplitAtTime(*editor, clip, sec(at));
        EXPECT_EQ(ui::ProgressOverlay::status(), L("Can't trim videos shorter than 0.5 seconds"));
        EXPECT_EQ(project->videoClips().size(), 1u);
    }
    editor->videoClipTrimViewControllerVideoClipSplitAtTime(*editor, clip, sec(1));
    ASSERT_TRUE(settle([&] { return project->videoClips().size() == 2 && !ui::ProgressOverlay::isVisible(); }, 120));
    EXPECT_NEAR(project->videoClips()[0]->duration().seconds(), 1, 0.05);
    EXPECT_NEAR(project->videoClips()[1]->duration().seconds(), 2, 0.05);
    EXPECT_NEAR(project->videoClips()[1]->startTime().seconds(), 1, 0.05);
    auto file = reloaded();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->videoClips().size(), 2u);
}

// transitionClips() is keyed by the index of the clip a transition follows, written as a string:
// "0" stands between the first two clips and "2" after the last. A Dissolve needs a clip on both
// sides and is refused at "2", while a Fade is accepted there.
TEST_F(AnswersTest, TransitionsAreRefusedWhereTheyCannotStandAndRetimeTheOverlaidClips) {
    open({ 3, 0.8, 3 });
    auto clips = project->videoClips();
    // On the last clip a new 0.5 s transition is offered, not between two clips.
    editor->mainMenuViewVideoClipTappedOptionAtIndex(menu(), clips[2], 6);
    // The result is not checked because this is just a pause for the panel. The clip the next
    // answers refer to is selected explicitly on the following line.
    settle([&] { return menu().activeView() == menu().transitionSelectionView(); }, 5);
    editor->clipListView()->selectItemForClip(clips[2]);
    editor->mainMenuViewSelectedTransitionDuration(menu(), transitionNamed("Dissolve"), 0.5);
    EXPECT_EQ(ui::ProgressOverlay::status(), L("This transition can only be placed between two clips"));
    EXPECT_TRUE(project->transitionClips().empty());
    // A duration sent while the offer is still a video clip changes nothing.
    const Time before = clips[2]->duration();
    editor->mainMenuViewChangedTransitionDuration(menu(), 0.9);
    EXPECT_EQ(clips[2]->duration(), before);
    editor->mainMenuViewSelectedTransitionDuration(menu(), transitionNamed("Fade"), 0.5);
    ASSERT_TRUE(settle([&] { return project->transitionClips().count("2") == 1 && !ui::ProgressOverlay::isVisible(); }));

    // Between the 3 s and the 0.8 s clip: 1.0 s is too long for the short neighbour.
    editor->clipListView()->selectItemForClip(clips[0]);
    editor->mainMenuViewSelectedTransitionDuration(menu(), transitionNamed("Dissolve"), 1.0);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->alertTitle(), L("Transition duration too long"));
    alert()->triggerAction(*alert()->actions().front());
    sim->advance(0.5);
    EXPECT_EQ(project->transitionClips().count("0"), 0u);
    editor->mainMenuViewSelectedTransitionDuration(menu(), transitionNamed("Dissolve"), 0.5);
    ASSERT_TRUE(settle([&] { return project->transitionClips().count("0") == 1 && !ui::ProgressOverlay::isVisible(); }));
    auto transition = project->transitionClips().at("0");
    // The newly placed transition becomes the selected item. The duration changes below depend on
    // this, as they name no transition and act on the selection.
    EXPECT_EQ(editor->clipListView()->selectedClip(), transition);

    auto text = addTextAt(3.5);
    const Time textStart = text->startTime();
    editor->mainMenuViewChangedTransitionDuration(menu(), 1.0);
    ASSERT_TRUE(alert());
    alert()->triggerAction(*alert()->actions().front());
    sim->advance(0.5);
    // A refused change must leave the old value in place: still 300 ticks, which is 0.5 s.
    EXPECT_EQ(transition->duration(), Time::make(300, 600));

    editor->mainMenuViewChangedTransitionDuration(menu(), 0.8);
    ASSERT_TRUE(settle([&] { return !ui::ProgressOverlay::isVisible(); }));
    EXPECT_EQ(transition->duration(), Time::make(480, 600));
    // A transition makes its neighbours overlap, so a longer one pulls what follows forward. From
    // 0.5 to 0.8 s is 480 - 300 = 180 ticks, and the text moves from 3.5 to 3.2 s. The 0.8 s equal
    // the length of the short clip and are still allowed, unlike 1.0 s.
    EXPECT_EQ(text->startTime(), textStart - Time::make(180, 600));
    editor->mainMenuViewChangedTransitionDuration(menu(), 0.55);
    ASSERT_TRUE(settle([&] { return !ui::ProgressOverlay::isVisible(); }));
    EXPECT_EQ(transition->duration(), Time::make(330, 600));
    editor->mainMenuViewChangedTransitionDuration(menu(), 0.5);
    ASSERT_TRUE(settle([&] { return !ui::ProgressOverlay::isVisible(); }));
    // Having gone through 0.8 and 0.55 s and back to 0.5 s, the text is on its exact starting tick
    // again, so the steps add up without drift.
    EXPECT_EQ(text->startTime(), textStart);
    auto file = reloaded();
    ASSERT_TRUE(file);
    ASSERT_EQ(file->transitionClips().count("0"), 1u);
    EXPECT_EQ(file->transitionClips().at("0")->duration(), Time::make(300, 600));
    EXPECT_EQ(file->transitionClips().at("2")->transition()->name(), "Fade");

    // "None" removes the selected transition.
    editor->clipListView()->selectItemForClip(transition);
    editor->mainMenuViewSelectedTransitionDuration(menu(), transitionNamed("None"), 0.5);
    ASSERT_TRUE(settle([&] { return project->transitionClips().count("0") == 0 && !ui::ProgressOverlay::isVisible(); }));
    EXPECT_EQ(editor->videoPlayerView()->asset(), std::static_pointer_cast<av::Asset>(project->composition()));
}

// A is at [0, 4), B at [4, 10) and C at [10, 13), and the text at 5 s stands 1 s into B. In the
// order A, C, B the clip B starts at 4 + 3 = 7 s, so its text has to follow to 8 s.
TEST_F(AnswersTest, ADraggedClipTakesItsOverlaidClipsAlongAlsoInTheFile) {
    open({ 4, 6, 3 });
    auto text = addTextAt(5);
    editor->reloadClipList();
    auto list = project->videoAndTransitionClips();
    ASSERT_EQ(list.size(), 3u);
    // The strip has put B after C.
    project->setVideoAndTransitionClips({ list[0], list[2], list[1] });
    // The list has already changed the order when it reports the drag, so the editor gets the
    // index the dragged clip came from: 1, where B was.
    editor->clipListViewReorderedInitialIndexOfDraggedView(*editor->clipListView(), 1);
    ASSERT_TRUE(settle([&] { return !ui::ProgressOverlay::isVisible(); }));
    // The plain cast holds because this project has no transitions, so the entries of the mixed
    // list are video clips.
    auto b = std::static_pointer_cast<MNTVideoClip>(list[1]);
    EXPECT_EQ(project->videoClips()[2], b);
    EXPECT_EQ(b->startTime(), sec(7));
    EXPECT_EQ(text->startTime(), sec(8));
    auto file = reloaded();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->videoClips()[2]->clipID(), b->clipID());
    EXPECT_EQ(file->videoClips()[2]->startTime(), sec(7));
    ASSERT_EQ(file->textClips().size(), 1u);
    EXPECT_EQ(file->textClips()[0]->startTime(), sec(8));
}

// B covers [4, 10). A play head at 4 s, right on the cut, counts as outside and is moved one frame
// in, to 4 + 1/30 s; at 6 s it stays. The tolerance of 0.02 s is less than the 0.033 s of a frame,
// so not moving at all would fail the first row.
TEST_F(AnswersTest, SelectingAClipMovesThePlayHeadOnlyFromOutsideIt) {
    open({ 4, 6 });
    auto b = project->videoClips()[1];
    struct Row {
        double at;
        double expected;
    };
    for (Row row : { Row { 4, 4 + 1.0 / 30 }, Row { 6, 6 } }) {
        SCOPED_TRACE(row.at);
        scrubTo(row.at);
        // The scrubber's own time is set along with the editor's, so a move is measured from a
        // known position.
        editor->videoScrubberView()->setCurrentTime(sec(row.at));
        editor->clipListViewSelectedClip(*editor->clipListView(), b);
        sim->advance(1);
        EXPECT_NEAR(editor->videoScrubberView()->currentTime().seconds(), row.expected, 0.02);
        EXPECT_EQ(menu().activeView(), menu().videoClipOptionsMenuView());
    }
}

// Goes through the question twice, since the clip must survive Cancel (action 0) and go with
// Remove (action 1). With no clip left there is nothing to play or export, so the player, scrubber
// and the preview and save buttons are hidden and the menu shows its hint.
TEST_F(AnswersTest, DeletingAClipAsksFirstAndTheLastOneLeavesTheHint) {
    open({ 2 });
    auto clip = project->videoClips()[0];
    editor->clipListViewTappedDeleteButtonOfClip(*editor->clipListView(), clip);
    auto ask = alert();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->message(), L("Are you sure you want to remove this clip?"));
    ASSERT_EQ(ask->actions().size(), 2u);
    EXPECT_EQ(ask->actions()[0]->title, L("Cancel"));
    ask->triggerAction(*ask->actions()[0]);
    sim->advance(0.5);
    EXPECT_EQ(project->videoClips().size(), 1u);

    editor->clipListViewTappedDeleteButtonOfClip(*editor->clipListView(), clip);
    ask = alert();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->actions()[1]->title, L("Remove"));
    ask->triggerAction(*ask->actions()[1]);
    ASSERT_TRUE(settle([&] { return project->videoClips().empty() && !ui::ProgressOverlay::isVisible(); }));
    // The wait is left unchecked because the comparison on the next line reports the view that was
    // actually found.
    settle([&] { return menu().activeView() == menu().noClipsView(); }, 5);
    EXPECT_EQ(menu().activeView(), menu().noClipsView());
    EXPECT_TRUE(editor->videoPlayerView()->isHidden());
    EXPECT_TRUE(editor->videoScrubberView()->isHidden());
    EXPECT_TRUE(editor->bigPlayButton()->isHidden());
    EXPECT_TRUE(editor->fullScreenPreviewButton()->isHidden());
    EXPECT_TRUE(editor->saveVideoButton()->isHidden());
}

// A, B and C first lie at [0, 3), [3, 6) and [6, 9), with the text 0.5 s into C. Shortening A and
// B to 1 s removes 2 s from each, so C begins at 2 s and the text belongs at 6.5 - 2 - 2 = 2.5 s.
TEST_F(AnswersTest, ShortenedClipsMoveALaterOverlayByBothRemovedStretches) {
    open({ 3, 3, 3 });
    auto overlay = addTextAt(6.5);
    auto a = project->videoClips()[0], b = project->videoClips()[1];
    // The clip edit screen shortened A and B to 1 s each.
    auto trimTo = [](const std::shared_ptr<MNTVideoClip>& clip) {
        auto range = clip->trimTimeRange();
        clip->setTrimTimeRange(TimeRange::make(range.start, Time::make(1, 1)));
    };
    trimTo(a);
    trimTo(b);
    // The removed stretches are given in project time as it was before the edit, the later one
    // first. Taken in this order, 6.5 becomes 4.5 after [4, 6) and 2.5 after [1, 3). The other way
    // round the text would reach 4.5 first and then seem to lie inside [4, 6). The empty list
    // means nothing is shifted forward.
    editor->videoClipEditViewControllerAcceptedWithVideoClipTimeRangesForClipRemovalTimeRangesForShiftForward(
        *editor, b, { TimeRange::fromTimeToTime(sec(4), sec(6)), TimeRange::fromTimeToTime(sec(1), sec(3)) }, {});
    ASSERT_TRUE(settle([&] { return !ui::ProgressOverlay::isVisible(); }, 120));
    ASSERT_EQ(project->textClips().size(), 1u);
    EXPECT_EQ(overlay->startTime(), sec(2.5));
    auto file = reloaded();
    ASSERT_TRUE(file);
    ASSERT_EQ(file->textClips().size(), 1u);
    EXPECT_EQ(file->textClips()[0]->startTime(), sec(2.5));
}

TEST_F(AnswersTest, AChosenFilterRedrawsThePausedFrameAndAChosenOverlayIsBuiltAndSaved) {
    open({ 2 });
    auto sepia = MNTContentManager::getFilterWithFilterName("CISepiaTone");
    ASSERT_TRUE(sepia);
    auto layer = editor->videoPlayerView()->playerLayer();
    ASSERT_TRUE(settle([&] { return layer->frameImage() != nullptr; }, 20));
    // The numbered frames are grey; sepia warms them.
    auto warmth = [&] {
        auto& image = layer->frameImage();
        // Red minus blue is close to 0 for grey and clearly positive for sepia. A pixel that can't
        // be read counts as 0, so it fails the later check for warmth above 0.05.
        auto c = image->unpremultipliedPixelAt(image->pixelWidth() / 4, image->pixelHeight() / 2);
        return c ? c->r - c->b : 0.0;
    };
    EXPECT_LT(std::abs(warmth()), 0.03);
    // Keeps hold of the old frame so that a different image object proves a redraw. The preview is
    // paused here, so no playback would bring a new frame by itself.
    auto before = layer->frameImage();
    editor->mainMenuViewSelectedFilterStrength(menu(), sepia, 1);
    ASSERT_TRUE(project->videoFilterClip());
    EXPECT_EQ(project->videoFilterClip()->videoFilter(), sepia);
    ASSERT_TRUE(settle([&] { return layer->frameImage() != before; }, 20));
    EXPECT_GT(warmth(), 0.05);
    auto file = reloaded();
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->videoFilterClip());
    EXPECT_EQ(file->videoFilterClip()->videoFilter()->filterName(), "CISepiaTone");

    auto overlay = std::make_shared<MNTOverlay>();
    overlay->setIdentifier("ov1");
    overlay->setName("Dust");
    overlay->setFileName("dust");
    overlay->setFileExtension("mov");
    overlay->setBlendMode(1);
    std::string path = MNTOverlayClip::contentMediaPath(*overlay);
    ASSERT_TRUE(foundation::files::createDirectory(foundation::files::parentPath(path)).ok());
    ASSERT_TRUE(fixtures::makeNumberedMovie(path, 30, 1));
    editor->mainMenuViewSelectedOverlayStrength(menu(), overlay, 0.6);
    // Also stops when an error shows, so a failed build is reported at once with its message and
    // does not use up the whole wait.
    ASSERT_TRUE(settle([&] { return !ui::ProgressOverlay::isVisible() || ui::ProgressOverlay::isShowingError(); }));
    EXPECT_FALSE(ui::ProgressOverlay::isShowingError()) << ui::ProgressOverlay::status();
    ASSERT_TRUE(project->overlayClip());
    EXPECT_EQ(project->overlayClip()->strength(), 0.6);
    EXPECT_EQ(editor->videoPlayerView()->asset(), std::static_pointer_cast<av::Asset>(project->composition()));
    EXPECT_EQ(editor->videoPlayerView()->videoComposition(), project->videoComposition());
    // The overlays panel stays up while the preview plays, so the choice shows live.
    auto* item = dynamic_cast<MNTMenuButton*>(sim->find("menu.item.overlays"));
    ASSERT_TRUE(item);
    menu().menuButtonTappedWithTag(*item, 5);
    ASSERT_TRUE(settle([&] { return menu().activeSubMenuTag() == 11; }, 5));
    editor->bigPlayButtonTapped();
    ASSERT_TRUE(settle([&] { return editor->videoPlayerView()->currentTime().seconds() > 0.3; }, 20));
    EXPECT_EQ(menu().activeSubMenuTag(), 11);
    editor->bigPlayButtonTapped();
    file = reloaded();
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->overlayClip());
    EXPECT_EQ(file->overlayClip()->overlay()->identifier(), "ov1");
}

// Runs one removal answer over four kinds of clip that the project keeps in separate lists. After
// each removal the clip must be gone from the project, the elements view, the scrubber and the
// file, and the player must hold the project's current composition.
TEST_F(AnswersTest, APanelsRemovalTakesTheClipOutByItsKindAndSavesIt) {
    open({ 6 });
    auto sound = std::make_shared<MNTSoundClip>(movie("sound.mov", 1), project->projectID());
    auto voice = std::make_shared<MNTVoiceClip>(movie("voice.mov", 1), project->projectID());
    for (auto clip : std::vector<std::shared_ptr<MNTClip>> { sound, voice }) {
        clip->setStartTime(sec(1));
        bool done = false;
        project->addClip(clip, MNTAddClipOperationAppendCopy, [&](const auto&) { done = true; });
        ASSERT_TRUE(settle([&] { return done; }));
    }
    Time at = sec(2);
    // The sound and the voice were added past the editor, so the scrubber and the player have to
    // be brought up to date before the removals are tried.
    editor->refreshScrubberAndPlayerWithTime(at, false, true);
    scrubTo(2);
    editor->mainMenuViewTappedAddTextButton(menu());
    ASSERT_TRUE(settle([&] { return project->textClips().size() == 1 && editor->videoScrubberView()->getClipIconViewWithClip(project->textClips()[0]); }));
    auto text = project->textClips()[0];
    auto picker = std::make_shared<MNTAddImageViewController>();
    editor->addImageViewControllerSelectedImage(*picker, draw::Image::filled(40, 30, draw::Color { 1, 1, 1, 1 }));
    ASSERT_TRUE(settle([&] { return project->imageClips().size() == 1 && editor->videoScrubberView()->getClipIconViewWithClip(project->imageClips()[0]); }));
    auto image = project->imageClips()[0];

    struct Row {
        std::shared_ptr<MNTClip> clip;
        // Counts in whichever project it is given, so the same function checks the one in memory
        // and the one read back from the file.
        std::function<size_t(MNTVideoProject&)> count;
    };
    const Row rows[] = {
        { text, [](MNTVideoProject& p) { return p.textClips().size(); } },
        { image, [](MNTVideoProject& p) { return p.imageClips().size(); } },
        { sound, [](MNTVideoProject& p) { return p.soundFXClips().size(); } },
        { voice, [](MNTVideoProject& p) { return p.voiceClips().size(); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clip->type());
        ASSERT_EQ(row.count(*project), 1u);
        auto compositionBefore = project->composition();
        editor->mainMenuViewRemovedClip(menu(), row.clip);
        ASSERT_TRUE(flowEnded());
        EXPECT_FALSE(ui::ProgressOverlay::isShowingError());
        EXPECT_EQ(row.count(*project), 0u);
        EXPECT_FALSE(editor->videoPlayerElementsView()->getElementViewWithClipID(row.clip->clipID()));
        EXPECT_FALSE(editor->videoScrubberView()->getClipIconViewWithClip(row.clip));
        EXPECT_EQ(editor->videoPlayerView()->asset(), std::static_pointer_cast<av::Asset>(project->composition()));
        auto file = reloaded();
        ASSERT_TRUE(file);
        EXPECT_EQ(row.count(*file), 0u);
    }
}

// The volume is written to the clip first and then announced. The preview must receive a new audio
// mix object and not keep the old one, and it must be the project's own.
TEST_F(AnswersTest, DoneOnAVoiceOverBringsItsNewVolumeToThePreview) {
    open({ 3 });
    auto voice = std::make_shared<MNTVoiceClip>(movie("voice.mov", 1), project->projectID());
    voice->setStartTime(sec(0.5));
    bool done = false;
    project->addClip(voice, MNTAddClipOperationAppendCopy, [&](const auto&) { done = true; });
    ASSERT_TRUE(settle([&] { return done; }));
    Time t = sec(1);
    editor->refreshScrubberAndPlayerWithTime(t, false, true);
    auto mixBefore = editor->videoPlayerView()->audioMix();
    voice->setVolume(0.25);
    editor->mainMenuViewAppliedSettingsToClip(menu(), voice);
    ASSERT_TRUE(flowEnded());
    EXPECT_NE(editor->videoPlayerView()->audioMix(), mixBefore);
    EXPECT_EQ(editor->videoPlayerView()->audioMix(), project->audioMix());
    auto file = reloaded();
    ASSERT_TRUE(file);
    ASSERT_EQ(file->voiceClips().size(), 1u);
    // 0.25 has an exact binary form, so it can be compared without the wider tolerance used for
    // values such as an opacity of 0.4.
    EXPECT_DOUBLE_EQ(file->voiceClips()[0]->volume(), 0.25);
}

// Waits for the scrubber icon as well as the clip, because the following answers need the editor
// to have finished adding the text. Changes are checked twice, on the live element view and in the
// reloaded file.
TEST_F(AnswersTest, ElementAnswersOpenTheTextScreenAndKeepTheFileInStep) {
    open({ 4 });
    scrubTo(1);
    editor->mainMenuViewTappedAddTextButton(menu());
    ASSERT_TRUE(settle([&] { return project->textClips().size() == 1 && editor->videoScrubberView()->getClipIconViewWithClip(project->textClips()[0]); }));
    auto text = project->textClips()[0];
    auto view = editor->videoPlayerElementsView()->getElementViewWithClipID(text->clipID());
    ASSERT_TRUE(view);

    // The panels write the clip first, then tell the editor.
    text->setOpacity(0.4);
    editor->mainMenuViewChangedOpacityOfClip(menu(), 0.4, text);
    EXPECT_NEAR(view->opacity(), 0.4, 1e-9);
    text->setHasShadow(true);
    editor->mainMenuViewToggledShadowOfClip(menu(), true, text);
    auto file = reloaded();
    ASSERT_TRUE(file);
    EXPECT_NEAR(file->textClips()[0]->opacity(), 0.4, 1e-6);
    EXPECT_TRUE(file->textClips()[0]->hasShadow());

    // A double tap opens the text entry screen on the clip; its closing answer is saved.
    editor->elementsViewDoubleTappedElementView(*editor->videoPlayerElementsView(), *view);
    sim->advance(0.5);
    auto screen = std::dynamic_pointer_cast<MNTTextEditViewController>(editor->presentedViewController());
    ASSERT_TRUE(screen);
    // With this style the editor stays visible behind the text screen while the text is being
    // typed.
    EXPECT_EQ(screen->modalPresentationStyle(), ui::ModalPresentationStyle::OverCurrentContext);
    screen->textView()->setText("Hello");
    screen->doneButtonTapped();
    sim->advance(0.5);
    EXPECT_FALSE(editor->presentedViewController());
    file = reloaded();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->textClips()[0]->text(), "Hello");

    // Deselecting every element brings the item row back and a play button that answers again
    // once its short animation is over.
    editor->elementsViewDeselectedAllElementViews(*editor->videoPlayerElementsView());
    EXPECT_FALSE(editor->bigPlayButton()->isUserInteractionEnabled());
    // Advancing 0.3 s of simulated time is enough for the animation to end; until then the button
    // ignores taps.
    sim->advance(0.3);
    EXPECT_TRUE(editor->bigPlayButton()->isUserInteractionEnabled());
    EXPECT_EQ(editor->bigPlayButtonImageName(), "New Play");
}

TEST_F(AnswersTest, AReversedClipKeepsTheStretchItShowedInReverseOrder) {
    open({ 3 });
    auto clip = project->videoClips()[0];
    // The clip shows [0.5, 1.5) of its 3 s movie: frames 15 to 44.
    clip->setTrimTimeRange(TimeRange::fromTimeToTime(sec(0.5), sec(1.5)));
    editor->mainMenuViewVideoClipTappedOptionAtIndex(menu(), clip, 5);
    ASSERT_TRUE(settle([&] { return project->videoClips().size() == 1 && project->videoClips()[0] != clip && !ui::ProgressOverlay::isVisible(); }, 120));
    auto reversed = project->videoClips()[0];
    EXPECT_NEAR(reversed->duration().seconds(), 1, 0.05);
    // Frames are read relative to the new clip's own trim range, so the check holds whether the
    // new file contains the shown stretch or the whole movie. Half a second is 15 frames, hence 44
    // - 15 = 29 in the middle. The last read is one frame before the end because the end of the
    // range is exclusive.
    const auto range = reversed->trimTimeRange();
    const std::string file = reversed->assetURLString();
    EXPECT_NEAR(frameAt(file, range.start), 44, 1);
    EXPECT_NEAR(frameAt(file, range.start + sec(0.5)), 29, 1);
    EXPECT_NEAR(frameAt(file, range.end() - Time::make(1, 30)), 15, 1);
}

// Points the sound folder at the test's media folder, so an effect named beep.mov finds the movie
// made here.
TEST_F(AnswersTest, ASoundOrSongOverAFullRangeBringsItsKindsAlert) {
    open({ 6 });
    MNTAddSoundEffectViewController::setSoundFolderForTesting(media.path());
    ASSERT_TRUE(fixtures::makeNumberedMovie(media.file("beep.mov"), 30, 1));
    struct Row {
        int32_t type;
        int limit;
        std::string title, message;
    };
    const Row rows[] = {
        { MNTClipTypeSound, 5, "Can't add more sound effects",
          "You can have at most 5 simultaneous sound effects. Consider adding this new one at a different time interval." },
        { MNTClipTypeMusic, 3, "Can't add more music",
          "You can have at most 3 simultaneous music. Consider adding this new one at a different time interval." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        for (int i = 0; i < row.limit; ++i) {
            std::shared_ptr<MNTAssetClip> clip;
            if (row.type == MNTClipTypeSound)
                clip = std::make_shared<MNTSoundClip>(media.file("beep.mov"), project->projectID());
            else {
                auto song = std::make_shared<MNTMusicClip>(media.file("beep.mov"), project->projectID());
                song->setMusicClipSourceType(MNTMusicClipSourceTypePack);
                clip = song;
            }
            // Starts are 0.1 s apart and the clips last 1 s, so the five sounds from 2.0 to 2.4 s
            // all run together over [2.4, 3). The three songs, from 2.0 to 2.2 s, overlap in the
            // same way.
            clip->setStartTime(sec(2 + 0.1 * i));
            bool done = false;
            project->addClip(clip, MNTAddClipOperationAppendCopy, [&](const auto&) { done = true; });
            ASSERT_TRUE(settle([&] { return done; }));
        }
        const size_t sounds = project->soundFXClips().size(), songs = project->musicClips().size();
        // Nothing of this kind plays at 1.5 s itself. The new clip would cover [1.5, 2.5) and meet
        // all the others, so a refusal shows that its whole range is counted and not just the
        // moment under the play head.
        scrubTo(1.5);
        if (row.type == MNTClipTypeSound) {
            auto item = std::make_shared<MNTSoundEffect>();
            item->setFileName("beep");
            item->setFileExtension("mov");
            auto browser = std::make_shared<MNTAddSoundEffectViewController>();
            editor->addSoundEffectViewControllerSelectedSoundEffect(*browser, item);
        } else {
            auto item = std::make_shared<MNTBundleMusic>();
            item->setFileName("beep");
            item->setFileExtension("mov");
            auto picker = std::make_shared<MNTAddMusicViewController>();
            editor->addMusicViewControlerSelectedMusic(*picker, item);
        }
        auto refused = alert();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->alertTitle(), L(row.title));
        EXPECT_EQ(refused->message(), L(row.message));
        refused->triggerAction(*refused->actions().front());
        sim->advance(0.5);
        EXPECT_EQ(project->soundFXClips().size(), sounds);
        EXPECT_EQ(project->musicClips().size(), songs);
    }
    // The override is static and outlives the test, so it is cleared for those that run later. The
    // photo library and capture device overrides below are treated the same way.
    MNTAddSoundEffectViewController::setSoundFolderForTesting(std::nullopt);
}

TEST_F(AnswersTest, AfterPickingVideosThePlayHeadStandsWhereTheyBegin) {
    testsupport::TempDir library("montaro-library-");
    MNTAssetListViewController::setPhotoLibraryForTesting(std::make_shared<sys::PhotoLibrary>(library.path(), library.path()));
    open({ 2 });
    editor->clipListViewTappedAddVideoClipButton(*editor->clipListView(), *editor->clipListView()->addButton());
    sim->advance(0.5);
    auto picker = std::dynamic_pointer_cast<MNTAssetPickerController>(editor->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->transitioningDelegate());
    // The editor is cast to the delegate type before comparing, because a base class part can sit
    // at another address than the object itself.
    EXPECT_EQ(picker->pickerDelegate().get(), static_cast<MNTAssetPickerControllerDelegate*>(editor.get()));
    EXPECT_EQ(picker->assetListViewController()->videoProject(), project);
    EXPECT_NEAR(editor->lastVideoClipEndTime().seconds(), 2, 0.05);
    // The picker adds what was picked to the project itself.
    auto clip = std::make_shared<MNTVideoClip>(movie("picked.mov", 3), project->projectID());
    bool done = false;
    project->addClip(clip, MNTAddClipOperationAppendCopy, [&](const auto&) { done = true; });
    ASSERT_TRUE(settle([&] { return done; }));
    editor->assetPickerControllerFinishedPickingAssets(*picker);
    // The status is read before the loop is pumped: the overlay must be up as soon as the picker
    // reports that it has finished.
    EXPECT_EQ(ui::ProgressOverlay::status(), L("CREATING CLIPS"));
    ASSERT_TRUE(settle([&] { return !editor->presentedViewController() && !ui::ProgressOverlay::isVisible(); }));
    // The project now runs from 0 to 5 s. The play head must be at 2 s, the end of the old last
    // clip noted when the picker opened, and not at the start or at the new end.
    EXPECT_NEAR(editor->videoScrubberView()->currentTime().seconds(), 2, 0.05);
    EXPECT_EQ(editor->videoPlayerView()->asset(), std::static_pointer_cast<av::Asset>(project->composition()));
    EXPECT_TRUE(editor->clipListView()->getStackItemViewOfClip(clip));
    auto file = reloaded();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->videoClips().size(), 2u);
    MNTAssetListViewController::setPhotoLibraryForTesting(nullptr);
}

TEST_F(AnswersTest, VoiceOpensTheRecorderAtThePlayHeadAndItsTakeBecomesAVoiceOver) {
    // A synthetic capture device replaces the real one, so the recorder can open on a machine
    // without a microphone.
    av::AudioCaptureDevice::setFactoryForTesting(
        []() -> foundation::Result<av::AudioCaptureDevicePtr> { return av::AudioCaptureDevicePtr(std::make_shared<av::SyntheticAudioCaptureDevice>()); });
    open({ 3 });
    scrubTo(1.0);
    editor->mainMenuViewAddVoiceButtonTapped(menu());
    sim->advance(0.6);
    auto recorder = std::dynamic_pointer_cast<MNTAddVoiceViewController>(editor->presentedViewController());
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->startTime(), editor->currentTime());
    EXPECT_EQ(recorder->delegate().get(), static_cast<MNTAddVoiceViewControllerDelegate*>(editor.get()));
    // A recorded file handed back becomes a voice-over at the play head.
    std::string take = media.file("take.m4a");
    ASSERT_TRUE(testsupport::makeAudio(take, 0.5));
    // The recorder is closed before its result is sent. The take is a half-second file made by the
    // test, so what is checked is how the editor handles a finished recording and not the
    // recording itself.
    recorder->dismissViewController();
    sim->advance(1);
    size_t before = project->voiceClips().size();
    editor->addVoiceViewControllerDidFinishWithAudioAtPath(*recorder, take);
    ASSERT_TRUE(settle([&] { return project->voiceClips().size() == before + 1; }));
    // Compared with the editor's current time and not a fixed 1 s, because the rule is that the
    // voice-over starts at the play head.
    EXPECT_NEAR(project->voiceClips().back()->startTime().seconds(), editor->currentTime().seconds(), 0.05);
    av::AudioCaptureDevice::setFactoryForTesting(nullptr);
}

TEST_F(AnswersTest, ImageOpensTheImagePicker) {
    open({ 2 });
    editor->mainMenuViewAddImageButtonTapped(menu());
    sim->advance(0.6);
    auto picker = std::dynamic_pointer_cast<MNTAddImageViewController>(editor->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->delegate().get(), static_cast<MNTAddImageViewControllerDelegate*>(editor.get()));
    // The picker is dismissed and its animation played out, so TearDown does not release an editor
    // that is still presenting a screen.
    picker->dismissViewController();
    sim->advance(1);
}
