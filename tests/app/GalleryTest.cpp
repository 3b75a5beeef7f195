// The project gallery: cell sizes, the list and its cells, rename, clone, delete, open, the terms
// notice and the export folder, on a headless phone window.
#include "ShellFixture.hpp"

#include <ctime>

#include "app/MNTEditorLaunch.hpp"
#include "app/MNTInfoViewController.hpp"
#include "media/MNTAssetPickerController.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "system/PhotoLibrary.hpp"
#include "app/MNTOnboardingViewController.hpp"
#include "app/MNTShareViewController.hpp"
#include "app/MNTTermsAndPrivacyViewController.hpp"
#include "app/MNTWebViewController.hpp"
#include "av/MediaFixtures.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "support/TestSupport.hpp"
#include "ui/AlertController.hpp"

namespace dispatch = foundation::dispatch;
namespace files = foundation::files;

namespace {

// Drives the project gallery through its controller and through simulated taps, then checks the
// views, the project folders on disk and the stored settings. Tests that need content save real
// projects made from generated movies with storedProject, bring the gallery up with showGallery,
// act on it, and run the main loop or advance the simulated clock until the result can be read.
// Several waits advance the clock inside the loop's condition, so that animations and queued work
// move on together. The first listing in showGallery picks up projects stored before it; the list
// test stores its projects later and refreshes the table itself.
ui::Event keyEvent(ui::Key key, unsigned modifiers) {
    ui::Event e;
    e.type = ui::Event::Type::Key;
    e.key = key;
    e.modifiers = modifiers;
    return e;
}

ui::Point middle(const ui::Rect& r) { return { r.midX(), r.midY() }; }

// GoogleTest builds a new fixture for each test, so every test has its own media folder and movie
// names may repeat between tests.
struct GalleryTest : ShellTest {
    testsupport::TempDir media { "montaro-gallery-media-" };
    // A failed render is recorded without stopping: the path is still returned, and the test goes
    // on until something needs the movie.
    std::string movie(const std::string& name, double seconds = 1) {
        std::string path = media.file(name);
        EXPECT_TRUE(fixtures::makeNumberedMovie(path, 30, seconds));
        return path;
    }
    // A saved project with the movies on its main track.
    std::shared_ptr<MNTVideoProject> storedProject(const std::string& name, int movies = 1) {
        // The project is built through MNTEditorLaunch and the handler's own save, so the gallery
        // reads the folder and file the app itself would leave, not a layout written by hand.
        MNTEditorLaunchOptions options;
        options.newProjectRatio = "16:9";
        // File names join the project name and an index: "Holiday" with 2 movies uses Holiday0.mov
        // and Holiday1.mov, and an empty name gives 0.mov.
        for (int i = 0; i < movies; ++i)
            options.addFiles.push_back(movie(name + std::to_string(i) + ".mov"));
        auto opened = MNTEditorLaunch::openProject(options, { 390, 844 });
        EXPECT_TRUE(opened.ok());
        // EXPECT does not leave the function, so this return keeps the failed result from being
        // dereferenced below.
        if (!opened.ok())
            return nullptr;
        auto project = opened->project;
        // An empty name is stored as no name at all, which is how a test gets a project whose cell
        // shows the naming hint.
        project->setName(name.empty() ? std::nullopt : std::optional<std::string>(name));
        // The save reports back through a callback, so the main loop runs until it fires, for at
        // most 30 seconds. Without the wait a listing could come before the project file is on
        // disk.
        bool saved = false;
        MNTVideoProjectHandler::saveVideoProject(project, [&](bool) { saved = true; });
        EXPECT_TRUE(dispatch::runMainLoopUntil([&] { return saved; }, 30));
        // The handler's current project is shared by the whole process; clearing it lets the
        // gallery start with none open.
        MNTVideoProjectHandler::sharedManager().setVideoProject(nullptr);
        return project;
    }
    // The launch after onboarding, past the gallery's start-up fade and first listing.
    std::shared_ptr<MNTProjectsViewController> showGallery() {
        // Must be set before launch: with the flag missing, the launch shows the onboarding pager
        // and there is no gallery to return.
        foundation::UserDefaults::standard().setBool(MNTOnboardingViewController::kFirstOpenKey, true);
        launch(nullptr, [] {});
        sim->advance(3.5);
        return gallery();
    }
    // The condition never becomes true, so the loop runs for the full time given, moving the
    // simulated clock on by 0.05 in each turn. It suits states with no single condition to wait
    // for, such as the end of a fade, or checks that nothing more happens.
    void settle(double seconds = 1) {
        dispatch::runMainLoopUntil([&] {
            sim->advance(0.05);
            return false;
        }, seconds);
    }
    // A directory that cannot be listed counts as empty, so an empty result alone does not prove
    // that the projects directory still exists.
    std::vector<std::string> projectFolders() {
        auto names = files::listDirectory(MNTConstants::getApplicationProjectsDirectory());
        return names ? *names : std::vector<std::string> {};
    }
    // Null both when nothing is presented and when the presented screen is something other than an
    // alert.
    std::shared_ptr<ui::AlertController> shownAlert(MNTProjectsViewController& g) {
        return std::dynamic_pointer_cast<ui::AlertController>(g.presentedViewController());
    }
    // Looks the button up by its localized title, so tests name the key and do not depend on the
    // language in use. The half second afterwards gives the alert time to go and its action time
    // to take effect. A title that matches no button fails the test instead of passing without
    // having pressed anything.
    void choose(ui::AlertController& alert, const std::string& title) {
        for (auto& action : alert.actions())
            if (action->title == MNTConstants::getLocalizedString(title)) {
                // The function returns inside this branch, so the action list is not walked any
                // further once the action has run and the alert may be gone.
                alert.triggerAction(*action);
                sim->advance(0.5);
                return;
            }
        ADD_FAILURE() << "no action " << title;
    }
    // Reads the keychain store directly, without asking the gallery. A missing entry becomes an
    // empty string, which differs from every version number the tests expect.
    std::string storedTermsVersion() {
        return keychainStore->peek({ "com.dunmore.montaro", MNTProjectsViewController::kTermsAcceptedVersionKey }).value_or("");
    }
};

TEST_F(GalleryTest, CellsFillOneColumnOnTallScreensAndTwoOtherwise) {
    struct Case {
        ui::Size screen;
        double width, height;
    };
    // In each case the height is 9/32 of the width: 390 * 9 / 32 = 109.6875, and half of 1024 is
    // 512, which gives 144. The 768 by 1024 screen is higher than wide and still gets two columns,
    // so portrait orientation alone does not lead to one column.
    const Case cases[] = {
        { { 375, 812 }, 375, 105.46875 },
        { { 390, 844 }, 390, 109.6875 },
        { { 768, 1024 }, 384, 108 },
        { { 1024, 768 }, 512, 144 },
    };
    // No launch is needed here, as the calculation takes its input from the main screen's size,
    // which the loop sets before each call.
    auto g = std::make_shared<MNTProjectsViewController>();
    for (const auto& c : cases) {
        ui::Screen::main().size = c.screen;
        g->calculateCollectionViewCellSize();
        EXPECT_DOUBLE_EQ(g->collectionViewCellWidth(), c.width) << c.screen.width;
        EXPECT_DOUBLE_EQ(g->collectionViewCellHeight(), c.height) << c.screen.width;
    }
    // The main screen is shared by the process, so the phone size is put back for whatever runs
    // next.
    ui::Screen::main().size = { 390, 844 };
}

TEST_F(GalleryTest, LengthTextIsSecondsBelowAMinuteElseMinutes) {
    // The seconds values give the same text whether rounded or cut off (7 and 59), so the test
    // leaves that choice open. From there on the text is a quotient with two decimals: 90 / 60 =
    // 1.50.
    EXPECT_EQ(MNTProjectsViewController::lengthText(7.4), "7 " + MNTConstants::getLocalizedString("seconds"));
    EXPECT_EQ(MNTProjectsViewController::lengthText(59.4), "59 " + MNTConstants::getLocalizedString("seconds"));
    EXPECT_EQ(MNTProjectsViewController::lengthText(90), "1.50 " + MNTConstants::getLocalizedString("minutes"));
}

TEST_F(GalleryTest, ListsProjectsNewestFirstAndMovesTheLogoToFit) {
    // One gallery goes from empty to filled and back to empty, because the logo's place and the
    // list's alpha must follow the number of projects in both directions.
    auto g = showGallery();
    EXPECT_TRUE(g->projects().empty());
    EXPECT_FALSE(g->isLogoUp());
    EXPECT_EQ(g->collectionView()->alpha(), 0);

    auto older = storedProject("Older");
    sleep(1);  // identifiers order by the second they were made in
    auto newer = storedProject("");
    // The gallery was already up when the projects were stored, so the listing has to be asked
    // for. The settle after it leaves time for the loading and the fade.
    g->refreshTable();
    settle();
    ASSERT_EQ(g->projects().size(), 2u);
    EXPECT_EQ(g->projects()[0]->projectID(), newer->projectID());
    EXPECT_TRUE(g->isLogoUp());
    EXPECT_EQ(g->collectionView()->alpha(), 1);
    // The static cast keeps a null cell null, so the assert below still catches an item that has
    // no cell on screen.
    auto cell = std::static_pointer_cast<MNTVideoProjectCollectionViewCell>(g->collectionView()->cellForItem(ui::IndexPath::make(0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->projectID(), newer->projectID());
    // A project without a name: no title, the hint in the small one shown when selected.
    EXPECT_EQ(cell->projectNameLabel()->text(), "");
    EXPECT_EQ(cell->smallerProjectNameLabel()->text(), MNTConstants::getLocalizedString("Double tap to name this project"));
    EXPECT_TRUE(cell->smallerProjectNameLabel()->isHidden());
    EXPECT_EQ(cell->videoLengthLabel()->text(), MNTProjectsViewController::lengthText(newer->duration().seconds()));
    // 390 by 109.6875 is the one-column size from the cell-size test, read here from the list as
    // it is laid out.
    auto frame = g->collectionView()->frameForItem(ui::IndexPath::make(0));
    EXPECT_NEAR(frame.size.width, 390, 1e-9);
    EXPECT_NEAR(frame.size.height, 109.6875, 1e-9);

    // Selecting shows the buttons; selecting the other cell hides them again.
    sim->tap(middle(g->collectionView()->convertRectTo(frame, nullptr)));
    sim->advance(0.5);
    EXPECT_TRUE(cell->isSelected());
    EXPECT_FALSE(cell->smallerProjectNameLabel()->isHidden());
    EXPECT_EQ(cell->buttonContainerView()->alpha(), 1);
    auto second = g->collectionView()->frameForItem(ui::IndexPath::make(1));
    sim->tap(middle(g->collectionView()->convertRectTo(second, nullptr)));
    sim->advance(0.5);
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(cell->buttonContainerView()->alpha(), 0);

    // Deleting both: the list fades and the logo returns to the centre.
    for (auto& p : { older, newer }) {
        g->deleteProject(p->projectID());
        // deleteProject only asks the question; the folder goes when the alert's Delete button is
        // pressed. The alert needs this time to be presented before it can be looked up.
        sim->advance(0.5);
        auto alert = shownAlert(*g);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), MNTConstants::getLocalizedString("Are you sure you want to delete?"));
        choose(*alert, "Delete");
    }
    settle();
    EXPECT_TRUE(g->projects().empty());
    // List and disk are checked separately, since an empty list could hide a folder that was left
    // behind.
    EXPECT_TRUE(projectFolders().empty());
    EXPECT_FALSE(g->isLogoUp());
    EXPECT_EQ(g->collectionView()->alpha(), 0);
}

// The length rule is first tested as a plain function and then through the live text field, so a
// correct rule that is not connected to the field fails as well.
TEST_F(GalleryTest, RenameTakesAtMostFifteenUnitsTypedOrPasted) {
    struct Case {
        const char* name;
        std::string text;
        size_t start, length;
        std::string replacement;
        bool accepted;
    };
    // What counts is the length after the change, in UTF-16 units: 15 - 5 + 5 = 15 passes and 10 +
    // 6 = 16 does not. The emoji is one character but two units, so 14 + 2 = 16 is refused. A
    // range that runs past the text, here 2 + 5 in a text of 3, is refused although the result
    // would be short enough.
    const Case cases[] = {
        { "the 15th character", "abcdefghijklmn", 14, 0, "o", true },
        { "a 16th character", "abcdefghijklmno", 15, 0, "p", false },
        { "a paste past 15", "abcdefghij", 10, 0, "klmnop", false },
        { "a paste over a selection that keeps 15", "abcdefghijklmno", 5, 5, "VWXYZ", true },
        { "a deletion", "abcdefghijklmno", 14, 1, "", true },
        { "two units per emoji", "abcdefghijklmn", 14, 0, "\xF0\x9F\x8E\xAC", false },
        { "a range outside the text", "abc", 2, 5, "x", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MNTProjectsViewController::textFieldShouldChangeCharacters(c.text, c.start, c.length, c.replacement), c.accepted) << c.name;

    auto project = storedProject("Trip");
    auto g = showGallery();
    ASSERT_EQ(g->projects().size(), 1u);
    // Held in window coordinates, which the simulated taps below use. The handler called directly
    // takes a point in the list's own space, so that point is converted back.
    auto frame = g->collectionView()->convertRectTo(g->collectionView()->frameForItem(ui::IndexPath::make(0)), nullptr);
    // A double tap in the lower half opens nothing; in the upper half the dialog with the name.
    g->didDoubleTapCollectionView(g->collectionView()->convertPointFrom({ frame.midX(), frame.maxY() - 5 }, nullptr));
    sim->advance(0.5);
    EXPECT_FALSE(g->renameAlert());
    // Two taps on the same spot, 0.05 apart, must be recognized as a double tap. This covers the
    // gesture itself, where the direct call above covers only its handler.
    sim->tap({ frame.midX(), frame.minY() + 10 });
    sim->advance(0.05);
    sim->tap({ frame.midX(), frame.minY() + 10 });
    sim->advance(0.5);
    auto alert = g->renameAlert();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->textFields().size(), 1u);
    auto& field = *alert->textFields().front();
    EXPECT_EQ(field.text(), "Trip");
    EXPECT_EQ(field.placeholder(), MNTConstants::getLocalizedString("Project name"));
    EXPECT_TRUE(field.isFirstResponder());
    // Typed and pasted: the field stops at 15.
    field.insertText(" to the mountain");
    // "Trip" has 4 units and the inserted text 16, so the result of 20 is over the limit and the
    // whole insert is refused; nothing is cut to fit. The next insert has 11 units and lands
    // exactly on 15.
    EXPECT_EQ(field.text(), "Trip");
    field.insertText(" to the sea");
    EXPECT_EQ(field.text(), "Trip to the sea");
    field.insertText("!");
    EXPECT_EQ(field.text(), "Trip to the sea");
    ui::Application::shared().setClipboardText("s");
    // The paste goes through the field's key handling, so the clipboard is held to the same limit
    // as insertText.
    field.keyDown(keyEvent(ui::Key::V, ui::ModifierControl));
    EXPECT_EQ(field.text(), "Trip to the sea");
    // An empty name is allowed: the cell then shows the hint.
    field.selectAll();
    field.keyDown(keyEvent(ui::Key::Backspace, 0));
    EXPECT_EQ(field.text(), "");
    choose(*alert, "OK");
    // OK starts a save that may still be running. The project is read back from disk below, so the
    // save has to end first.
    MNTVideoProjectHandler::waitUntilSavesFinish(30);
    auto cell = std::static_pointer_cast<MNTVideoProjectCollectionViewCell>(g->collectionView()->cellForItem(ui::IndexPath::make(0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->projectNameLabel()->text(), "");
    EXPECT_EQ(cell->smallerProjectNameLabel()->text(), MNTConstants::getLocalizedString("Double tap to name this project"));
    // The taps that opened the dialog also landed on the cell, yet it must not stay selected once
    // the name is set.
    EXPECT_FALSE(cell->isSelected());
    auto reloaded = MNTVideoProjectHandler::loadVideoProjectWithProjectID(project->projectID());
    ASSERT_TRUE(reloaded);
    // The stored project has no name at all, not an empty one, matching what storedProject does
    // with an empty name.
    EXPECT_FALSE(reloaded->name());
}

TEST_F(GalleryTest, CloneKeepsTheNameAndGivesEveryClipTheNewIdentifier) {
    auto source = storedProject("Holiday", 2);
    auto g = showGallery();
    char started[32];
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // Year, month, day, hour and minute make 12 digits, in local time, which the clone's
    // identifier has to begin with. They are taken before the clone starts.
    std::strftime(started, sizeof started, "%Y%m%d%H%M", &local);
    g->cloneProject(source->projectID());
    // The second entry in the list marks the end of the cloning. The clock moves inside the
    // condition so that the overlay and the queued work get on while waiting.
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] {
        sim->advance(0.05);
        return g->projects().size() == 2;
    }, 20));
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    std::string cloneID;
    // The clone is found by excluding the source's identifier, so the check does not depend on the
    // order of the list.
    for (auto& p : g->projects())
        if (p->projectID() != source->projectID())
            cloneID = p->projectID();
    // The lines below index into the identifier, so its length is settled first. The 12 digits of
    // the minute are followed by two more characters, which puts the dash at index 14.
    ASSERT_EQ(cloneID.size(), source->projectID().size());
    EXPECT_EQ(cloneID.substr(0, 12), std::string(started));  // the minute it was made
    EXPECT_EQ(cloneID[14], '-');
    auto clone = MNTVideoProjectHandler::loadVideoProjectWithProjectID(cloneID);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->name(), std::optional<std::string>("Holiday"));
    ASSERT_EQ(clone->videoClips().size(), 2u);
    // Each clip carries the identifier of its project. Copying the folder alone would leave the
    // clips naming the source, so the clone has to rewrite them all.
    for (auto& clip : clone->videoClips())
        EXPECT_EQ(clip->projectID(), cloneID);
    // Only agreement is required: a source without a thumbnail is fine as long as its clone has
    // none either.
    EXPECT_TRUE(files::isRegularFile(MNTConstants::getProjectThumbnailPhotoPathWithProjectID(cloneID)) ==
                files::isRegularFile(MNTConstants::getProjectThumbnailPhotoPathWithProjectID(source->projectID())));
    // The source is untouched.
    auto again = MNTVideoProjectHandler::loadVideoProjectWithProjectID(source->projectID());
    ASSERT_TRUE(again);
    for (auto& clip : again->videoClips())
        EXPECT_EQ(clip->projectID(), source->projectID());
}

