/*
 * Routes messages between the tool panels and the editor while keeping track of which view is up.
 * A panel calls back through its own delegate interface, which the menu implements, and
 * MNTMainMenuViewDelegate carries the menu's outgoing messages. The selected clip, the active view
 * and its tag are shared state, and several callbacks can be understood only together with them.
 * Top-level switches pass through a begin/end pair with one slot for a waiting request, while
 * moves between panels go through switchToSubPanel.
 */
#pragma once
// The editor's bottom menu bar. It shows one of three things at a time: the row of add-items, a
// hint that asks for a first video clip, or one tool panel for the selected clip or the project.
// The fifteen panels are made once, parked below the bar's bottom edge and slid in one at a
// time; the bar answers their messages itself (sub-panel switches, a few model writes, saves) or
// relays them to the editor through MNTMainMenuViewDelegate.
#include <functional>
#include <memory>
#include <optional>

#include "editor/MNTBaseView.hpp"
#include "editor/MNTMenuButton.hpp"
#include "panels/MNTAssetClipVolumeSettingsView.hpp"
#include "panels/MNTClipAnimationSettingsView.hpp"
#include "panels/MNTColorSelectionView.hpp"
#include "panels/MNTCustomColorPickerView.hpp"
#include "panels/MNTFiltersView.hpp"
#include "panels/MNTFontSelectionView.hpp"
#include "panels/MNTImageClipSettingsView.hpp"
#include "panels/MNTMusicClipSettingsView.hpp"
#include "panels/MNTMusicClipTrimSettingsView.hpp"
#include "panels/MNTOverlaysView.hpp"
#include "panels/MNTTextClipSettingsView.hpp"
#include "panels/MNTTransitionSelectionView.hpp"
#include "panels/MNTVideoClipOptionsMenuView.hpp"
#include "panels/MNTVideoFXClipSettingsView.hpp"

class MNTClip;
class MNTVideoProject;
// Needed ahead of the class itself because the delegate interface, declared first, takes the menu
// by reference in its methods.
class MNTMainMenuView;
namespace ui {
// Forward declarations are enough here: these views are held through shared_ptr and handed out as
// raw pointers. Code that calls methods on them must include their own headers.
class ImageView;
class Label;
class ScrollView;
}

// Every method apart from the destructor is pure virtual, so an implementer has to define them
// all, and adding one here breaks each implementer until it follows. Clips of several kinds arrive
// as the base MNTClip, so a handler that needs the concrete kind has to cast and allow for a
// failed cast.
class MNTMainMenuViewDelegate {
public:
    virtual ~MNTMainMenuViewDelegate() = default;
    virtual void mainMenuViewTappedAddTextButton(MNTMainMenuView& menu) = 0;
    virtual void mainMenuViewTappedAddVideoEffectButton(MNTMainMenuView& menu) = 0;
    virtual void mainMenuViewTappedAddSoundFXButton(MNTMainMenuView& menu) = 0;
    virtual void mainMenuViewTappedAddMusicButton(MNTMainMenuView& menu) = 0;
    virtual void mainMenuViewAddImageButtonTapped(MNTMainMenuView& menu) = 0;
    virtual void mainMenuViewAddVoiceButtonTapped(MNTMainMenuView& menu) = 0;
    // Pairs the index with the clip, although the options panel reports only the index. The clip
    // therefore has to come from the menu's own selection, narrowed from MNTClip to MNTVideoClip.
    virtual void mainMenuViewVideoClipTappedOptionAtIndex(MNTMainMenuView& menu, const std::shared_ptr<MNTVideoClip>& clip, int32_t index) = 0;
    // Overlay and strength travel together, and there is no message for strength alone. The filter
    // message below has the same shape, whereas transitions have separate messages for a new
    // choice and for a changed duration.
    virtual void mainMenuViewSelectedOverlayStrength(MNTMainMenuView& menu, const std::shared_ptr<MNTOverlay>& overlay, double strength) = 0;
    virtual void mainMenuViewSelectedFilterStrength(MNTMainMenuView& menu, const std::shared_ptr<MNTVideoFilter>& filter, double strength) = 0;
    virtual void mainMenuViewAppliedSettingsToClip(MNTMainMenuView& menu, const std::shared_ptr<MNTClip>& clip) = 0;
    virtual void mainMenuViewUpdatedClip(MNTMainMenuView& menu, const std::shared_ptr<MNTClip>& clip) = 0;
    virtual void mainMenuViewChangedOpacityOfClip(MNTMainMenuView& menu, double opacity, const std::shared_ptr<MNTClip>& clip) = 0;
    virtual void mainMenuViewToggledShadowOfClip(MNTMainMenuView& menu, bool shadow, const std::shared_ptr<MNTClip>& clip) = 0;
    virtual void mainMenuViewRemovedClip(MNTMainMenuView& menu, const std::shared_ptr<MNTClip>& clip) = 0;
    // Carries no overlay, so a handler learns that a download began but not which one.
    virtual void mainMenuViewOverlayDownloadStarted(MNTMainMenuView& menu) = 0;
    virtual void mainMenuViewChangedTransitionDuration(MNTMainMenuView& menu, double seconds) = 0;
    virtual void mainMenuViewSelectedTransitionDuration(MNTMainMenuView& menu, const std::shared_ptr<MNTTransition>& transition,
                                                        double seconds) = 0;
    // The one panel-closing message in this interface; the overlay, filter, effect and sound
    // volume panels also report closing to the menu, but have no counterpart here.
    virtual void mainMenuViewTransitionSelectionViewClosed(MNTMainMenuView& menu) = 0;
};

