/*
 * Runs the editor's bottom bar: one view at a time stands on it, and the others wait below its
 * lower edge. A switch slides the active view out, then makes the next one active and slides it
 * in. Top-level switches go through beginTopLevelSwitch() and endTopLevelSwitch(), which let one
 * run and keep the latest request made meanwhile. Sub-panels open through switchToSubPanel(), and
 * showMenuForClip(m_clip) leads back from most of them. The menu is delegate to its panels, and
 * turns their callbacks into model changes, switches or calls to its own delegate.
 */
#include "panels/MNTMainMenuView.hpp"

#include "editor/UIViewExtension.hpp"
#include "model/MNTAssetClip.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/UIImageExtras.hpp"
#include "panels/MNTPanelStyle.hpp"
#include "panels/MNTScrollAnimation.hpp"
#include "ui/Animation.hpp"
#include "ui/ImageView.hpp"
#include "ui/Label.hpp"
#include "ui/ScrollView.hpp"

using namespace mntpanels;

namespace {

// Empty until a saver is set; save() takes an empty one as the sign to use MNTVideoProjectHandler.
MNTMainMenuView::ProjectSaver& saver() {
    static MNTMainMenuView::ProjectSaver s;
    return s;
}

// The tag travels to the button and comes back in menuButtonTappedWithTag(), where it selects the
// action. The text is run through localized() before display.
struct Item {
    int tag;
    const char* image;
    const char* text;
    const char* id;
};
// Array order is the order on screen and differs from tag order: 8 and 9 stand between 1 and 2,
// and 7 is not used. A new tag also needs a case in menuButtonTappedWithTag().
constexpr Item kItems[] = {
    { 1, "MainMenuTextIcon", "ADD TEXT", "menu.item.text" },       { 8, "MainMenuImageIcon", "IMAGE", "menu.item.image" },
    { 9, "MainMenuVoiceIcon", "VOICE", "menu.item.voice" },        { 2, "MainMenuVideoEffectIcon", "VIDEO FX", "menu.item.videofx" },
    { 3, "MainMenuSoundIcon", "SOUND FX", "menu.item.soundfx" },   { 4, "MainMenuMusicIcon", "MUSIC", "menu.item.music" },
    { 5, "MainMenuOverlaysIcon", "OVERLAYS", "menu.item.overlays" }, { 6, "MainMenuFiltersIcon", "FILTERS", "menu.item.filters" },
};

}  // namespace

void MNTMainMenuView::setProjectSaverForTesting(ProjectSaver s) { saver() = std::move(s); }

std::shared_ptr<MNTMainMenuView> MNTMainMenuView::initWithVideoProject(const std::shared_ptr<MNTVideoProject>& project) {
    auto menu = ui::View::make<MNTMainMenuView>();
    // Set before build(), because buildPanels() reads the project's overlay and filter clips and
    // hands the project to some panels.
    menu->m_videoProject = project;
    menu->build();
    return menu;
}

void MNTMainMenuView::setup() {
    setBackgroundColor(ui::Color::clear());
    // Panels stand 100 points above the bar.
    setClipsToBounds(false);
    setTestId("menu");
}

// The order of the calls is also the stacking order: row, no-clips view, then panels in front. The
// row is the first active view, so the first layout leaves it in place and puts the others below
// the bar.
void MNTMainMenuView::build() {
    buildItemRow();
    buildNoClipsView();
    buildPanels();
    m_activeView = m_mainItemsScrollView.get();
}

void MNTMainMenuView::buildItemRow() {
    m_mainItemsScrollView = ui::View::make<ui::ScrollView>();
    m_mainItemsScrollView->setTag(kMainItemsTag);
    m_mainItemsScrollView->setBackgroundColor(ui::rgba(9 / 255.0, 18 / 255.0, 39 / 255.0));
    m_mainItemsScrollView->setOpaque(true);
    m_mainItemsScrollView->setShowsHorizontalScrollIndicator(false);
    m_mainItemsScrollView->setShowsVerticalScrollIndicator(false);
    m_mainItemsScrollView->setTestId("menu.items");
    auto self = std::static_pointer_cast<MNTMainMenuView>(shared());
    // Each button takes 60 points plus a 7-point gap. The eight items sit at 7, 74, 141 and so on,
    // and x ends at 7 + 8 * 67 = 543, which becomes the content width.
    double x = 7;
    for (const auto& item : kItems) {
        auto b = MNTMenuButton::initWithImage(ui::imageNamed(item.image), { 60, 35 }, 0, localized(item.text), 0, ui::Color::clear());
        b->setTag(item.tag);
        b->setDelegate(self);
        b->setTestId(item.id);
        b->setFrame(ui::Rect::make(x, 8, 60, 55));
        m_mainItemsScrollView->addSubview(b);
        x += 60 + 7;
    }
    m_mainItemsScrollView->setContentSize({ x, 55 });
    addSubview(m_mainItemsScrollView);
}

