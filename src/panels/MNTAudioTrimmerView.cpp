/*
 * Keeps a pair of trim times and a pair of draggable knobs in step. Time turns into position in
 * getKnobPositionForTime, and a drag goes the other way: the knob moves, its inner edge is read
 * back as a time, and the matching setter stores that time and places knob, label and borders
 * again. The inner edges carry the meaning, so the start knob lies left of its time and the end
 * knob right of its time. Everything depends on the asset's duration; while that is unknown,
 * positions are NaN and the views stay where they are.
 */
#include "panels/MNTAudioTrimmerView.hpp"

#include <cmath>
#include <random>

#include "draw/Context.hpp"
#include "model/NRVUtilities.hpp"
#include "panels/MNTPanelStyle.hpp"

using foundation::Time;
using namespace mntpanels;

namespace {

// Half of this, 15 points, is the distance between a knob's centre, which follows the finger, and
// the inner edge that marks the time.
constexpr double kKnobWidth = 30;

void setCenterX(ui::View& v, double x) { v.setCenter({ x, v.center().y }); }

// The label spans y -30 to -10, just above the knobs, whose top is at -9. It therefore shows only
// because the strip doesn't clip its children.
std::shared_ptr<ui::Label> timeLabel(bool clipped) {
    auto label = ui::View::make<ui::Label>(ui::Rect::make(0, -30, 45, 20));
    label->setBackgroundColor(ui::rgba(0, 0, 0, 0.9));
    label->setCornerRadius(2);
    label->setClipsToBounds(clipped);
    label->setTextColor(appColor(1));
    label->setFont(appFont(16));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.3);
    return label;
}

// FNV-1a: the same seed on every machine and every run.
uint64_t seedOf(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    // The product is meant to wrap, which unsigned arithmetic defines. Reading bytes as unsigned
    // char keeps values above 127 from being sign-extended into the upper bits.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

// The order matters: the setters need the asset for its duration and the knobs and labels that
// build creates. With an unknown duration the times are still stored, and the knobs keep the
// places build gave them, around the whole strip.
std::shared_ptr<MNTAudioTrimmerView> MNTAudioTrimmerView::initWithFrame(const ui::Rect& frame, av::AssetPtr asset, const Time& trimStartTime,
                                                                        const Time& trimEndTime) {
    auto trimmer = ui::View::make<MNTAudioTrimmerView>(frame);
    trimmer->m_asset = std::move(asset);
    trimmer->build();
    trimmer->setTrimStartTime(trimStartTime);
    trimmer->setTrimEndTime(trimEndTime);
    return trimmer;
}

void MNTAudioTrimmerView::build() {
    const double W = bounds().size.width, H = bounds().size.height;
    const ui::Color accent = appColor(2);
    setBackgroundColor(ui::withAlpha(appColor(3), 0.4));
    setClipsToBounds(false);
    setBarSeed("");
    std::weak_ptr<ui::View> weak = weak_from_this();
    // The recognizer's handler holds the strip weakly, because the strip owns the knob, which owns
    // the recognizer. The height of H + 18 makes a knob cover both 9-point borders.
    auto makeKnob = [&](double x, unsigned corners, const char* id) {
        auto k = MNTTrimmerKnobView::initWithFrame(ui::Rect::make(x, -9, kKnobWidth, H + 18));
        k->setBackgroundColor(ui::withAlpha(accent, 0.95));
        k->setCornerRadius(5);
        k->setMaskedCorners(corners);
        k->setTestId(id);
        k->addGestureRecognizer(std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            if (auto self = std::static_pointer_cast<MNTAudioTrimmerView>(weak.lock()))
                self->knobPanGestureRecognizerChanged(g);
        }));
        addSubview(k);
        return k;
    };
    // Start and end knob begin fully outside the strip, touching x 0 and x W with their inner
    // edges, so the untrimmed range is the full width.
    m_startKnob = makeKnob(-kKnobWidth, ui::CornerTopLeft | ui::CornerBottomLeft, "musictrim.start");
    m_endKnob = makeKnob(W, ui::CornerTopRight | ui::CornerBottomRight, "musictrim.end");
    auto border = [&](double y) {
        // The width of 100 is only a start value; the call at the end of build sets the real one
        // from the knobs, so both knobs and both borders must exist by then.
        auto v = ui::View::make(ui::Rect::make(0, y, 100, 9));
        v->setBackgroundColor(ui::withAlpha(accent, 0.95));
        v->setUserInteractionEnabled(false);
        addSubview(v);
        return v;
    };
    m_topBorder = border(-9);
    m_bottomBorder = border(H);
    m_startLabel = timeLabel(false);
    m_startLabel->setTestId("musictrim.startLabel");
    m_endLabel = timeLabel(true);
    m_endLabel->setTestId("musictrim.endLabel");
    addSubview(m_startLabel);
    addSubview(m_endLabel);
    m_playIndicator = ui::View::make(ui::Rect::make(0, 0, 3, H));
    m_playIndicator->setBackgroundColor(ui::withAlpha(accent, 0.9));
    m_playIndicator->setUserInteractionEnabled(false);
    addSubview(m_playIndicator);
    m_minimumTrimDurationInSeconds = 0.5;
    updateTrimAreaBordersSizeAndLocation();
}

