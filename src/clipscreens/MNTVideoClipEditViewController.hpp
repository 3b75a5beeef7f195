/*
 * Declares the editing screen and the one-callback interface through which it reports its outcome.
 * The screen shares ownership of the project, the clip and a composition, and it implements the
 * callback interfaces of its player, menu buttons and panels, so their events arrive on this same
 * object. Values kept for Cancel sit beside the live state (zoom scales, selected adjustment,
 * playing flag), and the getters expose both without changing them. Views are owned by the private
 * members and lent out as raw pointers, so view getters give something usable once the views have
 * been created.
 */
#pragma once
// The clip edit screen: one main-track clip placed on the project's canvas (pinch, drag, fit or
// fill, quarter turns and mirrors), its background, five colour adjustments, and its volume and
// speed (a movie) or its on-screen duration (a still). Every change is made on the clip object
// the project holds and shows at once in the preview; Done reports the clip with the timeline
// ranges its new length frees or needs, Cancel puts every kept value back. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clipscreens/MNTVideoClipView.hpp"
#include "editor/MNTBaseViewController.hpp"
#include "editor/MNTGridView.hpp"
#include "editor/MNTMenuButton.hpp"
#include "editor/MNTSlider.hpp"
#include "editor/MNTVideoPlayerControlsView.hpp"
#include "editor/MNTVideoPlayerView.hpp"
#include "foundation/Color.hpp"
#include "foundation/Time.hpp"
#include "panels/MNTBackgroundEffectsMenuView.hpp"
#include "panels/MNTGridColorPickerView.hpp"
#include "panels/MNTOrientationOptionsMenuView.hpp"
#include "ui/AlertController.hpp"
#include "ui/Control.hpp"
#include "ui/GestureRecognizer.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"
#include "ui/ScrollView.hpp"

// Forward declarations are enough here because these types appear only behind shared pointers and
// references; code that calls into a clip or project needs its own include.
class MNTVideoClip;
class MNTVideoClipComposition;
class MNTVideoClipEditViewController;
class MNTVideoProject;

// One callback serves both ways out of the screen, so an implementer must test the clip pointer
// before using it: null is what marks Cancel. The empty default body lets a class derive from this
// interface without overriding the callback.
class MNTVideoClipEditViewControllerDelegate {
public:
    virtual ~MNTVideoClipEditViewControllerDelegate() = default;
    // Done: the edited clip and the project time ranges to remove and to shift later clips
    // forward by. Cancel: no clip and empty lists.
    virtual void videoClipEditViewControllerAcceptedWithVideoClipTimeRangesForClipRemovalTimeRangesForShiftForward(
        MNTVideoClipEditViewController& screen, const std::shared_ptr<MNTVideoClip>& clip,
        const std::vector<foundation::TimeRange>& removalRanges, const std::vector<foundation::TimeRange>& shiftRanges) {}
};

