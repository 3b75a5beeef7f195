// The share targets on the fake launcher: scheme checks, caps, size limits, hand-off copies.
#include "app/ShareFixture.hpp"

#include "foundation/Settings.hpp"
#include "system/Reachability.hpp"

using sharetest::ShareTest;

namespace {

std::string L(const std::string& key) { return MNTConstants::getLocalizedString(key); }

TEST_F(ShareTest, InstagramExportsAtMostTheFirstMinute) {
    // Registering a handler for the scheme is what makes the app count as installed on the fake
    // launcher.
    launcher->handlers["x-scheme-handler/instagram"] = "instagram.desktop";
    for (double seconds : { 75.0, 40.0 }) {
        // The stub lives through both passes, so its calls are cleared to let each pass count its
        // own export.
        exporter.calls.clear();
        open(seconds);
        tap("INSTAGRAM");
        ASSERT_EQ(exporter.calls.size(), 1u) << seconds;
        // The duration is capped at 60: 75 s exports 60, while 40 s passes unchanged.
        EXPECT_DOUBLE_EQ(exporter.calls[0].seconds, std::min(seconds, 60.0));
        const auto& opened = ui::Application::shared().openedURLs();
        ASSERT_FALSE(opened.empty());
        // Finding the text at position 0 means the link starts with it. The file URL is
        // percent-encoded because it travels as a query value.
        EXPECT_EQ(opened.back().rfind("instagram://library?AssetPath=file%3A%2F", 0), 0u);
        EXPECT_NE(opened.back().find("&InstagramCaption="), std::string::npos);
        screen->dismissViewController();
        sim->advance(1);
    }
    // calls holds only the last pass, so the name is that of the 40 s project. The analytics sink
    // was not cleared and has both shares.
    EXPECT_EQ(std::filesystem::path(exporter.calls.empty() ? "" : exporter.calls[0].path).filename(), "export_720_30_40_00.mov");
    EXPECT_EQ(sink->count("Share Screen Sharing Type"), 2u);
}

TEST_F(ShareTest, InstagramNamesTheSixtySecondFile) {
    launcher->handlers["x-scheme-handler/instagram"] = "instagram.desktop";
    open(75);
    tap("INSTAGRAM");
    ASSERT_EQ(exporter.calls.size(), 1u);
    // The cap applies before the file is named, so a 75 s project gives a name with 60_00.
    EXPECT_EQ(std::filesystem::path(exporter.calls[0].path).filename(), "export_720_30_60_00.mov");
}

// The first row is both too long and without the app, and gets the missing app message, so the app
// check comes before the length check. No row may reach the exporter.
TEST_F(ShareTest, MissingAppsGiveTheirMessagesBeforeAnyExport) {
    struct Case {
        const char* target;
        double seconds;
        bool handler;
        std::string message;
    } cases[] = {
        { "TWITTER", 500, false, L("You don't have the Twitter app installed. Please download the app from the App Store and try this again.") },
        { "TWITTER", 140.5, true, L("Videos must be less than 140 seconds long") },
        { "TWITTER", 0.5, true, L("Videos must be at least 1 second long") },
        { "FACEBOOK", 10, false, L("You don't have the Facebook app installed. Please download it from the App Store and try this again.") },
    };
    // Pins the network state so that the outcome does not depend on the machine's connection. It
    // is shared, so it is released at the end of the test.
    sys::Reachability::shared().setStatusForTesting(sys::Reachability::ReachableViaWiFi);
    for (const auto& c : cases) {
        launcher->handlers.clear();
        if (c.handler)
            launcher->handlers["x-scheme-handler/twitter"] = "twitter.desktop";
        open(c.seconds);
        tap(c.target);
        EXPECT_TRUE(exporter.calls.empty()) << c.target << " " << c.seconds;
        EXPECT_EQ(ui::ProgressOverlay::status(), c.message) << c.target << " " << c.seconds;
        // Removes the message so that the next row can't pass on a status left over from this one.
        ui::ProgressOverlay::dismiss();
        screen->dismissViewController();
        sim->advance(1);
    }
    launcher->handlers["x-scheme-handler/twitter"] = "twitter.desktop";
    // The upper limit itself is allowed: 140 s exports, where 140.5 s was refused above.
    open(140);
    tap("TWITTER");
    EXPECT_EQ(exporter.calls.size(), 1u);
    EXPECT_EQ(alertMessage(), L("Your video is saved. Now you'll be directed to the Twitter app. From there, choose the video you've just created and include it in your tweet."));
    sys::Reachability::shared().setStatusForTesting(std::nullopt);
}

// No handler is registered for the scheme here, so the screen offers the download and never starts
// an export.
TEST_F(ShareTest, InstagramWithoutTheAppShowsTheDownloadAlert) {
    open(10);
    tap("INSTAGRAM");
    EXPECT_TRUE(exporter.calls.empty());
    EXPECT_EQ(alertMessage(), L("You don’t have the Instagram app installed on your device. Proceed to download it from the App Store."));
}

TEST_F(ShareTest, MailAttachesACopyUpToTwentyFiveMegabytes) {
    struct Case {
        // 25 MB counted in 1024s is 26214400 bytes and is still attached; 25.1 MB, cut to 26319257
        // bytes, is refused. The size is known only once the movie exists, so both rows export.
        size_t bytes;
        bool attached;
    } cases[] = { { size_t(25.0 * 1024 * 1024), true }, { size_t(25.1 * 1024 * 1024), false } };
    for (const auto& c : cases) {
        launcher->spawned.clear();
        exporter.bytes = c.bytes;
        // The remainders are 2 and 6, which makes the projects 5 s and 9 s long.
        open(3 + double(c.bytes % 7));  // a new duration, a new export
        tap("EMAIL");
        ASSERT_FALSE(exporter.calls.empty());
        if (c.attached) {
            ASSERT_EQ(launcher->spawned.size(), 1u);
            const auto& argv = launcher->spawned[0];
            EXPECT_EQ(argv[0], "xdg-email");
            auto attach = std::find(argv.begin(), argv.end(), "--attach");
            // Both assertions guard the reads below: the option must be there, and an argument
            // must follow it.
            ASSERT_NE(attach, argv.end());
            ASSERT_NE(attach + 1, argv.end());
            // The mail gets a copy in the share folder under a neutral name, not the export with
            // its technical one.
            EXPECT_EQ(std::filesystem::path(*(attach + 1)).filename(), "my_montaro_video.mov");
            EXPECT_EQ((attach + 1)->rfind(MNTShareViewController::shareFolder(), 0), 0u);
            EXPECT_EQ(std::filesystem::file_size(*(attach + 1)), c.bytes);
            EXPECT_FALSE(ui::ProgressOverlay::isVisible());
        } else {
            EXPECT_TRUE(launcher->spawned.empty());
            // Puts 25 in place of the three characters of the format's placeholder, so the
            // expected text follows the localized string.
            EXPECT_EQ(ui::ProgressOverlay::status(), L("File size is more than %.f MB").replace(L("File size is more than %.f MB").find("%.f"), 3, "25"));
        }
        ui::ProgressOverlay::dismiss();
        screen->dismissViewController();
        sim->advance(1);
    }
}

TEST_F(ShareTest, MailWithoutAClientExportsNothing) {
    // The mail program is looked for before any work is done, so without it the tap costs no
    // export.
    launcher->programs.erase("xdg-email");
    open(10);
    tap("EMAIL");
    EXPECT_TRUE(exporter.calls.empty());
    EXPECT_EQ(alertMessage(), L("Please setup an email account in Settings"));
}

// Unlike mail, this target exports first and only then reports that it can't send.
TEST_F(ShareTest, MessageExportsThenSaysItCannotSend) {
    open(10);
    tap("MESSAGE");
    EXPECT_EQ(exporter.calls.size(), 1u);
    EXPECT_EQ(alertMessage(), L("You can't send a message right now, make sure you have set-up SMS / iMessage properly"));
}

TEST_F(ShareTest, OtherAppsGetACopyOrTheNoAppMessage) {
    open(10);
    tap("OTHER");
    EXPECT_EQ(ui::ProgressOverlay::status(), L("You don't have any other apps to share your video with"));
    // The movie was exported but went nowhere, so no share is counted until the tap that finds an
    // app.
    EXPECT_EQ(sink->count("Share Screen Sharing Type"), 0u);
    ui::ProgressOverlay::dismiss();

    // This target looks for a handler of the movie's file type, not of a URL scheme.
    launcher->handlers["video/quicktime"] = "vlc.desktop";
    tap("OTHER");
    EXPECT_EQ(exporter.calls.size(), 1u);  // the second tap reuses the movie
    ASSERT_FALSE(launcher->spawned.empty());
    EXPECT_EQ(launcher->spawned.back()[0], "xdg-open");
    EXPECT_EQ(launcher->spawned.back()[1].rfind(MNTShareViewController::shareFolder(), 0), 0u);
    EXPECT_EQ(sink->count("Share Screen Sharing Type"), 1u);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
}

TEST_F(ShareTest, ReusedMovieShowsNoExportOverlay) {
    launcher->handlers["video/quicktime"] = "vlc.desktop";
    open(10);
    tap("OTHER");
    // If the second press did start an export, it would now hang, and the call count, overlay and
    // stage below would give it away. The button is pressed directly so that the state is checked
    // at once, before the main loop runs.
    exporter.finishAtOnce = false;
    for (auto& b : screen->shareButtonsArray())
        if (b->identity() == "OTHER")
            screen->shareButtonTapped(*b);
    EXPECT_EQ(exporter.calls.size(), 1u);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    EXPECT_EQ(screen->currentSharingStage(), MNTShareViewController::SharingStageNone);
}

TEST_F(ShareTest, SixtyFpsOnAnOldDeviceOnlyAlerts) {
    std::ofstream(dir.file("settings.json")) << R"({"device.model": "iPhone6,1"})";
    // The settings path comes from the environment, so it has to point at the old device's file
    // before the button is tapped. The refusal must leave both the project and the selected button
    // at 30.
    setenv("MONTARO_SETTINGS_FILE", dir.file("settings.json").c_str(), 1);
    open(10);
    screen->fpsButtonTapped(*screen->fps60Button());
    EXPECT_EQ(project->fps(), 30);
    EXPECT_TRUE(screen->fps30Button()->isSelected());
    EXPECT_EQ(alertMessage(), L("Your device doesn't support video playback at 60 fps. Consider upgrading to a newer device to be able to use this feature."));
    // The environment belongs to the whole process, so it is pointed at a file that doesn't exist
    // to keep this device model out of later tests.
    setenv("MONTARO_SETTINGS_FILE", "/nonexistent/montaro-settings.json", 1);
}

TEST_F(ShareTest, GridPlacesTenButtonsInFiveRows) {
    open(10);
    const auto& buttons = screen->shareButtonsArray();
    ASSERT_EQ(buttons.size(), 10u);
    EXPECT_EQ(screen->rowCount(), 5);
    // Ten buttons in five rows means two per row. Button 9 sits in row 9 / 2 = 4, so its top is 4
    // * 62 = 248, and it shares the second column with button 1.
    EXPECT_EQ(buttons[9]->frame().origin.y, 4 * 62);
    EXPECT_EQ(buttons[9]->frame().origin.x, buttons[1]->frame().origin.x);
    EXPECT_EQ(buttons[0]->identity(), "PHOTOS");
    EXPECT_TRUE(screen->resolutionButtons()[2]->isEnabled());
    EXPECT_TRUE(ui::Application::shared().isIdleTimerDisabled());
}

}  // namespace