void MNTMainMenuView::buildNoClipsView() {
    m_noClipsView = ui::View::make();
    m_noClipsView->setBackgroundColor(ui::rgba(0, 0, 0, 0.3));
    m_noClipsView->setTestId("menu.noClips");
    m_noClipsArrowImageView = ui::View::make<ui::ImageView>();
    // Without the image the arrow view stays empty and the label still shows.
    if (auto arrow = ui::imageNamed("LeftArrow"))
        m_noClipsArrowImageView->setImage(UIImageExtras::nrv_maskWithColor(*arrow, appColor(0)));
    m_noClipsArrowImageView->setContentMode(ui::ContentMode::Center);
    m_noClipsView->addSubview(m_noClipsArrowImageView);
    m_noClipsLabel = ui::View::make<ui::Label>();
    m_noClipsLabel->setText(localized("ADD A VIDEO CLIP TO START EDITING"));
    m_noClipsLabel->setTextAlignment(ui::TextAlignment::Left);
    m_noClipsLabel->setFont(appFont(16));
    m_noClipsLabel->setTextColor(appColor(0));
    m_noClipsLabel->setAdjustsFontSizeToFitWidth(true);
    m_noClipsView->addSubview(m_noClipsLabel);
    addSubview(m_noClipsView);
}

void MNTMainMenuView::buildPanels() {
    auto self = std::static_pointer_cast<MNTMainMenuView>(shared());
    const ui::Color dim = ui::rgba(0, 0, 0, 0.3);
    // Generic because each panel type has its own delegate interface, all of them implemented by
    // the menu. The tag given here is not just a name: layoutSubviews() sizes panels by the range
    // 10 to 24.
    auto add = [&](const auto& panel, int tag, bool dimmed, const char* id) {
        panel->setDelegate(self);
        panel->setTag(tag);
        panel->setTestId(id);
        if (dimmed)
            panel->setBackgroundColor(dim);
        addSubview(panel);
    };
    m_videoClipOptionsMenuView = MNTVideoClipOptionsMenuView::init();
    add(m_videoClipOptionsMenuView, 10, true, "menu.panel.options");
    // Overlays and filters belong to the project rather than to a selected clip, so these two
    // panels get their clips here, null without a project; the clip panels are filled in
    // showMenuForClip() or as they open.
    m_overlaysView = MNTOverlaysView::initWithOverlayClip(m_videoProject ? m_videoProject->overlayClip() : nullptr);
    add(m_overlaysView, 11, false, "menu.panel.overlays");
    m_filtersView = MNTFiltersView::initWithVideoFilterClip(m_videoProject ? m_videoProject->videoFilterClip() : nullptr, m_videoProject);
    add(m_filtersView, 12, false, "menu.panel.filters");
    m_videoFXClipSettingsView = MNTVideoFXClipSettingsView::init();
    add(m_videoFXClipSettingsView, 13, true, "menu.panel.videofx");
    m_assetClipVolumeSettingsView = MNTAssetClipVolumeSettingsView::init();
    add(m_assetClipVolumeSettingsView, 14, true, "menu.panel.volume");
    m_musicClipSettingsView = MNTMusicClipSettingsView::init();
    add(m_musicClipSettingsView, 15, true, "menu.panel.music");
    m_musicClipTrimSettingsView = MNTMusicClipTrimSettingsView::init();
    add(m_musicClipTrimSettingsView, 16, true, "menu.panel.musictrim");
    m_textClipSettingsView = MNTTextClipSettingsView::init();
    // Given before any clip, since the panels may need the project when a clip is set.
    m_textClipSettingsView->setVideoProject(m_videoProject);
    add(m_textClipSettingsView, 17, true, "menu.panel.text");
    m_clipAnimationSettingsView = MNTClipAnimationSettingsView::init();
    add(m_clipAnimationSettingsView, 18, true, "menu.panel.animation");
    m_colorSelectionView = MNTColorSelectionView::init();
    add(m_colorSelectionView, 19, true, "menu.panel.colour");
    m_customColorPickerView = MNTCustomColorPickerView::init();
    add(m_customColorPickerView, 20, true, "menu.panel.customcolour");
    m_fontSelectionView = MNTFontSelectionView::init();
    add(m_fontSelectionView, 21, true, "menu.panel.font");
    m_imageClipSettingsView = MNTImageClipSettingsView::init();
    m_imageClipSettingsView->setVideoProject(m_videoProject);
    add(m_imageClipSettingsView, 22, true, "menu.panel.image");
    m_soundVolumeSettingsView = MNTSoundVolumeSettingsView::init();
    add(m_soundVolumeSettingsView, 23, true, "menu.panel.fxvolume");
    m_transitionSelectionView = MNTTransitionSelectionView::init();
    add(m_transitionSelectionView, 24, true, "menu.panel.transition");
}

