/*
 * Shows the app's web-backed screens on fixed pages served by an HTTP server inside the process,
 * so the pictures do not depend on a live site. Each show function first points the site setting
 * at that server, then builds and presents its controller. The two that load a page at once also
 * register their web view, and the wait loop polls this shared list until nothing is loading. The
 * server, the settings path and the list last for the whole process and are shared by all screens.
 */
#include "WebScreens.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "app/MNTInfoViewController.hpp"
#include "app/MNTTermsAndPrivacyViewController.hpp"
#include "app/MNTWebViewController.hpp"
#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Settings.hpp"
#include "support/LocalHttpServer.hpp"
#include "ui/Simulator.hpp"

namespace {

// The style sheet is a second request to the same server, so the page has its colours only after
// both replies. The text written by the script appears only in a view that runs scripts.
constexpr const char* kFaqPage = R"(<!DOCTYPE html><html><head><title>FAQ</title><link rel="stylesheet" href="/site.css"></head>
<body><h1>Frequently asked questions</h1>
<p>Montaro turns your clips, photos and music into a finished movie. These are the questions we hear most.</p>
<h2>How do I export?</h2><p>Tap <b>Export</b> in the editor, pick a size and a frame rate, then choose <em>Photos</em>.</p>
<h2>Which files can I add?</h2>
<ul><li>Movies: MP4 &amp; QuickTime</li><li>Pictures: PNG &amp; JPEG</li><li>Music from the built-in packs</li></ul>
<p class="note">Still stuck? <a href="https://help.montaro.invalid/contact">Write to us</a>.</p>
<script>document.write("never shown")</script></body></html>)";

constexpr const char* kSiteStyle = R"(body { background: #101318; color: #eaf0ff; margin: 16px; font-size: 16px; }
h1 { color: #49ddce; font-size: 26px; } h2 { font-size: 19px; margin-bottom: 4px; }
a { color: #ff9f1c; } .note { border-left: 3px solid #49ddce; padding-left: 10px; color: #9c9c9c; })";

constexpr const char* kPrivacyPage = R"(<html><head><link rel="stylesheet" href="/site.css"></head><body>
<h1>Privacy policy</h1><p>Your projects stay on your computer. Montaro sends no project, clip or picture anywhere unless you share it.</p>
<h2>What we collect</h2><ul><li>Anonymous usage counts</li><li>Crash reports you choose to send</li></ul></body></html>)";

constexpr const char* kTermsPage = R"(<html><head><link rel="stylesheet" href="/site.css"></head><body>
<h1>Terms of use</h1><ol><li>You keep the rights to everything you make.</li><li>Content packs are licensed for your own videos.</li>
<li>The app comes as it is, without warranty.</li></ol></body></html>)";

// Made on first use and not deleted, so it can answer requests up to the end of the process, with
// no destructor running while a web view still loads.
testsupport::LocalHttpServer& server() {
    static testsupport::LocalHttpServer* s = [] {
        auto* made = new testsupport::LocalHttpServer();
        made->setHandler([](const testsupport::RecordedRequest& r) {
            testsupport::ScriptedReply reply;
            reply.contentType = "text/html; charset=utf-8";
            // Targets are compared whole, so a path with a query string or a missing final slash
            // falls through to the 404 reply.
            if (r.target == "/site.css") {
                reply.contentType = "text/css";
                reply.body = kSiteStyle;
            } else if (r.target == "/privacypolicy.html") {
                reply.body = kPrivacyPage;
            } else if (r.target == "/termsofuse.html") {
                reply.body = kTermsPage;
            } else if (r.target == "/montaro/faq/") {
                reply.body = kFaqPage;
            } else {
                reply.status = 404;
                reply.body = "<p>not here</p>";
            }
            return reply;
        });
        return made;
    }();
    return *s;
}

// The screens build their addresses from the site setting: point it at the local server.
void useLocalSite() {
    static std::string path;
    if (path.empty()) {
        char pattern[] = "/tmp/montaro-render-settings-XXXXXX";
        // mkstemp creates the file and writes the chosen name over the X's. The descriptor is
        // closed at once because the file is written by name below.
        int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        path = pattern;
        std::atexit([] { unlink(path.c_str()); });
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before reload reads it. Giving the stream a name would leave the text in its buffer at
    // that point.
    std::ofstream(path) << R"({"site.baseURL": ")" << server().baseURL() << R"("})";
    setenv("MONTARO_SETTINGS_FILE", path.c_str(), 1);
    foundation::Settings::shared().reload();
}

// Weak entries, so the list does not keep closed screens alive; anyLoading passes over those whose
// view is gone.
std::vector<std::weak_ptr<ui::WebView>>& webViews() {
    static std::vector<std::weak_ptr<ui::WebView>> views;
    return views;
}

bool anyLoading() {
    for (auto& weak : webViews())
        if (auto v = weak.lock(); v && v->isLoading())
            return true;
    return false;
}

void waitFor(ui::Simulator& sim, const std::function<bool()>& done, double seconds = 6) {
    // The limit is in real time, because pages arrive over a real socket whatever the simulated
    // clock says. The steady clock is not moved by changes to the system time.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) {
        // Each turn lets queued main-loop work run and gives the simulator a step of zero length,
        // so simulated time stands still while pages load.
        foundation::dispatch::runMainLoopOnce(0);
        sim.advance(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Runs after a timeout too, so animations get the same 0.6 simulated seconds to finish however
    // long the load took.
    sim.advance(0.6);
}

// Holds the transitioning delegate together with the controller, so the custom transition is still
// there when the screen is dismissed, whether or not the controller keeps it.
struct Kept {
    std::shared_ptr<MNTCustomTransitioningDelegate> transition = std::make_shared<MNTCustomTransitioningDelegate>();
    std::shared_ptr<ui::ViewController> screen;
};

}  // namespace

std::shared_ptr<void> showWebPageScreen(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root) {
    useLocalSite();
    auto kept = std::make_shared<Kept>();
    auto web = MNTWebViewController::initWithTitle("FAQ", server().baseURL() + "/montaro/faq/");
    kept->screen = web;
    web->setTransitioningDelegate(kept->transition);
    root->presentViewController(web, true);
    // Must come before the wait: a view that is not in the list is unknown to anyLoading, and the
    // wait would end at once.
    webViews().push_back(web->webView());
    waitFor(sim, [] { return !anyLoading(); });
    return kept;
}

std::shared_ptr<void> showTermsScreen(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root) {
    useLocalSite();
    auto kept = std::make_shared<Kept>();
    auto terms = MNTTermsAndPrivacyViewController::init();
    kept->screen = terms;
    terms->setTransitioningDelegate(kept->transition);
    root->presentViewController(terms, true);
    webViews().push_back(terms->webView());
    waitFor(sim, [] { return !anyLoading(); });
    return kept;
}

std::shared_ptr<void> showInfoScreen(ui::Simulator& sim, const std::shared_ptr<ui::ViewController>& root) {
    useLocalSite();
    auto kept = std::make_shared<Kept>();
    auto info = MNTInfoViewController::init();
    kept->screen = info;
    info->setTransitioningDelegate(kept->transition);
    root->presentViewController(info, true);
    // No web view is registered for this screen, so there is nothing to wait for but the
    // presentation itself.
    sim.advance(0.6);
    return kept;
}

// For use after later steps that make a registered view load again. The limit is in real seconds,
// and the closing 0.6 simulated seconds come on top.
void settleWebScreens(ui::Simulator& sim, double seconds) {
    waitFor(sim, [] { return !anyLoading(); }, seconds);
}
