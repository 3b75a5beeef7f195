/*
 * Shows a clip as a strip of thumbnails on which knobs mark a range or a split point. Building
 * takes steps on the main queue: once the tracks are loaded the strip is made, and when its
 * thumbnails are answered the knobs, labels and gestures follow. From then on one gesture handler
 * moves a knob, derives its time from the position and tells the delegate as the mode demands.
 * Holding a knob still widens the strip for finer choice, and letting go narrows it again. A
 * generation number ties thumbnail answers to the current request, so late ones are dropped.
 */
#include "clipscreens/MNTVideoTrimmer.hpp"

#include <algorithm>
#include <cmath>

#include "av/ImageGenerator.hpp"
#include "foundation/Dispatch.hpp"
#include "model/NRVImageRendering.hpp"
#include "model/NRVUtilities.hpp"
#include "model/UIImageExtras.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "ui/Animation.hpp"

using foundation::Time;
using namespace mntpanels;

namespace {

constexpr double kKnobWidth = 30;
// Times are read at the inner edges of the range knobs and at the centre of the split knob; this
// half converts between the two. A start at x 100 means a knob from 70 to 100 with its centre at
// 85.
constexpr double kHalfKnob = kKnobWidth / 2;

// Hidden or transparent: nothing; otherwise the first subview, front to back, that takes the
// point; never the view itself, so touches between the knobs fall through.
ui::View* hitSubviews(ui::View& view, const ui::Point& point, const ui::Event* event) {
    if (view.isHidden() || view.alpha() <= 0)
        return nullptr;
    const auto& subs = view.subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        ui::View* s = it->get();
        foundation::AffineTransform t = s->transformToSuperview();
        // A transform with determinant zero has no inverse, so the point cannot be brought into
        // that subview's coordinates.
        if (t.determinant() == 0)
            continue;
        if (ui::View* hit = s->hitTest(foundation::applyTransform(point, t.inverted()), event))
            return hit;
    }
    return nullptr;
}

// Sits from 30 to 10 above the strip, just clear of the border that begins at 9 above. It is
// visible there because the strip and the trimmer do not clip.
std::shared_ptr<ui::Label> timeLabel(const ui::Color& color) {
    auto label = ui::View::make<ui::Label>(ui::Rect::make(0, -30, 45, 20));
    label->setBackgroundColor(ui::rgba(0, 0, 0, 0.9));
    label->setCornerRadius(2);
    label->setClipsToBounds(true);
    label->setTextColor(color);
    label->setFont(appFont(16));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.3);
    return label;
}

// Passing 0 for the corners leaves the knob square, as the split knob has picture on both sides.
std::shared_ptr<MNTTrimmerKnobView> knob(const ui::Rect& frame, unsigned roundedCorners) {
    auto k = MNTTrimmerKnobView::initWithFrame(frame);
    k->setBackgroundColor(ui::withAlpha(appColor(2), 0.95));
    k->setClipsToBounds(false);
    if (roundedCorners) {
        k->setCornerRadius(5);
        k->setMaskedCorners(roundedCorners);
    }
    return k;
}

double frameMaxX(const ui::View& v) { return v.frame().maxX(); }
double frameMinX(const ui::View& v) { return v.frame().minX(); }

void setCenterX(ui::View& v, double x) { v.setCenter({ x, v.center().y }); }

}  // namespace

// Knobs reach 9 above and below the strip and 30 past its ends, where a test confined to the
// bounds would miss them. The trimmer needs the same override, as the touch passes through it
// first.
ui::View* MNTCustomScrollView::hitTest(const ui::Point& point, const ui::Event* event) { return hitSubviews(*this, point, event); }

ui::View* MNTVideoTrimmer::hitTest(const ui::Point& point, const ui::Event* event) { return hitSubviews(*this, point, event); }

// Pending callbacks hold weak pointers and would find nothing; cancelling here also ends the work
// itself.
MNTVideoTrimmer::~MNTVideoTrimmer() {
    if (m_generator)
        m_generator->cancelAllImageGeneration();
    if (m_longPressTimer)
        m_longPressTimer->invalidate();
}

std::shared_ptr<MNTVideoTrimmer> MNTVideoTrimmer::initWithFrame(const ui::Rect& frame, av::AssetPtr videoAsset,
                                                                const foundation::AffineTransform& videoTransform) {
    auto trimmer = ui::View::make<MNTVideoTrimmer>(frame);
    trimmer->m_videoAsset = std::move(videoAsset);
    trimmer->m_videoTransform = videoTransform;
    trimmer->m_minimumTrimDurationInSeconds = 0.5;
    trimmer->m_textColor = appColor(1);
    // Without an asset the view stays bare: no strip and no knobs, and the time setters merely
    // store their values.
    if (!trimmer->m_videoAsset)
        return trimmer;
    std::weak_ptr<ui::View> weak = trimmer;
    trimmer->m_videoAsset->loadValuesAsynchronously({ "tracks" }, [weak] {
        // The load may finish on another thread, so the views are built from the main queue. The
        // weak pointer lets the trimmer go away in the meantime.
        foundation::dispatch::asyncMain([weak] {
            if (auto self = std::static_pointer_cast<MNTVideoTrimmer>(weak.lock()))
                self->buildStrip();
        });
    });
    return trimmer;
}