TEST_F(GalleryTest, ACloneThatCannotBeMadeLeavesNothingBehind) {
    struct Case {
        const char* name;
        // Prepares one cause of failure. It gets the source's folder and the size of its contents,
        // and runs after the project is saved and before the clone starts.
        std::function<void(const std::string& sourceFolder, uint64_t contents)> arrange;
        const char* error;
    };
    const Case cases[] = {
        { "free space below the folder's contents",
          [](const std::string&, uint64_t contents) {
              // One byte too few is the smallest possible shortage: a folder of 20000 bytes is
              // told that 19999 are free. The size is captured by value because the provider is
              // called after arrange has returned.
              MNTProjectsViewController::setFreeDiskSpaceProviderForTesting([contents] { return contents - 1; });
          },
          "Couldn't clone project" },
        { "no project file in the copy", [](const std::string& folder, uint64_t) { (void)files::removeItem(folder + "/project.MNT"); },
          "Couldn't find cloned project" },
        { "an unreadable project file", [](const std::string& folder, uint64_t) { (void)files::writeFileAtomically(folder + "/project.MNT", "not an archive"); },
          "Couldn't clone project data" },
    };
    auto g = showGallery();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored while the gallery is already up and without a refresh; cloneProject works from
        // the identifier, not from the visible list.
        auto source = storedProject("Source");
        std::string folder = MNTConstants::getApplicationProjectsDirectory() + "/" + source->projectID();
        uint64_t contents = MNTProjectsViewController::folderContentsSize(folder);
        // The folder's contents, not the size of its own entry.
        EXPECT_GT(contents, 10000u);
        c.arrange(folder, contents);
        // Taken after the arranging, so the list holds the source folder and the comparison below
        // shows any partial copy as an extra entry.
        auto before = projectFolders();
        g->cloneProject(source->projectID());
        ASSERT_TRUE(dispatch::runMainLoopUntil([&] {
            sim->advance(0.02);
            return ui::ProgressOverlay::isShowingError();
        }, 20));
        // rfind from position 0 tests for a prefix, so the status may go on after the expected
        // message.
        EXPECT_EQ(ui::ProgressOverlay::status().rfind(MNTConstants::getLocalizedString(c.error), 0), 0u) << ui::ProgressOverlay::status();
        // Gives any work that follows the error time to end before the folders are compared.
        settle(0.5);
        EXPECT_EQ(projectFolders(), before);
        // The provider and the overlay outlive the round. Left as they are, the next round would
        // clone with this free space, and its wait would end at once on this round's error.
        MNTProjectsViewController::setFreeDiskSpaceProviderForTesting({});
        ui::ProgressOverlay::dismiss();
        (void)files::removeItem(folder);
    }
}

