/*
 * Builds a scrolling column of buttons and labels under a fixed 50-point bar, once, when the view
 * loads. No positions are set while building: viewDidLayoutSubviews computes each frame by hand,
 * so a subview added in createAndPlaceSubViews needs a frame there as well. Taps arrive in small
 * member methods that work in one of three ways. Some open an address at once, some ask
 * sys::Handoff whether an app can take the address and fall back if not, and the two mail rows
 * check for a mail client before composing. Only the FAQ row presents a page of this program.
 */
#include "app/MNTInfoViewController.hpp"

#include "app/MNTAnalyticsManager.hpp"
#include "app/MNTSiteAddresses.hpp"
#include "app/MNTWebViewController.hpp"
#include "editor/MNTAppStyle.hpp"
#include "model/MNTConstants.hpp"
#include "model/NRVUtilities.hpp"
#include "system/Bundle.hpp"
#include "system/Handoff.hpp"
#include "ui/AlertController.hpp"
#include "ui/Icons.hpp"
#include "ui/ProgressOverlay.hpp"

namespace {

// The shared lookup for titles, labels and alerts. The FAQ title and the tell-a-friend mail go
// through getLocalizedString1 instead, so a new string has to pick the lookup that fits it.
std::string text(const std::string& key) { return MNTConstants::getLocalizedString(key); }

// A lookup key rather than finished text, so each use passes it through text(). Both mail rows
// show it in two cases: no mail client is available, or composing the mail returns false.
constexpr const char* kNoMailText = "Please setup an email account in Settings";

// When the bundle has no such entry the fixed name stands in, so the support recipient and the
// mail subject still carry a name.
std::string executableName() { return sys::bundle::infoString("CFBundleExecutable").value_or("montaro"); }

}  // namespace

// Sets the presentation style only. The transition delegate is created by the constructor but not
// attached here; a presenter that wants it for this screen can get it from
// customTransitionDelegate().
std::shared_ptr<MNTInfoViewController> MNTInfoViewController::init() {
    auto screen = std::make_shared<MNTInfoViewController>();
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    return screen;
}

// The transition delegate is made once and held as long as the screen, and each opening of the FAQ
// page is given this same object.
MNTInfoViewController::MNTInfoViewController()
    : MNTBaseViewController(true), m_customTransitionDelegate(std::make_shared<MNTCustomTransitioningDelegate>()) {}

std::string MNTInfoViewController::supportRecipient() { return executableName() + "<" + mntsite::supportEmail() + ">"; }

// A missing value becomes an empty string and the fixed words stay: version 1.2 with build 34
// gives "v1.2 build 34", and with neither known the result is "v build ".
std::string MNTInfoViewController::versionText() {
    return "v" + sys::bundle::shortVersion().value_or("") + " build " + sys::bundle::buildVersion().value_or("");
}

void MNTInfoViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto v = view();
    mntstyle::styleCard(*v, mntstyle::appColor(2));
    v->setTestId("info.screen");
    createAndPlaceSubViews();
}

// Makes one link row and adds it to m_contentView, which must exist before the first call. The
// button gets no frame here: the caller stores it in a member, and the row list in
// viewDidLayoutSubviews places it. The title is compared with "FAQ" exactly, so only that spelling
// takes the other lookup.
std::shared_ptr<ui::Button> MNTInfoViewController::rowButton(const std::string& title, const std::string& testId,
                                                             void (MNTInfoViewController::*action)()) {
    auto button = ui::View::make<ui::Button>();
    // The FAQ row's label is the abbreviation as written, not a word to capitalise.
    button->setTitle(title == "FAQ" ? MNTConstants::getLocalizedString1(title) : text(title));
    button->titleLabel()->setFont(mntstyle::appFont(20));
    button->setTitleColor(mntstyle::appColor(1));
    button->setTestId(testId);
    // The handler holds a plain this. A shared_ptr captured here would make the screen own itself
    // through its own button, and it would never be released.
    button->addTarget(ui::ControlEventTouchUpInside, [this, action](ui::Control&) { (this->*action)(); });
    m_contentView->addSubview(button);
    return button;
}

