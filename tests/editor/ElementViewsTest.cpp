/*
 * Drives the overlay that shows text, image and effect clips over a video preview, and checks that
 * views and clips stay in step. overlayWith() builds a project, makes the overlay from it, places
 * it in the window and hands it the shared recorder. A test then picks an element by its clip ID,
 * selects it, sends touches, pinches or wheel turns through the simulator and compares the view,
 * its clip and the recorder's reports. Time is moved by hand, both on the simulator's clock for
 * gestures and on the overlay's playhead for visibility and animation. Tests that loop over cases
 * take the overlay out of the window after each one, because the window is shared by the cases.
 */
#include <cmath>
#include <functional>

#include "draw/Image.hpp"
#include "draw/Screen.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "editor/MNTImageElementView.hpp"
#include "editor/MNTTextElementView.hpp"
#include "editor/MNTVideoEffectElementView.hpp"
#include "editor/MNTVideoPlayerElementsView.hpp"
#include "engine/MNTElementAnimation.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "ui/Render.hpp"
#include "ui/UiFixture.hpp"

using namespace ui;
using foundation::Time;

namespace {

constexpr double kPi = 3.14159265358979323846;
// A 16:9 area 390 points wide is 219.375 high, rounded down here. Its centre is (195, 109.5), so
// clips placed at (195, 110) lie almost in the middle.
const Size kPlayer { 390, 219 };
const Point kOrigin { 0, 100 };  // where the overlay lies in the window

// The times used below fall on whole ticks of 1/600 s, such as 2.25 s = 1350 and 4.99 s = 2994, so
// they can be compared exactly.
Time seconds(double s) { return Time::makeWithSeconds(s, 600); }

std::shared_ptr<MNTVideoProject> makeProject() {
    auto ratio = std::make_shared<MNTCanvasRatio>();
    ratio->setRatioUnitsArray({ 16, 9 });
    auto project = MNTVideoProject::initWithVideoID("elements-test", ratio);
    project->setVideoPlayerSize(kPlayer);
    return project;
}

// The animation durations are zero, so the clip stands still at full opacity unless a test sets
// them. No font size is given; the tests count on 25 at scale 1.
std::shared_ptr<MNTTextClip> makeText(const std::string& id, double start = 0, double length = 10, const std::string& text = "Hello") {
    auto clip = std::make_shared<MNTTextClip>();
    clip->setClipID(id);
    clip->setText(text);
    clip->setFontName("BebasNeueBold");
    clip->setTextColor(foundation::Color { 1, 1, 1, 1 });
    clip->setPosition({ 195, 110 });
    clip->setOpacity(1);
    clip->setStartTime(seconds(start));
    clip->setDuration(seconds(length));
    clip->setAnimateInDuration(Time::zero());
    clip->setAnimateOutDuration(Time::zero());
    return clip;
}

// The picture is 80 x 40 and the clip 100 x 50, both 2:1. The size is the one at scale 1, so at
// scale 1.5 the tests expect 150 x 75.
std::shared_ptr<MNTImageClip> makeImage(const std::string& id, double start = 0, double length = 10) {
    auto clip = std::make_shared<MNTImageClip>();
    clip->setClipID(id);
    clip->setImage(draw::Image::filled(80, 40, rgba(0.9, 0.3, 0.2)));
    clip->setSize({ 100, 50 });
    clip->setScale(1);
    clip->setPosition({ 195, 110 });
    clip->setOpacity(1);
    clip->setStartTime(seconds(start));
    clip->setDuration(seconds(length));
    clip->setAnimateInDuration(Time::zero());
    clip->setAnimateOutDuration(Time::zero());
    return clip;
}

// Effects store a corner and a size instead of a centre. The corner (135, 70) plus half of 120 x
// 80 gives (195, 110), the same centre as the text and image clips have.
std::shared_ptr<MNTVideoEffectClip> makeEffect(const std::string& id, int32_t mode) {
    auto clip = std::make_shared<MNTVideoEffectClip>();
    clip->setClipID(id);
    clip->setContentMode(mode);
    clip->setScale(1);
    clip->setCropSize({ 120, 80 });
    clip->setCropPosition({ 135, 70 });
    clip->setStartTime(Time::zero());
    clip->setVideoTimeScaleFactor(1);
    clip->setTrimTimeRange(foundation::TimeRange::make(Time::zero(), seconds(10)));
    return clip;
}

// Counts the overlay's reports to its delegate. The onChange hook runs inside the report, which
// lets a test look at views and clips in the middle of a gesture.
struct Recorder : MNTVideoPlayerElementsViewDelegate {
    std::vector<std::string> tapped;
    int doubleTaps = 0, changes = 0, deselects = 0;
    std::vector<Point> dragEnds;
    std::function<void(MNTBaseElementView&)> onChange;
    void elementsViewTappedElementView(MNTVideoPlayerElementsView&, MNTBaseElementView& v) override { tapped.push_back(v.clip()->clipID()); }
    void elementsViewDoubleTappedElementView(MNTVideoPlayerElementsView&, MNTBaseElementView&) override { doubleTaps++; }
    void elementsViewElementViewDraggEndedAtPoint(MNTVideoPlayerElementsView&, MNTBaseElementView&, const Point& p) override {
        dragEnds.push_back(p);
    }
    void elementsViewElementViewChanged(MNTVideoPlayerElementsView&, MNTBaseElementView& v) override {
        changes++;
        // Calling an empty std::function throws, and most tests set no hook.
        if (onChange)
            onChange(v);
    }
    void elementsViewDeselectedAllElementViews(MNTVideoPlayerElementsView&) override { deselects++; }
};

class ElementsTest : public HeadlessTest {
protected:
    // The clips must be in the project before the overlay is built from it. Each call replaces the
    // project and the overlay, so references from element() must not be kept across calls.
    std::shared_ptr<MNTVideoPlayerElementsView> overlayWith(std::vector<std::shared_ptr<MNTTextClip>> texts,
                                                            std::vector<std::shared_ptr<MNTImageClip>> images = {},
                                                            std::vector<std::shared_ptr<MNTVideoEffectClip>> effects = {}) {
        project = makeProject();
        project->setTextClips(std::move(texts));
        project->setImageClips(std::move(images));
        project->setVideoFXclips(std::move(effects));
        overlay = MNTVideoPlayerElementsView::initWithVideoProject(project);
        // The centre is (195, 209.5) in the window, which puts the top left corner of the
        // player-sized overlay at kOrigin.
        overlay->setCenter({ kOrigin.x + kPlayer.width / 2, kOrigin.y + kPlayer.height / 2 });
        rootView().addSubview(overlay);
        // The overlay gets the recorder held at this moment. A test that wants a fresh one has to
        // replace the member before calling overlayWith().
        overlay->setDelegate(recorder);
        // One second lies inside the default span of 0 to 10 s, so default clips are visible.
        // Clips that start at 2 s stay hidden until the test moves the time.
        overlay->setCurrentTime(seconds(1));
        return overlay;
    }
    // The ID must belong to a view in the overlay, since the result is dereferenced without a
    // check.
    MNTBaseElementView& element(const std::string& id) { return *overlay->getElementViewWithClipID(id); }
    // An element's centre is in overlay coordinates while touches are in window coordinates: (195,
    // 110) becomes (195, 210).
    Point centreInWindow(const MNTBaseElementView& v) { return { kOrigin.x + v.center().x, kOrigin.y + v.center().y }; }
    void select(const std::string& id) { overlay->makeElementViewWithClip(element(id).clip(), true); }