TEST_F(GalleryTest, DeleteTouchesOnlyAProjectFolder) {
    auto kept = storedProject("Kept");
    auto g = showGallery();
    std::string app = files::parentPath(MNTConstants::getApplicationProjectsDirectory());
    // The folder lies beside the projects directory, so "../victim" joined to that directory leads
    // exactly here.
    std::string victim = app + "/victim";
    ASSERT_TRUE(files::createDirectory(victim).ok());
    ASSERT_TRUE(files::writeFileAtomically(victim + "/keep.txt", "keep").ok());
    // The identifiers name the parent, a sibling, the projects directory itself ("" and "."), a
    // real project followed by enough ".." to climb out again, and a path that starts with a
    // slash.
    for (const std::string& crafted : { std::string(".."), std::string("../victim"), std::string(""), std::string("."), kept->projectID() + "/../../victim",
                                        std::string("/") + victim }) {
        SCOPED_TRACE(crafted);
        g->deleteProject(crafted);
        sim->advance(0.5);
        // These identifiers bring up the question like any other, so Delete is pressed each time
        // to reach the code that removes folders.
        auto alert = shownAlert(*g);
        ASSERT_TRUE(alert);
        choose(*alert, "Delete");
        EXPECT_TRUE(files::isRegularFile(victim + "/keep.txt"));
        EXPECT_TRUE(files::isDirectory(MNTConstants::getApplicationProjectsDirectory()));
        EXPECT_TRUE(files::isRegularFile(MNTVideoProjectHandler::projectFilePath(kept->projectID())));
    }
    // Cancel keeps the project; Delete removes it.
    g->deleteProject(kept->projectID());
    sim->advance(0.5);
    choose(*shownAlert(*g), "Cancel");
    EXPECT_TRUE(files::isDirectory(files::parentPath(MNTVideoProjectHandler::projectFilePath(kept->projectID()))));
    g->deleteProject(kept->projectID());
    sim->advance(0.5);
    choose(*shownAlert(*g), "Delete");
    EXPECT_FALSE(files::exists(files::parentPath(MNTVideoProjectHandler::projectFilePath(kept->projectID()))));
}

