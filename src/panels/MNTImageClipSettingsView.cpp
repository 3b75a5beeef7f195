/*
 * Edits an image clip's duration and forwards the other actions to a delegate. setClip() stores
 * the clip and shows its duration on the ruler; when the ruler moves, durationPickerChangedValue()
 * writes straight back into that clip. DONE, REMOVE and ANIMATION only report, so the delegate
 * does the closing, the deleting and the opening of the animation panel. The project should be set
 * before the clip, because setClip() compares the two.
 */
#include "panels/MNTImageClipSettingsView.hpp"

#include <algorithm>

#include "model/MNTImageClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "panels/MNTPanelControls.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "ui/Window.hpp"

using namespace mntpanels;
using foundation::Time;

std::shared_ptr<MNTImageClipSettingsView> MNTImageClipSettingsView::init() { return ui::View::make<MNTImageClipSettingsView>(); }

void MNTImageClipSettingsView::setup() {
    MNTMenuToolView::setup();
    // weakAction binds a member function that takes no sender, which suits DONE and REMOVE;
    // ANIMATION below needs the tapped button and so gets its own handler.
    m_closeButton = makeDoneButton(appColor(1), weakAction(this, &MNTImageClipSettingsView::closeButtonTapped));
    m_closeButton->setTestId("image.done");
    addSubview(m_closeButton);

    m_propertiesView = ui::View::make();
    addSubview(m_propertiesView);
    m_durationLabel = label(localized("DURATION"), 14, appColor(0), ui::TextAlignment::Left);
    m_propertiesView->addSubview(m_durationLabel);
    const ui::Size screen = ui::Screen::main().size;
    // The shorter screen side keeps the ruler's width the same in both orientations: a 390 x 844
    // screen gives 370 either way.
    m_durationPicker = MNTDurationPicker::initWithSize({ std::min(screen.width, screen.height) - 20, 50 });
    m_durationPicker->setDelegate(std::static_pointer_cast<MNTImageClipSettingsView>(shared()));
    m_propertiesView->addSubview(m_durationPicker);

    m_toolsMenuBackgroundView = ui::View::make();
    m_toolsMenuBackgroundView->setBackgroundColor(ui::withAlpha(appColor(3), 0.25));
    addSubview(m_toolsMenuBackgroundView);
    m_toolsMenuView = ui::View::make<ui::ScrollView>();
    addSubview(m_toolsMenuView);
    // SETTINGS only marks the panel's own tool: it has no action.
    m_propertiesToolButton = makeToolButton("SETTINGS", 1, appColor(2), appFont(14), MNTButton::ContentAlignment::Center);
    m_propertiesToolButton->setTestId("image.settings");
    m_toolsMenuView->addSubview(m_propertiesToolButton);
    m_animationToolButton = makeToolButton("ANIMATION", 2, appColor(1), appFont(14), MNTButton::ContentAlignment::Center);
    m_animationToolButton->setTestId("image.animation");
    // Held weakly because the button belongs to the panel and stores this handler.
    std::weak_ptr<ui::View> weak = weak_from_this();
    m_animationToolButton->addTarget(ui::ControlEventTouchUpInside, [weak](ui::Control& c) {
        if (auto self = std::static_pointer_cast<MNTImageClipSettingsView>(weak.lock()))
            self->menuButtonTapped(static_cast<MNTButton&>(c));
    });
    m_toolsMenuView->addSubview(m_animationToolButton);
    m_removeButton = makeRemoveButton(weakAction(this, &MNTImageClipSettingsView::removeButtonTapped));
    m_removeButton->setTestId("image.remove");
    addSubview(m_removeButton);
    // DONE overlaps the top of the ruler's area: it stays in front.
    bringSubviewToFront(m_closeButton.get());
    setNeedsLayout();
}

// Looks a tool up by tag, 1 for SETTINGS and 2 for ANIMATION; any other index gives null.
MNTButton* MNTImageClipSettingsView::toolButton(int index) const {
    for (auto* b : { m_propertiesToolButton.get(), m_animationToolButton.get() })
        if (b->tag() == index)
            return b;
    return nullptr;
}

void MNTImageClipSettingsView::layoutSubviews() {
    MNTMenuToolView::layoutSubviews();
    const double w = bounds().size.width, h = bounds().size.height;
    m_closeButton->setFrame(ui::Rect::make(w - 75, 0, 75, 40));
    m_propertiesView->setFrame(ui::Rect::make(0, 20, w, 90));
    const ui::Size ruler = m_durationPicker->size();
    // The ruler keeps the size it was created with and is only centred: a 370-point ruler in a
    // panel 390 wide starts at x = 10.
    const double rulerX = (w - ruler.width) / 2;
    m_durationPicker->setFrame(ui::Rect::make(rulerX, 30, ruler.width, ruler.height));
    m_durationLabel->setFrame(ui::Rect::make(rulerX, -26, 60, 90));
    // The properties view's top, the ruler's offset in it, the ruler and a gap below. A ruler 50
    // high puts the band at 20 + 30 + 50 + 30 = 130. This is in panel coordinates, while the
    // ruler's own frame is relative to the properties view.
    const double bandTop = 20 + 30 + ruler.height + 30;
    // The backdrop runs down to the panel's bottom, as on the text panel.
    m_toolsMenuBackgroundView->setFrame(ui::Rect::make(0, bandTop, w, std::max(0.0, h - bandTop)));
    // Stops 80 points short of the right edge, where REMOVE sits on the same band.
    m_toolsMenuView->setFrame(ui::Rect::make(0, bandTop, std::max(0.0, w - 80), 40));
    m_propertiesToolButton->setFrame(ui::Rect::make(0, 0, 75, 40));
    m_animationToolButton->setFrame(ui::Rect::make(75, 0, 75, 40));
    m_removeButton->setFrame(ui::Rect::make(w - 80, bandTop, 80, 40));
}

void MNTImageClipSettingsView::setClip(const std::shared_ptr<MNTImageClip>& clip) {
    m_clip = clip;
    // A null clip is stored, which turns ruler changes into no-ops; the ruler goes on showing its
    // last value.
    if (!clip)
        return;
    // Only a clip longer than the project changes (through the model's own half rule).
    MNTShowClipDuration(*m_durationPicker, *clip, m_videoProject.get());
}

// Reports even when no clip is set, so the delegate may get a null clip; the same holds for
// REMOVE.
void MNTImageClipSettingsView::closeButtonTapped() {
    if (auto d = delegate())
        d->imageClipSettingsViewAppliedWithClip(*this, m_clip);
}

void MNTImageClipSettingsView::removeButtonTapped() {
    if (auto d = delegate())
        d->imageClipSettingsViewRemovedClip(*this, m_clip);
}

void MNTImageClipSettingsView::menuButtonTapped(MNTButton& button) {
    // The tag serves as the tool index; ANIMATION therefore arrives at the delegate as 2.
    if (auto d = delegate())
        d->imageClipSettingsViewTappedButtonAtIndex(*this, button.tag());
}

void MNTImageClipSettingsView::durationPickerChangedValue(MNTDurationPicker&, double seconds) {
    // Takes effect in the model at once, before DONE, and the delegate is not told.
    if (m_clip)
        m_clip->setDuration(MNTClipDurationOfSeconds(seconds));
}
