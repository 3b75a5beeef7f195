/*
 * Runs the editing screen: it builds the timeline, clip strip, menu and preview around one project
 * and keeps them at the same time position. While the video plays, the player's time callbacks
 * move the timeline; while it is paused, scrubbing moves the player. The player is made
 * asynchronously and can be absent, so most paths test for it; exporting drops it and the notice
 * of a dismissed modal screen builds it again. Closures that outlive a call hold the screen
 * weakly, and view work is done on the main queue.
 */
#include "app/MNTVideoProjectEditViewController.hpp"

#include <cmath>

#include "app/MNTShareViewController.hpp"

#include "editor/MNTAppStyle.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Localization.hpp"
#include "foundation/Log.hpp"
#include "model/MNTCanvasRatio.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "ui/Animation.hpp"
#include "ui/Application.hpp"
#include "ui/GestureRecognizer.hpp"
#include "ui/Icons.hpp"
#include "ui/ProgressOverlay.hpp"

using foundation::Time;

namespace {

const ui::Color kBackgroundColor = ui::rgba(9 / 255.0, 18 / 255.0, 39 / 255.0, 1);

std::shared_ptr<ui::Button> makeButton(const ui::Rect& frame) { return ui::View::make<ui::Button>(frame); }

}  // namespace

MNTVideoProjectEditViewController::MNTVideoProjectEditViewController(std::shared_ptr<MNTVideoProject> project)
    : m_videoProject(std::move(project)) {
    // Clips are copied by archiving (duplicates, trims) also in a project that was never loaded.
    MNTVideoProject::registerArchivableClasses();
    // saveVideoButtonTapped() puts this same project object into the export mode, so a project
    // that is opened again has to be set back for editing.
    if (m_videoProject)
        m_videoProject->setRenderMode(0);
    m_lastVideoClipEndTime = projectDuration();
    m_customTransitionDelegate = std::make_shared<MNTCustomTransitioningDelegate>();
    setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
}

std::shared_ptr<MNTVideoProjectEditViewController> MNTVideoProjectEditViewController::initWithVideoProject(
    const std::shared_ptr<MNTVideoProject>& project) {
    return std::make_shared<MNTVideoProjectEditViewController>(project);
}

MNTVideoProjectEditViewController::~MNTVideoProjectEditViewController() {
    m_dismissObserver.reset();
    if (m_videoPlayerView)
        m_videoPlayerView->invalidate();
}

// Needs a shared_ptr that already owns the screen, so it can't be used in the constructor or the
// destructor. This is why the observer and the closures are set up from viewDidLoad() on.
std::shared_ptr<MNTVideoProjectEditViewController> MNTVideoProjectEditViewController::self() {
    return std::static_pointer_cast<MNTVideoProjectEditViewController>(shared_from_this());
}

Time MNTVideoProjectEditViewController::projectDuration() const { return m_videoProject ? m_videoProject->duration() : Time::zero(); }

// True once the preview has settled, which includes failure: either a frame is on the layer or an
// error text was stored. Code that waits on this therefore does not wait for good when the tracks
// can't be loaded.
bool MNTVideoProjectEditViewController::isPreviewReady() const {
    return (m_videoPlayerView && m_videoPlayerView->playerLayer() && m_videoPlayerView->playerLayer()->frameImage()) || !m_playerSetUpError.empty();
}

// The name is remembered even before the button exists. An empty name removes only the picture:
// the button stays in place and still takes the tap that pauses playback.
void MNTVideoProjectEditViewController::setBigPlayImage(const std::string& name) {
    m_bigPlayImageName = name;
    if (m_bigPlayButton)
        m_bigPlayButton->setImage(name.empty() ? ui::Image() : ui::imageNamed(name));
}

void MNTVideoProjectEditViewController::viewDidLoad() {
    MNTBaseViewController::viewDidLoad();
    // Thumbnails of clips that have none are grabbed on a worker; the strip reloads when they came.
    if (m_videoProject) {
        // Collects strong pointers, so the clips outlive the worker's job even if the user deletes
        // them or closes the screen meanwhile. Clips without an asset are left out, as there is
        // nothing to grab a frame from.
        std::vector<std::shared_ptr<MNTVideoClip>> missing;
        for (auto& clip : m_videoProject->videoClips())
            if (clip && !clip->thumbnailImage() && clip->asset())
                missing.push_back(clip);
        if (!missing.empty()) {
            std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
            foundation::dispatch::async(foundation::dispatch::globalQueue(), [missing, weak] {
                std::vector<std::shared_ptr<const draw::Image>> images;
                // A result is pushed for every clip, also an empty one, because the loop on the
                // main queue pairs images and clips by index.
                for (auto& clip : missing)
                    images.push_back(MNTVideoHandler::getUIImageOfVideoAsset(clip->asset(), clip->trimTimeRange().start, { 190, 190 }));
                foundation::dispatch::asyncMain([missing, images, weak] {
                    // The clip may have got a thumbnail while the worker ran; that one is newer
                    // and is kept.
                    for (size_t i = 0; i < missing.size(); ++i)
                        if (images[i] && !missing[i]->thumbnailImage())
                            missing[i]->setThumbnailImage(images[i]);
                    if (auto me = weak.lock(); me && me->m_clipListView)
                        me->m_clipListView->reloadData();
                });
            });
        }
    }
    createAndPlaceSubViews();
    // Needs the clip list and the menu, so it follows createAndPlaceSubViews().
    reloadClipList();
    m_clipListView->showInstructionLabelForFirstClip();
    observeDismissals();
}