TEST_F(GalleryTest, TheTermsNoticeShowsForANewerVersionUntilAccepted) {
    struct Case {
        const char* name;
        std::optional<std::string> accepted;
        int32_t published;
        bool shown;
    };
    // Nothing accepted counts as older than version 1, so the notice shows. A published 0 means no
    // version and -1 an unreadable one; neither may bring the notice up.
    const Case cases[] = {
        { "accepted 3, published 4", std::string("3"), 4, true },
        { "nothing accepted, published 1", std::nullopt, 1, true },
        { "accepted 4, published 4", std::string("4"), 4, false },
        { "no version published", std::nullopt, 0, false },
        { "the version cannot be read", std::nullopt, -1, false },
    };
    auto g = showGallery();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share the gallery and the keychain, so the entry is removed first. Otherwise the
        // second case would find the "3" of the first one.
        sys::keychain::Query query { "com.dunmore.montaro", MNTProjectsViewController::kTermsAcceptedVersionKey };
        (void)keychainStore->remove(query);
        if (c.accepted)
            keychainStore->put(query, *c.accepted);
        // The stored and the published version must both be in place before viewDidAppear, which
        // decides about the notice.
        termsVersion = c.published;
        g->viewDidAppear(false);
        EXPECT_EQ(g->isBottomNotificationVisible(), c.shown);
        auto notice = g->bottomNotificationView()->frame();
        // Shown means that the notice ends no lower than the bottom edge at 844 and begins above
        // it; a hidden notice misses at least one of the two. The 1e-9 absorbs floating-point
        // rounding.
        EXPECT_EQ(notice.maxY() <= 844 + 1e-9 && notice.minY() < 844, c.shown);
        // The start panel makes room: its lower edge stays 10 above the notice, or at 844 - 34 =
        // 810 when there is none.
        EXPECT_NEAR(g->startPanel()->frame().maxY(), c.shown ? notice.minY() - 10 : 844 - 34, 1e-9);
    }

    // Accept stores the version, and the notice stays away on later appearances.
    keychainStore->put({ "com.dunmore.montaro", MNTProjectsViewController::kTermsAcceptedVersionKey }, "3");
    termsVersion = 4;
    g->viewDidAppear(false);
    ASSERT_TRUE(g->isBottomNotificationVisible());
    g->tappedBottomNotificationAcceptButton();
    sim->advance(0.5);
    EXPECT_FALSE(g->isBottomNotificationVisible());
    EXPECT_EQ(storedTermsVersion(), "4");
    g->viewDidAppear(false);
    EXPECT_FALSE(g->isBottomNotificationVisible());

    // "Learn more" records the version as accepted as soon as the statement opens.
    termsVersion = 5;
    g->viewDidAppear(false);
    ASSERT_TRUE(g->isBottomNotificationVisible());
    g->tappedBottomNotificationDetailButton();
    EXPECT_TRUE(std::dynamic_pointer_cast<MNTTermsAndPrivacyViewController>(g->presentedViewController()));
    EXPECT_EQ(storedTermsVersion(), "5");
    // Each screen is taken down and given time to go, so that the next one is presented from a
    // free gallery.
    g->presentedViewController()->dismissViewControllerAnimated(false);
    sim->advance(0.5);

    // INFO and HELP open the info screen and the help page as cards.
    g->infoButtonTapped();
    EXPECT_TRUE(std::dynamic_pointer_cast<MNTInfoViewController>(g->presentedViewController()));
    g->presentedViewController()->dismissViewControllerAnimated(false);
    sim->advance(0.5);
    g->faqButtonTapped();
    auto help = std::dynamic_pointer_cast<MNTWebViewController>(g->presentedViewController());
    ASSERT_TRUE(help);
    // The custom transition is what this test can see of the card presentation.
    EXPECT_TRUE(help->transitioningDelegate());
}

