// The overlays panel against a fake catalogue: list timing, layout, choices and the download flow.
#include <gtest/gtest.h>

#include "PanelsFixture.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/NotificationCenter.hpp"
#include "model/MNTOverlay.hpp"
#include "model/MNTOverlayClip.hpp"
#include "panels/MNTOverlaysView.hpp"
#include "system/Reachability.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/ScrollView.hpp"

namespace {

// The image URL points at the local machine, so the tests don't depend on an outside server.
std::shared_ptr<MNTOverlay> overlay(const std::string& name, bool downloaded) {
    auto o = std::make_shared<MNTOverlay>();
    o->setName(name);
    o->setIsDownloaded(downloaded);
    o->setImageURL("http://127.0.0.1:1/" + name + ".png");
    return o;
}

// Writes the calls down as text in order, so a test can compare the whole sequence and also notice
// calls that shouldn't have come. A null overlay is logged as "none", and %g prints 0.6 without
// trailing zeros.
class Delegate : public MNTOverlaysViewDelegate {
public:
    std::vector<std::string> events;
    void overlaysViewSelectedOverlayStrength(MNTOverlaysView&, const std::shared_ptr<MNTOverlay>& o, double s) override {
        events.push_back("selected " + (o ? o->name() : std::string("none")) + " " + foundation::format("%g", s));
    }
    void overlaysViewChangedStrength(MNTOverlaysView&, double s) override { events.push_back(foundation::format("strength %g", s)); }
    void overlaysViewClosed(MNTOverlaysView&) override { events.push_back("closed"); }
    void overlaysViewOverlayDownloadStarted(MNTOverlaysView&) override { events.push_back("started"); }
};

// The catalogue is replaced by three functions that keep the panel's callbacks, so a test decides
// when a list arrives, a download moves on or it ends.
class OverlaysPanelTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // "Rain" at index 2 is the only overlay not yet downloaded, so tapping it is what starts a
        // download.
        list = { overlay("Dust", true), overlay("Film", true), overlay("Rain", false) };
        MNTOverlaysView::setCatalogue({
            [this](MNTOverlaysCompletion done) {
                ++listCalls;
                // A cached list is answered inside the call, before the panel's request returns.
                // Otherwise the callback is kept in lateList for the test to call later.
                if (cached)
                    done(list, std::nullopt);
                else
                    lateList = std::move(done);
            },
            [this](const std::shared_ptr<MNTOverlay>& o, MNTDownloadProgress p, MNTDownloadCompletion d) {
                // Nothing finishes by itself here: the download stays open until the test calls
                // finish.
                downloading = o;
                progress = std::move(p);
                finish = std::move(d);
            },
            [this] { ++cancels; },
        });
        // With status 0 a tap on "Rain" ends in the connection error, so the other tests need this
        // value.
        sys::Reachability::shared().setStatusForTesting(1);
        delegate = std::make_shared<Delegate>();
    }
    void TearDown() override {
        // The panel is already gone when a test has released it itself. The catalogue, the
        // reachability status and the progress overlay are shared, so they are put back for the
        // next test.
        if (panel)
            panel->invalidate();
        panel.reset();
        MNTOverlaysView::setCatalogue({});
        sys::Reachability::shared().setStatusForTesting(std::nullopt);
        ui::ProgressOverlay::dismiss();
        HeadlessTest::TearDown();
    }
    void make(const std::shared_ptr<MNTOverlayClip>& clip = nullptr) {
        // The catalogue has to be set by now, since the constructor asks for the list. The
        // delegate is attached afterwards and doesn't hear of anything that happens during
        // construction.
        panel = MNTOverlaysView::initWithOverlayClip(clip);
        panel->setDelegate(delegate);
        panel->setFrame(ui::Rect::make(0, 600, 390, 170));
        rootView().addSubview(panel);
        sim->advance(0.01);
    }
    void tap(int i) {
        auto& b = *panel->overlayButtons().at(static_cast<size_t>(i));
        // Calls the handler directly, without hit testing, so a button outside the visible part of
        // the list works too. The short advance then delivers what the handler posted.
        panel->menuButtonTappedWithTag(b, b.tag());
        sim->advance(0.01);
    }
    void touchProgressOverlay() {
        // Stands in for a finger on the progress overlay, which the panel learns of through this
        // notification.
        foundation::NotificationCenter::defaultCenter().post({ ui::kProgressOverlayTouchNotification, nullptr, {} });
        sim->advance(0.01);
    }
    // The chosen button is known by the border of its image, 2 points wide.
    bool highlighted(int i) const { return panel->overlayButtons().at(static_cast<size_t>(i))->imageView()->borderWidth() == 2; }
    bool strengthShown() const { return !panel->strengthSlider()->isHidden(); }

    MNTOverlayList list;
    bool cached = true;
    int listCalls = 0, cancels = 0;
    MNTOverlaysCompletion lateList;
    std::shared_ptr<MNTOverlay> downloading;
    MNTDownloadProgress progress;
    MNTDownloadCompletion finish;
    std::shared_ptr<Delegate> delegate;
    std::shared_ptr<MNTOverlaysView> panel;
};