// Like rowButton, adds to m_contentView and leaves the frame to the layout pass. The colour is
// only a starting value; the push-id line changes it afterwards.
std::shared_ptr<ui::Label> MNTInfoViewController::greyLabel(const std::string& value, double size) {
    auto label = ui::View::make<ui::Label>();
    label->setText(value);
    label->setFont(mntstyle::appFont(size));
    label->setTextColor(mntstyle::appColor(0));
    label->setTextAlignment(ui::TextAlignment::Center);
    m_contentView->addSubview(label);
    return label;
}

// Runs once, from viewDidLoad. The order matters in two places: containers are made before the
// helpers that fill them, and siblings added later are drawn above earlier ones.
void MNTInfoViewController::createAndPlaceSubViews() {
    auto v = view();
    m_topBarView = ui::View::make();
    m_topBarView->setBackgroundColor(ui::withAlpha(ui::Color::black(), 0.85));
    m_closeButton = MNTWebViewController::makeCloseButton("info.close", [this] { closeButtonTapped(); });
    m_topBarView->addSubview(m_closeButton);

    m_contentScrollView = ui::View::make<ui::ScrollView>();
    m_contentScrollView->setBackgroundColor(ui::withAlpha(ui::Color::black(), 0.6));
    m_contentScrollView->setShowsVerticalScrollIndicator(false);
    m_contentScrollView->setShowsHorizontalScrollIndicator(false);
    m_contentScrollView->setTestId("info.scroll");
    // The scroll view goes in before the bar, so the bar and its close button stay on top wherever
    // the two meet.
    v->addSubview(m_contentScrollView);
    v->addSubview(m_topBarView);
    // One plain view holds the whole column. rowButton and greyLabel add to it, so it has to be
    // made before any row.
    m_contentView = ui::View::make();
    m_contentScrollView->addSubview(m_contentView);

    m_logoImageView = ui::View::make<ui::ImageView>();
    m_logoImageView->setImage(ui::imageNamed("MontaroLogo"));
    m_logoImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_contentView->addSubview(m_logoImageView);
    m_montaroLabel = ui::View::make<ui::Label>();
    m_montaroLabel->setText(text("MONTARO"));
    m_montaroLabel->setFont(mntstyle::appFont(34));
    m_montaroLabel->setTextColor(mntstyle::appColor(1));
    m_montaroLabel->setTextAlignment(ui::TextAlignment::Center);
    m_contentView->addSubview(m_montaroLabel);

    m_faqButton = rowButton("FAQ", "info.faq", &MNTInfoViewController::tappedFaqButton);
    m_rateReviewButton = rowButton("WRITE A REVIEW ON THE APP STORE", "info.review", &MNTInfoViewController::rateReviewButtonTapped);
    // The longest row title shrinks to fit a narrow window, down to half size: 20 points may
    // become 10. The other rows keep their full size.
    m_rateReviewButton->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    m_rateReviewButton->titleLabel()->setMinimumScaleFactor(0.5);
    m_tellAFriendButton = rowButton("TELL A FRIEND", "info.tellAFriend", &MNTInfoViewController::tellAFriendButtonTapped);
    m_termsOfUseButton = rowButton("TERMS OF USE", "info.terms", &MNTInfoViewController::termsOfUseButtonTapped);
    m_privacyPolicyButton = rowButton("PRIVACY POLICY", "info.privacy", &MNTInfoViewController::privacyPolicyButtonTapped);
    m_contactUsButton = rowButton("CONTACT US", "info.contact", &MNTInfoViewController::contactUsButtonTapped);

    m_followUsLabel = greyLabel(text("FOLLOW US ON"), 20);
    m_followUsLogoContainer = ui::View::make();
    m_contentView->addSubview(m_followUsLogoContainer);
    // Three parallel arrays: index i picks the picture, the test id and the action of one button,
    // and later its x offset in viewDidLayoutSubviews. Reorder or extend them together, along with
    // m_followButtons.
    const char* icons[] = { "FollowUsOnInstagramLogo", "FollowUsOnTwitterLogo", "FollowUsOnFacebookLogo" };
    const char* ids[] = { "info.instagram", "info.twitter", "info.facebook" };
    void (MNTInfoViewController::*actions[])() = { &MNTInfoViewController::followOnInstagramButtonTapped,
                                                   &MNTInfoViewController::followOnTwitterButtonTapped,
                                                   &MNTInfoViewController::followOnFacebookButtonTapped };
    for (int i = 0; i < 3; ++i) {
        auto button = ui::View::make<ui::Button>();
        button->setImage(mntstyle::tintedIcon(icons[i], ui::Color::white()));
        button->setImageFillsContent(true);
        button->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
        button->setTestId(ids[i]);
        // Copied out of the array so that the handler holds the member pointer itself. The array
        // is local and is gone by the time a button is tapped.
        auto action = actions[i];
        button->addTarget(ui::ControlEventTouchUpInside, [this, action](ui::Control&) { (this->*action)(); });
        m_followUsLogoContainer->addSubview(button);
        m_followButtons[i] = button;
    }

    // A container of its own, so the frames of the label and the banner in it are relative to this
    // view and not to the column.
    m_otherAppsView = ui::View::make();
    m_contentView->addSubview(m_otherAppsView);
    m_otherAppsLabel = ui::View::make<ui::Label>();
    m_otherAppsLabel->setText(text("CHECK OUT OUR OTHER APPS"));
    m_otherAppsLabel->setFont(mntstyle::appFont(20));
    m_otherAppsLabel->setTextColor(mntstyle::appColor(0));
    m_otherAppsLabel->setTextAlignment(ui::TextAlignment::Center);
    m_otherAppsLabel->setAdjustsFontSizeToFitWidth(true);
    m_otherAppsLabel->setMinimumScaleFactor(0.6);
    m_otherAppsView->addSubview(m_otherAppsLabel);
    // The banner is drawn here: the companion app's mark and name on a dark plate.
    m_letterloButton = ui::View::make<ui::Button>();
    m_letterloButton->setImage(mntstyle::tintedIcon("LetterloBanner", mntstyle::appColor(2)));
    m_letterloButton->setTitle("  Letterlo");
    m_letterloButton->titleLabel()->setFont(mntstyle::appFont(24));
    m_letterloButton->setTitleColor(mntstyle::appColor(1));
    m_letterloButton->setBackgroundColor(ui::rgba(0.13, 0.15, 0.2));
    m_letterloButton->setCornerRadius(10);
    m_letterloButton->setBorderWidth(1);
    m_letterloButton->setBorderColor(ui::withAlpha(mntstyle::appColor(1), 0.1));
    // Clipping keeps what the button draws inside its rounded corners.
    m_letterloButton->setClipsToBounds(true);
    m_letterloButton->setTestId("info.letterlo");
    m_letterloButton->addTarget(ui::ControlEventTouchUpInside, [this](ui::Control&) { letterloButtonTapped(); });
    m_otherAppsView->addSubview(m_letterloButton);

    m_bottomSeperatorView = ui::View::make();
    m_bottomSeperatorView->setBackgroundColor(ui::withAlpha(mntstyle::appColor(1), 0.2));
    m_contentView->addSubview(m_bottomSeperatorView);
    m_norvaleLogo = ui::View::make<ui::Button>();
    m_norvaleLogo->setImage(mntstyle::tintedIcon("NorvaleLogo", ui::Color::white()));
    m_norvaleLogo->setImageFillsContent(true);
    m_norvaleLogo->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_norvaleLogo->setTestId("info.maker");
    m_norvaleLogo->addTarget(ui::ControlEventTouchUpInside, [this](ui::Control&) { norvaleLogoTapped(); });
    m_contentView->addSubview(m_norvaleLogo);

    m_versionLabel = greyLabel(versionText(), 13);
    m_versionLabel->setNumberOfLines(1);
    m_versionLabel->setTestId("info.version");
    // No push service on a desktop: the line stays empty and keeps its height.
    m_playerIDLabel = greyLabel("", 13);
    m_playerIDLabel->setTextColor(ui::withAlpha(mntstyle::appColor(0), 0.5));
    m_playerIDLabel->setTestId("info.pushId");
}

