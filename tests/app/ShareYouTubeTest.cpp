// YOUTUBE on the share screen against a local fake provider (authorize, token) and upload
// service. The test plays the browser: it opens the authorize address, follows the 302 to the
// app's loopback redirect, and the provider checks the verifier as a real one would.
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "ShareFixture.hpp"
#include "app/MNTAppDelegate.hpp"
#include "foundation/Settings.hpp"
#include "support/LocalHttpServer.hpp"
#include "system/Bundle.hpp"
#include "system/HttpClient.hpp"
#include "system/Keychain.hpp"
#include "system/OAuthLoopback.hpp"
#include "system/Reachability.hpp"
#include "ui/PickerView.hpp"
#include "ui/TextField.hpp"

namespace {

using namespace sharetest;
using testsupport::RecordedRequest;
using testsupport::ScriptedReply;
namespace oauth = sys::oauth;

// The "5ecret" tail is shared with the refresh token in the /token reply, so a single search of
// the log for it finds either token.
constexpr const char* kAccessToken = "ya29.tok-5ecret";
// 3 << 20 is 3145728 bytes; the same number is expected in X-Upload-Content-Length and as the
// length of the PUT body.
constexpr size_t kMovieBytes = 3u << 20;

// Needs the '?' in front of the parameters, so a form body gets one prepended before it is passed
// in. The map is returned by value, and looking up a missing name with [] gives an empty string.
std::map<std::string, std::string> queryOf(const std::string& url) { return sys::oauth::queryParameters(url); }

// Without a '?' find returns npos and substr keeps the whole target, so "/token" stays "/token"
// while "/authorize?scope=x" becomes "/authorize".
std::string pathOf(const std::string& target) { return target.substr(0, target.find('?')); }

// The provider and the upload service on one local server. Its handler runs on the server's
// threads.
struct FakeService {
    // Code redirects with a fresh code and the caller's state, Denied with an error and no code,
    // and ForgedState with a real code but a state the app did not send.
    enum class Answer { Code = 1, Denied = 2, ForgedState = 3 };

    testsupport::LocalHttpServer server;
    mutable std::mutex mutex;
    Answer answer { Answer::Code };
    int initStatus { 200 };
    int putStatus { 200 };
    double putDelaySeconds { 0 };
    std::string sessionHost;  // empty: the server itself
    // Filled by /authorize and looked up by /token. Entries stay after use, so an answer depends
    // only on the code and its verifier.
    std::map<std::string, std::string> challengeOfCode;
    std::vector<std::string> verifierChecks;  // "ok" or what failed, per token request
    // Numbers the codes within one test: the first sign-in gets code-1, the second code-2, each
    // with its own challenge.
    int codes { 0 };

