#pragma once
// The play button, the current and total times and the time slider under a clip preview. The
// owner sets the slider's maximum, wires the actions and updates the labels.
#include <memory>

#include "editor/MNTBaseView.hpp"
#include "editor/MNTSlider.hpp"
#include "ui/Label.hpp"

class MNTVideoPlayerControlsView : public MNTBaseView {
public:
    using MNTBaseView::MNTBaseView;
    static std::shared_ptr<MNTVideoPlayerControlsView> init() { return ui::View::make<MNTVideoPlayerControlsView>(); }

    ui::Button* videoPlayButton() const { return m_videoPlayButton.get(); }
    ui::Label* currentVideoTimeLabel() const { return m_currentVideoTimeLabel.get(); }
    MNTSlider* videoTimeSlider() const { return m_videoTimeSlider.get(); }
    ui::Label* totalVideoTimeLabel() const { return m_totalVideoTimeLabel.get(); }
    bool didSetupConstraints() const { return m_didSetupConstraints; }

    void videoPlayButtonTapped() {}
    void videoTimeSliderValueChanged(ui::Slider&) {}
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::shared_ptr<ui::Button> m_videoPlayButton;
    std::shared_ptr<ui::Label> m_currentVideoTimeLabel;
    std::shared_ptr<MNTSlider> m_videoTimeSlider;
    std::shared_ptr<ui::Label> m_totalVideoTimeLabel;
    bool m_didSetupConstraints { false };
};