// Zero stands for an unusable duration; code that divides by this has to test for it first.
double MNTVideoTrimmer::durationSeconds() const {
    return m_duration.isNumeric() && m_duration.timescale > 0 ? m_duration.seconds() : 0;
}

// Grows while the strip is widened. Positions and times must both be converted with this width, or
// knobs and times drift apart.
double MNTVideoTrimmer::contentWidth() const { return m_scrollView ? m_scrollView->contentSize().width : bounds().size.width; }

// With 10 s on a strip 290 wide, 2.5 s lies at 72.5. An unusable duration puts all times at 0.
double MNTVideoTrimmer::getScrollViewPositionForTime(const Time& t) const {
    double d = durationSeconds();
    if (d == 0)
        return 0;
    return t.seconds() / d * contentWidth();
}

void MNTVideoTrimmer::buildStrip() {
    // The strip is built once; a second call would stack another scroll view on the first.
    if (m_scrollView)
        return;
    Time d = m_videoAsset->duration();
    m_duration = d.isNumeric() && d.timescale > 0 && d.value > 0 ? d : Time::zero();
    // The generator applies the track's own transform; a thumbnail transform that the track does
    // not carry (a composition's track) is applied once more here, so every picture is upright once.
    m_thumbTransform = foundation::AffineTransform::identity();
    if (auto video = m_videoAsset->firstTrackWithMediaType(av::MediaType::Video); video && !(video->preferredTransform() == m_videoTransform))
        m_thumbTransform = m_videoTransform;
    m_generator = av::ImageGenerator::make(m_videoAsset);
    m_generator->setMaximumSize({ 100, 100 });
    m_generator->setAppliesPreferredTrackTransform(true);

    m_minimumTrimDurationInSeconds = 0.5;
    // Holds back delegate calls while finishBuilding derives times from knobs that are not in
    // their final place yet.
    m_firstInit = true;
    // Knobs, borders and time labels hang outside the strip and would be cut off by clipping.
    setClipsToBounds(false);
    ui::View::setUserInteractionEnabled(true);
    const double W = bounds().size.width, H = bounds().size.height;
    m_scrollView = ui::View::make<MNTCustomScrollView>(ui::Rect::make(0, 0, W, H));
    m_scrollView->setContentSize({ W, H });
    m_scrollView->setClipsToBounds(false);
    m_scrollView->setScrollEnabled(true);
    m_scrollView->setMultipleTouchEnabled(true);
    m_scrollView->setTestId("trimmer.strip");
    addSubview(m_scrollView);
    m_container = ui::View::make(ui::Rect::make(0, 0, W, H));
    // The container does clip: its square thumbnails can stick out past the end of the strip.
    m_container->setClipsToBounds(true);
    m_container->setUserInteractionEnabled(false);
    m_scrollView->addSubview(m_container);

    std::weak_ptr<ui::View> weak = weak_from_this();
    // The knobs wait for the whole first batch. Pictures that fail count as answered, and an empty
    // batch completes too, so an unreadable asset still gets knobs. An invalidate in between drops
    // the completion.
    generateThumbImagesForTimes(getThumbTimesStartingAtTime(0, durationSeconds()), [weak](bool, std::optional<foundation::Error>) {
        if (auto self = std::static_pointer_cast<MNTVideoTrimmer>(weak.lock()))
            self->finishBuilding();
    });
}

