/*
 * Runs the first-launch slide pager: it chooses the slides to show, builds their picture names and
 * reports the steps the user passes. viewDidLoad resolves a flow, and the cells then draw from
 * m_images, which must be rebuilt whenever m_flow changes because the two are matched by index.
 * The continue button and dragging both move m_currentPage and report through
 * trackOnboardingSteps, which remembers in m_trackedSteps what was sent. A configuration that
 * settles late may replace the slides until the user acts. Finishing stores the first-open key
 * before the app delegate swaps the root screen.
 */
#include "app/MNTOnboardingViewController.hpp"

#include <algorithm>
#include <cmath>

#include "analytics/DQAnalytics.hpp"
#include "app/MNTAppDelegate.hpp"
#include "app/MNTDQAnalytics.hpp"
#include "app/MNTShellPictures.hpp"
#include "editor/MNTAppStyle.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTConstants.hpp"
#include "ui/Animation.hpp"
#include "ui/Label.hpp"
#include "ui/Window.hpp"

// ---- Screens and flows -------------------------------------------------------------------

const std::vector<MNTOnboardingScreen>& MNTOnboardingScreenAllCases() {
    // This order is both the built-in flow and the order in which raw values are searched, so
    // moving an entry changes the default slides.
    static const std::vector<MNTOnboardingScreen> all { MNTOnboardingScreen::promoVideos, MNTOnboardingScreen::ratings, MNTOnboardingScreen::music,
                                                        MNTOnboardingScreen::startNow, MNTOnboardingScreen::speed };
    return all;
}

std::string MNTOnboardingScreenRawValue(MNTOnboardingScreen screen) {
    switch (screen) {
    case MNTOnboardingScreen::promoVideos: return "promo_videos";
    case MNTOnboardingScreen::ratings: return "ratings";
    case MNTOnboardingScreen::music: return "music";
    case MNTOnboardingScreen::startNow: return "start_now";
    case MNTOnboardingScreen::speed: return "speed";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "";
}

// The match is exact, capitals included: "music" gives a screen, while "Music" gives none.
// Searching through MNTOnboardingScreenRawValue keeps both directions on a single table of names.
std::optional<MNTOnboardingScreen> MNTOnboardingScreenFromRawValue(const std::string& raw) {
    for (auto screen : MNTOnboardingScreenAllCases())
        if (MNTOnboardingScreenRawValue(screen) == raw)
            return screen;
    return std::nullopt;
}

// The enumerator values start at 1 and are part of the picture names, so promoVideos gives 1 and
// speed gives 5. Renumbering the enum would ask for other pictures.
int MNTOnboardingScreenSlideNumber(MNTOnboardingScreen screen) { return int(screen); }

std::string MNTOnboardingScreenStepText(MNTOnboardingScreen screen) {
    switch (screen) {
    case MNTOnboardingScreen::promoVideos: return "Create Promo Videos";
    case MNTOnboardingScreen::ratings: return "Your Ratings Help Us";
    case MNTOnboardingScreen::music: return "Add Music and Voice-overs";
    case MNTOnboardingScreen::startNow: return "Start Now";
    case MNTOnboardingScreen::speed: return "Reverse or Change Speed";
    }
    return "";
}

// The revision goes into the step reports, where it sets this order apart from a remote flow.
MNTOnboardingFlow MNTOnboardingFlow::builtIn() { return { MNTOnboardingScreenAllCases(), MNTOnboardingViewController::kBuiltInRevision }; }

// ---- Cell --------------------------------------------------------------------------------

void MNTOnboardingCollectionViewCell::setup() {
    ui::CollectionViewCell::setup();
    m_imageView = ui::View::make<ui::ImageView>();
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_imageView->setClipsToBounds(true);
    contentView()->addSubview(m_imageView);
}

void MNTOnboardingCollectionViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    // The picture follows the content view on every layout pass, so a cell that changes size keeps
    // it filled.
    m_imageView->setFrame(contentView()->bounds());
}

