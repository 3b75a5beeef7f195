/*
 * Fills a scroll view with one button per row of a fixed effect table and reports taps to the
 * delegate. The row's code travels as the button's tag and comes back unchanged in
 * menuButtonTappedWithTag, so the table alone links a button to its effect. The panel itself
 * stores no selection.
 */
#include "panels/MNTBackgroundEffectsMenuView.hpp"

#include "panels/MNTPanelStyle.hpp"

using namespace mntpanels;

namespace {
constexpr double kButtonWidth = 63;
constexpr double kButtonHeight = 80;
constexpr double kGap = 12;

// The code is what the delegate receives, so it must stay stable; the order of the rows sets only
// the order on screen.
struct Effect {
    int code;
    const char* image;
    const char* caption;
    const char* id;
};
// Code 4 is a background the clip may hold but this panel does not offer.
constexpr Effect kEffects[] = {
    { 1, "ColorIcon", "Solid Color", "background.solid" },
    { 2, "BlurTransitionIcon", "Blur", "background.blur" },
    { 3, "PixellateTransitionIcon", "Pixellate", "background.pixellate" },
    { 5, "DarkenIcon", "Darken", "background.darken" },
    { 6, "MonochromeIcon", "Monochrome", "background.monochrome" },
};
}  // namespace

std::shared_ptr<MNTBackgroundEffectsMenuView> MNTBackgroundEffectsMenuView::init() { return ui::View::make<MNTBackgroundEffectsMenuView>(); }

void MNTBackgroundEffectsMenuView::setup() {
    MNTMenuToolView::setup();
    m_containerScrollView = ui::View::make<ui::ScrollView>();
    m_containerScrollView->setShowsHorizontalScrollIndicator(false);
    m_containerScrollView->setShowsVerticalScrollIndicator(false);
    m_containerScrollView->setAlwaysBounceVertical(false);
    m_containerScrollView->setTestId("background.scroll");
    addSubview(m_containerScrollView);
    auto self = std::static_pointer_cast<MNTBackgroundEffectsMenuView>(shared());
    for (const auto& e : kEffects) {
        auto b = MNTMenuButton::initWithImage(ui::imageNamed(e.image), { kButtonWidth, kButtonWidth }, 7, upperCased(localized(e.caption)), 5,
                                              ui::withAlpha(appColor(3), 0.5));
        b->setTag(e.code);
        b->setDelegate(self);
        b->setTextFont(appFont(12));
        b->setTestId(e.id);
        m_containerScrollView->addSubview(b);
        // Only these three buttons get a field of their own; the others are reachable through the
        // scroll view alone.
        if (e.code == 1)
            m_solidColorButton = b;
        else if (e.code == 2)
            m_blurButton = b;
        else if (e.code == 3)
            m_pixellateButton = b;
    }
    setNeedsLayout();
}

void MNTBackgroundEffectsMenuView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    m_didSetupConstraints = true;
    m_containerScrollView->setFrame(bounds());
    const double y = (bounds().size.height - kButtonHeight) / 2;
    double x = kGap;
    for (auto& v : m_containerScrollView->subviews()) {
        // The scroll view may hold views other than the menu buttons, and those must not take a
        // place in the row.
        if (!dynamic_cast<MNTMenuButton*>(v.get()))
            continue;
        v->setFrame(ui::Rect::make(x, y, kButtonWidth, kButtonHeight));
        x += kButtonWidth + kGap;
    }
    // x already includes the gap after the last button: five buttons start at 12, 87, 162, 237 and
    // 312, and the content is 387 wide. A narrower panel scrolls sideways.
    m_containerScrollView->setContentSize({ x, bounds().size.height });
}

// With no delegate the tap has no effect.
void MNTBackgroundEffectsMenuView::menuButtonTappedWithTag(MNTMenuButton&, int tag) {
    if (auto d = delegate())
        d->backgroundEffectsMenuViewSelectedEffect(*this, tag);
}
