/*
 * Checks how conversion data turns into an install report, first as a plain mapping from JSON to
 * an optional body, then as a real POST to a local HTTP server. The second test keeps the delivery
 * callback through a fake source, calls it by hand and runs the main loop until the reporter tells
 * that it has sent. The settings and the default keychain stores are shared by the process, so the
 * test sets them before it builds the reporter and sets them again at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/MNTInstallSourceReporter.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Settings.hpp"
#include "support/LocalHttpServer.hpp"
#include "support/TestSupport.hpp"
#include "system/Keychain.hpp"

namespace {

using nlohmann::json;

TEST(InstallSourceReporter, SourceOfEachConversion) {
    struct Case {
        const char* name;
        json data;
        std::optional<std::string> source;
    };
    // The status decides first. "Organic" is itself the source even with a media source of "m",
    // while "Non-organic" takes the media source and falls back to the partner when that is null.
    // An empty expectation means that no body is made at all.
    const Case cases[] = {
        { "non-organic, null media source", { { "status", "Non-organic" }, { "media_source", nullptr }, { "partner", "p" }, { "campaign", "c" } }, "p" },
        { "non-organic with a media source", { { "status", "Non-organic" }, { "media_source", "m" }, { "partner", "p" } }, "m" },
        { "organic", { { "status", "Organic" }, { "media_source", "m" } }, "Organic" },
        { "another status", { { "status", "Unknown" }, { "media_source", "m" } }, std::nullopt },
        { "no status", { { "media_source", "m" } }, std::nullopt },
        { "non-organic with neither", { { "status", "Non-organic" }, { "media_source", nullptr } }, std::nullopt },
    };
    for (const auto& c : cases) {
        auto body = MNTInstallSourceReporter::reportBody(c.data, "0F7C1B2A-0000-4000-8000-000000000001", "com.dunmore.montaro");
        ASSERT_EQ(body.has_value(), c.source.has_value()) << c.name;
        if (body)
            EXPECT_EQ(*body, (json { { "user_id", "0F7C1B2A-0000-4000-8000-000000000001" }, { "bundle_id", "com.dunmore.montaro" }, { "source", *c.source } }))
                << c.name;
    }
}

struct FakeConversionSource : MNTInstallConversionSource {
    std::function<void(const json&)> delivered;
    void start(std::function<void(const json&)> d, std::function<void(const std::string&)>) override { delivered = std::move(d); }
};

TEST(InstallSourceReporter, PostsTheReportToTheBackend) {
    testsupport::LocalHttpServer server;
    testsupport::ScriptedReply reply;
    reply.status = 201;
    server.setDefaultReply(reply);
    testsupport::TempDir dir;
    std::string settings = dir.file("settings.json");
    // The base URL ends in a slash, yet the target expected below has a single one before "api".
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // reload.
    std::ofstream(settings) << R"({"appBackend.baseURL": ")" << server.baseURL() << R"(/"})";
    setenv("MONTARO_SETTINGS_FILE", settings.c_str(), 1);
    foundation::Settings::shared().reload();
    auto keychain = std::make_shared<sys::keychain::MemoryStore>();
    sys::keychain::setDefaultStores(keychain);

    auto source = std::make_shared<FakeConversionSource>();
    MNTInstallSourceReporter reporter;
    std::optional<long> sent;
    bool done = false;
    reporter.onSent = [&](long status) {
        sent = status;
        done = true;
    };
    reporter.start(source);
    // With a null media source the partner "p" must reach the server as the source.
    source->delivered({ { "status", "Non-organic" }, { "media_source", nullptr }, { "partner", "p" } });
    ASSERT_TRUE(testsupport::waitFor(done, 10));
    EXPECT_EQ(*sent, 201);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/installations");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    auto body = json::parse(requests[0].body);
    EXPECT_EQ(body["source"], "p");
    EXPECT_EQ(body["bundle_id"], "com.dunmore.montaro");
    // The test does not choose this id, so it checks only the length, 36 characters as in a UUID's
    // text form.
    EXPECT_EQ(body["user_id"].get<std::string>().size(), 36u);

    // Another status sends nothing.
    source->delivered({ { "status", "Pending" } });
    // The condition is never true, so the loop runs for the full 0.3 seconds and gives an unwanted
    // request time to arrive.
    foundation::dispatch::runMainLoopUntil([] { return false; }, 0.3);
    EXPECT_EQ(server.requestCount(), 1u);

    sys::keychain::setDefaultStores(nullptr);
    setenv("MONTARO_SETTINGS_FILE", "/nonexistent/montaro-settings.json", 1);
    foundation::Settings::shared().reload();
}

}  // namespace