// ---- Pager -------------------------------------------------------------------------------

MNTOnboardingViewController::MNTOnboardingViewController() : m_shownAt(ui::now()) {}

// Stops the display link's ticks with the pager. The tick's own weak reference covers a tick that
// still arrives.
MNTOnboardingViewController::~MNTOnboardingViewController() {
    if (m_pulse)
        m_pulse->invalidate();
}

std::string MNTOnboardingViewController::deviceClassForScreen() {
    const auto& screen = ui::Screen::main();
    if (screen.idiom == ui::Screen::Idiom::Pad)
        return "12.9";
    // The longer side is used, so turning the device does not change the class. A side of exactly
    // 736 still gives "5.5".
    return std::max(screen.size.width, screen.size.height) > 736 ? "6.7" : "5.5";
}

// Follows the flow from its entry screen to a plain list. An unknown screen or a second visit to
// the same one rejects the whole flow. The repeat test also ends the loop on a circular flow: a,
// b, a stops at the third step.
std::optional<std::vector<MNTOnboardingScreen>> MNTOnboardingViewController::linearizeOnboardingFlow(const DQOnboardingFlow& flow) {
    std::vector<MNTOnboardingScreen> screens;
    std::optional<std::string> id = flow.entryScreenID;
    while (id) {
        auto screen = MNTOnboardingScreenFromRawValue(*id);
        if (!screen || std::find(screens.begin(), screens.end(), *screen) != screens.end())
            return std::nullopt;
        screens.push_back(*screen);
        // The empty second argument means that no answers or other input steer the path here, and
        // a missing next id ends the list.
        id = flow.nextScreenID(*id, {});
    }
    return screens;
}

// The client is told which raw names this app can show. Its answer must still pass
// linearizeOnboardingFlow, and if either step gives nothing the built-in flow is used, so a caller
// gets a flow in every case.
MNTOnboardingFlow MNTOnboardingViewController::resolveOnboardingFlow() {
    std::set<std::string> supported;
    for (auto screen : MNTOnboardingScreenAllCases())
        supported.insert(MNTOnboardingScreenRawValue(screen));
    if (auto remote = MNTDQAnalytics::client()->onboardingFlow(supported))
        if (auto screens = linearizeOnboardingFlow(*remote))
            return { *screens, remote->revision };
    return MNTOnboardingFlow::builtIn();
}

int MNTOnboardingViewController::pageForOffset(double x, double width) {
    if (width <= 0)
        return 0;
    // With a width of 400, an offset of 599 gives floor(0.9975) + 1 = 1 and an offset of 600 gives
    // floor(1) + 1 = 2. An offset of -300 gives floor(-1.25) + 1 = -1, which is raised to 0.
    return std::max(0, int(std::floor((x - width / 2) / width)) + 1);
}

void MNTOnboardingViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::black());
    view()->setTestId("onboarding");
    m_collectionView = ui::View::make<ui::CollectionView>();
    m_collectionView->setTestId("onboarding.pages");
    auto& layout = m_collectionView->layout();
    layout.scrollDirection = ui::ScrollDirection::Horizontal;
    layout.minimumLineSpacing = 0;
    layout.minimumInteritemSpacing = 0;
    layout.sectionInset = {};
    m_collectionView->setPagingEnabled(true);
    m_collectionView->setBounces(true);
    m_collectionView->setAllowsSelection(false);
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->registerClass<MNTOnboardingCollectionViewCell>("cell");
    auto self = std::static_pointer_cast<MNTOnboardingViewController>(shared_from_this());
    m_collectionView->setDataSource(self);
    m_collectionView->setCollectionDelegate(self);
    view()->addSubview(m_collectionView);

    m_continueButton = ui::View::make<ui::Button>();
    m_continueButton->setTitle(MNTConstants::getLocalizedString("CONTINUE"));
    m_continueButton->setTitleColor(mntstyle::appColor(3));
    m_continueButton->titleLabel()->setFont(mntstyle::appFont(18));
    m_continueButton->setBackgroundColor(mntstyle::appColor(2));
    m_continueButton->setCornerRadius(25);
    m_continueButton->setTestId("onboarding.continue");
    // The button belongs to this controller, so a strong reference in its handler would keep both
    // alive for good.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_continueButton->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto s = std::static_pointer_cast<MNTOnboardingViewController>(weak.lock()))
            s->continueTapped();
    });
    view()->addSubview(m_continueButton);
    startPulse();

    // The device class must be known before rebuildImages, which puts it into each picture name,
    // and the flow must be resolved before that too.
    m_deviceClass = deviceClassForScreen();
    m_flow = resolveOnboardingFlow();
    rebuildImages();
    // After the start has settled the flow just resolved is final; before, a late one may come.
    if (!MNTDQAnalytics::isSettled()) {
        // The token is kept in a member because analyticsConfigurationSettled resets it to stop
        // observing after the first notice.
        m_settledObserver = foundation::NotificationCenter::defaultCenter().addObserver(
            MNTDQAnalytics::kConfigurationSettledNotification, [weak](const foundation::Notification&) {
                if (auto s = std::static_pointer_cast<MNTOnboardingViewController>(weak.lock()))
                    s->analyticsConfigurationSettled();
            });
    }
    m_collectionView->reloadData();
}

void MNTOnboardingViewController::viewDidLayoutSubviews() {
    auto b = view()->bounds();
    m_collectionView->setFrame(b);
    // With a height of 800 and a bottom inset of 34, the button's top is at 766 - 80 = 686 and its
    // lower edge is 30 points above the inset. Without a window, no inset is taken off.
    double bottom = b.size.height;
    if (auto w = view()->window())
        bottom -= w->windowSafeAreaInsets().bottom;
    m_continueButton->setFrame(ui::Rect::make(b.midX() - 110, bottom - 30 - 50, 220, 50));
}

void MNTOnboardingViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // Restarts the time limit for a late configuration, so time spent between construction and
    // appearing does not count against it.
    m_shownAt = ui::now();
}

void MNTOnboardingViewController::rebuildImages() {
    m_images.clear();
    // The promoVideos slide on a "6.7" device becomes "Slide_6.7_1". The number belongs to the
    // screen and not to its place in the flow, so a reordered flow still finds the right pictures.
    for (auto screen : m_flow.screens)
        m_images.push_back("Slide_" + m_deviceClass + "_" + std::to_string(MNTOnboardingScreenSlideNumber(screen)));
}

void MNTOnboardingViewController::startPulse() {
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_pulseStart = ui::now();
    m_pulse = ui::DisplayLink::make([weak](ui::DisplayLink&) {
        auto self = std::static_pointer_cast<MNTOnboardingViewController>(weak.lock());
        if (!self || !self->m_continueButton)
            return;
        // One second out with ease-out, the same way back, for ever.
        double t = std::fmod(ui::now() - self->m_pulseStart, 2.0);
        // Folds the two-second cycle into a rise and a fall: t = 0.5 and t = 1.5 both give 0.5, so
        // the button grows and shrinks along the same curve.
        double phase = t < 1 ? t : 2 - t;
        self->m_pulseScale = 1 + 0.2 * ui::curveProgress(ui::AnimationCurve::EaseOut, phase);
        self->m_continueButton->setTransform(ui::AffineTransform::makeScale(self->m_pulseScale, self->m_pulseScale));
    });
    m_pulse->setPaused(false);
}

// The notice is used once. The slides stay as they are when the user has tapped or dragged, has
// left page 0, or has looked at them for longer than the limit, since swapping them then would
// change what is already being read.
void MNTOnboardingViewController::analyticsConfigurationSettled() {
    m_settledObserver.reset();
    if (m_flowLocked || m_currentPage != 0 || ui::now() - m_shownAt > kLateConfigurationSeconds)
        return;
    auto flow = resolveOnboardingFlow();
    // The comparison covers the revision as well as the screens, so the same slides under a new
    // revision are still taken over and later reports carry that revision.
    if (flow == m_flow)
        return;
    m_flow = flow;
    rebuildImages();
    m_collectionView->reloadData();
}