// Geometry -----------------------------------------------------------------------------------------

double MNTMainMenuView::hiddenY() const { return bounds().size.height; }

// Lines the view's bottom up with the bar's bottom. With a bar 70 high, a panel of 170 rests at 70
// - 170 = -100, so it rises 100 points above the bar, while the item row of 70 rests at 0. A
// hidden view sits at 70.
double MNTMainMenuView::shownY(const ui::View& view) const { return bounds().size.height - view.frame().size.height; }

void MNTMainMenuView::layoutSubviews() {
    const ui::Size size = bounds().size;
    // Layout runs often; sizes, resting places and the item sweep change only with the size.
    if (m_didLayout && size == m_laidOutSize)
        return;
    m_didLayout = true;
    m_laidOutSize = size;
    const double w = size.width, h = size.height;
    m_mainItemsScrollView->setFrame(ui::Rect::make(0, 0, w, h));
    m_noClipsView->setFrame(ui::Rect::make(0, 0, w, 70));
    m_noClipsArrowImageView->setFrame(ui::Rect::make(20, 0, 70, 55));
    m_noClipsLabel->setFrame(ui::Rect::make(90, 0, std::max(0.0, w - 90), 70));
    // Matches direct subviews by the tags from buildPanels(). The clip options panel, 10, is as
    // high as the bar; 11 to 24 are 100 points higher. Item buttons lie inside the row, so their
    // tags do not take part.
    for (auto& sub : subviews()) {
        const int tag = sub->tag();
        if (tag == 10)
            sub->setFrame(ui::Rect::make(0, 0, w, h));
        else if (tag >= 11 && tag <= 24)
            sub->setFrame(ui::Rect::make(0, 0, w, h + 100));
    }
    // Runs after sizing, as shownY() reads the frame's height. Running animations are removed
    // first, so that a slide aimed at the old height does not go on moving the view.
    for (auto& sub : subviews()) {
        sub->removeAllAnimations();
        UIViewExtension::nrv_setVerticalPosition(*sub, static_cast<float>(sub.get() == m_activeView ? shownY(*sub) : hiddenY()));
    }
    // The items sweep in from the right.
    m_mainItemsScrollView->setContentOffset({ m_mainItemsScrollView->subviews().size() * 60.0, 0 });
    scrollMainMenuItems();
}

void MNTMainMenuView::scrollMainMenuItems() { MNTScrollAnimation::animateOffset(m_mainItemsScrollView, { 0, 0 }, 0.5); }

void MNTMainMenuView::slideIn(ui::View& view) {
    // The resting place is worked out now, from the present frame, and not when the animation
    // runs.
    const float y = static_cast<float>(shownY(view));
    ui::Animator::animate(kSlideDuration, [&view, y] { UIViewExtension::nrv_setVerticalPosition(view, y); });
}

void MNTMainMenuView::closeActiveViewWithCompletionBlock(std::function<void(bool)> completion) {
    // Taken before the animation starts, so the block moves this view even if m_activeView changes
    // during the slide. The member itself is not cleared here: the completion sets the next active
    // view.
    ui::View* view = m_activeView;
    // With nothing to slide out the completion runs at once, inside this call, so callers must be
    // ready for it before they call.
    if (!view) {
        if (completion)
            completion(true);
        return;
    }
    const float y = static_cast<float>(hiddenY());
    ui::Animator::animate(kSlideDuration, [view, y] { UIViewExtension::nrv_setVerticalPosition(*view, y); }, std::move(completion));
}

ui::View* MNTMainMenuView::hitTest(const ui::Point& point, const ui::Event* event) {
    // There is no test against the menu's own bounds, because the panels reach 100 points above
    // them and must still get touches there. Clipping, hidden or fully transparent means no hits
    // at all.
    if (clipsToBounds() || isHidden() || alpha() <= 0)
        return nullptr;
    const auto subs = subviews();
    // Goes from front to back, so an open panel wins over the row behind it. If no subview takes
    // the point the result is null, not the menu, and the touch can reach what lies behind.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        ui::Point p = (*it)->convertPointFrom(point, this);
        if (ui::View* hit = (*it)->hitTest(p, event))
            return hit;
    }
    return nullptr;
}

// Switches -----------------------------------------------------------------------------------------

bool MNTMainMenuView::beginTopLevelSwitch(std::function<void()> retry) {
    // On false the caller must return at once. On true it owns the switch and has to reach
    // endTopLevelSwitch() on its early exits too, or later requests would only be stored and not
    // run.
    if (m_menuAnimationInProgress) {
        // Kept, not dropped: the latest request runs once the running switch's slide-in starts,
        // so the panel shown always holds the clip selected last.
        m_pendingSwitch = std::move(retry);
        return false;
    }
    m_menuAnimationInProgress = true;
    return true;
}

