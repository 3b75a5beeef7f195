#pragma once
// The about-and-support screen: the app's logo and name, link rows (FAQ, review, tell a friend,
// terms, privacy, contact), the maker's social pages, the companion-app banner, the maker's
// logo, the version and the push-id line. Rows hand the user to the web page screen, the
// desktop's browser or its mail client; the screen keeps no data. Main thread only.
#include <memory>
#include <string>

#include "editor/MNTBaseViewController.hpp"
#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "ui/Control.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"
#include "ui/ScrollView.hpp"

class MNTInfoViewController : public MNTBaseViewController {
public:
    static std::shared_ptr<MNTInfoViewController> init();
    MNTInfoViewController();

    std::shared_ptr<MNTCustomTransitioningDelegate> customTransitionDelegate() const { return m_customTransitionDelegate; }
    std::shared_ptr<ui::View> topBarView() const { return m_topBarView; }
    std::shared_ptr<ui::Button> closeButton() const { return m_closeButton; }
    std::shared_ptr<ui::ScrollView> contentScrollView() const { return m_contentScrollView; }
    std::shared_ptr<ui::View> contentView() const { return m_contentView; }
    std::shared_ptr<ui::Label> versionLabel() const { return m_versionLabel; }
    std::shared_ptr<ui::Label> playerIDLabel() const { return m_playerIDLabel; }

    // The support mail's recipient: the executable's name joined to the address in angle
    // brackets, no space between.
    static std::string supportRecipient();
    // "v<short version> build <build>".
    static std::string versionText();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void updateViewConstraints() override;

    void closeButtonTapped() { dismissViewController(); }
    void dismissViewController() override;
    void tappedFaqButton();
    void rateReviewButtonTapped();
    void tellAFriendButtonTapped();
    void termsOfUseButtonTapped();
    void privacyPolicyButtonTapped();
    void contactUsButtonTapped();
    void followOnInstagramButtonTapped();
    void followOnTwitterButtonTapped();
    void followOnFacebookButtonTapped();
    void letterloButtonTapped();
    void norvaleLogoTapped();
    void tintwellButtonTapped();

private:
    void createAndPlaceSubViews();
    std::shared_ptr<ui::Button> rowButton(const std::string& title, const std::string& testId, void (MNTInfoViewController::*action)());
    std::shared_ptr<ui::Label> greyLabel(const std::string& text, double size);

    std::shared_ptr<MNTCustomTransitioningDelegate> m_customTransitionDelegate;
    std::shared_ptr<ui::View> m_topBarView;
    std::shared_ptr<ui::Button> m_closeButton;
    std::shared_ptr<ui::ScrollView> m_contentScrollView;
    std::shared_ptr<ui::View> m_contentView;
    std::shared_ptr<ui::ImageView> m_logoImageView;
    std::shared_ptr<ui::Label> m_montaroLabel;
    std::shared_ptr<ui::Button> m_faqButton, m_rateReviewButton, m_tellAFriendButton, m_termsOfUseButton, m_privacyPolicyButton,
        m_contactUsButton;
    std::shared_ptr<ui::Label> m_followUsLabel;
    std::shared_ptr<ui::View> m_followUsLogoContainer;
    std::shared_ptr<ui::Button> m_followButtons[3];
    std::shared_ptr<ui::View> m_otherAppsView;
    std::shared_ptr<ui::Label> m_otherAppsLabel;
    std::shared_ptr<ui::Button> m_letterloButton;
    std::shared_ptr<ui::View> m_bottomSeperatorView;
    std::shared_ptr<ui::Button> m_norvaleLogo;
    std::shared_ptr<ui::Label> m_versionLabel;
    std::shared_ptr<ui::Label> m_playerIDLabel;
};
