#pragma once
// A trimmer's knob: a coloured bar with the knob icon centred on it. A knob that cannot be
// dragged (user interaction off) hides its icon and shows as a plain bar.
#include <memory>

#include "editor/MNTBaseView.hpp"
#include "ui/ImageView.hpp"

class MNTTrimmerKnobView : public MNTBaseView {
public:
    using MNTBaseView::MNTBaseView;
    static std::shared_ptr<MNTTrimmerKnobView> initWithFrame(const ui::Rect& frame);

    ui::ImageView* knobImageView() const { return m_knobImageView.get(); }
    void setUserInteractionEnabled(bool enabled);
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::shared_ptr<ui::ImageView> m_knobImageView;
};