void MNTVideoTrimmer::finishBuilding() {
    if (m_startKnob)
        return;
    const double W = contentWidth(), H = bounds().size.height;
    const ui::Color light = appColor(1), accent = appColor(2);
    std::weak_ptr<ui::View> weak = weak_from_this();

    // Order of insertion sets the stacking: overlays lie at the bottom, then knobs, borders and
    // time labels. Added later, an overlay could cover a knob and take its touches.
    m_instructionLabel = ui::View::make<ui::Label>(ui::Rect::make(0, 0, W, H));
    m_instructionLabel->setBackgroundColor(ui::rgba(0, 0, 0, 0.7));
    m_instructionLabel->setText(localized("This part will be removed"));
    m_instructionLabel->setTextColor(light);
    m_instructionLabel->setFont(appFont(13));
    m_instructionLabel->setNumberOfLines(3);
    m_instructionLabel->setTextAlignment(ui::TextAlignment::Center);
    m_instructionLabel->setAdjustsFontSizeToFitWidth(true);
    m_instructionLabel->setMinimumScaleFactor(0.3);
    m_instructionLabel->setTestId("trimmer.instruction");
    m_scrollView->addSubview(m_instructionLabel);

    auto partButton = [&](const std::string& title, const ui::Color& color, const char* id) {
        auto b = ui::View::make<ui::Button>(ui::Rect::make(0, 0, W, H));
        b->setBackgroundColor(ui::rgba(0, 0, 0, 0.7));
        b->setTitle(localized(title));
        b->setTitleColor(color);
        if (auto* l = b->titleLabel()) {
            l->setFont(appFont(13));
            l->setNumberOfLines(2);
            l->setAdjustsFontSizeToFitWidth(true);
            l->setMinimumScaleFactor(0.3);
        }
        b->setTestId(id);
        b->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::static_pointer_cast<MNTVideoTrimmer>(weak.lock()))
                self->splitPartButtonTapped(static_cast<ui::Button&>(c));
        });
        m_scrollView->addSubview(b);
        return b;
    };
    m_firstPartButton = partButton("First Part", accent, "trimmer.first");
    m_secondPartButton = partButton("Second Part", light, "trimmer.second");

    m_startKnob = knob(ui::Rect::make(0, -9, kKnobWidth, H + 18), ui::CornerTopLeft | ui::CornerBottomLeft);
    m_startKnob->setTestId("trimmer.start");
    m_endKnob = knob(ui::Rect::make(W, -9, kKnobWidth, H + 18), ui::CornerTopRight | ui::CornerBottomRight);
    m_endKnob->setTestId("trimmer.end");
    // The x of 200 is provisional; choosing split mode moves the knob to the middle.
    m_splitKnob = knob(ui::Rect::make(200, -9, kKnobWidth, H + 18), 0);
    m_splitKnob->setTestId("trimmer.split");
    m_scrollView->addSubview(m_startKnob);
    m_scrollView->addSubview(m_endKnob);
    m_scrollView->addSubview(m_splitKnob);

    auto border = [&](double y) {
        auto v = ui::View::make(ui::Rect::make(0, y, 100, 9));
        v->setBackgroundColor(ui::withAlpha(accent, 0.95));
        v->setUserInteractionEnabled(false);
        m_scrollView->addSubview(v);
        return v;
    };
    m_topBorder = border(-9);
    m_bottomBorder = border(H);

    m_startLabel = timeLabel(m_textColor);
    m_startLabel->setTestId("trimmer.startLabel");
    m_endLabel = timeLabel(m_textColor);
    m_endLabel->setTestId("trimmer.endLabel");
    m_splitLabel = timeLabel(light);
    m_splitLabel->setTestId("trimmer.splitLabel");
    m_scrollView->addSubview(m_startLabel);
    m_scrollView->addSubview(m_endLabel);
    m_scrollView->addSubview(m_splitLabel);
    // These read the provisional frames and run silently because of the first-build flag; the full
    // range is set further down.
    updateTrimStartTimeLabelText();
    updateTrimEndTimeLabelText();
    updateSplitTimeLabelText();

    auto recognizer = [&](MNTTrimmerKnobView& k) {
        auto r = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            if (auto self = std::static_pointer_cast<MNTVideoTrimmer>(weak.lock()))
                self->handleKnobViewLongPressGestureRecognizer(g);
        });
        // With no minimum duration the recogniser begins at touch down and serves as a drag. The
        // hold that widens the strip is measured by a separate timer.
        r->setMinimumPressDuration(0);
        k.addGestureRecognizer(r);
        return r;
    };
    m_startRecognizer = recognizer(*m_startKnob);
    m_endRecognizer = recognizer(*m_endKnob);
    m_splitRecognizer = recognizer(*m_splitKnob);

    repositionTrimmerSubViews();
    m_firstInit = false;
    // Puts the knobs at the strip's ends. The flag is already cleared, but the setters do not call
    // the delegate.
    setTrimStartTime(Time::zero());
    setTrimEndTime(m_duration);
    m_loaded = true;
    if (auto d = delegate())
        d->videoTrimmerLoadedAsset(*this);
    // Runs last, so a finished build ends in trim mode over the full length, whatever was set
    // before.
    setMode(1);
}

// Mode 1 trims, 2 cuts and 3 splits. A change of mode discards the current range and starts from
// the defaults of the new one. An unknown number is stored but leaves times and views as they are.
// Views that do not exist yet are skipped.
void MNTVideoTrimmer::setMode(int mode) {
    m_mode = mode;
    const Time d = m_duration;
    auto show = [](const auto& view, bool visible) {
        if (view)
            view->setHidden(!visible);
    };
    auto knobsMovable = [&](bool movable) {
        if (m_startKnob) {
            m_startKnob->setUserInteractionEnabled(movable);
            m_endKnob->setUserInteractionEnabled(movable);
        }
    };
    switch (mode) {
    case 3:
        // Split starts in the middle. The range knobs go to the ends and are locked, so the border
        // frames the whole strip.
        setSplitTime(foundation::multiplyByFloat64(d, 0.5));
        setTrimStartTime(Time::zero());
        setTrimEndTime(d);
        knobsMovable(false);
        show(m_splitKnob, true), show(m_splitLabel, true), show(m_firstPartButton, true), show(m_secondPartButton, true);
        show(m_startLabel, false), show(m_endLabel, false), show(m_instructionLabel, false);
        break;
    case 2:
        // Cut starts with about the middle third marked: 3.3 s to 6.6 s of a 10 s clip.
        setTrimStartTime(foundation::multiplyByFloat64(d, 0.33));
        setTrimEndTime(foundation::multiplyByFloat64(d, 0.66));
        knobsMovable(true);
        show(m_splitKnob, false), show(m_splitLabel, false), show(m_firstPartButton, false), show(m_secondPartButton, false);
        show(m_startLabel, true), show(m_endLabel, true), show(m_instructionLabel, true);
        break;
    case 1:
        setTrimStartTime(Time::zero());
        setTrimEndTime(d);
        knobsMovable(true);
        show(m_splitKnob, false), show(m_splitLabel, false), show(m_firstPartButton, false), show(m_secondPartButton, false);
        show(m_startLabel, true), show(m_endLabel, true), show(m_instructionLabel, false);
        break;
    default:
        break;
    }
}

