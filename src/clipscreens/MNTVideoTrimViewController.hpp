/*
 * Declares the screen and the delegate that takes its result. The factories lead to one form that
 * stores the asset and an optional audio mix, and the views follow in viewDidLoad. The chosen
 * range has no field here: it lives in the trimmer and is read from there whenever it is needed.
 */
#pragma once
// A trim screen for one bare asset on a navigation stack: the trimmer in trim mode marks the part
// to keep, the preview plays it, DONE hands the asset with the marked range to the delegate (which
// removes the screen) and BACK pops the screen without a word.
#include <memory>
#include <string>

#include "av/AudioMix.hpp"
#include "clipscreens/MNTTrimTopBar.hpp"
#include "clipscreens/MNTVideoTrimmer.hpp"
#include "editor/MNTBaseViewController.hpp"
#include "editor/MNTVideoPlayerControlsView.hpp"
#include "editor/MNTVideoPlayerView.hpp"

// Needed ahead of the delegate, whose method refers to the screen before the class is defined.
class MNTVideoTrimViewController;

class MNTVideoTrimViewControllerDelegate {
public:
    virtual ~MNTVideoTrimViewControllerDelegate() = default;
    // Called after the trimmer and the player have been invalidated. Both times are on the asset's
    // own timeline.
    virtual void videoTrimViewControllerAssetTrimStartTimeTrimEndTime(MNTVideoTrimViewController& screen, const av::AssetPtr& asset,
                                                                     const foundation::Time& start, const foundation::Time& end) = 0;
};

// The trimmer's cut and split callbacks are left at their defaults, because the screen itself does
// not switch the trimmer out of trim mode.
class MNTVideoTrimViewController : public MNTBaseViewController, public MNTVideoPlayerViewDelegate, public MNTVideoTrimmerDelegate {
public:
    MNTVideoTrimViewController() = default;
    // The file opened with precise duration and timing.
    static std::shared_ptr<MNTVideoTrimViewController> initWithAssetURL(const std::string& path);
    // Plays without an audio mix.
    static std::shared_ptr<MNTVideoTrimViewController> initWithAsset(av::AssetPtr asset);
    static std::shared_ptr<MNTVideoTrimViewController> initWithAsset(av::AssetPtr asset, av::AudioMixPtr audioMix);

    // Null when unset or when the receiver is gone; callers have to check.
    std::shared_ptr<MNTVideoTrimViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTVideoTrimViewControllerDelegate>& d) { m_delegate = d; }
    const av::AssetPtr& videoAsset() const { return m_videoAsset; }
    const av::AudioMixPtr& audioMix() const { return m_audioMix; }
    // This and the other view getters return null before viewDidLoad has run.
    ui::Label* titleLabel() const { return m_topBar.title.get(); }
    ui::Button* cancelButton() const { return m_topBar.back.get(); }
    ui::Button* doneButton() const { return m_topBar.done.get(); }
    MNTVideoPlayerView* videoPlayerView() const { return m_videoPlayerView.get(); }
    MNTVideoPlayerControlsView* videoPlayerControlsView() const { return m_videoPlayerControlsView.get(); }
    MNTVideoTrimmer* videoTrimmer() const { return m_videoTrimmer.get(); }
    ui::Label* instructionsLabel() const { return m_instructionsLabel.get(); }
    bool isVideoPlaying() const { return m_isVideoPlaying; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void cancelButtonTapped();
    void doneButtonTapped();
    void videoPlayButtonTapped();
    void videoTimeSliderValueChanged(ui::Slider& slider);
    void updateTotalVideoDurationLabel();

    void videoPlayerChangedStatusPlaying(bool playing) override;
    void videoPlayerPlayingAtTime(MNTVideoPlayerView& view, const foundation::Time& time) override;
    void videoTrimmerUpdatedTrimStartTime(MNTVideoTrimmer& trimmer, const foundation::Time& time) override;
    void videoTrimmerUpdatedTrimEndTime(MNTVideoTrimmer& trimmer, const foundation::Time& time) override;
    // Nothing is left to do on load: viewDidLoad has already set the label and the slider from the
    // asset's duration.
    void videoTrimmerLoadedAsset(MNTVideoTrimmer&) override {}

private:
    void pauseAndDeselect();
    foundation::Time assetDuration() const;

    // Weak, so that a receiver which owns the screen does not form a cycle with it.
    std::weak_ptr<MNTVideoTrimViewControllerDelegate> m_delegate;
    av::AssetPtr m_videoAsset;
    av::AudioMixPtr m_audioMix;
    mntclipscreens::TrimTopBar m_topBar;
    std::shared_ptr<ui::Label> m_instructionsLabel;
    std::shared_ptr<MNTVideoPlayerView> m_videoPlayerView;
    std::shared_ptr<MNTVideoPlayerControlsView> m_videoPlayerControlsView;
    std::shared_ptr<MNTVideoTrimmer> m_videoTrimmer;
    // Mirrors what the player last reported; play and pause calls do not write it directly.
    bool m_isVideoPlaying { false };
};
