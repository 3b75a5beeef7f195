/*
 * Checks the alert made from a push payload: its texts, its buttons and whether its last button
 * hands the link on to the application's URL handler. The fixture puts a recording handler into
 * the shared application, so a test sees opened links as entries in a list, and takes it out again
 * afterwards. One test builds alerts straight from payloads and presents them itself. The other
 * goes in through the notification entry point and expects to find the alert on the root
 * controller.
 */
#include <gtest/gtest.h>

#include "app/MNTPushMessage.hpp"
#include "ui/AlertController.hpp"
#include "ui/UiFixture.hpp"

namespace {

using nlohmann::json;

struct PushMessageTest : uitest::HeadlessTest {
    std::vector<std::string> opened;
    void SetUp() override {
        HeadlessTest::SetUp();
        ui::Application::shared().openURLHandler = [this](const std::string& url) { opened.push_back(url); };
    }
    void TearDown() override {
        // The handler captures the fixture by pointer, and the shared application outlives the
        // fixture, so it has to go before the fixture does.
        ui::Application::shared().openURLHandler = nullptr;
        HeadlessTest::TearDown();
    }
};

TEST_F(PushMessageTest, ButtonsAndWhatOkOpens) {
    struct Case {
        const char* name;
        json payload;
        std::vector<std::string> buttons;
        bool opens;
    };
    auto message = [](const std::string& url) {
        json p { { "aps", { { "alert", { { "title", "New pack" }, { "body", "Twelve overlays" } } } } } };
        // An empty url leaves the key out altogether, which is the case that gives a lone Ok
        // button.
        if (!url.empty())
            p["url"] = url;
        return p;
    };
    // Any link adds Cancel, but only https with the store host or one of its subdomains opens.
    // Text before an @ is user info, so in that row the real host is the foreign one.
    const Case cases[] = {
        { "no link", message(""), { "Ok" }, false },
        { "foreign link", message("https://evil.example/page"), { "Cancel", "Ok" }, false },
        { "store link", message("https://apps.montaro.invalid/app/id1"), { "Cancel", "Ok" }, true },
        { "store subdomain", message("https://itunes.apps.montaro.invalid/x"), { "Cancel", "Ok" }, true },
        { "store host in the query", message("https://evil.example/?apps.montaro.invalid"), { "Cancel", "Ok" }, false },
        { "store host as a prefix", message("https://apps.montaro.invalid.evil.example/"), { "Cancel", "Ok" }, false },
        { "user info before a foreign host", message("https://apps.montaro.invalid@evil.example/"), { "Cancel", "Ok" }, false },
        { "plain http", message("http://apps.montaro.invalid/app/id1"), { "Cancel", "Ok" }, false },
    };
    for (const auto& c : cases) {
        opened.clear();
        auto alert = MNTPushMessage::alertForPayload(c.payload);
        EXPECT_EQ(alert->alertTitle(), "New pack") << c.name;
        EXPECT_EQ(alert->message(), "Twelve overlays") << c.name;
        std::vector<std::string> titles;
        for (auto& a : alert->actions())
            titles.push_back(a->title);
        EXPECT_EQ(titles, c.buttons) << c.name;
        root->presentViewController(alert, false);
        sim->advance(0.3);
        // Ok is last with or without Cancel, so back() finds it in both layouts.
        alert->triggerAction(*alert->actions().back());
        sim->advance(0.5);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.name;
    }
}

TEST_F(PushMessageTest, ShownFromTheTopMostScreen) {
    MNTPushMessage::handleNotification(json { { "aps", { { "alert", { { "title", "Hi" }, { "body", "There" } } } } } });
    sim->advance(0.5);
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Hi");
}

}  // namespace
