/*
 * Shows one of two web pages, picked by a segmented control, and records the moment of acceptance
 * in the keychain. A segment change goes through pageForSegment() to reloadWebViewWithURLString(),
 * and the web view's callbacks then decide whether the page or the warning label is visible. The
 * accept button writes the time, stops the load and dismisses the screen. The clock behind that
 * time sits in one slot shared by all instances, which tests can replace.
 */
#include "app/MNTTermsAndPrivacyViewController.hpp"

#include <ctime>

#include "app/MNTSiteAddresses.hpp"
#include "app/MNTWebViewController.hpp"
#include "editor/MNTAppStyle.hpp"
#include "foundation/Log.hpp"
#include "model/MNTConstants.hpp"
#include "system/Bundle.hpp"
#include "system/Keychain.hpp"

namespace {

// A function-local static is made on first use, so the slot is valid however early
// setNowForTesting() is called. An empty function in it means the system clock.
std::function<std::string()>& nowSlot() {
    static std::function<std::string()> slot;
    return slot;
}

std::string nowISO8601() {
    if (nowSlot())
        return nowSlot()();
    std::time_t t = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&t, &utc);
    // The text always has a fixed pattern of 20 characters for a four-digit year, so 32 bytes hold
    // it with its terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The key-value store keeps its items under the app's identifier.
sys::keychain::Query acceptDateQuery() { return { sys::bundle::identifier().value_or("com.dunmore.montaro"), kTermsAndPrivacyAcceptDateKey }; }

}  // namespace

std::shared_ptr<MNTTermsAndPrivacyViewController> MNTTermsAndPrivacyViewController::init() {
    auto screen = std::make_shared<MNTTermsAndPrivacyViewController>();
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    return screen;
}

MNTTermsAndPrivacyViewController::MNTTermsAndPrivacyViewController() : MNTBaseViewController(true) {}

void MNTTermsAndPrivacyViewController::setNowForTesting(std::function<std::string()> now) { nowSlot() = std::move(now); }

// Any status but success gives none, so a caller can't tell a missing item from a failed read. The
// text is returned as stored, without parsing it as a time.
std::optional<std::string> MNTTermsAndPrivacyViewController::storedAcceptDate() {
    std::string data;
    if (sys::keychain::defaultStore()->read(acceptDateQuery(), data) != sys::keychain::kSuccess)
        return std::nullopt;
    return data;
}

void MNTTermsAndPrivacyViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto v = view();
    mntstyle::styleCard(*v, mntstyle::appColor(3));
    v->setBackgroundColor(ui::Color::clear());
    v->setTestId("terms.screen");

    m_topBarView = ui::View::make();
    m_topBarView->setBackgroundColor(mntstyle::appColor(3));
    v->addSubview(m_topBarView);
    m_segmentedControl = ui::View::make<ui::SegmentedControl>();
    m_segmentedControl->setItems({ MNTConstants::getLocalizedString("Privacy Policy"), MNTConstants::getLocalizedString("Terms of Use") });
    m_segmentedControl->setSelectedSegmentIndex(0);
    m_segmentedControl->setFont(mntstyle::appFont(14));
    m_segmentedControl->setSelectedTintColor(mntstyle::appColor(1));
    m_segmentedControl->setTextColor(mntstyle::appColor(1), mntstyle::appColor(3));
    m_segmentedControl->setBorderWidth(1);
    m_segmentedControl->setBorderColor(mntstyle::appColor(1));
    m_segmentedControl->setCornerRadius(4);
    m_segmentedControl->setTestId("terms.segments");
    m_segmentedControl->addTarget(ui::ControlEventValueChanged, [this](ui::Control&) { segmentedControlChangedValue(); });
    m_topBarView->addSubview(m_segmentedControl);

    m_acceptButton = ui::View::make<ui::Button>();
    m_acceptButton->setBackgroundColor(mntstyle::appColor(1));
    m_acceptButton->setTitle(MNTConstants::getLocalizedString("ACCEPT & CONTINUE"));
    m_acceptButton->titleLabel()->setFont(mntstyle::appFont(20));
    m_acceptButton->setTitleColor(mntstyle::appColor(3));
    m_acceptButton->setTestId("terms.accept");
    m_acceptButton->addTarget(ui::ControlEventTouchUpInside, [this](ui::Control&) { tappedAcceptButton(); });
    v->addSubview(m_acceptButton);

    m_webView = ui::View::make<ui::WebView>();
    m_webView->setBackgroundColor(ui::Color::black());
    // The web view stays hidden until a page has finished loading, so an empty page is not shown
    // during the first load.
    m_webView->setHidden(true);
    m_webView->setTestId("terms.page");
    // The member keeps the callbacks object alive as long as the screen. That object holds a plain
    // pointer to the screen.
    m_webDelegate = std::make_shared<MNTWebViewCallbacks<MNTTermsAndPrivacyViewController>>(this);
    m_webView->setDelegate(m_webDelegate);
    v->addSubview(m_webView);

    m_warningLabel = ui::View::make<ui::Label>();
    m_warningLabel->setText(MNTConstants::getLocalizedString("Couldn't be loaded, check your internet connection"));
    m_warningLabel->setTextColor(mntstyle::appColor(1));
    m_warningLabel->setFont(mntstyle::appFont(16));
    m_warningLabel->setTextAlignment(ui::TextAlignment::Center);
    m_warningLabel->setNumberOfLines(0);
    m_warningLabel->setHidden(true);
    // The label is added last and its frame spans the full height, so it lies over the segments
    // and the accept button. It must not take touches, or a failed load would block both.
    m_warningLabel->setUserInteractionEnabled(false);
    m_warningLabel->setTestId("terms.warning");
    v->addSubview(m_warningLabel);

    // The first load comes last because it touches the warning label as well as the web view, and
    // both must exist by then.
    reloadWebViewWithURLString(pageForSegment(0));
}

