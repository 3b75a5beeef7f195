/*
 * Loads a strip of font samples and lets the user set the font, alignment and shadow of one text
 * clip. reloadFonts empties the strip and asks for the fonts; the answer reaches fontsArrived,
 * which fills the strip or shows an error in its place. setClip copies the clip's style onto the
 * controls and may come before or after the fonts, since both paths set the highlights. Taps go
 * the other way: they change the controls, write to the shared clip and then tell the delegate.
 */
#include "panels/MNTFontSelectionView.hpp"

#include <cmath>

#include "model/MNTContentManager.hpp"
#include "model/MNTFont.hpp"
#include "model/MNTTextClip.hpp"
#include "model/UIImageExtras.hpp"
#include "panels/MNTPanelControls.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "panels/MNTScrollAnimation.hpp"
#include "ui/ImageView.hpp"
#include "ui/ScrollView.hpp"
#include "ui/Window.hpp"

using namespace mntpanels;

namespace {

// While this holds a function, reloadFonts calls it in place of the content manager.
MNTFontSelectionView::FontSource& fontSource() {
    static MNTFontSelectionView::FontSource source;
    return source;
}

constexpr double kTitleHeight = 40;
constexpr double kStripTop = kTitleHeight + 5;
// Follows from the title and strip heights, so a change of kStripHeight moves the style row with
// it.
constexpr double kStyleRowTop = kStripTop + MNTFontSelectionView::kStripHeight + 15;

}  // namespace

void MNTFontSelectionView::setFontSourceForTesting(FontSource source) { fontSource() = std::move(source); }

// One pair of colours for both the font samples and the shadow button.
ui::Color MNTFontSelectionView::highlightColor(bool on) { return on ? ui::withAlpha(appColor(2), 0.5) : ui::withAlpha(appColor(1), 0.05); }

