/*
 * Shows one web page in a card and lets either the page or a warning be seen, by setting their
 * alphas in opposite ways. viewDidLoad builds the views and then starts the request; the delegate
 * object brings the outcome back to the finish or fail method. Both alphas start at 0, so neither
 * shows until there is a result. Tapping the close button ends in dismissViewController, which
 * also stops the load.
 */
#include "app/MNTWebViewController.hpp"

#include "editor/MNTAppStyle.hpp"
#include "model/MNTConstants.hpp"

// The Custom style is set here and not in the constructor, so a screen built with the constructor
// alone does not get it from this class.
std::shared_ptr<MNTWebViewController> MNTWebViewController::initWithTitle(const std::string& title, const std::string& url) {
    auto screen = std::make_shared<MNTWebViewController>(title, url);
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    return screen;
}

// The handler is moved into the button's target, so whatever it captures must stay valid as long
// as the button can be tapped. It must not be empty: calling an empty std::function throws.
std::shared_ptr<ui::Button> MNTWebViewController::makeCloseButton(const std::string& testId, std::function<void()> tapped) {
    auto button = ui::View::make<ui::Button>();
    button->setTitle(MNTConstants::getLocalizedString("CLOSE"));
    button->titleLabel()->setFont(mntstyle::appFont(16));
    button->setTitleColor(mntstyle::appColor(1));
    button->setContentHorizontalAlignment(ui::Button::ContentHorizontalAlignment::Left);
    button->setContentEdgeInsets({ 0, 10, 0, 0 });
    button->setTestId(testId);
    button->addTarget(ui::ControlEventTouchUpInside, [tapped = std::move(tapped)](ui::Control&) { tapped(); });
    return button;
}

MNTWebViewController::MNTWebViewController(const std::string& title, const std::string& url)
    : MNTBaseViewController(true), m_titleString(title), m_urlString(url) {}

void MNTWebViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto v = view();
    mntstyle::styleCard(*v, mntstyle::appColor(2));
    v->setBackgroundColor(ui::Color::clear());
    v->setTestId("web.screen");

    m_topBarView = ui::View::make();
    m_topBarView->setBackgroundColor(mntstyle::appColor(3));
    v->addSubview(m_topBarView);
    // A plain this is captured because the screen owns the button; a shared pointer would make the
    // two keep each other alive.
    m_closeButton = makeCloseButton("web.close", [this] { closeButtonTapped(); });
    m_topBarView->addSubview(m_closeButton);

    m_webView = ui::View::make<ui::WebView>();
    m_webView->setBackgroundColor(ui::Color::clear());
    m_webView->setAlpha(0);
    m_webView->setTestId("web.page");
    m_webDelegate = std::make_shared<MNTWebViewCallbacks<MNTWebViewController>>(this);
    m_webView->setDelegate(m_webDelegate);
    v->addSubview(m_webView);

    m_warningLabel = ui::View::make<ui::Label>();
    m_warningLabel->setText(MNTConstants::getLocalizedString("COULDN'T BE LOADED, CHECK YOUR INTERNET CONNECTION"));
    m_warningLabel->setTextColor(mntstyle::appColor(5));
    m_warningLabel->setFont(mntstyle::appFont(20));
    m_warningLabel->setTextAlignment(ui::TextAlignment::Center);
    m_warningLabel->setNumberOfLines(0);
    m_warningLabel->setAlpha(0);
    m_warningLabel->setUserInteractionEnabled(false);
    m_warningLabel->setTestId("web.warning");
    v->addSubview(m_warningLabel);

    // The request comes last: both callbacks use the web view and the label, so these and the
    // delegate must be in place first.
    m_webView->loadRequest(m_urlString, kLoadTimeoutSeconds);
}

void MNTWebViewController::updateViewConstraints() {
    MNTBaseViewController::updateViewConstraints();
    m_didSetupConstraints = true;
}

void MNTWebViewController::viewDidLayoutSubviews() {
    MNTBaseViewController::viewDidLayoutSubviews();
    if (!m_topBarView)
        return;
    auto b = view()->bounds();
    double w = b.size.width, h = b.size.height;
    m_topBarView->setFrame(ui::Rect::make(0, 0, w, 50));
    m_closeButton->setFrame(ui::Rect::make(0, 0, 100, 50));
    // In a card of 320 by 480 the page gets 430 below the bar; a card lower than 50 gives 0, not a
    // negative height.
    m_webView->setFrame(ui::Rect::make(0, 50, w, std::max(0.0, h - 50)));
    m_warningLabel->setFrame(ui::Rect::make(20, 0, std::max(0.0, w - 40), h));
}

void MNTWebViewController::webViewDidFinishLoad(ui::WebView&) {
    m_webView->setAlpha(1);
    m_warningLabel->setAlpha(0);
}

void MNTWebViewController::webViewDidFailLoadWithError(ui::WebView&, const foundation::Error&) {
    m_webView->setAlpha(0);
    m_warningLabel->setAlpha(1);
}

// The web view is null when the view was never loaded, hence the test before stopping it.
void MNTWebViewController::dismissViewController() {
    MNTBaseViewController::dismissViewController();
    if (m_webView)
        m_webView->stopLoading();
    dismissViewControllerAnimated(true);
}
