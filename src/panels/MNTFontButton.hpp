#pragma once
// One sample of the font strip: the font's name drawn in that font, in a button as wide as the
// glyphs plus 15. MNTFontLabel draws the name so that the glyphs fill the label exactly.
#include <functional>
#include <memory>

#include "draw/Text.hpp"
#include "editor/MNTBaseView.hpp"
#include "ui/Control.hpp"

class MNTFont;

class MNTFontLabel : public MNTBaseView {
public:
    using MNTBaseView::MNTBaseView;
    // textBoundingRect: the glyph bounds of the string in one line, from its baseline origin, y up.
    static std::shared_ptr<MNTFontLabel> initWithFrame(const ui::Rect& frame, const draw::AttributedString& attributedString,
                                                       const foundation::Rect& textBoundingRect);

    const draw::AttributedString& attributedString() const { return m_attributedString; }
    const foundation::Rect& textBoundingRect() const { return m_textBoundingRect; }
    const draw::FontPtr& font() const { return m_font; }
    // The point the line is drawn at: its top, ascender above the baseline.
    ui::Point drawingPoint() const;
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;

private:
    draw::AttributedString m_attributedString;
    foundation::Rect m_textBoundingRect;
    draw::FontPtr m_font;
};

class MNTFontButton : public ui::Button {
public:
    using ui::Button::Button;
    // Glyph bounds of a sample (y up, from the baseline origin).
    using SampleMeasure = std::function<foundation::Rect(const draw::AttributedString&)>;

    // The frame gives x, y and height; the width becomes the sample's glyph width + 15.
    static std::shared_ptr<MNTFontButton> initWithFrame(const ui::Rect& frame, const std::shared_ptr<MNTFont>& font);
    // The sample: the font's name in the font by its PostScript name at its listing size, app colour 1.
    static draw::AttributedString sampleStringForFont(const MNTFont& font);
    // Replaces how samples are measured (none: their glyph paths).
    static void setSampleMeasureForTesting(SampleMeasure measure);

    const std::shared_ptr<MNTFont>& font() const { return m_font; }
    MNTFontLabel* fontLabel() const { return m_label.get(); }

private:
    std::shared_ptr<MNTFont> m_font;
    std::shared_ptr<MNTFontLabel> m_label;
};