void MNTMainMenuView::endTopLevelSwitch() {
    // Cleared before the stored request runs, since that request calls beginTopLevelSwitch() again
    // and would otherwise just store itself once more.
    m_menuAnimationInProgress = false;
    if (auto next = std::move(m_pendingSwitch)) {
        // A moved-from std::function has an unspecified value, so it is emptied explicitly; it
        // happens before next(), which may lead to a new stored request.
        m_pendingSwitch = nullptr;
        next();
    }
}

void MNTMainMenuView::showMainMenu() {
    // Both the retry and the slide's completion can run after the menu is gone, so they hold it
    // weakly and do nothing then.
    std::weak_ptr<ui::View> weak = weak_from_this();
    auto again = [weak] {
        if (auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock()))
            self->showMainMenu();
    };
    if (!beginTopLevelSwitch(again))
        return;
    // Already showing the row: release the switch without moving anything, which also runs a
    // waiting request.
    if (m_activeView == m_mainItemsScrollView.get()) {
        endTopLevelSwitch();
        return;
    }
    pauseOperations();
    closeActiveViewWithCompletionBlock([weak](bool) {
        auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock());
        if (!self)
            return;
        // The active view is changed before endTopLevelSwitch(), because a waiting request may
        // start at once and slide out whatever is active. If clips B and then C are selected
        // during this switch, B is dropped, the row begins to slide in, and C's switch takes over
        // from it.
        self->m_activeView = self->m_mainItemsScrollView.get();
        self->m_activeSubMenuTag = kMainItemsTag;
        self->slideIn(*self->m_activeView);
        self->endTopLevelSwitch();
    });
}

void MNTMainMenuView::showNoClipsView() {
    std::weak_ptr<ui::View> weak = weak_from_this();
    auto again = [weak] {
        if (auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock()))
            self->showNoClipsView();
    };
    if (!beginTopLevelSwitch(again))
        return;
    // The same steps as in showMainMenu(): the present view goes out first, and only its
    // completion makes the no-clips view active.
    closeActiveViewWithCompletionBlock([weak](bool) {
        auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock());
        if (!self)
            return;
        self->m_activeView = self->m_noClipsView.get();
        self->slideIn(*self->m_activeView);
        self->endTopLevelSwitch();
    });
}

void MNTMainMenuView::showMenuForClip(const std::shared_ptr<MNTClip>& clip) {
    std::weak_ptr<ui::View> weak = weak_from_this();
    // Holds the clip strongly, so the request still has it when it runs later.
    auto again = [weak, clip] {
        if (auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock()))
            self->showMenuForClip(clip);
    };
    if (!beginTopLevelSwitch(again))
        return;
    pauseOperations();
    // Remembered for the way back: font, colour, animation, trim and effect-volume panels return
    // by calling showMenuForClip(m_clip).
    m_clip = clip;
    ui::View* panel = nullptr;
    // A null clip takes the default branch and opens nothing. In the other cases the panel is
    // filled before it moves. The dynamic casts hand the panel null if the object's class does not
    // match its type().
    switch (clip ? clip->type() : MNTClipTypeNone) {
    case MNTClipTypeVideo:
        m_videoClipOptionsMenuView->setClip(std::dynamic_pointer_cast<MNTVideoClip>(clip));
        panel = m_videoClipOptionsMenuView.get();
        break;
    case MNTClipTypeVideoEffect:
        m_videoFXClipSettingsView->setClip(std::dynamic_pointer_cast<MNTVideoEffectClip>(clip));
        panel = m_videoFXClipSettingsView.get();
        break;
    // Sound effects and voice recordings share the volume panel.
    case MNTClipTypeSound:
    case MNTClipTypeVoice:
        m_assetClipVolumeSettingsView->setClip(std::dynamic_pointer_cast<MNTAssetClip>(clip));
        panel = m_assetClipVolumeSettingsView.get();
        break;
    case MNTClipTypeMusic:
        m_musicClipSettingsView->setClip(std::dynamic_pointer_cast<MNTMusicClip>(clip));
        panel = m_musicClipSettingsView.get();
        break;
    case MNTClipTypeText: {
        // The sub-panels hold the clip before they can be opened.
        auto text = std::dynamic_pointer_cast<MNTTextClip>(clip);
        m_textClipSettingsView->setClip(text);
        m_fontSelectionView->setClip(text);
        m_colorSelectionView->setClip(text);
        m_clipAnimationSettingsView->setClip(text);
        panel = m_textClipSettingsView.get();
        break;
    }
    case MNTClipTypeImage:
        m_imageClipSettingsView->setClip(std::dynamic_pointer_cast<MNTImageClip>(clip));
        panel = m_imageClipSettingsView.get();
        break;
    case MNTClipTypeTransition:
        m_transitionSelectionView->setTransitionClip(std::dynamic_pointer_cast<MNTTransitionClip>(clip));
        panel = m_transitionSelectionView.get();
        break;
    default:
        break;
    }
    // Selecting another clip of the same kind ends here: the visible panel was refilled above and
    // needs no slide. When a sub-panel such as fonts is active, the pointers differ and the clip's
    // main panel slides back in.
    if (!panel || panel == m_activeView) {
        endTopLevelSwitch();
        return;
    }
    closeActiveViewWithCompletionBlock([weak, panel](bool) {
        auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock());
        if (!self)
            return;
        // The panel pointer is raw but refers to one of the menu's own members, so it is used only
        // after the lock has shown that the menu still exists.
        self->m_activeView = panel;
        self->m_activeSubMenuTag = panel->tag();
        self->slideIn(*panel);
        self->endTopLevelSwitch();
    });
}