void MNTFontSelectionView::setup() {
    MNTMenuToolView::setup();
    // The panel owns the buttons and they own their handlers; a strong pointer in a handler would
    // close a cycle and keep the panel alive.
    std::weak_ptr<ui::View> weak = weak_from_this();
    m_titleLabel = label(localized("PICK A FONT"), 14, appColor(0), ui::TextAlignment::Center);
    addSubview(m_titleLabel);
    m_closeButton = makeDoneButton(appColor(1), weakAction(this, &MNTFontSelectionView::closeButtonTapped));
    m_closeButton->setTestId("font.done");
    addSubview(m_closeButton);
    m_errorLabel = label(localized("Fonts can't be loaded, check your internet connection"), 15, appColor(0), ui::TextAlignment::Center);
    m_errorLabel->setAdjustsFontSizeToFitWidth(true);
    m_errorLabel->setHidden(true);
    m_errorLabel->setTestId("font.error");
    addSubview(m_errorLabel);
    // Made at its height, so that samples built before the first layout are as high.
    m_fontsScrollView = ui::View::make<ui::ScrollView>(ui::Rect::make(0, kStripTop, ui::Screen::main().size.width, kStripHeight));
    m_fontsScrollView->setShowsHorizontalScrollIndicator(false);
    m_fontsScrollView->setShowsVerticalScrollIndicator(false);
    m_fontsScrollView->setClipsToBounds(false);
    m_fontsScrollView->setTestId("font.strip");
    addSubview(m_fontsScrollView);

    m_textAlignmentLabel = label(localized("ALIGNMENT"), 14, appColor(0), ui::TextAlignment::Left);
    addSubview(m_textAlignmentLabel);
    struct Alignment {
        // The address of the member that receives the button, so that one loop can fill four
        // fields.
        std::shared_ptr<MNTButton>* slot;
        const char* image;
        // Doubles as the clip's alignment value: setClip compares it with textAlignment and a tap
        // writes it there.
        int tag;
    };
    const Alignment alignments[] = { { &m_leftTextAlignmentButton, "TextAlignmentLeftIcon", 1 },
                                     { &m_centerTextAlignmentButton, "TextAlignmentCenterIcon", 2 },
                                     { &m_rightTextAlignmentButton, "TextAlignmentRightIcon", 3 },
                                     { &m_slabTextAlignmentButton, "TextAlignmentSlabIcon", 4 } };
    for (const auto& a : alignments) {
        auto b = ui::View::make<MNTButton>();
        // With no image the button has no icon, yet it is still tagged, added and tappable.
        if (auto image = ui::imageNamed(a.image)) {
            b->setImage(image);
            b->setImage(UIImageExtras::nrv_maskWithColor(*image, appColor(2)), ui::ControlStateSelected);
        }
        b->setTag(a.tag);
        b->setTestId("font.align." + std::to_string(a.tag));
        b->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::static_pointer_cast<MNTFontSelectionView>(weak.lock()))
                self->textAlignmentButtonTapped(c);
        });
        addSubview(b);
        *a.slot = b;
    }
    m_shadowToggleButton = ui::View::make<MNTButton>();
    m_shadowToggleButton->setTitle(localized("SHADOW"));
    m_shadowToggleButton->titleLabel()->setFont(appFont(14));
    m_shadowToggleButton->setTitleColor(appColor(1));
    if (auto shadow = ui::imageNamed("TextShadowIcon"))
        m_shadowToggleButton->setImage(shadow);
    m_shadowToggleButton->setImageEdgeInsets({ 0, 0, 0, 10 });
    m_shadowToggleButton->setCornerRadius(3);
    m_shadowToggleButton->setClipsToBounds(false);
    m_shadowToggleButton->setBackgroundColor(highlightColor(false));
    m_shadowToggleButton->setTestId("font.shadow");
    m_shadowToggleButton->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<MNTFontSelectionView>(weak.lock()))
            self->shadowToggleButtonTapped();
    });
    addSubview(m_shadowToggleButton);
    // Must come after all the style controls are made, as it uses each of them unchecked. They
    // stay hidden until fonts arrive.
    showStyleControls(false);
    setNeedsLayout();
}

void MNTFontSelectionView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width;
    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, kTitleHeight));
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, kTitleHeight));
    // Same frame as the strip, so the message appears where the samples would be.
    m_errorLabel->setFrame(ui::Rect::make(0, kStripTop, w, kStripHeight));
    m_fontsScrollView->setFrame(ui::Rect::make(0, kStripTop, w, kStripHeight));
    m_textAlignmentLabel->setFrame(ui::Rect::make(10, kStyleRowTop, 70, 30));
    // The four buttons follow the 70-wide label without gaps, at x 80, 115, 150 and 185.
    double x = 10 + 70;
    for (auto* b : { m_leftTextAlignmentButton.get(), m_centerTextAlignmentButton.get(), m_rightTextAlignmentButton.get(),
                     m_slabTextAlignmentButton.get() }) {
        b->setFrame(ui::Rect::make(x, kStyleRowTop, 35, 30));
        x += 35;
    }
    // Placed from the right edge: a panel 375 wide puts it at 270.
    m_shadowToggleButton->setFrame(ui::Rect::make(w - 10 - 95, kStyleRowTop, 95, 30));
}

// Null for a tag outside 1 to 4. The loops over 1 to 4 in this class use the result unchecked, so
// they and the table in setup must keep the same tags.
MNTButton* MNTFontSelectionView::alignmentButton(int tag) const {
    for (auto* b : { m_leftTextAlignmentButton.get(), m_centerTextAlignmentButton.get(), m_rightTextAlignmentButton.get(),
                     m_slabTextAlignmentButton.get() })
        if (b->tag() == tag)
            return b;
    return nullptr;
}