// The generator is local, so the same seed and the same bounds give the same bars again. The
// number and height limits come from the bounds at this moment, and a resized strip needs another
// call. At 300 by 50, k runs from 0 to 48, giving 49 bars of 5 to 44 points; a height of 11 or
// less makes every bar 5.
void MNTAudioTrimmerView::setBarSeed(const std::string& seed) {
    const double W = bounds().size.width, H = bounds().size.height;
    std::mt19937_64 random(seedOf(seed));
    const int spread = std::max(0, static_cast<int>(H) - 11);
    std::uniform_int_distribution<int> pick(0, spread);
    m_barHeights.clear();
    for (int k = 0; k < W / 6 - 1; ++k)
        m_barHeights.push_back(5 + pick(random));
    setNeedsDisplay();
}

void MNTAudioTrimmerView::draw(ui::Canvas& canvas, const ui::Rect&) {
    const double H = bounds().size.height;
    canvas.setFillColor(appColor(1));
    for (size_t k = 0; k < m_barHeights.size(); ++k) {
        const double h = m_barHeights[k];
        // Bars stand 6 points apart from x 3 and are centred vertically: a bar of 20 in a strip of
        // 50 starts at y 15.
        canvas.fillRect(foundation::Rect::make(3 + 6.0 * double(k), (H - h) / 2, 1.5, h));
    }
}

// The knobs lie outside the strip's bounds, so no bounds test is made here and the children are
// asked directly, last added first, as the frontmost one should win. The strip never returns
// itself, so touches on the bars pass through.
ui::View* MNTAudioTrimmerView::hitTest(const ui::Point& point, const ui::Event* event) {
    if (isHidden() || alpha() <= 0)
        return nullptr;
    const auto& subs = subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        ui::View* s = it->get();
        foundation::AffineTransform t = s->transformToSuperview();
        // A transform with determinant zero, such as a scale of 0, has no inverse to map the point
        // with.
        if (t.determinant() == 0)
            continue;
        if (ui::View* hit = s->hitTest(foundation::applyTransform(point, t.inverted()), event))
            return hit;
    }
    return nullptr;
}

// NaN stands for "no usable duration", so callers must test for it before they compare or divide.
double MNTAudioTrimmerView::durationSeconds() const {
    if (!m_asset)
        return NAN;
    Time d = m_asset->duration();
    return d.isNumeric() ? d.seconds() : NAN;
}

// Only the borders are refreshed, from the knobs' present frames. Set the trim times after this to
// place the knobs by the new duration.
void MNTAudioTrimmerView::setAsset(av::AssetPtr asset) {
    m_asset = std::move(asset);
    updateTrimAreaBordersSizeAndLocation();
}

// 15 s of a 60 s song on a 300-point strip gives 75. A zero duration gives infinity or NaN and an
// unknown one gives NaN, so callers check for both.
double MNTAudioTrimmerView::getKnobPositionForTime(const Time& t) const { return t.seconds() / durationSeconds() * bounds().size.width; }

// The time is stored even if it can't be placed yet. The knob's right edge goes to the time's
// position: at 75 the knob covers 45 to 75.
void MNTAudioTrimmerView::setTrimStartTime(const Time& t) {
    m_trimStartTime = t;
    const double x = getKnobPositionForTime(t);
    if (std::isnan(x) || std::isinf(x))
        return;
    auto f = m_startKnob->frame();
    m_startKnob->setFrame(ui::Rect::make(x - f.size.width, f.origin.y, f.size.width, f.size.height));
    m_startLabel->setText(stringFromCMTime(t, true));
    setCenterX(*m_startLabel, m_startKnob->center().x);
    updateTrimAreaBordersSizeAndLocation();
}

// Mirror of the start setter: here the left edge marks the time, so at 225 the knob covers 225 to
// 255.
void MNTAudioTrimmerView::setTrimEndTime(const Time& t) {
    m_trimEndTime = t;
    const double x = getKnobPositionForTime(t);
    if (std::isnan(x) || std::isinf(x))
        return;
    auto f = m_endKnob->frame();
    m_endKnob->setFrame(ui::Rect::make(x, f.origin.y, f.size.width, f.size.height));
    m_endLabel->setText(stringFromCMTime(t, true));
    setCenterX(*m_endLabel, m_endKnob->center().x);
    updateTrimAreaBordersSizeAndLocation();
}

