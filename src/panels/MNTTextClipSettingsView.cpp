/*
 * Builds and lays out the text clip's panel and turns its taps into delegate calls. The duration
 * is the exception: the ruler reports to this panel, which writes the new length straight into the
 * clip. setClip hands the stored project to the ruler, so the project has to be set before the
 * clip. The tool buttons are told apart by tags 1 to 4, which the delegate receives unchanged.
 */
#include "panels/MNTTextClipSettingsView.hpp"

#include <algorithm>

#include "model/MNTTextClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "panels/MNTPanelControls.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "ui/Window.hpp"

using namespace mntpanels;
using foundation::Time;

std::shared_ptr<MNTTextClipSettingsView> MNTTextClipSettingsView::init() { return ui::View::make<MNTTextClipSettingsView>(); }

void MNTTextClipSettingsView::setup() {
    MNTMenuToolView::setup();
    m_closeButton = makeDoneButton(appColor(1), weakAction(this, &MNTTextClipSettingsView::closeButtonTapped));
    m_closeButton->setTestId("text.done");
    addSubview(m_closeButton);

    m_propertiesView = ui::View::make();
    addSubview(m_propertiesView);
    m_durationLabel = label(localized("DURATION"), 14, appColor(0), ui::TextAlignment::Left);
    m_propertiesView->addSubview(m_durationLabel);
    const ui::Size screen = ui::Screen::main().size;
    // The shorter screen side gives the ruler the same width in portrait and landscape; on a 390
    // by 844 screen that is 370.
    m_durationPicker = MNTDurationPicker::initWithSize({ std::min(screen.width, screen.height) - 20, 50 });
    m_durationPicker->setDelegate(std::static_pointer_cast<MNTTextClipSettingsView>(shared()));
    m_propertiesView->addSubview(m_durationPicker);

    m_toolsMenuBackgroundView = ui::View::make();
    m_toolsMenuBackgroundView->setBackgroundColor(ui::withAlpha(appColor(3), 0.25));
    addSubview(m_toolsMenuBackgroundView);
    m_toolsMenuView = ui::View::make<ui::ScrollView>();
    m_toolsMenuView->setContentSize({ 240, 40 });
    addSubview(m_toolsMenuView);
    // One row per tool button. The slot points at the member to fill, so a single loop can build
    // all four and still leave each reachable by name.
    struct Tool {
        std::shared_ptr<MNTButton>* slot;
        const char* title;
        int index;
        int colour;
        const char* id;
    };
    // The index becomes the button's tag, which toolButton searches for and the delegate receives;
    // changing a number here changes what the delegate is told.
    const Tool tools[] = { { &m_propertiesToolButton, "SETTINGS", 1, 2, "text.settings" },
                           { &m_fontToolButton, "FONT", 2, 1, "text.font" },
                           { &m_colorToolButton, "COLOR", 3, 1, "text.color" },
                           { &m_animationToolButton, "ANIMATION", 4, 1, "text.animation" } };
    std::weak_ptr<ui::View> weak = weak_from_this();
    for (const auto& t : tools) {
        auto b = makeToolButton(t.title, t.index, appColor(t.colour), newAppFont(14), MNTButton::ContentAlignment::Left);
        b->setTestId(t.id);
        b->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control& c) {
            // Once the panel is gone the lock gives null, the cast keeps it null and the tap is
            // ignored. Capturing the panel strongly would let its own buttons keep it alive.
            if (auto self = std::static_pointer_cast<MNTTextClipSettingsView>(weak.lock()))
                self->menuButtonTapped(static_cast<MNTButton&>(c));
        });
        m_toolsMenuView->addSubview(b);
        *t.slot = b;
    }
    m_removeButton = makeRemoveButton(weakAction(this, &MNTTextClipSettingsView::removeButtonTapped));
    m_removeButton->setTestId("text.remove");
    addSubview(m_removeButton);
    // DONE overlaps the top of the ruler's area: it stays in front.
    bringSubviewToFront(m_closeButton.get());
    setNeedsLayout();
}