// Each panel interface prefixes its method names with the panel's name, so the overrides can sit
// side by side in one class without clashing. Adding a panel means a new base here, its overrides,
// an owning member and a getter.
class MNTMainMenuView : public MNTBaseView,
                        public MNTMenuButtonDelegate,
                        public MNTVideoClipOptionsMenuViewDelegate,
                        public MNTOverlaysViewDelegate,
                        public MNTFiltersViewDelegate,
                        public MNTVideoFXClipSettingsViewDelegate,
                        public MNTAssetClipVolumeSettingsViewDelegate,
                        public MNTMusicClipSettingsViewDelegate,
                        public MNTMusicClipTrimSettingsViewDelegate,
                        public MNTTextClipSettingsViewDelegate,
                        public MNTClipAnimationSettingsViewDelegate,
                        public MNTColorSelectionViewDelegate,
                        public MNTFontSelectionViewDelegate,
                        public MNTCustomColorPickerViewDelegate,
                        public MNTImageClipSettingsViewDelegate,
                        public MNTSoundVolumeSettingsViewDelegate,
                        public MNTTransitionSelectionViewDelegate {
public:
    static constexpr int kMainItemsTag = 100;
    static constexpr double kSlideDuration = 0.2;
    using ProjectSaver = std::function<void(const std::shared_ptr<MNTVideoProject>&)>;

    // Creation goes through a factory because setup() is virtual: a virtual call made inside a
    // base constructor would not reach this class's override.
    static std::shared_ptr<MNTMainMenuView> initWithVideoProject(const std::shared_ptr<MNTVideoProject>& project);
    // How the menu saves the project after some sub-panel changes (none: the project store).
    static void setProjectSaverForTesting(ProjectSaver saver);

    // Null when no delegate was set or when it has been destroyed, so check the result before use.
    // The returned shared_ptr keeps the delegate alive for as long as the caller holds it.
    std::shared_ptr<MNTMainMenuViewDelegate> delegate() const { return m_delegate.lock(); }
    // Keeps a weak reference, so the menu doesn't keep its delegate alive and the two can't form
    // an ownership cycle. Something else must own the delegate; passing a temporary shared_ptr
    // leaves nothing to call.
    void setDelegate(const std::shared_ptr<MNTMainMenuViewDelegate>& d) { m_delegate = d; }
    std::shared_ptr<MNTVideoProject> videoProject() const { return m_videoProject; }
    std::shared_ptr<MNTClip> clip() const { return m_clip; }
    // Borrowed pointer, null until a view has been made active. Compare it with the getters below
    // to learn which view is up.
    ui::View* activeView() const { return m_activeView; }
    int activeSubMenuTag() const { return m_activeSubMenuTag; }
    bool menuAnimationInProgress() const { return m_menuAnimationInProgress; }

    // This getter and those that follow lend raw pointers to views the menu owns. They are null
    // before the views are built and must not be kept beyond the menu's lifetime.
    ui::ScrollView* mainItemsScrollView() const { return m_mainItemsScrollView.get(); }
    ui::View* noClipsView() const { return m_noClipsView.get(); }
    ui::Label* noClipsLabel() const { return m_noClipsLabel.get(); }
    MNTVideoClipOptionsMenuView* videoClipOptionsMenuView() const { return m_videoClipOptionsMenuView.get(); }
    MNTOverlaysView* overlaysView() const { return m_overlaysView.get(); }
    MNTFiltersView* filtersView() const { return m_filtersView.get(); }
    MNTVideoFXClipSettingsView* videoFXClipSettingsView() const { return m_videoFXClipSettingsView.get(); }
    MNTAssetClipVolumeSettingsView* assetClipVolumeSettingsView() const { return m_assetClipVolumeSettingsView.get(); }
    MNTMusicClipSettingsView* musicClipSettingsView() const { return m_musicClipSettingsView.get(); }
    MNTMusicClipTrimSettingsView* musicClipTrimSettingsView() const { return m_musicClipTrimSettingsView.get(); }
    MNTTextClipSettingsView* textClipSettingsView() const { return m_textClipSettingsView.get(); }
    MNTClipAnimationSettingsView* clipAnimationSettingsView() const { return m_clipAnimationSettingsView.get(); }
    MNTColorSelectionView* colorSelectionView() const { return m_colorSelectionView.get(); }
    MNTCustomColorPickerView* customColorPickerView() const { return m_customColorPickerView.get(); }
    MNTFontSelectionView* fontSelectionView() const { return m_fontSelectionView.get(); }
    MNTImageClipSettingsView* imageClipSettingsView() const { return m_imageClipSettingsView.get(); }
    MNTSoundVolumeSettingsView* soundVolumeSettingsView() const { return m_soundVolumeSettingsView.get(); }
    MNTTransitionSelectionView* transitionSelectionView() const { return m_transitionSelectionView.get(); }

    void showMainMenu();
    void showNoClipsView();
    // Takes any kind of clip through the base type, so the choice of panel depends on the clip's
    // concrete kind. The argument is a reference; a request that has to wait needs its own copy of
    // the shared_ptr.
    void showMenuForClip(const std::shared_ptr<MNTClip>& clip);
    void reloadContent();
    void pauseOperations();
    void cancelAllOperations();
    // The function is taken by value so that it can outlive this call and run once the slide is
    // over. Whatever it captures must live that long too, so avoid capturing locals by reference.
    void closeActiveViewWithCompletionBlock(std::function<void(bool finished)> completion);
    void scrollMainMenuItems();

    ui::View* hitTest(const ui::Point& point, const ui::Event* event) override;
    void layoutSubviews() override;

    // Item row.
    void menuButtonTappedWithTag(MNTMenuButton& button, int tag) override;
    // Panels.
    void videoClipOptionsMenuViewSelectedOptionAtIndex(MNTVideoClipOptionsMenuView& panel, int32_t index) override;
    void overlaysViewSelectedOverlayStrength(MNTOverlaysView& panel, const std::shared_ptr<MNTOverlay>& overlay, double strength) override;
    // Only the number arrives, without the overlay it belongs to. Passing it on through
    // mainMenuViewSelectedOverlayStrength needs an overlay from elsewhere, since that message
    // takes both. filtersViewChangedStrength is in the same position.
    void overlaysViewChangedStrength(MNTOverlaysView& panel, double strength) override;
    void overlaysViewClosed(MNTOverlaysView& panel) override;
    void overlaysViewOverlayDownloadStarted(MNTOverlaysView& panel) override;
    void filtersViewSelectedFilterStrength(MNTFiltersView& panel, const std::shared_ptr<MNTVideoFilter>& filter, double strength) override;
    void filtersViewChangedStrength(MNTFiltersView& panel, double strength) override;
    void filtersViewClosed(MNTFiltersView& panel) override;
    void videoFXClipSettingsViewClosed(MNTVideoFXClipSettingsView& panel) override;
    void videoFXClipSettingsViewUpdatedClip(MNTVideoFXClipSettingsView& panel, const std::shared_ptr<MNTVideoEffectClip>& clip) override;
    void videoFXClipSettingsViewRemovedClip(MNTVideoFXClipSettingsView& panel, const std::shared_ptr<MNTVideoEffectClip>& clip) override;
    // An index has meaning only within the panel that sent it: index 1 here and index 1 from the
    // text, music or image panel are unrelated. Reordering a panel's buttons therefore means
    // changing the matching handler.
    void videoFXClipSettingsViewTappedButtonAtIndex(MNTVideoFXClipSettingsView& panel, int32_t index) override;
    void assetClipVolumeSettingsViewAppliedWithClip(MNTAssetClipVolumeSettingsView& panel, const std::shared_ptr<MNTAssetClip>& clip) override;
    void assetClipVolumeSettingsViewRemovedClip(MNTAssetClipVolumeSettingsView& panel, const std::shared_ptr<MNTAssetClip>& clip) override;
    void musicClipSettingsViewAppliedWithClip(MNTMusicClipSettingsView& panel, const std::shared_ptr<MNTMusicClip>& clip) override;
    void musicClipSettingsViewRemovedClip(MNTMusicClipSettingsView& panel, const std::shared_ptr<MNTMusicClip>& clip) override;
    void musicClipSettingsViewTappedButtonAtIndex(MNTMusicClipSettingsView& panel, int32_t index) override;
    void musicClipTrimSettingsViewAppliedWithClip(MNTMusicClipTrimSettingsView& panel, const std::shared_ptr<MNTMusicClip>& clip) override;
    void textClipSettingsViewAppliedWithClip(MNTTextClipSettingsView& panel, const std::shared_ptr<MNTTextClip>& clip) override;
    void textClipSettingsViewUpdatedClip(MNTTextClipSettingsView& panel, const std::shared_ptr<MNTTextClip>& clip) override;
    void textClipSettingsViewRemovedClip(MNTTextClipSettingsView& panel, const std::shared_ptr<MNTTextClip>& clip) override;
    void textClipSettingsViewTappedButtonAtIndex(MNTTextClipSettingsView& panel, int32_t index) override;
    void clipAnimationSettingsViewAppliedWithClip(MNTClipAnimationSettingsView& panel, const std::shared_ptr<MNTElementClip>& clip) override;
    void clipAnimationSettingsViewUpdatedClip(MNTClipAnimationSettingsView& panel, const std::shared_ptr<MNTElementClip>& clip) override;
    void colorSelectionViewAppliedWithClip(MNTColorSelectionView& panel, const std::shared_ptr<MNTTextClip>& clip) override;
    void colorSelectionViewUpdatedClip(MNTColorSelectionView& panel, const std::shared_ptr<MNTTextClip>& clip) override;
    void colorSelectionViewChangedOpacityOfClip(MNTColorSelectionView& panel, double opacity, const std::shared_ptr<MNTTextClip>& clip) override;
    void colorSelectionViewShowCustomColorPickerView(MNTColorSelectionView& panel) override;
    // Brings a colour but no clip, so the target has to be the menu's current clip. That clip is
    // stored as MNTClip and must be narrowed before any text-only property can be set.
    void customColorPickerViewPickedColor(MNTCustomColorPickerView& panel, const ui::Color& color) override;
    // An empty optional means the picker closed without a colour, which differs from closing with
    // a transparent or black one. Test it before reading the value.
    void customColorPickerViewClosedWithColor(MNTCustomColorPickerView& panel, const std::optional<ui::Color>& color) override;
    void fontSelectionViewViewAppliedWithClip(MNTFontSelectionView& panel, const std::shared_ptr<MNTTextClip>& clip) override;
    void fontSelectionViewViewUpdatedClip(MNTFontSelectionView& panel, const std::shared_ptr<MNTTextClip>& clip) override;
    void fontSelectionViewViewToggledShadowForClip(MNTFontSelectionView& panel, bool shadow, const std::shared_ptr<MNTTextClip>& clip) override;
    void imageClipSettingsViewAppliedWithClip(MNTImageClipSettingsView& panel, const std::shared_ptr<MNTImageClip>& clip) override;
    void imageClipSettingsViewRemovedClip(MNTImageClipSettingsView& panel, const std::shared_ptr<MNTImageClip>& clip) override;
    void imageClipSettingsViewTappedButtonAtIndex(MNTImageClipSettingsView& panel, int32_t index) override;
    void soundVolumeSettingsViewClosed(MNTSoundVolumeSettingsView& panel) override;
    void transitionSelectionViewSelectedTransitionDuration(MNTTransitionSelectionView& panel, const std::shared_ptr<MNTTransition>& transition,
                                                           double seconds) override;
    void transitionSelectionViewChangedDuration(MNTTransitionSelectionView& panel, double seconds) override;
    void transitionSelectionViewClosed(MNTTransitionSelectionView& panel) override;

protected:
    void setup() override;

private:
    void build();
    void buildItemRow();
    void buildNoClipsView();
    void buildPanels();
    // Vertical places of a view that the menu slides.
    double hiddenY() const;
    // Takes the view because the resting place can differ from panel to panel, while hiddenY() is
    // one position shared by all of them.
    double shownY(const ui::View& view) const;
    void slideIn(ui::View& view);
    // The one-at-a-time rule: false when a top-level switch runs (the request is then kept and
    // run when that switch's slide-in starts).
    bool beginTopLevelSwitch(std::function<void()> retry);
    // Closes what a true result from beginTopLevelSwitch() opened. A path that skips it leaves the
    // menu looking busy, and later requests are put aside instead of run.
    void endTopLevelSwitch();
    // Slides the active view out, then makes the view active, fills it and slides it in.
    void switchToSubPanel(ui::View* view, std::function<void()> fill);
    void save();

    std::weak_ptr<MNTMainMenuViewDelegate> m_delegate;
    std::shared_ptr<MNTVideoProject> m_videoProject;
    // Shared ownership keeps the selected clip usable while a panel edits it, even if the project
    // drops it meanwhile. A non-null value thus doesn't prove that the clip is still in the
    // project.
    std::shared_ptr<MNTClip> m_clip;
    // Points at one of the views owned below and never owns it. Those views last as long as the
    // menu, so sliding one out doesn't leave this dangling.
    ui::View* m_activeView { nullptr };
    // Starts at 0 rather than kMainItemsTag, so the item row isn't reported as active before
    // anything has been shown.
    int m_activeSubMenuTag { 0 };
    bool m_menuAnimationInProgress { false };
    // A single slot, so two waiting requests can't both be held. If the stored function captures a
    // shared_ptr to the menu itself, the menu stays alive until the slot is emptied.
    std::function<void()> m_pendingSwitch;
    // Tells a first layout from a later one, which the size alone can't do: a default size could
    // equal a real one of zero.
    bool m_didLayout { false };
    ui::Size m_laidOutSize;

    // Members are destroyed in reverse order of declaration, so the views from here on release
    // their references before m_clip and m_videoProject go. Keep the model members above them.
    std::shared_ptr<ui::ScrollView> m_mainItemsScrollView;
    std::shared_ptr<ui::View> m_noClipsView;
    std::shared_ptr<ui::ImageView> m_noClipsArrowImageView;
    std::shared_ptr<ui::Label> m_noClipsLabel;
    std::shared_ptr<MNTVideoClipOptionsMenuView> m_videoClipOptionsMenuView;
    std::shared_ptr<MNTOverlaysView> m_overlaysView;
    std::shared_ptr<MNTFiltersView> m_filtersView;
    std::shared_ptr<MNTVideoFXClipSettingsView> m_videoFXClipSettingsView;
    std::shared_ptr<MNTAssetClipVolumeSettingsView> m_assetClipVolumeSettingsView;
    std::shared_ptr<MNTMusicClipSettingsView> m_musicClipSettingsView;
    std::shared_ptr<MNTMusicClipTrimSettingsView> m_musicClipTrimSettingsView;
    std::shared_ptr<MNTTextClipSettingsView> m_textClipSettingsView;
    std::shared_ptr<MNTClipAnimationSettingsView> m_clipAnimationSettingsView;
    std::shared_ptr<MNTColorSelectionView> m_colorSelectionView;
    std::shared_ptr<MNTCustomColorPickerView> m_customColorPickerView;
    std::shared_ptr<MNTFontSelectionView> m_fontSelectionView;
    std::shared_ptr<MNTImageClipSettingsView> m_imageClipSettingsView;
    // This type has no include under its own name; it arrives through one of the panel headers
    // above. Take care when removing an include that looks unused.
    std::shared_ptr<MNTSoundVolumeSettingsView> m_soundVolumeSettingsView;
    std::shared_ptr<MNTTransitionSelectionView> m_transitionSelectionView;
};