// Assigning the new token replaces the one held before. backButtonTapped() drops the token while
// it saves and calls this again when the save fails.
void MNTVideoProjectEditViewController::observeDismissals() {
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    m_dismissObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        kModalViewControllerDismissedNotification, nullptr, foundation::dispatch::mainQueue(), [weak](const foundation::Notification&) {
            if (auto me = weak.lock())
                me->receivedModalViewControllerDismissedNotification();
        });
}

// Builds the view tree; later siblings lie above earlier ones, so the order of the addSubview()
// calls matters. Most frames are empty or provisional here and get their real values in
// layoutForSize(), once the insets are known.
void MNTVideoProjectEditViewController::createAndPlaceSubViews() {
    auto root = view();
    const double width = root->bounds().size.width;
    root->setBackgroundColor(kBackgroundColor);

    m_titleLabel = ui::View::make<ui::Label>(ui::Rect::make(0, 0, width, 30));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_titleLabel->setTextColor(ui::Color::white());
    m_titleLabel->setFont(mntstyle::appFont(14));
    std::string name = m_videoProject ? m_videoProject->name().value_or("") : "";
    m_titleLabel->setText(name.empty() ? "Untitled" : name);
    m_titleLabel->setTestId("editor.title");
    root->addSubview(m_titleLabel);

    m_videoScrubberView = MNTVideoScrubberView::initWithFrame(ui::Rect::make(10, topInset() + 50, width - 10, 50), m_videoProject);
    m_videoScrubberView->setDelegate(self());
    // Stays invisible until viewDidAppear() has corrected its position and fades it in, so the
    // user does not see it jump.
    m_videoScrubberView->setAlpha(0);
    m_videoScrubberView->setTestId("editor.timeline");
    root->addSubview(m_videoScrubberView);

    m_clipsCollectionViewContainer = ui::View::make<ui::View>(ui::Rect::make(0, 0, width, 100));
    m_clipsCollectionViewContainer->setBackgroundColor(kBackgroundColor);
    m_clipsCollectionViewContainer->setTestId("editor.clipBand");
    root->addSubview(m_clipsCollectionViewContainer);
    m_clipListView = MNTClipListView::initWithVideoProject(m_videoProject, ui::Rect::make(10, 0, width - 10, 100));
    m_clipListView->setDelegate(self());
    m_clipListView->setBackgroundColor(kBackgroundColor);
    m_clipListView->setContainerView(root);
    m_clipsCollectionViewContainer->addSubview(m_clipListView);

    m_mainMenuView = MNTMainMenuView::initWithVideoProject(m_videoProject);
    m_mainMenuView->setDelegate(self());
    m_mainMenuView->setTestId("editor.menu");
    root->addSubview(m_mainMenuView);

    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    // Turns a member function into a button handler. The screen owns its buttons, so a strong
    // pointer in the handler would form a cycle and the destructor would not run.
    auto action = [weak](void (MNTVideoProjectEditViewController::*method)()) {
        return [weak, method](ui::Control&) {
            if (auto me = weak.lock())
                ((*me).*method)();
        };
    };

    m_backButton = makeButton({});
    m_backButton->setBackgroundImage(ui::imageNamed("Back"));
    m_backButton->setContentEdgeInsets({ 20, 5, 20, 0 });
    m_backButton->addTarget(ui::ControlEventTouchUpInside, action(&MNTVideoProjectEditViewController::backButtonTapped));
    m_backButton->setTestId("editor.back");
    root->addSubview(m_backButton);

    m_saveVideoButton = makeButton({});
    m_saveVideoButton->setBackgroundImage(ui::imageNamed("Export"));
    m_saveVideoButton->setContentEdgeInsets({ 0, 5, 0, 5 });
    m_saveVideoButton->addTarget(ui::ControlEventTouchUpInside, action(&MNTVideoProjectEditViewController::saveVideoButtonTapped));
    m_saveVideoButton->setTestId("editor.export");
    root->addSubview(m_saveVideoButton);

    m_videoPlayerMaxAreaView = ui::View::make<ui::View>(ui::Rect {});
    m_videoPlayerMaxAreaView->setBackgroundColor(ui::withAlpha(mntstyle::appColor(3), 0));
    m_videoPlayerMaxAreaView->setCornerRadius(5);
    m_videoPlayerMaxAreaView->setTestId("editor.previewArea");
    m_videoPlayerMaxAreaView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto me = weak.lock())
            me->calledVideoPlayerMaxAreaViewTapGestureRecognizer();
    }));
    root->addSubview(m_videoPlayerMaxAreaView);

    m_videoPlayerContainerView = ui::View::make<ui::View>(ui::Rect {});
    m_videoPlayerContainerView->setCornerRadius(5);
    m_videoPlayerContainerView->setTestId("editor.previewContainer");
    m_videoPlayerMaxAreaView->addSubview(m_videoPlayerContainerView);

    m_bigPlayButton = makeButton(ui::Rect::make(0, 0, 50, 50));
    m_bigPlayButton->setCornerRadius(5);
    m_bigPlayButton->addTarget(ui::ControlEventTouchUpInside, action(&MNTVideoProjectEditViewController::bigPlayButtonTapped));
    m_bigPlayButton->setTestId("editor.play");
    m_videoPlayerContainerView->addSubview(m_bigPlayButton);
    setBigPlayImage("New Play");

    m_videoPlayerElementsView = MNTVideoPlayerElementsView::initWithVideoProject(m_videoProject);
    m_videoPlayerElementsView->setCurrentTime(m_currentTime);
    m_videoPlayerElementsView->setDelegate(self());
    m_videoPlayerElementsView->setCornerRadius(25);
    m_videoPlayerElementsView->setClipsToBounds(true);
    m_videoPlayerContainerView->addSubview(m_videoPlayerElementsView);

    m_fullScreenPreviewButton = makeButton({});
    m_fullScreenPreviewButton->setImage(ui::imageNamed("MaximizeIcon"));
    m_fullScreenPreviewButton->setAlpha(0.7);
    // On an iPad the button is hidden from the start; toggleFullScreenPreview() applies the same
    // test when it shows the button again.
    m_fullScreenPreviewButton->setHidden(ui::Screen::main().idiom == ui::Screen::Idiom::Pad);
    m_fullScreenPreviewButton->addTarget(ui::ControlEventTouchUpInside, action(&MNTVideoProjectEditViewController::fullScreenPreviewButtonTapped));
    m_fullScreenPreviewButton->setTestId("editor.fullScreen");
    m_videoPlayerContainerView->addSubview(m_fullScreenPreviewButton);

    // Comes last because the player is placed in the container, below the element view and the two
    // buttons made above.
    setUpPlayerView();
}

