#pragma once
// The trim strip of the trim screens: thumbnails of one asset with draggable knobs above them.
// Mode 1 marks the part that stays, mode 2 the part that is cut away, mode 3 a split point with
// a choice of the part to preview. The knobs keep 0.5 s apart and may overshoot the strip ends by
// 15 points; holding a knob still for 0.5 s on an asset longer than 3 s stretches the strip to
// half a strip width per whole second (precise mode) until the finger lifts.
//
// Thumbnails (100 x 100 at most) come from av::ImageGenerator on its worker and are posted to the
// main queue; every cancel starts a new generation, and answers of an older one are dropped. Only
// the thumbnails asked for exist as views: in precise mode that is the few seconds around the
// knob, so an hour-long asset costs no more than a short one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "av/Asset.hpp"
#include "editor/MNTBaseView.hpp"
#include "foundation/Error.hpp"
#include "foundation/Geometry.hpp"
#include "foundation/Time.hpp"
#include "panels/MNTTrimmerKnobView.hpp"
#include "ui/Control.hpp"
#include "ui/GestureRecognizer.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"
#include "ui/ScrollView.hpp"
#include "ui/Ticker.hpp"

namespace av {
class ImageGenerator;
}
class MNTVideoTrimmer;

class MNTVideoTrimmerDelegate {
public:
    virtual ~MNTVideoTrimmerDelegate() = default;
    virtual void videoTrimmerUpdatedTrimStartTime(MNTVideoTrimmer& trimmer, const foundation::Time& time) = 0;
    virtual void videoTrimmerUpdatedTrimEndTime(MNTVideoTrimmer& trimmer, const foundation::Time& time) = 0;
    virtual void videoTrimmerLoadedAsset(MNTVideoTrimmer& trimmer) = 0;
    virtual void videoTrimmerUpdatedCutStartTimeCutEndTime(MNTVideoTrimmer&, const foundation::Time&, const foundation::Time&) {}
    virtual void videoTrimmerUpdatedSplitTimeSelectedFirstPart(MNTVideoTrimmer&, const foundation::Time&, bool) {}
};

// The strip's scroll view: touches reach the knobs and labels that stick out of it.
class MNTCustomScrollView : public ui::ScrollView {
public:
    using ui::ScrollView::ScrollView;
    ui::View* hitTest(const ui::Point& point, const ui::Event* event) override;
};

class MNTVideoTrimmer : public MNTBaseView {
public:
    using MNTBaseView::MNTBaseView;
    ~MNTVideoTrimmer() override;
    static std::shared_ptr<MNTVideoTrimmer> initWithFrame(const ui::Rect& frame, av::AssetPtr videoAsset,
                                                          const foundation::AffineTransform& videoTransform);

    std::shared_ptr<MNTVideoTrimmerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTVideoTrimmerDelegate>& d) { m_delegate = d; }

    int mode() const { return m_mode; }
    void setMode(int mode);
    const av::AssetPtr& videoAsset() const { return m_videoAsset; }
    foundation::AffineTransform videoTransform() const { return m_videoTransform; }
    foundation::Time trimStartTime() const { return m_trimStartTime; }
    foundation::Time trimEndTime() const { return m_trimEndTime; }
    foundation::Time splitTime() const { return m_splitTime; }
    void setTrimStartTime(const foundation::Time& t);
    void setTrimEndTime(const foundation::Time& t);
    void setSplitTime(const foundation::Time& t);
    double minimumTrimDurationInSeconds() const { return m_minimumTrimDurationInSeconds; }
    double minimumPreciseDurationTriggerTresholdSeconds() const { return m_minimumPreciseDurationTriggerTresholdSeconds; }
    double widthDifferenceToKeepKnobsInsideContainer() const { return m_widthDifference; }
    ui::Color textColor() const { return m_textColor; }
    void setTextColor(const ui::Color& color);
    bool selectedFirstPartToPreviewSplit() const { return m_selectedFirstPart; }
    bool firstInit() const { return m_firstInit; }
    bool longPressModeActive() const { return m_longPressModeActive; }
    double nonExpandedScrollViewContentWidth() const { return m_nonExpandedWidth; }
    const std::shared_ptr<ui::Timer>& longPressTimer() const { return m_longPressTimer; }
    // Every thumbnail made so far, by its requested time (value at timescale 600).
    const std::map<int64_t, ui::Image>& thumbImageCacheDictionary() const { return m_cache; }
    // Whether the strip has been built (the asset's tracks have loaded and the first fill ended).
    bool isLoaded() const { return m_loaded; }

    MNTCustomScrollView* videoFramesScrollView() const { return m_scrollView.get(); }
    ui::View* videoFramesContainerView() const { return m_container.get(); }
    MNTTrimmerKnobView* trimStartKnobView() const { return m_startKnob.get(); }
    MNTTrimmerKnobView* trimEndKnobView() const { return m_endKnob.get(); }
    MNTTrimmerKnobView* splitKnobView() const { return m_splitKnob.get(); }
    ui::Label* trimStartTimeLabel() const { return m_startLabel.get(); }
    ui::Label* trimEndTimeLabel() const { return m_endLabel.get(); }
    ui::Label* splitTimeLabel() const { return m_splitLabel.get(); }
    ui::View* trimAreaTopBorderView() const { return m_topBorder.get(); }
    ui::View* trimAreaBottomBorderView() const { return m_bottomBorder.get(); }
    ui::Label* trimAreaInstructionLabel() const { return m_instructionLabel.get(); }
    ui::Button* splitFirstPartButton() const { return m_firstPartButton.get(); }
    ui::Button* splitSecondPartButton() const { return m_secondPartButton.get(); }

    // Removes the thumbnails and cancels every pending one; the screens call it when they close.
    void invalidate();

    // x of a time on the strip (0 when the duration is 0).
    double getScrollViewPositionForTime(const foundation::Time& t) const;
    // The thumbnail times that cover [start, end] seconds at the current strip width.
    std::vector<foundation::Time> getThumbTimesStartingAtTime(double startSeconds, double endSeconds) const;
    using GenerationCompletion = std::function<void(bool finished, std::optional<foundation::Error> error)>;
    void generateThumbImagesForTimes(const std::vector<foundation::Time>& times, GenerationCompletion completion);
    // The times asked of the image generator so far, in order (the cache answers the others).
    const std::vector<foundation::Time>& requestedThumbTimes() const { return m_requested; }
    // The thumbnail views in the container with their times.
    std::vector<std::pair<foundation::Time, ui::ImageView*>> thumbnailViews() const;

    void handleKnobViewLongPressGestureRecognizer(ui::GestureRecognizer& recognizer);
    void splitPartButtonTapped(ui::Button& button);
    void longPressTimerTicked();
    void expandScrollView();
    void collapseScrollView();
    void repositionTrimmerSubViews();
    void updateTrimAreaBordersSizeAndLocation();
    void updateTrimStartTimeLabelText();
    void updateTrimEndTimeLabelText();
    void updateSplitTimeLabelText();

    ui::View* hitTest(const ui::Point& point, const ui::Event* event) override;