    FakeService() {
        // The handler holds this object's address, so the service has to stay where it was
        // constructed.
        server.setHandler([this](const RecordedRequest& r) { return reply(r); });
    }
    // Routes by method and path, and holds the lock for the whole answer, so the scripted fields
    // can't change halfway through. A delay is just noted in the reply, which means the lock is
    // free again while the answer is being held back.
    ScriptedReply reply(const RecordedRequest& r) {
        std::lock_guard lock(mutex);
        ScriptedReply reply;
        std::string path = pathOf(r.target);
        if (path == "/authorize") {
            auto q = queryOf(r.target);
            std::string back = q["redirect_uri"] + "?";
            // A refusal still returns the state, so the app can match it to its request. No code
            // is made and no challenge is stored.
            if (answer == Answer::Denied) {
                back += "error=access_denied&state=" + oauth::formEncoded(q["state"]);
            } else {
                std::string code = "code-" + std::to_string(++codes);
                // The challenge has to be remembered here because the token request brings the
                // code and the verifier, not the challenge.
                challengeOfCode[code] = q["code_challenge"];
                back += "code=" + code + "&state=" + (answer == Answer::ForgedState ? std::string("forged") : oauth::formEncoded(q["state"]));
            }
            reply.status = 302;
            reply.headers = { { "Location", back } };
        } else if (path == "/token") {
            // The token request carries its parameters in the body as a form; the leading '?' lets
            // the query parser read them.
            auto form = queryOf("?" + r.body);
            auto it = challengeOfCode.find(form["code"]);
            // The S256 rule of PKCE: the base64url form of the verifier's SHA-256 must equal the
            // challenge sent earlier. An unknown code is tested first, since the right-hand side
            // reads through the iterator.
            if (it == challengeOfCode.end() || oauth::base64url(oauth::sha256(form["code_verifier"])) != it->second) {
                verifierChecks.push_back("verifier does not match the challenge");
                reply.status = 400;
                reply.body = R"({"error":"invalid_grant"})";
            } else {
                verifierChecks.push_back("ok");
                // The refresh token is included so that the first test can show it does not reach
                // the keychain item.
                reply.body = std::string(R"({"access_token":")") + kAccessToken +
                             R"(","token_type":"Bearer","expires_in":3599,"refresh_token":"1//refresh-5ecret"})";
            }
        } else if (r.method == "POST" && path == "/upload/videos") {
            reply.status = initStatus;
            // The upload session's address comes back in Location. It has the same path as the
            // start request and differs in its query, so the two steps are told apart by POST and
            // PUT.
            std::string host = sessionHost.empty() ? server.baseURL() : sessionHost;
            reply.headers = { { "Location", host + "/upload/videos?uploadType=resumable&upload_id=u1" } };
        } else if (r.method == "PUT" && path == "/upload/videos") {
            reply.status = putStatus;
            // Keeps the PUT unanswered for a while, which gives a test time to look at the overlay
            // or tap it during the upload.
            reply.delaySeconds = putDelaySeconds;
            reply.body = R"({"id":"v1","kind":"youtube#video"})";
        } else {
            reply.status = 404;
        }
        return reply;
    }
    // Copies the matching requests recorded since the last clearRequests(), in the order the
    // server lists them. The query is ignored in the comparison, so a caller that cares about it
    // checks target itself.
    std::vector<RecordedRequest> requestsTo(const std::string& method, const std::string& path) const {
        std::vector<RecordedRequest> out;
        for (auto& r : server.requests())
            if (r.method == method && pathOf(r.target) == path)
                out.push_back(r);
        return out;
    }
};

// Runs the app's YouTube sign-in and upload against the local service. Settings supply the
// service's addresses, and the handler for opening a URL merely records it in opened; the test
// then plays the user by passing that URL to browse() and pumping until the screen reacts. Fixture
// members are new for each test, so counters and stores start empty.
class ShareYouTubeTest : public ShareTest {
protected:
    void SetUp() override {
        ShareTest::SetUp();
        settingsPath = dir.file("settings.json");
        std::string base = service.server.baseURL();
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete on disk before reload() reads it.
        std::ofstream(settingsPath) << nlohmann::json { { "youtube.authorizationURL", base + "/authorize" },
                                                        { "youtube.tokenURL", base + "/token" },
                                                        { "youtube.uploadURL", base + "/upload/videos" },
                                                        { "youtube.clientID", "client-7.apps.example" } }
                                           .dump();
        setenv("MONTARO_SETTINGS_FILE", settingsPath.c_str(), 1);
        foundation::Settings::shared().reload();
        // Two separate in-memory stores let a test see which of them the sign-in was written to.
        sys::keychain::setDefaultStores(plainStore, secretStore);
        sys::Reachability::shared().setStatusForTesting(sys::Reachability::ReachableViaWiFi);
        // Captures the fixture, so TearDown has to clear the handler before the fixture goes away.
        ui::Application::shared().openURLHandler = [this](const std::string& url) { opened.push_back(url); };
        delegate = MNTAppDelegate::make();
        delegate->setWindow(window);
        exporter.bytes = kMovieBytes;
    }
    void TearDown() override {
        // Comes first so that an answer still being held back, as in the test with the 5 second
        // delay, does not hold up the rest.
        service.server.stopDelays();
        ShareTest::TearDown();
        // The shared access is cleared before the delegate is released, so it does not outlast the
        // object it refers to.
        MNTAppDelegateAccess::setShared(nullptr);
        delegate.reset();
        ui::Application::shared().openURLHandler = nullptr;
        sys::Reachability::shared().setStatusForTesting(std::nullopt);
        sys::keychain::setDefaultStores(nullptr);
        // The settings object is shared by the process. Pointing it at a path that does not exist
        // and reloading drops this test's addresses, whose server is about to stop.
        setenv("MONTARO_SETTINGS_FILE", "/nonexistent/montaro-settings.json", 1);
        foundation::Settings::shared().reload();
    }