// There are no constraints to install, since the frames are computed in viewDidLayoutSubviews;
// only the flag is set.
void MNTInfoViewController::updateViewConstraints() {
    MNTBaseViewController::updateViewConstraints();
    m_didSetupConstraints = true;
}

// Places everything from the current bounds with a running y, so it can be repeated for each new
// window size. A new row means a frame here and a matching step of y, or whatever follows it
// overlaps.
void MNTInfoViewController::viewDidLayoutSubviews() {
    MNTBaseViewController::viewDidLayoutSubviews();
    // The bar is the first view createAndPlaceSubViews makes. Without it the subviews don't exist
    // yet, and the lines below would use null pointers.
    if (!m_topBarView)
        return;
    auto b = view()->bounds();
    double w = b.size.width, h = b.size.height;
    m_topBarView->setFrame(ui::Rect::make(0, 0, w, 50));
    m_closeButton->setFrame(ui::Rect::make(0, 0, 100, 50));
    // The column starts below the bar. The clamp gives a view lower than 50 points an empty scroll
    // area instead of a negative height.
    m_contentScrollView->setFrame(ui::Rect::make(0, 50, w, std::max(0.0, h - 50)));

    // From here y is in the content view's coordinates. The logo fills 10 to 85, the name starts
    // at 100, the six rows run from 170 to 470, and the social icons sit at 530.
    double y = 10;
    m_logoImageView->setFrame(ui::Rect::make((w - 75) / 2, y, 75, 75));
    y += 75 + 15;
    m_montaroLabel->setFrame(ui::Rect::make(0, y, w, 50));
    y += 50 + 20;
    // Holds the addresses of the members, not copies of the pointers, so the review row can be
    // recognised by address. That row alone is inset by 10 on both sides, as its title is the one
    // that shrinks to fit.
    for (auto* row : { &m_faqButton, &m_rateReviewButton, &m_tellAFriendButton, &m_termsOfUseButton, &m_privacyPolicyButton, &m_contactUsButton }) {
        bool inset = row == &m_rateReviewButton;
        (*row)->setFrame(ui::Rect::make(inset ? 10 : 0, y, inset ? w - 20 : w, 50));
        y += 50;
    }
    m_followUsLabel->setFrame(ui::Rect::make(0, y, w, 50));
    y += 50 + 10;
    m_followUsLogoContainer->setFrame(ui::Rect::make((w - 230) / 2, y, 230, 44));
    // Offsets inside the 230-wide container: the last icon starts at 186 and is 44 wide, so it
    // ends exactly at 230. In a view 400 wide the container itself starts at 85.
    const double xs[] = { 0, 96, 186 };
    for (int i = 0; i < 3; ++i)
        m_followButtons[i]->setFrame(ui::Rect::make(xs[i], 0, 44, 44));
    y += 44 + 40;
    m_otherAppsView->setFrame(ui::Rect::make(0, y, w, 110));
    m_otherAppsLabel->setFrame(ui::Rect::make(10, 0, w - 20, 20));
    m_letterloButton->setFrame(ui::Rect::make((w - 200) / 2, 45, 200, 60));
    y += 110 + 20;
    m_bottomSeperatorView->setFrame(ui::Rect::make(50, y, std::max(0.0, w - 100), 2));
    y += 2 + 30;
    m_norvaleLogo->setFrame(ui::Rect::make(0, y, w, 30));
    y += 30;
    m_versionLabel->setFrame(ui::Rect::make(0, y, w, 50));
    y += 50;
    m_playerIDLabel->setFrame(ui::Rect::make(10, y, std::max(0.0, w - 20), 35));
    y += 35;
    // By now y is the full height of the column, 891 with the steps above, whatever the window's
    // size.
    m_contentView->setFrame(ui::Rect::make(0, 0, w, y));
    // Must match the content view's height, or the last lines can't be scrolled to. A view 600
    // high shows 550 of the 891 points and scrolls through the other 341.
    m_contentScrollView->setContentSize({ w, y });
    m_contentScrollView->setContentInset({ 0, 0, 0, 0 });
}

