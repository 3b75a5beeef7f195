// Hand-offs through xdg-utils, driven by a fake launcher: handlers, argv, missing tools.
#include <gtest/gtest.h>

#include "support/FakeLauncher.hpp"
#include "system/Handoff.hpp"

namespace {

struct HandoffTest : testing::Test {
    std::shared_ptr<testsupport::FakeLauncher> launcher { std::make_shared<testsupport::FakeLauncher>() };
    sys::Handoff& handoff { sys::Handoff::shared() };
    void SetUp() override { handoff.setLauncher(launcher); }
    void TearDown() override { handoff.setLauncher(nullptr); }
};

TEST_F(HandoffTest, SchemeHandlerMustNameADesktopFile) {
    struct Case {
        std::string url, handler;
        bool expected;
    } cases[] = {
        { "instagram://camera", "instagram.desktop", true },
        { "fb://", "", false },
        { "twitter://post?message=", "not a desktop entry", false },
        { "FB://x", "fb.desktop", true },
        { "no scheme here", "x.desktop", false },
        { "-x:y", "x.desktop", false },
    };
    for (const auto& c : cases) {
        launcher->handlers.clear();
        if (auto scheme = sys::Handoff::schemeOfURL(c.url))
            launcher->handlers["x-scheme-handler/" + *scheme] = c.handler;
        EXPECT_EQ(handoff.canOpenURL(c.url), c.expected) << c.url;
    }
    ASSERT_FALSE(launcher->captured.empty());
    EXPECT_EQ(launcher->captured[0], (std::vector<std::string> { "xdg-mime", "query", "default", "x-scheme-handler/instagram" }));
    EXPECT_TRUE(launcher->spawned.empty());
}

TEST_F(HandoffTest, MailAndOpenInPassOneArgumentEachWithoutAShell) {
    std::string subject = "Check this out! $(rm -rf ~); `x`";
    ASSERT_TRUE(handoff.composeMail(subject, "body\nline", "/tmp/share/my_montaro_video.mov"));
    ASSERT_EQ(launcher->spawned.size(), 1u);
    EXPECT_EQ(launcher->spawned[0], (std::vector<std::string> { "xdg-email", "--utf8", "--subject", subject, "--body", "body\nline", "--attach",
                                                                "/tmp/share/my_montaro_video.mov" }));
    EXPECT_FALSE(handoff.composeMail("s", "b", "relative/path.mov"));

    EXPECT_FALSE(handoff.openFileInOtherApp("/tmp/movie.mov"));  // no app for the type
    launcher->handlers["video/quicktime"] = "vlc.desktop";
    EXPECT_TRUE(handoff.openFileInOtherApp("/tmp/movie.mov"));
    EXPECT_EQ(launcher->spawned.back(), (std::vector<std::string> { "xdg-open", "/tmp/movie.mov" }));
    EXPECT_FALSE(handoff.openFileInOtherApp("-movie.mov"));
    launcher->spawnSucceeds = false;
    EXPECT_FALSE(handoff.openFileInOtherApp("/tmp/movie.mov"));
    EXPECT_FALSE(handoff.canSendText());
}

TEST_F(HandoffTest, MissingToolsMakeEveryHandoffUnavailable) {
    launcher->programs.clear();
    launcher->handlers["x-scheme-handler/fb"] = "fb.desktop";
    launcher->handlers["video/quicktime"] = "vlc.desktop";
    EXPECT_FALSE(handoff.canOpenURL("fb://"));
    EXPECT_FALSE(handoff.openURL("fb://"));
    EXPECT_FALSE(handoff.canSendMail());
    EXPECT_FALSE(handoff.composeMail("s", "b", "/tmp/a.mov"));
    EXPECT_FALSE(handoff.openFileInOtherApp("/tmp/a.mov"));
    EXPECT_TRUE(launcher->spawned.empty());
    EXPECT_TRUE(launcher->captured.empty());
}

}  // namespace
