/*
 * Implements the editing engine shared by the one-line field and the text view, then the way each
 * of them draws. Typed text, pastes and deleting keys all end in replaceSelection, which filters
 * and limits the new text, asks shouldChangeText, edits m_text, collapses the selection and then
 * notifies. Text still being composed stays apart in m_marked and is spliced in at the caret only
 * for measuring and drawing. m_caret and m_anchor are byte offsets into m_text alone, so the
 * layout code cuts the string at them and measures the pieces.
 */
#include "ui/TextField.hpp"

#include <algorithm>
#include <cmath>

#include "foundation/Utf8.hpp"
#include "ui/Application.hpp"
#include "ui/Window.hpp"

namespace ui {

Font TextInputView::font() const { return m_font ? m_font : systemFont(17); }

// Replaces the whole text from code: no hook, change event or length limit applies here, unlike an
// edit through replaceSelection. A composition in progress is dropped, because its place in the
// old text is gone.
void TextInputView::setText(const std::string& text) {
    m_text = foundation::utf8::dropMalformed(text);
    m_caret = m_anchor = m_text.size();
    m_marked.clear();
    setNeedsDisplay();
}

void TextInputView::setSelection(size_t start, size_t end) {
    start = std::min(start, m_text.size());
    end = std::min(end, m_text.size());
    // Each end moves outward to a character boundary. In a text holding one two-byte character,
    // setSelection(1, 1) becomes 0 to 2, so a request inside a character selects all of it rather
    // than splitting it.
    while (start > 0 && foundation::utf8::isContinuation(static_cast<unsigned char>(m_text[start])))
        --start;
    while (end < m_text.size() && foundation::utf8::isContinuation(static_cast<unsigned char>(m_text[end])))
        ++end;
    m_anchor = start;
    m_caret = end;
    setNeedsDisplay();
}

// Clamps to the text's length but does not look for a character boundary; the callers pass offsets
// that already lie on one. Leaving the anchor where it was is what extends the selection.
void TextInputView::moveCaret(size_t to, bool extend) {
    m_caret = std::min(to, m_text.size());
    if (!extend)
        m_anchor = m_caret;
    setNeedsDisplay();
}

void TextInputView::replaceSelection(const std::string& raw) {
    std::string text = foundation::utf8::dropMalformed(raw);
    // A one-line field drops line breaks instead of refusing the paste: "a", newline, "b" goes in
    // as "ab".
    if (!isMultiline())
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }), text.end());
    size_t start = selectionStart(), len = selectionEnd() - selectionStart();
    if (m_maxLength > 0) {
        // The limit counts characters, and the selected ones free their room. With a limit of 5,
        // the text "hello" and "ell" selected, keep is 2 and room is 3, so "abcd" is cut to "abc".
        size_t keep = foundation::utf8::length(m_text) - foundation::utf8::length(m_text.substr(start, len));
        size_t room = m_maxLength > keep ? m_maxLength - keep : 0;
        if (foundation::utf8::length(text) > room)
            text = text.substr(0, foundation::utf8::offsetOf(text, room));
    }
    // Asked after filtering and cutting, so the hook sees exactly the bytes that would go in. A
    // refusal leaves the text as it was and notifies nobody.
    if (shouldChangeText && !shouldChangeText(*this, start, len, text))
        return;
    m_text.replace(start, len, text);
    m_caret = m_anchor = start + text.size();
    setNeedsDisplay();
    // Listeners run last, when the text and the caret agree again, so a handler can read both.
    sendActionsForControlEvents(ControlEventEditingChanged);
    if (didChange)
        didChange(*this);
}

void TextInputView::insertText(const std::string& text) {
    // The committed text takes the place of the composition; left in m_marked, the composition
    // would be drawn next to it.
    m_marked.clear();
    replaceSelection(text);
}

// Holds the composition outside m_text, so the length limit and the change hooks do not see it
// until insertText commits. The cursor argument is not used: the caret is drawn after the marked
// text.
void TextInputView::setMarkedText(const std::string& text, int) {
    m_marked = foundation::utf8::dropMalformed(text);
    setNeedsDisplay();
}