void MNTVideoProjectEditViewController::updateViewConstraints() {
    MNTBaseViewController::updateViewConstraints();
    // The first layout is done once; later sizes come through viewWillTransitionToSize(), which in
    // turn waits for the flag set below.
    if (m_didSetupConstraints || !m_videoScrubberView)
        return;
    const ui::Size size = view()->bounds().size;
    // The insets are known from here on; the timeline was made before them.
    m_videoScrubberView->setFrame(ui::Rect::make(10, topInset() + 50, size.width - 10, 50));
    foundation::Size player = m_videoProject ? m_videoProject->videoPlayerSize() : foundation::Size {};
    m_previewSize = { player.width, player.height };
    layoutForSize(size);
    m_didSetupConstraints = true;
    m_clipListView->setWidth(size.width);
}

// Frames for the root view's size: buttons and bands on the edges, the preview area between the
// timeline and the clip band (down to the bottom in full screen) and the preview centred in it.
void MNTVideoProjectEditViewController::layoutForSize(const ui::Size& size) {
    // The lower bands are stacked from the bottom edge. With a height of 667 and no bottom inset
    // the menu starts at 597 and the clip band at 497. layoutPreviewArea() reads the clip band's
    // frame, so it must run after that frame is set.
    const double w = size.width, h = size.height;
    const double top = topInset(), bottom = bottomInset();

    m_titleLabel->setFrame(ui::Rect::make(0, 0, w, 30));
    m_backButton->setFrame(ui::Rect::make(10, top, 30, 30));
    m_saveVideoButton->setFrame(ui::Rect::make(w - 10 - 28, top, 28, 28));

    const double menuHeight = bottom + 70;
    m_mainMenuView->setFrame(ui::Rect::make(0, h - menuHeight, w, menuHeight));
    m_clipsCollectionViewContainer->setFrame(ui::Rect::make(0, h - menuHeight - 100, w, 100));
    layoutPreviewArea(size);
}

// Compares the first two units of the ratio: 9 and 16 are portrait, 1 and 1 are not. A missing
// project or ratio, or fewer than two units, counts as not portrait.
bool MNTVideoProjectEditViewController::isPortraitCanvas() const {
    auto ratio = m_videoProject ? m_videoProject->canvasRatio() : nullptr;
    if (!ratio)
        return false;
    auto units = ratio->ratioUnitsArray();
    return units.size() >= 2 && units[0] < units[1];
}

