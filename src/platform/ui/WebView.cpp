/*
 * Shows an HTML page in a scroll view. A load fetches the page and its resources on a global
 * queue, then returns to the main queue, where the document is built, laid out and handed to a
 * child view that draws it. Each load remembers a generation number, and stopLoading raises the
 * current one, so results of an older load are dropped. The background work uses copies and shared
 * objects, leaving the view's own state to the main queue.
 */
#include "ui/WebView.hpp"

#include <algorithm>
#include <cctype>

#include "draw/HtmlDocument.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Log.hpp"
#include "ui/Application.hpp"
#include "ui/GestureRecognizer.hpp"

namespace ui {

namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// above 127 can be in a plain char.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// "scheme://authority" in lower case; "" for an address with user info or without a host.
std::string originOf(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return {};
    // The authority ends at the first slash, question mark or hash. From host:8443/a it keeps
    // host:8443, so another port counts as another origin.
    size_t end = url.find_first_of("/?#", scheme + 3);
    std::string authority = url.substr(scheme + 3, end == std::string::npos ? std::string::npos : end - scheme - 3);
    if (authority.empty() || authority.find('@') != std::string::npos)
        return {};
    return lowered(url.substr(0, scheme)) + "://" + lowered(authority);
}

foundation::Error loadError(long code, const std::string& message) { return foundation::Error(sys::kURLErrorDomain, code, message); }

// What the background fetch hands to the main queue; baseURL is the address after redirects.
struct FetchedPage {
    std::string html;
    std::string baseURL;
    draw::HtmlResources resources;
};

// The time-out applies to this one request; the limit for a whole load is kept by loadRequest.
sys::HttpRequest freshGet(const std::string& url, double timeoutSeconds, uint64_t maxBytes) {
    sys::HttpRequest request;
    request.url = url;
    request.headers = { { "Cache-Control", "no-cache" }, { "Pragma", "no-cache" } };
    request.timeoutSeconds = timeoutSeconds;
    request.maxResponseBytes = maxBytes;
    request.redirects = sys::RedirectPolicy::Follow;
    return request;
}

bool isSuccess(long status) { return status >= 200 && status < 300; }

// The page's style sheets and pictures, from its own host, a few rounds deep (a sheet may import
// another). What fails is left out.
void fetchResources(FetchedPage& page, const WebLoadLimits& limits, double timeoutSeconds, const sys::Cancellation& cancel) {
    // An empty origin makes the check below refuse every address, so such a page gets no
    // resources.
    std::string origin = originOf(page.baseURL);
    // Both counters run across all rounds and count attempts, so failed requests use up the limit
    // too.
    int sheets = 0, images = 0;
    std::vector<std::string> tried;
    // Accepts an address once and records it at that moment, so a failed one is not tried again in
    // the next round. Callers test the limit first, so an address over the limit is not recorded.
    auto fresh = [&](const std::string& url) {
        if (std::find(tried.begin(), tried.end(), url) != tried.end() || originOf(url) != origin || origin.empty())
            return false;
        tried.push_back(url);
        return true;
    };
    // The first round gets what the page names, the second what those sheets add. A sheet first
    // named by a second-round sheet is not fetched.
    for (int round = 0; round < 2 && !cancel.isCancelled(); ++round) {
        // Rebuilt each round with the resources so far, because imports show up only once their
        // sheet is known.
        auto probe = draw::HtmlDocument::make(page.html, page.baseURL, page.resources);
        if (!probe.ok())
            return;
        bool asked = false;
        for (const auto& url : (*probe)->wantedStyleSheets()) {
            if (sheets >= limits.maxStyleSheets || cancel.isCancelled() || !fresh(url))
                continue;
            ++sheets;
            asked = true;
            auto got = sys::HttpClient::shared()->perform(freshGet(url, timeoutSeconds, limits.maxStyleSheetBytes), &cancel);
            // Stored under the address the document asked for, even if a redirect led elsewhere,
            // so that the document can find it.
            if (got.ok() && isSuccess(got->status))
                page.resources.styleSheets[url] = got->body;
            else
                foundation::logFormat("web view: style sheet %s left out", sys::redactedURL(url).c_str());
        }
        for (const auto& url : (*probe)->wantedImages()) {
            if (images >= limits.maxImages || cancel.isCancelled() || !fresh(url))
                continue;
            ++images;
            asked = true;
            auto got = sys::HttpClient::shared()->perform(freshGet(url, timeoutSeconds, limits.maxImageBytes), &cancel);
            draw::DecodeLimits decode;
            decode.maxSide = 4096;
            // Allows a full square of 4096 by 4096, which is 16,777,216 pixels; the ll suffix does
            // the multiplication in 64 bits.
            decode.maxPixels = 4096ll * 4096;
            if (got.ok() && isSuccess(got->status)) {
                auto image = draw::decodeImage(got->body, decode);
                if (image.ok()) {
                    page.resources.images[url] = *image;
                    // Skips the log line below, which every failed picture reaches, whether the
                    // request or the decoding failed.
                    continue;
                }
            }
            foundation::logFormat("web view: picture %s left out", sys::redactedURL(url).c_str());
        }
        // A round without any new request would change nothing in the next one.
        if (!asked)
            return;
    }
}

// Blocks until the page and its resources are in, so it belongs on a background queue. Only a
// failure of the page itself is an error; a missing resource is not.
foundation::Result<FetchedPage> fetchPage(const std::string& url, double timeoutSeconds, const WebLoadLimits& limits,
                                          const sys::Cancellation& cancel) {
    auto got = sys::HttpClient::shared()->perform(freshGet(url, timeoutSeconds, limits.maxPageBytes), &cancel);
    if (!got.ok())
        return got.error();
    if (!isSuccess(got->status))
        return loadError(sys::kURLErrorBadServerResponse, "the page answered with status " + std::to_string(got->status));
    std::string type = lowered(got->header("Content-Type"));
    // Tests the beginning only, so a charset after the type is accepted.
    if (type.rfind("text/html", 0) != 0)
        return loadError(sys::kURLErrorBadServerResponse, "the page is not HTML");
    FetchedPage page;
    page.html = std::move(got->body);
    // Relative links and the same-host rule go by the address that really answered, not the one
    // requested.
    page.baseURL = got->url.empty() ? url : got->url;
    // The bounds are checked before fetchResources parses the page for the first time.
    MNT_TRY(draw::HtmlDocument::checkBounds(page.html));
    fetchResources(page, limits, timeoutSeconds, cancel);
    return page;
}

}  // namespace

