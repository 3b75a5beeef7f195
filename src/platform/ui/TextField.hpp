#pragma once
// Text entry: a one-line text field and a multi-line text view on one editing engine. The first
// responder gets SDL text input (with input-method composition shown as marked text), a caret and
// a selection; keys move the caret (Shift extends the selection), Ctrl+A/C/X/V select all and use
// the clipboard. Offsets are UTF-8 byte offsets on character boundaries.
#include <functional>
#include <string>

#include "ui/Control.hpp"

namespace ui {

class TextInputView : public Control {
public:
    using Control::Control;

    const std::string& text() const { return m_text; }
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& p) { m_placeholder = p; setNeedsDisplay(); }
    Font font() const;
    void setFont(const Font& f) { m_font = f; setNeedsDisplay(); }
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color& c) { m_textColor = c; setNeedsDisplay(); }
    void setPlaceholderColor(const Color& c) { m_placeholderColor = c; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment a) { m_alignment = a; setNeedsDisplay(); }
    // Characters at most (0: no limit).
    void setMaximumLength(size_t n) { m_maxLength = n; }
    bool isEditing() const { return isFirstResponder(); }

    // Caret and selection: the selection runs between the anchor and the caret.
    size_t caret() const { return m_caret; }
    size_t selectionStart() const { return std::min(m_anchor, m_caret); }
    size_t selectionEnd() const { return std::max(m_anchor, m_caret); }
    std::string selectedText() const { return m_text.substr(selectionStart(), selectionEnd() - selectionStart()); }
    void setSelection(size_t start, size_t end);
    void selectAll() { setSelection(0, m_text.size()); }
    const std::string& markedText() const { return m_marked; }

    // Delegate hooks.
    std::function<bool(TextInputView&)> shouldBeginEditing;
    // Byte range being replaced and the replacement; false refuses the change.
    std::function<bool(TextInputView&, size_t start, size_t length, const std::string& replacement)> shouldChangeText;
    std::function<bool(TextInputView&)> shouldReturn;
    std::function<void(TextInputView&)> didBeginEditing;
    std::function<void(TextInputView&)> didEndEditing;
    std::function<void(TextInputView&)> didChange;

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool wantsTextInput() const override { return true; }
    void insertText(const std::string& text) override;
    void setMarkedText(const std::string& text, int cursor) override;
    void keyDown(const Event& event) override;
    void endTracking(const Touch& touch, const Event& event) override;
    void didMoveToWindow() override;
    void didBecomeFirstResponder() override { beganEditing(); }
    void didResignFirstResponder() override { endedEditing(); }

protected:
    virtual bool isMultiline() const = 0;
    void replaceSelection(const std::string& text);
    void moveCaret(size_t to, bool extend);
    draw::AttributedString attributed(const std::string& text, const Color& color) const;
    void beganEditing();
    void endedEditing();

    std::string m_text;
    std::string m_placeholder;
    std::string m_marked;
    Font m_font;
    Color m_textColor { Color::black() };
    Color m_placeholderColor { gray(0.7) };
    TextAlignment m_alignment { TextAlignment::Natural };
    size_t m_caret { 0 };
    size_t m_anchor { 0 };
    size_t m_maxLength { 0 };
    bool m_wasEditing { false };
};

class TextField : public TextInputView {
public:
    using TextInputView::TextInputView;
    // Where the caret is drawn, in bounds coordinates.
    Rect caretRect() const;
    void draw(Canvas& canvas, const Rect& rect) override;

protected:
    bool isMultiline() const override { return false; }

private:
    double textWidth(const std::string& s) const;
    double scrollX() const;
};

class TextView : public TextInputView {
public:
    using TextInputView::TextInputView;
    Rect caretRect() const;
    void draw(Canvas& canvas, const Rect& rect) override;
    // Space above and below the text, as a scroll view's content inset (top and bottom are used).
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets& inset) { m_contentInset = inset; setNeedsDisplay(); }

protected:
    bool isMultiline() const override { return true; }

private:
    double textTop() const { return 4 + m_contentInset.top; }
    EdgeInsets m_contentInset;
    // Long text scrolls so that the caret's line stays in view.
    double contentOffsetY() const;
    double caretTop() const;
    Rect caretInLayout() const;
};

}  // namespace ui