// Places the preview from the frames of the timeline and the clip band and from the two
// full-screen settings. With a timeline that ends at 120, a gap of 50 and a clip band at 497, the
// area starts at 170 and is 327 high. In full screen the gap is 0 and the area runs to the bottom
// of the screen.
void MNTVideoProjectEditViewController::layoutPreviewArea(const ui::Size& size) {
    const auto timeline = m_videoScrubberView->frame();
    const double timelineBottom = timeline.origin.y + timeline.size.height;
    const double areaTop = timelineBottom + m_previewAreaTopGap;
    const double areaBottom = m_previewAreaReachesBottom ? size.height : m_clipsCollectionViewContainer->frame().origin.y;
    m_videoPlayerMaxAreaView->setFrame(ui::Rect::make(0, areaTop, size.width, std::max(0.0, areaBottom - areaTop)));

    // The preview keeps its size, centred in the area; its transform (full screen) stays on. A
    // portrait preview is pinned between the timeline's gap and the clip band instead of its
    // own height, so a tall canvas never covers them.
    const double pw = m_previewSize.width;
    double ph = m_previewSize.height;
    const ui::Size area = m_videoPlayerMaxAreaView->bounds().size;
    ui::Point centre { area.width / 2, area.height / 2 };
    if (isPortraitCanvas()) {
        // The fixed 50 is used instead of the current gap, so a portrait preview keeps its height
        // when full screen sets the gap to 0; the transform does the enlarging.
        const double pinnedTop = timelineBottom + 50, pinnedBottom = m_clipsCollectionViewContainer->frame().origin.y;
        ph = std::max(0.0, pinnedBottom - pinnedTop);
        // The pins are in the root view's coordinates and the centre is in the area's, hence the
        // subtraction. With pins at 170 and 497 the middle is 333.5, which is 163.5 in an area
        // that starts at 170.
        centre.y = (pinnedTop + pinnedBottom) / 2 - areaTop;
    }
    // Bounds and centre are set instead of the frame, because the container may carry the scale
    // and rotation of full screen.
    m_videoPlayerContainerView->setBounds(ui::Rect::make(0, 0, pw, ph));
    m_videoPlayerContainerView->setCenter(centre);
    m_videoPlayerElementsView->setFrame(ui::Rect::make(0, 0, pw, ph));
    m_videoPlayerElementsView->setAutoresizingMask(ui::AutoresizingFlexibleSize);
    if (m_videoPlayerView)
        m_videoPlayerView->setFrame(ui::Rect::make(0, 0, pw, ph));
    m_bigPlayButton->setBounds(ui::Rect::make(0, 0, 85, 85));
    m_bigPlayButton->setCenter({ pw / 2, ph / 2 });
    m_fullScreenPreviewButton->setBounds(ui::Rect::make(0, 0, 40, 40));
    m_fullScreenPreviewButton->setCenter({ pw - 20, 20 });
}

void MNTVideoProjectEditViewController::viewDidAppear(bool animated) {
    MNTBaseViewController::viewDidAppear(animated);
    view()->layoutIfNeeded();
    m_clipListView->readjustContentSize();
    auto frame = m_videoScrubberView->frame();
    // Sets the timeline's height on the screen once more from the inset that holds now that the
    // view has appeared, before the fade makes it visible.
    frame.origin.y = topInset() + 50;
    m_videoScrubberView->setFrame(frame);
    std::weak_ptr<MNTVideoScrubberView> timeline = m_videoScrubberView;
    ui::Animator::animate(0.2, [timeline] {
        if (auto t = timeline.lock())
            t->setAlpha(1);
    });
}

// Loads the composition's tracks in the background and then makes the player on the main queue. A
// project without a composition reports an error and leaves the screen without a preview. It can
// be called again, as it is after a modal screen has closed.
void MNTVideoProjectEditViewController::setUpPlayerView() {
    if (!m_videoProject || !m_videoProject->composition()) {
        m_playerSetUpError = "The project has no composition to preview.";
        ui::ProgressOverlay::showError(m_playerSetUpError);
        return;
    }
    auto composition = m_videoProject->composition();
    // Each call takes a new number and its callback compares it with the latest. If two calls
    // overlap, with numbers 1 and 2, the callback of 1 finds 2 and leaves, so two players can't be
    // placed.
    const uint64_t generation = ++m_setUpGeneration;
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    composition->loadValuesAsynchronously({ "tracks" }, [weak, composition, generation] {
        foundation::Error error;
        const auto status = composition->statusOfValue("tracks", &error);
        foundation::dispatch::asyncMain([weak, composition, generation, status, error] {
            auto me = weak.lock();
            if (!me || generation != me->m_setUpGeneration || me->m_videoPlayerView)
                return;
            if (status != av::KeyValueStatus::Loaded) {
                // Without its tracks there is nothing to preview; the rest of the screen works.
                me->m_playerSetUpError = error.message.empty() ? "The preview cannot be shown: the project's tracks did not load." : error.message;
                foundation::logMessage("editor: " + me->m_playerSetUpError);
                ui::ProgressOverlay::showError(me->m_playerSetUpError);
                return;
            }
            // The compositions, the audio mix and the duration are read from the project now, not
            // at the time of the call, so edits made during the load are in the new player.
            auto& project = me->m_videoProject;
            me->placePlayerView(MNTVideoPlayerView::initWithAsset(project->composition(), project->videoComposition(), project->audioMix(),
                                                                  project->duration()));
        });
    });
}

