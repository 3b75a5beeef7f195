#pragma once
// The maker's view geometry, corner rounding, colour sampling and flip animation; plane geometry;
// and the label sizing operations.
#include <functional>
#include <optional>

#include "ui/Color.hpp"
#include "ui/Label.hpp"
#include "ui/View.hpp"

struct UIViewExtension {
    static void nrv_setVerticalPosition(ui::View& view, float y);
    static void nrv_setHorizontalPosition(ui::View& view, float x);
    static void nrv_setWidth(ui::View& view, float width);
    static void nrv_setHeight(ui::View& view, float height);
    static double nrv_bottom(const ui::View& view);
    static double nrv_right(const ui::View& view);
    // Masks the view to a rounded rectangle of its bounds on the chosen corner set.
    static void nrv_roundCorners(ui::View& view, bool topLeft, bool topRight, bool bottomLeft, bool bottomRight, float radius);
    // The corner set the flags choose (all four; else the first matching pair or single corner).
    static unsigned cornerSet(bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);
    // The view's pixel at the point, premultiplied, as drawn into a one-pixel bitmap.
    static ui::Color colorOfPoint(ui::View& view, const ui::Point& point);
    // The same sampling at the horizontal middle of the view, at the point's height.
    static ui::Color nrv_colorAtPoint(ui::View& view, const ui::Point& point);
    // Turns the from view edge-on, then the to view in, 0.3 s each, after the wait.
    static void animateWithFromView(const std::shared_ptr<ui::View>& from, const std::shared_ptr<ui::View>& to, double waitTime,
                                    std::function<void()> completion);
};

struct NRVGeometry {
    static double nrv_distanceBetweenPoint(const ui::Point& a, const ui::Point& b);
    static double nrv_angleBetweenLinesInDegreesBeginLineA(const ui::Point& beginA, const ui::Point& endA, const ui::Point& beginB,
                                                           const ui::Point& endB);
};

struct UILabelExtension {
    // The frame's height becomes the text's height in its font within the frame's width.
    static void nrv_resizeHeightDependingOnText(ui::Label& label);
    // The largest whole size from 35 down to 4 at which the text fits the frame; unchanged when
    // none does.
    static void nrv_adjustFontSizeToFillItsContents(ui::Label& label);
};