// Opens a panel that belongs to the one now shown. m_clip and m_activeSubMenuTag stay as they are,
// so the parent can be found again. The fill step runs between the two slides, when the old panel
// is out and the new one still waits below the bar, so the user does not see the contents change.
void MNTMainMenuView::switchToSubPanel(ui::View* view, std::function<void()> fill) {
    std::weak_ptr<ui::View> weak = weak_from_this();
    closeActiveViewWithCompletionBlock([weak, view, fill = std::move(fill)](bool) {
        auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock());
        if (!self)
            return;
        self->m_activeView = view;
        if (fill)
            fill();
        self->slideIn(*view);
    });
}

void MNTMainMenuView::reloadContent() {
    // Refreshes just the three panels that list filters, fonts and overlays.
    m_filtersView->reloadFilterButtons();
    m_fontSelectionView->reloadFonts();
    m_overlaysView->loadOverlayButtons();
}

void MNTMainMenuView::pauseOperations() {
    // Stops the sound previews. The switches to the row and to a clip call this before sliding, so
    // a panel does not go on playing once it is out of sight.
    m_assetClipVolumeSettingsView->pausePlaying();
    m_musicClipSettingsView->pausePlaying();
    m_musicClipTrimSettingsView->pausePlaying();
}

// Goes further than pauseOperations(): the overlay panel and both music panels are also
// invalidated.
void MNTMainMenuView::cancelAllOperations() {
    pauseOperations();
    m_overlaysView->invalidate();
    m_musicClipSettingsView->invalidate();
    m_musicClipTrimSettingsView->invalidate();
}

void MNTMainMenuView::save() {
    // A saver that was set replaces the normal path entirely, and is called even when the project
    // is null; the handler is called only with a project. Its result is ignored.
    if (auto& s = saver()) {
        s(m_videoProject);
        return;
    }
    if (m_videoProject)
        MNTVideoProjectHandler::saveVideoProject(m_videoProject, [](bool) {});
}

// Item row ---------------------------------------------------------------------------------------

void MNTMainMenuView::menuButtonTappedWithTag(MNTMenuButton&, int tag) {
    // Overlays and filters are panels of the menu itself, so they open here without asking the
    // delegate; the other tags are passed on.
    if (tag == 5 || tag == 6) {
        std::weak_ptr<ui::View> weak = weak_from_this();
        // The retry keeps only the tag and looks the button up again, rather than holding on to a
        // reference to the tapped button until it runs.
        auto again = [weak, tag] {
            auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock());
            if (self && self->m_mainItemsScrollView->subviews().size() > 0)
                for (auto& sub : self->m_mainItemsScrollView->subviews())
                    if (sub->tag() == tag)
                        return self->menuButtonTappedWithTag(static_cast<MNTMenuButton&>(*sub), tag);
        };
        if (!beginTopLevelSwitch(again))
            return;
        ui::View* panel = tag == 5 ? static_cast<ui::View*>(m_overlaysView.get()) : static_cast<ui::View*>(m_filtersView.get());
        ui::View* row = m_mainItemsScrollView.get();
        // Here the new panel becomes active before the slide, not in the completion. That is why
        // the row is captured separately and moved directly: closeActiveViewWithCompletionBlock()
        // would now move the panel instead.
        m_activeView = panel;
        m_activeSubMenuTag = panel->tag();
        const float y = static_cast<float>(hiddenY());
        ui::Animator::animate(kSlideDuration, [row, y] { UIViewExtension::nrv_setVerticalPosition(*row, y); }, [weak, panel](bool) {
            auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock());
            if (!self)
                return;
            self->slideIn(*panel);
            self->endTopLevelSwitch();
        });
        return;
    }
    auto d = delegate();
    if (!d)
        return;
    switch (tag) {
    case 1: d->mainMenuViewTappedAddTextButton(*this); break;
    case 2: d->mainMenuViewTappedAddVideoEffectButton(*this); break;
    case 3: d->mainMenuViewTappedAddSoundFXButton(*this); break;
    case 4: d->mainMenuViewTappedAddMusicButton(*this); break;
    case 8: d->mainMenuViewAddImageButtonTapped(*this); break;
    case 9: d->mainMenuViewAddVoiceButtonTapped(*this); break;
    default: break;
    }
}