// Puts a finished player into the container and clears an earlier error, which isPreviewReady()
// would otherwise still count. The player is added on top of everything there, so the elements and
// both buttons are brought forward again afterwards, the full-screen button last and therefore
// topmost.
void MNTVideoProjectEditViewController::placePlayerView(std::shared_ptr<MNTVideoPlayerView> player) {
    m_playerSetUpError.clear();
    m_videoPlayerView = std::move(player);
    m_videoPlayerView->setDelegate(std::weak_ptr<MNTVideoPlayerViewDelegate>(self()));
    m_videoPlayerView->setFrame(m_videoPlayerContainerView->bounds());
    m_videoPlayerView->setAutoresizingMask(ui::AutoresizingFlexibleSize);
    m_videoPlayerView->setCornerRadius(10);
    m_videoPlayerView->setTestId("editor.player");
    m_videoPlayerContainerView->addSubview(m_videoPlayerView);
    m_videoScrubberView->setCurrentTime(m_insteadOfkCMTimeZero);
    // 3000 tries at 0.01 seconds each give the player at least 30 seconds to become ready.
    moveNewPlayerToStart(m_videoPlayerView, 3000);
    m_videoPlayerContainerView->bringSubviewToFront(m_videoPlayerElementsView.get());
    m_videoPlayerContainerView->bringSubviewToFront(m_bigPlayButton.get());
    m_videoPlayerContainerView->bringSubviewToFront(m_fullScreenPreviewButton.get());
}

// The player drops a seek asked for before its item is ready, so the first position waits for that.
void MNTVideoProjectEditViewController::moveNewPlayerToStart(const std::weak_ptr<MNTVideoPlayerView>& weakPlayer, int triesLeft) {
    auto player = weakPlayer.lock();
    // The retries end when the player is gone or another one has taken its place, so an old chain
    // can't move a new player.
    if (!player || player != m_videoPlayerView)
        return;
    if (player->hasTimeObserver()) {
        // Moves the player only if it is paused and still before the start position. If playback
        // has begun or the user has scrubbed on in the meantime, that position is kept.
        if (!m_isVideoPlaying && player->currentTime() < m_insteadOfkCMTimeZero)
            player->setCurrentTime(m_insteadOfkCMTimeZero);
        return;
    }
    if (triesLeft <= 0)
        return;
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    foundation::dispatch::after(0.01, foundation::dispatch::mainQueue(), [weak, weakPlayer, triesLeft] {
        if (auto me = weak.lock())
            me->moveNewPlayerToStart(weakPlayer, triesLeft - 1);
    });
}

// Gives the player the project's current build without rendering it. The asset is replaced only on
// request; the video composition, the audio mix and the length go over each time, so that they
// belong to the same build. Callers refresh the display themselves afterwards.
void MNTVideoProjectEditViewController::handOverBuild(bool refreshAsset) {
    if (!m_videoPlayerView || !m_videoProject)
        return;
    if (refreshAsset)
        m_videoPlayerView->setAsset(m_videoProject->composition());
    m_videoPlayerView->setVideoComposition(m_videoProject->videoComposition());
    m_videoPlayerView->setAudioMix(m_videoProject->audioMix());
    m_videoPlayerView->setTotalVideoLength(m_videoProject->duration());
}

// For a changed build at an unchanged time: it renders again but moves neither the player nor the
// timeline, unlike refreshScrubberAndPlayerWithTime().
void MNTVideoProjectEditViewController::attachBuild(bool refreshAsset) {
    handOverBuild(refreshAsset);
    if (m_videoPlayerView)
        m_videoPlayerView->refreshDisplay();
}

void MNTVideoProjectEditViewController::reloadClipList() {
    // The list of clips and transitions is fetched again before the strip reloads, so the two
    // don't differ. The menu is reloaded only if the project has at least one video clip.
    m_currentVideoAndTransitionClips = m_videoProject ? m_videoProject->videoAndTransitionClips() : std::vector<std::shared_ptr<MNTClip>> {};
    m_clipListView->reloadData();
    if (m_videoProject && !m_videoProject->videoClips().empty())
        m_mainMenuView->reloadContent();
}

void MNTVideoProjectEditViewController::refreshScrubberAndPlayerWithTime(Time& time, bool refreshesScrubberBuffers, bool refreshAsset) {
    // The whole build goes over at once, before anything renders from it.
    handOverBuild(refreshAsset);
    if (refreshesScrubberBuffers)
        m_videoScrubberView->updateWithReloadingVideoFrames(true);
    // The time is passed by reference, so a zero is replaced in the caller's variable too. The
    // timeline and the player then both stand at m_insteadOfkCMTimeZero.
    if (time == Time::zero())
        time = m_insteadOfkCMTimeZero;
    m_videoScrubberView->setCurrentTime(time);
    if (m_videoPlayerView) {
        // The display is refreshed before the seek, so the seek already works on the build handed
        // over above.
        m_videoPlayerView->refreshDisplay();
        m_videoPlayerView->setCurrentTime(time);
    }
}

