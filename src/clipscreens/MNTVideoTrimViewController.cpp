/*
 * Runs a trim screen in which the trimmer holds the chosen range and the player, slider and labels
 * follow it. viewDidLoad builds the views and makes the screen the delegate of player and trimmer.
 * A knob move then pauses playback, seeks to the knob and refits the slider to the range. In the
 * other direction the player reports status and time, which set the playing flag, the button, the
 * time label and the slider. Leaving by either button first invalidates the trimmer and the
 * player.
 */
#include "clipscreens/MNTVideoTrimViewController.hpp"

#include "model/NRVUtilities.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "ui/NavigationController.hpp"
#include "ui/Window.hpp"

using foundation::Time;
using namespace mntpanels;

std::shared_ptr<MNTVideoTrimViewController> MNTVideoTrimViewController::initWithAssetURL(const std::string& path) {
    av::URLAssetOptions options;
    // The trimmer turns positions into times as fractions of the duration, so an estimated
    // duration would shift the marked range.
    options.preferPreciseDurationAndTiming = true;
    return initWithAsset(av::URLAsset::make(path, options));
}

std::shared_ptr<MNTVideoTrimViewController> MNTVideoTrimViewController::initWithAsset(av::AssetPtr asset) { return initWithAsset(std::move(asset), nullptr); }

std::shared_ptr<MNTVideoTrimViewController> MNTVideoTrimViewController::initWithAsset(av::AssetPtr asset, av::AudioMixPtr audioMix) {
    auto screen = std::make_shared<MNTVideoTrimViewController>();
    screen->m_videoAsset = std::move(asset);
    screen->m_audioMix = std::move(audioMix);
    return screen;
}

// A missing asset or a duration that is not numeric counts as zero, which gives the slider and the
// labels a finite value.
Time MNTVideoTrimViewController::assetDuration() const {
    Time d = m_videoAsset ? m_videoAsset->duration() : Time::zero();
    return d.isNumeric() ? d : Time::zero();
}

void MNTVideoTrimViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::black());
    // The closures are stored in controls that the screen owns; a strong capture would make a
    // cycle and keep the screen alive.
    std::weak_ptr<ui::ViewController> weakVC = weak_from_this();
    auto self = [weakVC] { return std::static_pointer_cast<MNTVideoTrimViewController>(weakVC.lock()); };

    // shared_from_this needs a screen already owned by a shared pointer, which the factories
    // provide through make_shared.
    m_topBar = mntclipscreens::TrimTopBar::add(*root, "TRIM VIDEO", "assettrim", std::static_pointer_cast<MNTVideoTrimViewController>(shared_from_this()));

    const Time duration = assetDuration();
    m_videoPlayerView = MNTVideoPlayerView::initWithAsset(m_videoAsset, nullptr, m_audioMix, duration);
    m_videoPlayerView->setDelegate(std::static_pointer_cast<MNTVideoTrimViewController>(shared_from_this()));
    root->addSubview(m_videoPlayerView);

    m_videoPlayerControlsView = MNTVideoPlayerControlsView::init();
    m_videoPlayerControlsView->setBackgroundColor(ui::gray(0.15));
    m_videoPlayerControlsView->videoPlayButton()->addTarget(ui::ControlEventTouchUpInside, [self](ui::Control&) {
        if (auto s = self())
            s->videoPlayButtonTapped();
    });
    m_videoPlayerControlsView->videoTimeSlider()->addTarget(ui::ControlEventValueChanged, [self](ui::Control& c) {
        if (auto s = self())
            s->videoTimeSliderValueChanged(static_cast<ui::Slider&>(c));
    });
    m_videoPlayerControlsView->videoTimeSlider()->setMaximumValue(duration.seconds());
    m_videoPlayerControlsView->totalVideoTimeLabel()->setText(stringFromCMTime(duration, true));
    root->addSubview(m_videoPlayerControlsView);

    const double screenWidth = ui::Screen::main().size.width;
    // The margin of 50 on both sides leaves room for the knobs, which are 30 wide and stand
    // outside the strip at full range.
    m_videoTrimmer = MNTVideoTrimmer::initWithFrame(ui::Rect::make(50, 0, screenWidth - 100, 60), m_videoAsset, foundation::AffineTransform {});
    m_videoTrimmer->setTextColor(appColor(1));
    m_videoTrimmer->setDelegate(std::static_pointer_cast<MNTVideoTrimViewController>(shared_from_this()));
    // The knobs are not built yet, so these calls just store the times. That way DONE has a full
    // range to hand over even before the strip has loaded.
    m_videoTrimmer->setTrimStartTime(Time::zero());
    m_videoTrimmer->setTrimEndTime(duration);
    root->addSubview(m_videoTrimmer);

    m_instructionsLabel = ui::View::make<ui::Label>();
    m_instructionsLabel->setText(localized("MOVE THE KNOBS TO SELECT THE PART OF THE VIDEO YOU'D LIKE TO USE.\nTAP AND HOLD A KNOB FOR MORE PRECISE SELECTION"));
    m_instructionsLabel->setTextColor(appColor(0));
    m_instructionsLabel->setTextAlignment(ui::TextAlignment::Center);
    m_instructionsLabel->setNumberOfLines(4);
    m_instructionsLabel->setFont(appFont(16));
    m_instructionsLabel->setAdjustsFontSizeToFitWidth(true);
    m_instructionsLabel->setMinimumScaleFactor(0.3);
    root->addSubview(m_instructionsLabel);
    root->setNeedsLayout();
}