// The colour is kept for labels built later. It does not touch the split label, which has a fixed
// colour.
void MNTVideoTrimmer::setTextColor(const ui::Color& color) {
    m_textColor = color;
    if (m_startLabel) {
        m_startLabel->setTextColor(color);
        m_endLabel->setTextColor(color);
    }
}

// Stores the time before any view check, so it holds even when there is no knob. The knob's right
// edge goes to the time's position: at x 72.5 a 30 wide knob starts at 42.5. The delegate is not
// told here; that is up to the caller.
void MNTVideoTrimmer::setTrimStartTime(const Time& t) {
    m_trimStartTime = t;
    double x = getScrollViewPositionForTime(t);
    if (std::isnan(x) || !m_startKnob)
        return;
    auto f = m_startKnob->frame();
    m_startKnob->setFrame(ui::Rect::make(x - f.size.width, f.origin.y, f.size.width, f.size.height));
    m_startLabel->setText(stringFromCMTime(t, true));
    setCenterX(*m_startLabel, m_startKnob->center().x);
    updateTrimAreaBordersSizeAndLocation();
}

void MNTVideoTrimmer::setTrimEndTime(const Time& t) {
    m_trimEndTime = t;
    double x = getScrollViewPositionForTime(t);
    // An invalid time can give a position that is not a number, which must not reach a frame.
    if (std::isnan(x) || !m_endKnob)
        return;
    auto f = m_endKnob->frame();
    // The mirror image of the start knob: the left edge marks the time, so the knob lies outside
    // the range.
    m_endKnob->setFrame(ui::Rect::make(x, f.origin.y, f.size.width, f.size.height));
    m_endLabel->setText(stringFromCMTime(t, true));
    setCenterX(*m_endLabel, m_endKnob->center().x);
    updateTrimAreaBordersSizeAndLocation();
}

void MNTVideoTrimmer::setSplitTime(const Time& t) {
    m_splitTime = t;
    double x = getScrollViewPositionForTime(t);
    if (std::isnan(x) || !m_splitKnob)
        return;
    // The split knob marks its time with its centre and covers 15 of the strip to either side.
    setCenterX(*m_splitKnob, x);
    m_splitLabel->setText(stringFromCMTime(t, true));
    setCenterX(*m_splitLabel, x);
    updateTrimAreaBordersSizeAndLocation();
}

// Fits borders and overlays to the knobs' frames, so it has to run after a knob has moved. With
// inner edges at 72.5 and 200 the borders are 127.5 wide. Widths stop at 0 should the edges cross.
void MNTVideoTrimmer::updateTrimAreaBordersSizeAndLocation() {
    if (!m_startKnob)
        return;
    const double H = bounds().size.height, W = contentWidth();
    const double from = frameMaxX(*m_startKnob), to = frameMinX(*m_endKnob);
    const double width = std::max(0.0, to - from);
    m_topBorder->setFrame(ui::Rect::make(from, -9, width, 9));
    m_bottomBorder->setFrame(ui::Rect::make(from, H, width, 9));
    m_instructionLabel->setFrame(ui::Rect::make(from, 0, width, H));
    // The part buttons end at the edges of the split knob, not at its centre, which keeps them
    // from lying under it.
    m_firstPartButton->setFrame(ui::Rect::make(0, 0, std::max(0.0, frameMinX(*m_splitKnob)), H));
    const double secondFrom = frameMaxX(*m_splitKnob);
    m_secondPartButton->setFrame(ui::Rect::make(secondFrom, 0, std::max(0.0, W - secondFrom), H));
}

void MNTVideoTrimmer::updateTrimStartTimeLabelText() {
    if (!m_startKnob)
        return;
    const double W = contentWidth();
    // The way back from position to time: an inner edge at 72.5 of 290 with 10 s gives 2.5 s. The
    // setter then places the knob from that time again, so both agree.
    setTrimStartTime(foundation::multiplyByFloat64(m_duration, W > 0 ? frameMaxX(*m_startKnob) / W : 0));
    // A start of zero is stored but not reported from here; the gesture handler reports it when
    // the knob is pulled past the left end.
    if (m_trimStartTime <= Time::zero() || m_trimStartTime > m_duration)
        return;
    m_startLabel->setText(stringFromCMTime(m_trimStartTime, true));
    if (!m_firstInit && m_mode == 1)
        if (auto d = delegate())
            d->videoTrimmerUpdatedTrimStartTime(*this, m_trimStartTime);
}