void MNTVideoProjectEditViewController::receivedModalViewControllerDismissedNotification() {
    // A modal screen that left the player in place needs no rebuild. The share screen is
    // different: the player is dropped once it is up, so its dismissal continues below.
    if (m_videoPlayerView)
        return;
    ui::Application::shared().setIdleTimerDisabled(false);
    if (m_videoProject)
        for (auto& clip : m_videoProject->videoClips())
            if (clip)
                clip->setBackgroundCanvasImage(nullptr);
    setUpPlayerView();
    // When the view is wider than it is high, the layout is worked out again for the current size,
    // since no size change is announced on this way back.
    const ui::Size size = view()->bounds().size;
    if (size.width > size.height)
        updateVideoEditingAreaWithNewOrientationSize(size);
}

// One button for play, pause and replay. Without a player it does nothing, which covers the time
// of loading and a failed set-up.
void MNTVideoProjectEditViewController::bigPlayButtonTapped() {
    if (!m_videoPlayerView)
        return;
    // At or past the end, playback starts over: the timeline, the player and the stored time are
    // all moved to the start. Without the last of these, m_currentTime would keep the end until
    // the player reports a new time.
    if (m_currentTime >= projectDuration()) {
        m_videoScrubberView->setCurrentTime(m_insteadOfkCMTimeZero);
        m_videoPlayerView->setCurrentTime(m_insteadOfkCMTimeZero);
        m_currentTime = m_insteadOfkCMTimeZero;
    }
    if (m_isVideoPlaying) {
        m_videoPlayerView->pause();
        setBigPlayImage("New Play");
        return;
    }
    // A timeline that is still coasting would go on reporting scrubbed times, so its scrolling is
    // stopped before playback begins.
    m_videoScrubberView->killScroll();
    m_videoPlayerView->play();
    m_clipListView->deselectAllItems();
    m_videoScrubberView->deselectAllClipBlockViews();
    setBigPlayImage("");
    const int tag = m_mainMenuView->activeSubMenuTag();
    // Submenus 11 and 12 stay open during playback; with any other tag the menu goes back to its
    // main level.
    if (tag != 11 && tag != 12)
        m_mainMenuView->showMainMenu();
}

void MNTVideoProjectEditViewController::videoPlayerChangedStatusPlaying(bool playing) {
    // The flag follows what the player reports, not the button, so playback that stops by itself
    // is noticed as well.
    m_isVideoPlaying = playing;
    setBigPlayImage(playing ? "" : "New Play");
}

void MNTVideoProjectEditViewController::videoPlayerPlayingAtTime(MNTVideoPlayerView&, const Time& time) {
    m_currentTime = time;
    // While paused, the player's time often comes from the timeline itself. Sending it back would
    // make the two drive each other, so only the stored time is updated then.
    if (m_isVideoPlaying) {
        m_videoScrubberView->setCurrentTime(time);
        m_videoPlayerElementsView->setCurrentTime(time);
    }
}

// Playback ended by itself. A tap on this picture enters the replay branch of
// bigPlayButtonTapped(), provided the stored time has reached the project's duration.
void MNTVideoProjectEditViewController::videoPlayerReachedEnd(MNTVideoPlayerView&) { setBigPlayImage("RewindIcon"); }

void MNTVideoProjectEditViewController::videoScrubberViewScrubbedToTime(MNTVideoScrubberView&, const Time& scrubbed) {
    Time time = scrubbed == Time::zero() ? m_insteadOfkCMTimeZero : scrubbed;
    m_currentTime = time;
    // During playback the timeline is moved by the player, and a seek from here would disturb it.
    // Only a paused player follows the scrubbed time, together with the elements on the preview.
    if (!m_isVideoPlaying) {
        if (m_videoPlayerView)
            m_videoPlayerView->setCurrentTime(time);
        m_videoPlayerElementsView->setCurrentTime(time);
        setBigPlayImage("New Play");
    }
}

void MNTVideoProjectEditViewController::videoScrubberViewBeganDragging(MNTVideoScrubberView&) {
    // Paused first, so that the times scrubbed during the drag reach the player; the button is
    // dimmed until the drag ends so that it hides less of the picture.
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    setBigPlayImage("New Play");
    m_bigPlayButton->setAlpha(0.4);
}

void MNTVideoProjectEditViewController::videoScrubberViewEndedDragging(MNTVideoScrubberView&) {
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    setBigPlayImage("New Play");
    m_bigPlayButton->setAlpha(1);
}

