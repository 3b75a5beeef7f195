// The web page, terms and info screens against a local server and the fake launcher.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/MNTAnalyticsManager.hpp"
#include "app/MNTInfoViewController.hpp"
#include "app/MNTTermsAndPrivacyViewController.hpp"
#include "app/MNTWebViewController.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Settings.hpp"
#include "model/NRVUtilities.hpp"
#include "support/FakeLauncher.hpp"
#include "support/LocalHttpServer.hpp"
#include "support/TestSupport.hpp"
#include "system/Keychain.hpp"
#include "ui/AlertController.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/UiFixture.hpp"

namespace {

using testsupport::LocalHttpServer;
using testsupport::ScriptedReply;

// Builds a page reply for the local server. A status is not set here, so a caller that wants an
// error page changes it on the returned object, as the 404 case does. With a delay above 0 the
// server holds the answer for that many seconds of real time, not of simulated time.
ScriptedReply html(const std::string& body, double delay = 0) {
    ScriptedReply r;
    r.body = body;
    r.contentType = "text/html; charset=utf-8";
    r.delaySeconds = delay;
    return r;
}

// Each test gets its own server, settings file, in-memory keychain and fake launcher, and SetUp
// hooks them into process-wide singletons. Those hooks point back into the fixture, so TearDown
// has to undo them before the object dies. Two clocks are in play: network replies arrive in real
// time, while animations and the page's load limit follow the simulated clock that sim moves.
class WebScreensTest : public HeadlessTest {
protected:
    void SetUp() override {
        // The base goes first, since sim and root, which the helpers below rely on, come from it.
        HeadlessTest::SetUp();
        settingsPath = dir.file("settings.json");
        // The site address includes the port of the running server, so the file can't be a fixed
        // one. Tests that need another site call writeSettings again before they create their
        // screen.
        writeSettings(server.baseURL());
        sys::keychain::setDefaultStores(keychain);
        sys::Handoff::shared().setLauncher(launcher);
        // Records the address instead of starting a browser. The lambda captures this fixture,
        // which is why TearDown sets the handler back to null.
        ui::Application::shared().openURLHandler = [this](const std::string& url) { opened.push_back(url); };
    }
    void TearDown() override {
        ui::ProgressOverlay::dismiss();
        // Ends replies that are still being held, so that a test with a delayed page doesn't leave
        // the server waiting while the screen is taken down.
        server.stopDelays();
        // A test may have closed the screen itself, for instance by accepting the terms, or may
        // have failed before presenting one. Just a screen that is still presented gets dismissed.
        if (screen && screen->presentingViewController())
            screen->dismissViewControllerAnimated(false);
        // Lets the dismissal finish before the last reference held here is dropped, and while the
        // fake handlers are still in place.
        sim->advance(1);
        screen.reset();
        ui::Application::shared().openURLHandler = nullptr;
        sys::Handoff::shared().setLauncher(nullptr);
        sys::keychain::setDefaultStores(nullptr);
        unsetenv("MONTARO_SETTINGS_FILE");
        // Settings is shared by the whole process, so it is reloaded from a path that does not
        // exist. Otherwise the next test could start with this test's server address, whose port
        // is no longer served.
        setenv("MONTARO_SETTINGS_FILE", "/nonexistent/montaro-settings.json", 1);
        foundation::Settings::shared().reload();
        HeadlessTest::TearDown();
    }
    void writeSettings(const std::string& site) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before reload reads it. The site is pasted into the JSON unescaped and must
        // therefore hold no quotes or backslashes.
        std::ofstream(settingsPath) << R"({"site.baseURL": ")" << site << R"(", "support.email": "help@montaro.test",
            "social.twitterAccount": "montaro_test", "social.twitterWebURL": "https://twitter.montaro.test",
            "social.instagramAccount": "montaro.test", "share.instagramStoreURL": "https://store.montaro.test/instagram"})";
        setenv("MONTARO_SETTINGS_FILE", settingsPath.c_str(), 1);
        foundation::Settings::shared().reload();
    }
    // Shows a screen on root without animation and gives it half a simulated second to settle. The
    // screen member remembers the latest one for TearDown; a test that presents several has to
    // dismiss the earlier ones, since root presents one at a time here.
    void present(const std::shared_ptr<ui::ViewController>& vc) {
        screen = vc;
        vc->setTransitioningDelegate(transition);
        root->presentViewController(vc, false);
        sim->advance(0.5);
    }
    // Runs main-queue work (network results arrive there) until the condition holds.
    bool pumpUntil(const std::function<bool()>& condition, double realSeconds = 8) {
        // The deadline is in real time, because the replies come from a real socket. The condition
        // is tested before the deadline, so one that already holds succeeds whatever the limit is.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            foundation::dispatch::runMainLoopOnce(0);
            // Advancing by 0 gives the simulated side a turn without moving its clock. A page's
            // load limit thus can't run out merely because the test machine is slow.
            sim->advance(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // On success a further 0.1 simulated seconds pass before the test looks at the screen.
        // After a timeout the clock is left where it was.
        sim->advance(0.1);
        return true;
    }
    // Null counts as not visible. The check looks at the view alone, so a hidden parent goes
    // unnoticed, and an alpha of exactly 0.5 is not enough.
    bool visible(const std::shared_ptr<ui::View>& v) const { return v && !v->isHidden() && v->alpha() > 0.5; }

    testsupport::TempDir dir;
    std::string settingsPath;
    LocalHttpServer server;
    // gtest creates a new fixture object for each test, so whatever one test writes to the
    // keychain is gone in the next.
    std::shared_ptr<sys::keychain::MemoryStore> keychain = std::make_shared<sys::keychain::MemoryStore>();
    std::shared_ptr<testsupport::FakeLauncher> launcher = std::make_shared<testsupport::FakeLauncher>();
    std::shared_ptr<MNTCustomTransitioningDelegate> transition = std::make_shared<MNTCustomTransitioningDelegate>();
    std::shared_ptr<ui::ViewController> screen;
    std::vector<std::string> opened;
};

