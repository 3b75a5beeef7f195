#pragma once
// Controls that several panels build the same way.
#include <functional>
#include <memory>
#include <string>

#include "editor/MNTMenuButton.hpp"
#include "editor/MNTSlider.hpp"
#include "panels/MNTButton.hpp"
#include "ui/Label.hpp"

namespace mntpanels {

// "DONE" at the top right: default app font 14, right-aligned with a right inset of 10.
std::shared_ptr<MNTButton> makeDoneButton(const ui::Color& titleColor, std::function<void()> action);
// "REMOVE" with the trash icon, both in app colour 4, right-aligned with a right inset of 10.
std::shared_ptr<MNTButton> makeRemoveButton(std::function<void()> action);
// A text tool button; its tag is the index it reports.
std::shared_ptr<MNTButton> makeToolButton(const std::string& title, int tag, const ui::Color& color, const ui::Font& font,
                                          MNTButton::ContentAlignment alignment);
ui::ViewPtr makeLabel(const std::string& text, double fontSize, const ui::Color& color, ui::TextAlignment alignment);
std::shared_ptr<ui::Label> label(const std::string& text, double fontSize, const ui::Color& color, ui::TextAlignment alignment);

// The strength row of the filters and overlays panels: "STRENGTH", a continuous 0..1 slider
// and its value in per cent.
struct StrengthControls {
    std::shared_ptr<ui::Label> label;
    std::shared_ptr<MNTSlider> slider;
    std::shared_ptr<ui::Label> valueLabel;

    // Adds the three to the panel; the slider and the value have the test identifiers
    // PREFIX.strength and PREFIX.strengthValue. `changed` runs on every slider change.
    static StrengthControls add(ui::View& panel, const std::string& testPrefix, std::function<void()> changed);
    void setShown(bool shown) const;
    void showValue() const;
    // One row 35 high at y across the panel's width.
    void layout(double width, double y) const;
};

// A thumbnail button of a panel's row: the index-th place (70 wide, 90 high, 80 apart from 10),
// tagged with its index, test identifier PREFIX.item.INDEX, its picture filling the frame.
void placeRowButton(MNTMenuButton& button, size_t index, const std::string& testPrefix, bool chosen);
// The chosen button's picture is framed in app colour 2, 2 wide; the others in app colour 1.
void setRowButtonChosen(MNTMenuButton& button, bool chosen);

// Keeps a weak reference to the view for a control action.
template <class T>
std::function<void()> weakAction(T* self, void (T::*method)()) {
    std::weak_ptr<ui::View> weak = self->weak_from_this();
    return [weak, method] {
        if (auto v = weak.lock())
            (static_cast<T*>(v.get())->*method)();
    };
}

// The volume sliders' floating value: centred over the thumb, 30 above the slider's centre, the
// value in per cent ("%d" of value x 100, truncated), in single precision.
void updateSliderValueLabel(ui::Label& label, const ui::Slider& slider);

}  // namespace mntpanels