// Saves the project and closes the screen only if that worked. The sequence is pause, cancel the
// menu's operations, save, release the views and dismiss. m_leaving makes further taps on the
// button do nothing while this runs.
void MNTVideoProjectEditViewController::backButtonTapped() {
    if (m_leaving)
        return;
    m_leaving = true;
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    m_mainMenuView->cancelAllOperations();
    ui::ProgressOverlay::showWithStatus(foundation::localizedString("SAVING"));
    // Stops listening before the screen leaves, so that a dismissal can't cause a new player to be
    // set up on the way out.
    m_dismissObserver.reset();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    MNTVideoProjectHandler::saveVideoProject(m_videoProject, [weak](bool saved) {
        auto me = weak.lock();
        if (!me)
            return;
        if (!saved) {
            // The file on disk is stale: leaving now would lose the edits.
            me->m_leaving = false;
            me->observeDismissals();
            ui::ProgressOverlay::showError("The project could not be saved. Try again.");
            return;
        }
        // The timeline and the clip strip are shut down only after a successful save, because
        // after a failed one the user goes on working with them.
        me->m_videoScrubberView->invalidate();
        me->m_clipListView->invalidate();
        ui::ProgressOverlay::dismiss();
        me->dismissViewControllerAnimated(true, [weak] {
            auto me = weak.lock();
            if (!me)
                return;
            auto& store = MNTVideoProjectHandler::sharedManager();
            // The shared handler lets go of the project and the clip before the delegate is told,
            // so the delegate does not find the closed project still set there. The player is
            // invalidated last, once the screen is off.
            store.setVideoProject(nullptr);
            store.setVideoClip(nullptr);
            if (auto d = me->delegate())
                d->videoEditViewControllerCancelledWithVideoProject(*me, me->m_videoProject);
            if (me->m_videoPlayerView)
                me->m_videoPlayerView->invalidate();
        });
    });
}

// ---- Full-screen preview ----

void MNTVideoProjectEditViewController::calculateFullScreenPreviewVariablesBasedOnViewSize(const ui::Size& size) {
    const double playerWidth = m_previewSize.width, playerHeight = m_previewSize.height;
    m_rotatesPlayerViewOnFullScreenPreview = false;
    // A preview that is not wider than high is scaled to the screen's width: 180 points on a width
    // of 375 give about 2.08. A width of 0 gives 1, which avoids a division by zero.
    m_fullScreenPreviewScaleRatio = playerWidth > 0 ? size.width / playerWidth : 1;
    if (playerWidth > playerHeight) {
        // A wide preview turns on its side and fills the screen's height.
        m_fullScreenPreviewScaleRatio = ui::Screen::main().size.height == 812 ? 1.9 : size.height / playerWidth;
        m_rotatesPlayerViewOnFullScreenPreview = true;
    }
}

// Enters or leaves the full-screen preview. The gap and bottom settings change at once, but take
// effect when the animation block calls layoutPreviewArea(). On leaving, scale stays 1 and angle
// 0, which makes every transform below the identity.
void MNTVideoProjectEditViewController::toggleFullScreenPreview() {
    // The state flips when the animation ends; a toggle before that is ignored.
    if (m_fullScreenAnimating || !m_videoPlayerContainerView)
        return;
    m_fullScreenAnimating = true;
    calculateFullScreenPreviewVariablesBasedOnViewSize(view()->bounds().size);
    const bool entering = !m_fullScreenPreviewActive;
    const bool tallPhone = ui::Screen::main().idiom == ui::Screen::Idiom::Phone && ui::Screen::main().size.height == 812;
    double scale = 1, angle = 0;
    if (entering) {
        if (tallPhone)
            m_shouldHideHomeIndicator = true;
        m_previewAreaTopGap = 0;
        m_previewAreaReachesBottom = true;
        // In full screen the button is gone; a tap on the preview area is the way back.
        m_fullScreenPreviewButton->setHidden(true);
        scale = m_fullScreenPreviewScaleRatio;
        angle = -M_PI / 2;
    } else {
        if (tallPhone)
            m_shouldHideHomeIndicator = false;
        m_previewAreaTopGap = 50;
        m_previewAreaReachesBottom = false;
        m_fullScreenPreviewButton->setImage(ui::imageNamed("MaximizeIcon"));
        m_fullScreenPreviewButton->setHidden(ui::Screen::main().idiom == ui::Screen::Idiom::Pad);
    }
    // An iPad scales a wide preview without turning it.
    const bool turn = m_rotatesPlayerViewOnFullScreenPreview && ui::Screen::main().idiom != ui::Screen::Idiom::Pad;
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    ui::Animator::animate(
        0.3,
        [weak, entering, scale, angle, turn] {
            auto me = weak.lock();
            if (!me)
                return;
            me->m_videoPlayerMaxAreaView->setBackgroundColor(ui::withAlpha(mntstyle::appColor(3), entering ? 0.95 : 0));
            auto transform = foundation::AffineTransform::makeScale(scale, scale);
            if (turn)
                transform = transform.rotatedBy(angle);
            me->m_videoPlayerContainerView->setTransform(transform);
            // The two buttons sit inside the scaled container, so they get the inverse factor and
            // keep their size on the screen: at a scale of 2 they are scaled by 0.5.
            me->m_fullScreenPreviewButton->setTransform(foundation::AffineTransform::makeScale(1 / scale, 1 / scale));
            me->m_bigPlayButton->setTransform(foundation::AffineTransform::makeScale(1 / scale, 1 / scale));
            // Called inside the animation, so the change of the area and the new centre run along
            // with the transform.
            me->layoutPreviewArea(me->view()->bounds().size);
        },
        [weak](bool) {
            if (auto me = weak.lock()) {
                // The state flips only here; until then m_fullScreenAnimating turns further
                // toggles away, so a quick second tap can't start from a half-finished state.
                me->m_fullScreenPreviewActive = !me->m_fullScreenPreviewActive;
                me->m_fullScreenAnimating = false;
            }
        });
}