void MNTVideoTrimmer::updateTrimEndTimeLabelText() {
    if (!m_endKnob)
        return;
    const double W = contentWidth();
    setTrimEndTime(foundation::multiplyByFloat64(m_duration, W > 0 ? frameMinX(*m_endKnob) / W : 0));
    // An end equal to the full duration passes and is reported, unlike an end of zero.
    if (m_trimEndTime <= Time::zero() || m_trimEndTime > m_duration)
        return;
    m_endLabel->setText(stringFromCMTime(m_trimEndTime, true));
    if (!m_firstInit && m_mode == 1)
        if (auto d = delegate())
            d->videoTrimmerUpdatedTrimEndTime(*this, m_trimEndTime);
}

// Leaves the delegate alone: a new split time is reported when the finger lifts.
void MNTVideoTrimmer::updateSplitTimeLabelText() {
    if (!m_splitKnob)
        return;
    const double W = contentWidth();
    setSplitTime(foundation::multiplyByFloat64(m_duration, W > 0 ? m_splitKnob->center().x / W : 0));
    m_splitLabel->setText(stringFromCMTime(m_splitTime, true));
}

void MNTVideoTrimmer::centreLabelsOnKnobs() {
    setCenterX(*m_startLabel, m_startKnob->center().x);
    setCenterX(*m_endLabel, m_endKnob->center().x);
    setCenterX(*m_splitLabel, m_splitKnob->center().x);
}

// Holds the two centres at least one knob width apart, where the inner edges meet. With the end
// centre at 200 the start stops at 170, and both edges lie at 185. It backs up the gap test in the
// gesture handler. The split knob matches neither branch.
void MNTVideoTrimmer::preventStartKnobToPassEndKnobWithCurrentX(MNTTrimmerKnobView* k, double x) {
    if (k == m_startKnob.get()) {
        if (x >= m_endKnob->center().x - kKnobWidth) {
            setCenterX(*m_startKnob, m_endKnob->center().x - kKnobWidth);
            setCenterX(*m_startLabel, m_startKnob->center().x);
            updateTrimAreaBordersSizeAndLocation();
            updateTrimStartTimeLabelText();
        }
    } else if (k == m_endKnob.get()) {
        if (x <= m_startKnob->center().x + kKnobWidth) {
            setCenterX(*m_endKnob, m_startKnob->center().x + kKnobWidth);
            setCenterX(*m_endLabel, m_endKnob->center().x);
            updateTrimAreaBordersSizeAndLocation();
            updateTrimEndTimeLabelText();
        }
    }
}

void MNTVideoTrimmer::handleKnobViewLongPressGestureRecognizer(ui::GestureRecognizer& recognizer) {
    auto* k = dynamic_cast<MNTTrimmerKnobView*>(recognizer.view());
    if (!k || !m_startKnob)
        return;
    const bool isStart = k == m_startKnob.get(), isEnd = k == m_endKnob.get();
    // Stays set after the gesture, because collapsing the strip still needs to know which knob was
    // in use.
    m_activeRecognizer = &recognizer;
    ui::Label* label = isStart ? m_startLabel.get() : isEnd ? m_endLabel.get() : m_splitLabel.get();
    // Labels of close knobs can overlap; the one being moved has to be readable.
    m_scrollView->bringSubviewToFront(label);
    const double d = durationSeconds();
    // Clips no longer than the threshold are not widened, so the hold timer is not even started
    // for them.
    const bool canExpand = d > m_minimumPreciseDurationTriggerTresholdSeconds;
    // 300 ticks of 1/600 s, which is 0.5 s, the same as the minimum set when the trimmer is built.
    const Time minimum = Time::make(300, 600);
    // The setters are silent, so snaps to a limit have to be reported explicitly. Outside trim
    // mode the report waits for the release.
    auto tellStart = [&] {
        if (m_mode == 1)
            if (auto dl = delegate())
                dl->videoTrimmerUpdatedTrimStartTime(*this, m_trimStartTime);
    };
    auto tellEnd = [&] {
        if (m_mode == 1)
            if (auto dl = delegate())
                dl->videoTrimmerUpdatedTrimEndTime(*this, m_trimEndTime);
    };

    switch (recognizer.state()) {
    case ui::GestureState::Began:
        // Measured in the strip's content, like the knob's centre, so that their difference can be
        // applied to later touches.
        m_originalTouchPoint = recognizer.locationInView(m_scrollView.get());
        m_originalCenterX = k->center().x;
        if (!m_longPressTimer && canExpand)
            startLongPressTimer();
        updateTrimAreaBordersSizeAndLocation();
        break;
    case ui::GestureState::Changed: {
        // Movement restarts the wait, so the strip widens once the finger has rested for half a
        // second, not half a second after the touch.
        if (!m_longPressModeActive && canExpand) {
            stopLongPressTimer();
            startLongPressTimer();
        }
        const double W = contentWidth();
        // Keeps the distance between finger and knob centre: a knob at 85 touched at 90 goes to
        // 115 when the finger reaches 120, with no jump at the start.
        const double w = recognizer.locationInView(m_scrollView.get()).x + m_originalCenterX - m_originalTouchPoint.x;
        if (w >= -m_widthDifference && w <= W + m_widthDifference) {
            // The room that would remain: up to the other knob's inner edge for a range knob, up
            // to the nearer end of the strip for the split knob.
            double gap = 0;
            if (isStart)
                gap = frameMinX(*m_endKnob) - (w + kHalfKnob);
            else if (isEnd)
                gap = (w - kHalfKnob) - frameMaxX(*m_startKnob);
            else
                gap = w < W / 2 ? w : W - w;
            // The minimum duration in strip units: 290 wide for 10 s makes 14.5 for 0.5 s. Without
            // a duration the limit is infinite and no position is accepted.
            const double least = d > 0 ? W / d * m_minimumTrimDurationInSeconds : INFINITY;
            if (gap >= least) {
                // The knob must move first, since the update that follows reads the time from its
                // frame.
                setCenterX(*k, w);
                if (isStart)
                    updateTrimStartTimeLabelText();
                else if (isEnd)
                    updateTrimEndTimeLabelText();
                else
                    updateSplitTimeLabelText();
                setCenterX(*label, w);
                preventStartKnobToPassEndKnobWithCurrentX(k, w);
                updateTrimAreaBordersSizeAndLocation();
            } else if (isStart) {
                // Too close to the end knob: the start snaps to exactly 0.5 s before the end
                // instead of stopping at the last accepted touch.
                setTrimStartTime(m_trimEndTime - minimum);
                tellStart();
            } else if (isEnd) {
                setTrimEndTime(m_trimStartTime + minimum);
                tellEnd();
            }
        } else if (w < -m_widthDifference && isStart) {
            // A fast drag can leave the strip between two touches; snapping makes sure the true
            // start is reached. The end knob does likewise with the full duration.
            setTrimStartTime(Time::make(0, 600));
            tellStart();
        } else if (w > W + m_widthDifference && isEnd) {
            setTrimEndTime(m_duration);
            tellEnd();
        }
        break;
    }
    case ui::GestureState::Ended:
    case ui::GestureState::Cancelled:
    case ui::GestureState::Failed:
        // A cancelled or failed gesture is treated like a release, otherwise the strip would stay
        // wide with no finger on it.
        if (m_longPressModeActive)
            collapseScrollView();
        // A wait still running would widen the strip after the finger has left.
        stopLongPressTimer();
        if (auto dl = delegate()) {
            // Cut and split report once per gesture, here. Trim has already reported during the
            // drag.
            if (m_mode == 2)
                dl->videoTrimmerUpdatedCutStartTimeCutEndTime(*this, m_trimStartTime, m_trimEndTime);
            else if (m_mode == 3)
                dl->videoTrimmerUpdatedSplitTimeSelectedFirstPart(*this, m_splitTime, m_selectedFirstPart);
        }
        break;
    default:
        break;
    }
}

