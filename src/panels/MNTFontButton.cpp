/*
 * Measures a font's sample text and builds a button around it, with a label that shifts the text
 * until its glyph bounds meet the label's edges. The button makes the string, measures it, sizes
 * itself and passes string and bounds on to the label. The label turns those bounds, which run y
 * up from the baseline, into a y-down drawing point.
 */
#include "panels/MNTFontButton.hpp"

#include "model/MNTFont.hpp"
#include "panels/MNTPanelStyle.hpp"

using namespace mntpanels;

namespace {
// Empty until a measure is set; initWithFrame then falls back on draw::boundingRect.
MNTFontButton::SampleMeasure& sampleMeasure() {
    static MNTFontButton::SampleMeasure measure;
    return measure;
}
}  // namespace

std::shared_ptr<MNTFontLabel> MNTFontLabel::initWithFrame(const ui::Rect& frame, const draw::AttributedString& attributedString,
                                                          const foundation::Rect& textBoundingRect) {
    auto label = ui::View::make<MNTFontLabel>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setUserInteractionEnabled(false);
    label->m_attributedString = attributedString;
    label->m_textBoundingRect = textBoundingRect;
    label->m_font = attributedString.attributesAt(0).font;
    // drawingPoint reads the ascender through this pointer, so it must not stay null.
    if (!label->m_font)
        label->m_font = draw::Font::appFont(draw::kDefaultFontSize);
    return label;
}

// Height plus origin y is how far the glyphs rise above the baseline. With origin (2, -3), height
// 14 and ascender 12 the baseline lies at 11, so the point is (-2, -1).
ui::Point MNTFontLabel::drawingPoint() const {
    const foundation::Rect& b = m_textBoundingRect;
    return { -b.origin.x, b.size.height + b.origin.y - m_font->ascender() };
}

void MNTFontLabel::draw(ui::Canvas& canvas, const ui::Rect&) {
    if (m_attributedString.empty())
        return;
    // The line's top is drawn at the point, so its baseline lies one ascender below it; the
    // layout is placed by its own baseline so the glyphs land exactly there.
    const ui::Point point = drawingPoint();
    const double baseline = point.y + m_font->ascender();
    auto layout = draw::TextLayout::oneLine(m_attributedString);
    layout.draw(canvas, { point.x, baseline - layout.firstBaseline() });
}

void MNTFontButton::setSampleMeasureForTesting(SampleMeasure measure) { sampleMeasure() = std::move(measure); }

draw::AttributedString MNTFontButton::sampleStringForFont(const MNTFont& font) {
    draw::TextAttributes attributes;
    attributes.font = draw::Font::named(font.postScriptName(), font.listingSize());
    attributes.color = appColor(1);
    return draw::AttributedString(font.name(), attributes);
}

std::shared_ptr<MNTFontButton> MNTFontButton::initWithFrame(const ui::Rect& frame, const std::shared_ptr<MNTFont>& font) {
    auto button = ui::View::make<MNTFontButton>(frame);
    button->m_font = font;
    button->setCornerRadius(3);
    // Glyphs taller than the frame give the label a negative y; without clipping they still show
    // in full.
    button->setClipsToBounds(false);
    const draw::AttributedString sample = font ? sampleStringForFont(*font) : draw::AttributedString();
    const foundation::Rect bounds = sampleMeasure() ? sampleMeasure()(sample) : draw::boundingRect(sample);
    // The width passed in is ignored: glyphs 60 wide make a button of 75, with 7.5 free on each
    // side.
    const double width = bounds.size.width + 15;
    button->setFrame(ui::Rect::make(frame.origin.x, frame.origin.y, width, frame.size.height));
    const double h = frame.size.height;
    button->m_label = MNTFontLabel::initWithFrame(
        ui::Rect::make((width - bounds.size.width) / 2, (h - bounds.size.height) / 2, bounds.size.width, bounds.size.height), sample, bounds);
    button->addSubview(button->m_label);
    button->m_label->setNeedsDisplay();
    return button;
}