// Read from the strip each time instead of from a stored list, so it is right after a reload too.
// The cast skips other subviews; the pointers do not keep the buttons alive.
std::vector<MNTFontButton*> MNTFontSelectionView::fontButtons() const {
    std::vector<MNTFontButton*> buttons;
    for (const auto& sub : m_fontsScrollView->subviews())
        if (auto* b = dynamic_cast<MNTFontButton*>(sub.get()))
            buttons.push_back(b);
    return buttons;
}

void MNTFontSelectionView::showStyleControls(bool show) {
    m_textAlignmentLabel->setHidden(!show);
    for (int tag = 1; tag <= 4; ++tag)
        alignmentButton(tag)->setHidden(!show);
    m_shadowToggleButton->setHidden(!show);
}

// Fonts are matched by PostScript name, not by the display name. Without a clip, every sample gets
// the plain colour.
void MNTFontSelectionView::highlightFontButtons() {
    const std::string chosen = m_clip ? m_clip->fontName() : std::string();
    for (auto* b : fontButtons())
        b->setBackgroundColor(highlightColor(m_clip && b->font() && b->font()->postScriptName() == chosen));
}

// Does not call the delegate, so showing a clip does not count as an edit. With null the controls
// keep their last look, and later taps change nothing but that look.
void MNTFontSelectionView::setClip(const std::shared_ptr<MNTTextClip>& clip) {
    m_clip = clip;
    if (!clip)
        return;
    // An alignment outside 1 to 4 leaves all four buttons unselected.
    for (int tag = 1; tag <= 4; ++tag)
        alignmentButton(tag)->setSelected(tag == clip->textAlignment());
    m_shadowToggleButton->setSelected(clip->hasShadow());
    m_shadowToggleButton->setBackgroundColor(highlightColor(clip->hasShadow()));
    highlightFontButtons();
}

void MNTFontSelectionView::reloadFonts() {
    // Everything but image views goes (the platform keeps its scroll indicators there).
    std::vector<std::shared_ptr<ui::View>> old;
    // Collected first and removed afterwards, because removing a view while walking the strip's
    // own list would change that list under the loop.
    for (const auto& sub : m_fontsScrollView->subviews())
        if (!dynamic_cast<ui::ImageView*>(sub.get()))
            old.push_back(sub);
    for (auto& v : old)
        v->removeFromSuperview();
    std::weak_ptr<ui::View> weak = weak_from_this();
    // The panel may be gone before the fonts come; the answer is then dropped.
    auto done = [weak](FontList fonts) {
        if (auto self = std::static_pointer_cast<MNTFontSelectionView>(weak.lock()))
            self->fontsArrived(std::move(fonts));
    };
    if (fontSource())
        fontSource()(done);
    else
        MNTContentManager::getFontsWithCompletionBlock(done);
}

void MNTFontSelectionView::fontsArrived(FontList fonts) {
    if (fonts.empty()) {
        // The earlier list stays; the strip was emptied by the reload.
        m_errorLabel->setHidden(false);
        showStyleControls(false);
        return;
    }
    m_fonts = std::move(fonts);
    std::weak_ptr<ui::View> weak = weak_from_this();
    const double height = m_fontsScrollView->bounds().size.height;
    double x = 10;
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        // The width is passed as 0 because the button takes it from its sample, so the next x is
        // known only once this button is made.
        auto button = MNTFontButton::initWithFrame(ui::Rect::make(x, 0, 0, height), m_fonts[i]);
        // Index into m_fonts, looked up again by fontButtonTapped.
        button->setTag(static_cast<int>(i));
        button->setTestId("font.button." + std::to_string(i));
        button->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::static_pointer_cast<MNTFontSelectionView>(weak.lock()))
                self->fontButtonTapped(static_cast<MNTFontButton&>(c));
        });
        m_fontsScrollView->addSubview(button);
        // Needed for a clip that was set before the fonts came, when setClip had no samples to
        // highlight.
        const bool chosen = m_clip && m_fonts[i] && m_clip->fontName() == m_fonts[i]->postScriptName();
        button->setBackgroundColor(highlightColor(chosen));
        // Floored so that each sample starts on a whole number: x 10 and a width of 75.6 give
        // 100.6, and the next one starts at 100.
        x = std::floor(x + button->frame().size.width + 15);
    }
    // Here x already lies past the gap after the last sample, so the content ends with that space.
    m_fontsScrollView->setContentSize({ x, height });
    m_errorLabel->setHidden(true);
    showStyleControls(true);
}

