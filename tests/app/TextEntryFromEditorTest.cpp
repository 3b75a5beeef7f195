// A double tap on a text in the editor opens the text entry screen; Done stores the typed text,
// redraws the element and saves the project; Cancel leaves both alone.
#include <gtest/gtest.h>

#include "app/MNTEditorLaunch.hpp"
#include "app/MNTVideoProjectEditViewController.hpp"
#include "av/MediaFixtures.hpp"
#include "clipscreens/MNTTextEditViewController.hpp"
#include "editor/MNTTextElementView.hpp"
#include "engine/MNTEngine.hpp"
#include "foundation/Dispatch.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "support/TestSupport.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/UiFixture.hpp"

namespace dispatch = foundation::dispatch;

namespace {

// Builds a real project around a generated movie and opens it in the editor, so the tests go
// through the same views and saves as a user's edit.
struct TextEntryTest : uitest::HeadlessTest {
    testsupport::TempDir media;
    std::shared_ptr<MNTVideoProjectEditViewController> editor;
    std::shared_ptr<MNTVideoProject> project;

    void SetUp() override {
        HeadlessTest::SetUp();
        MNTInstallEngine();
        ASSERT_TRUE(MNTVideoProjectHandler::createApplicationFolders());
    }
    void TearDown() override {
        ui::ProgressOverlay::dismiss();
        // The editor is released first, then the window's base tear-down runs. The saves are
        // awaited before the shared project is cleared.
        editor.reset();
        HeadlessTest::TearDown();
        MNTVideoProjectHandler::waitUntilSavesFinish(30);
        MNTVideoProjectHandler::sharedManager().setVideoProject(nullptr);
    }
    // Alternates 0.05 s of simulated time with up to 0.05 s of the main loop, because a change may
    // wait on an animation or on queued work. The last check catches a condition that came true in
    // the final round.
    bool settle(const std::function<bool()>& done, double seconds = 60) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (done())
                return true;
            sim->advance(0.05);
            dispatch::runMainLoopUntil(done, 0.05);
        }
        return done();
    }
    // Null when nothing is presented or when it is another kind of screen. The editor must already
    // exist.
    std::shared_ptr<MNTTextEditViewController> screen() const {
        return std::dynamic_pointer_cast<MNTTextEditViewController>(editor->presentedViewController());
    }
    // A one-clip project in the editor with a new text from the menu, and its element view.
    MNTBaseElementView* openWithNewText() {
        const std::string clip = media.file("clip.mov");
        EXPECT_TRUE(fixtures::makeNumberedMovie(clip, 30, 4));
        MNTEditorLaunchOptions options;
        options.newProjectRatio = "16:9";
        options.addFiles = { clip };
        auto opened = MNTEditorLaunch::openProject(options, { 390, 844 });
        EXPECT_TRUE(opened.ok());
        // The EXPECT above records the failure but goes on, so this return protects the access to
        // the project below. Callers assert on the null.
        if (!opened.ok())
            return nullptr;
        project = opened->project;
        editor = MNTVideoProjectEditViewController::initWithVideoProject(project);
        window->setRootViewController(editor);
        // The player counts as ready once it has its time observer; the menu is not used before
        // that.
        if (!settle([&] { return editor->videoPlayerView() && editor->videoPlayerView()->hasTimeObserver(); }))
            return nullptr;
        editor->mainMenuViewTappedAddTextButton(*editor->mainMenuView());
        if (!settle([&] { return project->textClips().size() == 1; }))
            return nullptr;
        // A plain pointer that does not keep the view alive, so it is good only while the editor
        // holds on to that view.
        return editor->videoPlayerElementsView()->getElementViewWithClipID(project->textClips()[0]->clipID()).get();
    }
};

}  // namespace

TEST_F(TextEntryTest, DoubleTapOpensTheScreenAndDoneStoresRedrawsAndSaves) {
    auto* element = openWithNewText();
    ASSERT_TRUE(element);
    auto text = project->textClips()[0];
    sim->tap(sim->centerOf(element), 2);
    // Waits for the focus as well as the screen, because the simulated typing needs a text view
    // that accepts it.
    ASSERT_TRUE(settle([&] { return screen() && screen()->textView()->isFirstResponder(); }));
    EXPECT_EQ(screen()->textClip(), text);
    EXPECT_EQ(screen()->modalPresentationStyle(), ui::ModalPresentationStyle::OverCurrentContext);
    EXPECT_EQ(screen()->textView()->text(), "") << "the placeholder opens empty";

    // A copy taken before the edit; the longer text must give the element another size.
    const auto sizeBefore = static_cast<MNTTextElementView*>(element)->frame().size;
    sim->typeText("A longer line that the screen wraps at forty characters");
    ASSERT_TRUE(sim->tapId("textEdit.done"));
    ASSERT_TRUE(settle([&] { return !editor->presentedViewController(); }));
    // The first line has 38 characters, and adding " forty" would make 44, past the limit of 40,
    // so the break replaces the space before that word.
    EXPECT_EQ(text->text(), "A longer line that the screen wraps at\nforty characters");
    EXPECT_NE(static_cast<MNTTextElementView*>(element)->frame().size, sizeBefore) << "the element is redrawn";
    ASSERT_TRUE(MNTVideoProjectHandler::waitUntilSavesFinish(30));
    // Loads the project from its saved files, so the comparison below covers what was written, not
    // the object in memory. The wait above makes sure the write is done.
    auto reloaded = MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID());
    ASSERT_TRUE(reloaded);
    ASSERT_EQ(reloaded->textClips().size(), 1u);
    EXPECT_EQ(reloaded->textClips()[0]->text(), text->text());

    // Cancel after typing changes nothing.
    sim->tap(sim->centerOf(element), 2);
    ASSERT_TRUE(settle([&] { return screen() && screen()->textView()->isFirstResponder(); }));
    // Now that the text is no longer the placeholder, the screen opens with the stored text, line
    // break included.
    EXPECT_EQ(screen()->textView()->text(), text->text());
    sim->typeText(" more");
    ASSERT_TRUE(sim->tapId("textEdit.cancel"));
    ASSERT_TRUE(settle([&] { return !editor->presentedViewController(); }));
    // The typed " more" was on the screen when it was cancelled, so an unchanged clip shows that
    // typing alone does not write to it.
    EXPECT_EQ(text->text(), "A longer line that the screen wraps at\nforty characters");
}
