/*
 * Shows each row as a label over one highlight view that moves to the selected row.
 * reloadAllComponents builds the labels from the data functions, layoutSubviews places them
 * through rowRect, and rowAt uses the same rectangles to turn a tap into a row. The row count is
 * asked for anew on each use, so call reloadAllComponents after the data changes to bring the
 * labels in step.
 */
#include "ui/PickerView.hpp"

#include <algorithm>

#include "ui/GestureRecognizer.hpp"
#include "ui/Label.hpp"

namespace ui {

void PickerView::setup() {
    View::setup();
    m_highlight = View::make();
    m_highlight->setBackgroundColor(Color::white());
    m_highlight->setCornerRadius(6);
    m_highlight->setUserInteractionEnabled(false);
    // Added before any label, so the labels are drawn over it.
    addSubview(m_highlight);
    auto tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) {
        if (g.state() != GestureState::Ended)
            return;
        int row = rowAt(g.locationInView(this));
        if (row < 0)
            return;
        // The selection changes first, so the callback already reads the new selectedRow. A tap on
        // the selected row reports it again.
        selectRow(row);
        if (didSelectRow)
            didSelectRow(row);
    });
    addGestureRecognizer(tap);
}

// No data function or a negative count means zero rows.
int PickerView::rows() const { return numberOfRows ? std::max(0, numberOfRows()) : 0; }

void PickerView::setTextColor(const Color& normal, const Color& selected) {
    m_textColor = normal;
    m_selectedTextColor = selected;
    restyle();
}

void PickerView::selectRow(int row) {
    if (row < 0 || row >= rows())
        return;
    m_selected = row;
    // Layout moves the highlight; restyle changes only the text colours.
    setNeedsLayout();
    restyle();
}

void PickerView::reloadAllComponents() {
    for (auto& label : m_labels)
        label->removeFromSuperview();
    m_labels.clear();
    for (int i = 0; i < rows(); ++i) {
        auto label = View::make<Label>();
        label->setText(titleForRow ? titleForRow(i) : std::string());
        label->setTextAlignment(TextAlignment::Center);
        label->setFont(systemFont(18));
        label->setTestId("picker.row." + std::to_string(i));
        addSubview(label);
        m_labels.push_back(label);
    }
    // Keeps the selection inside the new list: row 4 becomes row 2 when three rows remain, and an
    // empty list gives 0. didSelectRow is not called for this.
    m_selected = std::clamp(m_selected, 0, std::max(0, rows() - 1));
    restyle();
    setNeedsLayout();
}

void PickerView::restyle() {
    for (size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setTextColor(int(i) == m_selected ? m_selectedTextColor : m_textColor);
}

Rect PickerView::rowRect(int row) const {
    // Centres the rows: three in a height of 200 start at 40. Rows that don't fit start at 0 and
    // run past the bottom.
    double top = std::max(0.0, (bounds().size.height - kRowHeight * rows()) / 2);
    return Rect::make(8, top + kRowHeight * row, std::max(0.0, bounds().size.width - 16), kRowHeight);
}

int PickerView::rowAt(const Point& point) const {
    for (int i = 0; i < rows(); ++i)
        if (rowRect(i).containsPoint(point))
            return i;
    return -1;
}

void PickerView::layoutSubviews() {
    View::layoutSubviews();
    for (size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setFrame(rowRect(int(i)));
    m_highlight->setHidden(m_labels.empty());
    if (!m_labels.empty())
        m_highlight->setFrame(rowRect(m_selected));
}

Size PickerView::sizeThatFits(const Size& size) const { return { size.width, kRowHeight * rows() + 16 }; }

}  // namespace ui
