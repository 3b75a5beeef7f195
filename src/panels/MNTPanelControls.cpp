/*
 * Builds the buttons, labels and strength row that panels share, and draws the frame that marks a
 * chosen thumbnail. Nothing is remembered between calls: the make functions hand a new view to the
 * caller, who adds and places it, while StrengthControls::add also puts its three views into the
 * panel. Control actions are plain functions stored in the controls, so a panel that owns a
 * control should pass one that refers to it weakly, as weakAction does.
 */
#include "panels/MNTPanelControls.hpp"

#include <algorithm>

#include "model/UIImageExtras.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "ui/ImageView.hpp"
#include "ui/Window.hpp"

namespace mntpanels {

std::shared_ptr<MNTButton> makeDoneButton(const ui::Color& titleColor, std::function<void()> action) {
    auto b = ui::View::make<MNTButton>();
    b->setTitle(localized("DONE"));
    b->titleLabel()->setFont(appFont(14));
    b->setTitleColor(titleColor);
    b->setContentHorizontalAlignment(MNTButton::ContentAlignment::Right);
    b->setContentEdgeInsets({ 0, 0, 0, 10 });
    // The wrapper drops the control argument because the callers' actions take none. The action
    // must not be empty, since it is called without a test.
    b->addTarget(ui::ControlEventTouchUpInside, [action = std::move(action)](ui::Control&) { action(); });
    return b;
}

std::shared_ptr<MNTButton> makeRemoveButton(std::function<void()> action) {
    auto b = ui::View::make<MNTButton>();
    const ui::Color red = appColor(4);
    // When the icon cannot be found the button still works, with its title alone.
    if (auto trash = ui::imageNamed("SmallTrashIcon")) {
        // A small icon, so that the title fits the 75 to 80 points the panels give the button.
        auto tinted = UIImageExtras::nrv_maskWithColor(*trash, red);
        const double scale = ui::Screen::main().scale;
        // With a screen scale of 3 the icon is asked for at 42 by 42, and marking the result with
        // scale 3 below brings it back to 14 points at full screen resolution.
        auto small = tinted ? UIImageExtras::imageByScalingToSize(*tinted, { 14 * scale, 14 * scale }) : nullptr;
        // Tinting and scaling can each give nothing; the image is then set to none instead of
        // being dereferenced.
        b->setImage(small ? small->withScale(scale, small->orientation()) : nullptr);
    }
    b->setImageEdgeInsets({ 0, 0, 0, 5 });
    b->setTitle(localized("REMOVE"));
    b->titleLabel()->setFont(appFont(14));
    // A longer translation of the title shrinks to the button's width.
    b->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    b->setTitleColor(red);
    b->setContentHorizontalAlignment(MNTButton::ContentAlignment::Right);
    b->setContentEdgeInsets({ 0, 0, 0, 10 });
    b->addTarget(ui::ControlEventTouchUpInside, [action = std::move(action)](ui::Control&) { action(); });
    return b;
}

// Localizes the title itself, so callers pass the key. No action is attached: the caller adds a
// target and reads the tag there to learn which tool was tapped.
std::shared_ptr<MNTButton> makeToolButton(const std::string& title, int tag, const ui::Color& color, const ui::Font& font,
                                          MNTButton::ContentAlignment alignment) {
    auto b = ui::View::make<MNTButton>();
    b->setTitle(localized(title));
    b->titleLabel()->setFont(font);
    b->setTitleColor(color);
    b->setContentHorizontalAlignment(alignment);
    b->setTag(tag);
    return b;
}

// Shows the text as given, unlike makeToolButton; callers localize it first.
std::shared_ptr<ui::Label> label(const std::string& text, double fontSize, const ui::Color& color, ui::TextAlignment alignment) {
    auto l = ui::View::make<ui::Label>();
    l->setText(text);
    l->setFont(appFont(fontSize));
    l->setTextColor(color);
    l->setTextAlignment(alignment);
    return l;
}

// The same label handed out as a plain view, for callers that only need to add and place it.
ui::ViewPtr makeLabel(const std::string& text, double fontSize, const ui::Color& color, ui::TextAlignment alignment) {
    return label(text, fontSize, color, alignment);
}

void updateSliderValueLabel(ui::Label& label, const ui::Slider& slider) {
    const float v = static_cast<float>(slider.value());
    const float lo = static_cast<float>(slider.minimumValue()), hi = static_cast<float>(slider.maximumValue());
    const ui::Rect f = slider.frame();
    const float x = static_cast<float>(f.origin.x), w = static_cast<float>(f.size.width);
    ui::Image thumb = slider.thumbImageForState(ui::ControlStateNormal);
    // Without a thumb picture the width counts as 0, and the label then travels the slider's full
    // width.
    const float t = thumb ? static_cast<float>(thumb->size().width) : 0.0f;
    const float span = hi - lo;
    // The thumb's centre travels only the width less one thumb, starting half a thumb in. For a
    // slider at x 85, 220 wide, with a 20 wide thumb and a value halfway, this gives 0.5 * 200 +
    // 95 = 195. An empty range would divide by zero, so it counts as the low end.
    const float cx = (span > 0 ? (v - lo) / span : 0.0f) * (w - t) + (x + t / 2);
    const float cy = static_cast<float>(f.midY()) - 30;
    label.setCenter({ cx, cy });
    // The cast drops the fraction, so 0.999 shows 99. The number is the value itself times 100,
    // not its place in the range: 1.5 on a slider up to 2 shows 150.
    label.setText(formatInteger("%d", static_cast<int>(v * 100.0f)));
}

StrengthControls StrengthControls::add(ui::View& panel, const std::string& testPrefix, std::function<void()> changed) {
    StrengthControls c;
    // The namespace is spelled out because inside this struct the bare name means the member, not
    // the function.
    c.label = mntpanels::label(localized("STRENGTH"), 14, appColor(0), ui::TextAlignment::Left);
    panel.addSubview(c.label);
    c.slider = ui::View::make<MNTSlider>();
    c.slider->setMinimumValue(0);
    c.slider->setMaximumValue(1);
    c.slider->setContinuous(true);
    c.slider->setMinimumTrackTintColor(appColor(2));
    c.slider->setMaximumTrackTintColor(appColor(1));
    c.slider->setTestId(testPrefix + ".strength");
    c.slider->addTarget(ui::ControlEventValueChanged, [changed = std::move(changed)](ui::Control&) { changed(); });
    panel.addSubview(c.slider);
    // Starts blank, and nothing here fills it: the panel calls showValue once it has set the
    // slider and again when the slider changes.
    c.valueLabel = mntpanels::label("", 14, appColor(0), ui::TextAlignment::Right);
    c.valueLabel->setTestId(testPrefix + ".strengthValue");
    panel.addSubview(c.valueLabel);
    return c;
}

// Like the two methods below, this needs the three pointers that add fills in; a default-made
// struct holds nulls.
void StrengthControls::setShown(bool shown) const {
    label->setHidden(!shown);
    slider->setHidden(!shown);
    valueLabel->setHidden(!shown);
}

// Rounds to a whole number, where updateSliderValueLabel truncates: 0.999 gives "100 %" here. The
// doubled percent sign prints a single one.
void StrengthControls::showValue() const { valueLabel->setText(formatNumber("%0.f %%", slider->value() * 100)); }

void StrengthControls::layout(double width, double y) const {
    label->setFrame(ui::Rect::make(10, y, 60, 35));
    valueLabel->setFrame(ui::Rect::make(width - 70, y, 60, 35));
    // The slider fills the gap between the two labels. In a panel 375 wide it is 220 wide and runs
    // from 85 to 305, where the value begins. Below a width of 155 the gap would be negative, so
    // it is held at 0.
    slider->setFrame(ui::Rect::make(85, y, std::max(0.0, width - 70 - 85), 35));
}

void placeRowButton(MNTMenuButton& button, size_t index, const std::string& testPrefix, bool chosen) {
    // The third button, index 2, runs from 170 to 240, which leaves 10 before the next one at 250.
    button.setFrame(ui::Rect::make(10 + 80.0 * static_cast<double>(index), 0, 70, 90));
    button.setTag(static_cast<int>(index));
    button.setTestId(testPrefix + ".item." + std::to_string(index));
    button.imageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
    setRowButtonChosen(button, chosen);
}

// Sets colour and width in both cases, so calling it on every button of a row is enough to move
// the mark, with no need to know which one had it.
void setRowButtonChosen(MNTMenuButton& button, bool chosen) {
    button.imageView()->setBorderColor(chosen ? appColor(2) : appColor(1));
    button.imageView()->setBorderWidth(chosen ? 2 : 1);
}

}  // namespace mntpanels