    // Main queue and animations together, until the condition holds.
    bool pumpUntil(const std::function<bool()>& condition, double realSeconds = 15) {
        // The limit is in real time while the simulator moves 0.02 s per turn, so animation time
        // and clock time run at different speeds. The condition is tested before the clock: one
        // that already holds returns true without a turn, and one that holds at the deadline still
        // counts.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            foundation::dispatch::runMainLoopOnce(0.005);
            sim->advance(0.02);
        }
        return true;
    }
    // The condition never holds, so this runs for the full time. It is used before checks that
    // something did not happen, to give a late event the chance to show up.
    void pump(double realSeconds) {
        pumpUntil([] { return false; }, realSeconds);
    }
    // The browser: the provider's page answers with a 302 to the app's redirect, which is followed.
    long browse(const std::string& authorizeURL) {
        // The 302 is expected back as it is, and its Location is then requested separately. That
        // second request is what delivers the code or the error to the app. A result of -1 means
        // that a request failed or the provider did not redirect, so a comparison with 200 covers
        // both steps.
        sys::HttpRequest page;
        page.url = authorizeURL;
        auto provider = sys::HttpClient::shared()->perform(page);
        if (!provider.ok() || provider->status != 302)
            return -1;
        sys::HttpRequest back;
        back.url = provider->header("Location");
        auto answer = sys::HttpClient::shared()->perform(back);
        return answer.ok() ? answer->status : -1;
    }
    // Null while there is no screen, while nothing is presented, or when the presented controller
    // is not an alert, so it can serve directly as a pump condition.
    std::shared_ptr<ui::AlertController> dialog() const {
        return screen ? std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController()) : nullptr;
    }
    // YOUTUBE, the browser, the export: the details dialog shows.
    void signInToDialog() {
        // Compares growth rather than a fixed count, because a test may sign in twice without
        // clearing opened.
        size_t before = opened.size();
        tap("YOUTUBE");
        ASSERT_EQ(opened.size(), before + 1);
        ASSERT_EQ(browse(opened.back()), 200);
        ASSERT_TRUE(pumpUntil([&] { return dialog() != nullptr; }));
        // Lets the dialog's presentation move on before a test taps in it.
        sim->advance(0.5);
    }
    void tapUpload() {
        auto alert = dialog();
        ASSERT_TRUE(alert);
        // Action 1 is the upload button; action 0 is the cancel button, which the last test taps.
        ASSERT_TRUE(sim->tapView(alert->buttonForAction(*alert->actions()[1])));
    }
    // The fallback name is used when there is no bundle identifier. Tests use this one query both
    // to plant an item and to look for it.
    sys::keychain::Query authorizationItem() const { return { sys::bundle::identifier().value_or("com.dunmore.montaro"), "authorization" }; }

    FakeService service;
    std::string settingsPath;
    std::shared_ptr<sys::keychain::MemoryStore> plainStore = std::make_shared<sys::keychain::MemoryStore>();
    std::shared_ptr<sys::keychain::MemoryStore> secretStore = std::make_shared<sys::keychain::MemoryStore>();
    std::vector<std::string> opened;
    std::shared_ptr<MNTAppDelegate> delegate;
};

