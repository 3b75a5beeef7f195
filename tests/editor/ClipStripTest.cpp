// The clip strip: item layout, selection, the delete button, reordering by press and drag, and
// the edge auto-scroll while dragging.
#include "editor/MNTClipListView.hpp"
#include "editor/TimelineFixtures.hpp"
#include "ui/Clock.hpp"
#include "ui/Ticker.hpp"
#include "ui/UiFixture.hpp"

using namespace timelinetest;
using ui::Rect;

namespace {

// Only notes what the strip reports and changes nothing in the project. A delete tap therefore
// leaves the clip in place, and any change of order seen in a test comes from the strip itself.
class StripRecorder : public MNTClipListViewDelegate {
public:
    std::vector<std::shared_ptr<MNTAssetClip>> selected, deleted;
    std::vector<int32_t> reordered;
    int adds { 0 };
    void clipListViewSelectedClip(MNTClipListView&, const std::shared_ptr<MNTAssetClip>& c) override { selected.push_back(c); }
    void clipListViewTappedAddVideoClipButton(MNTClipListView&, ui::Button&) override { ++adds; }
    void clipListViewTappedDeleteButtonOfClip(MNTClipListView&, const std::shared_ptr<MNTAssetClip>& c) override { deleted.push_back(c); }
    void clipListViewReorderedInitialIndexOfDraggedView(MNTClipListView&, int32_t i) override { reordered.push_back(i); }
};

class ClipStrip : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        project = projectWithClips({ 4, 6, 5 });
        auto clips = project->videoClips();
        a = clips[0];
        b = clips[1];
        c = clips[2];
        t = transition(3.5, 0.5);
        // The key "0" places the transition after the first clip, so the strip shows a, t, b, c.
        project->setTransitionClips({ { "0", t } });
        // The combined list of clips and transitions is rebuilt explicitly after the setters, here
        // and in the reload test, before the strip reads it.
        project->rebuildVideoAndTransitionClipsArray();
    }
    // Kept apart from SetUp so that a test can swap the project before the strip is made from it.
    void build() {
        strip = MNTClipListView::initWithVideoProject(project, Rect::make(50, 600, 340, 80));
        strip->setDelegate(recorder);
        strip->setContainerView(root->view());
        rootView().addSubview(strip);
        sim->advance(0);
    }
    // Looks the view up afresh on each call, because a drag changes the order. An index out of
    // range throws.
    MNTStackItemView& item(size_t i) { return static_cast<MNTStackItemView&>(*strip->stackScrollView()->arrangedSubViews().at(i)); }
    // Reads the order from the views on show, not from the project, so the two can be checked
    // separately.
    std::vector<std::shared_ptr<MNTClip>> order() {
        std::vector<std::shared_ptr<MNTClip>> out;
        for (auto& v : strip->stackScrollView()->arrangedSubViews())
            out.push_back(static_cast<MNTStackItemView&>(*v).dataObject());
        return out;
    }
    ui::Point centre(const std::shared_ptr<MNTClip>& clip) { return sim->centerOf(strip->getStackItemViewOfClip(clip).get()); }
    // Presses for longer than the long press needs, then moves in steps of `step` points.
    void pressAndDrag(ui::Point from, double dx, int steps, const std::function<void(double moved)>& afterStep = {}) {
        // The finger stays down when this returns. The caller has to lift touch 0 at the end
        // point, or the drag never finishes.
        window->touchDown(0, from, ui::now());
        sim->advance(0.25);
        for (int i = 1; i <= steps; ++i) {
            sim->advance(1.0 / 60);
            // Each position is computed from the start, so rounding does not build up: with dx =
            // -140 and 14 steps, step 3 is at -30. The callback gets the distance without its
            // sign.
            window->touchMove(0, { from.x + dx * i / steps, from.y }, ui::now());
            if (afterStep)
                afterStep(std::abs(dx) * i / steps);
        }
    }
    // Moves the clock by one frame and ticks once, which lets a test read a value after every
    // single frame. It works only with the manual clock.
    void frame() {
        auto* clock = dynamic_cast<ui::ManualClock*>(&ui::clock());
        ASSERT_TRUE(clock);
        clock->advance(1.0 / 60);
        ui::tickAll();
    }

    std::shared_ptr<MNTVideoProject> project;
    std::shared_ptr<MNTVideoClip> a, b, c;
    std::shared_ptr<MNTTransitionClip> t;
    std::shared_ptr<MNTClipListView> strip;
    std::shared_ptr<StripRecorder> recorder = std::make_shared<StripRecorder>();
};

}  // namespace