private:
    void buildStrip();
    void finishBuilding();
    void insertImageToScrollView(const ui::Image& image, const foundation::Time& time);
    void clearVideoFramesContainerView();
    void cancelThumbnails();
    void preventStartKnobToPassEndKnobWithCurrentX(MNTTrimmerKnobView* knob, double x);
    void startLongPressTimer();
    void stopLongPressTimer();
    void centreLabelsOnKnobs();
    double durationSeconds() const;
    double contentWidth() const;
    foundation::Time duration() const { return m_duration; }

    std::weak_ptr<MNTVideoTrimmerDelegate> m_delegate;
    int m_mode { 1 };
    av::AssetPtr m_videoAsset;
    foundation::AffineTransform m_videoTransform;
    // The turn each thumbnail still needs after the generator applied the track's own transform.
    foundation::AffineTransform m_thumbTransform;
    foundation::Time m_duration { foundation::Time::zero() };
    foundation::Time m_trimStartTime { foundation::Time::zero() };
    foundation::Time m_trimEndTime { foundation::Time::zero() };
    foundation::Time m_splitTime { foundation::Time::zero() };
    double m_minimumTrimDurationInSeconds { 0.5 };
    double m_minimumPreciseDurationTriggerTresholdSeconds { 3 };
    double m_widthDifference { 15 };
    ui::Color m_textColor { ui::Color::white() };
    bool m_selectedFirstPart { true };
    bool m_firstInit { false };
    bool m_loaded { false };
    bool m_longPressModeActive { false };
    double m_nonExpandedWidth { 0 };
    std::shared_ptr<ui::Timer> m_longPressTimer;
    ui::GestureRecognizer* m_activeRecognizer { nullptr };
    ui::Point m_originalTouchPoint;
    double m_originalCenterX { 0 };
    std::map<int64_t, ui::Image> m_cache;
    std::vector<foundation::Time> m_requested;
    std::shared_ptr<av::ImageGenerator> m_generator;
    // Bumped by every cancel: answers carry the generation they were asked in.
    uint64_t m_generation { 0 };

    std::shared_ptr<MNTCustomScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_container;
    std::shared_ptr<MNTTrimmerKnobView> m_startKnob, m_endKnob, m_splitKnob;
    std::shared_ptr<ui::Label> m_startLabel, m_endLabel, m_splitLabel, m_instructionLabel;
    std::shared_ptr<ui::View> m_topBorder, m_bottomBorder;
    std::shared_ptr<ui::Button> m_firstPartButton, m_secondPartButton;
    std::shared_ptr<ui::LongPressGestureRecognizer> m_startRecognizer, m_endRecognizer, m_splitRecognizer;
    std::vector<std::pair<foundation::Time, std::shared_ptr<ui::ImageView>>> m_thumbViews;
};
