#pragma once
// The first-launch pager: full-screen slides in the order of the remote onboarding flow when the
// analytics client has a valid one the app can follow, else the built-in order; every slide the
// user moves past is reported once as a step. Continuing on the last slide stores
// "KEY_FIRST_OPEN_APP" and hands the window to the gallery.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/NotificationCenter.hpp"
#include "ui/CollectionView.hpp"
#include "ui/Control.hpp"
#include "ui/ImageView.hpp"
#include "ui/Ticker.hpp"
#include "ui/ViewController.hpp"

struct DQOnboardingFlow;

enum class MNTOnboardingScreen { promoVideos = 1, ratings = 2, music = 3, startNow = 4, speed = 5 };

// The case order: the built-in slide order.
const std::vector<MNTOnboardingScreen>& MNTOnboardingScreenAllCases();
std::string MNTOnboardingScreenRawValue(MNTOnboardingScreen screen);
std::optional<MNTOnboardingScreen> MNTOnboardingScreenFromRawValue(const std::string& raw);
int MNTOnboardingScreenSlideNumber(MNTOnboardingScreen screen);
std::string MNTOnboardingScreenStepText(MNTOnboardingScreen screen);

struct MNTOnboardingFlow {
    std::vector<MNTOnboardingScreen> screens;
    std::string revision;
    static MNTOnboardingFlow builtIn();
    bool operator==(const MNTOnboardingFlow&) const = default;
};

class MNTOnboardingCollectionViewCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;
    ui::ImageView* imageView() const { return m_imageView.get(); }
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::shared_ptr<ui::ImageView> m_imageView;
};

class MNTOnboardingViewController : public ui::ViewController, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    static constexpr const char* kFirstOpenKey = "KEY_FIRST_OPEN_APP";
    static constexpr const char* kBuiltInRevision = "bundled-montaro-v1";
    // Seconds after appearing within which a late configuration may still change the slides.
    static constexpr double kLateConfigurationSeconds = 3.0;

    MNTOnboardingViewController();
    ~MNTOnboardingViewController() override;

    ui::CollectionView* collectionView() const { return m_collectionView.get(); }
    ui::Button* continueButton() const { return m_continueButton.get(); }
    const std::vector<std::string>& images() const { return m_images; }
    int currentPage() const { return m_currentPage; }
    const MNTOnboardingFlow& flow() const { return m_flow; }
    const std::string& deviceClass() const { return m_deviceClass; }
    const std::set<int>& trackedSteps() const { return m_trackedSteps; }
    bool isFlowLocked() const { return m_flowLocked; }
    bool isObservingSettled() const { return m_settledObserver.isActive(); }
    // The continue button's pulse ("pulsing": scale to 1.2 over 1 s, ease-out, reversing, endless).
    bool isPulsing() const { return bool(m_pulse); }
    double pulseScale() const { return m_pulseScale; }

    void continueTapped();
    void moveToNextPage();
    void analyticsConfigurationSettled();
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Device class from the main screen: pad "12.9"; else "6.7" when the longer side is above
    // 736 points, else "5.5".
    static std::string deviceClassForScreen();
    static MNTOnboardingFlow resolveOnboardingFlow();
    static std::optional<std::vector<MNTOnboardingScreen>> linearizeOnboardingFlow(const DQOnboardingFlow& flow);
    // The page an offset comes to rest on: the nearest, a half page counting as the next one; an
    // offset before the first page is page 0.
    static int pageForOffset(double x, double width);

    int numberOfItems(ui::CollectionView& cv, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

private:
    void rebuildImages();
    void trackOnboardingSteps(int count);
    void finishOnboarding();
    void startPulse();

    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<ui::Button> m_continueButton;
    std::vector<std::string> m_images;
    int m_currentPage { 0 };
    MNTOnboardingFlow m_flow { MNTOnboardingFlow::builtIn() };
    std::string m_deviceClass;
    std::set<int> m_trackedSteps;
    bool m_flowLocked { false };
    double m_shownAt { 0 };
    bool m_finished { false };
    foundation::NotificationObserverToken m_settledObserver;
    std::shared_ptr<ui::DisplayLink> m_pulse;
    double m_pulseStart { 0 };
    double m_pulseScale { 1 };
};