// Follows one share from the tap to the finished upload, checking at each stop what the app sent,
// what it shows and what it keeps.
TEST_F(ShareYouTubeTest, SignsInAsksForTheDetailsAndUploads) {
    testsupport::LogCapture log;
    // A short wait after the file has arrived, so the overlay shows its 100 %.
    service.putDelaySeconds = 0.5;
    open(12);
    tap("YOUTUBE");
    ASSERT_EQ(opened.size(), 1u);
    auto authorize = queryOf(opened[0]);
    // Cutting off the base URL leaves "/authorize?...", which also shows that the settings'
    // address was used.
    EXPECT_EQ(pathOf(opened[0].substr(service.server.baseURL().size())), "/authorize");
    EXPECT_EQ(authorize["client_id"], "client-7.apps.example");
    EXPECT_EQ(authorize["scope"], "https://www.googleapis.com/auth/youtube.upload");
    EXPECT_EQ(authorize["code_challenge_method"], "S256");
    // The screen stays locked from the tap until the sign-in is answered; the same check is
    // reversed once the dialog is up.
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    ASSERT_TRUE(delegate->currentAuthorizationFlow());
    EXPECT_EQ(delegate->currentAuthorizationFlow()->redirectURI(), authorize["redirect_uri"]);
    EXPECT_TRUE(ui::ProgressOverlay::isVisible());

    ASSERT_EQ(browse(opened[0]), 200);
    ASSERT_TRUE(pumpUntil([&] { return dialog() != nullptr; }));
    sim->advance(0.5);
    // A single "ok" means exactly one token request was made and its verifier matched.
    EXPECT_EQ(service.verifierChecks, std::vector<std::string> { "ok" });
    EXPECT_FALSE(delegate->currentAuthorizationFlow());
    EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
    ASSERT_EQ(exporter.calls.size(), 1u);
    EXPECT_NEAR(exporter.calls[0].seconds, 12, 1e-6);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());

    auto alert = dialog();
    EXPECT_EQ(alert->alertTitle(), "Youtube Video Information");
    EXPECT_EQ(alert->message(), "Enter youtube video details:");
    ASSERT_EQ(alert->textFields().size(), 3u);
    const char* placeholders[] = { "Title", "Description", "Privacy Status" };
    const char* texts[] = { "Untitled", "", "Public" };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(alert->textFields()[i]->placeholder(), placeholders[i]);
        EXPECT_EQ(alert->textFields()[i]->text(), texts[i]);
    }
    // The title is cleared and typed anew; the privacy field takes no typing, only the picker.
    ASSERT_TRUE(sim->tapView(alert->textFields()[0].get()));
    // Selecting the text makes the typing replace "Untitled" instead of adding to it.
    alert->textFields()[0]->selectAll();
    sim->typeText("Holiday, day 1");
    ASSERT_TRUE(sim->tapView(alert->textFields()[2].get()));
    sim->advance(0.1);
    sim->typeText("x");
    EXPECT_EQ(alert->textFields()[2]->text(), "Public");
    auto* picker = dynamic_cast<ui::PickerView*>(sim->find("youtube.privacyPicker"));
    ASSERT_TRUE(picker);
    ASSERT_TRUE(sim->tapId("picker.row.2"));
    EXPECT_EQ(alert->textFields()[2]->text(), "Unlisted");

    // Holds each status once per run of equal values. The pump looks at the overlay on every turn,
    // and the percentages are picked out of this list afterwards.
    std::vector<std::string> statuses;
    tapUpload();
    ASSERT_TRUE(pumpUntil([&] {
        std::string status = ui::ProgressOverlay::status();
        if (statuses.empty() || statuses.back() != status)
            statuses.push_back(status);
        // Stops on an error as well, so a failed upload ends the wait at once and the next
        // assertion prints its message.
        return ui::ProgressOverlay::isShowingSuccess() || ui::ProgressOverlay::isShowingError();
    }));
    ASSERT_TRUE(ui::ProgressOverlay::isShowingSuccess()) << ui::ProgressOverlay::status();
    EXPECT_EQ(ui::ProgressOverlay::status(), MNTConstants::getLocalizedString("UPLOADED TO YOUTUBE"));
    EXPECT_EQ(screen->currentSharingStage(), MNTShareViewController::SharingStageUpload);

    auto init = service.requestsTo("POST", "/upload/videos");
    ASSERT_EQ(init.size(), 1u);
    // Compared as one string, so the order of the query parameters counts too.
    EXPECT_EQ(init[0].target, "/upload/videos?uploadType=resumable&part=snippet,status");
    EXPECT_EQ(init[0].header("Authorization"), std::string("Bearer ") + kAccessToken);
    EXPECT_EQ(init[0].header("X-Upload-Content-Type"), "video/quicktime");
    EXPECT_EQ(init[0].header("X-Upload-Content-Length"), std::to_string(kMovieBytes));
    // Both sides are parsed, so key order and spacing don't matter. The description was left blank
    // and must be absent, and the picker's "Unlisted" is sent in lower case.
    EXPECT_EQ(nlohmann::json::parse(init[0].body), nlohmann::json::parse(R"({"snippet":{"title":"Holiday, day 1","tags":["Montaro"]},
                                                                             "status":{"privacyStatus":"unlisted"}})"));
    auto put = service.requestsTo("PUT", "/upload/videos");
    ASSERT_EQ(put.size(), 1u);
    EXPECT_EQ(put[0].body, std::string(kMovieBytes, 'v'));

    // The overlay counted up from 0 % to 100 % before the success.
    std::vector<int> percents;
    // Takes the number from a status containing, for example, "(42%)", which gives 42. Statuses
    // without such a part are skipped.
    std::regex percent(R"(\((\d+)%\))");
    for (const auto& s : statuses) {
        std::smatch m;
        if (std::regex_search(s, m, percent))
            percents.push_back(std::stoi(m[1]));
    }
    ASSERT_GE(percents.size(), 2u);
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    // Equal neighbours pass, since the same percentage may appear under two different texts; a
    // step backwards fails.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(sink->count("Share Screen Sharing Type"), 1u);

    // The sign-in is kept only in the secret store, without the refresh token; no log holds a token.
    auto item = secretStore->peek(authorizationItem());
    ASSERT_TRUE(item);
    EXPECT_EQ(nlohmann::json::parse(*item).value("access_token", ""), kAccessToken);
    // Searches the raw text, so the token is found whether it is there by key name or by its value
    // "1//refresh-5ecret".
    EXPECT_EQ(item->find("refresh"), std::string::npos);
    EXPECT_EQ(plainStore->callCount(sys::keychain::MemoryStore::Operation::Add), 0);
    EXPECT_EQ(plainStore->callCount(sys::keychain::MemoryStore::Operation::Update), 0);
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("5ecret"), std::string::npos) << line;
        // code-1 is the authorization code of this test's single sign-in.
        EXPECT_EQ(line.find("code-1"), std::string::npos) << line;
    }

    // A tap after the success only dismisses the overlay.
    ASSERT_TRUE(sim->tapId("progress.overlay"));
    pump(0.2);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    EXPECT_EQ(screen->currentSharingStage(), MNTShareViewController::SharingStageNone);
}