// The callback methods below are marked override, so a changed signature in one of these
// interfaces stops the build instead of leaving a method that is silently no longer called.
class MNTVideoClipEditViewController : public MNTBaseViewController,
                                       public MNTVideoPlayerViewDelegate,
                                       public MNTMenuButtonDelegate,
                                       public MNTOrientationOptionsMenuViewDelegate,
                                       public MNTBackgroundEffectsMenuViewDelegate,
                                       public MNTGridColorPickerViewDelegate {
public:
    // Bottom menu tags.
    enum MenuTag { MenuTagDuration = 2, MenuTagBackground = 3, MenuTagVolume = 4, MenuTagAdjustments = 5, MenuTagSpeed = 6, MenuTagOrientation = 7 };
    // Canvas scale when the window is wider than high.
    static constexpr double kLandscapeCanvasScale = 0.65;

    MNTVideoClipEditViewController(std::shared_ptr<MNTVideoProject> project, std::shared_ptr<MNTVideoClip> clip);
    // Hands the screen out under a shared_ptr. The view controller base relies on
    // shared_from_this, which needs such an owner, so create the screen this way and not on the
    // stack.
    static std::shared_ptr<MNTVideoClipEditViewController> initWithVideoProject(const std::shared_ptr<MNTVideoProject>& project,
                                                                                const std::shared_ptr<MNTVideoClip>& clip);
    ~MNTVideoClipEditViewController() override;

    // Locks the weak reference on each call and gives null once the delegate is gone, so test the
    // result and hold it in a local for the length of the call.
    std::shared_ptr<MNTVideoClipEditViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    // Stores no ownership: the caller has to keep the delegate alive elsewhere, or delegate()
    // returns null as soon as the last outside owner lets go.
    void setDelegate(const std::shared_ptr<MNTVideoClipEditViewControllerDelegate>& d) { m_delegate = d; }
    // This and the next two getters return references to the members themselves. Copy the
    // shared_ptr if it must outlast the screen or a later reassignment of the member.
    const std::shared_ptr<MNTVideoProject>& videoProject() const { return m_videoProject; }
    const std::shared_ptr<MNTVideoClip>& videoClip() const { return m_videoClip; }
    const std::shared_ptr<MNTVideoClipComposition>& videoClipComposition() const { return m_videoClipComposition; }

    // ---- Kept for Cancel ----
    double initialBrightness() const { return m_initialBrightness; }
    double initialContrast() const { return m_initialContrast; }
    double initialSaturation() const { return m_initialSaturation; }
    double initialExposure() const { return m_initialExposure; }
    double initialVibrancy() const { return m_initialVibrancy; }
    double initialVideoTimeScaleFactor() const { return m_initialVideoTimeScaleFactor; }
    double initialRotationAngle() const { return m_initialRotationAngle; }
    double initialSx() const { return m_initialSx; }
    double initialSy() const { return m_initialSy; }
    foundation::Point initialCropPosition() const { return m_initialCropPosition; }
    foundation::Size initialCropSize() const { return m_initialCropSize; }
    // Emptiness is a kept value in its own right: no colour is not the same as black or a clear
    // colour, so putting the value back must be able to put back "none" as well.
    const std::optional<foundation::Color>& initialBackgroundCanvasColor() const { return m_initialBackgroundCanvasColor; }
    int initialBackgroundEffect() const { return m_initialBackgroundEffect; }
    double initialDuration() const { return m_initialDuration; }
    double initialVolume() const { return m_initialVolume; }

    // ---- State ----
    int selectedAdjustmentType() const { return m_selectedAdjustmentType; }
    bool isVideoPlaying() const { return m_isVideoPlaying; }
    bool isRotated() const { return m_isRotated; }
    double ZoomScaleWidth() const { return m_zoomScaleWidth; }
    double ZoomScaleHeight() const { return m_zoomScaleHeight; }
    double maximumZoomScale() const { return m_maximumZoomScale; }
    double nominalZoomScale() const { return m_nominalZoomScale; }
    double minimumZoomScale() const { return m_minimumZoomScale; }
    double fitZoomScale() const { return m_fitZoomScale; }
    // The two transform scales are single precision while the other scales are double. Compare
    // across the two with a tolerance: 0.1f widened to double is about 0.1000000015, which is not
    // equal to 0.1.
    float fitZoomTransformScale() const { return m_fitZoomTransformScale; }
    float fillZoomTransformScale() const { return m_fillZoomTransformScale; }
    double lastScale() const { return m_lastScale; }
    // The crop frame's x-scale (the length of its transform's first column).
    double xscale() const;

    // ---- Views ----
    ui::Button* cancelButton() const { return m_cancelButton.get(); }
    // The view getters lend a pointer that the screen still owns. It is null before the view is
    // made and must not be deleted or kept beyond the screen's life.
    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::Button* doneButton() const { return m_doneButton.get(); }
    ui::View* canvasCenteringView() const { return m_canvasCenteringView.get(); }
    ui::View* canvasContainerView() const { return m_canvasContainerView.get(); }
    MNTVideoPlayerContainerView* videoPlayerContainerView() const { return m_videoPlayerContainerView.get(); }
    MNTVideoPlayerView* videoPlayerView() const { return m_videoPlayerView.get(); }
    MNTVideoClipView* videoClipView() const { return m_videoClipView.get(); }
    MNTGridView* canvasGridView() const { return m_canvasGridView.get(); }
    ui::View* mainContainerRatioOverlayTopOrLeftView() const { return m_ratioOverlayTopOrLeft.get(); }
    ui::View* mainContainerRatioOverlayBottomOrRightView() const { return m_ratioOverlayBottomOrRight.get(); }
    ui::Label* clipScalingInstructionsLabel() const { return m_clipScalingInstructionsLabel.get(); }
    ui::Button* fitFillButton() const { return m_fitFillButton.get(); }
    MNTVideoPlayerControlsView* videoPlayerControlsView() const { return m_videoPlayerControlsView.get(); }
    // This getter and the three after it reach through the controls view without a null test, so
    // they may be called only once that view exists; the plain getters around them would return
    // null at that stage.
    ui::Button* videoPlayButton() const { return m_videoPlayerControlsView->videoPlayButton(); }
    ui::Label* currentVideoTimeLabel() const { return m_videoPlayerControlsView->currentVideoTimeLabel(); }
    MNTSlider* videoTimeSlider() const { return m_videoPlayerControlsView->videoTimeSlider(); }
    ui::Label* totalVideoTimeLabel() const { return m_videoPlayerControlsView->totalVideoTimeLabel(); }
    ui::View* durationSettingsView() const { return m_durationSettingsView.get(); }
    ui::Slider* durationSlider() const { return m_durationSlider.get(); }
    ui::Label* durationSliderValueLabel() const { return m_durationSliderValueLabel.get(); }
    MNTBackgroundEffectsMenuView* backgroundEffectsMenuView() const { return m_backgroundEffectsMenuView.get(); }
    MNTOrientationOptionsMenuView* orientationOptionsMenuView() const { return m_orientationOptionsMenuView.get(); }
    ui::View* volumeSettingsView() const { return m_volumeSettingsView.get(); }
    ui::Slider* volumeSlider() const { return m_volumeSlider.get(); }
    ui::Label* volumeSliderValueLabel() const { return m_volumeSliderValueLabel.get(); }
    ui::View* adjustmentSettingsView() const { return m_adjustmentSettingsView.get(); }
    ui::ScrollView* adjustmentButtonsScrollView() const { return m_adjustmentButtonsScrollView.get(); }
    // The adjustment button of a type, 1 to 5.
    ui::Button* adjustmentButton(int type) const;
    ui::Slider* adjustmentSlider() const { return m_adjustmentSlider.get(); }
    ui::Label* adjustmentSliderValueLabel() const { return m_adjustmentSliderValueLabel.get(); }
    ui::View* speedSettingsView() const { return m_speedSettingsView.get(); }
    ui::Slider* speedSlider() const { return m_speedSlider.get(); }
    ui::Label* speedSliderValueLabel() const { return m_speedSliderValueLabel.get(); }
    ui::ScrollView* bottomMenuView() const { return m_bottomMenuView.get(); }
    // The bottom menu's buttons in row order.
    std::vector<MNTMenuButton*> menuButtons() const;
    MNTGridColorPickerView* gridColorPickerView() const { return m_gridColorPickerView.get(); }
    // Answers from a flag the screen keeps, not from the panel's own alpha or frame, so code that
    // shows or hides the panel must keep the flag in step.
    bool isGridColorPickerViewVisible() const { return m_gridVisible; }

    // ---- Life ----
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSize(const ui::Size& size, ui::TransitionCoordinator* coordinator) override;
    void createAndPlaceSubViews();
    void setupPlayerView();
    void updateTotalVideoDurationLabel();
    // Takes the size as an argument, so it can work with a size that the view's own bounds do not
    // have yet.
    void updateVideoEditingAreaWithNewOrientationSize(const ui::Size& size);

    // ---- Actions ----
    void cancelButtonTapped();
    void doneButtonTapped();
    void videoPlayButtonTapped();
    void videoTimeSliderValueChanged(ui::Slider& slider);
    // The tag is compared with the MenuTag values, which begin at 2; it is not a row index, so the
    // order of menuButtons() must not be used in its place.
    void menuButtonTappedWithTag(MNTMenuButton& button, int tag) override;

    // ---- Player ----
    void videoPlayerChangedStatusPlaying(bool playing) override;
    void videoPlayerPlayingAtTime(MNTVideoPlayerView& view, const foundation::Time& time) override;
    void videoPlayerReachedEnd(MNTVideoPlayerView& view) override;

    // ---- Crop, zoom and orientation ----
    void setZoomScales();
    void handleScalePinchGestureRecognizer(ui::PinchGestureRecognizer& recognizer);
    void handleUILongPressGestureRecognizer(ui::LongPressGestureRecognizer& recognizer);
    // Says yes to every pair, so a pinch and a long press can both run during one touch sequence.
    // Either handler may therefore find the crop frame already changed by the other between two of
    // its own calls.
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&, ui::GestureRecognizer&) { return true; }
    void fitFillButtonTapped();
    void orientationOptionsMenuViewSelectedAction(MNTOrientationOptionsMenuView& panel, int32_t action) override;

    // ---- Panels ----
    void adjustmentButtonTapped(ui::Button& button);
    // One slider serves all five adjustments, so its value means nothing without
    // selectedAdjustmentType(); a change of type has to come with the slider's range and value for
    // that type.
    void adjustmentSliderValueChanged(ui::Slider& slider);
    void volumeSliderValueChanged(ui::Slider& slider);
    // Reports arrive again and again during a drag, whereas the rebuild of the preview waits for
    // the release in speedSliderTouchUp. Moving that work here would repeat it for each small step
    // of the finger.
    void speedSliderValueChanged(ui::Slider& slider);
    // The slider let go, inside or outside it: the clip takes the speed and the preview is rebuilt.
    void speedSliderTouchUp(ui::Slider& slider);
    void durationSliderValueChanged(ui::Slider& slider);
    void backgroundEffectsMenuViewSelectedEffect(MNTBackgroundEffectsMenuView& panel, int32_t effect) override;
    void gridColorPickerViewSelectedColor(MNTGridColorPickerView& panel, const foundation::Color& color) override;
    void closedGridColorPickerView(MNTGridColorPickerView& panel) override;

    // ---- Helpers with their own names ----
    // Slider value x to volume: x up to 1, 1 + 20 (x - 1) above (single precision).
    static float getCalculatedVolume(float value);
    // The way back, from a volume to a slider position. By the rule above, 1.5 on the slider gives
    // 1 + 20 x 0.5 = 11, so 11 has to return 1 + 10 / 20 = 1.5, while 0.5 stays 0.5 both ways.
    // Change the two functions together, or a reopened screen would show another position than the
    // one chosen.
    static float getUnCalculatedVolume(float volume);
    // "%0.1f secs" below 1 s, "%d secs" of the whole seconds from 1 s, localized.
    static std::string getDurationTextFromValue(double seconds);
    // Label, text and slider are all passed in, so the same helper can serve the duration, volume,
    // adjustment and speed panels, each of which has its own slider and value label.
    void updateSliderValueLabelWithTextPositionFor(ui::Label& label, const std::string& text, const ui::Slider& slider);
    // Takes the same three values the delegate receives: a null clip with two empty lists is the
    // Cancel form.
    void dismissAndInvalidateViewControllerWithVideoClipTimeRangesForClipRemovalTimeRangesForShiftForward(
        const std::shared_ptr<MNTVideoClip>& clip, const std::vector<foundation::TimeRange>& removal, const std::vector<foundation::TimeRange>& shift);

