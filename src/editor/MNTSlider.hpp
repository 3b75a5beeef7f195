#pragma once
// A slider with a thin track and a touch area 15 points taller above and below.
#include "ui/Control.hpp"

class MNTSlider : public ui::Slider {
public:
    using ui::Slider::Slider;
    ui::Rect trackRectForBounds(const ui::Rect& bounds) const override;
    bool pointInside(const ui::Point& point, const ui::Event* event) const override;
};
