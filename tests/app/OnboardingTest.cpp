// The onboarding pager and the analytics bridge: the flow from the client or the built-in one,
// the late configuration, step events on the local server, the finish, and one start per process.
#include "ShellFixture.hpp"

#include "app/MNTOnboardingViewController.hpp"
#include "foundation/Dispatch.hpp"
#include "support/TestSupport.hpp"

namespace dispatch = foundation::dispatch;

namespace {

// Builds a flow of two screens, "start_now" leading to the terminal "speed". The revision is
// pasted in as it is, so it must not hold characters that JSON needs escaped.
std::string flowJSON(const std::string& revision) {
    return R"({"schemaVersion":1,"revision":")" + revision +
           R"(","entryScreenID":"start_now","screens":[{"id":"start_now","routes":[{"to":"speed"}]},{"id":"speed","terminal":true}]})";
}
// The flow goes in unquoted, as a nested object and not as a string.
std::string configWith(const std::string& flow) { return R"({"dynamicContent":{"onboarding":)" + flow + "}}"; }

// Adds to the shell fixture a server that answers 200 with an empty object. That reply carries no
// onboarding flow, so the built-in slides show unless a test sets another reply before the launch.
struct OnboardingTest : ShellTest {
    void SetUp() override {
        ShellTest::SetUp();
        server.setDefaultReply({ 200, "{}" });
    }
    // The first launch with the bridge started and settled: the pager is the root.
    std::shared_ptr<MNTOnboardingViewController> firstLaunch(bool settle = true) {
        // Settling passes an empty function, and the bridge is then expected to start and settle.
        // Otherwise a callable that does nothing is passed and no settling is awaited.
        launch(nullptr, settle ? std::function<void()>() : std::function<void()>([] {}));
        if (settle)
            EXPECT_TRUE(dispatch::runMainLoopUntil([] { return MNTDQAnalytics::isSettled(); }, 20));
        auto pager = std::dynamic_pointer_cast<MNTOnboardingViewController>(window->rootViewController());
        EXPECT_TRUE(pager);
        sim->advance(0.1);
        return pager;
    }
    // The step events the server has taken, by index.
    std::map<int, nlohmann::json> steps() {
        // Each call reads all the requests again and keys them by step index. A second event with
        // the same index fails the test here, so every caller also checks for duplicates.
        std::map<int, nlohmann::json> byIndex;
        for (const auto& r : server.requests())
            if (r.target.find("onboarding_step") != std::string::npos) {
                auto b = nlohmann::json::parse(r.body);
                EXPECT_FALSE(byIndex.count(b["step_index"].get<int>())) << "step " << b["step_index"] << " twice";
                byIndex[b["step_index"].get<int>()] = b;
            }
        return byIndex;
    }
    void waitForSteps(size_t n) {
        // The simulator's clock moves only when advanced, so the condition advances it while the
        // main loop handles the network. Running out of time is not a failure here; callers check
        // the number of events themselves.
        dispatch::runMainLoopUntil([&] {
            sim->advance(0.02);
            return steps().size() >= n;
        }, 10);
        // Nothing more comes after a moment.
        dispatch::runMainLoopUntil([] { return false; }, 0.3);
    }
    size_t installRequests() {
        size_t n = 0;
        for (const auto& r : server.requests())
            n += r.target.find("app_installation") != std::string::npos;
        return n;
    }
};

