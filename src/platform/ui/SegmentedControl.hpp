/*
 * Declares three views that keep plain state and ask for a redraw when their look changes. The two
 * controls hold an index that their setters force into range, so drawing and touch code can use it
 * unchecked, and they override endTracking to change it on a tap. The indicator is a plain View
 * that takes no touches and by default is visible only between start and stop.
 */
#pragma once
// A row of segments of which one is selected, and a row of page dots.
#include <string>
#include <vector>

#include "ui/Control.hpp"

namespace ui {

class SegmentedControl : public Control {
public:
    using Control::Control;
    static constexpr int kNoSegment = -1;

    void setItems(const std::vector<std::string>& titles);
    // An int rather than size_t, so that comparing it with kNoSegment stays a signed comparison.
    int numberOfSegments() const { return int(m_titles.size()); }
    std::string titleForSegment(int index) const;
    int selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(int index);
    void setFont(const Font& f) { m_font = f; setNeedsDisplay(); }
    void setSelectedTintColor(const Color& c) { m_selectedTint = c; setNeedsDisplay(); }
    void setTextColor(const Color& normal, const Color& selected) { m_textColor = normal; m_selectedTextColor = selected; setNeedsDisplay(); }
    // Segments share the width equally, whatever their titles; the index is not checked, and with
    // no titles the width is 0.
    Rect segmentRect(int index) const;

    void endTracking(const Touch& touch, const Event& event) override;
    void draw(Canvas& canvas, const Rect& rect) override;

private:
    std::vector<std::string> m_titles;
    // Either kNoSegment or a valid index into m_titles; setItems drops it when the new list is too
    // short.
    int m_selected { kNoSegment };
    Font m_font;
    Color m_selectedTint { Color::white() };
    Color m_textColor { Color::white() };
    Color m_selectedTextColor { Color::black() };
};

class PageControl : public Control {
public:
    using Control::Control;
    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int n);
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return m_hidesForSingle; }
    void setHidesForSinglePage(bool h) { m_hidesForSingle = h; setNeedsDisplay(); }
    void setPageIndicatorTintColor(const Color& c) { m_dot = c; setNeedsDisplay(); }
    void setCurrentPageIndicatorTintColor(const Color& c) { m_currentDot = c; setNeedsDisplay(); }

    // A tap on the left half goes back a page, on the right half forward.
    void endTracking(const Touch& touch, const Event& event) override;
    Size sizeThatFits(const Size& size) const override;
    void draw(Canvas& canvas, const Rect& rect) override;

private:
    int m_pages { 0 };
    // Stays within 0 to m_pages - 1, and is 0 when there are no pages.
    int m_current { 0 };
    bool m_hidesForSingle { false };
    Color m_dot { gray(1, 0.35) };
    Color m_currentDot { Color::white() };
};

class ActivityIndicatorView : public View {
public:
    enum class Style { Medium = 100, Large = 101 };
    explicit ActivityIndicatorView(Style style = Style::Medium);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool h);
    void setColor(const Color& c) { m_color = c; setNeedsDisplay(); }
    // The spokes' stroke width in points (0: a fifth of the radius).
    void setLineWidth(double w) { m_lineWidth = w; setNeedsDisplay(); }
    Size sizeThatFits(const Size& size) const override;
    void draw(Canvas& canvas, const Rect& rect) override;

private:
    Style m_style;
    bool m_animating { false };
    bool m_hidesWhenStopped { true };
    // Clock time of the last start made while stopped; draw derives the bright spoke from it, so a
    // repeated start does not make the spokes jump.
    double m_startTime { 0 };
    Color m_color { Color::white() };
    double m_lineWidth { 0 };
};

}  // namespace ui
