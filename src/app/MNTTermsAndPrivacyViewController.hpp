#pragma once
// The privacy policy and the terms of use, one at a time under a segmented control, with
// "ACCEPT & CONTINUE" as the only way out. Accepting stores the time under
// "TermsAndPrivacyAcceptDate" in the default keychain store (not a secret) as ISO-8601 UTC text.
// A new load replaces the one still running, whose page is dropped: only the selected
// segment's page is ever shown.
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/MNTBaseViewController.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"
#include "ui/SegmentedControl.hpp"
#include "ui/WebView.hpp"

inline constexpr const char* kTermsAndPrivacyAcceptDateKey = "TermsAndPrivacyAcceptDate";

class MNTTermsAndPrivacyViewController : public MNTBaseViewController {
public:
    static constexpr double kLoadTimeoutSeconds = 5;

    static std::shared_ptr<MNTTermsAndPrivacyViewController> init();
    MNTTermsAndPrivacyViewController();

    // The accepted time as stored; none when never accepted or unreadable.
    static std::optional<std::string> storedAcceptDate();
    // The clock used for the accepted time (tests fix it); nullptr restores the system's.
    static void setNowForTesting(std::function<std::string()> now);

    const std::string& titleString() const { return m_titleString; }
    std::shared_ptr<ui::View> topBarView() const { return m_topBarView; }
    std::shared_ptr<ui::SegmentedControl> segmentedControl() const { return m_segmentedControl; }
    std::shared_ptr<ui::WebView> webView() const { return m_webView; }
    std::shared_ptr<ui::Button> acceptButton() const { return m_acceptButton; }
    std::shared_ptr<ui::Label> warningLabel() const { return m_warningLabel; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void updateViewConstraints() override;

    void reloadWebViewWithURLString(const std::string& url);
    void segmentedControlChangedValue();
    void webViewDidFinishLoad(ui::WebView& webView);
    void webViewDidFailLoadWithError(ui::WebView& webView, const foundation::Error& error);
    void tappedAcceptButton();

private:
    std::string pageForSegment(int segment) const;

    std::string m_titleString;
    std::shared_ptr<ui::View> m_topBarView;
    std::shared_ptr<ui::SegmentedControl> m_segmentedControl;
    std::shared_ptr<ui::WebView> m_webView;
    std::shared_ptr<ui::Button> m_acceptButton;
    std::shared_ptr<ui::Label> m_warningLabel;
    std::shared_ptr<ui::WebViewDelegate> m_webDelegate;
};