// Reads the tags given in setup, so it can be used only after setup has run. An index outside 1 to
// 4 gives null.
MNTButton* MNTTextClipSettingsView::toolButton(int index) const {
    for (auto* b : { m_propertiesToolButton.get(), m_fontToolButton.get(), m_colorToolButton.get(), m_animationToolButton.get() })
        if (b->tag() == index)
            return b;
    return nullptr;
}

void MNTTextClipSettingsView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width, h = bounds().size.height;
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    m_propertiesView->setFrame(ui::Rect::make(0, 20, w, 90));
    const ui::Size ruler = m_durationPicker->size();
    const double rulerX = (w - ruler.width) / 2;
    m_durationPicker->setFrame(ui::Rect::make(rulerX, 30, ruler.width, ruler.height));
    // These coordinates are those of the properties view, which itself starts at 20. The label's
    // middle falls at -26 + 45 = 19, above the ruler's top at 30.
    m_durationLabel->setFrame(ui::Rect::make(rulerX, -26, 60, 90));
    // The properties view's top, the ruler's offset in it, the ruler's height and a gap of 30.
    // With a ruler 50 high the tool band starts at 130.
    const double bandTop = 20 + 30 + ruler.height + 30;
    m_toolsMenuBackgroundView->setFrame(ui::Rect::make(0, bandTop, w, std::max(0.0, h - bandTop)));
    // Stops 80 short of the right edge, which leaves that space to REMOVE; the background behind
    // it spans the full width.
    m_toolsMenuView->setFrame(ui::Rect::make(0, bandTop, std::max(0.0, w - 80), std::max(0.0, h - bandTop)));
    double x = 10;
    for (auto* b : { m_propertiesToolButton.get(), m_fontToolButton.get(), m_colorToolButton.get(), m_animationToolButton.get() }) {
        // Each button is as wide as its text plus 14, so translations of other lengths never
        // overlap: a first text 60 wide puts the second button at 84.
        double bw = b->textWidth() + 14;
        b->setFrame(ui::Rect::make(x, 0, bw, 40));
        x += bw;
    }
    m_removeButton->setFrame(ui::Rect::make(w - 80, bandTop, 80, 40));
}

// A null clip is stored, but the ruler keeps what it last showed.
void MNTTextClipSettingsView::setClip(const std::shared_ptr<MNTTextClip>& clip) {
    m_clip = clip;
    if (!clip)
        return;
    MNTShowClipDuration(*m_durationPicker, *clip, m_videoProject.get());
    // Neither animation may run past half the clip.
    const Time half = foundation::multiplyByFloat64(clip->duration(), 0.5);
    // For a clip of 3 s the half is 1.5 s: an animation of 2 s is cut to 1.5 s and one of 1 s is
    // left as it is. This writes to the clip itself, so merely showing a clip can change it.
    if (foundation::compare(clip->animateInDuration(), half) >= 0)
        clip->setAnimateInDuration(half);
    if (foundation::compare(clip->animateOutDuration(), half) >= 0)
        clip->setAnimateOutDuration(half);
}

// The clip passed on may be null when none was set. Closing the panel is left to the delegate.
void MNTTextClipSettingsView::closeButtonTapped() {
    if (auto d = delegate())
        d->textClipSettingsViewAppliedWithClip(*this, m_clip);
}

// Nothing is removed here; the delegate is asked to take the clip out of the project.
void MNTTextClipSettingsView::removeButtonTapped() {
    if (auto d = delegate())
        d->textClipSettingsViewRemovedClip(*this, m_clip);
}

void MNTTextClipSettingsView::menuButtonTapped(MNTButton& button) {
    if (auto d = delegate())
        d->textClipSettingsViewTappedButtonAtIndex(*this, button.tag());
}

// Edits the clip at once and makes no delegate call, so DONE has no pending length to apply.
// Without a clip the value is dropped.
void MNTTextClipSettingsView::durationPickerChangedValue(MNTDurationPicker&, double seconds) {
    if (m_clip)
        m_clip->setDuration(MNTClipDurationOfSeconds(seconds));
}