TEST_F(OverlaysPanelTest, ThreeOverlaysLieEightyApartAndTheFirstIsChosenWithoutAClip) {
    make();
    ASSERT_EQ(panel->overlayButtons().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The buttons start at x 10, 90 and 170. The last one ends at 240, and 15 points of margin
        // make the content width of 255.
        EXPECT_EQ(panel->overlayButtons()[i]->frame(), ui::Rect::make(10 + 80 * i, 0, 70, 90));
        EXPECT_EQ(panel->overlayButtons()[i]->tag(), i);
    }
    EXPECT_EQ(panel->listScrollView()->contentSize().width, 255);
    EXPECT_TRUE(highlighted(0));
    EXPECT_FALSE(highlighted(1));
    EXPECT_TRUE(panel->errorLabel()->isHidden());
    // A cached list builds inside the constructor; the strength settings after it hide the controls.
    EXPECT_FALSE(strengthShown());
    EXPECT_EQ(panel->strengthValueLabel()->text(), "75 %");
    // Building the panel must ask for the list just once.
    EXPECT_EQ(listCalls, 1);
}

TEST_F(OverlaysPanelTest, ALateListShowsTheStrengthControls) {
    cached = false;
    make();
    EXPECT_TRUE(panel->overlayButtons().empty());
    EXPECT_FALSE(strengthShown());
    lateList(list, std::nullopt);
    EXPECT_EQ(panel->overlayButtons().size(), 3u);
    // The constructor had finished long before this list came, so nothing hides the controls again
    // after the build. With a cached list the order is the other way round.
    EXPECT_TRUE(strengthShown());
}

TEST_F(OverlaysPanelTest, AFailedListShowsTheErrorOnTheNextBuild) {
    cached = false;
    make();
    lateList(std::nullopt, foundation::Error("test", 1, "offline"));
    // The failure alone changes nothing on screen; the message appears when the buttons are built
    // again.
    EXPECT_TRUE(panel->errorLabel()->isHidden());
    panel->loadOverlayButtons();
    EXPECT_FALSE(panel->errorLabel()->isHidden());
    EXPECT_EQ(panel->errorLabel()->text(), "Overlays Can't Be Loaded, Check Your Internet Connection");
    EXPECT_FALSE(strengthShown());
}

TEST_F(OverlaysPanelTest, WithoutACatalogueTheListFails) {
    // Takes away the functions that SetUp installed, before the panel is made.
    MNTOverlaysView::setCatalogue({});
    make();
    panel->loadOverlayButtons();
    EXPECT_FALSE(panel->errorLabel()->isHidden());
}

TEST_F(OverlaysPanelTest, ButtonZeroSendsNoneAndADownloadedOneSendsItWithTheSlider) {
    make();
    panel->strengthSlider()->setValue(0.754);
    panel->strengthSliderValueChanged();
    // The label shows whole percents, while the delegate gets the unrounded 0.754.
    EXPECT_EQ(panel->strengthValueLabel()->text(), "75 %");
    tap(1);
    EXPECT_TRUE(highlighted(1));
    EXPECT_FALSE(highlighted(0));
    EXPECT_TRUE(strengthShown());
    // Button 0 stands for no overlay, although the list has "Dust" at that index: the delegate
    // gets null, along with the slider's value, and the strength controls are hidden.
    tap(0);
    EXPECT_TRUE(highlighted(0));
    EXPECT_FALSE(strengthShown());
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "strength 0.754", "selected Film 0.754", "selected none 0.754" }));
}

TEST_F(OverlaysPanelTest, ARebuildBringsBackTheInitialClipsOverlay) {
    auto clip = std::make_shared<MNTOverlayClip>();
    // This is another object than the list's "Film", so the panel can't find the match by
    // comparing pointers.
    clip->setOverlay(overlay("Film", true));
    clip->setStrength(0.4);
    make(clip);
    EXPECT_TRUE(highlighted(1));
    EXPECT_TRUE(strengthShown());
    EXPECT_EQ(panel->strengthValueLabel()->text(), "40 %");
    tap(0);
    // The rebuild goes back to the overlay the panel was opened with and forgets the tap on button
    // 0.
    panel->loadOverlayButtons();
    EXPECT_TRUE(highlighted(1));
    EXPECT_FALSE(highlighted(0));
    EXPECT_EQ(panel->selectedOverlay()->name(), "Film");
}

