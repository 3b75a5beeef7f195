#pragma once
// The custom colour panel: any colour for the text from a hue and shade picker.
// For now the panel holds what the menu gives it and its controls are still to come.
#include <cstdint>
#include <memory>
#include <optional>

#include "panels/MNTMenuToolView.hpp"
#include "ui/Color.hpp"


class MNTCustomColorPickerView;

class MNTCustomColorPickerViewDelegate {
public:
    virtual ~MNTCustomColorPickerViewDelegate() = default;
    virtual void customColorPickerViewPickedColor(MNTCustomColorPickerView& panel, const ui::Color& color) = 0;
    virtual void customColorPickerViewClosedWithColor(MNTCustomColorPickerView& panel, const std::optional<ui::Color>& color) = 0;
};

class MNTCustomColorPickerView : public MNTMenuToolView {
public:
    static std::shared_ptr<MNTCustomColorPickerView> init() { return ui::View::make<MNTCustomColorPickerView>(); }

    std::shared_ptr<MNTCustomColorPickerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MNTCustomColorPickerViewDelegate>& d) { m_delegate = d; }
    // The colour the panel starts from (none leaves it unchanged).
    void setColor(const std::optional<ui::Color>& color) {
        if (color)
            m_color = color;
    }
    std::optional<ui::Color> color() const { return m_color; }

private:
    std::weak_ptr<MNTCustomColorPickerViewDelegate> m_delegate;
    std::optional<ui::Color> m_color;
};