void MNTOnboardingViewController::continueTapped() {
    // The lock comes before the move, so a configuration arriving during the scroll cannot replace
    // the slides.
    m_flowLocked = true;
    moveToNextPage();
}

void MNTOnboardingViewController::moveToNextPage() {
    if (m_finished)
        return;
    int last = int(m_images.size()) - 1;
    // With five slides the last index is 4, and continuing there reports all 5 steps and finishes.
    // With no slides the last index is -1, so the first tap finishes at once.
    if (m_currentPage >= last) {
        trackOnboardingSteps(int(m_images.size()));
        finishOnboarding();
        return;
    }
    // The page changes before the animated scroll has ended, so a second tap during the scroll
    // goes on to the slide after it.
    m_currentPage += 1;
    trackOnboardingSteps(m_currentPage);
    m_collectionView->scrollToItem(ui::IndexPath::make(m_currentPage), ui::ScrollPosition::Right, true);
}

void MNTOnboardingViewController::scrollViewWillBeginDragging(ui::ScrollView&) { m_flowLocked = true; }

// After a drag the resting offset decides the page, which may be lower than before. Going back
// reports nothing twice, because the sent steps are remembered.
void MNTOnboardingViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    m_currentPage = pageForOffset(scrollView.contentOffset().x, scrollView.frame().size.width);
    trackOnboardingSteps(m_currentPage);
}

// count is the number of slides left behind, not an index: on page 2 it reports slides 0 and 1. It
// is capped at the flow's length, and each index is sent once at most.
void MNTOnboardingViewController::trackOnboardingSteps(int count) {
    int n = std::min(count, int(m_flow.screens.size()));
    for (int i = 0; i < n; ++i) {
        if (!m_trackedSteps.insert(i).second)
            continue;
        auto screen = m_flow.screens[size_t(i)];
        // Stays empty for the last slide, so its report names no following screen.
        std::optional<std::string> next;
        if (size_t(i) + 1 < m_flow.screens.size())
            next = MNTOnboardingScreenRawValue(m_flow.screens[size_t(i) + 1]);
        std::string step = MNTOnboardingScreenStepText(screen), revision = m_flow.revision, raw = MNTOnboardingScreenRawValue(screen);
        // Nothing waits for the report; it may still run when the pager has gone.
        foundation::dispatch::asyncMain([step, i, revision, raw, next] {
            MNTDQAnalytics::client()->trackOnboardingStep(step, i, revision, raw, {}, next);
        });
    }
}

void MNTOnboardingViewController::finishOnboarding() {
    // Set first, so further taps while the screen is being replaced return early in
    // moveToNextPage. The key is written before the root screen changes.
    m_finished = true;
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setBool(kFirstOpenKey, true);
    (void)defaults.synchronize();
    if (auto app = MNTAppDelegate::shared())
        app->setRootViewController();
}

int MNTOnboardingViewController::numberOfItems(ui::CollectionView&, int) { return int(m_images.size()); }

std::shared_ptr<ui::CollectionViewCell> MNTOnboardingViewController::cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) {
    auto cell = std::static_pointer_cast<MNTOnboardingCollectionViewCell>(cv.dequeueReusableCell("cell", ip));
    if (ip.item >= 0 && size_t(ip.item) < m_images.size())
        cell->imageView()->setImage(mntpictures::imageNamed(m_images[size_t(ip.item)]));
    cell->setTestId("onboarding.slide." + std::to_string(ip.item));
    return cell;
}

// A cell as large as the list makes one slide fill one page, which pageForOffset relies on when it
// divides by the list's width.
std::optional<ui::Size> MNTOnboardingViewController::sizeForItem(ui::CollectionView& cv, const ui::IndexPath&) { return cv.bounds().size; }