// Draws a document it does not own; WebView holds it and must clear this pointer before replacing
// it.
class WebView::PageView : public View {
public:
    using View::View;
    draw::HtmlDocument* document { nullptr };
    void draw(Canvas& canvas, const Rect& rect) override {
        if (document)
            document->draw(canvas, { 0, 0 }, rect);
    }
};

WebView::~WebView() {
    // Lets a running fetch end early. Closures still queued notice the expired m_alive and return
    // without touching the view.
    if (m_cancel)
        m_cancel->cancel();
}

void WebView::setup() {
    ScrollView::setup();
    setAlwaysBounceVertical(true);
    // The height starts at 0 and gets its real value in relayout once a document is there.
    m_page = View::make<PageView>(Rect::make(0, 0, bounds().size.width, 0));
    m_page->setBackgroundColor(Color::clear());
    addSubview(m_page);
    auto tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) {
        if (g.state() == GestureState::Ended)
            tapPage(g.locationInView(m_page.get()));
    });
    m_page->addGestureRecognizer(tap);
}

// Raising the generation makes results already queued stale, so a stopped load reports neither
// success nor failure to the delegate.
void WebView::stopLoading() {
    ++m_generation;
    if (m_cancel)
        m_cancel->cancel();
    m_cancel.reset();
    m_loading = false;
}