    // A press held past the drag's 0.1 s, then a drag in steps, as a mouse user drags.
    void holdAndDrag(Point from, Point to, int steps = 8) {
        window->touchDown(0, from, now());
        sim->advance(0.15);
        for (int i = 1; i <= steps; ++i) {
            sim->advance(0.02);
            // k runs from 1/steps to exactly 1, so the last move already lands on the target and
            // lifting there adds no movement. With 8 steps there are 8 moves, a number the drag
            // test relies on.
            double k = double(i) / steps;
            window->touchMove(0, { from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k }, now());
        }
        window->touchUp(0, to, now());
        sim->advance(0);
    }
    // The handle moved out of its hysteresis along the line from the centre, then turned about the
    // centre by the angle.
    void turnHandle(MNTBaseElementView& v, double degrees) {
        Point c = centreInWindow(v);
        Point h = sim->centerOf(v.rotateAndScaleButton());
        // The turn is measured from the handle's own starting angle, so it does not matter at
        // which corner the handle sits.
        double r = std::hypot(h.x - c.x, h.y - c.y), a0 = std::atan2(h.y - c.y, h.x - c.x);
        auto at = [&](double radius, double a) { return Point { c.x + radius * std::cos(a), c.y + radius * std::sin(a) }; };
        window->touchDown(0, h, now());
        // Four moves of 5 points straight outwards change only the radius, to r + 20. The angle
        // stays at a0, so no turn is made yet.
        for (int i = 1; i <= 4; ++i) {
            sim->advance(0.02);
            window->touchMove(0, at(r + 5 * i, a0), now());
        }
        const int steps = 10;
        // The radius now stays at r + 20 and only the angle changes. Going in ten steps matters
        // for large turns: 200 degrees becomes 20 per move, so the direction stays clear when the
        // angle passes 180.
        for (int i = 1; i <= steps; ++i) {
            sim->advance(0.02);
            window->touchMove(0, at(r + 20, a0 + degrees * kPi / 180 * i / steps), now());
        }
        window->touchUp(0, at(r + 20, a0 + degrees * kPi / 180), now());
        sim->advance(0);
    }