// The head is centred on the time, without clamping: 30 s of 60 s lands in the middle, and a time
// past the end lands beyond the strip.
void MNTAudioTrimmerView::setCurrentPlayTime(double seconds) {
    const double ratio = seconds / durationSeconds();
    if (std::isnan(ratio) || std::isinf(ratio))
        return;
    setCenterX(*m_playIndicator, ratio * bounds().size.width);
}

void MNTAudioTrimmerView::updateTrimAreaBordersSizeAndLocation() {
    const double from = m_startKnob->frame().maxX(), to = m_endKnob->frame().minX(), H = bounds().size.height;
    if (std::isnan(from) || std::isnan(to))
        return;
    // If the knobs meet or cross, the borders shrink to nothing instead of getting a negative
    // width.
    const double width = std::max(0.0, to - from);
    m_topBorder->setFrame(ui::Rect::make(from, -9, width, 9));
    m_bottomBorder->setFrame(ui::Rect::make(from, H, width, 9));
}

void MNTAudioTrimmerView::updateTrimStartTimeLabelText() {
    const double d = durationSeconds(), W = bounds().size.width;
    if (std::isnan(d) || W <= 0)
        return;
    // Reads the knob's inner edge back as a time in 600ths of a second: 75 of 300 points in a 60 s
    // song is 15 s. The setter then places the knob again from the rounded time, so knob and
    // stored time agree.
    setTrimStartTime(Time::makeWithSeconds(d * m_startKnob->frame().maxX() / W, 600));
    // The setter wrote the label; a time at the very start (0) keeps that text too.
    if (m_trimStartTime.seconds() > 0 && m_trimStartTime.seconds() <= d)
        m_startLabel->setText(stringFromCMTime(m_trimStartTime, true));
}

void MNTAudioTrimmerView::updateTrimEndTimeLabelText() {
    const double d = durationSeconds(), W = bounds().size.width;
    if (std::isnan(d) || W <= 0)
        return;
    setTrimEndTime(Time::makeWithSeconds(d * m_endKnob->frame().minX() / W, 600));
    if (m_trimEndTime.seconds() > 0 && m_trimEndTime.seconds() <= d)
        m_endLabel->setText(stringFromCMTime(m_trimEndTime, true));
}

// Any recognizer view other than the start knob counts as the end knob.
void MNTAudioTrimmerView::knobPanGestureRecognizerChanged(ui::GestureRecognizer& recognizer) {
    const bool isStart = recognizer.view() == m_startKnob.get();
    MNTTrimmerKnobView& knob = isStart ? *m_startKnob : *m_endKnob;
    ui::Label& label = isStart ? *m_startLabel : *m_endLabel;
    const double W = bounds().size.width;
    if (recognizer.state() == ui::GestureState::Changed) {
        const double x = recognizer.locationInView(this).x;
        // The centre may go half a knob past either end, which is where the inner edge reaches 0
        // or W. A move beyond that is dropped, not clamped, so the knob stays at its last accepted
        // place.
        if (x < -kKnobWidth / 2 || x > W + kKnobWidth / 2)
            return;
        // The distance that would remain between the inner edges if the move were accepted. With
        // the finger at 60 the start edge would be at 75; against an end edge at 225 the gap is
        // 150.
        const double gap = isStart ? m_endKnob->frame().minX() - (x + kKnobWidth / 2) : (x - kKnobWidth / 2) - m_startKnob->frame().maxX();
        const double d = durationSeconds();
        if (std::isnan(d) || d <= 0)
            return;
        // The minimum duration in points: 0.5 s of 60 s on 300 points is 2.5. Testing before
        // anything moves keeps a refused drag from leaving knob, label and time out of step.
        if (gap < W / d * m_minimumTrimDurationInSeconds)
            return;
        // The knob must move first, as the label update further down derives the time from the
        // knob's frame.
        setCenterX(knob, x);
        updateTrimAreaBordersSizeAndLocation();
        setCenterX(label, x);
        if (isStart)
            updateTrimStartTimeLabelText();
        else
            updateTrimEndTimeLabelText();
    } else if (recognizer.state() == ui::GestureState::Ended && !m_firstInit) {
        // Reached only at the end of a drag and while m_firstInit is false; the times were already
        // stored during the moves.
        if (auto dl = delegate()) {
            if (isStart)
                dl->audioTrimmerChangedTrimStartTime(*this, m_trimStartTime);
            else
                dl->audioTrimmerChangedTrimEndTime(*this, m_trimEndTime);
        }
    }
}