TEST_F(OverlaysPanelTest, OfflineShowsTheErrorAndChangesNothing) {
    make();
    // Changed after the panel is up, so the status has to be read at the time of the tap.
    sys::Reachability::shared().setStatusForTesting(0);
    tap(2);
    EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
    EXPECT_EQ(ui::ProgressOverlay::status(), "Internet Connection Required");
    // The catalogue wasn't asked to download, and the earlier choice stays highlighted.
    EXPECT_EQ(downloading, nullptr);
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_TRUE(highlighted(0));
}

TEST_F(OverlaysPanelTest, ADownloadShowsItsPercentagesThenSelectsTheOverlay) {
    make();
    // Set without calling the handler, so no strength event is logged. The value turns up in the
    // selection event once the download ends.
    panel->strengthSlider()->setValue(0.6);
    auto& b = *panel->overlayButtons()[2];
    // The tap() helper isn't used because it advances the clock, which would deliver the posted
    // start before the check below.
    panel->menuButtonTappedWithTag(b, 2);
    // The start is posted: it arrives after the handler returns.
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_EQ(ui::ProgressOverlay::status(), "0% Downloading...\n\nTap To Cancel");
    sim->advance(0.01);
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "started" }));
    ASSERT_EQ(downloading, list[2]);
    progress(42);
    EXPECT_EQ(ui::ProgressOverlay::status(), "42% Downloading...\n\nTap To Cancel");
    finish(true, std::nullopt);
    EXPECT_FALSE(ui::ProgressOverlay::isVisible());
    // The fake doesn't set this flag; the panel marks the overlay itself when the download
    // succeeds.
    EXPECT_TRUE(list[2]->isDownloaded());
    EXPECT_TRUE(highlighted(2));
    EXPECT_EQ(delegate->events.back(), "selected Rain 0.6");
}

TEST_F(OverlaysPanelTest, DownloadEndings) {
    struct Case {
        const char* name;
        bool touchBefore, touchDuring, success;
        std::optional<foundation::Error> error;
        std::string shown;  // "" : the overlay is dismissed without a message
    };
    // The first three cases end with this same error, so the difference in what is shown comes
    // from the touches alone.
    const foundation::Error failure("test", 7, "The server went away");
    const std::vector<Case> cases = {
        { "cancelled by a touch", false, true, false, failure, "" },
        { "a touch while nothing downloads does not arm the cancel", true, false, false, failure, "The server went away" },
        { "failure", false, false, false, failure, "The server went away" },
        { "neither success nor error", false, false, false, std::nullopt, "Download cannot be completed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the shared overlay back to its starting state, since the rounds use the same list
        // with a new panel.
        list[2]->setIsDownloaded(false);
        make();
        if (c.touchBefore)
            touchProgressOverlay();
        // A touch with no download running must not be remembered, or it would swallow the error
        // of the next download.
        EXPECT_FALSE(panel->isDownloadCanceled());
        tap(2);
        if (c.touchDuring) {
            touchProgressOverlay();
            EXPECT_EQ(cancels, 1);
        }
        // After a cancel the download still reports its error, and the panel has to drop it
        // without a message.
        finish(c.success, c.error);
        if (c.shown.empty()) {
            EXPECT_FALSE(ui::ProgressOverlay::isVisible());
        } else {
            EXPECT_TRUE(ui::ProgressOverlay::isShowingError());
            EXPECT_EQ(ui::ProgressOverlay::status(), c.shown);
        }
        // The mark is cleared when the download ends, so that it can't affect a later one.
        EXPECT_FALSE(panel->isDownloadCanceled());
        EXPECT_FALSE(list[2]->isDownloaded());
        EXPECT_TRUE(highlighted(0));
        // However the download ended, no selection was sent to the delegate.
        EXPECT_EQ(delegate->events, (std::vector<std::string> { "started" }));
        // The log and the cancel count are emptied because the next round expects exact contents,
        // and the old panel is taken down before a new one is made.
        delegate->events.clear();
        cancels = 0;
        ui::ProgressOverlay::dismiss();
        panel->invalidate();
        panel->removeFromSuperview();
        panel.reset();
    }
}

TEST_F(OverlaysPanelTest, InvalidateStopsListeningToTheProgressOverlay) {
    make();
    // The download is left open on purpose: a panel that was still listening would now cancel it.
    tap(2);
    panel->invalidate();
    touchProgressOverlay();
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(panel->isDownloadCanceled());
}

TEST_F(OverlaysPanelTest, DoneReportsTheClose) {
    make();
    ASSERT_TRUE(sim->tapId("overlays.done"));
    // Closing sends only this event; the current choice isn't reported again.
    EXPECT_EQ(delegate->events, (std::vector<std::string> { "closed" }));
}

}  // namespace
