#pragma once
// A one-column picker: a short list of rows with the selected one marked; a tap selects a row.
// The data source and the choice go through plain function members. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/View.hpp"

namespace ui {

class PickerView : public View {
public:
    using View::View;
    static constexpr double kRowHeight = 40;

    std::function<int()> numberOfRows;
    std::function<std::string(int row)> titleForRow;
    std::function<void(int row)> didSelectRow;

    int selectedRow() const { return m_selected; }
    // Marks the row without telling didSelectRow.
    void selectRow(int row);
    void reloadAllComponents();
    int rowAt(const Point& point) const;
    Rect rowRect(int row) const;

    void setTextColor(const Color& normal, const Color& selected);
    void layoutSubviews() override;
    Size sizeThatFits(const Size& size) const override;

protected:
    void setup() override;

private:
    int rows() const;
    void restyle();
    int m_selected { 0 };
    Color m_textColor { Color::white() };
    Color m_selectedTextColor { Color::black() };
    std::shared_ptr<View> m_highlight;
    std::vector<std::shared_ptr<class Label>> m_labels;
};

}  // namespace ui