// Relays -------------------------------------------------------------------------------------------

void MNTMainMenuView::videoClipOptionsMenuViewSelectedOptionAtIndex(MNTVideoClipOptionsMenuView& panel, int32_t index) {
    // The clip is read from the panel, not from m_clip, so the option applies to the clip that the
    // panel shows.
    if (auto d = delegate())
        d->mainMenuViewVideoClipTappedOptionAtIndex(*this, panel.clip(), index);
}

void MNTMainMenuView::overlaysViewSelectedOverlayStrength(MNTOverlaysView&, const std::shared_ptr<MNTOverlay>& overlay, double strength) {
    if (auto d = delegate())
        d->mainMenuViewSelectedOverlayStrength(*this, overlay, strength);
}

void MNTMainMenuView::overlaysViewChangedStrength(MNTOverlaysView&, double strength) {
    // Dragging the overlay slider changes the model only. The filter slider below also reports
    // each change to the delegate.
    if (m_videoProject)
        if (auto overlay = m_videoProject->overlayClip())
            overlay->setStrength(strength);
}

void MNTMainMenuView::overlaysViewClosed(MNTOverlaysView&) { showMainMenu(); }

void MNTMainMenuView::overlaysViewOverlayDownloadStarted(MNTOverlaysView&) {
    if (auto d = delegate())
        d->mainMenuViewOverlayDownloadStarted(*this);
}

void MNTMainMenuView::filtersViewSelectedFilterStrength(MNTFiltersView&, const std::shared_ptr<MNTVideoFilter>& filter, double strength) {
    if (auto d = delegate())
        d->mainMenuViewSelectedFilterStrength(*this, filter, strength);
}

void MNTMainMenuView::filtersViewChangedStrength(MNTFiltersView&, double strength) {
    auto filterClip = m_videoProject ? m_videoProject->videoFilterClip() : nullptr;
    // Without a project or a filter clip the change is dropped and not reported.
    if (!filterClip)
        return;
    filterClip->setStrength(strength);
    if (auto d = delegate())
        d->mainMenuViewSelectedFilterStrength(*this, filterClip->videoFilter(), strength);
}

void MNTMainMenuView::filtersViewClosed(MNTFiltersView&) { showMainMenu(); }

void MNTMainMenuView::videoFXClipSettingsViewClosed(MNTVideoFXClipSettingsView& panel) {
    // The switch is started first and the report follows while the panel is still sliding out. If
    // the delegate asks for another menu during the report, beginTopLevelSwitch() keeps that
    // request until the row comes in. The other closing and removing relays follow the same order.
    showMainMenu();
    if (auto d = delegate())
        d->mainMenuViewAppliedSettingsToClip(*this, panel.clip());
}

void MNTMainMenuView::videoFXClipSettingsViewUpdatedClip(MNTVideoFXClipSettingsView&, const std::shared_ptr<MNTVideoEffectClip>& clip) {
    if (auto d = delegate())
        d->mainMenuViewUpdatedClip(*this, clip);
}

void MNTMainMenuView::videoFXClipSettingsViewRemovedClip(MNTVideoFXClipSettingsView&, const std::shared_ptr<MNTVideoEffectClip>& clip) {
    showMainMenu();
    if (auto d = delegate())
        d->mainMenuViewRemovedClip(*this, clip);
}

void MNTMainMenuView::videoFXClipSettingsViewTappedButtonAtIndex(MNTVideoFXClipSettingsView& panel, int32_t index) {
    // Index 2 opens the effect's volume panel, filled with the clip held by the settings panel.
    // Any other index slides the same panel out and in again.
    if (index == 2) {
        std::weak_ptr<ui::View> weak = weak_from_this();
        switchToSubPanel(m_soundVolumeSettingsView.get(), [weak] {
            if (auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock()))
                self->m_soundVolumeSettingsView->setClip(self->m_videoFXClipSettingsView->clip());
        });
        return;
    }
    switchToSubPanel(&panel, {});
}

void MNTMainMenuView::assetClipVolumeSettingsViewAppliedWithClip(MNTAssetClipVolumeSettingsView&, const std::shared_ptr<MNTAssetClip>& clip) {
    showMainMenu();
    if (auto d = delegate())
        d->mainMenuViewAppliedSettingsToClip(*this, clip);
}

