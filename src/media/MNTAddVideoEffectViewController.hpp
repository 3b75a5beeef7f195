/*
 * Declares a pack browser that adds a video player and a download state to the rows handled by its
 * base class. The base drives it through the protected overrides: loadPacks and updateTable fill
 * the list, itemCount and configureCell describe it, and the display link moves the progress of
 * the selected row. The player reports back through MNTVideoPlayerViewDelegate. Create the
 * controller in a shared_ptr, because its callbacks and the player's delegate are made from
 * shared_from_this.
 */
#pragma once
// The video-effect browser: the catalogue's video-effect packs as a strip, the selected pack's
// effects as listing rows (add or download icon), downloads with their percentage in the progress
// overlay (a tap on it cancels), a preview of the downloaded effect in the player at the top
// through the effect-preview compositor, and the chosen effect handed to the delegate.
#include <memory>
#include <optional>

#include "av/AudioMix.hpp"
#include "av/Composition.hpp"
#include "av/VideoComposition.hpp"
#include "editor/MNTVideoPlayerView.hpp"
#include "foundation/NotificationCenter.hpp"
#include "media/MNTPackBrowserViewController.hpp"
#include "model/MNTContentManager.hpp"

class MNTAddVideoEffectViewController;
class MNTVideoEffect;

// Held weakly by the controller, so its owner must keep it alive; if it is gone, the choice is
// dropped silently.
class MNTAddVideoEffectViewControllerDelegate {
public:
    virtual ~MNTAddVideoEffectViewControllerDelegate() = default;
    // Called after the dismissal has begun. The reference is guaranteed for the length of the
    // call, so keep a shared_ptr if the controller is needed later.
    virtual void addVideoEffectViewControllerSelecteVideodEffect(MNTAddVideoEffectViewController& vc,
                                                                const std::shared_ptr<MNTVideoEffect>& videoEffect) = 0;
};

class MNTAddVideoEffectViewController : public MNTPackBrowserViewController, public MNTVideoPlayerViewDelegate {
public:
    static constexpr double kPlayerHeight = 240;
    // Lower limit for starting a download; exactly 50 is still enough.
    static constexpr uint64_t kMinimumFreeMegabytes = 50;

    MNTAddVideoEffectViewController();
    ~MNTAddVideoEffectViewController() override;

    std::shared_ptr<MNTAddVideoEffectViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTAddVideoEffectViewControllerDelegate>& d) { m_delegate = d; }
    const MNTProductList& videoEffectPacks() const { return packs(); }
    const MNTVideoEffectList& videoEffects() const { return m_videoEffects; }
    std::shared_ptr<MNTShopProduct> selectedVideoEffectProduct() const { return selectedPack(); }
    const std::shared_ptr<MNTVideoPlayerView>& playerView() const { return m_playerView; }
    // Null until an effect has been composed successfully; a later failed attempt leaves the
    // earlier composition here.
    const std::shared_ptr<av::MutableComposition>& clipComposition() const { return m_clipComposition; }
    const av::VideoCompositionPtr& clipVideoComposition() const { return m_clipVideoComposition; }
    const av::AudioMixPtr& audioMix() const { return m_audioMix; }
    // True from the tap on the overlay until the download reports its end.
    bool isDownloadCanceled() const { return m_isDownloadCanceled; }
    bool isDownloading() const { return m_isDownloading; }
    ui::Label* instructionLabel() const { return m_instructionLabel.get(); }

    // Tests answer the free space of the guard (none asks MNTConstants::getFreeDiskspaceInBytes).
    static void setFreeDiskspaceForTesting(std::optional<uint64_t> bytes);
    // The effect's installed folder: Content/VideoEffects/<identifier>/.
    static std::string effectFolder(const MNTVideoEffect& effect);

    void getVideoEffectList();
    void updateTable() override;
    void videoEffectPackButtonTapped(ui::Button& button) { switchToPack(button); }
    void dismissViewController() override;
    bool setUpCompositionUsingVideoEffect(const std::shared_ptr<MNTVideoEffect>& effect);
    void updateCellPlayingPercent();

    void didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void listingTableViewCellSelectedRowNumber(MNTListingTableViewCell& cell, int rowNumber) override;

    void videoPlayerChangedStatusPlaying(bool playing) override;
    // Left empty because the progress comes from the display link, not from the player's time
    // reports.
    void videoPlayerPlayingAtTime(MNTVideoPlayerView& view, const foundation::Time& time) override {}
    void videoPlayerReachedEnd(MNTVideoPlayerView& view) override;

    void viewDidLoad() override;

protected:
    void createAndPlaceSubViews() override;
    void layoutHeader(const ui::Rect& area) override;
    void loadPacks() override { getVideoEffectList(); }
    void clearItems() override { m_videoEffects.clear(); }
    // Needs the player made in createAndPlaceSubViews, so it must not run before the view is
    // built.
    void stopPreview() override { m_playerView->pause(); }
    // Both tap handlers check their row against this count before they index the list.
    int itemCount() const override { return static_cast<int>(m_videoEffects.size()); }
    void configureCell(MNTListingTableViewCell& cell, int row) override;
    void packButtonTapped(ui::Button& button) override { videoEffectPackButtonTapped(button); }
    void displayLinkCallback() override { updateCellPlayingPercent(); }

private:
    void startPreview();
    void startDownload(int row);
    void downloadFinished(const std::shared_ptr<MNTVideoEffect>& effect, bool success, std::optional<foundation::Error> error);
    void markCorrupted(const std::shared_ptr<MNTVideoEffect>& effect, const std::string& text);
    void overlayTouched();
    // Returns -1 when the effect is not in the current list.
    int rowOf(const std::shared_ptr<MNTVideoEffect>& effect) const;
    double playingPercent() const;
    // Deletes the effect's folder when its name is safe and the folder lies in the effects folder.
    static void deleteEffectFolder(const MNTVideoEffect& effect);

    std::weak_ptr<MNTAddVideoEffectViewControllerDelegate> m_delegate;
    MNTVideoEffectList m_videoEffects;
    // This composition, its video composition and the audio mix are replaced together and belong
    // to the same effect; the mix is null when that effect has no sound.
    std::shared_ptr<av::MutableComposition> m_clipComposition;
    av::VideoCompositionPtr m_clipVideoComposition;
    av::AudioMixPtr m_audioMix;
    std::shared_ptr<MNTVideoPlayerView> m_playerView;
    std::shared_ptr<ui::Label> m_instructionLabel;
    // Dropped in dismissViewController, so touches on the overlay no longer reach a closing
    // screen.
    foundation::NotificationObserverToken m_overlayTouchObserver;
    // Reset when a download starts and when one ends, so it cannot affect the next download.
    bool m_isDownloadCanceled { false };
    bool m_isDownloading { false };
};
