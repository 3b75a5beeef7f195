#pragma once
// The editor's timeline: a horizontally scrolling strip under a fixed playhead at the middle of
// the view. The main track is a row of clip blocks with thumbnails (50 points a second), each
// music clip a row with a waveform, and every other overlaid clip an icon at its start time that
// can be tapped and dragged (with auto-scroll near the screen's edges).
#include <memory>
#include <string>
#include <vector>

#include "editor/MNTBaseView.hpp"
#include "editor/MNTClipBlockView.hpp"
#include "editor/MNTScrubberClipIconView.hpp"
#include "foundation/Time.hpp"
#include "ui/CollectionView.hpp"
#include "ui/GestureRecognizer.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"
#include "ui/ScrollView.hpp"
#include "ui/Ticker.hpp"

class MNTVideoProject;
class MNTClip;
class MNTAssetClip;
class MNTMusicClip;
class MNTVideoScrubberView;
class MNTScrubberThumbnails;

class MNTVideoScrubberViewDelegate {
public:
    virtual ~MNTVideoScrubberViewDelegate() = default;
    virtual void videoScrubberViewScrubbedToTime(MNTVideoScrubberView& view, const foundation::Time& time) = 0;
    virtual void videoScrubberViewBeganDragging(MNTVideoScrubberView& view) = 0;
    virtual void videoScrubberViewEndedDragging(MNTVideoScrubberView& view) = 0;
    virtual void videoScrubberViewEndedDecelerating(MNTVideoScrubberView& view) = 0;
    virtual void videoScrubberViewTappedIconOfClip(MNTVideoScrubberView& view, const std::shared_ptr<MNTClip>& clip) = 0;
    virtual void videoScrubberViewIconWithClipDragBeganAtTime(MNTVideoScrubberView& view, const std::shared_ptr<MNTClip>& clip,
                                                              const foundation::Time& time) = 0;
    virtual void videoScrubberViewIconWithClipDraggedToTime(MNTVideoScrubberView& view, const std::shared_ptr<MNTClip>& clip,
                                                            const foundation::Time& time) = 0;
    virtual void videoScrubberViewIconWithClipDragEndedAtTime(MNTVideoScrubberView& view, const std::shared_ptr<MNTClip>& clip,
                                                              const foundation::Time& time) = 0;
    virtual void videoScrubberViewSelectedVideoClip(MNTVideoScrubberView& view, const std::shared_ptr<MNTAssetClip>& clip) = 0;
};

// A music row's bars, drawn only where the strip shows them.
class MNTMusicWaveformView : public ui::View {
public:
    using ui::View::View;
    // Bars from a seed (the clip's identifier), one every 6 points.
    void setBars(uint64_t seed, int count);
    int barCount() const { return m_count; }
    // Bar k in the view's coordinates: 1 wide, 5 to 19 high, centred about 20 below the top.
    ui::Rect barRect(int k) const;
    // The part of the view (its own x) that is drawn.
    void setVisibleSpan(double minX, double maxX);
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;

protected:
    void setup() override { setUserInteractionEnabled(false); }

private:
    uint64_t m_seed { 0 };
    int m_count { 0 };
    double m_minX { 0 }, m_maxX { 1e12 };
};