void MNTMainMenuView::assetClipVolumeSettingsViewRemovedClip(MNTAssetClipVolumeSettingsView&, const std::shared_ptr<MNTAssetClip>& clip) {
    showMainMenu();
    if (auto d = delegate())
        d->mainMenuViewRemovedClip(*this, clip);
}

void MNTMainMenuView::musicClipSettingsViewAppliedWithClip(MNTMusicClipSettingsView&, const std::shared_ptr<MNTMusicClip>& clip) {
    showMainMenu();
    if (auto d = delegate())
        d->mainMenuViewAppliedSettingsToClip(*this, clip);
}

void MNTMainMenuView::musicClipSettingsViewRemovedClip(MNTMusicClipSettingsView&, const std::shared_ptr<MNTMusicClip>& clip) {
    showMainMenu();
    if (auto d = delegate())
        d->mainMenuViewRemovedClip(*this, clip);
}

void MNTMainMenuView::musicClipSettingsViewTappedButtonAtIndex(MNTMusicClipSettingsView& panel, int32_t index) {
    // Index 2 is the trim panel. It gets its clip only now, from the music panel, so it is not
    // filled merely because a music clip was selected.
    if (index == 2) {
        std::weak_ptr<ui::View> weak = weak_from_this();
        switchToSubPanel(m_musicClipTrimSettingsView.get(), [weak] {
            if (auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock()))
                self->m_musicClipTrimSettingsView->setClip(self->m_musicClipSettingsView->clip());
        });
        return;
    }
    switchToSubPanel(&panel, {});
}

void MNTMainMenuView::musicClipTrimSettingsViewAppliedWithClip(MNTMusicClipTrimSettingsView&, const std::shared_ptr<MNTMusicClip>&) {
    // Back to the music panel through m_clip, then the trimmed project is saved here without
    // involving the delegate.
    showMenuForClip(m_clip);
    save();
}

void MNTMainMenuView::textClipSettingsViewAppliedWithClip(MNTTextClipSettingsView&, const std::shared_ptr<MNTTextClip>& clip) {
    // Does not change the view, unlike the removal below; the delegate decides what to show next.
    if (auto d = delegate())
        d->mainMenuViewAppliedSettingsToClip(*this, clip);
}

void MNTMainMenuView::textClipSettingsViewUpdatedClip(MNTTextClipSettingsView&, const std::shared_ptr<MNTTextClip>& clip) {
    if (auto d = delegate())
        d->mainMenuViewUpdatedClip(*this, clip);
}

void MNTMainMenuView::textClipSettingsViewRemovedClip(MNTTextClipSettingsView&, const std::shared_ptr<MNTTextClip>& clip) {
    showMainMenu();
    if (auto d = delegate())
        d->mainMenuViewRemovedClip(*this, clip);
}

void MNTMainMenuView::textClipSettingsViewTappedButtonAtIndex(MNTTextClipSettingsView& panel, int32_t index) {
    std::weak_ptr<ui::View> weak = weak_from_this();
    switch (index) {
    // Fonts and colours already received this clip in showMenuForClip(), so they need no fill
    // step.
    case 2: switchToSubPanel(m_fontSelectionView.get(), {}); break;
    case 3: switchToSubPanel(m_colorSelectionView.get(), {}); break;
    case 4:
        // The animation panel is shared by text and image clips, so it is given its clip as it
        // opens.
        switchToSubPanel(m_clipAnimationSettingsView.get(), [weak] {
            if (auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock()))
                self->m_clipAnimationSettingsView->setClip(self->m_textClipSettingsView->clip());
        });
        break;
    default: switchToSubPanel(&panel, {}); break;
    }
}

void MNTMainMenuView::clipAnimationSettingsViewAppliedWithClip(MNTClipAnimationSettingsView&, const std::shared_ptr<MNTElementClip>&) {
    // m_clip decides where this leads: to the text panel or to the image panel, whichever opened
    // the animations.
    showMenuForClip(m_clip);
}

// Animation changes are saved at once instead of being reported to the delegate.
void MNTMainMenuView::clipAnimationSettingsViewUpdatedClip(MNTClipAnimationSettingsView&, const std::shared_ptr<MNTElementClip>&) { save(); }

void MNTMainMenuView::colorSelectionViewAppliedWithClip(MNTColorSelectionView&, const std::shared_ptr<MNTTextClip>&) {
    // Opacity and colour changes were reported while the user made them; closing returns to the
    // text panel and saves.
    showMenuForClip(m_clip);
    save();
}

void MNTMainMenuView::colorSelectionViewUpdatedClip(MNTColorSelectionView&, const std::shared_ptr<MNTTextClip>& clip) {
    if (auto d = delegate())
        d->mainMenuViewUpdatedClip(*this, clip);
}

void MNTMainMenuView::colorSelectionViewChangedOpacityOfClip(MNTColorSelectionView&, double opacity, const std::shared_ptr<MNTTextClip>& clip) {
    if (auto d = delegate())
        d->mainMenuViewChangedOpacityOfClip(*this, opacity, clip);
}

