/*
 * Puts a player view, its control bar and a trimmer together on one screen and turns the user's
 * choice into a call to its delegate. The class implements the delegate interfaces of the player
 * and the trimmer, so playback state and knob moves both arrive here as overrides. The play and
 * cut times they concern are kept as members of the screen. Views are owned through shared
 * pointers and handed out as raw ones, while the receiver of the result is held weakly.
 */
#pragma once
// The trim, cut and split screen of one main-track clip: the clip previewed alone with a playback
// bar, TRIM / CUT / SPLIT over the trimmer, and one message to the editor on DONE. While the user
// moves the knobs the preview plays only the part the choice concerns; in cut mode playback
// jumps over the part that will be removed. The screen changes neither the clip nor the project.
//
// Times are on the preview's timeline: the clip's whole media at its speed, from 0.
#include <memory>

#include "clipscreens/MNTTrimTopBar.hpp"
#include "clipscreens/MNTVideoTrimmer.hpp"
#include "editor/MNTBaseViewController.hpp"
#include "editor/MNTVideoPlayerControlsView.hpp"
#include "editor/MNTVideoPlayerView.hpp"
#include "ui/SegmentedControl.hpp"

// Forward declarations are enough here, since the header names these types just in references and
// smart pointers.
class MNTVideoClip;
class MNTVideoProject;
class MNTVideoClipComposition;
class MNTVideoClipTrimViewController;

// Receives the result of the screen. Times follow the preview's timeline, so a receiver that works
// in media time has to convert them when the clip's speed is not 1.
class MNTVideoClipTrimViewControllerDelegate {
public:
    virtual ~MNTVideoClipTrimViewControllerDelegate() = default;
    virtual void videoClipTrimViewControllerVideoClipTrimStartTimeTrimEndTime(MNTVideoClipTrimViewController& screen, const std::shared_ptr<MNTVideoClip>& clip,
                                                                             const foundation::Time& start, const foundation::Time& end) = 0;
    // The range has the opposite sense of the trim call: start and end bound the part to take out,
    // not the part to keep.
    virtual void videoClipTrimViewControllerVideoClipCutStartTimeCutEndTime(MNTVideoClipTrimViewController& screen, const std::shared_ptr<MNTVideoClip>& clip,
                                                                           const foundation::Time& start, const foundation::Time& end) = 0;
    // Carries the split point alone; which half the user marked in the trimmer is not part of this
    // call.
    virtual void videoClipTrimViewControllerVideoClipSplitAtTime(MNTVideoClipTrimViewController& screen, const std::shared_ptr<MNTVideoClip>& clip,
                                                                const foundation::Time& time) = 0;
};

class MNTVideoClipTrimViewController : public MNTBaseViewController, public MNTVideoPlayerViewDelegate, public MNTVideoTrimmerDelegate {
public:
    // Leaves clip, project and views null, so a usable screen comes from initWithVideoClip.
    MNTVideoClipTrimViewController() : MNTBaseViewController(true) {}
    static std::shared_ptr<MNTVideoClipTrimViewController> initWithVideoClip(const std::shared_ptr<MNTVideoClip>& clip,
                                                                             const std::shared_ptr<MNTVideoProject>& project);

    // Null when no delegate was set or when it has been destroyed, so test the result before use.
    // The returned pointer keeps the receiver alive during the call.
    std::shared_ptr<MNTVideoClipTrimViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTVideoClipTrimViewControllerDelegate>& d) { m_delegate = d; }
    const std::shared_ptr<MNTVideoClip>& videoClip() const { return m_videoClip; }
    const std::shared_ptr<MNTVideoClipComposition>& videoClipComposition() const { return m_videoClipComposition; }
    ui::Label* titleLabel() const { return m_topBar.title.get(); }
    ui::Button* cancelButton() const { return m_topBar.back.get(); }
    ui::Button* doneButton() const { return m_topBar.done.get(); }
    // Like the other view getters, this returns null until the view exists, and the screen keeps
    // ownership.
    MNTVideoPlayerView* videoPlayerView() const { return m_videoPlayerView.get(); }
    MNTVideoPlayerControlsView* videoPlayerControlsView() const { return m_videoPlayerControlsView.get(); }
    ui::View* bottomControlsView() const { return m_bottomControlsView.get(); }
    ui::SegmentedControl* segmentedControl() const { return m_segmentedControl.get(); }
    MNTVideoTrimmer* videoTrimmer() const { return m_videoTrimmer.get(); }
    foundation::Time videoPlayStartTime() const { return m_playStart; }
    foundation::Time videoPlayEndTime() const { return m_playEnd; }
    foundation::Time videoPlayCutStartTime() const { return m_cutStart; }
    foundation::Time videoPlayCutEndTime() const { return m_cutEnd; }
    bool isVideoPlaying() const { return m_isVideoPlaying; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void cancelButtonTapped();
    void doneButtonTapped();
    void videoPlayButtonTapped();
    void videoTimeSliderValueChanged(ui::Slider& slider);
    void segmentedControlChangedValue(ui::SegmentedControl& control);
    void updateTotalVideoDurationLabel();

    void videoPlayerChangedStatusPlaying(bool playing) override;
    void videoPlayerPlayingAtTime(MNTVideoPlayerView& view, const foundation::Time& time) override;
    // The trimmer sends this and the end variant in its trim mode, repeatedly during a drag.
    void videoTrimmerUpdatedTrimStartTime(MNTVideoTrimmer& trimmer, const foundation::Time& time) override;
    void videoTrimmerUpdatedTrimEndTime(MNTVideoTrimmer& trimmer, const foundation::Time& time) override;
    void videoTrimmerLoadedAsset(MNTVideoTrimmer& trimmer) override;
    // Comes when a knob is released in cut mode, with both ends at once, not during the drag.
    void videoTrimmerUpdatedCutStartTimeCutEndTime(MNTVideoTrimmer& trimmer, const foundation::Time& start, const foundation::Time& end) override;
    // Comes on release of a knob in split mode and also when one of the two part buttons is
    // tapped, so the time may be unchanged.
    void videoTrimmerUpdatedSplitTimeSelectedFirstPart(MNTVideoTrimmer& trimmer, const foundation::Time& time, bool firstPart) override;

private:
    void pauseAndDeselect();
    void seekTo(const foundation::Time& t);
    void close();
    foundation::Time compositionDuration() const;

    // Weak, so the screen does not keep its receiver alive and the two cannot form an ownership
    // cycle.
    std::weak_ptr<MNTVideoClipTrimViewControllerDelegate> m_delegate;
    std::shared_ptr<MNTVideoClip> m_videoClip;
    std::shared_ptr<MNTVideoProject> m_videoProject;
    std::shared_ptr<MNTVideoClipComposition> m_videoClipComposition;
    mntclipscreens::TrimTopBar m_topBar;
    std::shared_ptr<MNTVideoPlayerView> m_videoPlayerView;
    std::shared_ptr<MNTVideoPlayerControlsView> m_videoPlayerControlsView;
    std::shared_ptr<ui::View> m_bottomControlsView;
    std::shared_ptr<ui::SegmentedControl> m_segmentedControl;
    std::shared_ptr<MNTVideoTrimmer> m_videoTrimmer;
    // Both pairs begin as zero to zero, which is an empty range, until real times are stored.
    foundation::Time m_playStart { foundation::Time::zero() };
    foundation::Time m_playEnd { foundation::Time::zero() };
    foundation::Time m_cutStart { foundation::Time::zero() };
    foundation::Time m_cutEnd { foundation::Time::zero() };
    bool m_isVideoPlaying { false };
    bool m_closing { false };
};