// ---- Web page screen ----

TEST_F(WebScreensTest, PageShowsItsTextFetchedWithoutCache) {
    // The script would add the word SCRIPTED if it ran. The exact comparison below fails if its
    // output or its source shows up in the text, and it also fixes that heading and paragraph are
    // joined by one space.
    server.setDefaultReply(html("<h1>Frequently asked</h1><p>How do I export?</p><script>document.write('SCRIPTED')</script>"));
    auto web = MNTWebViewController::initWithTitle("FAQ", server.baseURL() + "/montaro/faq/");
    present(web);
    ASSERT_TRUE(pumpUntil([&] { return web->webView()->alpha() == 1; }));
    EXPECT_EQ(web->webView()->pageText(), "Frequently asked How do I export?");
    EXPECT_EQ(web->warningLabel()->alpha(), 0);
    // Exactly one request is expected, so showing the page does not fetch it twice. The size has
    // to be asserted before requests[0] is read.
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/montaro/faq/");
    EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
    EXPECT_EQ(requests[0].header("Pragma"), "no-cache");
}

TEST_F(WebScreensTest, EveryFailedLoadShowsOnlyTheBarAndTheWarning) {
    struct Case {
        const char* name;
        std::function<void(LocalHttpServer&)> script;
        double simulatedWait;
    };
    // The oversized page is 2 x 1,048,576 + 10 = 2,097,162 letters plus 7 characters of tags, just
    // over 2 MiB. The JSON case bypasses html() so that it isn't labelled text/html. Only the late
    // case has a simulated wait; the others fail as soon as the reply is examined.
    const Case cases[] = {
        { "not found", [](LocalHttpServer& s) { auto r = html("<p>missing</p>"); r.status = 404; s.setDefaultReply(r); }, 0 },
        { "not html", [](LocalHttpServer& s) { ScriptedReply r; r.body = "{\"faq\": 1}"; s.setDefaultReply(r); }, 0 },
        { "over the bound", [](LocalHttpServer& s) { s.setDefaultReply(html("<p>" + std::string((2u << 20) + 10, 'x') + "</p>")); }, 0 },
        { "six seconds late", [](LocalHttpServer& s) { s.setDefaultReply(html("<p>late</p>", 6)); }, 5.1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.script(server);
        auto web = MNTWebViewController::initWithTitle("FAQ", server.baseURL() + "/faq");
        present(web);
        if (c.simulatedWait > 0) {
            ASSERT_TRUE(server.waitForRequests(server.requestCount() + 1, 5));
            // Moves the simulated clock past five seconds while the server still holds its
            // six-second reply. The warning then comes from the screen's own limit and not from
            // anything the server sent.
            sim->advance(c.simulatedWait);
        }
        // The warning is waited for through its alpha, which must reach 1. At that moment the web
        // view has to be fully transparent and hold no page, while the bar stays usable so that
        // the user can leave.
        ASSERT_TRUE(pumpUntil([&] { return web->warningLabel()->alpha() == 1; }));
        EXPECT_EQ(web->webView()->alpha(), 0);
        EXPECT_FALSE(web->webView()->hasPage());
        EXPECT_TRUE(visible(web->topBarView()));
        // root has to be free again before the next case presents its own screen, hence the
        // dismissal inside the loop.
        web->dismissViewControllerAnimated(false);
        sim->advance(0.5);
        server.stopDelays();
    }
}

TEST_F(WebScreensTest, ServerDownShowsTheWarning) {
    int port = server.port();
    // Port 1 is used because normally nothing listens there, so the connection is refused at once
    // and no time limit is involved. Should the local server itself have been given port 1, the
    // test takes 2.
    auto web = MNTWebViewController::initWithTitle("FAQ", "http://127.0.0.1:" + std::to_string(port == 1 ? 2 : 1) + "/faq");
    present(web);
    ASSERT_TRUE(pumpUntil([&] { return web->warningLabel()->alpha() == 1; }));
    EXPECT_EQ(web->webView()->alpha(), 0);
}

TEST_F(WebScreensTest, TappedLinkGoesToTheBrowserOnceAndThePageStays) {
    server.setDefaultReply(html("<body style='margin:0'><a href='https://help.montaro.test/more' style='display:block;height:40px'>More</a>"
                                "<a href='/local' style='display:block;height:40px'>Plain http</a></body>"));
    auto web = MNTWebViewController::initWithTitle("FAQ", server.baseURL() + "/faq");
    present(web);
    ASSERT_TRUE(pumpUntil([&] { return web->webView()->alpha() == 1; }));
    auto page = web->webView();
    // Without a body margin the two 40-high blocks lie at 0 to 40 and 40 to 80, so y = 20 and y =
    // 60 are the middles of the first and the second link. The points are converted from the
    // page's coordinates to those that tap expects.
    ui::Point inFirst = page->convertPointTo({ 20, 20 }, nullptr);
    sim->tap(inFirst);
    sim->advance(0.5);
    EXPECT_EQ(opened, (std::vector<std::string> { "https://help.montaro.test/more" }));
    // A plain-http link of the page (loopback here) is not handed out.
    sim->tap(page->convertPointTo({ 20, 60 }, nullptr));
    sim->advance(0.5);
    EXPECT_EQ(opened.size(), 1u);
    // Still the one request from the first load: neither tap made the web view follow a link
    // itself. The unchanged text and presenter confirm that the page stayed where it was.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(page->pageText(), "More Plain http");
    EXPECT_EQ(web->presentingViewController(), root.get());
}

TEST_F(WebScreensTest, StyleSheetsAndPicturesComeFromThePageHostOnly) {
    // Answers by path: the style sheet, a picture that is missing, and the page for any other
    // target.
    server.setHandler([](const testsupport::RecordedRequest& r) {
        if (r.target == "/site.css") {
            ScriptedReply css;
            css.body = "p { color: #ff0000 }";
            css.contentType = "text/css";
            return css;
        }
        if (r.target == "/missing.png") {
            ScriptedReply none;
            // A picture that can't be loaded must not turn into a failed page; the text is still
            // expected to appear below.
            none.status = 404;
            return none;
        }
        return html("<link rel='stylesheet' href='/site.css'><link rel='stylesheet' href='https://elsewhere.montaro.test/x.css'>"
                    "<img src='/missing.png'><p>Styled</p>");
    });
    auto web = MNTWebViewController::initWithTitle("FAQ", server.baseURL() + "/faq");
    present(web);
    ASSERT_TRUE(pumpUntil([&] { return web->webView()->alpha() == 1; }));
    std::vector<std::string> targets;
    for (auto& r : server.requests())
        targets.push_back(r.target);
    // The comparison covers order and number as well: the page, then its style sheet, then the
    // picture, each asked for once from this server.
    EXPECT_EQ(targets, (std::vector<std::string> { "/faq", "/site.css", "/missing.png" }));
    EXPECT_EQ(web->webView()->pageText(), "Styled");
}

// ---- Terms and privacy ----

TEST_F(WebScreensTest, TermsOfflineShowWarningBetweenBarAndButtonAndAcceptStillStores) {
    // Replaces the fixture's site with an address where the connection is refused. It has to
    // happen before the screen is created and starts loading.
    writeSettings("http://127.0.0.1:1");
    // Fixes the time that accepting will store. The hook is static and outlives the screen, so the
    // test resets it to null at its end.
    MNTTermsAndPrivacyViewController::setNowForTesting([] { return std::string("2026-12-31T17:00:00Z"); });
    auto terms = MNTTermsAndPrivacyViewController::init();
    present(terms);
    // This screen switches its web view and warning through isHidden, unlike the web page screen,
    // whose tests watch alpha.
    ASSERT_TRUE(pumpUntil([&] { return !terms->warningLabel()->isHidden(); }));
    EXPECT_TRUE(terms->webView()->isHidden());
    auto warning = terms->warningLabel()->convertRectTo(terms->warningLabel()->bounds(), nullptr);
    auto bar = terms->topBarView()->convertRectTo(terms->topBarView()->bounds(), nullptr);
    auto button = terms->acceptButton()->convertRectTo(terms->acceptButton()->bounds(), nullptr);
    // The label's middle stands for its text. The label's own frame may reach under the bar or the
    // button without failing the test.
    double textMiddle = warning.midY();
    EXPECT_GT(textMiddle, bar.maxY());
    EXPECT_LT(textMiddle, button.origin.y);

    sim->tapView(terms->acceptButton().get());
    sim->advance(1);
    // A missing date becomes an empty string and fails the comparison with a readable message.
    // Accepting also closes the screen, so nothing presents it any more.
    EXPECT_EQ(MNTTermsAndPrivacyViewController::storedAcceptDate().value_or(""), "2026-12-31T17:00:00Z");
    EXPECT_EQ(terms->presentingViewController(), nullptr);

    // A second acceptance overwrites the first.
    MNTTermsAndPrivacyViewController::setNowForTesting([] { return std::string("2027-01-02T08:30:00Z"); });
    // The first screen has been dismissed, so a second one is needed. This time the button is
    // tapped without waiting for the page or the warning, which shows that accepting doesn't
    // depend on the load.
    auto again = MNTTermsAndPrivacyViewController::init();
    present(again);
    sim->tapView(again->acceptButton().get());
    sim->advance(1);
    EXPECT_EQ(MNTTermsAndPrivacyViewController::storedAcceptDate().value_or(""), "2027-01-02T08:30:00Z");
    MNTTermsAndPrivacyViewController::setNowForTesting(nullptr);
}

// Runs on the real clock, so just the shape can be checked. A text such as 2026-12-31T17:00:00Z
// has 20 characters, with '-' at index 4, 'T' at 10 and 'Z' at 19. The size is asserted first to
// keep the index reads in range.
TEST_F(WebScreensTest, TermsAcceptDateIsUtcIsoText) {
    auto terms = MNTTermsAndPrivacyViewController::init();
    server.setDefaultReply(html("<p>Privacy</p>"));
    present(terms);
    sim->tapView(terms->acceptButton().get());
    sim->advance(1);
    auto stored = MNTTermsAndPrivacyViewController::storedAcceptDate().value_or("");
    ASSERT_EQ(stored.size(), 20u) << stored;
    EXPECT_EQ(stored[4], '-');
    EXPECT_EQ(stored[10], 'T');
    EXPECT_EQ(stored.back(), 'Z');
}

// Guards against a late reply overwriting the page chosen since. The first segment's page is held
// for a second while the terms page is answered at once, so the replies arrive in the reverse
// order of the requests.
TEST_F(WebScreensTest, SwitchingSegmentsWhileTheFirstPageLoadsShowsTheSelectedPage) {
    server.setHandler([](const testsupport::RecordedRequest& r) {
        if (r.target == "/privacypolicy.html")
            return html("<p>Privacy text</p>", 1.0);
        return html("<p>Terms text</p>");
    });
    auto terms = MNTTermsAndPrivacyViewController::init();
    present(terms);
    // The switch must happen while the first request is under way, so the test waits until the
    // server has received it.
    ASSERT_TRUE(server.waitForRequests(1, 5));
    terms->segmentedControl()->setSelectedSegmentIndex(1);
    // Called by hand, standing in for the control's change event after the index was set from
    // code.
    terms->segmentedControlChangedValue();
    ASSERT_TRUE(pumpUntil([&] { return !terms->webView()->isHidden(); }));
    // The privacy page answers after the terms page; it must not replace it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    // The condition can't become true, so this simply runs the main queue for 0.3 real seconds,
    // and its false result is ignored. Without it the late privacy reply might never be delivered
    // and the checks below would prove nothing.
    pumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(terms->webView()->pageText(), "Terms text");
    EXPECT_TRUE(terms->warningLabel()->isHidden());
    EXPECT_EQ(terms->segmentedControl()->selectedSegmentIndex(), 1);
}

// ---- Info ----

TEST_F(WebScreensTest, SupportMailCarriesRecipientSubjectAndDeviceBlock) {
    auto info = MNTInfoViewController::init();
    present(info);
    info->contactUsButtonTapped();
    ASSERT_EQ(launcher->spawned.size(), 1u);
    const auto& argv = launcher->spawned[0];
    ASSERT_GE(argv.size(), 2u);
    EXPECT_EQ(argv[0], "xdg-email");
    EXPECT_EQ(argv.back(), "montaro<help@montaro.test>");
    // Returns the argument that follows an option, so "--subject" gives "About montaro". An option
    // that is absent or comes last gives an empty string.
    auto at = [&](const std::string& option) {
        auto it = std::find(argv.begin(), argv.end(), option);
        return it != argv.end() && it + 1 != argv.end() ? *(it + 1) : std::string();
    };
    EXPECT_EQ(at("--subject"), "About montaro");
    std::string body = at("--body");
    std::string device = nrv_detailedDeviceInfo();
    // The sizes are unsigned: with a body that is too short, the subtraction below would wrap
    // round and substr would throw.
    ASSERT_GE(body.size(), device.size() + 3);
    EXPECT_EQ(body.substr(body.size() - device.size()), device);
    // The body ends with the device details, and three line breaks directly before them set them
    // apart from what the user writes.
    EXPECT_EQ(body.substr(body.size() - device.size() - 3, 3), "\n\n\n");
}

TEST_F(WebScreensTest, WithoutAMailClientBothMailRowsShowTheMessageAndLaunchNothing) {
    // With the program gone from the fake launcher's list, the app finds no mail client.
    launcher->programs.erase("xdg-email");
    auto info = MNTInfoViewController::init();
    present(info);
    // Both rows are called through member pointers, so they must meet the same expectations.
    for (auto action : { &MNTInfoViewController::contactUsButtonTapped, &MNTInfoViewController::tellAFriendButtonTapped }) {
        // Clears the message of the previous round; otherwise the second row could pass on the
        // overlay left by the first.
        ui::ProgressOverlay::dismiss();
        (info.get()->*action)();
        EXPECT_TRUE(ui::ProgressOverlay::isVisible());
        EXPECT_NE(ui::ProgressOverlay::status().find("Please Setup An Email Account In Settings"), std::string::npos)
            << ui::ProgressOverlay::status();
    }
    EXPECT_TRUE(launcher->spawned.empty());
}

TEST_F(WebScreensTest, SocialIconsFallBackWhenNoAppClaimsTheirScheme) {
    auto info = MNTInfoViewController::init();
    present(info);
    // No handler is registered for the scheme yet, so the web address and the account name from
    // the settings are joined with a slash.
    info->followOnTwitterButtonTapped();
    EXPECT_EQ(opened, (std::vector<std::string> { "https://twitter.montaro.test/montaro_test" }));

    // Once a desktop entry claims the scheme, the same button has to hand out the app address. The
    // choice is thus made at each tap and not when the screen is created.
    launcher->handlers["x-scheme-handler/twitter"] = "twitter-client.desktop";
    info->followOnTwitterButtonTapped();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], "twitter://user?screen_name=montaro_test");

    // Nothing claims Instagram's scheme. In contrast to Twitter, the screen asks first, and no
    // address is opened until an action of the alert is chosen.
    info->followOnInstagramButtonTapped();
    sim->advance(0.5);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(info->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Instagram Not Installed");
    EXPECT_EQ(opened.size(), 2u);
    ASSERT_EQ(alert->actions().size(), 2u);
    // The second action leads to the store address from the settings.
    alert->triggerAction(*alert->actions()[1]);
    sim->advance(0.5);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], "https://store.montaro.test/instagram");
}