    std::shared_ptr<MNTVideoProject> project;
    std::shared_ptr<MNTVideoPlayerElementsView> overlay;
    // Made anew for each test. Within a loop the counts go on adding up unless the test replaces
    // it.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

}  // namespace

// The pinches ask for 40 times or a twentieth of the size, far beyond what is allowed, so the
// result is the limit itself: 0.6 at the bottom for every kind, and 8, 10 or 2 at the top for
// text, image and effect.
TEST_F(ElementsTest, PinchesStopAtEachKindsLimits) {
    struct Case {
        const char* name;
        const char* id;
        double pinch;
        double turnFirst;  // degrees, by two fingers
        double want;
    };
    // The last row turns the image by 45 degrees first. It must still reach 10, so a rotation must
    // not distort how the scale is measured.
    const Case cases[] = {
        { "text out", "text", 40, 0, 8 },      { "text in", "text", 0.05, 0, 0.6 },     { "image out", "image", 40, 0, 10 },
        { "image in", "image", 0.05, 0, 0.6 }, { "effect out", "effect", 40, 0, 2 },    { "effect in", "effect", 0.05, 0, 0.6 },
        { "turned image out", "image", 40, 45, 10 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        overlayWith({ makeText("text") }, { makeImage("image") }, { makeEffect("effect", 2) });
        select(c.id);
        auto& v = element(c.id);
        if (c.turnFirst != 0)
            sim->rotate(centreInWindow(v), c.turnFirst * kPi / 180);
        sim->pinch(centreInWindow(v), c.pinch, 0.6, 30);
        EXPECT_NEAR(v.scale(), c.want, 1e-4);
        // xscale() also carries the factor of a running animation, as the test of the phases
        // shows. No animation runs here, so it has to equal the element's own scale.
        EXPECT_NEAR(v.xscale(), c.want, 1e-4);
        EXPECT_NEAR(v.rotationAngle(), c.turnFirst, 1e-3);
        if (auto* text = dynamic_cast<MNTTextElementView*>(&v)) {
            // The font size follows the scale: 25 * 8 = 200 at the upper limit and 25 * 0.6 = 15
            // at the lower one.
            EXPECT_NEAR(text->textClip()->fontSize(), 25 * c.want, 1e-3);
            EXPECT_NEAR(text->textClip()->scale(), c.want, 1e-4);
        }
        EXPECT_EQ(overlay->gridView()->alpha(), 0);
        // The next case adds its own overlay at the same place; this one must not stay beneath it.
        overlay->removeFromSuperview();
    }
}

// An element already wider than the overlay may grow by only a tenth in one step, however much the
// gesture asks for.
TEST_F(ElementsTest, GrowthIsCappedOnceTheElementFillsTheOverlay) {
    overlayWith({}, { makeImage("image") });
    select("image");
    auto& v = element("image");
    // 100 points wide at scale 4: the border alone is wider than the overlay.
    v.setTransform(AffineTransform::makeScale(4, 4));
    // The transform and the stored scale are two values, so both are set by hand to the same 4.
    // The image is then 400 points wide against the overlay's 390.
    v.setScale(4);
    // One step asking for a factor of 7: a tenth more.
    sim->wheel(centreInWindow(v), 0, 20, ModifierControl);
    // Gives the wheel gesture time to end before the scale is read.
    sim->advance(0.5);
    EXPECT_NEAR(v.scale(), 4 * 1.1, 1e-5);
}

TEST_F(ElementsTest, TurnsSnapUprightWithinThreeDegrees) {
    struct Case {
        const char* name;
        bool handle;
        double degrees;
        double want;
    };
    // The threshold is exclusive: 2.5 and -2.9 go to 0, while exactly 3.0 stays. Angles are kept
    // within half a turn either way, so 200 becomes 200 - 360 = -160. Handle and two-finger turns
    // follow the same rule.
    const Case cases[] = {
        { "handle at 2.5", true, 2.5, 0 },       { "handle at 3.0", true, 3.0, 3.0 },      { "handle at -2.9", true, -2.9, 0 },
        { "handle past half a turn", true, 200, -160 }, { "fingers at -2", false, -2, 0 }, { "fingers at -4", false, -4, -4 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        overlayWith({ makeText("text") });
        select("text");
        auto& v = element("text");
        if (c.handle)
            turnHandle(v, c.degrees);
        else
            sim->rotate(centreInWindow(v), c.degrees * kPi / 180);
        // The angle is held by the view, by its transform and by the clip. All of them must agree
        // after the gesture, or the element would be drawn differently from what is stored.
        EXPECT_NEAR(v.rotationAngle(), c.want, 1e-3);
        EXPECT_NEAR(v.transformAngle(), c.want, 1e-3);
        EXPECT_NEAR(static_cast<MNTTextElementView&>(v).textClip()->rotationAngle(), c.want, 1e-3);
        // After a snap the off-diagonal terms must be exactly zero. Turning back by the measured
        // angle would leave tiny rounding remains there; with zeros, a is the plain scale.
        if (c.handle && c.want == 0) {
            const AffineTransform t = v.transform();
            EXPECT_EQ(t.b, 0);
            EXPECT_EQ(t.c, 0);
            EXPECT_NEAR(t.a, v.scale(), 1e-6);
        }
        // The handle keeps its size on screen whatever the element's scale.
        EXPECT_NEAR(v.rotateAndScaleButton()->transform().a * v.xscale(), 1, 1e-3);
        overlay->removeFromSuperview();
    }
}

// Texts and images move without a word to the editor until the drag ends, while an effect reports
// each of the 8 moves. In every case the clip ends up where the view is.
TEST_F(ElementsTest, DragsMoveTheClipAndReportAsEachKindDoes) {
    struct Case {
        const char* id;
        int changes;  // reports to the editor while dragging
    };
    for (auto c : { Case { "image", 0 }, Case { "text", 0 }, Case { "effect", 8 } }) {
        SCOPED_TRACE(c.id);
        // A new recorder sets the counts back to zero and also drops the previous hook, which
        // holds a reference to a variable of the iteration before.
        recorder = std::make_shared<Recorder>();
        overlayWith({ makeText("text") }, { makeImage("image") }, { makeEffect("effect", 2) });
        select(c.id);
        auto& v = element(c.id);
        // Copied before the drag, because v is the live view and its centre will change.
        const Point before = v.center();
        const Point start = centreInWindow(v);
        bool gridShown = false;
        // The grid is only visible while the finger is down, so it has to be looked at from within
        // a report. That works for effects alone, the one kind that reports during a drag.
        recorder->onChange = [&](MNTBaseElementView&) { gridShown = overlay->gridView()->alpha() == MNTVideoPlayerElementsView::kGridTouchAlpha; };
        holdAndDrag(start, { start.x + 40, start.y - 10 });
        const Point want { before.x + 40, before.y - 10 };
        EXPECT_NEAR(v.center().x, want.x, 1e-9);
        EXPECT_NEAR(v.center().y, want.y, 1e-9);
        // An effect's clip keeps the corner of its box, so the drag is added to (135, 70) and
        // gives (175, 60). With half the size added, that is the view's new centre (235, 100).
        if (auto* effect = dynamic_cast<MNTVideoEffectClip*>(v.clip().get())) {
            EXPECT_NEAR(effect->cropPosition().x, 135 + 40, 1e-9);
            EXPECT_NEAR(effect->cropPosition().y, 70 - 10, 1e-9);
            EXPECT_TRUE(gridShown);
        } else {
            auto* clip = dynamic_cast<MNTElementClip*>(v.clip().get());
            EXPECT_NEAR(clip->position().x, want.x, 1e-9);
            EXPECT_NEAR(clip->position().y, want.y, 1e-9);
        }
        EXPECT_EQ(recorder->changes, c.changes);
        // Stops the test here if there was no end report, because the next check reads the first
        // entry.
        ASSERT_EQ(recorder->dragEnds.size(), 1u);
        EXPECT_NEAR(recorder->dragEnds[0].x, want.x, 1e-9);
        EXPECT_EQ(overlay->gridView()->alpha(), 0);
        overlay->removeFromSuperview();
    }
}

// An image's clip is updated on every step of a pinch and each step is reported. A text's clip
// keeps its old scale until the fingers lift, and nothing is reported as changed.
TEST_F(ElementsTest, ImagesWriteEveryPinchStepTextsOnlyTheEnd) {
    overlayWith({ makeText("text") }, { makeImage("image") });
    select("image");
    auto& image = static_cast<MNTImageElementView&>(element("image"));
    int consistent = 0;
    recorder->onChange = [&](MNTBaseElementView& v) {
        auto& clip = *image.imageClip();
        // Adds one for each report in which the clip's scale and its size of 100 x 50 times that
        // scale match the view. The sum equals the number of reports only if no step was out of
        // line.
        consistent += &v == &image && std::abs(clip.scale() - image.scale()) < 1e-9 && std::abs(clip.size().width - 100 * image.scale()) < 1e-9 &&
                      std::abs(clip.size().height - 50 * image.scale()) < 1e-9;
    };
    sim->pinch(centreInWindow(image), 1.5, 0.3, 6);
    // One of the six steps may pass without a report.
    EXPECT_GE(recorder->changes, 5);
    EXPECT_EQ(consistent, recorder->changes);
    EXPECT_GT(image.scale(), 1.4);
    EXPECT_EQ(image.imageClip()->scale(), image.scale());

    // The same overlay and recorder serve the second half, so the count starts over and the hook,
    // which is about the image, is removed.
    recorder->changes = 0;
    recorder->onChange = {};
    select("text");
    auto& text = static_cast<MNTTextElementView&>(element("text"));
    // Texts send no change reports, so the test listens to the view's own pinch recognizer to see
    // the clip in mid-gesture.
    text.pinchRecognizer().addTarget([&](GestureRecognizer& r) {
        if (r.state() == GestureState::Changed)
            EXPECT_EQ(text.textClip()->scale(), 1);
    });
    sim->pinch(centreInWindow(text), 1.5, 0.3, 6);
    EXPECT_EQ(recorder->changes, 0);
    EXPECT_GT(text.scale(), 1.4);
    EXPECT_EQ(text.textClip()->scale(), text.scale());
    EXPECT_NEAR(text.textClip()->fontSize(), 25 * text.scale(), 1e-9);
}

// The scale grows by a factor of exp(0.1) per wheel unit: 2 units give exp(0.2), about 1.22. Turns
// add up across gestures, 4 * 5 = 20 degrees and then 2 * 5 back to 10.
TEST_F(ElementsTest, DesktopWheelPinchesAndTurns) {
    overlayWith({ makeText("text") });
    select("text");
    auto& v = element("text");
    const Point c = centreInWindow(v);
    // One notch with Ctrl is a whole pinch; notches with Shift turn by 5 degrees each.
    sim->wheel(c, 0, 2, ModifierControl);
    sim->advance(0.5);
    EXPECT_NEAR(v.scale(), std::exp(0.2), 1e-5);
    EXPECT_EQ(static_cast<MNTTextElementView&>(v).textClip()->scale(), v.scale());
    for (int i = 0; i < 4; ++i)
        sim->wheel(c, 0, 1, ModifierShift);
    sim->advance(0.5);
    EXPECT_NEAR(v.rotationAngle(), 20, 1e-3);
    sim->wheel(c, 0, -2, ModifierShift);
    sim->advance(0.5);
    EXPECT_NEAR(v.rotationAngle(), 10, 1e-3);
    EXPECT_EQ(overlay->gridView()->alpha(), 0);
}

// With nothing selected the overlay lets touches through to what lies beneath. Once an element is
// selected, it receives every touch on the preview, even one far from its own box.
TEST_F(ElementsTest, TouchesReachTheSelectedElementOrFallThrough) {
    auto below = View::make(Rect::make(0, 0, 390, 844));
    int taps = 0;
    below->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { taps++; }));
    // Added before the overlay and so beneath it. Its tap count shows which touches fell through.
    rootView().addSubview(below);
    overlayWith({ makeText("text") }, { makeImage("image") }, { makeEffect("fill", 1) });
    const Point onText = centreInWindow(element("text"));
    sim->tap(onText);
    EXPECT_EQ(taps, 1);
    // hitTest() takes overlay coordinates, so (10, 10) is (10, 110) in the window.
    EXPECT_EQ(overlay->hitTest({ 10, 10 }, nullptr), nullptr);

    select("text");
    EXPECT_EQ(overlay->hitTest({ 10, 10 }, nullptr), &element("text"));  // anywhere on the preview
    // In the overlay this is (20, 20), away from the text but on the preview. The selected text
    // takes the tap and the count stays at 1.
    sim->tap({ 20, 120 });
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(overlay->hitTest({ 10, -5 }, nullptr), nullptr);  // off the preview

    // A fill-mode effect never takes a touch, selected or not.
    overlay->makeElementViewWithClip(element("fill").clip(), true);
    // Selecting the effect has taken the selection from the text, and since the effect takes no
    // touches either, the next tap falls through.
    EXPECT_FALSE(element("text").isSelected());
    EXPECT_EQ(overlay->hitTest({ 10, 10 }, nullptr), nullptr);
    sim->tap(onText);
    EXPECT_EQ(taps, 2);
}

TEST_F(ElementsTest, DoubleTapsReachTheEditorOnlyFromASelectedText) {
    overlayWith({ makeText("text") }, { makeImage("image", 0, 10) });
    auto& image = element("image");
    // Moves the image away from the text, which has the same default position, so that each double
    // tap is aimed at one element only.
    image.setCenter({ 60, 60 });
    overlay->setCurrentTime(seconds(1));
    sim->tap(centreInWindow(element("text")), 2);
    EXPECT_EQ(recorder->doubleTaps, 0);
    select("image");
    sim->tap(centreInWindow(image), 2);
    EXPECT_EQ(recorder->doubleTaps, 0);
    select("text");
    sim->tap(centreInWindow(element("text")), 2);
    EXPECT_EQ(recorder->doubleTaps, 1);
}

// The cancelled touch is not rolled back: the 20 points already moved are written to the clip and
// the grid is hidden, just as after lifting the finger.
TEST_F(ElementsTest, CancelledGesturesEndLikeFinishedOnes) {
    overlayWith({ makeText("text") });
    select("text");
    const Point c = centreInWindow(element("text"));
    window->touchDown(0, c, now());
    // The press has to be held beyond the 0.1 s delay, or the move would not count as a drag.
    sim->advance(0.15);
    window->touchMove(0, { c.x + 20, c.y }, now());
    EXPECT_EQ(overlay->gridView()->alpha(), MNTVideoPlayerElementsView::kGridTouchAlpha);
    window->touchCancel(0, now());
    sim->advance(0);
    EXPECT_EQ(overlay->gridView()->alpha(), 0);
    EXPECT_NEAR(static_cast<MNTTextElementView&>(element("text")).textClip()->position().x, 195 + 20, 1e-9);
}

TEST_F(ElementsTest, SelectionIsOneAtATime) {
    overlayWith({ makeText("a"), makeText("b") });
    select("a");
    select("b");
    EXPECT_FALSE(element("a").isSelected());
    EXPECT_TRUE(element("b").isSelected());
    EXPECT_EQ(overlay->selectedElementView(), &element("b"));
    EXPECT_EQ(recorder->tapped, (std::vector<std::string> { "a", "b" }));
    select("b");
    // Selecting the element that is already selected sends no second report.
    EXPECT_EQ(recorder->tapped.size(), 2u);
    // True when at least one of the two borders shows.
    EXPECT_FALSE(element("a").borderView()->isHidden() && element("b").borderView()->isHidden());
    EXPECT_EQ(element("b").rotateAndScaleButton()->alpha(), 1);
    overlay->deselectAllElements();
    EXPECT_EQ(overlay->selectedElementView(), nullptr);
    EXPECT_TRUE(element("b").borderView()->isHidden());
    EXPECT_EQ(element("b").rotateAndScaleButton()->alpha(), 0);
    EXPECT_EQ(recorder->deselects, 1);
    // Unknown identifiers change nothing.
    overlay->makeElementViewWithClip(makeText("none"), true);
    overlay->removeElementViewWithClipID("none");
    EXPECT_EQ(overlay->elementViews().size(), 2u);
}

// An added image goes above the images already there but below the first text, so it cannot cover
// a title. It is selected at once and reported like a tapped one.
TEST_F(ElementsTest, NewImagesGoBelowTheTexts) {
    overlayWith({ makeText("t1"), makeText("t2") }, { makeImage("i1") });
    auto added = MNTImageElementView::initWithImageClip(makeImage("i2"));
    overlay->addElementView(added);
    std::vector<std::string> order;
    for (auto& v : overlay->elementViews())
        order.push_back(v->clip()->clipID());
    EXPECT_EQ(order, (std::vector<std::string> { "i1", "i2", "t1", "t2" }));
    // The grid must stay the rearmost subview when views are inserted.
    EXPECT_EQ(overlay->subviews().front().get(), overlay->gridView());
    EXPECT_TRUE(added->isSelected());
    EXPECT_EQ(overlay->selectedElementView(), added.get());
    EXPECT_EQ(recorder->tapped, (std::vector<std::string> { "i2" }));
}

TEST_F(ElementsTest, ATextThatOutgrowsTheOverlayIsShrunkToIt) {
    overlayWith({ makeText("text") });
    auto& v = static_cast<MNTTextElementView&>(element("text"));
    auto clip = v.textClip();
    clip->setText("A much longer title that runs far wider than the preview");
    // Without this the label could go on using the picture of the old, short text.
    clip->clearRenderCache();
    v.setClip(clip);
    const double grown = v.frame().size.width;
    // setClip() alone leaves the view too wide. If the text did not outgrow the overlay, the
    // shrinking below would not be tested.
    ASSERT_GT(grown, kPlayer.width);
    overlay->updateElementViewWithClip(clip);
    // The scale is the ratio of the widths. A text grown to 780 points would get 390 / 780 = 0.5
    // and a font size of 12.5.
    EXPECT_NEAR(v.scale(), kPlayer.width / grown, 1e-6);
    EXPECT_NEAR(clip->scale(), v.scale(), 1e-9);
    EXPECT_NEAR(clip->fontSize(), 25 * v.scale(), 1e-6);
    // The text is rendered again at the smaller font size, and its width need not shrink in exact
    // proportion, hence the 3 percent.
    EXPECT_NEAR(v.frame().size.width, kPlayer.width, kPlayer.width * 0.03);
}

// The clip runs from 2 to 5 s with opacity 0.8 and half a second of animation at each end. The
// start belongs to the span and the end does not: at 2.0 it is shown, at 5.0 hidden.
TEST_F(ElementsTest, PhasesFollowTheTimeAsTheExportDrawsThem) {
    struct Case {
        const char* name;
        int32_t inType, outType;
        double t;
        bool shown;
        double alpha;
        Point offset;  // of the centre, points
        double k;      // on the element's scale
    };
    const double W = kPlayer.width, H = kPlayer.height;
    // Fades and scalings multiply the clip's opacity, so halfway gives 0.8 * 0.5 = 0.4. Slides and
    // code 0 expect alpha 1 in spite of the 0.8. Halfway through a slide out the offset is only
    // 2^-5 of the width, about 12.2 points, because the movement starts slowly.
    const Case cases[] = {
        { "before the start", 1, 1, 1.9, false, 0, {}, 1 },
        { "fade in at the start", 1, 1, 2.0, true, 0, {}, 1 },
        { "fade in halfway", 1, 1, 2.25, true, 0.4, {}, 1 },
        { "steady", 1, 1, 2.6, true, 0.8, {}, 1 },
        { "fade out halfway", 1, 1, 4.75, true, 0.4, {}, 1 },
        { "hidden at the end", 1, 1, 5.0, false, 0, {}, 1 },
        { "scale up starts at 0.3", 2, 2, 2.0, true, 0, {}, 0.3 },
        { "scale up out grows as exported", 2, 2, 4.75, true, 0.4, {}, 1 + 5 * 0.5 },
        { "scale down starts at 5", 3, 3, 2.0, true, 0, {}, 5 },
        { "slide left from a canvas right, opaque", 4, 4, 2.0, true, 1, { W, 0 }, 1 },
        { "slide right out halfway", 5, 5, 4.75, true, 1, { std::pow(2.0, -5) * W, 0 }, 1 },
        { "slide up from a canvas below", 6, 6, 2.0, true, 1, { 0, H }, 1 },
        { "slide down from above", 7, 7, 2.0, true, 1, { 0, -H }, 1 },
        { "code 0 during its span", 0, 0, 2.25, true, 1, {}, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto clip = makeText("text", 2, 3);
        clip->setOpacity(0.8);
        clip->setAnimateInType(c.inType);
        clip->setAnimateOutType(c.outType);
        clip->setAnimateInDuration(seconds(0.5));
        clip->setAnimateOutDuration(seconds(0.5));
        overlayWith({ clip });
        auto& v = element("text");
        overlay->setCurrentTime(seconds(c.t));
        EXPECT_EQ(v.isHidden(), !c.shown);
        // A hidden element's other values are not compared; the numbers in those rows are only
        // placeholders.
        if (c.shown) {
            EXPECT_NEAR(v.opacity(), c.alpha, 1e-6);
            EXPECT_NEAR(v.center().x, 195 + c.offset.x, 1e-6);
            EXPECT_NEAR(v.center().y, 110 + c.offset.y, 1e-6);
            EXPECT_NEAR(v.xscale(), c.k, 1e-5);
            // The same numbers as the export, whose canvas is the output in pixels.
            auto exported = MNTElementAnimationAtTime(*clip, seconds(c.t), { W * 2, H * 2 });
            // The export canvas is twice the preview, 780 x 438, so its offsets are halved to
            // compare them in points: 780 / 2 = 390 for a full slide.
            EXPECT_NEAR(exported.offset.x / 2, c.offset.x, 1e-6);
            EXPECT_NEAR(exported.alpha, c.alpha, 1e-6);
        }
        overlay->removeFromSuperview();
    }
}

// At 8 s the clip, which ends at 5 s, would be hidden. The exclusion keeps it visible and also
// overrides its opacity of 0.5.
TEST_F(ElementsTest, AnExcludedClipStaysVisibleAtFullAlpha) {
    auto clip = makeText("text", 2, 3);
    clip->setOpacity(0.5);
    overlayWith({ clip });
    auto& v = element("text");
    overlay->handleElementsVisibilityExcludingClip(clip, seconds(8));
    EXPECT_FALSE(v.isHidden());
    EXPECT_EQ(v.alpha(), 1);
    // The exclusion holds for that one call; the next ordinary time change hides the clip again.
    overlay->setCurrentTime(seconds(8));
    EXPECT_TRUE(v.isHidden());
    // An invalid time is ignored and the last valid one is kept.
    overlay->setCurrentTime(Time::invalid());
    EXPECT_EQ(overlay->currentTime(), seconds(8));
}

// makeText() leaves both durations at zero, so progress at the very start would be 0 / 0. None of
// the animation types may let that reach the position, opacity or scale.
TEST_F(ElementsTest, ZeroLengthAnimationsLeaveTheElementInPlace) {
    for (int32_t type = 1; type <= 7; ++type) {
        SCOPED_TRACE(type);
        auto clip = makeText("text", 2, 3);
        clip->setAnimateInType(type);
        clip->setAnimateOutType(type);
        overlayWith({ clip });
        auto& v = element("text");
        overlay->setCurrentTime(seconds(2));
        EXPECT_EQ(v.center(), clip->position());
        EXPECT_EQ(v.opacity(), 1);
        EXPECT_NEAR(v.xscale(), 1, 1e-9);
        overlay->removeFromSuperview();
    }
}

// What is shown must depend on the time alone, not on the times shown before. The list jumps back
// and forth between the animation in (2 to 2.6 s), the steady part, the animation out (4.4 to 5 s)
// and both sides of the span.
TEST_F(ElementsTest, ScrubbingEndsWhereAFreshRenderIs) {
    const double times[] = { 2.1, 4.9, 2.0, 4.6, 2.3, 9, 3.5, 4.99, 2.05, 0.5, 4.7, 2.2 };
    for (int32_t type = 0; type <= 7; ++type) {
        SCOPED_TRACE(type);
        // Each overlay gets clips of its own. With shared clips, a value wrongly written back
        // while scrubbing would show up in both and go unnoticed.
        auto makeClips = [&] {
            auto text = makeText("text", 2, 3);
            auto image = makeImage("image", 2, 3);
            for (MNTElementClip* c : { static_cast<MNTElementClip*>(text.get()), static_cast<MNTElementClip*>(image.get()) }) {
                c->setOpacity(0.7);
                c->setAnimateInType(type);
                // Pairs each way in with a different way out, so leftovers of one type would show
                // in the other: type 6 goes with (6 + 3) % 8 = 1.
                c->setAnimateOutType((type + 3) % 8);
                c->setAnimateInDuration(seconds(0.6));
                c->setAnimateOutDuration(seconds(0.6));
            }
            return std::pair { text, image };
        };
        auto [text, image] = makeClips();
        overlayWith({ text }, { image });
        auto scrubbed = overlay;
        for (double t : times) {
            scrubbed->setCurrentTime(seconds(t));
            auto [freshText, freshImage] = makeClips();
            auto fresh = MNTVideoPlayerElementsView::initWithVideoProject([&] {
                auto p = makeProject();
                p->setTextClips({ freshText });
                p->setImageClips({ freshImage });
                return p;
            }());
            fresh->setCurrentTime(seconds(t));
            for (const char* id : { "text", "image" }) {
                SCOPED_TRACE(testing::Message() << id << " at " << t);
                auto& a = *scrubbed->getElementViewWithClipID(id);
                auto& b = *fresh->getElementViewWithClipID(id);
                EXPECT_EQ(a.isHidden(), b.isHidden());
                // Hidden views may keep old values, as they are not seen.
                if (b.isHidden())
                    continue;
                // Compared exactly, because even a small rounding error would add up over many
                // time changes.
                EXPECT_EQ(a.center(), b.center());
                EXPECT_EQ(a.opacity(), b.opacity());
                EXPECT_EQ(a.transform(), b.transform());
            }
        }
        overlay->removeFromSuperview();
    }
}

// Rendering text is counted by the label. Selecting, dragging and moving the time must reuse the
// one picture made when the view was built.
TEST_F(ElementsTest, MovingAndSelectingDoNotRenderTheTextAgain) {
    overlayWith({ makeText("text") });
    auto& v = static_cast<MNTTextElementView&>(element("text"));
    const int rendered = v.textLabel()->renderCount();
    EXPECT_EQ(rendered, 1);
    select("text");
    const Point c = centreInWindow(v);
    holdAndDrag(c, { c.x + 30, c.y + 5 });
    for (double t : { 0.5, 3.0, 7.5, 1.0 })
        overlay->setCurrentTime(seconds(t));
    overlay->deselectAllElements();
    select("text");
    sim->render();
    EXPECT_EQ(v.textLabel()->renderCount(), rendered);
    // A pinch changes the font size: one new rendering at its end.
    sim->pinch(centreInWindow(v), 1.3, 0.2, 4);
    EXPECT_EQ(v.textLabel()->renderCount(), rendered + 1);
}

TEST_F(ElementsTest, TextLabelShowsTheRenderingAtItsPointSize) {
    overlayWith({ makeText("text") });
    auto& v = static_cast<MNTTextElementView&>(element("text"));
    auto picture = v.textLabel()->image();
    ASSERT_TRUE(picture);
    // The picture is measured in pixels; divided by the screen's scale it gives points.
    const Size points { picture->pixelWidth() / draw::mainScreenScale(), picture->pixelHeight() / draw::mainScreenScale() };
    EXPECT_EQ(v.textLabel()->bounds().size, points);
    EXPECT_EQ(v.bounds().size, points);
    EXPECT_FALSE(v.textClip()->renderImage());  // the clip's cache is dropped again
    // The border grows with the width; the handle sits on the corner at 25 x 25.
    const double a = points.width / 150;
    uitest::expectRectNear(v.borderView()->frame(), Rect::make(-10 * a, -10 * a, points.width + 20 * a, points.height + 20 * a));
    EXPECT_EQ(v.rotateAndScaleButton()->bounds().size, (Size { 25, 25 }));
    EXPECT_NEAR(v.rotateAndScaleButton()->center().x, points.width + 9.75 * a, 1e-9);
}

// Mode 1 gives an effect without touches or instruction label. Mode 2 gives a box of the crop size
// around the crop's centre, 135 + 60 = 195 and 70 + 40 = 110.
TEST_F(ElementsTest, EffectBoxesFollowTheirContentMode) {
    overlayWith({}, {}, { makeEffect("fill", 1), makeEffect("fit", 2) });
    auto& fill = element("fill");
    auto& fit = static_cast<MNTVideoEffectElementView&>(element("fit"));
    EXPECT_FALSE(fill.isUserInteractionEnabled());
    EXPECT_EQ(static_cast<MNTVideoEffectElementView&>(fill).instructionLabel(), nullptr);
    EXPECT_EQ(fit.bounds().size, (Size { 120, 80 }));
    EXPECT_EQ(fit.center(), (Point { 195, 110 }));
    ASSERT_TRUE(fit.instructionLabel());
    EXPECT_EQ(fit.instructionLabel()->presentationAlpha(), 1);
    // The label is still there after 4.9 s and gone after 5.3 s. The presentation alpha is read
    // because it follows the running animation.
    sim->advance(4.9);
    EXPECT_GT(fit.instructionLabel()->presentationAlpha(), 0.99);
    sim->advance(0.4);
    EXPECT_EQ(fit.instructionLabel()->presentationAlpha(), 0);
}

TEST_F(ElementsTest, TheTextShadowIsBlurredOncePerPicture) {
    auto clip = makeText("text");
    clip->setHasShadow(true);
    overlayWith({ clip });
    auto& v = static_cast<MNTTextElementView&>(element("text"));
    auto* label = v.textLabel();
    EXPECT_EQ(label->textShadowOpacity(), 1);
    EXPECT_EQ(label->textShadowRadius(), v.scale());
    // Covered pixels of the label alone: the glow adds dark ones around the letters.
    auto covered = [&](double shadow) {
        // Switches the shadow through its opacity only, so the two counts differ by the glow
        // alone.
        label->setTextShadowOpacity(shadow);
        auto picture = snapshotView(*label, 2);
        int n = 0;
        for (int y = 0; y < picture->pixelHeight(); ++y)
            for (int x = 0; x < picture->pixelWidth(); ++x)
                n += picture->pixelAt(x, y)->a > 0.05;
        return n;
    };
    const int plain = covered(0);
    EXPECT_GT(covered(1), plain);
    // One blur in all after drawing without and then with the shadow: changing the opacity does
    // not cause another.
    EXPECT_EQ(label->shadowRenderCount(), 1);
    sim->render();
    sim->render();
    EXPECT_EQ(label->shadowRenderCount(), 1);
    // Turning the shadow off must not blur again either.
    v.toggleShadow(false);
    sim->render();
    EXPECT_EQ(label->shadowRenderCount(), 1);
}