void TextInputView::keyDown(const Event& e) {
    bool shift = e.modifiers & ModifierShift;
    bool ctrl = e.modifiers & ModifierControl;
    switch (e.key) {
    case Key::Backspace:
        // With nothing selected, the anchor steps back one whole character, so that
        // replaceSelection deletes it as if the user had selected it.
        if (selectionStart() == selectionEnd())
            m_anchor = foundation::utf8::previous(m_text, m_caret);
        replaceSelection("");
        break;
    case Key::Delete:
        if (selectionStart() == selectionEnd())
            m_anchor = foundation::utf8::next(m_text, m_caret);
        replaceSelection("");
        break;
    case Key::Left:
        // Without Shift, an arrow key first collapses a selection to the end it points at; only
        // the next press moves by a character.
        if (!shift && selectionStart() != selectionEnd())
            moveCaret(selectionStart(), false);
        else
            moveCaret(foundation::utf8::previous(m_text, m_caret), shift);
        break;
    case Key::Right:
        if (!shift && selectionStart() != selectionEnd())
            moveCaret(selectionEnd(), false);
        else
            moveCaret(foundation::utf8::next(m_text, m_caret), shift);
        break;
    case Key::Home:
    case Key::Up:
        moveCaret(0, shift);
        break;
    case Key::End:
    case Key::Down:
        moveCaret(m_text.size(), shift);
        break;
    case Key::A:
        if (ctrl)
            selectAll();
        break;
    case Key::C:
        // An empty selection leaves the clipboard's present contents alone.
        if (ctrl && selectionEnd() > selectionStart())
            Application::shared().setClipboardText(selectedText());
        break;
    case Key::X:
        if (ctrl && selectionEnd() > selectionStart()) {
            Application::shared().setClipboardText(selectedText());
            replaceSelection("");
        }
        break;
    case Key::V:
        if (ctrl)
            replaceSelection(Application::shared().clipboardText());
        break;
    case Key::Return:
        if (isMultiline()) {
            replaceSelection("\n");
        } else {
            // Return in a one-line field changes no text; the control events go out before the
            // shouldReturn hook.
            sendActionsForControlEvents(ControlEventEditingDidEndOnExit | ControlEventPrimaryActionTriggered);
            if (shouldReturn)
                shouldReturn(*this);
        }
        break;
    case Key::Escape:
        resignFirstResponder();
        break;
    default:
        break;
    }
}

void TextInputView::endTracking(const Touch&, const Event&) {
    // Editing starts on release, and only when the finger is still inside. shouldBeginEditing is
    // asked here, before the view takes the first responder role.
    if (!isTouchInside())
        return;
    if (!isFirstResponder()) {
        if (shouldBeginEditing && !shouldBeginEditing(*this))
            return;
        becomeFirstResponder();
    }
}

void TextInputView::beganEditing() {
    m_wasEditing = true;
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    if (didBeginEditing)
        didBeginEditing(*this);
}

void TextInputView::endedEditing() {
    // Cleared before the listeners run, so that didMoveToWindow does not end the same session a
    // second time if a listener takes the view out of its window.
    m_wasEditing = false;
    m_marked.clear();
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    if (didEndEditing)
        didEndEditing(*this);
}

void TextInputView::didMoveToWindow() {
    // The window pointer has already changed when this runs, so null means the view has left. An
    // editing session still open is then closed with its usual notifications.
    if (!window() && m_wasEditing)
        endedEditing();
}

draw::AttributedString TextInputView::attributed(const std::string& text, const Color& color) const {
    draw::TextAttributes a;
    a.font = font();
    a.color = toDraw(color);
    // The one-line field is laid out from the left because draw and caretRect add the alignment
    // offset x0 themselves.
    a.alignment = isMultiline() ? toDraw(m_alignment) : draw::TextAlignment::Left;
    return draw::AttributedString(text, a);
}

// Text field -------------------------------------------------------------------------------------

double TextField::textWidth(const std::string& s) const {
    if (s.empty())
        return 0;
    return draw::TextLayout::oneLine(attributed(s, m_textColor)).logicalRect().size.width;
}

double TextField::scrollX() const {
    // Keep the caret in view when the text is wider than the field.
    double w = bounds().size.width - 4;
    // Four points are held back for the caret. In a field 104 wide, a caret at 130 gives a scroll
    // of 30, which puts it at 100 and leaves its 2-point bar fully visible.
    double caretX = textWidth(m_text.substr(0, m_caret) + m_marked);
    return caretX > w ? caretX - w : 0;
}

Rect TextField::caretRect() const {
    Rect b = bounds();
    std::string shown = m_text.substr(0, m_caret) + m_marked;
    double total = textWidth(m_text + m_marked);
    double x0 = 0;
    // The offset must match the one in draw, or the caret would stand beside the glyphs. Right
    // alignment keeps 2 points for the caret: width 100 and text 60 give x0 = 38 and a caret from
    // 98 to 100. Text wider than the field gives 0, and scrolling takes over.
    if (m_alignment == TextAlignment::Center)
        x0 = std::max(0.0, (b.size.width - total) / 2);
    else if (m_alignment == TextAlignment::Right)
        x0 = std::max(0.0, b.size.width - total - 2);
    double h = font()->lineHeight();
    return Rect::make(b.origin.x + x0 + textWidth(shown) - scrollX(), b.midY() - h / 2, 2, h);
}