// The close button ends here through closeButtonTapped. The base class handles the call first,
// then the animated dismissal starts.
void MNTInfoViewController::dismissViewController() {
    MNTBaseViewController::dismissViewController();
    dismissViewControllerAnimated(true);
}

// A new page is made for each tap, so nothing is kept from an earlier visit.
void MNTInfoViewController::tappedFaqButton() {
    auto page = MNTWebViewController::initWithTitle(text("FAQ"), mntsite::faqURL());
    page->setTransitioningDelegate(m_customTransitionDelegate);
    presentViewController(page, true);
}

void MNTInfoViewController::rateReviewButtonTapped() { mntsite::openAddress(mntsite::reviewURL()); }

// Opens a mail with no recipient, leaving the user to fill it in. Without a mail client it shows
// the error and stops, before anything is logged.
void MNTInfoViewController::tellAFriendButtonTapped() {
    auto& handoff = sys::Handoff::shared();
    if (!handoff.canSendMail()) {
        ui::ProgressOverlay::showError(text(kNoMailText));
        return;
    }
    // Logged before the mail is composed, so the event counts taps made with a mail client
    // available, not mails opened or sent.
    MNTAnalyticsManager::sharedManager().logEvent("Tell a Friend Button Tapped", { { "Tell a Friend Button Tapped", "Tell a Friend Button Tapped" } });
    std::string body = MNTConstants::getLocalizedString1("I make my videos with Montaro, a video editor for the desktop. Have a look:") +
                       "\n\n" + mntsite::siteURL("/montaro/");
    // A client was reported above, yet opening the mail can still fail; the user then sees the
    // same message.
    if (!handoff.composeMailTo({}, MNTConstants::getLocalizedString1("Try Montaro"), body))
        ui::ProgressOverlay::showError(text(kNoMailText));
}

