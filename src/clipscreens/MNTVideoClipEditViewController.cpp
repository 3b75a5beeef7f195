/*
 * Runs the screen on which one clip of a project is cropped, turned, recolored and retimed while a
 * player shows the result. The constructor takes a snapshot of the clip; edits of crop, color,
 * background, speed and orientation go straight into the live clip, and Cancel undoes them by
 * writing the snapshot back. Crop gestures move m_videoClipView, whose frame is copied into the
 * clip before the player redraws. Length and volume stay in their sliders until Done, which also
 * works out what the change frees or pushes on the timeline. Cancel and Done end in the same
 * closing method, which m_finished lets through once.
 */
#include "clipscreens/MNTVideoClipEditViewController.hpp"

#include <algorithm>
#include <cmath>

#include "engine/MNTVideoClipComposition.hpp"
#include "foundation/Dispatch.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/NRVUtilities.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "ui/Animation.hpp"
#include "ui/ProgressOverlay.hpp"
#include "ui/Window.hpp"

using foundation::AffineTransform;
using foundation::Point;
using foundation::Size;
using foundation::Time;
using foundation::TimeRange;
using mntpanels::appColor;
using mntpanels::appFont;
using mntpanels::localized;
using ui::Rect;

namespace {

constexpr double kTitleHeight = 50;
constexpr double kBarHeight = 40;
// Distance from the bottom safe edge up to the lower edge of the playback bar. The 60-point menu
// takes the lowest part of it, which leaves 180 - 60 = 120 points for the panels.
constexpr double kBarBottomOffset = 180;
constexpr double kMenuHeight = 60;

// One color control. The type is the button's tag and also the case number in adjustmentValue()
// and setAdjustmentValue(), so a new control needs an entry here and a case in both.
struct Adjustment {
    int type;
    const char* caption;
    Rect frame;
    float minimum, maximum;
};
// The order matters in createAndPlaceSubViews(): the first entry gives the slider its opening
// range, and the last one's right edge sets the width of the scrolling row. The frames are laid
// out by hand with 10 points between buttons, so a wider button moves those after it.
const Adjustment kAdjustments[] = {
    { 1, "BRIGHTNESS", Rect::make(10, 10, 85, 30), -0.1f, 0.1f },
    { 2, "CONTRAST", Rect::make(105, 10, 70, 30), 0.9f, 1.1f },
    { 3, "SATURATION", Rect::make(185, 10, 80, 30), 0.5f, 1.5f },
    { 4, "EXPOSURE", Rect::make(275, 10, 75, 30), -1.0f, 1.0f },
    { 5, "VIBRANCY", Rect::make(360, 10, 70, 30), -1.0f, 1.0f },
};

const Adjustment* adjustmentOfType(int type) {
    for (const auto& a : kAdjustments)
        if (a.type == type)
            return &a;
    // An unknown type gives null; adjustmentButtonTapped() then leaves the slider's range and
    // value as they were.
    return nullptr;
}

double adjustmentValue(const MNTVideoClip& clip, int type) {
    switch (type) {
    case 1: return clip.brightness();
    case 2: return clip.contrast();
    case 3: return clip.saturation();
    case 4: return clip.exposure();
    case 5: return clip.vibrancy();
    default: return 0;
    }
}

// The counterpart of adjustmentValue(): the case numbers of the two must agree, or the slider
// would open on one property and write another. An unknown type changes nothing.
void setAdjustmentValue(MNTVideoClip& clip, int type, double value) {
    switch (type) {
    case 1: clip.setBrightness(value); break;
    case 2: clip.setContrast(value); break;
    case 3: clip.setSaturation(value); break;
    case 4: clip.setExposure(value); break;
    case 5: clip.setVibrancy(value); break;
    default: break;
    }
}

// The scale along x, taken from both entries that contribute to x, so that it survives a quarter
// turn: with a = 0 and c = -1.5 the result is still 1.5. The y scale below works the same way with
// b and d.
double xScaleOf(const AffineTransform& t) { return std::sqrt(t.a * t.a + t.c * t.c); }
double yScaleOf(const AffineTransform& t) { return std::sqrt(t.b * t.b + t.d * t.d); }
// A layer's "transform.scale": the uniform scale in single precision.
float uniformScaleOf(const AffineTransform& t) { return static_cast<float>(xScaleOf(t)); }

// A quarter turn with exact entries (no cos(pi/2) residue): +1 is +pi/2, -1 is -pi/2.
AffineTransform quarterTurn(int sign) { return { 0, static_cast<double>(sign), static_cast<double>(-sign), 0, 0, 0 }; }

// Cuts down to whole 600ths of a second: 1.2345 s is 740.7 units and becomes 740. The result is
// thus not later than a positive input.
Time secondsTime(double s) { return Time::make(static_cast<int64_t>(std::trunc(s * 600)), 600); }

// Only the size matters here; updateSliderValueLabelWithTextPositionFor() sets the center, above
// the slider's thumb.
std::shared_ptr<ui::Label> valueLabel(double width) {
    auto l = ui::View::make<ui::Label>();
    l->setFrame(Rect::make(0, 0, width, 35));
    l->setFont(appFont(30));
    l->setTextColor(appColor(1));
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setBackgroundColor(ui::Color::clear());
    return l;
}

// A continuous slider reports its value while the finger is still moving. Handlers on ValueChanged
// therefore run many times in one drag and should stay cheap; the speed slider leaves its costly
// work to the touch-up event for this reason.
std::shared_ptr<ui::Slider> panelSlider(float minimum, float maximum) {
    auto s = ui::View::make<ui::Slider>();
    s->setMinimumValue(minimum);
    s->setMaximumValue(maximum);
    s->setContinuous(true);
    s->setMinimumTrackTintColor(appColor(2));
    s->setMaximumTrackTintColor(appColor(1));
    return s;
}

// The alpha argument tints only the background. The panel itself starts at alpha 0 and stays
// invisible until menuButtonTappedWithTag() sets it to 1.
std::shared_ptr<ui::View> panelView(double alpha) {
    auto v = ui::View::make();
    v->setBackgroundColor(ui::withAlpha(appColor(3), alpha));
    v->setAlpha(0);
    return v;
}

}  // namespace

// ---- Opening ------------------------------------------------------------------------------

MNTVideoClipEditViewController::MNTVideoClipEditViewController(std::shared_ptr<MNTVideoProject> project, std::shared_ptr<MNTVideoClip> clip)
    : MNTBaseViewController(true), m_videoProject(std::move(project)), m_videoClip(std::move(clip)) {
    // Must be set before setZoomScales() runs below, which swaps the crop's sides when it is true.
    // It records turns made on this screen, not the rotation the clip came with.
    m_isRotated = false;
    m_selectedAdjustmentType = 1;
    auto& c = *m_videoClip;
    // From here on the values that cancelButtonTapped() writes back. A new property that the
    // screen edits live needs a field here and a line there, or Cancel would leave its change in
    // the clip.
    m_initialBrightness = c.brightness();
    m_initialContrast = c.contrast();
    m_initialSaturation = c.saturation();
    m_initialExposure = c.exposure();
    m_initialVibrancy = c.vibrancy();
    m_initialVideoTimeScaleFactor = c.videoTimeScaleFactor();
    m_initialCropSize = c.cropSize();
    m_initialCropPosition = c.cropPosition();
    m_initialBackgroundCanvasColor = c.backgroundCanvasColor();
    m_initialBackgroundEffect = c.backgroundEffect();
    m_initialRotationAngle = c.rotationAngle();
    m_initialSx = c.sx();
    m_initialSy = c.sy();
    m_videoClipComposition = MNTVideoClipComposition::initWithVideoClip(m_videoClip, m_videoProject);
    // Length and volume are kept for another purpose than the values above: they set the opening
    // position of their sliders, and the length tells Done whether it has changed. Neither needs
    // restoring on Cancel, since the clip receives them in Done.
    m_initialDuration = mntpanels::secondsOf(c.duration());
    m_initialVolume = c.volume();
    // Reads m_initialCropSize and m_isRotated, so it comes after both are set.
    setZoomScales();
}

std::shared_ptr<MNTVideoClipEditViewController> MNTVideoClipEditViewController::initWithVideoProject(const std::shared_ptr<MNTVideoProject>& project,
                                                                                                     const std::shared_ptr<MNTVideoClip>& clip) {
    // The constructor dereferences both pointers, so a missing project or clip has to be turned
    // away here; the caller gets null instead of a screen.
    if (!project || !clip)
        return nullptr;
    return std::make_shared<MNTVideoClipEditViewController>(project, clip);
}

MNTVideoClipEditViewController::~MNTVideoClipEditViewController() {
    // The view exists only if the screen was loaded. After a normal close the player has usually
    // been invalidated already by the dismissal's completion, so this call can be the second one.
    if (m_videoPlayerView)
        m_videoPlayerView->invalidate();
}

// Needs a shared_ptr that already owns the object, so it can't be used in the constructor or the
// destructor. The first use is in viewDidLoad().
std::shared_ptr<MNTVideoClipEditViewController> MNTVideoClipEditViewController::self() {
    return std::static_pointer_cast<MNTVideoClipEditViewController>(shared_from_this());
}

// ---- Views --------------------------------------------------------------------------------

void MNTVideoClipEditViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    // Has to come first: the menu buttons below go into m_bottomMenuView, and the panels, the
    // player and the time slider are used further down.
    createAndPlaceSubViews();
    const bool fromImage = m_videoClip->isCreatedFromImage();
    struct Item {
        int tag;
        const char* image;
        const char* caption;
        const char* id;
        bool present;
    };
    // The last column picks the buttons by the kind of clip: a still gets Duration and has no
    // Volume or Speed, a movie the reverse. That makes four buttons for a still and five for a
    // movie, and layoutForSize() spaces them by that number.
    const Item items[] = {
        { MenuTagBackground, "BackgroundIcon", "BACKGROUND", "clipedit.menu.background", true },
        { MenuTagDuration, "DurationIcon", "DURATION", "clipedit.menu.duration", fromImage },
        { MenuTagVolume, "VolumeIcon", "VOLUME", "clipedit.menu.volume", !fromImage },
        { MenuTagOrientation, "OrientationIcon", "ORIENTATION", "clipedit.menu.orientation", true },
        { MenuTagAdjustments, "AdjustmentsIcon", "CONTROLS", "clipedit.menu.controls", true },
        { MenuTagSpeed, "SpeedIcon", "SPEED", "clipedit.menu.speed", !fromImage },
    };
    auto me = self();
    for (const auto& item : items) {
        if (!item.present)
            continue;
        auto b = MNTMenuButton::initWithImage(ui::imageNamed(item.image), { 63, 35 }, 0, localized(item.caption), 0, ui::Color::clear());
        b->setTag(item.tag);
        b->setDelegate(me);
        b->setTextFont(appFont(12));
        b->setTestId(item.id);
        // Background opens as the highlighted entry. Its menu is also the one panel whose alpha
        // createAndPlaceSubViews() doesn't set to 0.
        b->setImageColor(item.tag == MenuTagBackground ? appColor(2) : appColor(1));
        m_bottomMenuView->addSubview(b);
        m_menuButtons.push_back(b);
    }
    if (fromImage) {
        // Hidden works apart from alpha: a panel hidden here stays out of sight even if its alpha
        // is later set to 1.
        m_durationSettingsView->setHidden(false);
        // The bar is hidden for stills but still gets its frame in layoutForSize(); showGrid()
        // relies on that frame to find the top of the panel area.
        m_videoPlayerControlsView->setHidden(true);
        m_speedSettingsView->setHidden(true);
    } else {
        m_durationSettingsView->setHidden(true);
        m_videoPlayerControlsView->setHidden(false);
    }
    m_videoPlayerView->setCurrentTime(Time::zero());
    // Sets the time slider's range, so it runs before the slider gets its value.
    updateTotalVideoDurationLabel();
    videoTimeSlider()->setValue(0);
}

