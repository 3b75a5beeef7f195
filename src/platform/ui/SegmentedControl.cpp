/*
 * Lays out, draws and handles taps for a segment row, a page-dot row and a spinner. In the two
 * controls a finished touch is turned into an index, stored through the public setter, then
 * announced as ControlEventValueChanged; a setter called from code sends no such event. The
 * spinner has no timer: while it is animating, each draw asks for the next one and takes its phase
 * from the clock.
 */
#include "ui/SegmentedControl.hpp"

#include <algorithm>
#include <cmath>

#include "ui/Clock.hpp"

namespace ui {

// Segmented control --------------------------------------------------------------------------

void SegmentedControl::setItems(const std::vector<std::string>& titles) {
    m_titles = titles;
    // The selection is kept by index, not by title: with segment 2 selected, a new list of two
    // titles leaves nothing selected, while a list of three keeps 2 whatever it is now called.
    if (m_selected >= numberOfSegments())
        m_selected = kNoSegment;
    setNeedsDisplay();
}

std::string SegmentedControl::titleForSegment(int i) const { return i >= 0 && i < numberOfSegments() ? m_titles[i] : std::string(); }

void SegmentedControl::setSelectedSegmentIndex(int index) {
    m_selected = (index >= 0 && index < numberOfSegments()) ? index : kNoSegment;
    setNeedsDisplay();
}

Rect SegmentedControl::segmentRect(int i) const {
    Rect b = bounds();
    double w = m_titles.empty() ? 0 : b.size.width / m_titles.size();
    return Rect::make(b.origin.x + i * w, b.origin.y, w, b.size.height);
}

void SegmentedControl::endTracking(const Touch& touch, const Event&) {
    if (!isTouchInside() || m_titles.empty())
        return;
    Point p = touch.locationInView(this);
    if (!bounds().containsPoint(p))
        return;
    // With a width of 300 and three segments, x = 150 gives 150 / 100 = 1. The clamp covers a
    // point on the right edge, where 300 / 100 would give 3 and run past the last segment.
    int i = std::clamp(int((p.x - bounds().origin.x) / segmentRect(0).size.width), 0, numberOfSegments() - 1);
    if (i == m_selected)
        return;
    setSelectedSegmentIndex(i);
    sendActionsForControlEvents(ControlEventValueChanged);
}

void SegmentedControl::draw(Canvas& canvas, const Rect&) {
    Font f = m_font ? m_font : systemFont(13);
    for (int i = 0; i < numberOfSegments(); ++i) {
        Rect r = segmentRect(i);
        bool sel = i == m_selected;
        if (sel) {
            canvas.setFillColor(toDraw(m_selectedTint));
            canvas.fillPath(draw::Path::roundedRect(r.insetBy(2, 2), 6));
        }
        draw::TextAttributes a;
        a.font = f;
        a.color = toDraw(sel ? m_selectedTextColor : m_textColor);
        auto layout = draw::TextLayout::oneLine(draw::AttributedString(m_titles[i], a));
        Rect lr = layout.logicalRect();
        layout.draw(canvas, { r.midX() - lr.size.width / 2, r.midY() - lr.size.height / 2 });
    }
}

// Page control -------------------------------------------------------------------------------

void PageControl::setNumberOfPages(int n) {
    m_pages = std::max(0, n);
    // The max keeps the upper bound at 0 when there are no pages, since std::clamp needs low <=
    // high. Going from five pages to three moves current page 4 to 2.
    m_current = std::clamp(m_current, 0, std::max(0, m_pages - 1));
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    setNeedsDisplay();
}

void PageControl::endTracking(const Touch& touch, const Event&) {
    if (!isTouchInside() || m_pages <= 1)
        return;
    Point p = touch.locationInView(this);
    int next = p.x < bounds().midX() ? m_current - 1 : m_current + 1;
    // The ends do not wrap: a tap that would leave the range changes nothing and sends no event.
    if (next < 0 || next >= m_pages)
        return;
    setCurrentPage(next);
    sendActionsForControlEvents(ControlEventValueChanged);
}

Size PageControl::sizeThatFits(const Size&) const { return { m_pages * 16.0 + 10, 26 }; }

void PageControl::draw(Canvas& canvas, const Rect&) {
    if (m_pages == 0 || (m_hidesForSingle && m_pages == 1))
        return;
    Rect b = bounds();
    double spacing = 16, d = 7;
    // Left edge of the first dot, each dot being centred in a 16-point slot. Three pages about a
    // midX of 50 give 50 - 24 + 4.5 = 30.5, so the middle dot is centred on 50.
    double x = b.midX() - (m_pages * spacing) / 2 + (spacing - d) / 2;
    for (int i = 0; i < m_pages; ++i) {
        canvas.setFillColor(toDraw(i == m_current ? m_currentDot : m_dot));
        canvas.fillPath(draw::Path::ellipse(Rect::make(x + i * spacing, b.midY() - d / 2, d, d)));
    }
}

// Activity indicator -----------------------------------------------------------------------------

ActivityIndicatorView::ActivityIndicatorView(Style style) : m_style(style) {
    Size s = sizeThatFits({});
    setFrame(Rect::make(0, 0, s.width, s.height));
    setHidden(true);
    setUserInteractionEnabled(false);
}

Size ActivityIndicatorView::sizeThatFits(const Size&) const { return m_style == Style::Large ? Size { 37, 37 } : Size { 20, 20 }; }

void ActivityIndicatorView::startAnimating() {
    if (m_animating)
        return;
    m_animating = true;
    m_startTime = now();
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    m_animating = false;
    if (m_hidesWhenStopped)
        setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
    m_hidesWhenStopped = h;
    // While animating, the new setting waits for stopAnimating.
    if (!m_animating)
        setHidden(h);
}

void ActivityIndicatorView::draw(Canvas& canvas, const Rect&) {
    // Twelve spokes; the bright one steps round once a second.
    Rect b = bounds();
    double r = std::min(b.size.width, b.size.height) / 2;
    int lead = m_animating ? int(std::floor((now() - m_startTime) * 12)) % 12 : 0;
    canvas.setLineWidth(m_lineWidth > 0 ? m_lineWidth : std::max(1.5, r / 5));
    canvas.setLineCap(draw::LineCap::Round);
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6 - M_PI / 2;
        // Steps since this spoke was the bright one; adding 12 keeps the remainder from going
        // negative. With lead 2, spoke 1 has age 1 and spoke 3 has (2 - 3 + 12) % 12 = 11, the
        // faintest at 2/13 of the colour's alpha.
        int age = (lead - i + 12) % 12;
        canvas.setStrokeColor(toDraw(withAlpha(m_color, m_color.a * (1 - age / 13.0))));
        draw::Path p;
        p.moveTo(b.midX() + std::cos(a) * r * 0.45, b.midY() + std::sin(a) * r * 0.45);
        p.lineTo(b.midX() + std::cos(a) * r * 0.9, b.midY() + std::sin(a) * r * 0.9);
        canvas.strokePath(p);
    }
    if (m_animating)
        setNeedsDisplay();
}

}  // namespace ui