TEST_F(GalleryTest, EveryAppearanceEmptiesTheExportFolder) {
    auto g = showGallery();
    std::string exports = MNTConstants::getApplicationExportDirectory();
    // Two rounds, because a clean-up that ran only on the first appearance would pass a single
    // one.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(files::writeFileAtomically(exports + "/export_1080_30_2_00.mov", "movie").ok());
        // A folder beside the movie, so removing plain files is not enough.
        ASSERT_TRUE(files::createDirectory(exports + "/left").ok());
        // Set anew in each round; the appearance has to empty the folder and also switch the flag
        // off again.
        foundation::UserDefaults::standard().setBool("deleteExportedVideos", true);
        g->viewDidAppear(false);
        EXPECT_TRUE(files::listDirectory(exports)->empty());
        EXPECT_FALSE(foundation::UserDefaults::standard().boolForKey("deleteExportedVideos"));
    }
}

TEST_F(GalleryTest, AProjectThatNoLongerLoadsShowsAnErrorInsteadOfOpening) {
    auto project = storedProject("Gone");
    auto g = showGallery();
    ASSERT_EQ(g->projects().size(), 1u);
    // Broken only after the gallery has listed the project, so the failure comes from the load at
    // opening, not from the listing.
    ASSERT_TRUE(files::writeFileAtomically(MNTVideoProjectHandler::projectFilePath(project->projectID()), "broken").ok());
    for (bool share : { false, true }) {
        SCOPED_TRACE(share ? "SHARE" : "EDIT");
        if (share)
            g->shareProject(project->projectID());
        else
            g->editProject(project->projectID());
        ASSERT_TRUE(dispatch::runMainLoopUntil([&] {
            sim->advance(0.02);
            return ui::ProgressOverlay::isShowingError();
        }, 10));
        EXPECT_FALSE(g->editor());
        EXPECT_FALSE(g->presentedViewController());
        // Cleared so that the second round waits for its own error and not for the one still
        // showing.
        ui::ProgressOverlay::dismiss();
    }
}

