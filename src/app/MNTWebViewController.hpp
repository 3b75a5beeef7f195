#pragma once
// One web page in a modal card: "CLOSE" at the top and an orange warning when the page cannot be
// loaded. The page is always fetched afresh, with a 5-second time-out. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "editor/MNTBaseViewController.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"
#include "ui/WebView.hpp"

// Forwards the web view's two callbacks to a screen that outlives it.
template <class Screen>
class MNTWebViewCallbacks final : public ui::WebViewDelegate {
public:
    explicit MNTWebViewCallbacks(Screen* screen) : m_screen(screen) {}
    void webViewDidFinishLoad(ui::WebView& webView) override { m_screen->webViewDidFinishLoad(webView); }
    void webViewDidFailLoadWithError(ui::WebView& webView, const foundation::Error& error) override {
        m_screen->webViewDidFailLoadWithError(webView, error);
    }

private:
    Screen* m_screen;
};

class MNTWebViewController : public MNTBaseViewController {
public:
    static constexpr double kLoadTimeoutSeconds = 5;

    static std::shared_ptr<MNTWebViewController> initWithTitle(const std::string& title, const std::string& url);
    MNTWebViewController(const std::string& title, const std::string& url);
    // The card screens' CLOSE button for the left of their top bar.
    static std::shared_ptr<ui::Button> makeCloseButton(const std::string& testId, std::function<void()> tapped);

    const std::string& titleString() const { return m_titleString; }
    const std::string& urlString() const { return m_urlString; }
    std::shared_ptr<ui::View> topBarView() const { return m_topBarView; }
    std::shared_ptr<ui::Button> closeButton() const { return m_closeButton; }
    std::shared_ptr<ui::WebView> webView() const { return m_webView; }
    std::shared_ptr<ui::Label> warningLabel() const { return m_warningLabel; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void updateViewConstraints() override;

    void webViewDidFinishLoad(ui::WebView& webView);
    void webViewDidFailLoadWithError(ui::WebView& webView, const foundation::Error& error);
    void closeButtonTapped() { dismissViewController(); }
    void dismissViewController() override;

private:
    std::string m_titleString;
    std::string m_urlString;
    std::shared_ptr<ui::View> m_topBarView;
    std::shared_ptr<ui::Button> m_closeButton;
    std::shared_ptr<ui::WebView> m_webView;
    std::shared_ptr<ui::Label> m_warningLabel;
    std::shared_ptr<ui::WebViewDelegate> m_webDelegate;
};