void MNTVideoTrimmer::splitPartButtonTapped(ui::Button& button) {
    // Any button other than the first counts as the second. The titles swap colours to show the
    // choice, and the delegate hears of it with the split time unchanged.
    m_selectedFirstPart = &button == m_firstPartButton.get();
    m_firstPartButton->setTitleColor(m_selectedFirstPart ? appColor(2) : appColor(1));
    m_secondPartButton->setTitleColor(m_selectedFirstPart ? appColor(1) : appColor(2));
    if (auto d = delegate())
        d->videoTrimmerUpdatedSplitTimeSelectedFirstPart(*this, m_splitTime, m_selectedFirstPart);
}

// MARK: Precise mode

void MNTVideoTrimmer::startLongPressTimer() {
    std::weak_ptr<ui::View> weak = weak_from_this();
    // Fires once after 0.5 s. Storing the timer replaces the old one without stopping it, which is
    // why a restart calls stopLongPressTimer first.
    m_longPressTimer = ui::Timer::scheduled(0.5, false, [weak](ui::Timer& fired) {
        // Only the timer that is still the current one counts (a restart replaced the others).
        if (auto self = std::static_pointer_cast<MNTVideoTrimmer>(weak.lock()); self && self->m_longPressTimer.get() == &fired)
            self->longPressTimerTicked();
    });
}

void MNTVideoTrimmer::stopLongPressTimer() {
    if (m_longPressTimer)
        m_longPressTimer->invalidate();
    m_longPressTimer.reset();
}

void MNTVideoTrimmer::longPressTimerTicked() {
    if (!m_longPressTimer)
        return;
    // Clearing the timer first lets a later gesture start a new one.
    stopLongPressTimer();
    expandScrollView();
}