// Builds the view tree without frames for the outer views; layoutForSize() places them later. The
// order of the addSubview() calls is the stacking order from back to front, so moving a block can
// cover a control or take its touches.
void MNTVideoClipEditViewController::createAndPlaceSubViews() {
    auto root = view();
    auto me = self();
    // The screen owns the controls and the controls own these callbacks. A strong pointer in a
    // callback would close a circle and keep the screen alive after it is dismissed.
    std::weak_ptr<MNTVideoClipEditViewController> weak = me;
    auto action = [weak](void (MNTVideoClipEditViewController::*method)()) {
        return [weak, method](ui::Control&) {
            if (auto s = weak.lock())
                ((*s).*method)();
        };
    };
    // Hands the sender to the method as a slider. The cast is unchecked, so this helper may be
    // attached to sliders only.
    auto sliderAction = [weak](void (MNTVideoClipEditViewController::*method)(ui::Slider&)) {
        return [weak, method](ui::Control& c) {
            if (auto s = weak.lock())
                ((*s).*method)(static_cast<ui::Slider&>(c));
        };
    };

    m_cancelButton = ui::View::make<ui::Button>();
    m_cancelButton->setTitle(localized("CANCEL"));
    m_cancelButton->titleLabel()->setFont(appFont(16));
    m_cancelButton->titleLabel()->setTextAlignment(ui::TextAlignment::Left);
    m_cancelButton->setTitleColor(appColor(1));
    m_cancelButton->setContentEdgeInsets({ 0, 10, 0, 0 });
    m_cancelButton->setTestId("clipedit.cancel");
    m_cancelButton->addTarget(ui::ControlEventTouchUpInside, action(&MNTVideoClipEditViewController::cancelButtonTapped));
    root->addSubview(m_cancelButton);

    m_titleLabel = ui::View::make<ui::Label>();
    m_titleLabel->setText(localized("EDIT CLIP"));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_titleLabel->setFont(appFont(16));
    m_titleLabel->setTextColor(appColor(0));
    root->addSubview(m_titleLabel);

    m_doneButton = ui::View::make<ui::Button>();
    m_doneButton->setTitle(localized("DONE"));
    m_doneButton->titleLabel()->setFont(appFont(16));
    m_doneButton->titleLabel()->setTextAlignment(ui::TextAlignment::Right);
    m_doneButton->setTitleColor(appColor(1));
    m_doneButton->setContentEdgeInsets({ 0, 0, 0, 10 });
    m_doneButton->setTestId("clipedit.done");
    m_doneButton->addTarget(ui::ControlEventTouchUpInside, action(&MNTVideoClipEditViewController::doneButtonTapped));
    root->addSubview(m_doneButton);

    m_canvasCenteringView = ui::View::make();
    root->addSubview(m_canvasCenteringView);
    m_canvasContainerView = ui::View::make();
    m_canvasContainerView->setClipsToBounds(true);
    m_canvasContainerView->setTestId("clipedit.canvas");
    m_canvasCenteringView->addSubview(m_canvasContainerView);

    m_videoPlayerContainerView = ui::View::make<MNTVideoPlayerContainerView>();
    m_videoPlayerContainerView->setClipsToBounds(false);
    m_canvasContainerView->addSubview(m_videoPlayerContainerView);
    const Size V = m_videoProject->videoPlayerSize();
    // The container is exactly as large as the project's player size. Everything inside it, the
    // crop frame included, is therefore measured in the units of the clip's crop position and
    // size, whatever scale the canvas around it has.
    m_videoPlayerContainerView->setBounds(Rect::make(0, 0, V.width, V.height));
    setupPlayerView();

    m_videoClipView = ui::View::make<MNTVideoClipView>();
    m_videoClipView->setBackgroundColor(ui::Color::clear());
    m_videoClipView->setAlpha(0.25);
    m_videoClipView->setTestId("clipedit.cropFrame");
    // The frame is set while the view has no transform, so scale 1 stands for the crop size at
    // opening. The limits from setZoomScales() are relative to that size.
    m_videoClipView->setFrame(Rect::make(m_initialCropPosition.x, m_initialCropPosition.y, m_initialCropSize.width, m_initialCropSize.height));
    m_press = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto s = weak.lock())
            s->handleUILongPressGestureRecognizer(static_cast<ui::LongPressGestureRecognizer&>(g));
    });
    // With no waiting time the press begins as soon as a finger lands, which turns the recognizer
    // into a drag: Began stores the starting point and Changed moves the frame.
    m_press->setMinimumPressDuration(0);
    m_pinch = std::make_shared<ui::PinchGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto s = weak.lock())
            s->handleScalePinchGestureRecognizer(static_cast<ui::PinchGestureRecognizer&>(g));
    });
    // The press is already active when the second finger of a pinch arrives, so both recognizers
    // get the callback that decides whether they may run together. If the screen is gone, the
    // answer is no.
    for (auto* r : { static_cast<ui::GestureRecognizer*>(m_press.get()), static_cast<ui::GestureRecognizer*>(m_pinch.get()) })
        r->shouldRecognizeSimultaneously = [weak](ui::GestureRecognizer& a, ui::GestureRecognizer& b) {
            auto s = weak.lock();
            return s && s->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(a, b);
        };
    m_videoClipView->addGestureRecognizer(m_press);
    m_videoClipView->addGestureRecognizer(m_pinch);
    m_videoPlayerContainerView->addSubview(m_videoClipView);

    // The canvas is a square with the player's longer side, so one grid fits landscape and
    // portrait projects: a 320 x 180 player gives a 320 x 320 grid.
    const double S = std::max(V.width, V.height);
    m_canvasGridView = MNTGridView::initWithFrame(Rect::make(0, 0, S, S));
    m_canvasGridView->setUserInteractionEnabled(false);
    m_canvasGridView->setAlpha(0.3);
    m_canvasGridView->setHidden(true);
    m_canvasContainerView->addSubview(m_canvasGridView);

    for (auto* overlay : { &m_ratioOverlayTopOrLeft, &m_ratioOverlayBottomOrRight }) {
        *overlay = ui::View::make();
        (*overlay)->setBackgroundColor(ui::withAlpha(ui::Color::black(), 0.5));
        (*overlay)->setClipsToBounds(true);
        (*overlay)->setUserInteractionEnabled(false);
        // These lie above the player and the crop frame and darken the parts of the square outside
        // the player. They take no touches, so a drag that starts on one can reach the crop frame
        // below.
        m_canvasContainerView->addSubview(*overlay);
    }

    m_clipScalingInstructionsLabel = ui::View::make<ui::Label>();
    m_clipScalingInstructionsLabel->setText(localized("Scale and crop the video clip\nby pinching with two fingers"));
    m_clipScalingInstructionsLabel->setTextColor(appColor(1));
    m_clipScalingInstructionsLabel->setBackgroundColor(ui::withAlpha(appColor(3), 0.5));
    m_clipScalingInstructionsLabel->setCornerRadius(5);
    m_clipScalingInstructionsLabel->setClipsToBounds(true);
    m_clipScalingInstructionsLabel->setNumberOfLines(3);
    m_clipScalingInstructionsLabel->setTextAlignment(ui::TextAlignment::Center);
    m_clipScalingInstructionsLabel->setFont(appFont(18));
    m_clipScalingInstructionsLabel->setAdjustsFontSizeToFitWidth(true);
    m_clipScalingInstructionsLabel->setUserInteractionEnabled(false);
    m_videoPlayerContainerView->addSubview(m_clipScalingInstructionsLabel);

    m_fitFillButton = ui::View::make<ui::Button>();
    m_fitFillButton->setBackgroundColor(ui::withAlpha(appColor(3), 0.7));
    m_fitFillButton->setCornerRadius(18);
    m_fitFillButton->setClipsToBounds(true);
    // The tag remembers what the next tap does, and the title shows the same: 0 fits the clip into
    // the canvas, 1 fills the canvas. fitFillButtonTapped() has to change both together.
    m_fitFillButton->setTag(0);
    m_fitFillButton->setTitle(mntpanels::upperCased(localized("Fit")));
    m_fitFillButton->setTitleColor(appColor(1));
    m_fitFillButton->titleLabel()->setFont(appFont(14));
    m_fitFillButton->setTestId("clipedit.fitFill");
    m_fitFillButton->addTarget(ui::ControlEventTouchUpInside, action(&MNTVideoClipEditViewController::fitFillButtonTapped));
    m_canvasContainerView->addSubview(m_fitFillButton);

    m_videoPlayerControlsView = MNTVideoPlayerControlsView::init();
    m_videoPlayerControlsView->setBackgroundColor(ui::withAlpha(ui::Color::black(), 0.7));
    m_videoPlayerControlsView->videoPlayButton()->addTarget(ui::ControlEventTouchUpInside, action(&MNTVideoClipEditViewController::videoPlayButtonTapped));
    m_videoPlayerControlsView->videoTimeSlider()->addTarget(ui::ControlEventValueChanged,
                                                            sliderAction(&MNTVideoClipEditViewController::videoTimeSliderValueChanged));
    root->addSubview(m_videoPlayerControlsView);

    // Duration (stills).
    m_durationSettingsView = panelView(0.2);
    m_durationSettingsView->setTestId("clipedit.durationPanel");
    m_durationSlider = panelSlider(0.5f, 30.0f);
    const double d = m_initialDuration;
    // Label and Done cut values above 1 down to whole seconds. The added half second keeps the
    // opening value clear of the border: 3 s is placed at 3.5 and reads as 3 again, where a value
    // slightly below 3 would turn into 2. Values up to 1 aren't cut and need no margin.
    m_durationSlider->setValue(static_cast<float>(d > 1 ? d + 0.5 : d));
    m_durationSlider->setTestId("clipedit.durationSlider");
    m_durationSlider->addTarget(ui::ControlEventValueChanged, sliderAction(&MNTVideoClipEditViewController::durationSliderValueChanged));
    m_durationSettingsView->addSubview(m_durationSlider);
    m_durationSliderValueLabel = valueLabel(100);
    m_durationSettingsView->addSubview(m_durationSliderValueLabel);
    root->addSubview(m_durationSettingsView);

    m_backgroundEffectsMenuView = MNTBackgroundEffectsMenuView::init();
    m_backgroundEffectsMenuView->setDelegate(me);
    root->addSubview(m_backgroundEffectsMenuView);

    m_orientationOptionsMenuView = MNTOrientationOptionsMenuView::init();
    m_orientationOptionsMenuView->setDelegate(me);
    m_orientationOptionsMenuView->setAlpha(0);
    root->addSubview(m_orientationOptionsMenuView);

    // Volume (movies).
    m_volumeSettingsView = panelView(0.2);
    m_volumeSettingsView->setTestId("clipedit.volumePanel");
    // Wide enough for "130" at this size (40 would cut it).
    m_volumeSliderValueLabel = valueLabel(60);
    m_volumeSettingsView->addSubview(m_volumeSliderValueLabel);
    m_volumeSlider = panelSlider(0.0f, 1.3f);
    // Kept on the slider's scale, not the clip's, because doneButtonTapped() compares it with the
    // slider to see whether the volume was moved. A clip volume of 3 opens at 1 + 2 / 20 = 1.1.
    m_openingVolumeSliderValue = getUnCalculatedVolume(static_cast<float>(m_initialVolume));
    m_volumeSlider->setValue(m_openingVolumeSliderValue);
    m_volumeSlider->setTestId("clipedit.volumeSlider");
    m_volumeSlider->addTarget(ui::ControlEventValueChanged, sliderAction(&MNTVideoClipEditViewController::volumeSliderValueChanged));
    m_volumeSettingsView->addSubview(m_volumeSlider);
    root->addSubview(m_volumeSettingsView);

    // Adjustments.
    m_adjustmentSettingsView = panelView(0.2);
    m_adjustmentSettingsView->setTestId("clipedit.adjustmentPanel");
    m_adjustmentButtonsScrollView = ui::View::make<ui::ScrollView>();
    m_adjustmentButtonsScrollView->setShowsHorizontalScrollIndicator(false);
    m_adjustmentButtonsScrollView->setShowsVerticalScrollIndicator(false);
    double contentWidth = 0;
    for (const auto& a : kAdjustments) {
        auto b = ui::View::make<ui::Button>();
        b->setTitle(localized(a.caption));
        b->titleLabel()->setFont(appFont(14));
        b->setCornerRadius(5);
        b->setClipsToBounds(true);
        b->setTag(a.type);
        b->setFrame(a.frame);
        b->setTestId(std::string("clipedit.adjustment.") + std::to_string(a.type));
        // Written out instead of using action(), because the handler needs to know which button
        // was tapped: its tag selects the control.
        b->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control& c) {
            if (auto s = weak.lock())
                s->adjustmentButtonTapped(static_cast<ui::Button&>(c));
        });
        // Must match the opening value of m_selectedAdjustmentType and the range and value given
        // to the slider below; all of them start with type 1.
        const bool selected = a.type == 1;
        b->setTitleColor(selected ? appColor(1) : appColor(0));
        b->setBackgroundColor(selected ? ui::withAlpha(appColor(2), 0.7) : ui::Color::clear());
        m_adjustmentButtonsScrollView->addSubview(b);
        m_adjustmentButtons.push_back(b);
        // Overwritten in each round, so the last button decides: its right edge 360 + 70 plus a
        // margin of 10 gives 440.
        contentWidth = a.frame.maxX() + 10;
    }
    m_adjustmentButtonsScrollView->setContentSize({ contentWidth, 60 });
    m_adjustmentSettingsView->addSubview(m_adjustmentButtonsScrollView);
    m_adjustmentSliderValueLabel = valueLabel(60);
    m_adjustmentSettingsView->addSubview(m_adjustmentSliderValueLabel);
    m_adjustmentSlider = panelSlider(kAdjustments[0].minimum, kAdjustments[0].maximum);
    m_adjustmentSlider->setValue(static_cast<float>(m_videoClip->brightness()));
    m_adjustmentSlider->setTestId("clipedit.adjustmentSlider");
    m_adjustmentSlider->addTarget(ui::ControlEventValueChanged, sliderAction(&MNTVideoClipEditViewController::adjustmentSliderValueChanged));
    m_adjustmentSettingsView->addSubview(m_adjustmentSlider);
    root->addSubview(m_adjustmentSettingsView);

    // Speed (movies).
    m_speedSettingsView = panelView(0.1);
    m_speedSettingsView->setTestId("clipedit.speedPanel");
    m_speedSlider = panelSlider(0.2f, 4.0f);
    // The clip stores how much its time is stretched, the slider shows speed, and one is the
    // reciprocal of the other: a factor of 0.5 opens at 2x.
    m_speedSlider->setValue(static_cast<float>(1.0 / m_initialVideoTimeScaleFactor));
    m_speedSlider->setTestId("clipedit.speedSlider");
    m_speedSlider->addTarget(ui::ControlEventValueChanged, sliderAction(&MNTVideoClipEditViewController::speedSliderValueChanged));
    // Let go outside the slider too: the preview must not stay at the old speed.
    m_speedSlider->addTarget(ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside,
                             sliderAction(&MNTVideoClipEditViewController::speedSliderTouchUp));
    m_speedSettingsView->addSubview(m_speedSlider);
    m_slowImageView = ui::View::make<ui::ImageView>();
    m_slowImageView->setImage(ui::imageNamed("SlowSpeedIcon"));
    m_slowImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_speedSettingsView->addSubview(m_slowImageView);
    m_fastImageView = ui::View::make<ui::ImageView>();
    m_fastImageView->setImage(ui::imageNamed("FastSpeedIcon"));
    m_fastImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_speedSettingsView->addSubview(m_fastImageView);
    m_speedSliderValueLabel = valueLabel(100);
    m_speedSettingsView->addSubview(m_speedSliderValueLabel);
    root->addSubview(m_speedSettingsView);

    m_bottomMenuView = ui::View::make<ui::ScrollView>();
    m_bottomMenuView->setShowsHorizontalScrollIndicator(false);
    m_bottomMenuView->setShowsVerticalScrollIndicator(false);
    m_bottomMenuView->setBackgroundColor(ui::withAlpha(appColor(3), 0.3));
    root->addSubview(m_bottomMenuView);

    // Added last so that it lies over the panels and the bottom menu when it slides up. Until
    // showGrid() is called it waits below the lower edge of the screen.
    m_gridColorPickerView = MNTGridColorPickerView::init();
    m_gridColorPickerView->setDelegate(me);
    m_gridColorPickerView->setAlpha(1);
    root->addSubview(m_gridColorPickerView);
}