// Scrolls a sample that lies near either side of the panel towards the middle; one well inside
// stays where it is.
void MNTFontSelectionView::slideScrollViewForTappedStyle(MNTFontButton& button) {
    // In the panel's coordinates, where scrolling is already taken off; adding the offset back
    // below gives the place within the content.
    const ui::Rect f = button.convertRectTo(button.bounds(), this);
    const double x = f.origin.x, w = f.size.width;
    const double panelWidth = bounds().size.width;
    const ui::Point offset = m_fontsScrollView->contentOffset();
    const double centred = offset.x + (x + w / 2) - panelWidth / 2;
    double target;
    // With a panel of 375 and a sample of 75 the limits are 247.5 and 52.5. At x 300 and offset
    // 100 the target is 100 + 337.5 - 187.5 = 250. At x 10 and offset 20 it would be -120, which
    // becomes 0.
    if (x > panelWidth - 1.7 * w)
        target = centred;
    else if (x < 0.7 * w)
        target = std::max(0.0, centred);
    else
        return;
    MNTScrollAnimation::animateOffset(m_fontsScrollView, { target, offset.y }, 0.2);
}

void MNTFontSelectionView::fontButtonTapped(MNTFontButton& button) {
    // Comes before the checks, so the strip slides even when there is no clip to change.
    slideScrollViewForTappedStyle(button);
    const int tag = button.tag();
    if (tag < 0 || static_cast<size_t>(tag) >= m_fonts.size() || !m_fonts[static_cast<size_t>(tag)])
        return;
    const auto& font = m_fonts[static_cast<size_t>(tag)];
    for (auto* b : fontButtons())
        b->setBackgroundColor(highlightColor(false));
    button.setBackgroundColor(highlightColor(true));
    // Without a clip the highlight still moves, but nothing is stored or reported.
    if (!m_clip)
        return;
    m_clip->setFontName(font->postScriptName());
    if (auto d = delegate())
        d->fontSelectionViewViewUpdatedClip(*this, m_clip);
}

void MNTFontSelectionView::textAlignmentButtonTapped(ui::Control& button) {
    // All four go off before the tapped one goes on, so one at most is selected. Tapping the
    // selected button keeps it on and reports it again.
    for (int tag = 1; tag <= 4; ++tag)
        alignmentButton(tag)->setSelected(false);
    button.setSelected(true);
    if (!m_clip)
        return;
    // Written before the delegate is called, so the delegate finds the new value in the clip.
    m_clip->setTextAlignment(button.tag());
    if (auto d = delegate())
        d->fontSelectionViewViewUpdatedClip(*this, m_clip);
}

void MNTFontSelectionView::shadowToggleButtonTapped() {
    // The button's selected state decides the new value, not the clip; setClip keeps the two in
    // step.
    const bool on = !m_shadowToggleButton->isSelected();
    m_shadowToggleButton->setSelected(on);
    m_shadowToggleButton->setBackgroundColor(highlightColor(on));
    if (!m_clip)
        return;
    m_clip->setHasShadow(on);
    if (auto d = delegate())
        d->fontSelectionViewViewToggledShadowForClip(*this, m_clip->hasShadow(), m_clip);
}

// Taps have already written their changes to the clip, so nothing is stored here. The clip passed
// on is null if none was set.
void MNTFontSelectionView::closeButtonTapped() {
    if (auto d = delegate())
        d->fontSelectionViewViewAppliedWithClip(*this, m_clip);
}
