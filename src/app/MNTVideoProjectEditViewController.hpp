#pragma once
// The editor screen: one project previewed, scrubbed on the timeline and edited through the clip
// strip and the bottom menu. Laid out once as frames for the root view's size and the window's
// safe-area insets; the preview player comes when the composition's tracks have loaded.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "clipscreens/MNTVideoClipEditViewController.hpp"
#include "clipscreens/MNTVideoClipTrimViewController.hpp"
#include "editor/MNTBaseViewController.hpp"
#include "editor/MNTClipListView.hpp"
#include "editor/MNTCustomTransitioningDelegate.hpp"
#include "editor/MNTVideoPlayerElementsView.hpp"
#include "editor/MNTVideoPlayerView.hpp"
#include "editor/MNTVideoScrubberView.hpp"
#include "av/Asset.hpp"
#include "clipscreens/MNTTextEditViewController.hpp"
#include "foundation/Color.hpp"
#include "foundation/NotificationCenter.hpp"
#include "foundation/Time.hpp"
#include "media/MNTAddImageViewController.hpp"
#include "media/MNTAssetPickerController.hpp"
#include "media/MNTAddMusicViewController.hpp"
#include "media/MNTAddVoiceViewController.hpp"
#include "media/MNTAddSoundEffectViewController.hpp"
#include "media/MNTAddVideoEffectViewController.hpp"
#include "panels/MNTMainMenuView.hpp"
#include "ui/Control.hpp"
#include "ui/Label.hpp"

class MNTSound;
class MNTVoice;
class MNTVideoClip;
class MNTVideoProject;
class MNTVideoProjectEditViewController;
class MNTTextClip;
namespace draw {
class Image;
}

class MNTVideoProjectEditViewControllerDelegate {
public:
    virtual ~MNTVideoProjectEditViewControllerDelegate() = default;
    virtual void videoEditViewControllerCancelledWithVideoProject(MNTVideoProjectEditViewController& editor,
                                                                  const std::shared_ptr<MNTVideoProject>& project) {}
};