// Can be called again to replace the player: the old view is invalidated and taken out before the
// new one is made. The delegate needs self(), so a shared_ptr must own the screen by then.
void MNTVideoClipEditViewController::setupPlayerView() {
    if (m_videoPlayerView) {
        m_videoPlayerView->invalidate();
        m_videoPlayerView->removeFromSuperview();
        m_videoPlayerView.reset();
    }
    auto& c = *m_videoClipComposition;
    m_videoPlayerView = MNTVideoPlayerView::initWithAsset(c.composition(), c.videoComposition(), c.audioMix(), c.composition()->duration());
    m_videoPlayerView->setDelegate(self());
    m_videoPlayerView->setUserInteractionEnabled(true);
    const Size V = m_videoProject->videoPlayerSize();
    m_videoPlayerView->setFrame(Rect::make(0, 0, V.width, V.height));
    m_videoPlayerView->setTestId("clipedit.player");
    // Index 0 keeps the player behind the crop frame and the instructions, also when it is
    // replaced after they were added. On top it would cover the view that takes the gestures.
    m_videoPlayerContainerView->insertSubview(m_videoPlayerView, 0);
}

void MNTVideoClipEditViewController::viewDidLayoutSubviews() {
    MNTBaseViewController::viewDidLayoutSubviews();
    const ui::Size size = view()->bounds().size;
    // Layout passes that bring no new size end here, so frames aren't set again while the user is
    // working. A change of the insets alone, with the same size, doesn't lead to a new layout.
    if (size == m_laidOutSize)
        return;
    m_laidOutSize = size;
    layoutForSize(size);
    m_didSetupConstraints = true;
    // Comes after layoutForSize(), which sets the bounds and center that the scale is applied
    // around.
    updateVideoEditingAreaWithNewOrientationSize(size);
}

void MNTVideoClipEditViewController::viewWillTransitionToSize(const ui::Size& size, ui::TransitionCoordinator* coordinator) {
    MNTBaseViewController::viewWillTransitionToSize(size, coordinator);
    // Sets the canvas scale for the coming size; the frames follow in viewDidLayoutSubviews() once
    // the view really has that size.
    updateVideoEditingAreaWithNewOrientationSize(size);
}

// Places everything outside the player from the view's size and the window's safe area. It leaves
// the crop frame alone, because that frame belongs to the user's edit and not to the layout.
void MNTVideoClipEditViewController::layoutForSize(const ui::Size& size) {
    ui::EdgeInsets insets;
    if (auto w = view()->window())
        insets = w->windowSafeAreaInsets();
    const double W = size.width, H = size.height;
    const double top = insets.top, bottom = insets.bottom;
    if (auto blur = visualEffectView())
        blur->setFrame(Rect::make(0, 0, W, H));

    m_titleLabel->setFrame(Rect::make(0, top, W, kTitleHeight));
    m_cancelButton->setFrame(Rect::make(0, top, 75, kTitleHeight));
    m_doneButton->setFrame(Rect::make(W - 75, top, 75, kTitleHeight));

    // Measured up from the bottom. With H = 800 and a bottom inset of 34 the bar starts at 800 -
    // 34 - 180 - 40 = 546, the panels at 586 and the menu at 706.
    const double barY = H - bottom - kBarBottomOffset - kBarHeight;
    const double panelsTop = barY + kBarHeight;
    const double menuY = H - bottom - kMenuHeight;
    m_videoPlayerControlsView->setFrame(Rect::make(0, barY, W, kBarHeight));

    const double centeringTop = top + kTitleHeight;
    // The canvas area gets what is left between title and bar; on a very low screen that would be
    // negative, so it stops at 0.
    m_canvasCenteringView->setFrame(Rect::make(0, centeringTop, W, std::max(0.0, barY - centeringTop)));
    const Size V = m_videoProject->videoPlayerSize();
    const double S = std::max(V.width, V.height);
    const Size C = m_canvasCenteringView->bounds().size;
    // Sets bounds and center instead of the frame, because this view can carry the landscape
    // scale. Assigning a frame to a scaled view would change its bounds and with them the canvas
    // units.
    m_canvasContainerView->setBounds(Rect::make(0, 0, S, S));
    m_canvasContainerView->setCenter({ C.width / 2, C.height / 2 });
    if (V.width > V.height) {
        // The square minus the player, split evenly: for a 320 x 180 player each bar is (320 -
        // 180) / 2 = 70 high, and the player shows between 70 and 250. A square project takes the
        // other branch with bars of width 0.
        const double bar = (S - V.height) / 2;
        m_ratioOverlayTopOrLeft->setFrame(Rect::make(0, 0, S, bar));
        m_ratioOverlayBottomOrRight->setFrame(Rect::make(0, S - bar, S, bar));
    } else {
        const double bar = (S - V.width) / 2;
        m_ratioOverlayTopOrLeft->setFrame(Rect::make(0, 0, bar, S));
        m_ratioOverlayBottomOrRight->setFrame(Rect::make(S - bar, 0, bar, S));
    }
    m_videoPlayerContainerView->setCenter({ S / 2, S / 2 });
    m_videoPlayerView->setFrame(Rect::make(0, 0, V.width, V.height));
    m_clipScalingInstructionsLabel->setFrame(Rect::make((V.width - 250) / 2, (V.height - 80) / 2, 250, 80));
    m_fitFillButton->setFrame(Rect::make(10, S - 10 - 40, 40, 40));

    // The six panels share this one frame and lie on top of each other; their alpha and hidden
    // settings decide which one is seen.
    const Rect panel = Rect::make(0, panelsTop, W, std::max(0.0, menuY - panelsTop));
    for (ui::View* v : { m_durationSettingsView.get(), static_cast<ui::View*>(m_backgroundEffectsMenuView.get()),
                         static_cast<ui::View*>(m_orientationOptionsMenuView.get()), m_volumeSettingsView.get(), m_adjustmentSettingsView.get(),
                         m_speedSettingsView.get() })
        v->setFrame(panel);
    const double ph = panel.size.height;
    m_durationSlider->setFrame(Rect::make(40, (ph - 50) / 2, std::max(0.0, W - 80), 50));
    m_volumeSlider->setFrame(Rect::make(20, (ph - 50) / 2, std::max(0.0, W - 40), 50));
    m_adjustmentButtonsScrollView->setFrame(Rect::make(0, 0, W, 60));
    // From 50 below the panel's top to 5 above the bottom menu.
    m_adjustmentSlider->setFrame(Rect::make(20, 50, std::max(0.0, W - 40), std::max(0.0, ph - 50 - 5)));
    m_slowImageView->setFrame(Rect::make(10, (ph - 25) / 2, 40, 25));
    m_fastImageView->setFrame(Rect::make(W - 10 - 40, (ph - 40) / 2, 40, 40));
    m_speedSlider->setFrame(Rect::make(60, (ph - 50) / 2, std::max(0.0, W - 120), 50));

    // Follows the current state, so a size change leaves an open color grid open and a closed one
    // just below the screen.
    m_gridColorPickerView->setFrame(m_gridVisible ? Rect::make(0, panelsTop, W, H - panelsTop) : Rect::make(0, H, W, std::max(0.0, H - panelsTop)));

    m_bottomMenuView->setFrame(Rect::make(0, menuY, W, kMenuHeight));
    const double n = static_cast<double>(m_menuButtons.size());
    // Equal gaps before, between and after the 65-point buttons: four of them at width 390 leave
    // (390 - 260) / 5 = 26. Five at width 320 don't fit, so the gap is 0 and the content becomes
    // 325 wide and scrolls.
    const double gap = n > 0 ? std::max(0.0, (W - n * 65) / (n + 1)) : 0;
    for (size_t i = 0; i < m_menuButtons.size(); ++i)
        m_menuButtons[i]->setFrame(Rect::make(gap + static_cast<double>(i) * (65 + gap), (kMenuHeight - 55) / 2, 65, 55));
    m_bottomMenuView->setContentSize({ std::max(W, gap + n * (65 + gap)), kMenuHeight });
    // The labels are placed from the sliders' frames, so this has to follow them.
    placeValueLabels();
}

void MNTVideoClipEditViewController::updateVideoEditingAreaWithNewOrientationSize(const ui::Size& size) {
    // Landscape leaves less height for the square canvas, hence the extra scale; a square size
    // counts as portrait. Crop positions aren't affected, since they are measured inside the
    // scaled view.
    const double k = size.width > size.height ? kLandscapeCanvasScale : 1.0;
    // A size change may be announced before the views are built.
    if (m_canvasContainerView)
        m_canvasContainerView->setTransform(AffineTransform::makeScale(k, k));
}

void MNTVideoClipEditViewController::viewDidAppear(bool animated) {
    MNTBaseViewController::viewDidAppear(animated);
    placeValueLabels();
    // The pending animation holds the label weakly, so it doesn't keep the label alive if the
    // screen closes before the instructions fade.
    std::weak_ptr<ui::Label> label = m_clipScalingInstructionsLabel;
    ui::Animator::animate(0.4, 4, ui::AnimationOptionNone, [label] {
        if (auto l = label.lock())
            l->setAlpha(0);
    });
}

// Refreshes the text and place of the four value labels from the current slider positions. Before
// createAndPlaceSubViews() there are no sliders, and the check on one of them stands for the
// group.
void MNTVideoClipEditViewController::placeValueLabels() {
    if (!m_volumeSlider)
        return;
    updateSliderValueLabelWithTextPositionFor(*m_volumeSliderValueLabel,
                                              mntpanels::formatInteger("%d", static_cast<int>(static_cast<float>(m_volumeSlider->value()) * 100.0f)),
                                              *m_volumeSlider);
    updateSliderValueLabelWithTextPositionFor(*m_adjustmentSliderValueLabel, adjustmentText(), *m_adjustmentSlider);
    updateSliderValueLabelWithTextPositionFor(*m_durationSliderValueLabel, getDurationTextFromValue(m_durationSlider->value()), *m_durationSlider);
    updateSliderValueLabelWithTextPositionFor(*m_speedSliderValueLabel, mntpanels::formatNumber("%.1fx", static_cast<float>(m_speedSlider->value())),
                                              *m_speedSlider);
}

