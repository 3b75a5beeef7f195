/*
 * Builds the grid's lines as subviews from the bounds present when setup runs; columns come first,
 * and their spacing then decides the rows.
 */
#include "editor/MNTGridView.hpp"

#include <algorithm>
#include <cmath>

MNTGridView::MNTGridView(const ui::Rect& frame) : MNTBaseView(frame) {}

std::shared_ptr<MNTGridView> MNTGridView::initWithFrame(const ui::Rect& frame) { return ui::View::make<MNTGridView>(frame); }

// 2.5 gives 2, while 2.6 gives 3.
int MNTGridView::roundHalfDown(float value) {
    float whole = std::floor(value);
    return int(value - whole > 0.5f ? whole + 1 : whole);
}

// For 300 x 200, c is 20, which gives 15 columns spaced 19 apart and lines at x 20, 40 up to 280.
// Rows are 200 / 19 = 10.5, rounded to 11. An empty view gets no lines and both counts stay 0.
void MNTGridView::setup() {
    setUserInteractionEnabled(false);
    setClipsToBounds(false);
    setShadowColor(ui::Color::black());
    setShadowOpacity(0.3);
    setShadowOffset({ 0, 0 });
    setShadowRadius(5);
    double W = bounds().size.width, H = bounds().size.height;
    double c = 0.1 * std::min(W, H);
    if (c <= 0)
        return;
    m_columns = roundHalfDown(float(W / c));
    if (m_columns <= 0)
        return;
    m_columnSpacing = (W - m_columns) / m_columns;
    for (int k = 1; k < m_columns; ++k) {
        auto line = ui::View::make(ui::Rect::make(k * m_columnSpacing + k, 0, 1, H));
        line->setBackgroundColor(ui::Color::white());
        addSubview(line);
    }
    // Columns one point wide or less leave no spacing, and the row count divides by it.
    if (m_columnSpacing <= 0)
        return;
    m_rows = roundHalfDown(float(H / m_columnSpacing));
    if (m_rows <= 0)
        return;
    m_rowSpacing = (H - m_rows) / m_rows;
    for (int k = 1; k < m_rows; ++k) {
        auto line = ui::View::make(ui::Rect::make(0, k * m_rowSpacing + k, W, 1));
        line->setBackgroundColor(ui::Color::white());
        addSubview(line);
    }
}