void MNTInfoViewController::termsOfUseButtonTapped() { mntsite::openAddress(mntsite::termsOfUseURL()); }
void MNTInfoViewController::privacyPolicyButtonTapped() { mntsite::openAddress(mntsite::privacyPolicyURL()); }

// Same two mail checks as the tell-a-friend row, but addressed to support. The blank lines in the
// body leave room to write above the device details, which are appended last.
void MNTInfoViewController::contactUsButtonTapped() {
    auto& handoff = sys::Handoff::shared();
    if (!handoff.canSendMail()) {
        ui::ProgressOverlay::showError(text(kNoMailText));
        return;
    }
    std::string appName = executableName();
    std::string body = "Have a feedback about the app or any bugs to report? Tell us a little about it below:\n\n\n" + nrv_detailedDeviceInfo();
    // Holds "About ", up to 249 bytes of the name and the closing zero. snprintf cuts a longer
    // name short instead of writing past the end.
    char subject[256];
    std::snprintf(subject, sizeof subject, "About %s", appName.c_str());
    if (!handoff.composeMailTo({ supportRecipient() }, subject, body))
        ui::ProgressOverlay::showError(text(kNoMailText));
}

// Unlike the other two social buttons, this one has no web page to fall back on: without the app
// it asks first, and opens the store address only after OK.
void MNTInfoViewController::followOnInstagramButtonTapped() {
    std::string app = mntsite::instagramAppURL();
    if (sys::Handoff::shared().canOpenURL(app)) {
        mntsite::openAddress(app, true);
        return;
    }
    auto alert = ui::AlertController::make(text("Instagram not installed"),
                                           text("You don’t have the Instagram app installed on your device. Proceed to download it from the App Store."));
    alert->addAction(ui::AlertAction::make(text("Cancel"), ui::AlertActionStyle::Cancel));
    // Captures nothing, so the action doesn't depend on this screen still being there when OK is
    // chosen.
    alert->addAction(ui::AlertAction::make(text("OK"), ui::AlertActionStyle::Default,
                                           [](const ui::AlertAction&) { mntsite::openAddress(mntsite::instagramStoreURL()); }));
    presentViewController(alert, true);
}

// Prefers the installed app and otherwise opens the web page without asking; the Facebook button
// follows the same pattern.
void MNTInfoViewController::followOnTwitterButtonTapped() {
    std::string app = mntsite::twitterAppURL();
    if (sys::Handoff::shared().canOpenURL(app))
        mntsite::openAddress(app, true);
    else
        mntsite::openAddress(mntsite::twitterWebURL());
}

void MNTInfoViewController::followOnFacebookButtonTapped() {
    std::string app = mntsite::facebookAppURL();
    if (sys::Handoff::shared().canOpenURL(app))
        mntsite::openAddress(app, true);
    else
        mntsite::openAddress(mntsite::facebookWebURL());
}

void MNTInfoViewController::letterloButtonTapped() { mntsite::openAddress(mntsite::companionAppURL()); }
void MNTInfoViewController::norvaleLogoTapped() { mntsite::openAddress(mntsite::siteURL("/")); }
void MNTInfoViewController::tintwellButtonTapped() { mntsite::openAddress(mntsite::otherAppURL()); }