class MNTVideoProjectEditViewController : public MNTBaseViewController,
                                          public MNTVideoPlayerViewDelegate,
                                          public MNTVideoScrubberViewDelegate,
                                          public MNTMainMenuViewDelegate,
                                          public MNTVideoPlayerElementsViewDelegate,
                                          public MNTClipListViewDelegate,
                                          public MNTAddSoundEffectViewControllerDelegate,
                                          public MNTAddMusicViewControllerDelegate,
                                          public MNTAddVoiceViewControllerDelegate,
                                          public MNTAddImageViewControllerDelegate,
                                          public MNTAssetPickerControllerDelegate,
                                          public MNTAddVideoEffectViewControllerDelegate,
                                          public MNTVideoClipEditViewControllerDelegate,
                                          public MNTVideoClipTrimViewControllerDelegate,
                                          public MNTTextEditViewControllerDelegate {
public:
    static constexpr const char* kModalViewControllerDismissedNotification = "ModalViewControllerDismissed";

    explicit MNTVideoProjectEditViewController(std::shared_ptr<MNTVideoProject> project);
    static std::shared_ptr<MNTVideoProjectEditViewController> initWithVideoProject(const std::shared_ptr<MNTVideoProject>& project);
    ~MNTVideoProjectEditViewController() override;

    std::shared_ptr<MNTVideoProjectEditViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTVideoProjectEditViewControllerDelegate>& d) { m_delegate = d; }
    const std::shared_ptr<MNTVideoProject>& videoProject() const { return m_videoProject; }

    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::View* videoPlayerMaxAreaView() const { return m_videoPlayerMaxAreaView.get(); }
    ui::View* videoPlayerContainerView() const { return m_videoPlayerContainerView.get(); }
    MNTVideoPlayerView* videoPlayerView() const { return m_videoPlayerView.get(); }
    MNTVideoPlayerElementsView* videoPlayerElementsView() const { return m_videoPlayerElementsView.get(); }
    MNTVideoScrubberView* videoScrubberView() const { return m_videoScrubberView.get(); }
    ui::View* clipsCollectionViewContainer() const { return m_clipsCollectionViewContainer.get(); }
    MNTClipListView* clipListView() const { return m_clipListView.get(); }
    MNTMainMenuView* mainMenuView() const { return m_mainMenuView.get(); }
    ui::Button* backButton() const { return m_backButton.get(); }
    ui::Button* saveVideoButton() const { return m_saveVideoButton.get(); }
    ui::Button* bigPlayButton() const { return m_bigPlayButton.get(); }
    ui::Button* fullScreenPreviewButton() const { return m_fullScreenPreviewButton.get(); }
    bool isVideoPlaying() const { return m_isVideoPlaying; }
    foundation::Time currentTime() const { return m_currentTime; }
    foundation::Time lastVideoClipEndTime() const { return m_lastVideoClipEndTime; }
    const foundation::Time& insteadOfkCMTimeZero() const { return m_insteadOfkCMTimeZero; }
    // What the big play button shows: "New Play", "RewindIcon" or "" (cleared while playing).
    const std::string& bigPlayButtonImageName() const { return m_bigPlayImageName; }
    // The player shows its first frame, or its set-up failed.
    bool isPreviewReady() const;
    // Why the preview could not be set up ("" while none failed).
    const std::string& playerSetUpError() const { return m_playerSetUpError; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void updateViewConstraints() override;

    void createAndPlaceSubViews();
    void setUpPlayerView();
    // Composition, video composition, audio mix and length reach the player together, then the
    // shown frame is rendered again.
    void attachBuild(bool refreshAsset);
    void reloadClipList();
    void refreshScrubberAndPlayerWithTime(foundation::Time& time, bool refreshesScrubberBuffers, bool refreshAsset);
    void receivedModalViewControllerDismissedNotification();
    // Full-screen preview: a wide canvas turns by -90 degrees and fills the screen's height,
    // others fill its width. A toggle during the 0.3 s animation is ignored.
    void calculateFullScreenPreviewVariablesBasedOnViewSize(const ui::Size& size);
    void toggleFullScreenPreview();
    void fullScreenPreviewButtonTapped();
    void calledVideoPlayerMaxAreaViewTapGestureRecognizer();
    bool fullScreenPreviewActive() const { return m_fullScreenPreviewActive; }
    double fullScreenPreviewScaleRatio() const { return m_fullScreenPreviewScaleRatio; }
    bool rotatesPlayerViewOnFullScreenPreview() const { return m_rotatesPlayerViewOnFullScreenPreview; }
    bool shouldHideHomeIndicator() const { return m_shouldHideHomeIndicator; }
    // A new window size: the timeline's width and the preview size follow it.
    void viewWillTransitionToSize(const ui::Size& size, ui::TransitionCoordinator* coordinator) override;
    void updateVideoEditingAreaWithNewOrientationSize(const ui::Size& size);
    // Saves, then presents the share screen with render mode 1 and drops the preview player.
    void saveVideoButtonTapped();
    void bigPlayButtonTapped();
    // Saves and leaves: the store forgets the project and the delegate hears after the dismissal.
    // A save that fails shows its error and the editor stays.
    void backButtonTapped();

    // Player.
    void videoPlayerChangedStatusPlaying(bool playing) override;
    void videoPlayerPlayingAtTime(MNTVideoPlayerView& view, const foundation::Time& time) override;
    void videoPlayerReachedEnd(MNTVideoPlayerView& view) override;

    // Timeline.
    void videoScrubberViewScrubbedToTime(MNTVideoScrubberView& view, const foundation::Time& time) override;
    void videoScrubberViewBeganDragging(MNTVideoScrubberView& view) override;
    void videoScrubberViewEndedDragging(MNTVideoScrubberView& view) override;
    void videoScrubberViewEndedDecelerating(MNTVideoScrubberView& view) override {}
    // Clip icons on the timeline: taps, drags within the per-kind limits, drops, video clip selection.
    void videoScrubberViewTappedIconOfClip(MNTVideoScrubberView& view, const std::shared_ptr<MNTClip>& clip) override;
    void videoScrubberViewIconWithClipDragBeganAtTime(MNTVideoScrubberView& view, const std::shared_ptr<MNTClip>& clip,
                                                      const foundation::Time& time) override;
    void videoScrubberViewIconWithClipDraggedToTime(MNTVideoScrubberView& view, const std::shared_ptr<MNTClip>& clip,
                                                    const foundation::Time& time) override;
    void videoScrubberViewIconWithClipDragEndedAtTime(MNTVideoScrubberView& view, const std::shared_ptr<MNTClip>& clip,
                                                      const foundation::Time& time) override;
    void videoScrubberViewSelectedVideoClip(MNTVideoScrubberView& view, const std::shared_ptr<MNTAssetClip>& clip) override;

    // ---- Clip operations (MNTVideoProjectEditViewControllerClips.cpp) ----

    // How many clips of a kind may overlap one range: 2 video effects, 5 sound effects, 3 music,
    // 20 texts, 5 images, 3 voice-overs; 0 for any other type.
    static int clipLimitForType(int32_t type);
    // The localized refusal text for a kind with its limit filled in ("" for other types).
    static std::string clipLimitRefusalText(int32_t type);
    // Whether fewer clips of the type than its limit overlap the range; `clip` (may be null) is
    // not counted against itself.
    bool checkIfAllowedToAddNewClip(const std::shared_ptr<MNTClip>& clip, int32_t type, const foundation::TimeRange& range) const;
    // The range a clip would take when moved to start at `time` (a video effect is trapped
    // inside the video clip under that time).
    foundation::TimeRange timeRangeOfClipMovedToTime(const std::shared_ptr<MNTClip>& clip, const foundation::Time& time) const;

    // A sound effect, music item or voice recording becomes a clip at `time`. The sound-effect
    // and music files come from the built-in sounds or the resources (by their own extension);
    // a library song is first written to an M4A file of its own. Errors are shown.
    void addSoundAtTime(const foundation::Time& time, const std::shared_ptr<MNTSound>& soundEffect);
    void addMusicAtTime(const foundation::Time& time, const std::shared_ptr<MNTSound>& music);
    void addVoiceAtTime(const foundation::Time& time, const std::shared_ptr<MNTVoice>& voice);
    // A deep copy of the clip with a new identifier placed right after it; completes on main.
    void duplicateAsset(const std::shared_ptr<MNTVideoClip>& clip, std::function<void(const std::optional<foundation::Error>&)> completion);
    // The file of a built-in sound item (empty when the name is not a plain file name).
    static std::string bundleSoundPath(const MNTSound& sound);
    // The length of the first track of the kind in a built-in sound file; none when the file
    // has no such track (such a file is refused).
    static std::optional<foundation::Time> getAssetDurationOfTrackWithType(av::MediaType type, const std::string& fileName,
                                                                          const std::string& extension);
    // Replaces the clip by a new clip of its [start, end) part (times on the clip's own
    // timeline), removes the overlaid clips on the cut-off ranges and closes the gaps, then
    // saves, rebuilds and refreshes. The caller shows the progress overlay; it is dismissed on
    // every path.
    void trimVideoClip(const std::shared_ptr<MNTVideoClip>& clip, const foundation::Time& start, const foundation::Time& end);
    // Drops the overlaid clips that start after the project's end and their element views.
    void removeClipsOutsideProjectTimerangeWithCompletionBlock(std::function<void(const std::optional<foundation::Error>&)> completion);
    // The strip selects the clip and the menu shows its options.
    void showOptionsMenuForVideoClip(const std::shared_ptr<MNTVideoClip>& clip);

    // Menu (answered in MNTVideoProjectEditViewControllerAnswers*.cpp).
    void mainMenuViewTappedAddTextButton(MNTMainMenuView&) override;
    void mainMenuViewTappedAddVideoEffectButton(MNTMainMenuView&) override;
    void mainMenuViewTappedAddSoundFXButton(MNTMainMenuView&) override;
    void mainMenuViewTappedAddMusicButton(MNTMainMenuView&) override;
    void mainMenuViewAddImageButtonTapped(MNTMainMenuView&) override;
    void mainMenuViewAddVoiceButtonTapped(MNTMainMenuView&) override;
    void mainMenuViewVideoClipTappedOptionAtIndex(MNTMainMenuView&, const std::shared_ptr<MNTVideoClip>&, int32_t) override;
    void mainMenuViewSelectedOverlayStrength(MNTMainMenuView&, const std::shared_ptr<MNTOverlay>&, double) override;
    void mainMenuViewSelectedFilterStrength(MNTMainMenuView&, const std::shared_ptr<MNTVideoFilter>&, double) override;
    void mainMenuViewAppliedSettingsToClip(MNTMainMenuView&, const std::shared_ptr<MNTClip>&) override;
    void mainMenuViewUpdatedClip(MNTMainMenuView&, const std::shared_ptr<MNTClip>&) override;
    void mainMenuViewChangedOpacityOfClip(MNTMainMenuView&, double, const std::shared_ptr<MNTClip>&) override;
    void mainMenuViewToggledShadowOfClip(MNTMainMenuView&, bool, const std::shared_ptr<MNTClip>&) override;
    void mainMenuViewRemovedClip(MNTMainMenuView&, const std::shared_ptr<MNTClip>&) override;
    void mainMenuViewOverlayDownloadStarted(MNTMainMenuView&) override;
    void mainMenuViewChangedTransitionDuration(MNTMainMenuView&, double) override;
    void mainMenuViewSelectedTransitionDuration(MNTMainMenuView&, const std::shared_ptr<MNTTransition>&, double) override;
    void mainMenuViewTransitionSelectionViewClosed(MNTMainMenuView&) override;

    // Element overlay.
    void elementsViewTappedElementView(MNTVideoPlayerElementsView&, MNTBaseElementView&) override;
    void elementsViewDoubleTappedElementView(MNTVideoPlayerElementsView&, MNTBaseElementView&) override;
    void elementsViewElementViewDraggEndedAtPoint(MNTVideoPlayerElementsView&, MNTBaseElementView&, const ui::Point&) override;
    void elementsViewElementViewChanged(MNTVideoPlayerElementsView&, MNTBaseElementView&) override;
    void elementsViewDeselectedAllElementViews(MNTVideoPlayerElementsView&) override;

    // Clip strip.
    void clipListViewSelectedClip(MNTClipListView& view, const std::shared_ptr<MNTAssetClip>& clip) override;
    void clipListViewTappedAddVideoClipButton(MNTClipListView& view, ui::Button& button) override;
    void clipListViewTappedDeleteButtonOfClip(MNTClipListView& view, const std::shared_ptr<MNTAssetClip>& clip) override;
    void clipListViewReorderedInitialIndexOfDraggedView(MNTClipListView& view, int32_t initialIndex) override;
    // The delete confirmation's "Remove".
    void removeVideoClipConfirmed(const std::shared_ptr<MNTVideoClip>& clip);

    // Browsers and pickers.
    void addSoundEffectViewControllerSelectedSoundEffect(MNTAddSoundEffectViewController& vc, const std::shared_ptr<MNTSound>& sound) override;
    void addVideoEffectViewControllerSelecteVideodEffect(MNTAddVideoEffectViewController& vc,
                                                        const std::shared_ptr<MNTVideoEffect>& effect) override;
    void addMusicViewControlerSelectedMusic(MNTAddMusicViewController& picker, const std::shared_ptr<MNTSound>& music) override;
    void addImageViewControllerSelectedImage(MNTAddImageViewController& picker, const std::shared_ptr<const draw::Image>& image) override;
    void addVoiceViewControllerDidCancel(MNTAddVoiceViewController& recorder) override {}
    void addVoiceViewControllerDidFinishWithAudioAtPath(MNTAddVoiceViewController& recorder, const std::string& path) override;
    void assetPickerControllerFinishedPickingAssets(ui::ViewController& picker);
    void assetPickerControllerCanceled(ui::ViewController& picker);
    void assetPickerControllerFinishedPickingAssets(MNTAssetPickerController& picker) override {
        assetPickerControllerFinishedPickingAssets(static_cast<ui::ViewController&>(picker));
    }
    void assetPickerControllerCanceled(MNTAssetPickerController& picker) override { assetPickerControllerCanceled(static_cast<ui::ViewController&>(picker)); }

    // Clip screens (cards stand in for the screens not built yet).
    void textEditViewControllerDismissedWithClip(ui::ViewController& screen, const std::shared_ptr<MNTTextClip>& clip);
    void textEditViewControllerDismissedWithClip(MNTTextEditViewController& screen, const std::shared_ptr<MNTTextClip>& clip) override {
        textEditViewControllerDismissedWithClip(static_cast<ui::ViewController&>(screen), clip);
    }
    void videoClipEditViewControllerAcceptedWithVideoClipTimeRangesForClipRemovalTimeRangesForShiftForward(
        ui::ViewController& screen, const std::shared_ptr<MNTVideoClip>& clip, const std::vector<foundation::TimeRange>& removalRanges,
        const std::vector<foundation::TimeRange>& shiftRanges);
    void videoClipEditViewControllerAcceptedWithVideoClipTimeRangesForClipRemovalTimeRangesForShiftForward(
        MNTVideoClipEditViewController& screen, const std::shared_ptr<MNTVideoClip>& clip, const std::vector<foundation::TimeRange>& removalRanges,
        const std::vector<foundation::TimeRange>& shiftRanges) override {
        videoClipEditViewControllerAcceptedWithVideoClipTimeRangesForClipRemovalTimeRangesForShiftForward(static_cast<ui::ViewController&>(screen), clip,
                                                                                                        removalRanges, shiftRanges);
    }
    void videoClipTrimViewControllerVideoClipTrimStartTimeTrimEndTime(ui::ViewController& screen, const std::shared_ptr<MNTVideoClip>& clip,
                                                                      const foundation::Time& start, const foundation::Time& end);
    void videoClipTrimViewControllerVideoClipCutStartTimeCutEndTime(ui::ViewController& screen, const std::shared_ptr<MNTVideoClip>& clip,
                                                                    const foundation::Time& start, const foundation::Time& end);
    void videoClipTrimViewControllerVideoClipSplitAtTime(ui::ViewController& screen, const std::shared_ptr<MNTVideoClip>& clip,
                                                         const foundation::Time& time);
    // The trim screen's messages, answered as above.
    void videoClipTrimViewControllerVideoClipTrimStartTimeTrimEndTime(MNTVideoClipTrimViewController& screen, const std::shared_ptr<MNTVideoClip>& clip,
                                                                      const foundation::Time& start, const foundation::Time& end) override;
    void videoClipTrimViewControllerVideoClipCutStartTimeCutEndTime(MNTVideoClipTrimViewController& screen, const std::shared_ptr<MNTVideoClip>& clip,
                                                                    const foundation::Time& start, const foundation::Time& end) override;
    void videoClipTrimViewControllerVideoClipSplitAtTime(MNTVideoClipTrimViewController& screen, const std::shared_ptr<MNTVideoClip>& clip,
                                                         const foundation::Time& time) override;

    // The progress overlay's text while a clip is reversed, at fraction p.
    static std::string reverseProgressText(float p);
    const foundation::Color& lastTextClipColor() const { return m_lastTextClipColor; }
    const std::string& lastTextClipFontName() const { return m_lastTextClipFontName; }
    foundation::Time selectedVideoClipDuration() const { return m_selectedVideoClipDuration; }

private:
    std::shared_ptr<MNTVideoProjectEditViewController> self();
    void setBigPlayImage(const std::string& name);
    foundation::Time projectDuration() const;
    void handOverBuild(bool refreshAsset);
    void observeDismissals();
    void moveNewPlayerToStart(const std::weak_ptr<MNTVideoPlayerView>& player, int triesLeft);
    void placePlayerView(std::shared_ptr<MNTVideoPlayerView> player);
    void layoutForSize(const ui::Size& size);
    void layoutPreviewArea(const ui::Size& size);
    bool isPortraitCanvas() const;
    // Steps of the clip operations.
    void finishAudioAdd(const std::shared_ptr<MNTClip>& clip, const std::optional<foundation::Error>& error, bool addIcon);
    void saveDroppedClip(const std::shared_ptr<MNTClip>& clip);
    // Answers' shared steps.
    void presentPicker(const std::shared_ptr<ui::ViewController>& picker);
    void presentClipScreen(const std::shared_ptr<ui::ViewController>& screen);
    std::shared_ptr<ui::ViewController> makeVideoClipEditScreen(const std::shared_ptr<MNTVideoClip>& clip);
    std::shared_ptr<ui::ViewController> makeVideoClipTrimScreen(const std::shared_ptr<MNTVideoClip>& clip);
    std::shared_ptr<ui::ViewController> makeTextEditScreen(const std::shared_ptr<MNTTextClip>& clip);
    void showMainMenuOrNoClips(bool withFullScreenButton);
    void holdPlayerAt(const foundation::Time& time);
    // The end of an edit that rebuilt the project: the whole build handed over, the scrubber (its
    // frames too when asked) and the paused preview at the time, `beforeSave` run, then the save;
    // once it is written the progress overlay goes and, when asked, the scrubber's frames reload.
    void handOverAndSave(foundation::Time time, bool refreshesScrubberBuffers, const std::function<void()>& beforeSave = {},
                         bool reloadsFramesOnceSaved = false);
    void removeElementViews(const std::vector<std::string>& clipIDs);
    void reverseVideoClip(const std::shared_ptr<MNTVideoClip>& clip);
    void openTransitionPanelForVideoClip(const std::shared_ptr<MNTVideoClip>& clip);
    void showTransitionTooLongAlert();
    void finishClipFileOperation(const std::shared_ptr<MNTVideoClip>& shownClip);

    std::weak_ptr<MNTVideoProjectEditViewControllerDelegate> m_delegate;
    std::shared_ptr<MNTVideoProject> m_videoProject;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::View> m_videoPlayerMaxAreaView;
    std::shared_ptr<ui::View> m_videoPlayerContainerView;
    std::shared_ptr<MNTVideoPlayerView> m_videoPlayerView;
    std::shared_ptr<MNTVideoPlayerElementsView> m_videoPlayerElementsView;
    std::shared_ptr<MNTVideoScrubberView> m_videoScrubberView;
    std::shared_ptr<ui::View> m_clipsCollectionViewContainer;
    std::shared_ptr<MNTClipListView> m_clipListView;
    std::shared_ptr<MNTMainMenuView> m_mainMenuView;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Button> m_saveVideoButton;
    std::shared_ptr<ui::Button> m_bigPlayButton;
    std::shared_ptr<ui::Button> m_fullScreenPreviewButton;
    std::shared_ptr<MNTCustomTransitioningDelegate> m_customTransitionDelegate;
    foundation::NotificationObserverToken m_dismissObserver;
    bool m_isVideoPlaying { false };
    foundation::Time m_currentTime { foundation::Time::zero() };
    foundation::Time m_lastVideoClipEndTime { foundation::Time::zero() };
    foundation::Time m_selectedVideoClipDuration { foundation::Time::invalid() };
    foundation::Time m_insteadOfkCMTimeZero { foundation::Time::make(40, 600) };
    std::vector<std::shared_ptr<MNTClip>> m_currentVideoAndTransitionClips;
    foundation::Color m_lastTextClipColor { foundation::Color::white() };
    std::string m_lastTextClipFontName { "Raleway-Black" };
    std::shared_ptr<ui::ViewController> m_soundFXListViewController;
    std::shared_ptr<ui::ViewController> m_addMusicViewController;
    std::string m_bigPlayImageName { "New Play" };
    std::string m_playerSetUpError;
    // Bumped whenever a new player set-up starts, so a late "tracks" answer for an older
    // composition makes no player.
    uint64_t m_setUpGeneration { 0 };
    bool m_leaving { false };
    bool m_exporting { false };
    // The preview's size (the project's player size until the window's size changes).
    ui::Size m_previewSize;
    double m_previewAreaTopGap { 50 };
    bool m_previewAreaReachesBottom { false };
    bool m_fullScreenPreviewActive { false };
    bool m_fullScreenAnimating { false };
    double m_fullScreenPreviewScaleRatio { 1 };
    bool m_rotatesPlayerViewOnFullScreenPreview { false };
    bool m_shouldHideHomeIndicator { false };
};