void MNTVideoTrimmer::expandScrollView() {
    // A second run would record the widened width as the normal one and spoil the offsets worked
    // out from it.
    if (!m_scrollView || m_longPressModeActive)
        return;
    // The device's haptic tick has no desktop counterpart.
    cancelThumbnails();
    clearVideoFramesContainerView();
    // Has to be read before the content size changes, because contentWidth returns the new value
    // afterwards.
    m_nonExpandedWidth = contentWidth();
    // Whole seconds count, at half the visible width each: 10.7 s on a strip 290 wide gives 10
    // times 145, or 1450. About two seconds are then in view at a time.
    const int64_t wholeSeconds = m_duration.timescale > 0 ? m_duration.value / m_duration.timescale : 0;
    const double width = m_scrollView->frame().size.width * static_cast<double>(wholeSeconds) * 0.5;
    const double H = bounds().size.height;
    m_container->setFrame(ui::Rect::make(0, 0, width, H));
    m_scrollView->setContentSize({ width, H });
    m_longPressModeActive = true;
    // Needs the new content size and the recorded old width, so it follows both.
    repositionTrimmerSubViews();
    Time t = Time::zero();
    if (m_mode == 3)
        t = m_splitTime;
    else if (m_activeRecognizer == m_startRecognizer.get())
        t = m_trimStartTime;
    else if (m_activeRecognizer == m_endRecognizer.get())
        t = m_trimEndTime;
    // 1800 ticks are 3 s. Thumbnails are made just around the knob in use, from 2 s to 8 s for a
    // knob at 5 s, as the full widened strip would need many more.
    const Time around = Time::make(1800, 600);
    generateThumbImagesForTimes(getThumbTimesStartingAtTime((t - around).seconds(), (t + around).seconds()), {});
}

void MNTVideoTrimmer::collapseScrollView() {
    if (!m_scrollView)
        return;
    const double H = bounds().size.height;
    // The width must be back to normal before the knobs are placed and the thumbnail times worked
    // out, as both rely on contentWidth.
    m_scrollView->setContentSize({ m_scrollView->frame().size.width, H });
    m_container->setFrame(ui::Rect::make(0, 0, bounds().size.width, H));
    m_longPressModeActive = false;
    cancelThumbnails();
    clearVideoFramesContainerView();
    repositionTrimmerSubViews();
    // Pictures from the first build come out of the cache, so the normal strip refills without
    // decoding them again.
    generateThumbImagesForTimes(getThumbTimesStartingAtTime(0, durationSeconds()), {});
}

// Moves the knobs to the current width and scrolls so that the active one keeps its place under
// the finger. For 10 s widened from 290 to 1450 and a start at 2 s, the knob's centre goes to 275
// and the offset to 232. It shows at 43, as it did before. At normal width the offset comes out as
// 0.
void MNTVideoTrimmer::repositionTrimmerSubViews() {
    if (!m_startKnob)
        return;
    const double W = contentWidth(), N = m_nonExpandedWidth, d = durationSeconds();
    auto r = [d](const Time& t) { return d > 0 ? t.seconds() / d : 0.0; };
    ui::Animator::animate(0.15, [&] {
        if (m_activeRecognizer && m_activeRecognizer == m_startRecognizer.get()) {
            const double start = W * r(m_trimStartTime) - kHalfKnob;
            setCenterX(*m_startKnob, start);
            m_scrollView->setContentOffset({ start - N * r(m_trimStartTime) + kHalfKnob, 0 });
            setCenterX(*m_endKnob, W * r(m_trimEndTime) + kHalfKnob);
        } else if (m_activeRecognizer && m_activeRecognizer == m_endRecognizer.get()) {
            const double end = W * r(m_trimEndTime) + kHalfKnob;
            setCenterX(*m_endKnob, end);
            m_scrollView->setContentOffset({ end - N * r(m_trimEndTime) - kHalfKnob, 0 });
            setCenterX(*m_startKnob, W * r(m_trimStartTime) - kHalfKnob);
        } else if (m_activeRecognizer && m_activeRecognizer == m_splitRecognizer.get()) {
            const double split = W * r(m_splitTime);
            setCenterX(*m_splitKnob, split);
            m_scrollView->setContentOffset({ split - N * r(m_splitTime), 0 });
            // In split mode the range covers the whole clip, so the end knob goes to the new end
            // of the strip, while the start knob is right where it is.
            setCenterX(*m_endKnob, W + kHalfKnob);
        }
        // Labels and borders are derived from the knobs and therefore follow them, within the same
        // animation.
        centreLabelsOnKnobs();
        updateTrimAreaBordersSizeAndLocation();
    });
}

// MARK: Thumbnails

std::vector<Time> MNTVideoTrimmer::getThumbTimesStartingAtTime(double s, double e) const {
    std::vector<Time> times;
    const double W = contentWidth(), H = bounds().size.height, d = durationSeconds();
    // No picture height or no duration (an asset that could not be read): no thumbnails.
    if (H <= 0 || d <= 0 || W <= 0)
        return times;
    // One square picture per strip height: 290 by 60 gives 4.83, rounded up to 5, and for 10 s the
    // times 0, 2, 4, 6 and 8 s.
    const int n = static_cast<int>(std::ceil(static_cast<float>(W / H)));
    // Limits the range to existing pictures, so callers may ask beyond either end. At 1450 wide
    // there are 25, and 2 s to 8 s picks numbers 5 to 19.
    const int first = std::max(0, static_cast<int>(s / d * n));
    const int last = std::min(n, static_cast<int>(e / d * n));
    for (int i = first; i < last; ++i)
        times.push_back(Time::make(static_cast<int64_t>(d * i / n * 600), 600));
    return times;
}