void TextField::draw(Canvas& canvas, const Rect&) {
    Rect b = bounds();
    canvas.save();
    // Scrolled text starts left of the field, so it has to be clipped.
    canvas.clipToRect(b);
    std::string shown = m_text.substr(0, m_caret) + m_marked + m_text.substr(m_caret);
    // A composition counts as text here, so the placeholder goes away with the first marked
    // character.
    bool placeholder = shown.empty();
    auto layout = draw::TextLayout::oneLine(attributed(placeholder ? m_placeholder : shown, placeholder ? m_placeholderColor : m_textColor));
    Rect lr = layout.logicalRect();
    double x0 = 0;
    if (m_alignment == TextAlignment::Center)
        x0 = std::max(0.0, (b.size.width - lr.size.width) / 2);
    else if (m_alignment == TextAlignment::Right)
        x0 = std::max(0.0, b.size.width - lr.size.width - 2);
    double sx = placeholder ? 0 : scrollX();
    double y = b.midY() - lr.size.height / 2;
    // Filled before the text so that the glyphs stay on top of the tint.
    if (isFirstResponder() && selectionEnd() > selectionStart()) {
        double a = textWidth(m_text.substr(0, selectionStart())), e = textWidth(m_text.substr(0, selectionEnd()));
        canvas.setFillColor(toDraw(withAlpha(tintColor(), 0.3)));
        canvas.fillRect(Rect::make(b.origin.x + x0 + a - sx, y, e - a, lr.size.height));
    }
    layout.draw(canvas, { b.origin.x + x0 - sx, y });
    // Underlines the composition with a 1-point bar along the bottom of the line, to set it apart
    // from committed text.
    if (!m_marked.empty()) {
        double a = textWidth(m_text.substr(0, m_caret)), e = textWidth(m_text.substr(0, m_caret) + m_marked);
        canvas.setFillColor(toDraw(m_textColor));
        canvas.fillRect(Rect::make(b.origin.x + x0 + a - sx, y + lr.size.height - 1, e - a, 1));
    }
    if (isFirstResponder() && selectionEnd() == selectionStart()) {
        canvas.setFillColor(toDraw(tintColor()));
        canvas.fillRect(caretRect());
    }
    canvas.restore();
}

// Text view --------------------------------------------------------------------------------------

// The caret in the laid-out text (marked text included), from the text's top left.
Rect TextView::caretInLayout() const {
    std::string shown = m_text.substr(0, m_caret) + m_marked + m_text.substr(m_caret);
    // An empty text has no run to carry the alignment: a zero-width space stands in.
    if (shown.empty())
        shown = "\u200B";
    // The 8 points are the 4-point margins left and right; draw must wrap at the same width or the
    // caret would land on another line.
    auto layout = draw::TextLayout::wrapped(attributed(shown, m_textColor), bounds().size.width - 8);
    // Marked text sits at the caret, so its length is added to place the caret after the
    // composition.
    return layout.cursorRect(m_caret + m_marked.size());
}

double TextView::caretTop() const { return caretInLayout().origin.y; }

double TextView::contentOffsetY() const {
    // With height 100, no insets, a line height of 20 and caretTop 120, bottom is 148 and the
    // offset 48. The caret's line is then drawn from 76 to 96, with the 4-point margin below it.
    double bottom = caretTop() + font()->lineHeight() + 8 + m_contentInset.top + m_contentInset.bottom;
    return std::max(0.0, bottom - bounds().size.height);
}

Rect TextView::caretRect() const {
    Rect b = bounds();
    Rect c = caretInLayout();
    double h = c.size.height > 0 ? c.size.height : font()->lineHeight();
    return Rect::make(b.origin.x + 4 + c.origin.x, b.origin.y + textTop() + c.origin.y - contentOffsetY(), 2, h);
}

void TextView::draw(Canvas& canvas, const Rect&) {
    Rect b = bounds();
    canvas.save();
    canvas.clipToRect(b);
    std::string shown = m_text.substr(0, m_caret) + m_marked + m_text.substr(m_caret);
    bool placeholder = shown.empty();
    auto layout = draw::TextLayout::wrapped(attributed(placeholder ? m_placeholder : shown, placeholder ? m_placeholderColor : m_textColor),
                                            b.size.width - 8);
    if (isFirstResponder() && selectionEnd() > selectionStart() && selectionStart() == 0 && selectionEnd() == m_text.size()) {
        canvas.setFillColor(toDraw(withAlpha(tintColor(), 0.3)));
        Rect lr = layout.logicalRect();
        canvas.fillRect(Rect::make(b.origin.x + 4, b.origin.y + textTop() - contentOffsetY(), lr.size.width, lr.size.height));
    }
    // The same origin as in caretRect, so caret and glyphs scroll together.
    layout.draw(canvas, { b.origin.x + 4, b.origin.y + textTop() - contentOffsetY() });
    if (isFirstResponder() && selectionEnd() == selectionStart()) {
        canvas.setFillColor(toDraw(tintColor()));
        canvas.fillRect(caretRect());
    }
    canvas.restore();
}

}  // namespace ui
