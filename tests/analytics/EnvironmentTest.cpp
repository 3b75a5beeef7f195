/*
 * Covers what the client gets from process-wide state: settings, standard user defaults and the
 * notification center. SettingsFile swaps in a settings file and reloads the shared settings, and
 * its destructor puts the earlier path back, so later tests are not affected. The last test uses
 * the fixture to show that a posted notification starts a token run only while the client is
 * active.
 */
#include <fstream>

#include "AnalyticsFixture.hpp"
#include "foundation/NotificationCenter.hpp"
#include "foundation/Settings.hpp"
#include "foundation/UserDefaults.hpp"
#include "support/TestSupport.hpp"
#include "system/Bundle.hpp"

namespace {

// Points the settings at a file of the test's own for its lifetime.
class SettingsFile {
public:
    explicit SettingsFile(const nlohmann::json& values) {
        const char* old = std::getenv("MONTARO_SETTINGS_FILE");
        // Copied before setenv below, which may invalidate the pointer getenv returned.
        m_old = old ? old : "";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when reload reads it.
        std::ofstream(m_dir.file("settings.json")) << values.dump();
        setenv("MONTARO_SETTINGS_FILE", m_dir.file("settings.json").c_str(), 1);
        foundation::Settings::shared().reload();
    }
    // Members are destroyed after this body, so the directory is still there until the settings
    // have moved off it.
    ~SettingsFile() {
        setenv("MONTARO_SETTINGS_FILE", m_old.c_str(), 1);
        foundation::Settings::shared().reload();
    }

private:
    testsupport::TempDir m_dir;
    std::string m_old;
};

}  // namespace

TEST(AnalyticsEnvironment, BuiltInValuesAreTheDefaultsOfTheirSettings) {
    // Read before the settings file is put in place, because standard() takes the settings as they
    // are when it is called.
    auto builtIn = DQAnalyticsEnvironment::standard();
    EXPECT_EQ(builtIn.defaultApiKey, "Qm1uNsUa4YbDfTf7Hy");
    EXPECT_EQ(builtIn.defaultHost, DQAnalytics::kPlaceholderHost);  // reserved: never resolves
    EXPECT_EQ(builtIn.defaultHost.back(), '/');
    EXPECT_EQ(sys::bundle::identifier(), "com.dunmore.montaro");

    // Needs a name: an unnamed temporary would put the old settings back at the end of the
    // statement.
    SettingsFile file({ { "analytics.host", "http://127.0.0.1:9/" },
                        { "analytics.apiKey", "OtherKey" },
                        { "analytics.attributionHost", "http://127.0.0.1:10" },
                        { "bundle.CFBundleIdentifier", "org.example.app" },
                        { "bundle.DQConfigurationVersion", "12" },
                        { "bundle.CFBundleShortVersionString", "" } });
    auto configured = DQAnalyticsEnvironment::standard();
    EXPECT_EQ(configured.defaultHost, "http://127.0.0.1:9/");
    EXPECT_EQ(configured.defaultApiKey, "OtherKey");
    EXPECT_EQ(configured.adServicesHost, "http://127.0.0.1:10");
    EXPECT_EQ(configured.infoString("CFBundleIdentifier"), "org.example.app");
    EXPECT_EQ(configured.infoString("DQConfigurationVersion"), "12");
    EXPECT_FALSE(configured.infoString("CFBundleShortVersionString"));  // an empty setting is no value
    EXPECT_EQ(sys::bundle::buildVersion(), "1");                        // from the app's Info.json
}

TEST(AnalyticsEnvironment, StandardDefaultsKeepEveryKindAcrossLaunches) {
    auto defaults = DQDefaults::standard();
    defaults->setInteger("i", 7);
    defaults->setReal("r", 2.5);
    defaults->setBool("b", true);
    defaults->setString("s", "text");
    // A binary value has no plain JSON form, so the check after the reset shows that its kind
    // survives the file as well.
    defaults->setObject("d", nlohmann::json::binary({ 1, 2, 3 }));
    foundation::UserDefaults::resetStandardForTesting();  // a later launch reads the file
    EXPECT_EQ(defaults->integer("i"), 7);
    EXPECT_EQ(defaults->real("r"), 2.5);
    EXPECT_TRUE(defaults->boolean("b"));
    EXPECT_EQ(defaults->string("s"), "text");
    EXPECT_TRUE(defaults->object("d")->is_binary());
    defaults->removeObject("i");
    foundation::UserDefaults::resetStandardForTesting();
    EXPECT_FALSE(defaults->integer("i"));
}

TEST_F(AnalyticsTest, ApplicationNotificationsStartTokenRuns) {
    legacyClass->available = true;
    server.setDefaultReply({ 200, "{}" });
    auto c = startedClient();
    // The start's own run has already set this flag. Removing it gives the next run something to
    // post, and the true read below can then only come from that run.
    defaults->removeObject("DQAdTokenLegacyAck");
    foundation::NotificationCenter::defaultCenter().post(kApplicationWillEnterForegroundNotification);
    // The request proves that the notification started a run; the wait after it lets the run
    // handle the reply and store the flag.
    ASSERT_TRUE(server.waitForRequests(1, 5));
    ASSERT_TRUE(c->waitForAdTokenTask(10));
    EXPECT_TRUE(defaults->boolean("DQAdTokenLegacyAck"));
    c->shutdown();
    // After shutdown the client no longer observes.
    server.clearRequests();
    foundation::NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(c->isAdTokenTaskRunning());
    EXPECT_EQ(server.requestCount(), 0u);
}