// Shows the slider's value in hundredths, cut towards zero: 0.257 becomes "25" and -0.5 becomes
// "-50".
std::string MNTVideoClipEditViewController::adjustmentText() const {
    return mntpanels::formatInteger("%d", static_cast<int>(static_cast<float>(m_adjustmentSlider->value()) * 100.0f));
}

// Puts a value label above the slider's thumb. The thumb's center doesn't travel the full width
// but from half a thumb inside one end to half a thumb inside the other: for a slider at x = 20,
// 350 wide, with a 30-point thumb at half its range, 20 + 15 + 0.5 * 320 = 195.
void MNTVideoClipEditViewController::updateSliderValueLabelWithTextPositionFor(ui::Label& label, const std::string& text, const ui::Slider& slider) {
    const Rect f = slider.frame();
    ui::Image thumb = slider.thumbImageForState(ui::ControlStateNormal);
    const double t = thumb ? thumb->size().width : 0;
    const double span = slider.maximumValue() - slider.minimumValue();
    // An empty range would divide by zero, so the label then stays at the left end.
    const double k = span > 0 ? std::clamp((slider.value() - slider.minimumValue()) / span, 0.0, 1.0) : 0;
    label.setCenter({ f.origin.x + t / 2 + k * (f.size.width - t), f.midY() - 30 });
    label.setText(text);
}

// The pointers are borrowed: the screen keeps owning the buttons, so they are valid only as long
// as it lives. The list is empty before viewDidLoad().
std::vector<MNTMenuButton*> MNTVideoClipEditViewController::menuButtons() const {
    std::vector<MNTMenuButton*> out;
    for (auto& b : m_menuButtons)
        out.push_back(b.get());
    return out;
}

// Gives null for an unknown type and also before the buttons are built.
ui::Button* MNTVideoClipEditViewController::adjustmentButton(int type) const {
    for (auto& b : m_adjustmentButtons)
        if (b->tag() == type)
            return b.get();
    return nullptr;
}

void MNTVideoClipEditViewController::updateTotalVideoDurationLabel() {
    // Read from the composition, which speedSliderTouchUp() replaces, so this must be called after
    // each replacement. The slider's maximum is also what doneButtonTapped() checks to refuse a
    // clip that is too short.
    const Time total = m_videoClipComposition->composition()->duration();
    totalVideoTimeLabel()->setText(stringFromCMTime(total, true));
    videoTimeSlider()->setMinimumValue(0);
    videoTimeSlider()->setMaximumValue(static_cast<float>(mntpanels::secondsOf(total)));
}

// ---- Bottom menu --------------------------------------------------------------------------

void MNTVideoClipEditViewController::menuButtonTappedWithTag(MNTMenuButton& button, int tag) {
    // Clears the panels and the highlights first and then turns on one of each, so nothing has to
    // remember which panel was open. A tag the switch doesn't know leaves the panels invisible.
    for (ui::View* v : { m_durationSettingsView.get(), static_cast<ui::View*>(m_backgroundEffectsMenuView.get()),
                         static_cast<ui::View*>(m_orientationOptionsMenuView.get()), m_volumeSettingsView.get(), m_adjustmentSettingsView.get(),
                         m_speedSettingsView.get() })
        v->setAlpha(0);
    for (auto& b : m_menuButtons)
        b->setImageColor(appColor(1));
    button.setImageColor(appColor(2));
    ui::View* shown = nullptr;
    switch (tag) {
    case MenuTagDuration: shown = m_durationSettingsView.get(); break;
    case MenuTagBackground: shown = m_backgroundEffectsMenuView.get(); break;
    case MenuTagVolume: shown = m_volumeSettingsView.get(); break;
    case MenuTagAdjustments: shown = m_adjustmentSettingsView.get(); break;
    case MenuTagSpeed: shown = m_speedSettingsView.get(); break;
    case MenuTagOrientation: shown = m_orientationOptionsMenuView.get(); break;
    default: break;
    }
    if (shown)
        shown->setAlpha(1);
}

// ---- Playback bar -------------------------------------------------------------------------

void MNTVideoClipEditViewController::videoPlayButtonTapped() {
    if (!m_videoPlayerView)
        return;
    if (m_videoPlayerView->isPlaying()) {
        m_videoPlayerView->pause();
        videoPlayButton()->setSelected(false);
        return;
    }
    const double current = m_videoPlayerView->currentTime().seconds();
    const double duration = mntpanels::secondsOf(m_videoClipComposition->composition()->duration());
    std::weak_ptr<MNTVideoPlayerView> player = m_videoPlayerView;
    // In the last hundredth of the clip a tap starts over instead of playing the tiny rest: for 10
    // s that is any position after 9.9 s.
    if (current >= 0 && current > duration - duration / 100) {
        // Playing waits for the seek to finish, otherwise playback could start from the old
        // position near the end.
        m_videoPlayerView->setCurrentTime(Time::zero(), [player](bool) {
            if (auto p = player.lock())
                p->play();
        });
    } else {
        m_videoPlayerView->play();
    }
    videoPlayButton()->setSelected(true);
}

void MNTVideoClipEditViewController::videoTimeSliderValueChanged(ui::Slider& slider) {
    // Pausing before the seek keeps playback from moving on under the finger while the user looks
    // for a frame.
    m_videoPlayerView->pause();
    videoPlayButton()->setSelected(false);
    m_videoPlayerView->setCurrentTime(secondsTime(slider.value()));
}

// The player reports its real state here. m_isVideoPlaying follows this callback and not the play
// button; it decides whether the time slider follows playback and whether an edit has to redraw
// the still frame.
void MNTVideoClipEditViewController::videoPlayerChangedStatusPlaying(bool playing) {
    m_isVideoPlaying = playing;
    videoPlayButton()->setSelected(playing);
}

void MNTVideoClipEditViewController::videoPlayerPlayingAtTime(MNTVideoPlayerView& view, const Time& time) {
    const Time duration = m_videoClipComposition->composition()->duration();
    // Times past the end of the current composition stop the player instead of reaching the label
    // and slider. The slider is moved only during playback, so a late time report after a pause
    // can't pull it away from where the user put it.
    if (time <= duration) {
        currentVideoTimeLabel()->setText(stringFromCMTime(time, true));
        if (m_isVideoPlaying)
            videoTimeSlider()->setValue(mntpanels::secondsOf(time));
    } else {
        view.pause();
        videoPlayButton()->setSelected(false);
    }
}

// Rewinds without playing, so the next tap on the button starts from the beginning.
void MNTVideoClipEditViewController::videoPlayerReachedEnd(MNTVideoPlayerView& view) {
    view.pause();
    view.setCurrentTime(Time::zero());
    videoPlayButton()->setSelected(false);
}

// A paused player has no next frame coming, so an edit would stay unseen until something asks for
// a redraw. During playback the request is left out.
void MNTVideoClipEditViewController::refreshPausedFrame() {
    if (m_videoPlayerView && !m_isVideoPlaying)
        m_videoPlayerView->refreshDisplay();
}

// ---- Crop, zoom and orientation -----------------------------------------------------------

void MNTVideoClipEditViewController::setZoomScales() {
    // The scales say how far the opening crop must grow to meet each side of the player. For a 320
    // x 180 player and a 320 x 240 crop they are 1 and 0.75: filling takes the larger, 1, and
    // fitting the smaller, 0.75. Pinching may then go from 0.375 to 2.
    const Size V = m_videoProject->videoPlayerSize();
    double cw = m_initialCropSize.width, ch = m_initialCropSize.height;
    // After a quarter turn the opening crop lies on its side. In the same example 240 x 320 gives
    // 1.33 and 0.5625, so fit, fill and both limits change with each turn.
    if (m_isRotated)
        std::swap(cw, ch);
    // A crop side of 0 falls back to scale 1 instead of dividing by zero.
    m_zoomScaleWidth = cw > 0 ? V.width / cw : 1;
    m_zoomScaleHeight = ch > 0 ? V.height / ch : 1;
    m_nominalZoomScale = std::max(m_zoomScaleWidth, m_zoomScaleHeight);
    m_fitZoomScale = std::min(m_zoomScaleWidth, m_zoomScaleHeight);
    m_maximumZoomScale = 2 * m_nominalZoomScale;
    m_minimumZoomScale = 0.5 * m_fitZoomScale;
    // Single-precision copies for the end of a pinch, where they are compared with a scale that
    // has been rounded to float as well.
    m_fitZoomTransformScale = static_cast<float>(m_fitZoomScale);
    m_fillZoomTransformScale = static_cast<float>(m_nominalZoomScale);
}

double MNTVideoClipEditViewController::xscale() const { return m_videoClipView ? xScaleOf(m_videoClipView->transform()) : 1; }

void MNTVideoClipEditViewController::applyFrameToClip() {
    // The frame is the box around the view after its scale and turn, in player units, and that is
    // the form the clip stores. Call this after each change to the view, before asking the player
    // to redraw.
    const Rect f = m_videoClipView->frame();
    m_videoClip->setCrop(f.origin, f.size);
}

