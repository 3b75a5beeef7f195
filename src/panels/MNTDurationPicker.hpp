#pragma once
// A horizontal ruler for a duration in seconds: a strip of ticks under a fixed pointer, MIN and
// MAX at its ends and the value above it. Every change of the strip's position made by the user
// (drag, momentum, MIN, MAX) reports the value under the pointer, taken up to the next tenth and
// kept between the minimum and the maximum; values set by the owner are not reported back.
#include <memory>

#include "editor/MNTBaseView.hpp"
#include "foundation/Time.hpp"
#include "ui/ScrollView.hpp"

class MNTDurationPicker;
class MNTButton;
namespace ui {
class Label;
class ImageView;
}

class MNTDurationPickerDelegate {
public:
    virtual ~MNTDurationPickerDelegate() = default;
    virtual void durationPickerChangedValue(MNTDurationPicker& picker, double seconds) = 0;
};

class MNTDurationPicker : public MNTBaseView, public ui::ScrollViewDelegate {
public:
    static constexpr double kTileWidth = 400;

    static std::shared_ptr<MNTDurationPicker> initWithSize(const ui::Size& size);

    std::shared_ptr<MNTDurationPickerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTDurationPickerDelegate>& d) { m_delegate = d; }
    double selectedDuration() const { return m_selectedDuration; }
    void setSelectedDuration(double seconds);
    double minDuration() const { return m_minDuration; }
    void setMinDuration(double seconds) { m_minDuration = seconds; }
    double maxDuration() const { return m_maxDuration; }
    void setMaxDuration(double seconds);
    ui::Size size() const { return m_size; }
    void setSize(const ui::Size& size) { m_size = size; }
    bool triggerDelegateUpdate() const { return m_triggerDelegateUpdate; }

    ui::ScrollView* scrollView() const { return m_scrollView.get(); }
    ui::Label* durationLabel() const { return m_durationLabel.get(); }
    MNTButton* minButton() const { return m_minButton.get(); }
    MNTButton* maxButton() const { return m_maxButton.get(); }
    // The tiles of the tick strip.
    size_t tileCount() const { return m_tiles.size(); }

    void minButtonTapped();
    void maxButtonTapped();
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // The time text of a value in seconds ("05.5", "01:05.2", "1:00:00.0").
    static std::string timeText(double seconds);
    // The value read from a raw position: up to the next tenth (single precision), bounded.
    static double readValue(double raw, double minimum, double maximum);

protected:
    void setup() override;

private:
    void build();
    // The strip's travel (content width less strip width); 0 or less when it cannot move.
    double travel() const;
    void moveStripTo(double offset);
    void animateStripTo(double offset, double finalValue);

    std::weak_ptr<MNTDurationPickerDelegate> m_delegate;
    double m_selectedDuration { 0 };
    double m_minDuration { 0.2 };
    double m_maxDuration { 0 };
    ui::Size m_size;
    bool m_triggerDelegateUpdate { true };
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::Label> m_durationLabel;
    std::shared_ptr<ui::View> m_shading;
    std::shared_ptr<ui::View> m_frameView;
    std::shared_ptr<ui::ImageView> m_pointer;
    std::shared_ptr<MNTButton> m_minButton, m_maxButton;
    std::vector<std::shared_ptr<ui::ImageView>> m_tiles;
};

class MNTClip;
class MNTVideoProject;

// A clip settings panel's duration: a clip longer than the project is cut to the project's
// length, and the picker shows the clip's length with the project's as its most.
void MNTShowClipDuration(MNTDurationPicker& picker, MNTClip& clip, const MNTVideoProject* project);
// The picker's seconds as a clip duration, in 600ths of a second.
foundation::Time MNTClipDurationOfSeconds(double seconds);