TEST_F(OnboardingTest, DeviceClassAndRestingPageFollowTheScreenAndOffset) {
    struct Screen {
        ui::Size size;
        ui::Screen::Idiom idiom;
        const char* deviceClass;
    };
    // Turning the 414 by 736 phone on its side keeps its class, so the result does not depend on
    // orientation. The taller phones share one class, and the pad has its own.
    const Screen screens[] = {
        { { 390, 844 }, ui::Screen::Idiom::Phone, "6.7" },
        { { 414, 736 }, ui::Screen::Idiom::Phone, "5.5" },
        { { 736, 414 }, ui::Screen::Idiom::Phone, "5.5" },
        { { 375, 812 }, ui::Screen::Idiom::Phone, "6.7" },
        { { 768, 1024 }, ui::Screen::Idiom::Pad, "12.9" },
    };
    for (const auto& s : screens) {
        ui::Screen::main().size = s.size;
        ui::Screen::main().idiom = s.idiom;
        EXPECT_EQ(MNTOnboardingViewController::deviceClassForScreen(), s.deviceClass) << s.size.width << "x" << s.size.height;
    }
    // The main screen is shared, so the size is put back to the 390 by 844 phone whose page width
    // the offsets below use.
    ui::Screen::main().size = { 390, 844 };
    ui::Screen::main().idiom = ui::Screen::Idiom::Phone;

    struct Offset {
        double x;
        int page;
    };
    // The page is the nearest one: 194 / 390 is just under a half and gives 0, 195 / 390 is
    // exactly a half and gives 1, and 584 / 390 is about 1.497 and gives 1. An offset of -400
    // would round to -1 but is held at 0.
    const Offset offsets[] = { { 0, 0 }, { 194, 0 }, { 195, 1 }, { 390, 1 }, { 780, 2 }, { 584, 1 }, { -50, 0 }, { -400, 0 } };
    for (const auto& o : offsets)
        EXPECT_EQ(MNTOnboardingViewController::pageForOffset(o.x, 390), o.page) << o.x;
}

TEST_F(OnboardingTest, WithoutAConfigurationTheFiveBuiltInSlidesShowAndReport) {
    auto pager = firstLaunch();
    ASSERT_TRUE(pager);
    EXPECT_EQ(pager->images(), std::vector<std::string>({ "Slide_6.7_1", "Slide_6.7_2", "Slide_6.7_3", "Slide_6.7_4", "Slide_6.7_5" }));
    EXPECT_EQ(pager->flow().revision, "bundled-montaro-v1");
    // The bridge had settled before the check, so there is no later flow to wait for.
    EXPECT_FALSE(pager->isObservingSettled());
    EXPECT_EQ(pager->collectionView()->numberOfItems(0), 5);
    auto cell = std::static_pointer_cast<MNTOnboardingCollectionViewCell>(pager->collectionView()->cellForItem(ui::IndexPath::make(0)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->imageView()->image());
    EXPECT_EQ(cell->frame().size.width, 390);
    EXPECT_EQ(cell->frame().size.height, 844);

    // The continue button pulses between 1 and 1.2, out and back in two seconds.
    EXPECT_TRUE(pager->isPulsing());
    // Both start outside the range of the pulse, so the first sample replaces them. Forty steps of
    // 0.05 seconds cover one whole two-second cycle and so meet both ends.
    double smallest = 2, largest = 0;
    for (int i = 0; i < 40; ++i) {
        sim->advance(0.05);
        smallest = std::min(smallest, pager->pulseScale());
        largest = std::max(largest, pager->pulseScale());
    }
    EXPECT_NEAR(smallest, 1.0, 0.01);
    EXPECT_NEAR(largest, 1.2, 0.01);

    ASSERT_TRUE(sim->tapId("onboarding.continue"));
    sim->advance(1);
    EXPECT_EQ(pager->currentPage(), 1);
    // One page is as wide as the screen, so the second slide rests at 390.
    EXPECT_NEAR(pager->collectionView()->contentOffset().x, 390, 1e-6);
    waitForSteps(1);
    auto events = steps();
    // A slide is reported when it is left, not when it is shown: moving from the first to the
    // second sends one event, naming the screen left and the one that follows.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["step"], "Create Promo Videos");
    EXPECT_EQ(events[0]["flow_revision"], "bundled-montaro-v1");
    EXPECT_EQ(events[0]["screen_id"], "promo_videos");
    EXPECT_EQ(events[0]["next_screen_id"], "ratings");
}

TEST_F(OnboardingTest, ARemoteFlowGivesItsSlidesAndTheLastContinueOpensTheGallery) {
    // The reply must be set before the launch, because the bridge fetches the configuration while
    // it starts.
    server.setDefaultReply({ 200, configWith(flowJSON("remote-7")) });
    auto pager = firstLaunch();
    ASSERT_TRUE(pager);
    // Slides are chosen by screen id and not by position: "start_now" and "speed" bring the fourth
    // and fifth images although they are first and second in this flow.
    EXPECT_EQ(pager->images(), std::vector<std::string>({ "Slide_6.7_4", "Slide_6.7_5" }));
    EXPECT_EQ(pager->flow().revision, "remote-7");
    server.setDefaultReply({ 200, "{}" });

    pager->continueTapped();
    sim->advance(1);
    EXPECT_EQ(pager->currentPage(), 1);
    // Paging alone must not mark onboarding as finished, or quitting halfway would skip the rest
    // at the next launch.
    EXPECT_FALSE(foundation::UserDefaults::standard().objectForKey("KEY_FIRST_OPEN_APP"));
    // On the terminal screen the same button ends the flow. It reports the screen with "finished"
    // as the next one, stores the first-open flag and makes the gallery the root.
    pager->continueTapped();
    sim->advance(0.5);
    waitForSteps(2);
    auto events = steps();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["step"], "Start Now");
    EXPECT_EQ(events[0]["next_screen_id"], "speed");
    EXPECT_EQ(events[1]["step"], "Reverse or Change Speed");
    EXPECT_EQ(events[1]["screen_id"], "speed");
    EXPECT_EQ(events[1]["next_screen_id"], "finished");
    EXPECT_EQ(events[1]["flow_revision"], "remote-7");
    EXPECT_TRUE(foundation::UserDefaults::standard().boolForKey("KEY_FIRST_OPEN_APP"));
    EXPECT_TRUE(galleryIsRoot());
}