// Brings both axes to an absolute scale by multiplying with the quotient of wanted and current:
// from 1.5 to 0.75 that is 0.5. Working on the existing transform keeps a quarter turn in place. A
// scale of 0 can't be corrected this way and is left alone.
void MNTVideoClipEditViewController::setFrameScale(double scale) {
    const AffineTransform t = m_videoClipView->transform();
    const double xs = xScaleOf(t), ys = yScaleOf(t);
    if (xs > 0 && ys > 0)
        m_videoClipView->setTransform(t.scaledBy(scale / xs, scale / ys));
}

void MNTVideoClipEditViewController::handleScalePinchGestureRecognizer(ui::PinchGestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    if (state == ui::GestureState::Began) {
        // Starting from the recognizer's own value makes the first factor exactly 1, so the frame
        // doesn't jump when the pinch begins.
        m_lastScale = recognizer.scale();
        m_videoPlayerView->pause();
    }
    if (state == ui::GestureState::Began || state == ui::GestureState::Changed) {
        m_canvasGridView->setHidden(false);
        const double s = xscale();
        // Uses the difference since the last call, not the total: from 1.20 to 1.25 the frame
        // grows by a factor of 1.05. m_lastScale must therefore be updated each time, or the same
        // step would count twice.
        double f = recognizer.scale() - m_lastScale + 1;
        if (s > 0) {
            // Limits the step so that the resulting scale stays in range: at scale 1.9 with a
            // maximum of 2 the factor is at most 2 / 1.9 = 1.053.
            f = std::min(f, m_maximumZoomScale / s);
            f = std::max(f, m_minimumZoomScale / s);
        }
        m_videoClipView->setTransform(m_videoClipView->transform().scaledBy(f, f));
        m_lastScale = recognizer.scale();
        applyFrameToClip();
        m_videoPlayerView->refreshDisplay();
        return;
    }
    // From here on only the end of a pinch counts, whether it was finished, cancelled or failed;
    // in each case the grid goes away and the frame may snap.
    if (state != ui::GestureState::Ended && state != ui::GestureState::Cancelled && state != ui::GestureState::Failed)
        return;
    m_canvasGridView->setHidden(true);
    const float k = uniformScaleOf(m_videoClipView->transform());
    const Size V = m_videoProject->videoPlayerSize();
    Point centre = m_videoClipView->center();
    // Snaps when the scale is within about 5 percent of filling: for a fill scale of 1 that is
    // between 0.952 and 1.053. Fill is tested before fit, so it wins where the two ranges overlap.
    if (0.95f * k < m_fillZoomTransformScale && m_fillZoomTransformScale < 1.05f * k) {
        setFrameScale(m_nominalZoomScale);
        // Read again after the scale was changed; the centering below needs the snapped size. An
        // axis on which the frame is no larger than the player gets its edge at 0, and rounding
        // lets 320.0000001 still count as 320.
        const Rect f = m_videoClipView->frame();
        if (V.width >= std::round(f.size.width))
            centre.x = f.size.width / 2;
        if (V.height >= std::round(f.size.height))
            centre.y = f.size.height / 2;
    } else if (0.95f * k < m_fitZoomTransformScale && m_fitZoomTransformScale < 1.05f * k) {
        setFrameScale(m_fitZoomScale);
        m_lastScale = uniformScaleOf(m_videoClipView->transform());
        // When fitting, the side that matches the player is lined up with its edge, while the
        // other side keeps the place the user gave it.
        const Rect f = m_videoClipView->frame();
        if (V.width == std::round(f.size.width))
            centre.x = f.size.width / 2;
        if (V.height == std::round(f.size.height))
            centre.y = f.size.height / 2;
    }
    m_videoClipView->setCenter(centre);
    applyFrameToClip();
    m_videoPlayerView->refreshDisplay();
}

void MNTVideoClipEditViewController::handleUILongPressGestureRecognizer(ui::LongPressGestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    // Measured in the container, so the movement is in player units and needs no correction for
    // the landscape scale of the canvas.
    const Point touch = recognizer.locationInView(m_videoPlayerContainerView.get());
    if (state == ui::GestureState::Began) {
        // The drag is worked out from this start, not from step to step. A frame held at an edge
        // thus picks up the finger again at the right place when it comes back.
        m_originalTouchPoint = touch;
        m_originalCenterX = m_videoClipView->center().x;
        m_originalCenterY = m_videoClipView->center().y;
        m_canvasGridView->setHidden(false);
        m_videoPlayerView->pause();
    } else if (state == ui::GestureState::Changed) {
        const Size V = m_videoProject->videoPlayerSize();
        const Rect f = m_videoClipView->frame();
        // Within the canvas when the frame fits in it, covering it when larger, per axis.
        auto place = [](double wanted, double extent, double canvas) {
            // Takes the wanted center on one axis and returns an allowed one. On a 320 canvas a
            // 200-wide frame wanted at 90 would begin at -10 and is moved to 100. A 400-wide one
            // wanted at 210 would leave a gap of 10 at the left and is moved to 200. Rounding the
            // edges lets through an overshoot of less than half a point.
            const double low = std::round(wanted - extent / 2), high = std::round(wanted + extent / 2);
            if (extent <= canvas) {
                if (low < 0)
                    return extent / 2;
                if (high > canvas)
                    return canvas - extent / 2;
            } else {
                if (low > 0)
                    return extent / 2;
                if (high < canvas)
                    return canvas - extent / 2;
            }
            return wanted;
        };
        const double cx = place(m_originalCenterX + (touch.x - m_originalTouchPoint.x), f.size.width, V.width);
        const double cy = place(m_originalCenterY + (touch.y - m_originalTouchPoint.y), f.size.height, V.height);
        m_videoClipView->setCenter({ cx, cy });
    } else if (state == ui::GestureState::Ended || state == ui::GestureState::Cancelled || state == ui::GestureState::Failed) {
        m_canvasGridView->setHidden(true);
    }
    // Runs in each state, so the clip and the picture also match the frame after a cancelled drag.
    applyFrameToClip();
    m_videoPlayerView->refreshDisplay();
}

void MNTVideoClipEditViewController::fitFillButtonTapped() {
    // The tag tells what the button offers now. After fitting it offers filling and the reverse,
    // whatever scale the user has reached by pinching in between.
    if (m_fitFillButton->tag() == 0) {
        setFrameScale(m_fitZoomScale);
        m_fitFillButton->setTitle(mntpanels::upperCased(localized("Fill")));
        m_fitFillButton->setTag(1);
    } else {
        setFrameScale(m_nominalZoomScale);
        m_fitFillButton->setTitle(mntpanels::upperCased(localized("Fit")));
        m_fitFillButton->setTag(0);
    }
    m_lastScale = uniformScaleOf(m_videoClipView->transform());
    const Size V = m_videoProject->videoPlayerSize();
    const Rect f = m_videoClipView->frame();
    double x = (V.width - f.size.width) / 2, y = (V.height - f.size.height) / 2;
    // Scaling leaves tiny remainders, so an offset below 0.1 is taken as 0: a frame of 320.05 on a
    // 320 canvas gives -0.025 and lies exactly at the edge.
    if (std::fabs(x) < 0.1)
        x = 0;
    if (std::fabs(y) < 0.1)
        y = 0;
    m_videoClipView->setCenter({ x + f.size.width / 2, y + f.size.height / 2 });
    // Stores the cleaned offsets directly; reading the frame back through applyFrameToClip() could
    // bring the remainder in again.
    m_videoClip->setCrop({ x, y }, f.size);
    m_videoPlayerView->refreshDisplay();
}

// Actions 1 and 2 turn the clip by a quarter, 3 and 4 mirror it along one axis. Other numbers
// return without saving.
void MNTVideoClipEditViewController::orientationOptionsMenuViewSelectedAction(MNTOrientationOptionsMenuView&, int32_t action) {
    auto& clip = *m_videoClip;
    if (action == 1 || action == 2) {
        // Taken before the turn, because the new crop is this size with its sides swapped. That
        // keeps the stored numbers exact instead of measuring them from the turned view.
        const Size before = clip.cropSize();
        m_isRotated = !m_isRotated;
        clip.setRotationAngle(clip.rotationAngle() + (action == 1 ? 90 : -90));
        // Turns the crop frame around its own center and keeps its scale. A 320 x 180 frame
        // centered at (160, 90) becomes 180 x 320 with its origin at (70, -70).
        m_videoClipView->setTransform(quarterTurn(action == 1 ? -1 : 1).concat(m_videoClipView->transform()));
        clip.setCrop(m_videoClipView->frame().origin, { before.height, before.width });
        // The limits depend on which way the crop lies, so they are worked out again after
        // m_isRotated has changed.
        setZoomScales();
    } else if (action == 3) {
        // Mirroring is a change of sign on the clip alone; doing it twice restores the picture,
        // and the crop frame stays as it is.
        clip.setSx(-clip.sx());
    } else if (action == 4) {
        clip.setSy(-clip.sy());
    } else {
        return;
    }
    saveAndPrepareAfterOrientationChange();
}

void MNTVideoClipEditViewController::saveAndPrepareAfterOrientationChange() {
    ui::ProgressOverlay::show();
    // Tells cancelButtonTapped() that the project file now holds an unfinished edit. Set before
    // the save starts, so a quick Cancel already sees it.
    m_savedWhileOpen = true;
    std::weak_ptr<MNTVideoClipEditViewController> weak = self();
    // The callbacks hold the project strongly, so the work can finish after the screen has closed,
    // and the screen weakly, so they don't keep it open. The overlay is handled even when the
    // screen is gone, since it would otherwise stay up.
    auto project = m_videoProject;
    MNTVideoProjectHandler::saveVideoProject(project, [weak, project](bool) {
        project->prepareWithCompletionBlock([weak](const std::optional<foundation::Error>& error) {
            if (error) {
                ui::ProgressOverlay::showError(error->description());
                return;
            }
            if (auto s = weak.lock(); s && s->m_videoPlayerView)
                s->m_videoPlayerView->refreshDisplay();
            ui::ProgressOverlay::dismiss();
        });
    });
}