TEST_F(WebScreensTest, InfoRowsAndLines) {
    auto info = MNTInfoViewController::init();
    present(info);
    // The line is empty here but keeps its height of 35, so the layout doesn't depend on whether
    // there is an id to show.
    EXPECT_EQ(info->playerIDLabel()->text(), "");
    EXPECT_EQ(info->playerIDLabel()->bounds().size.height, 35);
    EXPECT_EQ(info->versionLabel()->text(), MNTInfoViewController::versionText());
    // rfind limited to position 0 is a prefix test: it gives 0 if the text starts with "v" and
    // npos otherwise.
    EXPECT_EQ(info->versionLabel()->text().rfind("v", 0), 0u);
    EXPECT_NE(info->versionLabel()->text().find(" build "), std::string::npos);
    // The push-id line closes the content.
    EXPECT_EQ(info->playerIDLabel()->frame().maxY(), info->contentView()->bounds().size.height);

    info->termsOfUseButtonTapped();
    info->privacyPolicyButtonTapped();
    // The site setting points at plain http here: such addresses never leave the app.
    EXPECT_TRUE(opened.empty());
}

TEST_F(WebScreensTest, FaqRowPresentsTheWebPageOnTheFaqAddress) {
    // An https site is needed because plain http addresses are not handed out. The test doesn't
    // wait for the page to load; it looks at the address alone.
    writeSettings("https://montaro.test");
    auto info = MNTInfoViewController::init();
    present(info);
    info->tappedFaqButton();
    sim->advance(0.6);
    auto web = std::dynamic_pointer_cast<MNTWebViewController>(info->presentedViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->urlString(), "https://montaro.test/montaro/faq/");
    info->termsOfUseButtonTapped();
    EXPECT_EQ(opened, (std::vector<std::string> { "https://montaro.test/termsofuse.html" }));
}

}  // namespace
