/*
 * Pins the track to a strip 10 points high, 15 points down, and widens hit testing vertically
 * only.
 */
#include "editor/MNTSlider.hpp"

ui::Rect MNTSlider::trackRectForBounds(const ui::Rect&) const { return ui::Rect::make(0, 15, bounds().size.width, 10); }

bool MNTSlider::pointInside(const ui::Point& p, const ui::Event*) const {
    ui::Rect b = bounds();
    return ui::Rect::make(b.origin.x, b.origin.y - 15, b.size.width, b.size.height + 30).containsPoint(p);
}