// ---- Panels -------------------------------------------------------------------------------

void MNTVideoClipEditViewController::adjustmentButtonTapped(ui::Button& button) {
    for (auto& b : m_adjustmentButtons) {
        b->setTitleColor(appColor(0));
        b->setBackgroundColor(ui::Color::clear());
    }
    if (const Adjustment* a = adjustmentOfType(button.tag())) {
        // The range comes before the value. Moving from brightness (-0.1 to 0.1) to contrast, a
        // value of 1.0 would lie outside the old range.
        m_adjustmentSlider->setMinimumValue(a->minimum);
        m_adjustmentSlider->setMaximumValue(a->maximum);
        m_adjustmentSlider->setValue(static_cast<float>(adjustmentValue(*m_videoClip, a->type)));
    }
    button.setTitleColor(appColor(1));
    button.setBackgroundColor(ui::withAlpha(appColor(2), 0.7));
    // From here on the slider writes to this control; see adjustmentSliderValueChanged().
    m_selectedAdjustmentType = button.tag();
    updateSliderValueLabelWithTextPositionFor(*m_adjustmentSliderValueLabel, adjustmentText(), *m_adjustmentSlider);
}

void MNTVideoClipEditViewController::adjustmentSliderValueChanged(ui::Slider& slider) {
    // Goes into the live clip at once, so the redraw of a paused frame already shows it.
    setAdjustmentValue(*m_videoClip, m_selectedAdjustmentType, static_cast<float>(slider.value()));
    refreshPausedFrame();
    updateSliderValueLabelWithTextPositionFor(*m_adjustmentSliderValueLabel, adjustmentText(), slider);
}

void MNTVideoClipEditViewController::volumeSliderValueChanged(ui::Slider& slider) {
    const float v = static_cast<float>(slider.value());
    updateSliderValueLabelWithTextPositionFor(*m_volumeSliderValueLabel, mntpanels::formatInteger("%d", static_cast<int>(v * 100.0f)), slider);
    // Changes what is heard in the preview only. The clip gets its volume in doneButtonTapped(),
    // which is why Cancel has none to restore.
    m_videoPlayerView->setVolume(getCalculatedVolume(v));
}

// Updates only the label during the drag; building a new composition for each step would be far
// more work, so speedSliderTouchUp() does it once on release.
void MNTVideoClipEditViewController::speedSliderValueChanged(ui::Slider& slider) {
    updateSliderValueLabelWithTextPositionFor(*m_speedSliderValueLabel, mntpanels::formatNumber("%.1fx", static_cast<float>(slider.value())), slider);
}

void MNTVideoClipEditViewController::speedSliderTouchUp(ui::Slider& slider) {
    // Speed becomes stretch: 2x stores 0.5 and 4x stores 0.25. The slider starts at 0.2, so there
    // is no division by zero.
    m_videoClip->setVideoTimeScaleFactor(1.0 / slider.value());
    // The old composition was built for the old speed. Its successor has to reach the player in
    // all its parts, together with the new total length, or picture, sound and time would no
    // longer match.
    m_videoClipComposition = MNTVideoClipComposition::initWithVideoClip(m_videoClip, m_videoProject);
    auto& c = *m_videoClipComposition;
    m_videoPlayerView->setVideoComposition(c.videoComposition());
    m_videoPlayerView->setAudioMix(c.audioMix());
    m_videoPlayerView->setAsset(c.composition());
    m_videoPlayerView->setTotalVideoLength(c.composition()->duration());
    updateTotalVideoDurationLabel();
    // Up to 1000 further tries, 0.01 s apart, which is about 10 seconds of waiting before it gives
    // up.
    playFromStartWhenReady(m_videoPlayerView, 1000);
}

void MNTVideoClipEditViewController::playFromStartWhenReady(const std::weak_ptr<MNTVideoPlayerView>& weakPlayer, int triesLeft) {
    auto player = weakPlayer.lock();
    // Stops the chain of retries when the player is gone or has been replaced, or when the screen
    // is closing; otherwise a late try could start sound after Done or Cancel.
    if (!player || player != m_videoPlayerView || m_finished)
        return;
    // The new item seeks only once it is ready to play.
    if (player->hasTimeObserver()) {
        player->setCurrentTime(Time::zero(), [weakPlayer](bool) {
            if (auto p = weakPlayer.lock())
                p->play();
        });
        return;
    }
    if (triesLeft <= 0)
        return;
    std::weak_ptr<MNTVideoClipEditViewController> weak = self();
    foundation::dispatch::after(0.01, foundation::dispatch::mainQueue(), [weak, weakPlayer, triesLeft] {
        if (auto me = weak.lock())
            me->playFromStartWhenReady(weakPlayer, triesLeft - 1);
    });
}

void MNTVideoClipEditViewController::durationSliderValueChanged(ui::Slider& slider) {
    // The clip keeps its length for now; Done reads the slider and trims the clip.
    updateSliderValueLabelWithTextPositionFor(*m_durationSliderValueLabel, getDurationTextFromValue(slider.value()), slider);
}

void MNTVideoClipEditViewController::backgroundEffectsMenuViewSelectedEffect(MNTBackgroundEffectsMenuView&, int32_t effect) {
    m_videoClip->setBackgroundEffect(effect);
    // Effect 1 takes a color, so the grid opens and the clip gets the color that is selected in it
    // already. A later tap in the grid arrives in gridColorPickerViewSelectedColor().
    if (effect == 1) {
        showGrid(true, true);
        m_videoClip->setBackgroundCanvasColor(m_gridColorPickerView->selectedColor());
        return;
    }
    refreshPausedFrame();
}

void MNTVideoClipEditViewController::gridColorPickerViewSelectedColor(MNTGridColorPickerView&, const foundation::Color& color) {
    m_videoClip->setBackgroundCanvasImage(nullptr);
    m_videoClip->setBackgroundCanvasColor(color);
    refreshPausedFrame();
}

void MNTVideoClipEditViewController::closedGridColorPickerView(MNTGridColorPickerView&) { showGrid(false, true); }

void MNTVideoClipEditViewController::showGrid(bool visible, bool animated) {
    // Remembered for layoutForSize(), which places the grid again when the screen's size changes.
    m_gridVisible = visible;
    const ui::Size size = view()->bounds().size;
    const double panelsTop = m_videoPlayerControlsView->frame().maxY();
    // Open, the grid reaches from the playback bar to the bottom edge and covers panels and menu.
    // Closed, it keeps that height but starts at the bottom edge, so it moves out of sight without
    // changing shape.
    const Rect target = visible ? Rect::make(0, panelsTop, size.width, size.height - panelsTop)
                                : Rect::make(0, size.height, size.width, std::max(0.0, size.height - panelsTop));
    std::weak_ptr<MNTGridColorPickerView> grid = m_gridColorPickerView;
    auto move = [grid, target] {
        if (auto g = grid.lock())
            g->setFrame(target);
    };
    if (animated)
        ui::Animator::animate(0.25, move);
    else
        move();
}

// ---- Helpers ------------------------------------------------------------------------------

float MNTVideoClipEditViewController::getCalculatedVolume(float value) { return value <= 1.0f ? value : 1.0f + (value - 1.0f) * 20.0f; }

// The inverse of getCalculatedVolume(): up to 1 both are the same, above it one step on the slider
// counts twentyfold in the clip. The slider's end at 1.3 means a volume of 1 + 0.3 * 20 = 7, and 7
// leads back to 1.3. Change the factor in both.
float MNTVideoClipEditViewController::getUnCalculatedVolume(float volume) { return volume <= 1.0f ? volume : 1.0f + (volume - 1.0f) / 20.0f; }

std::string MNTVideoClipEditViewController::getDurationTextFromValue(double seconds) {
    // Below one second a decimal is shown, as in "0.5 secs"; from one second on the value is cut,
    // so 3.9 reads "3 secs". Done cuts in the same way, so the label shows the length the clip
    // will get.
    if (seconds < 1)
        return mntpanels::formatNumber(localized("%0.1f secs"), seconds);
    return mntpanels::formatInteger(localized("%d secs"), static_cast<int>(seconds));
}

// ---- Cancel and Done ----------------------------------------------------------------------

void MNTVideoClipEditViewController::cancelButtonTapped() {
    // A second tap while the screen is closing would write to the clip after the delegate was
    // told.
    if (m_finished)
        return;
    m_videoPlayerView->pause();
    auto& c = *m_videoClip;
    // Puts the snapshot back into the same clip object, so whoever else holds it sees the old
    // values again.
    c.setCrop(m_initialCropPosition, m_initialCropSize);
    c.setBackgroundCanvasColor(m_initialBackgroundCanvasColor);
    c.setBackgroundEffect(m_initialBackgroundEffect);
    c.setRotationAngle(m_initialRotationAngle);
    c.setSx(m_initialSx);
    c.setSy(m_initialSy);
    c.setBrightness(m_initialBrightness);
    c.setContrast(m_initialContrast);
    c.setSaturation(m_initialSaturation);
    c.setExposure(m_initialExposure);
    c.setVibrancy(m_initialVibrancy);
    c.setVideoTimeScaleFactor(m_initialVideoTimeScaleFactor);
    // An orientation action wrote the edited clip to the project file: write the restored one,
    // so that the file holds what the editor shows.
    if (m_savedWhileOpen)
        MNTVideoProjectHandler::saveVideoProject(m_videoProject, [](bool) {});
    // A null clip with no ranges is how the delegate learns that nothing was accepted.
    dismissAndInvalidateViewControllerWithVideoClipTimeRangesForClipRemovalTimeRangesForShiftForward(nullptr, {}, {});
}