TEST_F(GalleryTest, ANewProjectGoesFromThePickerToTheEditorAndBack) {
    testsupport::TempDir pictures("montaro-pictures-"), videos("montaro-videos-");
    ASSERT_TRUE(fixtures::makeNumberedMovie(videos.file("beach.mov"), 30, 1));
    // Must be in place before the picker opens. The picker then sees these two folders alone, so
    // the one movie in them is the only asset.
    MNTAssetListViewController::setPhotoLibraryForTesting(std::make_shared<sys::PhotoLibrary>(pictures.path(), videos.path()));
    auto g = showGallery();

    // A cancelled picker leaves no project behind.
    g->ratioButtonTapped(2);
    sim->advance(0.8);
    auto picker = std::dynamic_pointer_cast<MNTAssetPickerController>(g->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(g->selectedCanvasRatio()->name(), "9:16");
    ASSERT_TRUE(g->createdProject());
    // The new project's folder exists while the picker is still up, so cancelling has something to
    // remove.
    EXPECT_EQ(projectFolders().size(), 1u);
    // Cancelled at once, while the new project's first save may still be writing.
    picker->assetListViewController()->cancelButtonTapped();
    sim->advance(0.8);
    // Waiting for the first save before looking at the disk also catches a late save that would
    // bring the removed folder back.
    ASSERT_TRUE(MNTVideoProjectHandler::waitUntilSavesFinish(30));
    EXPECT_TRUE(projectFolders().empty());
    EXPECT_FALSE(g->presentedViewController());

    g->ratioButtonTapped(0);
    sim->advance(0.8);
    picker = std::dynamic_pointer_cast<MNTAssetPickerController>(g->presentedViewController());
    ASSERT_TRUE(picker);
    auto list = picker->assetListViewController();
    // The assets arrive after the picker is shown, and item 0 can be tapped only once the list
    // holds the movie.
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] {
        sim->advance(0.05);
        return list->assetsFetchResults().size() == 1;
    }, 20));
    list->tapItem(0);
    list->doneButtonTapped();
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] {
        sim->advance(0.05);
        return g->editor() && g->editor()->isPreviewReady();
    }, 30));
    EXPECT_EQ(g->editor()->videoProject()->videoClipCount(), 1);
    // The import must leave the library's own file where it was.
    EXPECT_TRUE(files::isRegularFile(videos.file("beach.mov")));

    // Back: the project is listed.
    ASSERT_TRUE(g->leaveEditor());
    // Waits for both the editor to be gone and the project to be listed, as either one alone could
    // be seen halfway through leaving.
    ASSERT_TRUE(dispatch::runMainLoopUntil([&] {
        sim->advance(0.05);
        return !g->editor() && g->projects().size() == 1;
    }, 20));
    // The library is set for the whole process and reads folders that are removed with this test,
    // so it must not stay in place.
    MNTAssetListViewController::setPhotoLibraryForTesting(nullptr);
}

}  // namespace
