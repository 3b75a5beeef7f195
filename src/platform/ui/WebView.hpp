#pragma once
// A web page in a scroll view. The page is fetched with the app's HTTP client (always from the
// network, bounded in time and size), laid out and drawn by the HTML layer; its style sheets and
// pictures come from the page's own host only, and one that fails is left out. Scripts never
// run. A tap on a link hands its https address to the desktop's browser; the view keeps its page.
// Main thread only.
#include <memory>
#include <string>

#include "draw/HtmlDocument.hpp"
#include "foundation/Error.hpp"
#include "system/HttpClient.hpp"
#include "ui/ScrollView.hpp"

namespace ui {

class WebView;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidFinishLoad(WebView& webView) {}
    virtual void webViewDidFailLoadWithError(WebView& webView, const foundation::Error& error) {}
};

struct WebLoadLimits {
    uint64_t maxPageBytes { 2u << 20 };
    int maxStyleSheets { 8 };
    uint64_t maxStyleSheetBytes { 512u << 10 };
    int maxImages { 16 };
    uint64_t maxImageBytes { 2u << 20 };
};

class WebView : public ScrollView {
public:
    using ScrollView::ScrollView;
    ~WebView() override;

    void setDelegate(const std::shared_ptr<WebViewDelegate>& delegate) { m_webDelegate = delegate; }
    // Loads the address afresh (no cache), failing when the whole load takes longer than the
    // time-out. A newer load replaces one still running, whose result is dropped.
    void loadRequest(const std::string& url, double timeoutSeconds);
    // Lays out and shows a page already in hand (no fetch; finished is reported at once).
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void stopLoading();
    bool isLoading() const { return m_loading; }
    const std::string& url() const { return m_url; }
    void setLoadLimits(const WebLoadLimits& limits) { m_limits = limits; }

    // The shown page's displayed text (tests and accessibility); "" without a page.
    std::string pageText() const;
    bool hasPage() const { return m_document != nullptr; }
    // Taps a point of the page (in page coordinates); true when it hit a link.
    bool tapPage(const Point& point);

    void layoutSubviews() override;

    // The content view draws the page; the scroll view moves it.
    class PageView;

protected:
    void setup() override;

private:
    void show(std::unique_ptr<draw::HtmlDocument> document);
    void relayout();

    std::weak_ptr<WebViewDelegate> m_webDelegate;
    std::shared_ptr<PageView> m_page;
    std::unique_ptr<draw::HtmlDocument> m_document;
    std::shared_ptr<sys::Cancellation> m_cancel;
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
    WebLoadLimits m_limits;
    std::string m_url;
    uint64_t m_generation { 0 };
    double m_laidOutWidth { -1 };
    double m_laidOutHeight { -1 };
    bool m_loading { false };
};

}  // namespace ui