TEST_F(OnboardingTest, ALateConfigurationChangesOnlyAnUntouchedFirstSlideWithinThreeSeconds) {
    struct Case {
        const char* name;
        std::function<void(MNTOnboardingViewController&)> before;
        bool changes;
    };
    const Case cases[] = {
        { "after 3.5 s", [this](MNTOnboardingViewController&) { sim->advance(3.5); }, false },
        { "after a drag began", [](MNTOnboardingViewController& p) { p.scrollViewWillBeginDragging(*p.collectionView()); }, false },
        { "on the second slide", [](MNTOnboardingViewController& p) {
              // The offset is set by code, so the end of scrolling is signalled by hand for the
              // pager to take up its new page.
              p.collectionView()->setContentOffset({ 390, 0 });
              p.scrollViewDidEndDecelerating(*p.collectionView());
          }, false },
        // Last: the flow it takes is cached by the client from then on.
        { "untouched, after a second", [this](MNTOnboardingViewController&) { sim->advance(1); }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bridge goes back to not settled, so the new pager observes the notice. With an empty
        // configuration it starts on the five built-in slides.
        MNTDQAnalytics::resetForTesting();
        environment.appConfiguration->setConfiguration(std::string("{}"));
        foundation::UserDefaults::standard().removeObjectForKey("KEY_FIRST_OPEN_APP");
        auto pager = std::make_shared<MNTOnboardingViewController>();
        window->setRootViewController(pager);
        sim->advance(0.1);
        ASSERT_TRUE(pager->isObservingSettled());
        ASSERT_EQ(pager->images().size(), 5u);
        c.before(*pager);
        // The start settles with a flow in the stored configuration.
        environment.appConfiguration->setConfiguration(configWith(flowJSON("late-1")));
        // The test posts the notice itself, without starting the bridge, so it alone decides how
        // late the configuration comes.
        foundation::NotificationCenter::defaultCenter().post(MNTDQAnalytics::kConfigurationSettledNotification);
        // The first notice ends the observation whether or not the flow is taken, so a refused
        // flow cannot slip in with a later one.
        EXPECT_FALSE(pager->isObservingSettled());
        EXPECT_EQ(pager->images().size(), c.changes ? 2u : 5u);
        EXPECT_EQ(pager->flow().revision, c.changes ? "late-1" : "bundled-montaro-v1");
        EXPECT_EQ(pager->collectionView()->numberOfItems(0), c.changes ? 2 : 5);
        window->setRootViewController(nullptr);
        sim->advance(0.1);
    }
}

TEST_F(OnboardingTest, ASwipePastSeveralSlidesReportsEachOnce) {
    auto pager = firstLaunch();
    ASSERT_TRUE(pager);
    // A real drag pages by one and reports the first slide.
    sim->drag({ 350, 400 }, { 60, 400 }, 0.2);
    sim->advance(2);
    EXPECT_EQ(pager->currentPage(), 1);
    // Once the user has paged, the flow is fixed, so the slides cannot change under them.
    EXPECT_TRUE(pager->isFlowLocked());
    EXPECT_NEAR(pager->collectionView()->contentOffset().x, 390, 1e-6);
    // A fling that lands on the third slide reports the second; back and forth reports nothing new.
    auto* list = pager->collectionView();
    // The drag left the pager at 390. Going to 780 leaves the second slide and reports index 1.
    // The moves to 0, 390 and 780 again pass only slides already tracked, and the third is never
    // left forwards, so the set stays at 0 and 1.
    for (double x : { 780.0, 0.0, 390.0, 780.0 }) {
        list->setContentOffset({ x, 0 });
        pager->scrollViewDidEndDecelerating(*list);
    }
    EXPECT_EQ(pager->trackedSteps(), std::set<int>({ 0, 1 }));
    waitForSteps(2);
    auto events = steps();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["step"], "Your Ratings Help Us");
    EXPECT_EQ(events[1]["next_screen_id"], "music");
}

