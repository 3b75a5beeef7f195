#pragma once
// Controls that several panels build the same way.
#include <functional>
#include <memory>
#include <string>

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