void WebView::loadRequest(const std::string& url, double timeoutSeconds) {
    stopLoading();
    m_url = url;
    m_loading = true;
    // Read after stopLoading has raised it. If this load has number 5 and another starts with 6,
    // the first result finds 5 against 6 and is ignored.
    uint64_t generation = m_generation;
    std::weak_ptr<bool> alive = m_alive;
    auto fail = [this, alive, generation](const foundation::Error& error) {
        // The order matters: m_generation can be read only once the view is known to be alive.
        if (alive.expired() || generation != m_generation)
            return;
        m_loading = false;
        m_cancel.reset();
        foundation::logFormat("web view: %s did not load: %s", sys::redactedURL(m_url).c_str(), error.message.c_str());
        if (auto d = m_webDelegate.lock())
            d->webViewDidFailLoadWithError(*this, error);
    };
    auto checked = sys::checkURL(url);
    if (!checked.ok()) {
        auto error = checked.error();
        // Reported from a later turn of the main queue, so the delegate is not called while
        // loadRequest is still running.
        foundation::dispatch::asyncMain([fail, error] { fail(error); });
        return;
    }
    auto cancel = std::make_shared<sys::Cancellation>();
    m_cancel = cancel;
    // Tells a time-out from other failures, since the cancelled fetch alone does not say why it
    // stopped.
    auto timedOut = std::make_shared<std::atomic<bool>>(false);
    // The whole load, resources included, ends by the time-out.
    foundation::dispatch::after(timeoutSeconds, foundation::dispatch::mainQueue(), [cancel, timedOut] {
        // A load that was stopped earlier has no time-out to report. After a normal finish the
        // timer still fires, but it touches only these two shared objects.
        if (cancel->isCancelled())
            return;
        timedOut->store(true);
        cancel->cancel();
    });
    // Copied here so that the background block does not read the member while the main queue may
    // change it.
    WebLoadLimits limits = m_limits;
    foundation::dispatch::async(foundation::dispatch::globalQueue(), [this, alive, generation, url, timeoutSeconds, limits, cancel, timedOut, fail] {
        auto page = fetchPage(url, timeoutSeconds, limits, *cancel);
        foundation::dispatch::asyncMain([this, alive, generation, page = std::move(page), timedOut, fail]() mutable {
            if (alive.expired() || generation != m_generation)
                return;
            // Checked before the page's own result, because cancelling can leave either an error
            // or a page with some resources missing.
            if (timedOut->load())
                return fail(loadError(sys::kURLErrorTimedOut, "the page took too long"));
            if (!page.ok())
                return fail(page.error());
            auto document = draw::HtmlDocument::make(page->html, page->baseURL, std::move(page->resources));
            if (!document.ok())
                return fail(document.error());
            // The loading state is cleared before the delegate is told, so the delegate can start
            // a new load from its callback.
            m_loading = false;
            m_cancel.reset();
            show(std::move(*document));
            if (auto d = m_webDelegate.lock())
                d->webViewDidFinishLoad(*this);
        });
    });
}

// Works without the network: no resources are fetched, and the delegate is called before this
// returns. On failure the previous document stays on screen.
void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    stopLoading();
    m_url = baseURL;
    auto document = draw::HtmlDocument::make(html, baseURL);
    if (!document.ok()) {
        if (auto d = m_webDelegate.lock())
            d->webViewDidFailLoadWithError(*this, document.error());
        return;
    }
    show(std::move(*document));
    if (auto d = m_webDelegate.lock())
        d->webViewDidFinishLoad(*this);
}

void WebView::show(std::unique_ptr<draw::HtmlDocument> document) {
    // Cleared first, because the assignment below destroys the old document that the page view
    // still points to.
    m_page->document = nullptr;
    m_document = std::move(document);
    m_page->document = m_document.get();
    // No real width equals -1, so relayout cannot skip the new document when the view's size is
    // unchanged.
    m_laidOutWidth = -1;
    setContentOffset({ 0, 0 });
    relayout();
}

void WebView::relayout() {
    double width = bounds().size.width;
    // Without a width there is nothing to lay out yet; layoutSubviews tries again later. An
    // unchanged size returns early, so repeated layout passes stay cheap.
    if (!m_document || width <= 0 || (width == m_laidOutWidth && bounds().size.height == m_laidOutHeight))
        return;
    m_laidOutWidth = width;
    m_laidOutHeight = bounds().size.height;
    Size size = m_document->layout(width);
    double height = std::max(size.height, 1.0);
    // The page's canvas fills the view even when the page is shorter.
    m_page->setFrame(Rect::make(0, 0, width, std::max(height, bounds().size.height)));
    // The scrollable height is the page's own: for a page 200 high in a view 600 high, the page
    // view is 600 high but the content size stays 200.
    setContentSize({ width, height });
    m_page->setNeedsDisplay();
}

void WebView::layoutSubviews() {
    ScrollView::layoutSubviews();
    relayout();
}

std::string WebView::pageText() const { return m_document ? m_document->visibleText() : std::string(); }

// Returns whether the point hit a link, so a link that is refused and only logged still gives
// true.
bool WebView::tapPage(const Point& point) {
    if (!m_document)
        return false;
    // The point is in the page view's coordinates, which match the document's because it is drawn
    // at 0, 0.
    auto link = m_document->linkAt(point);
    if (!link)
        return false;
    // Only web addresses leave the app, and the card keeps its page.
    if (link->rfind("https://", 0) == 0)
        Application::shared().openURL(*link);
    else
        foundation::logFormat("web view: link %s not opened", sys::redactedURL(*link).c_str());
    return true;
}

}  // namespace ui