void MNTVideoTrimmer::generateThumbImagesForTimes(const std::vector<Time>& times, GenerationCompletion completion) {
    std::vector<Time> missing;
    for (const Time& t : times) {
        // Keys are ticks of 1/600 s. Answers are stored under their raw value, which matches since
        // the requested times are made with that timescale.
        auto it = m_cache.find(t.convertScale(600, foundation::RoundingMethod::TowardZero).value);
        if (it != m_cache.end())
            insertImageToScrollView(it->second, t);
        else
            missing.push_back(t);
    }
    // Taken now and compared when an answer arrives; a cancel in between raises the member and so
    // marks the answer as outdated.
    const uint64_t generation = m_generation;
    std::weak_ptr<ui::View> weak = weak_from_this();
    if (missing.empty() || !m_generator) {
        // Even with nothing to request the completion is queued, so it does not run inside the
        // call, just as on the path through the generator.
        foundation::dispatch::asyncMain([weak, generation, completion] {
            auto self = std::static_pointer_cast<MNTVideoTrimmer>(weak.lock());
            if (self && self->m_generation == generation && completion)
                completion(true, std::nullopt);
        });
        return;
    }
    m_requested.insert(m_requested.end(), missing.begin(), missing.end());
    // The generator answers one time after another on its worker: the count needs no lock.
    auto remaining = std::make_shared<size_t>(missing.size());
    // A copy for the worker, which must not read the view's members.
    const foundation::AffineTransform turn = m_thumbTransform;
    m_generator->generateImagesAsynchronously(
        missing, [weak, generation, completion, remaining, turn](Time requested, av::PixelBufferPtr frame, Time, av::ImageGeneratorResult result,
                                                                 std::optional<foundation::Error>) {
            ui::Image image;
            if (result == av::ImageGeneratorResult::Succeeded && frame) {
                image = NRVImageRendering::imageFromPixelBuffer(*frame);
                if (image && !turn.isIdentity())
                    image = UIImageExtras::imageRotatedByRadians(*image, std::atan2(turn.b, turn.a));
            }
            // Failures are counted as well, otherwise one bad frame would keep the completion from
            // coming.
            const bool last = --*remaining == 0;
            // Answers go to the main queue and never wait for it; a cancel in between (a newer
            // generation) drops them there.
            foundation::dispatch::asyncMain([weak, generation, completion, requested, image, last] {
                auto self = std::static_pointer_cast<MNTVideoTrimmer>(weak.lock());
                if (!self || self->m_generation != generation)
                    return;
                // A failed time leaves a gap in the strip and is not cached, so a later request
                // tries it again.
                if (image) {
                    self->m_cache[requested.value] = image;
                    self->insertImageToScrollView(image, requested);
                }
                if (last && completion)
                    completion(true, std::nullopt);
            });
        });
}

void MNTVideoTrimmer::insertImageToScrollView(const ui::Image& image, const Time& time) {
    if (!m_container)
        return;
    const double H = bounds().size.height;
    // A picture for a time that is already shown replaces the old view, which keeps duplicates
    // from piling up.
    for (auto it = m_thumbViews.begin(); it != m_thumbViews.end(); ++it)
        if (it->first == time) {
            it->second->removeFromSuperview();
            m_thumbViews.erase(it);
            break;
        }
    auto view = ui::View::make<ui::ImageView>(image);
    view->setContentMode(ui::ContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    // A square of the strip's height, filled and clipped, since pictures come in the clip's own
    // proportions.
    view->setFrame(ui::Rect::make(getScrollViewPositionForTime(time), 0, H, H));
    m_container->addSubview(view);
    m_thumbViews.emplace_back(time, view);
}

std::vector<std::pair<Time, ui::ImageView*>> MNTVideoTrimmer::thumbnailViews() const {
    std::vector<std::pair<Time, ui::ImageView*>> out;
    for (auto& [t, v] : m_thumbViews)
        out.emplace_back(t, v.get());
    // Cached pictures are inserted ahead of decoded ones, so the stored order need not follow
    // time. The raw pointers hold until the strip is cleared or a view is replaced.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return out;
}

// Removes the views but leaves the cache, from which they can be rebuilt.
void MNTVideoTrimmer::clearVideoFramesContainerView() {
    for (auto& [t, v] : m_thumbViews)
        v->removeFromSuperview();
    m_thumbViews.clear();
}

void MNTVideoTrimmer::cancelThumbnails() {
    // Raised before the generator is checked or stopped, so answers already waiting on the main
    // queue are dropped too.
    ++m_generation;
    if (!m_generator)
        return;
    // A generator's cancel flag is reset by its next request, so a new one takes the next
    // request and the old one runs out its queue as cancelled.
    m_generator->cancelAllImageGeneration();
    auto next = av::ImageGenerator::make(m_videoAsset);
    // Must match the settings in buildStrip, because pictures of both generators share one cache
    // and one strip.
    next->setMaximumSize({ 100, 100 });
    next->setAppliesPreferredTrackTransform(true);
    m_generator = next;
}

// Ends background work while the chosen times remain readable. Called before the knobs exist, it
// also drops the pending completion, so they are not built afterwards.
void MNTVideoTrimmer::invalidate() {
    clearVideoFramesContainerView();
    cancelThumbnails();
    stopLongPressTimer();
}