TEST_F(ClipStrip, ItemsLieTenPointsApartWithTheAddButtonAfterThem) {
    build();
    auto* sv = strip->stackScrollView();
    ASSERT_EQ(sv->arrangedSubViews().size(), 4u);
    // Each start is the previous start plus its width plus 10: 0 + 60 + 10 = 70, 70 + 40 + 10 =
    // 120, 120 + 60 + 10 = 190. The narrow item is the transition, and the row ends at 190 + 60 =
    // 250.
    const double xs[] = { 0, 70, 120, 190 };
    const double widths[] = { 60, 40, 60, 60 };
    for (size_t i = 0; i < 4; ++i) {
        Rect f = sv->arrangedSubViews()[i]->frame();
        EXPECT_DOUBLE_EQ(f.minX(), xs[i]) << i;
        EXPECT_DOUBLE_EQ(f.size.width, widths[i]) << i;
        EXPECT_DOUBLE_EQ(f.midY(), 40) << i;
    }
    EXPECT_DOUBLE_EQ(sv->stackView()->frame().minX(), 5);
    EXPECT_DOUBLE_EQ(sv->stackView()->frame().size.width, 250);
    // The button follows the row after 15 points: 5 + 250 + 15 = 270. Its right edge, 270 + 60 =
    // 330, is also the content width.
    uitest::expectRectNear(strip->addButton()->frame(), Rect::make(270, 10, 60, 60));
    EXPECT_DOUBLE_EQ(sv->contentSize().width, 330);
    EXPECT_EQ(item(1).imageWidth(), 20);
    EXPECT_EQ(item(0).cornerRadius(), 5);
    sim->tapView(strip->addButton());
    EXPECT_EQ(recorder->adds, 1);
}

TEST_F(ClipStrip, WithNoItemsTheAddButtonSitsAtTwenty) {
    project = projectWithClips({});
    build();
    EXPECT_DOUBLE_EQ(strip->stackScrollView()->stackView()->frame().size.width, 0);
    // The same sum with an empty row: 5 + 0 + 15 = 20.
    EXPECT_DOUBLE_EQ(strip->addButton()->frame().minX(), 20);
}

TEST_F(ClipStrip, TapsSelectItemsAndOnlyVideoItemsOfferDelete) {
    build();
    sim->tap(centre(t));
    ASSERT_EQ(recorder->selected.size(), 1u);
    EXPECT_EQ(recorder->selected[0], t);
    EXPECT_TRUE(item(1).selected());
    EXPECT_EQ(item(1).borderWidth(), 2);
    EXPECT_TRUE(item(1).deleteButton()->isHidden());
    sim->tap(centre(b));
    // Selecting another item clears the first, so at most one of them shows its border and delete
    // button.
    EXPECT_FALSE(item(1).selected());
    EXPECT_TRUE(item(2).selected());
    ASSERT_FALSE(item(2).deleteButton()->isHidden());
    // The button fills the lower right quarter of the 60 x 60 item.
    uitest::expectRectNear(item(2).deleteButton()->frame(), Rect::make(30, 30, 30, 30));
    EXPECT_EQ(strip->selectedClip(), b);
    sim->tapView(item(2).deleteButton());
    ASSERT_EQ(recorder->deleted.size(), 1u);
    EXPECT_EQ(recorder->deleted[0], b);
}

TEST_F(ClipStrip, ASelectionWhoseClipLeftTheTrackIsClearedOnReload) {
    build();
    strip->selectItemForClip(b);
    EXPECT_EQ(strip->selectedClip(), b);
    // A reload alone keeps the selection as long as the clip is still in the track. Only its
    // absence, set up next, clears it.
    strip->reloadData();
    EXPECT_EQ(strip->selectedClip(), b);
    project->setVideoClips({ a, c });
    project->setTransitionClips({});
    project->rebuildVideoAndTransitionClipsArray();
    strip->reloadData();
    EXPECT_FALSE(strip->selectedClip());
    EXPECT_EQ(strip->stackScrollView()->arrangedSubViews().size(), 2u);
}

TEST_F(ClipStrip, DraggingTheLastClipLeftPassesItsNeighboursAndReportsTheNewOrder) {
    build();
    ui::Point from = centre(c);
    // -1 means not passed yet. The first distance at which the clip has moved up is kept, and
    // later steps do not overwrite it.
    double passedB = -1, passedT = -1;
    pressAndDrag(from, -140, 14, [&](double moved) {
        auto o = order();
        if (passedB < 0 && o[2] == c)
            passedB = moved;
        if (passedT < 0 && o[1] == c)
            passedT = moved;
    });
    auto* row = strip->stackScrollView()->stackView();
    ASSERT_TRUE(row->isReordering());
    ASSERT_TRUE(row->temporaryView());
    EXPECT_EQ(row->temporaryView()->alpha(), 0.9);
    EXPECT_NEAR(row->temporaryView()->transform().a, 1.05, 1e-9);
    // The real item is invisible but keeps its place in the row while the snapshot follows the
    // finger. The other items shrink slightly.
    EXPECT_EQ(strip->getStackItemViewOfClip(c)->alpha(), 0);
    EXPECT_NEAR(strip->getStackItemViewOfClip(a)->transform().a, 0.97, 1e-9);
    // The snapshot's centre passes B's centre after 70 points and the transition's after 130.
    EXPECT_GT(passedB, 70);
    // The centres lie at 220 for C, 150 for B and 90 for the transition. The drag moves 10 points
    // a step: at 70 the centres are only level, so the swap shows at 80. The transition's range of
    // 130 to 140 follows in the same way.
    EXPECT_LE(passedB, 80);
    EXPECT_GT(passedT, 130);
    EXPECT_LE(passedT, 140);
    window->touchUp(0, { from.x - 140, from.y }, ui::now());
    // Nothing is reported at the moment of release. The report comes after the snapshot has
    // landed, so the time step below is needed.
    EXPECT_TRUE(recorder->reordered.empty());
    sim->advance(0.5);
    ASSERT_EQ(recorder->reordered.size(), 1u);
    // The value is the index where the drag began, not where it ended. The new order has to be
    // read from the project, which has been updated by then.
    EXPECT_EQ(recorder->reordered[0], 3);
    std::vector<std::shared_ptr<MNTClip>> expected { a, c, t, b };
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(project->videoAndTransitionClips(), expected);
    EXPECT_FALSE(row->temporaryView());
    EXPECT_EQ(strip->getStackItemViewOfClip(c)->alpha(), 1);
    EXPECT_TRUE(strip->getStackItemViewOfClip(a)->transform().isIdentity());
}