// Stacks the views from the bottom up and gives the player what is left. With a height of 800 and
// no bottom inset, the text starts at 730, the trimmer at 660, the bar at 570, and the player ends
// there.
void MNTVideoTrimViewController::viewDidLayoutSubviews() {
    MNTBaseViewController::viewDidLayoutSubviews();
    if (!m_videoTrimmer)
        return;
    const auto b = view()->bounds();
    const double w = b.size.width, top = topInset();
    m_topBar.layout(w, top);
    const double instructionsTop = b.size.height - bottomInset() - 70;
    m_instructionsLabel->setFrame(ui::Rect::make(5, instructionsTop, w - 10, 70));
    // The trimmer is centred but keeps its width, because its strip was sized from the bounds it
    // had when it was built.
    const auto tf = m_videoTrimmer->frame();
    const double trimmerTop = instructionsTop - 10 - 60;
    m_videoTrimmer->setFrame(ui::Rect::make((w - tf.size.width) / 2, trimmerTop, tf.size.width, 60));
    const double barTop = trimmerTop - 40 - 50;
    m_videoPlayerControlsView->setFrame(ui::Rect::make(0, barTop, w, 50));
    // The maximum keeps the height from going negative on a very low screen.
    m_videoPlayerView->setFrame(ui::Rect::make(0, top + 50, w, std::max(0.0, barTop - (top + 50))));
}

void MNTVideoTrimViewController::pauseAndDeselect() {
    m_videoPlayerView->pause();
    m_videoPlayerControlsView->videoPlayButton()->setSelected(false);
}

// For a range from 2 s to 5 s the label shows a length of 3 s, while the slider runs from 2 to 5
// and stays on the asset's timeline.
void MNTVideoTrimViewController::updateTotalVideoDurationLabel() {
    const Time start = m_videoTrimmer->trimStartTime(), end = m_videoTrimmer->trimEndTime();
    m_videoPlayerControlsView->totalVideoTimeLabel()->setText(stringFromCMTime(end - start, true));
    auto* slider = m_videoPlayerControlsView->videoTimeSlider();
    slider->setMinimumValue(start.seconds());
    slider->setMaximumValue(end.seconds());
}