// Covers two ways to give up: declining on the provider's page and tapping the overlay while the
// page is still unanswered. Neither may leave a message, an export, a token request or a pending
// flow.
TEST_F(ShareYouTubeTest, GivingUpTheSignInShowsNothingAndFreesTheScreen) {
    struct Case {
        const char* name;
        bool denied;  // the provider's page is declined; otherwise the overlay is tapped
    };
    const Case cases[] = { { "access denied", true }, { "overlay tapped", false } };
    for (const auto& c : cases) {
        service.answer = c.denied ? FakeService::Answer::Denied : FakeService::Answer::Code;
        service.server.clearRequests();
        opened.clear();
        // Plants an item from an earlier sign-in; with an empty store the later check for its
        // removal would prove nothing.
        secretStore->put(authorizationItem(), R"({"access_token":"older"})");
        open(12);
        tap("YOUTUBE");
        ASSERT_EQ(opened.size(), 1u) << c.name;
        if (c.denied)
            ASSERT_EQ(browse(opened[0]), 200) << c.name;
        else
            ASSERT_TRUE(sim->tapId("progress.overlay")) << c.name;
        ASSERT_TRUE(pumpUntil([&] { return screen->view()->isUserInteractionEnabled(); })) << c.name;
        // The screen is already usable here. The extra time would let a dialog or overlay that
        // arrives late be noticed.
        pump(0.3);
        EXPECT_FALSE(ui::ProgressOverlay::isVisible()) << c.name;
        EXPECT_FALSE(dialog()) << c.name;
        EXPECT_TRUE(exporter.calls.empty()) << c.name;
        EXPECT_TRUE(service.requestsTo("POST", "/token").empty()) << c.name;
        EXPECT_FALSE(delegate->currentAuthorizationFlow()) << c.name;
        EXPECT_FALSE(screen->isSigningIn()) << c.name;
        EXPECT_FALSE(secretStore->peek(authorizationItem())) << c.name << ": a failed sign-in removes the item";
        // Closes the screen and lets the simulator run on, so the next case opens a new one.
        screen->dismissViewControllerAnimated(false);
        sim->advance(1);
    }
}

