#pragma once
// The custom colour panel: any colour for the text from the hue and shade picker. It only reports
// colours; the menu bar writes them into the clip.
#include <cstdint>
#include <memory>
#include <optional>

#include "panels/MNTButton.hpp"
#include "panels/MNTMenuToolView.hpp"
#include "panels/NRVColorPickerView.hpp"
#include "ui/Color.hpp"

class MNTCustomColorPickerView;
namespace ui {
class Label;
}

class MNTCustomColorPickerViewDelegate {
public:
    virtual ~MNTCustomColorPickerViewDelegate() = default;
    virtual void customColorPickerViewPickedColor(MNTCustomColorPickerView& panel, const ui::Color& color) = 0;
    virtual void customColorPickerViewClosedWithColor(MNTCustomColorPickerView& panel, const std::optional<ui::Color>& color) = 0;
};

class MNTCustomColorPickerView : public MNTMenuToolView, public NRVColorPickerViewDelegate {
public:
    static constexpr double kPickerHeight = 120;

    static std::shared_ptr<MNTCustomColorPickerView> init() { return ui::View::make<MNTCustomColorPickerView>(); }

    std::shared_ptr<MNTCustomColorPickerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTCustomColorPickerViewDelegate>& d) { m_delegate = d; }
    // The colour a showing starts from: the picker takes it (none leaves the picker as it is), and
    // it is what DONE hands back until the user picks another.
    void setColor(const std::optional<ui::Color>& color);
    // The colour the picker was last given.
    std::optional<ui::Color> color() const;
    std::optional<ui::Color> pickedColor() const { return m_pickedColor; }
    NRVColorPickerView* colorPickerView() const { return m_colorPickerView.get(); }
    MNTButton* closeButton() const { return m_closeButton.get(); }

    void colorPickerViewPickedColor(NRVColorPickerView& picker, const ui::Color& color) override;
    void closeButtonTapped();
    void layoutSubviews() override;

protected:
    void setup() override;

private:
    std::weak_ptr<MNTCustomColorPickerViewDelegate> m_delegate;
    std::shared_ptr<NRVColorPickerView> m_colorPickerView;
    std::optional<ui::Color> m_pickedColor;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<MNTButton> m_closeButton;
};