private:
    std::shared_ptr<MNTVideoClipEditViewController> self();
    void layoutForSize(const ui::Size& size);
    void applyFrameToClip();
    void setFrameScale(double scale);
    void refreshPausedFrame();
    // The player is taken weakly because a speed change rebuilds the preview: a pending try must
    // be able to find its player gone instead of keeping it alive. The count of tries puts an end
    // to the waiting.
    void playFromStartWhenReady(const std::weak_ptr<MNTVideoPlayerView>& player, int triesLeft);
    void saveAndPrepareAfterOrientationChange();
    void presentQuestion(const std::string& title, std::function<void()> yes, std::function<void()> dontAskAgain);
    void showGrid(bool visible, bool animated);
    void placeValueLabels();
    std::string adjustmentText() const;

    // Weak, so that a delegate that itself holds this screen does not form an ownership cycle with
    // it.
    std::weak_ptr<MNTVideoClipEditViewControllerDelegate> m_delegate;
    std::shared_ptr<MNTVideoProject> m_videoProject;
    // The same object the project holds, not a working copy. An edit is therefore visible to other
    // holders at once, and a newly editable property needs a kept initial value below, or Cancel
    // has nothing to restore it from.
    std::shared_ptr<MNTVideoClip> m_videoClip;
    std::shared_ptr<MNTVideoClipComposition> m_videoClipComposition;

    // The defaults differ on purpose of meaning: 1 leaves contrast and saturation unchanged as
    // factors, while 0 leaves brightness, exposure and vibrancy unchanged as offsets.
    double m_initialBrightness { 0 }, m_initialContrast { 1 }, m_initialSaturation { 1 }, m_initialExposure { 0 }, m_initialVibrancy { 0 };
    double m_initialVideoTimeScaleFactor { 1 };
    // An angle of 0 with both factors at 1 describes a clip that is neither turned nor mirrored.
    double m_initialRotationAngle { 0 }, m_initialSx { 1 }, m_initialSy { 1 };
    foundation::Point m_initialCropPosition;
    foundation::Size m_initialCropSize;
    std::optional<foundation::Color> m_initialBackgroundCanvasColor;
    int m_initialBackgroundEffect { 0 };
    double m_initialDuration { 0 };
    double m_initialVolume { 1 };
    // A slider position, not a volume; the two agree only up to 1, where the volume curve turns
    // steep. Convert with getCalculatedVolume before comparing it with m_initialVolume.
    float m_openingVolumeSliderValue { 1 };

    // Types count from 1 to 5, while the vector of adjustment buttons counts from 0, so a type
    // must not be used directly as an index.
    int m_selectedAdjustmentType { 1 };
    bool m_isVideoPlaying { false };
    bool m_isRotated { false };
    // The scales start at 1 and not 0, so a ratio taken before setZoomScales has run stays finite.
    double m_zoomScaleWidth { 1 }, m_zoomScaleHeight { 1 };
    double m_maximumZoomScale { 1 }, m_nominalZoomScale { 1 }, m_minimumZoomScale { 1 }, m_fitZoomScale { 1 };
    float m_fitZoomTransformScale { 1 }, m_fillZoomTransformScale { 1 };
    double m_lastScale { 1 };
    // The touch point and the centre are members because they must survive from one recognizer
    // callback to the next within a drag.
    foundation::Point m_originalTouchPoint;
    double m_originalCenterX { 0 }, m_originalCenterY { 0 };
    // An orientation action saved the project while the screen was open.
    bool m_savedWhileOpen { false };
    bool m_finished { false };
    bool m_gridVisible { false };
    // The ranges of Done while one of its questions is open.
    struct PendingRanges {
        std::vector<foundation::TimeRange> removal, shift;
    };
    // Shared ownership lets the callbacks of a question hold the lists after the method that
    // opened it has returned.
    std::shared_ptr<PendingRanges> m_pendingRanges;
    ui::Size m_laidOutSize;

    std::shared_ptr<ui::Button> m_cancelButton, m_doneButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::View> m_canvasCenteringView, m_canvasContainerView;
    std::shared_ptr<MNTVideoPlayerContainerView> m_videoPlayerContainerView;
    std::shared_ptr<MNTVideoPlayerView> m_videoPlayerView;
    std::shared_ptr<MNTVideoClipView> m_videoClipView;
    // The recognizers are kept as members beside the view they serve, so they can still be reached
    // after setup.
    std::shared_ptr<ui::PinchGestureRecognizer> m_pinch;
    std::shared_ptr<ui::LongPressGestureRecognizer> m_press;
    std::shared_ptr<MNTGridView> m_canvasGridView;
    std::shared_ptr<ui::View> m_ratioOverlayTopOrLeft, m_ratioOverlayBottomOrRight;
    std::shared_ptr<ui::Label> m_clipScalingInstructionsLabel;
    std::shared_ptr<ui::Button> m_fitFillButton;
    std::shared_ptr<MNTVideoPlayerControlsView> m_videoPlayerControlsView;
    std::shared_ptr<ui::View> m_durationSettingsView;
    std::shared_ptr<ui::Slider> m_durationSlider;
    std::shared_ptr<ui::Label> m_durationSliderValueLabel;
    std::shared_ptr<MNTBackgroundEffectsMenuView> m_backgroundEffectsMenuView;
    std::shared_ptr<MNTOrientationOptionsMenuView> m_orientationOptionsMenuView;
    std::shared_ptr<ui::View> m_volumeSettingsView;
    std::shared_ptr<ui::Slider> m_volumeSlider;
    std::shared_ptr<ui::Label> m_volumeSliderValueLabel;
    std::shared_ptr<ui::View> m_adjustmentSettingsView;
    std::shared_ptr<ui::ScrollView> m_adjustmentButtonsScrollView;
    std::vector<std::shared_ptr<ui::Button>> m_adjustmentButtons;
    std::shared_ptr<ui::Slider> m_adjustmentSlider;
    std::shared_ptr<ui::Label> m_adjustmentSliderValueLabel;
    std::shared_ptr<ui::View> m_speedSettingsView;
    std::shared_ptr<ui::Slider> m_speedSlider;
    std::shared_ptr<ui::ImageView> m_slowImageView, m_fastImageView;
    std::shared_ptr<ui::Label> m_speedSliderValueLabel;
    std::shared_ptr<ui::ScrollView> m_bottomMenuView;
    // Owns the buttons. menuButtons() returns a fresh vector of plain pointers, so changing that
    // vector does not alter the menu.
    std::vector<std::shared_ptr<MNTMenuButton>> m_menuButtons;
    std::shared_ptr<MNTGridColorPickerView> m_gridColorPickerView;
};