// Unlike giving up, these sign-ins end with a message on the overlay. Without a network no page is
// opened at all; with a forged state the page is answered but the code is not exchanged.
TEST_F(ShareYouTubeTest, RefusedSignInsSayWhyAndAskForNoToken) {
    struct Case {
        const char* name;
        bool reachable;
        FakeService::Answer answer;
        std::string message;
    };
    const Case cases[] = {
        { "no network", false, FakeService::Answer::Code, MNTConstants::getLocalizedString("Internet Connection Required") },
        { "forged state", true, FakeService::Answer::ForgedState, "The sign-in answer did not match the request" },
    };
    for (const auto& c : cases) {
        sys::Reachability::shared().setStatusForTesting(c.reachable ? sys::Reachability::ReachableViaWiFi : sys::Reachability::NotReachable);
        service.answer = c.answer;
        opened.clear();
        open(12);
        tap("YOUTUBE");
        if (c.reachable) {
            ASSERT_EQ(opened.size(), 1u) << c.name;
            // The browser gets 200 even for the forged state: the refusal is shown in the app, not
            // on the page.
            ASSERT_EQ(browse(opened[0]), 200) << c.name;
        } else {
            EXPECT_TRUE(opened.empty()) << c.name;
        }
        ASSERT_TRUE(pumpUntil([] { return ui::ProgressOverlay::isShowingError(); })) << c.name;
        EXPECT_EQ(ui::ProgressOverlay::status(), c.message) << c.name;
        EXPECT_TRUE(screen->view()->isUserInteractionEnabled()) << c.name;
        EXPECT_TRUE(service.requestsTo("POST", "/token").empty()) << c.name;
        EXPECT_FALSE(dialog()) << c.name;
        // Without this the next case would find the old error still showing and its wait would end
        // too early.
        ui::ProgressOverlay::dismiss();
        screen->dismissViewControllerAnimated(false);
        sim->advance(1);
    }
}

TEST_F(ShareYouTubeTest, FailedUploadsSayUploadFailed) {
    struct Case {
        const char* name;
        int initStatus;
        int putStatus;
        std::string sessionHost;
        // How many file requests the local server should see. A refused start gives 0, and a 500
        // on the file gives 1, so a failed PUT is not repeated.
        size_t puts;
    };
    const Case cases[] = {
        { "token refused at the start", 401, 200, "", 0 },
        { "server error on the file", 200, 500, "", 1 },
        { "session address on another host", 200, 200, "https://uploads.elsewhere.example", 0 },
    };
    for (const auto& c : cases) {
        {
            // The handler reads these fields on the server's threads. The block ends before the
            // sign-in starts, because reply() needs the same mutex to answer it.
            std::lock_guard lock(service.mutex);
            service.initStatus = c.initStatus;
            service.putStatus = c.putStatus;
            service.sessionHost = c.sessionHost;
        }
        service.server.clearRequests();
        open(12);
        signInToDialog();
        tapUpload();
        ASSERT_TRUE(pumpUntil([] { return ui::ProgressOverlay::isShowingError() || ui::ProgressOverlay::isShowingSuccess(); })) << c.name;
        EXPECT_TRUE(ui::ProgressOverlay::isShowingError()) << c.name;
        // rfind with position 0 tries just the start of the string, so this is a prefix test; the
        // reason after the blank line may vary.
        EXPECT_EQ(ui::ProgressOverlay::status().rfind("Upload Failed\n\n", 0), 0u) << c.name << ": " << ui::ProgressOverlay::status();
        EXPECT_EQ(service.requestsTo("PUT", "/upload/videos").size(), c.puts) << c.name;
        EXPECT_EQ(sink->count("Share Screen Sharing Type"), 0u) << c.name;
        EXPECT_FALSE(screen->isUploading()) << c.name;
        ui::ProgressOverlay::dismiss();
        screen->dismissViewControllerAnimated(false);
        sim->advance(1);
    }
}