void MNTTermsAndPrivacyViewController::updateViewConstraints() {
    MNTBaseViewController::updateViewConstraints();
    m_didSetupConstraints = true;
}

void MNTTermsAndPrivacyViewController::viewDidLayoutSubviews() {
    MNTBaseViewController::viewDidLayoutSubviews();
    // A layout pass before viewDidLoad() has built the views has nothing to place.
    if (!m_topBarView)
        return;
    auto b = view()->bounds();
    double w = b.size.width, h = b.size.height;
    m_topBarView->setFrame(ui::Rect::make(0, 0, w, 50));
    m_segmentedControl->setFrame(ui::Rect::make(10, 10, std::max(0.0, w - 20), 30));
    // The bar and the button take 50 points each and the page gets the rest: with a height of 568
    // the button starts at 518 and the page is 468 high. With a height of 80 the button stays at
    // 50, below the bar, and the page's height is 0, not negative.
    m_acceptButton->setFrame(ui::Rect::make(0, std::max(50.0, h - 50), w, 50));
    m_webView->setFrame(ui::Rect::make(0, 50, w, std::max(0.0, h - 100)));
    m_warningLabel->setFrame(ui::Rect::make(20, 0, std::max(0.0, w - 40), h));
}

// Segment 1 is the terms of use; any other value, also one for "no selection", gives the privacy
// policy.
std::string MNTTermsAndPrivacyViewController::pageForSegment(int segment) const {
    return segment == 1 ? mntsite::termsOfUseURL() : mntsite::privacyPolicyURL();
}

// Only the warning is reset here. The web view keeps its visibility until the new load finishes or
// fails, so a retry after a failure shows neither until then.
void MNTTermsAndPrivacyViewController::reloadWebViewWithURLString(const std::string& url) {
    m_warningLabel->setHidden(true);
    m_webView->loadRequest(url, kLoadTimeoutSeconds);
}

void MNTTermsAndPrivacyViewController::segmentedControlChangedValue() {
    reloadWebViewWithURLString(pageForSegment(m_segmentedControl->selectedSegmentIndex()));
}

void MNTTermsAndPrivacyViewController::webViewDidFinishLoad(ui::WebView&) {
    m_webView->setHidden(false);
    m_warningLabel->setHidden(true);
}

void MNTTermsAndPrivacyViewController::webViewDidFailLoadWithError(ui::WebView&, const foundation::Error&) {
    m_webView->setHidden(true);
    m_warningLabel->setHidden(false);
}

void MNTTermsAndPrivacyViewController::tappedAcceptButton() {
    auto store = sys::keychain::defaultStore();
    std::string date = nowISO8601();
    auto status = store->add(acceptDateQuery(), date, sys::keychain::Accessibility::AfterFirstUnlock);
    // An add does not replace an item that exists, so accepting again falls back to an update and
    // the newest time wins.
    if (status == sys::keychain::kDuplicateItem)
        status = store->update(acceptDateQuery(), date);
    // A failed write is only logged and the screen still closes, so the user is not held here by a
    // keychain error.
    if (status != sys::keychain::kSuccess)
        foundation::logFormat("terms: the accept date was not stored (%d)", int(status));
    m_webView->stopLoading();
    dismissViewControllerAnimated(true);
}