void MNTMainMenuView::colorSelectionViewShowCustomColorPickerView(MNTColorSelectionView&) {
    std::weak_ptr<ui::View> weak = weak_from_this();
    switchToSubPanel(m_customColorPickerView.get(), [weak] {
        auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock());
        if (!self)
            return;
        // The picker starts from the text's present colour; if m_clip is not a text clip it keeps
        // the colour it had.
        if (auto text = std::dynamic_pointer_cast<MNTTextClip>(self->m_clip))
            self->m_customColorPickerView->setColor(text->textColor());
    });
}

void MNTMainMenuView::customColorPickerViewPickedColor(MNTCustomColorPickerView&, const ui::Color& color) {
    // Each pick goes straight into the clip, so the text can follow while the picker is still
    // open. The report is sent even if the clip is not a text clip.
    if (auto text = std::dynamic_pointer_cast<MNTTextClip>(m_clip))
        text->setTextColor(color);
    if (auto d = delegate())
        d->mainMenuViewUpdatedClip(*this, m_clip);
}

void MNTMainMenuView::customColorPickerViewClosedWithColor(MNTCustomColorPickerView&, const std::optional<ui::Color>& color) {
    // Nothing picked and no colour to start from: the clip keeps what it has.
    auto text = std::dynamic_pointer_cast<MNTTextClip>(m_clip);
    if (text && color)
        text->setTextColor(color);
    // Returns to the text panel itself, not to the colour panel that opened the picker.
    switchToSubPanel(m_textClipSettingsView.get(), {});
}

void MNTMainMenuView::fontSelectionViewViewAppliedWithClip(MNTFontSelectionView&, const std::shared_ptr<MNTTextClip>&) {
    showMenuForClip(m_clip);
}

void MNTMainMenuView::fontSelectionViewViewUpdatedClip(MNTFontSelectionView&, const std::shared_ptr<MNTTextClip>& clip) {
    if (auto d = delegate())
        d->mainMenuViewUpdatedClip(*this, clip);
}

void MNTMainMenuView::fontSelectionViewViewToggledShadowForClip(MNTFontSelectionView&, bool shadow, const std::shared_ptr<MNTTextClip>& clip) {
    if (auto d = delegate())
        d->mainMenuViewToggledShadowOfClip(*this, shadow, clip);
}

void MNTMainMenuView::imageClipSettingsViewAppliedWithClip(MNTImageClipSettingsView&, const std::shared_ptr<MNTImageClip>& clip) {
    if (auto d = delegate())
        d->mainMenuViewAppliedSettingsToClip(*this, clip);
}

void MNTMainMenuView::imageClipSettingsViewRemovedClip(MNTImageClipSettingsView&, const std::shared_ptr<MNTImageClip>& clip) {
    showMainMenu();
    if (auto d = delegate())
        d->mainMenuViewRemovedClip(*this, clip);
}

void MNTMainMenuView::imageClipSettingsViewTappedButtonAtIndex(MNTImageClipSettingsView& panel, int32_t index) {
    // Opens the animation panel for the image clip. showMenuForClip() does not give that panel an
    // image clip, so this fill step is what replaces the clip it held before.
    if (index == 2) {
        std::weak_ptr<ui::View> weak = weak_from_this();
        switchToSubPanel(m_clipAnimationSettingsView.get(), [weak] {
            if (auto self = std::static_pointer_cast<MNTMainMenuView>(weak.lock()))
                self->m_clipAnimationSettingsView->setClip(self->m_imageClipSettingsView->clip());
        });
        return;
    }
    switchToSubPanel(&panel, {});
}

// Goes back to the panel of the effect whose volume was being set, because opening the sub-panel
// left m_clip unchanged.
void MNTMainMenuView::soundVolumeSettingsViewClosed(MNTSoundVolumeSettingsView&) { showMenuForClip(m_clip); }

void MNTMainMenuView::transitionSelectionViewSelectedTransitionDuration(MNTTransitionSelectionView&,
                                                                        const std::shared_ptr<MNTTransition>& transition, double seconds) {
    if (auto d = delegate())
        d->mainMenuViewSelectedTransitionDuration(*this, transition, seconds);
}

void MNTMainMenuView::transitionSelectionViewChangedDuration(MNTTransitionSelectionView&, double seconds) {
    if (auto d = delegate())
        d->mainMenuViewChangedTransitionDuration(*this, seconds);
}

void MNTMainMenuView::transitionSelectionViewClosed(MNTTransitionSelectionView&) {
    // The row is requested before the delegate hears of the closing, as with the other closing
    // relays.
    showMainMenu();
    if (auto d = delegate())
        d->mainMenuViewTransitionSelectionViewClosed(*this);
}