void MNTVideoTrimViewController::videoTrimmerUpdatedTrimStartTime(MNTVideoTrimmer&, const Time& t) {
    pauseAndDeselect();
    m_videoPlayerView->setCurrentTime(t);
    updateTotalVideoDurationLabel();
    auto* slider = m_videoPlayerControlsView->videoTimeSlider();
    // The slider's limits must be updated before this, as the new start is read back from its
    // minimum.
    slider->setValue(slider->minimumValue());
}

void MNTVideoTrimViewController::videoTrimmerUpdatedTrimEndTime(MNTVideoTrimmer&, const Time& t) {
    pauseAndDeselect();
    m_videoPlayerView->setCurrentTime(t);
    updateTotalVideoDurationLabel();
    auto* slider = m_videoPlayerControlsView->videoTimeSlider();
    slider->setValue(slider->maximumValue());
}

void MNTVideoTrimViewController::videoPlayButtonTapped() {
    if (m_isVideoPlaying) {
        pauseAndDeselect();
        return;
    }
    const Time start = m_videoTrimmer->trimStartTime(), end = m_videoTrimmer->trimEndTime();
    const double length = (end - start).seconds();
    // Within the last hundredth of the range, or past it, playback restarts at the beginning. For
    // 2 s to 12 s that means from just after 11.9 s; otherwise play would stop almost at once.
    if (m_videoPlayerView->currentTime().seconds() > end.seconds() - length / 100)
        m_videoPlayerView->setCurrentTime(start);
    m_videoPlayerView->play();
    m_videoPlayerControlsView->videoPlayButton()->setSelected(true);
}

void MNTVideoTrimViewController::videoTimeSliderValueChanged(ui::Slider& slider) {
    pauseAndDeselect();
    // Seconds become ticks of 1/600 s, cut off towards zero: 2.5 gives 1500.
    m_videoPlayerView->setCurrentTime(Time::make(static_cast<int64_t>(slider.value() * 600), 600));
}

// Sole writer of the playing flag, so it also follows stops that did not come from the button.
void MNTVideoTrimViewController::videoPlayerChangedStatusPlaying(bool playing) {
    m_isVideoPlaying = playing;
    m_videoPlayerControlsView->videoPlayButton()->setSelected(playing);
}

void MNTVideoTrimViewController::videoPlayerPlayingAtTime(MNTVideoPlayerView&, const Time& t) {
    // Playback may run beyond the end knob, as the player knows the whole asset; the first report
    // past the range stops it.
    if (t > m_videoTrimmer->trimEndTime()) {
        pauseAndDeselect();
        return;
    }
    // The label counts from the start knob: with a start of 2 s, a time of 3.5 s reads as 1.5 s.
    m_videoPlayerControlsView->currentVideoTimeLabel()->setText(stringFromCMTime(t - m_videoTrimmer->trimStartTime(), true));
    // While paused the slider stays where a drag or a knob move has put it.
    if (m_videoPlayerView->isPlaying())
        m_videoPlayerControlsView->videoTimeSlider()->setValue(t.seconds());
}

void MNTVideoTrimViewController::doneButtonTapped() {
    m_videoPlayerView->pause();
    const Time start = m_videoTrimmer->trimStartTime(), end = m_videoTrimmer->trimEndTime();
    m_videoTrimmer->invalidate();
    m_videoPlayerView->invalidate();
    // Comes last, after the views have stopped their work, since the delegate may remove the
    // screen during the call.
    if (auto d = delegate())
        d->videoTrimViewControllerAssetTrimStartTimeTrimEndTime(*this, m_videoAsset, start, end);
}

void MNTVideoTrimViewController::cancelButtonTapped() {
    m_videoTrimmer->invalidate();
    m_videoPlayerView->invalidate();
    // Outside a navigation stack nothing is popped.
    if (auto* nav = ui::navigationControllerOf(*this))
        nav->popViewControllerAnimated(true);
}