TEST_F(ShareYouTubeTest, OverlayTapMidUploadStopsItSilentlyAndTheNextShareSignsInAgain) {
    // Longer than the steps up to the tap need, so the upload is still waiting for its answer when
    // it is stopped.
    service.putDelaySeconds = 5;
    open(12);
    signInToDialog();
    tapUpload();
    // The file request is already listed while its answer is held back, which makes this the
    // moment when the upload is under way.
    ASSERT_TRUE(pumpUntil([&] { return !service.requestsTo("PUT", "/upload/videos").empty(); }));
    EXPECT_EQ(screen->currentSharingStage(), MNTShareViewController::SharingStageUpload);
    EXPECT_TRUE(screen->isUploading());
    ASSERT_TRUE(sim->tapId("progress.overlay"));
    pump(0.3);
    EXPECT_EQ(screen->currentSharingStage(), MNTShareViewController::SharingStageNone);
    EXPECT_FALSE(screen->isUploading());
    // Releases the held answer after the stop. The pumping that follows gives it time to arrive,
    // and it must bring back neither the overlay nor the analytics event.
    service.server.stopDelays();
    pump(0.5);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    EXPECT_EQ(sink->count("Share Screen Sharing Type"), 0u);

    // Nothing is read back from the keychain: the next share opens the provider's page again.
    {
        std::lock_guard lock(service.mutex);
        service.putDelaySeconds = 0;
    }
    signInToDialog();
    EXPECT_EQ(opened.size(), 2u);
    // A new state per sign-in keeps an answer to the first request from matching the second.
    EXPECT_NE(queryOf(opened[0])["state"], queryOf(opened[1])["state"]);
    EXPECT_EQ(service.verifierChecks, (std::vector<std::string> { "ok", "ok" }));
    tapUpload();
    ASSERT_TRUE(pumpUntil([] { return ui::ProgressOverlay::isShowingSuccess(); }));
}

TEST_F(ShareYouTubeTest, DialogCancelAndTheSizeLimitEndWithTheirMessage) {
    open(12);
    signInToDialog();
    auto alert = dialog();
    // Action 0 cancels. By now the movie has been exported, so what is cancelled is just the
    // upload.
    ASSERT_TRUE(sim->tapView(alert->buttonForAction(*alert->actions()[0])));
    ASSERT_TRUE(pumpUntil([] { return ui::ProgressOverlay::isShowingError(); }));
    EXPECT_EQ(ui::ProgressOverlay::status(), MNTConstants::getLocalizedString("Cancelled the upload"));
    EXPECT_TRUE(service.requestsTo("POST", "/upload/videos").empty());
    // The exported movie stays for the next share.
    EXPECT_EQ(exportFolder().size(), 1u);

    // 131072 MB exactly (a sparse file) is refused before anything is sent.
    std::string huge = dir.file("huge.mov");
    std::ofstream(huge).close();
    // Makes the file 131072 * 1048576 = 137438953472 bytes long without writing them. The cast
    // comes before the multiplication because the product does not fit in a 32-bit int.
    ASSERT_EQ(truncate(huge.c_str(), off_t(131072) * 1048576), 0);
    std::optional<foundation::Error> refused;
    screen->handleYoutubeVideoUpload(huge, [&](const std::optional<foundation::Error>& e) { refused = e; });
    // Checked with no pumping in between, so the size error has to be reported before the call
    // returns. A file of exactly the limit already counts as too large.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, MNTConstants::getLocalizedString("Video size cannot be larger than 131072 MB"));
    EXPECT_TRUE(service.requestsTo("POST", "/upload/videos").empty());
}

}  // namespace