void MNTVideoClipEditViewController::doneButtonTapped() {
    if (m_finished)
        return;
    m_videoPlayerView->pause();
    // The slider's maximum is the length of the composition in seconds. A clip of 0.4 s or less is
    // refused before anything below has been written, so the user can carry on editing.
    if (static_cast<float>(videoTimeSlider()->maximumValue()) <= 0.4f) {
        auto alert = ui::AlertController::make(localized("Clip too short"),
                                               localized("Your video clip can be at least 0.5 seconds long. Speed it down to make it longer."),
                                               ui::AlertControllerStyle::Alert);
        std::weak_ptr<MNTVideoClipEditViewController> weak = self();
        alert->addAction(ui::AlertAction::make(localized("OK"), ui::AlertActionStyle::Default, [weak](const ui::AlertAction&) {
            if (auto s = weak.lock())
                s->speedSliderValueChanged(*s->m_speedSlider);
        }));
        presentViewController(alert, true);
        return;
    }
    std::vector<TimeRange> removal, shift;
    auto& clip = *m_videoClip;
    clip.setVolume(getCalculatedVolume(static_cast<float>(m_volumeSlider->value())));
    // A shortened clip frees the stretch from its new end to its old end; a lengthened one pushes
    // what follows from its old end by what it grew.
    auto addRange = [&](const Time& start, const Time& oldDuration, const Time& newDuration) {
        // With a start of 10 s and an old length of 5 s, a new length of 3 s frees 13 to 15, and
        // one of 7 s pushes what follows 15 by 2. Equal lengths add no range.
        const Time oldEnd = start + oldDuration, newEnd = start + newDuration;
        if (oldDuration > newDuration)
            removal.push_back(TimeRange::make(newEnd, oldEnd - newEnd));
        else if (oldDuration < newDuration)
            shift.push_back(TimeRange::make(oldEnd, newEnd - oldEnd));
    };
    auto clips = m_videoProject->videoClips();
    const std::string clipID = clip.clipID();
    auto me = self();
    if (clip.isCreatedFromImage()) {
        const float m = static_cast<float>(m_durationSlider->value());
        // Above one second the length is cut to whole seconds, so 3.7 becomes 3; 0.75 stays and
        // gives 450 units of 1/600 s.
        const float o = m <= 1.0f ? m : std::trunc(m);
        const Time newDuration = Time::make(static_cast<int64_t>(std::trunc(o * 600.0f)), 600);
        // Has to come before the trim below, because it reads the clip's old length.
        addRange(clip.startTime(), clip.duration(), newDuration);
        clip.setTrimTimeRange(TimeRange::make(Time::zero(), newDuration));
        bool otherImage = std::any_of(clips.begin(), clips.end(), [&](const auto& c) { return c && c->clipID() != clipID && c->isCreatedFromImage(); });
        // Asks only if the project still wants the question, the length differs from the one at
        // opening and there is another still to apply it to.
        if (m_videoProject->askToAdjustOtherVideoClipsDuration() && static_cast<double>(o) != m_initialDuration && otherImage) {
            // The answer comes after this method has returned, so the ranges are parked in the
            // screen, where the answer can add to them.
            m_pendingRanges = std::make_shared<PendingRanges>(PendingRanges { removal, shift });
            presentQuestion(
                "Do you want to apply this duration change to your other image clips as well?",
                [me, newDuration] {
                    // The edited clip already lasts newDuration: it adds no second range.
                    auto& pending = *me->m_pendingRanges;
                    for (auto& c : me->m_videoProject->videoClips()) {
                        if (!c || !c->isCreatedFromImage())
                            continue;
                        // Read before the clip is trimmed. A still at 20 s that grows from 3 s to
                        // 5 s adds a shift that starts at 23 s and lasts 2 s.
                        const Time old = c->duration();
                        const Time oldEnd = c->startTime() + old, newEnd = c->startTime() + newDuration;
                        if (old < newDuration)
                            pending.shift.push_back(TimeRange::make(oldEnd, newEnd - oldEnd));
                        else if (old > newDuration)
                            pending.removal.push_back(TimeRange::make(newEnd, oldEnd - newEnd));
                        c->setTrimTimeRange(TimeRange::make(Time::zero(), newDuration));
                    }
                },
                [me] { me->m_videoProject->setAskToAdjustOtherVideoClipsDuration(false); });
            return;
        }
    } else {
        // Letting go of the speed slider has already put the new factor into the clip. The opening
        // factor goes back in for a moment so that duration() gives the old length; with 10 s at
        // factor 1 and a speed of 2x, the two readings are 10 and 5.
        clip.setVideoTimeScaleFactor(m_initialVideoTimeScaleFactor);
        const Time oldDuration = clip.duration();
        clip.setVideoTimeScaleFactor(static_cast<double>(1.0f / static_cast<float>(m_speedSlider->value())));
        addRange(clip.startTime(), oldDuration, clip.duration());
        const float slider = static_cast<float>(m_volumeSlider->value());
        bool otherVideo = std::any_of(clips.begin(), clips.end(), [&](const auto& c) { return c && c->clipID() != clipID && !c->isCreatedFromImage(); });
        // Compared on the slider's scale, where the opening value was stored. As with stills, the
        // project's setting and another movie are needed for the question.
        if (m_videoProject->askToAdjustOtherVideoClipsVolume() && slider != m_openingVolumeSliderValue && otherVideo) {
            m_pendingRanges = std::make_shared<PendingRanges>(PendingRanges { removal, shift });
            // Already converted from the slider's scale when it was set above, so the other clips
            // take it without a second conversion. The edited clip is in the loop too and receives
            // the value it has.
            const double volume = clip.volume();
            presentQuestion(
                "Do you want this volume change to affect other video clips in your project as well?",
                [me, volume] {
                    for (auto& c : me->m_videoProject->videoClips())
                        if (c && !c->isCreatedFromImage())
                            c->setVolume(volume);
                },
                [me] { me->m_videoProject->setAskToAdjustOtherVideoClipsVolume(false); });
            return;
        }
    }
    dismissAndInvalidateViewControllerWithVideoClipTimeRangesForClipRemovalTimeRangesForShiftForward(m_videoClip, removal, shift);
}

// Shows a question with three answers, each of which closes the screen. Only "Yes" runs the first
// callback, and only the last answer runs the second, which switches the question off for this
// project.
void MNTVideoClipEditViewController::presentQuestion(const std::string& title, std::function<void()> yes, std::function<void()> dontAskAgain) {
    auto alert = ui::AlertController::make(localized(title), "", ui::AlertControllerStyle::Alert);
    std::weak_ptr<MNTVideoClipEditViewController> weak = self();
    auto finish = [weak] {
        auto s = weak.lock();
        // Guards against a screen that is gone or already closing, and against missing ranges, so
        // the delegate isn't told twice.
        if (!s || s->m_finished || !s->m_pendingRanges)
            return;
        // The ranges are fetched when the answer comes, not when the question is built, so they
        // include what the "Yes" callback added. For the same reason yes() must run before
        // finish().
        auto ranges = s->m_pendingRanges;
        s->dismissAndInvalidateViewControllerWithVideoClipTimeRangesForClipRemovalTimeRangesForShiftForward(s->m_videoClip, ranges->removal, ranges->shift);
    };
    alert->addAction(ui::AlertAction::make(localized("Yes"), ui::AlertActionStyle::Default, [yes, finish](const ui::AlertAction&) {
        yes();
        finish();
    }));
    alert->addAction(ui::AlertAction::make(localized("No"), ui::AlertActionStyle::Default, [finish](const ui::AlertAction&) { finish(); }));
    alert->addAction(ui::AlertAction::make(localized("No & Don't ask again"), ui::AlertActionStyle::Default,
                                           [dontAskAgain, finish](const ui::AlertAction&) {
                                               dontAskAgain();
                                               finish();
                                           }));
    presentViewController(alert, true);
}

// The single way out for Cancel, Done and the answers to a question: tells the delegate first,
// then closes the screen. The clip is null after Cancel.
void MNTVideoClipEditViewController::dismissAndInvalidateViewControllerWithVideoClipTimeRangesForClipRemovalTimeRangesForShiftForward(
    const std::shared_ptr<MNTVideoClip>& clip, const std::vector<TimeRange>& removal, const std::vector<TimeRange>& shift) {
    if (m_finished)
        return;
    // Set before the delegate is called, so that a call back into this screen from there can't
    // start a second closing.
    m_finished = true;
    // Keeps the screen alive through the delegate's call and until the dismissal has been started,
    // even if the delegate lets go of it.
    auto me = self();
    if (auto d = delegate())
        d->videoClipEditViewControllerAcceptedWithVideoClipTimeRangesForClipRemovalTimeRangesForShiftForward(*this, clip, removal, shift);
    std::weak_ptr<MNTVideoPlayerView> player = m_videoPlayerView;
    auto dismissSelf = [me, player] {
        // The player is invalidated only when the closing animation is over, so it isn't torn down
        // while the screen is still visible.
        me->dismissViewControllerAnimated(true, [player] {
            if (auto p = player.lock())
                p->invalidate();
        });
    };
    // A question's alert is still on top while its answer runs: close the screen once it is gone.
    if (presentedViewController())
        foundation::dispatch::asyncMain(dismissSelf);
    else
        dismissSelf();
}