void MNTVideoProjectEditViewController::fullScreenPreviewButtonTapped() { toggleFullScreenPreview(); }

void MNTVideoProjectEditViewController::calledVideoPlayerMaxAreaViewTapGestureRecognizer() {
    // Taps on the area outside full screen have no effect; this handler only leads out of it.
    if (m_fullScreenPreviewActive)
        toggleFullScreenPreview();
}

// ---- Size changes ----

void MNTVideoProjectEditViewController::viewWillTransitionToSize(const ui::Size& size, ui::TransitionCoordinator* coordinator) {
    MNTBaseViewController::viewWillTransitionToSize(size, coordinator);
    // Before the first layout there is nothing to adapt; updateViewConstraints() will read the
    // size that holds by then.
    if (!m_didSetupConstraints)
        return;
    updateVideoEditingAreaWithNewOrientationSize(size);
    m_clipListView->setWidth(size.width);
}

// Fits the editing area to a new size: it widens the timeline, works out the preview's size from
// the canvas ratio and lays everything out. Without a ratio the preview keeps the size it had.
void MNTVideoProjectEditViewController::updateVideoEditingAreaWithNewOrientationSize(const ui::Size& size) {
    auto timeline = m_videoScrubberView->frame();
    m_videoScrubberView->setFrame(ui::Rect::make(0, timeline.origin.y, size.width, timeline.size.height));
    m_videoScrubberView->setCurrentTime(Time::zero());
    auto ratio = m_videoProject ? m_videoProject->canvasRatio() : nullptr;
    if (ratio) {
        // The preview may use the full width but 320 points less than the height: a size of 1024 x
        // 768 leaves a box of 1024 x 448.
        auto preview = MNTConstants::calculatePlayerViewSizeForCanvasRatio(ratio->ratioUnitsArray(), { size.width, size.height - 320 });
        m_previewSize = { preview.width, preview.height };
    }
    if (ui::Screen::main().idiom == ui::Screen::Idiom::Pad && m_videoProject) {
        // The element boxes keep the project's point space, scaled to the new preview.
        auto stored = m_videoProject->videoPlayerSize();
        // The square root of the ratio of the two areas gives one factor for both directions. From
        // 400 x 300 to 800 x 600 the areas are 120000 and 480000, so the factor is 2. A stored
        // size with a zero side gives 1.
        double s = stored.width > 0 && stored.height > 0 ? std::sqrt((m_previewSize.width * m_previewSize.height) / (stored.width * stored.height)) : 1;
        m_videoPlayerElementsView->setTransform(foundation::AffineTransform::makeScale(s, s));
    }
    layoutForSize(size);
    if (ui::Screen::main().idiom == ui::Screen::Idiom::Pad && m_videoProject) {
        auto stored = m_videoProject->videoPlayerSize();
        // layoutForSize() has just set the element view's frame to the preview's size. On an iPad
        // its bounds go back to the stored size, so the elements keep their coordinates and only
        // the transform scales them.
        m_videoPlayerElementsView->setBounds(ui::Rect::make(0, 0, stored.width, stored.height));
        m_videoPlayerElementsView->setCenter({ m_previewSize.width / 2, m_previewSize.height / 2 });
    }
    view()->layoutIfNeeded();
    m_videoPlayerElementsView->deselectAllElements();
    m_clipListView->setWidth(size.width);
}

// ---- Export ----

void MNTVideoProjectEditViewController::saveVideoButtonTapped() {
    if (m_exporting || !m_videoProject)
        return;
    m_exporting = true;
    m_mainMenuView->cancelAllOperations();
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    m_videoScrubberView->cancelBuildingVideoBufferThumbs();
    setBigPlayImage("New Play");
    ui::ProgressOverlay::show();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    MNTVideoProjectHandler::saveVideoProject(m_videoProject, [weak](bool saved) {
        auto me = weak.lock();
        if (!me)
            return;
        // The export works from the project in memory; a stale file is only reported.
        if (saved)
            ui::ProgressOverlay::dismiss();
        else
            ui::ProgressOverlay::showError("The project could not be saved. Try again.");
        // Switched only after the save has ended and before the share screen gets the project, so
        // that screen starts out with the export mode set.
        me->m_videoProject->setRenderMode(MNTRenderModeExport);
        auto share = MNTShareViewController::initWithVideoProject(me->m_videoProject);
        share->setTransitioningDelegate(me->m_customTransitionDelegate);
        me->presentViewController(share, true, [weak] {
            auto me = weak.lock();
            if (!me)
                return;
            me->m_exporting = false;
            // Only the exporter renders while the share screen is up.
            if (me->m_videoPlayerView) {
                // Invalidated, taken out of the view tree and then released. The empty pointer is
                // also the sign by which receivedModalViewControllerDismissedNotification() knows
                // that it has to build a new player.
                me->m_videoPlayerView->invalidate();
                me->m_videoPlayerView->removeFromSuperview();
                me->m_videoPlayerView.reset();
            }
        });
    });
}
