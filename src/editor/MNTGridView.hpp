#pragma once
// A non-interactive alignment grid of white 1-point lines with cells of about a tenth of the
// shorter side, laid over a preview. Built once for the frame's size.
#include "editor/MNTBaseView.hpp"

class MNTGridView : public MNTBaseView {
public:
    explicit MNTGridView(const ui::Rect& frame);
    static std::shared_ptr<MNTGridView> initWithFrame(const ui::Rect& frame);
    int columnCount() const { return m_columns; }
    int rowCount() const { return m_rows; }
    double columnSpacing() const { return m_columnSpacing; }
    double rowSpacing() const { return m_rowSpacing; }

    // W / c rounded to the nearest whole number in single precision, an exact half rounding down.
    static int roundHalfDown(float value);

protected:
    void setup() override;

private:
    int m_columns { 0 };
    int m_rows { 0 };
    double m_columnSpacing { 0 };
    double m_rowSpacing { 0 };
};