TEST_F(ClipStrip, ADropAtTheStartIndexReportsNothing) {
    build();
    ui::Point from = centre(b);
    // The next centre to the right is 70 points away, so 20 points pass nothing and the drop lands
    // at the index it started from.
    pressAndDrag(from, 20, 4);
    window->touchUp(0, { from.x + 20, from.y }, ui::now());
    sim->advance(0.5);
    EXPECT_TRUE(recorder->reordered.empty());
    std::vector<std::shared_ptr<MNTClip>> expected { a, t, b, c };
    EXPECT_EQ(order(), expected);
}

TEST_F(ClipStrip, ATransitionDroppedFirstGoesBackUnreported) {
    build();
    ui::Point from = centre(t);
    pressAndDrag(from, -80, 8);
    // During the drag the transition may take the first place, since 80 points carry it past the
    // first clip's centre 60 points away. It is the drop that undoes this, without a report and
    // without touching the project's order.
    EXPECT_EQ(order()[0], t);
    window->touchUp(0, { from.x - 80, from.y }, ui::now());
    sim->advance(1.2);
    EXPECT_TRUE(recorder->reordered.empty());
    std::vector<std::shared_ptr<MNTClip>> expected { a, t, b, c };
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(project->videoAndTransitionClips(), expected);
}

TEST_F(ClipStrip, HeldNearTheLeftEdgeTheStripScrollsThreePointsAFrameAndComesBack) {
    build();
    ui::Point from = centre(a);
    // The distance is chosen so that the finger ends at window x = 20, left of the strip's own
    // edge at 50.
    pressAndDrag(from, 20 - from.x, 10);
    auto* sv = strip->stackScrollView();
    std::vector<double> offsets;
    // Single frames are stepped here so that each recorded offset belongs to exactly one tick.
    for (int f = 0; f < 14; ++f) {
        frame();
        offsets.push_back(sv->contentOffset().x);
    }
    // -3 a frame while the offset is above -25, then it stays.
    const std::vector<double> expected { -3, -6, -9, -12, -15, -18, -21, -24, -27, -27, -27, -27, -27, -27 };
    // At -24 the offset is still above -25, so one more step is taken and it rests at -27, past
    // the limit. Multiples of 3 are exact in a double, so plain equality works.
    EXPECT_EQ(offsets, expected);
    window->touchUp(0, { 20, from.y }, ui::now());
    // The picture lands (0.3 s), then the offset goes back to 0 in 0.3 s.
    sim->advance(0.3);
    // The offset has hardly moved yet, because the return begins only after the landing.
    EXPECT_LT(sv->contentOffset().x, -20);
    sim->advance(0.15);
    EXPECT_LT(sv->contentOffset().x, -1);
    EXPECT_GT(sv->contentOffset().x, -26);
    // This brings the total to 0.61 s, just past the two phases of 0.3 s each.
    sim->advance(0.16);
    EXPECT_NEAR(sv->contentOffset().x, 0, 1e-9);
}

TEST_F(ClipStrip, ASecondLongPressDuringADragDoesNotStart) {
    build();
    ui::Point from = centre(c);
    pressAndDrag(from, -20, 2);
    auto* row = strip->stackScrollView()->stackView();
    ASSERT_TRUE(row->isReordering());
    // Keeps the pointer to the lifted item, so the check below can tell whether a second press
    // replaced it.
    auto* lifted = row->actualView();
    window->touchDown(1, centre(a), ui::now());
    // The hold is longer than the 0.25 s that started the first drag, so the second press is
    // refused because a drag is running and not for being too short.
    sim->advance(0.3);
    EXPECT_EQ(row->actualView(), lifted);
    window->touchUp(1, centre(a), ui::now());
    // The first finger is lifted last and the landing is given time to finish, so the test does
    // not end in the middle of a drag.
    window->touchUp(0, { from.x - 20, from.y }, ui::now());
    sim->advance(0.5);
}
