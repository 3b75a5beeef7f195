/*
 * Declares a strip whose stored times, knob frames and labels describe one range and are kept
 * together by the two trim setters. Create it through initWithFrame: the inherited constructors
 * alone leave the child views null, and the setters use them without checking. The delegate is
 * told of drags only, so code that sets a time itself gets no callback.
 */
#pragma once
// The music trim strip: two knobs over a decorative bar pattern mark the used part of a song,
// with their times above them, a minimum range of 0.5 s and a play head. The delegate hears
// about a knob when its drag ends. The bars are drawn from a seed (the clip's identifier), so a
// redraw shows the same pattern.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "av/Asset.hpp"
#include "editor/MNTBaseView.hpp"
#include "foundation/Time.hpp"
#include "panels/MNTTrimmerKnobView.hpp"
#include "ui/GestureRecognizer.hpp"
#include "ui/Label.hpp"

class MNTAudioTrimmerView;

// Held weakly by the strip, so its owner must keep it alive. The time passed is the one the strip
// has already stored.
class MNTAudioTrimmerViewDelegate {
public:
    virtual ~MNTAudioTrimmerViewDelegate() = default;
    virtual void audioTrimmerChangedTrimStartTime(MNTAudioTrimmerView& trimmer, const foundation::Time& time) = 0;
    virtual void audioTrimmerChangedTrimEndTime(MNTAudioTrimmerView& trimmer, const foundation::Time& time) = 0;
};

class MNTAudioTrimmerView : public MNTBaseView {
public:
    using MNTBaseView::MNTBaseView;
    static std::shared_ptr<MNTAudioTrimmerView> initWithFrame(const ui::Rect& frame, av::AssetPtr asset, const foundation::Time& trimStartTime,
                                                              const foundation::Time& trimEndTime);

    std::shared_ptr<MNTAudioTrimmerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTAudioTrimmerViewDelegate>& d) { m_delegate = d; }
    const av::AssetPtr& asset() const { return m_asset; }
    void setAsset(av::AssetPtr asset);
    foundation::Time trimStartTime() const { return m_trimStartTime; }
    foundation::Time trimEndTime() const { return m_trimEndTime; }
    // Neither setter checks the order of the two times or the minimum duration; those limits apply
    // to dragging only.
    void setTrimStartTime(const foundation::Time& t);
    void setTrimEndTime(const foundation::Time& t);
    double minimumTrimDurationInSeconds() const { return m_minimumTrimDurationInSeconds; }
    void setCurrentPlayTime(double seconds);
    bool firstInit() const { return m_firstInit; }
    // While this is true, drags still move the knobs and change the times, but their end is not
    // reported.
    void setFirstInit(bool v) { m_firstInit = v; }
    // Draws new bar heights from the seed.
    void setBarSeed(const std::string& seed);
    const std::vector<double>& barHeights() const { return m_barHeights; }

    // These accessors lend pointers that the strip keeps owning; don't store them beyond its life.
    MNTTrimmerKnobView* trimStartKnobView() const { return m_startKnob.get(); }
    MNTTrimmerKnobView* trimEndKnobView() const { return m_endKnob.get(); }
    ui::View* trimAreaTopBorderView() const { return m_topBorder.get(); }
    ui::View* trimAreaBottomBorderView() const { return m_bottomBorder.get(); }
    ui::Label* trimStartTimeLabel() const { return m_startLabel.get(); }
    ui::Label* trimEndTimeLabel() const { return m_endLabel.get(); }
    ui::View* playIndicatorView() const { return m_playIndicator.get(); }

    // The x of the knob's inner edge, not of its centre or origin; NaN or infinite if the duration
    // is unknown or zero.
    double getKnobPositionForTime(const foundation::Time& t) const;
    void updateTrimAreaBordersSizeAndLocation();
    void updateTrimStartTimeLabelText();
    void updateTrimEndTimeLabelText();
    void knobPanGestureRecognizerChanged(ui::GestureRecognizer& recognizer);

    ui::View* hitTest(const ui::Point& point, const ui::Event* event) override;
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;

private:
    void build();
    // NaN without an asset or with a duration that isn't numeric.
    double durationSeconds() const;

    std::weak_ptr<MNTAudioTrimmerViewDelegate> m_delegate;
    av::AssetPtr m_asset;
    foundation::Time m_trimStartTime { foundation::Time::zero() };
    foundation::Time m_trimEndTime { foundation::Time::zero() };
    double m_minimumTrimDurationInSeconds { 0.5 };
    bool m_firstInit { false };
    // Heights in points, one per bar, made by setBarSeed and merely read by draw, so repainting
    // never changes the pattern.
    std::vector<double> m_barHeights;
    std::shared_ptr<MNTTrimmerKnobView> m_startKnob, m_endKnob;
    std::shared_ptr<ui::View> m_topBorder, m_bottomBorder, m_playIndicator;
    std::shared_ptr<ui::Label> m_startLabel, m_endLabel;
};