TEST_F(OnboardingTest, TheBridgeStartsTheClientOnceAndPostsOneNotice) {
    int notices = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(MNTDQAnalytics::kConfigurationSettledNotification,
                                                                           [&](const foundation::Notification&) { ++notices; });
    // The second start comes while the first is still under way and the third after it has
    // settled. Neither may bring another notice or another installation request.
    MNTDQAnalytics::start();
    MNTDQAnalytics::start();
    EXPECT_TRUE(MNTDQAnalytics::isStarted());
    // Settling is never done inside the start call; it comes later through the main loop, which
    // leaves time to add an observer after starting.
    EXPECT_FALSE(MNTDQAnalytics::isSettled());
    ASSERT_TRUE(dispatch::runMainLoopUntil([] { return MNTDQAnalytics::isSettled(); }, 20));
    MNTDQAnalytics::start();
    // Waits the full half second so that a second notice or installation request would show in the
    // counts.
    dispatch::runMainLoopUntil([] { return false; }, 0.5);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(installRequests(), 1u);

    // A pager made after the notice observes nothing: its flow is already final.
    auto pager = std::make_shared<MNTOnboardingViewController>();
    window->setRootViewController(pager);
    sim->advance(0.1);
    EXPECT_FALSE(pager->isObservingSettled());
}

// Settled means that the start has ended, not that it succeeded. A pager waiting for the notice
// would otherwise go on observing after a failed fetch.
TEST_F(OnboardingTest, TheSettledNoticeComesEvenWhenTheServerRefuses) {
    server.setDefaultReply({ 500, "" });
    MNTDQAnalytics::start();
    EXPECT_TRUE(dispatch::runMainLoopUntil([] { return MNTDQAnalytics::isSettled(); }, 20));
}

}  // namespace