class MNTVideoScrubberView : public MNTBaseView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    using MNTBaseView::MNTBaseView;
    static constexpr double kPointsPerSecond = 50;

    static std::shared_ptr<MNTVideoScrubberView> initWithFrame(const ui::Rect& frame, const std::shared_ptr<MNTVideoProject>& project);
    ~MNTVideoScrubberView() override;

    std::shared_ptr<MNTVideoScrubberViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTVideoScrubberViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTVideoProject> videoProject() const { return m_videoProject; }
    void setVideoProject(std::shared_ptr<MNTVideoProject> p) { m_videoProject = std::move(p); }

    void setFrame(const ui::Rect& frame) override;

    // Rebuild.
    void updateWithReloadingVideoFrames(bool reload);
    void reloadVideoClipScrubber(ui::CollectionViewCell& cell);
    void reloadAudioClipScrubber(ui::CollectionViewCell& cell, const std::shared_ptr<MNTMusicClip>& musicClip);
    void cancelBuildingVideoBufferThumbs();

    // Time.
    void setCurrentTime(const foundation::Time& time);
    void setCurrentTimeAnimated(const foundation::Time& time, bool animated);
    foundation::Time currentTime() const { return m_currentTime; }
    double getPositionOfScrollViewAtTime(double seconds) const;
    foundation::Time getTimeOfClipAtPosition(double x) const;
    void killScroll();

    // Blocks.
    void thumbImagesBlockViewSelected(ui::GestureRecognizer& tap);
    void deselectAllClipBlockViews();
    void makeClipBlockViewWithClip(const std::shared_ptr<MNTClip>& clip, bool selected);
    void setSelectedClipBlockViewImage(const ui::Image& image);

    // Clip lists.
    std::vector<std::shared_ptr<MNTClip>> getClipsToShowOverScrubber() const;
    std::vector<std::shared_ptr<MNTMusicClip>> getMusicClipsToShowOverScrubber() const;

    // Icons.
    void addClipIconWithClip(const std::shared_ptr<MNTClip>& clip, bool selected, ui::CollectionViewCell* cell);
    void makeIconWithClip(const std::shared_ptr<MNTClip>& clip, bool selected);
    void selectClipIconView(const std::shared_ptr<MNTScrubberClipIconView>& icon);
    void deselectAllClipIconViews();
    void setOpacity(double alpha, const std::shared_ptr<MNTClip>& clip);
    void removeClipIconWithClipID(const std::string& clipID);
    void verticallyCollapseClipIcons();
    void moveClipIconToItsOriginalStartTimePosition(const std::shared_ptr<MNTClip>& clip);
    std::shared_ptr<MNTScrubberClipIconView> getClipIconViewWithClip(const std::shared_ptr<MNTClip>& clip) const;
    void resetTapCycling();
    void clipIconViewTapped(ui::GestureRecognizer& tap);
    void clipIconViewDragged(ui::PanGestureRecognizer& pan);
    void displayLinkCallback(ui::DisplayLink& link);
    ui::View* hitTest(const ui::Point& point, const ui::Event* event) override;

    void invalidate();

    // Parts and state, for the editor and tests.
    ui::ScrollView* videoFramesScrollView() const { return m_strip.get(); }
    ui::TableView* tableView() const { return m_table.get(); }
    ui::View* lineView() const { return m_lineView.get(); }
    ui::Label* timeLabel() const { return m_timeLabel.get(); }
    ui::View* snapchatMarkerLineView() const { return m_marker10.get(); }
    ui::View* instagramMarkerLineView() const { return m_marker60.get(); }
    double totalLength() const { return m_totalLength; }
    bool reloadVideoFrames() const { return m_reloadVideoFrames; }
    bool firstTapOnAClipIcon() const { return m_firstTapOnAClipIcon; }
    const std::vector<std::vector<foundation::Time>>& clipThumbnailTimes() const { return m_clipThumbnailTimes; }
    std::shared_ptr<MNTClipBlockView> selectedBlockView() const { return m_selectedBlockView.lock(); }
    std::shared_ptr<MNTScrubberClipIconView> activeClipIconView() const { return m_activeClipIconView; }
    std::shared_ptr<MNTScrubberClipIconView> lastSelectedClipIconView() const { return m_lastSelectedClipIconView; }
    double autoScrubSpeed() const { return m_autoScrubSpeed; }
    ui::DisplayLink* displayLink() const { return m_displayLink.get(); }
    MNTScrubberThumbnails& thumbnails() const { return *m_thumbnails; }
    // The blocks of the video row, in the order built (main-track clips, then transitions).
    std::vector<std::shared_ptr<MNTClipBlockView>> blockViews() const;
    // The icons standing on the strip, bottom to top.
    std::vector<std::shared_ptr<MNTScrubberClipIconView>> stripIconViews() const;
    // The content width of the strip (the last block's right edge plus half the width).
    double contentWidth() const;

    // Scroll and table messages.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    int numberOfItems(ui::CollectionView& cv, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;
    void didSelectItem(ui::CollectionView& cv, const ui::IndexPath& ip) override;

protected:
    void setup() override;

private:
    double halfWidth() const { return bounds().size.width / 2; }
    double scrollableRange() const;
    void layoutContent();
    void updatePlayheadHeight();
    void showTimeInLabel(const foundation::Time& t);
    void placeMarker(const std::shared_ptr<ui::View>& marker, double seconds, ui::View& into);
    void showVisibleThumbnails();
    void addIconGestures(const std::shared_ptr<MNTScrubberClipIconView>& icon);
    std::shared_ptr<MNTScrubberClipIconView> iconOf(ui::View* view) const;
    void scrollSideways(double radians);

    bool m_reloadVideoFrames { false };
    bool m_firstTapOnAClipIcon { true };
    std::weak_ptr<MNTVideoScrubberViewDelegate> m_delegate;
    std::shared_ptr<MNTVideoProject> m_videoProject;
    std::shared_ptr<ui::ScrollView> m_strip;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_lineView;
    std::shared_ptr<ui::Label> m_timeLabel;
    // The video row's blocks live in this view, moved into whichever cell shows row 0, so that a
    // rebuild without reloading keeps them.
    std::shared_ptr<ui::View> m_videoRow;
    std::vector<std::vector<foundation::Time>> m_clipThumbnailTimes;
    double m_totalLength { 0 };
    std::shared_ptr<ui::View> m_marker10;
    std::shared_ptr<ui::View> m_marker60;
    std::weak_ptr<MNTClipBlockView> m_selectedBlockView;
    std::shared_ptr<MNTScrubberClipIconView> m_activeClipIconView;
    std::shared_ptr<MNTScrubberClipIconView> m_lastSelectedClipIconView;
    std::shared_ptr<MNTScrubberThumbnails> m_thumbnails;
    std::shared_ptr<ui::DisplayLink> m_displayLink;
    double m_clipIconTouchStartTime { 0 };
    double m_autoScrubSpeed { 0 };
    double m_clipIconTouchDuration { 0 };
    std::vector<std::string> m_clipsTapped;
    std::vector<std::string> m_clipsOfThisMoment;
    foundation::Time m_currentTime { foundation::Time::zero() };
    std::vector<std::weak_ptr<MNTMusicWaveformView>> m_waveforms;
    double m_lastRotation { 0 };
};
