// The editor's answers to its bottom menu and to the element overlay: added texts, the clip
// options, reverse, overlay and filter choices, panel closes, live panel changes and removals.
// Every answer that changes the project ends with a save (after the preparation where there is
// one), so the file never lags behind what the preview shows.
#include "app/MNTVideoProjectEditViewController.hpp"

#include "editor/MNTImageElementView.hpp"
#include "editor/MNTTextElementView.hpp"
#include "engine/MNTOverlayTrack.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Format.hpp"
#include "foundation/Identifiers.hpp"
#include "foundation/KeyedArchive.hpp"
#include "foundation/Log.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/MNTVoiceClip.hpp"
#include "model/NRVUtilities.hpp"
#include "ui/AlertController.hpp"
#include "ui/Animation.hpp"
#include "ui/ProgressOverlay.hpp"

using foundation::Time;
using foundation::TimeRange;

namespace {

std::string L(const std::string& key) { return MNTConstants::getLocalizedString(key); }

// The bool that the save reports isn't passed on: saved runs whichever value comes back. Callers
// that dismiss the progress overlay in it therefore also get there after a failed save. An empty
// saved is allowed and skipped.
void saveProject(const std::shared_ptr<MNTVideoProject>& project, std::function<void()> saved = {}) {
    MNTVideoProjectHandler::saveVideoProject(project, [saved](bool) {
        if (saved)
            saved();
    });
}

}  // namespace

// ---- Shared steps ----

void MNTVideoProjectEditViewController::presentPicker(const std::shared_ptr<ui::ViewController>& picker) {
    // Set before presenting, so that the presentation already finds the custom transition.
    // presentClipScreen leaves this out, which is the one difference between the two.
    picker->setTransitioningDelegate(m_customTransitionDelegate);
    presentViewController(picker, true);
}

void MNTVideoProjectEditViewController::presentClipScreen(const std::shared_ptr<ui::ViewController>& screen) {
    presentViewController(screen, true);
}

// Takes the clips' traces off the screen, both the view over the preview and the icon in the
// scrubber. The project itself isn't changed or saved here; that is left to the caller.
void MNTVideoProjectEditViewController::removeElementViews(const std::vector<std::string>& clipIDs) {
    for (auto& id : clipIDs) {
        m_videoPlayerElementsView->removeElementViewWithClipID(id);
        m_videoScrubberView->removeClipIconWithClipID(id);
    }
}

// A missing project counts as an empty one. In the empty state the player, scrubber, play and save
// buttons are hidden, and the full-screen button too if asked for. The branch with clips switches
// the menu and unhides nothing, so a caller coming back from the empty state has to show those
// views itself.
void MNTVideoProjectEditViewController::showMainMenuOrNoClips(bool withFullScreenButton) {
    if (m_videoProject && !m_videoProject->videoClips().empty()) {
        m_mainMenuView->showMainMenu();
        return;
    }
    m_mainMenuView->showNoClipsView();
    if (m_videoPlayerView)
        m_videoPlayerView->setHidden(true);
    m_videoScrubberView->setHidden(true);
    m_bigPlayButton->setHidden(true);
    m_saveVideoButton->setHidden(true);
    if (withFullScreenButton)
        m_fullScreenPreviewButton->setHidden(true);
}

// A new player item drops seeks until it is ready: the paused preview is moved to the time once
// it is, unless playback or a newer build came first.
void MNTVideoProjectEditViewController::holdPlayerAt(const Time& time) {
    if (!m_videoPlayerView)
        return;
    // Tried at once, which is enough when the player already has its time observer. That observer
    // serves as the sign of readiness here; without it the seek may have been dropped and is
    // repeated below.
    m_videoPlayerView->setCurrentTime(time);
    if (m_videoPlayerView->hasTimeObserver())
        return;
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    std::weak_ptr<MNTVideoPlayerView> player = m_videoPlayerView;
    // Kept to recognise the build this hold belongs to. Once the player shows another item, the
    // time no longer applies and the tries end.
    auto item = m_videoPlayerView->asset();
    // Each scheduled try holds the step; the step itself holds only a weak reference to it.
    auto attempt = std::make_shared<std::function<void(int)>>();
    // A strong capture would make the function own itself, and it would stay in memory after the
    // last try.
    std::weak_ptr<std::function<void(int)>> weakAttempt = attempt;
    *attempt = [weak, player, item, time, weakAttempt](int triesLeft) {
        auto me = weak.lock();
        auto view = player.lock();
        // Gives up when the controller or player is gone, the player was replaced, its item
        // changed or playback started. Seeking in the last case would pull the running picture
        // back to the old time.
        if (!me || !view || view != me->m_videoPlayerView || view->asset() != item || me->m_isVideoPlaying)
            return;
        if (view->hasTimeObserver()) {
            view->setCurrentTime(time);
            return;
        }
        // The lock succeeds while a try is running, since the scheduled block holds the function.
        // With triesLeft at 0 nothing more is scheduled, so the last reference goes and the
        // function is freed.
        if (auto next = weakAttempt.lock(); next && triesLeft > 0)
            foundation::dispatch::after(0.01, foundation::dispatch::mainQueue(), [next, triesLeft] { (*next)(triesLeft - 1); });
    };
    // The count bounds the wait: tries run with triesLeft from 3000 down to 0, 0.01 seconds apart,
    // so an item that doesn't become ready is given up after about 30 seconds.
    foundation::dispatch::after(0.01, foundation::dispatch::mainQueue(), [attempt] { (*attempt)(3000); });
}

// Last stage after a successful rebuild: show the new build, hold the preview at the time, let the
// caller adjust its menus, then save. The progress overlay opened by the caller stays up until the
// save reports back, so callers don't dismiss it themselves on success.
void MNTVideoProjectEditViewController::handOverAndSave(Time time, bool refreshesScrubberBuffers, const std::function<void()>& beforeSave,
                                                        bool reloadsFramesOnceSaved) {
    refreshScrubberAndPlayerWithTime(time, refreshesScrubberBuffers, true);
    holdPlayerAt(time);
    // Run synchronously, before this method returns. Callers rely on that by passing lambdas that
    // capture their locals by reference, so it must not be stored or moved into the save's
    // callback.
    if (beforeSave)
        beforeSave();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    saveProject(m_videoProject, [weak, reloadsFramesOnceSaved] {
        // Stands outside the check on the controller, so the overlay goes away even if the editor
        // was closed during the save.
        ui::ProgressOverlay::dismiss();
        if (auto me = weak.lock(); me && reloadsFramesOnceSaved)
            me->m_videoScrubberView->updateWithReloadingVideoFrames(true);
    });
}

// ---- Item row ----

void MNTVideoProjectEditViewController::mainMenuViewTappedAddTextButton(MNTMainMenuView&) {
    auto clip = std::make_shared<MNTTextClip>();
    clip->setText(L("DOUBLE TAP\nTO EDIT TEXT"));
    // Font and colour come from the last edited text; mainMenuViewUpdatedClip keeps both up to
    // date, so a new text continues in the style used before.
    clip->setFontName(m_lastTextClipFontName);
    clip->setFontSize(25);
    clip->setTextColor(m_lastTextClipColor);
    clip->setOpacity(1);
    clip->setStartTime(m_currentTime);
    clip->setDuration(Time::make(3, 1));
    const ui::Size bounds = m_videoPlayerElementsView->bounds().size;
    clip->setPosition({ bounds.width / 2, bounds.height / 2 });
    // Times are value over timescale, so 2 over 10 is 0.2 seconds. Of the 3 seconds the text
    // lasts, 0.2 go to appearing and 0.2 to disappearing.
    clip->setAnimateInDuration(Time::make(2, 10));
    clip->setAnimateOutDuration(Time::make(2, 10));
    clip->setAnimateInType(1);
    clip->setAnimateOutType(1);

    // Asked before the clip reaches the project or the overlay, so a refusal leaves nothing to
    // undo. With the playhead at 4 seconds the range asked for is 4 to 7 seconds.
    if (!checkIfAllowedToAddNewClip(clip, MNTClipTypeText, TimeRange::make(m_currentTime, clip->duration()))) {
        ui::ProgressOverlay::showError(L("Can't add more text at this time range, please choose a different time"));
        return;
    }
    m_videoPlayerElementsView->addElementView(MNTTextElementView::initWithTextClip(clip));
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    m_videoProject->addClip(clip, MNTAddClipOperationInsertAfter, [weak, clip](const std::optional<foundation::Error>&) {
        // The rest touches views, so it is moved to the main queue whichever queue the project
        // answers on. The controller is looked up inside that block, as it may go away before the
        // block runs.
        foundation::dispatch::asyncMain([weak, clip] {
            auto me = weak.lock();
            if (!me)
                return;
            me->m_videoScrubberView->addClipIconWithClip(clip, true, nullptr);
            me->m_videoScrubberView->updateWithReloadingVideoFrames(true);
            me->m_mainMenuView->showMenuForClip(clip);
            if (me->m_videoPlayerView)
                me->m_videoPlayerView->pause();
            me->m_bigPlayButton->setHidden(true);
            // Comes after addClip has completed, so the saved project is the one that went through
            // the addition.
            saveProject(me->m_videoProject);
        });
    });
}

void MNTVideoProjectEditViewController::mainMenuViewTappedAddVideoEffectButton(MNTMainMenuView&) {
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    // The browser just gets opened here. What the user picks comes back through the delegate,
    // which is why it is set before the browser is presented. The sound, music, image and voice
    // buttons work the same way.
    auto browser = std::make_shared<MNTAddVideoEffectViewController>();
    browser->setDelegate(std::static_pointer_cast<MNTAddVideoEffectViewControllerDelegate>(self()));
    presentPicker(browser);
}

void MNTVideoProjectEditViewController::mainMenuViewTappedAddSoundFXButton(MNTMainMenuView&) {
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    auto browser = std::make_shared<MNTAddSoundEffectViewController>();
    browser->setDelegate(std::static_pointer_cast<MNTAddSoundEffectViewControllerDelegate>(self()));
    // The controller keeps a reference to this browser, as it does to the music picker below; the
    // effect, image and voice screens are handed to the presentation without one.
    m_soundFXListViewController = browser;
    presentPicker(browser);
}

void MNTVideoProjectEditViewController::mainMenuViewTappedAddMusicButton(MNTMainMenuView&) {
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    auto picker = std::make_shared<MNTAddMusicViewController>();
    picker->setDelegate(std::static_pointer_cast<MNTAddMusicViewControllerDelegate>(self()));
    m_addMusicViewController = picker;
    presentPicker(picker);
}

void MNTVideoProjectEditViewController::mainMenuViewAddImageButtonTapped(MNTMainMenuView&) {
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    auto picker = std::make_shared<MNTAddImageViewController>();
    picker->setDelegate(std::static_pointer_cast<MNTAddImageViewControllerDelegate>(self()));
    presentPicker(picker);
}

void MNTVideoProjectEditViewController::mainMenuViewAddVoiceButtonTapped(MNTMainMenuView&) {
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    // Unlike the other pickers, the recorder is created with the project and the playhead time.
    // Playback is paused first, so the time passed is where the preview stopped.
    auto recorder = MNTAddVoiceViewController::initWithVideoProject(m_videoProject, m_currentTime);
    recorder->setDelegate(std::static_pointer_cast<MNTAddVoiceViewControllerDelegate>(self()));
    presentPicker(recorder);
}

void MNTVideoProjectEditViewController::mainMenuViewOverlayDownloadStarted(MNTMainMenuView&) {
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
}

// ---- Video-clip options ----

void MNTVideoProjectEditViewController::mainMenuViewVideoClipTappedOptionAtIndex(MNTMainMenuView&, const std::shared_ptr<MNTVideoClip>& clip,
                                                                                int32_t index) {
    if (!clip)
        return;
    // The index is the option's position as the menu reports it, so these numbers must stay in
    // step with the menu. An index without a case, such as 3, does nothing.
    switch (index) {
    case 1: {
        // Noted before the edit screen opens, while the clip still has its old length.
        m_selectedVideoClipDuration = clip->duration();
        auto asset = clip->asset();
        const foundation::Size crop = clip->cropSize();
        // The asset comes first, as a clip without a video track can't be edited whatever its crop
        // says. Then either crop side of 10000 or more is refused: 1920 by 1080 passes, 10000 by
        // 1080 doesn't.
        if (!asset || asset->tracksWithMediaType(av::MediaType::Video).empty()) {
            ui::ProgressOverlay::showError(L("Can't load clip editing options"));
        } else if (crop.width >= 10000 || crop.height >= 10000) {
            ui::ProgressOverlay::showError(L("This video clip seems to be corrupt, please remove it from your project"));
        } else {
            presentClipScreen(makeVideoClipEditScreen(clip));
        }
        break;
    }
    case 2: {
        ui::ProgressOverlay::showWithStatus(L("DUPLICATING"));
        // The thumbnails under construction belong to the clip list as it was. They are stopped
        // before the list changes, and handOverAndSave is later called with true to refresh the
        // scrubber's buffers.
        m_videoScrubberView->cancelBuildingVideoBufferThumbs();
        std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
        duplicateAsset(clip, [weak, clip](const std::optional<foundation::Error>& error) {
            auto me = weak.lock();
            if (!me)
                return;
            if (error) {
                ui::ProgressOverlay::showError(error->message);
                return;
            }
            me->reloadClipList();
            // Preview and options menu return to the clip that was duplicated, not to its copy.
            me->handOverAndSave(clip->startTime(), true, [&] { me->showOptionsMenuForVideoClip(clip); });
        });
        break;
    }
    // Leaves the clip's options: the selection has to be cleared in both the scrubber and the clip
    // list, or one of them would go on marking a clip while the main menu is showing.
    case 4:
        m_mainMenuView->showMainMenu();
        m_videoScrubberView->deselectAllClipBlockViews();
        m_clipListView->deselectAllItems();
        m_clipListView->showInstructionLabelForClip(clip);
        break;
    case 5: reverseVideoClip(clip); break;
    case 6: openTransitionPanelForVideoClip(clip); break;
    case 7: {
        auto asset = clip->asset();
        // 300 over 600 is 0.5 seconds, and the limit itself is refused: a movie of exactly 0.5
        // seconds gets the message, one of 360 over 600 (0.6 seconds) opens the trim screen. The
        // whole movie is measured, not the stretch kept by the trim.
        if (!asset || asset->duration() <= Time::make(300, 600)) {
            ui::ProgressOverlay::showError(L("Can't trim videos shorter than 0.5 seconds"));
            return;
        }
        presentClipScreen(makeVideoClipTrimScreen(clip));
        break;
    }
    default: break;
    }
}

// p is a fraction from 0 to 1. At 0.42 the text reads "Reversing video... (42%)" followed by the
// warning; at exactly 0 the plain text is returned, without percentage or warning.
std::string MNTVideoProjectEditViewController::reverseProgressText(float p) {
    const std::string reversing = L("Reversing video...");
    if (p == 0)
        return reversing;
    const std::string warning = L("This might take a while, please do not close the app as it might corrupt your video.");
    return foundation::format("%s (%.0f%%)\n\n %s", reversing.c_str(), p * 100.0, warning.c_str());
}

// Runs as a chain of callbacks: reverse the movie, copy the clip, add the copy, remove the old
// clip, prepare, hand over. A step starts only if the one before succeeded. The old clip stays in
// the project until its replacement has been added, so a failure before that point leaves the
// project with the original.
void MNTVideoProjectEditViewController::reverseVideoClip(const std::shared_ptr<MNTVideoClip>& clip) {
    ui::ProgressOverlay::showWithStatus(reverseProgressText(0));
    m_videoScrubberView->cancelBuildingVideoBufferThumbs();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    auto progress = [](float p) { ui::ProgressOverlay::showWithStatus(reverseProgressText(p)); };
    // The movie's own length, for the reversed trim range below.
    const Time movieLength = clip->asset() ? clip->asset()->duration() : Time::invalid();
    // The movie file is reversed as a whole, not just the trimmed stretch. That is why the trim
    // range has to be mirrored further down.
    MNTVideoHandler::reverseVideo(clip->assetURLString(), progress, [weak, clip, movieLength](const std::optional<std::string>& url,
                                                                                             const std::optional<foundation::Error>& error) {
        auto me = weak.lock();
        if (!me)
            return;
        // A result without a URL counts as a failure as well, even if no error came with it.
        if (error || !url) {
            ui::ProgressOverlay::showError(error ? error->message : L("Reversing video failed"));
            return;
        }
        // A copy through the archive, so every archived setting comes along.
        auto bytes = foundation::KeyedArchiver::archivedData(*clip);
        // Stays null if either archiving or unarchiving fails, so the one check below covers both.
        std::shared_ptr<MNTVideoClip> reversed;
        if (bytes)
            if (auto decoded = foundation::KeyedUnarchiver::unarchiveObjectOfClass<MNTVideoClip>(bytes.value()))
                reversed = decoded.value();
        if (!reversed) {
            ui::ProgressOverlay::showError(L("Reversing video failed"));
            return;
        }
        // The copy comes out of the archive with the original's ID. Both clips are in the project
        // for a while, and views and icons are looked up by ID, so the copy needs one of its own.
        reversed->setClipID(foundation::format("%s-%s", nrv_generateRandomStringWithLength(10).c_str(), foundation::globallyUniqueString().c_str()));
        reversed->setAssetURLString(*url);
        reversed->setStartTime(clip->startTime());
        // The kept stretch [s, e) of the movie is [D - e, D - s) of the reversed one.
        const TimeRange trim = clip->trimTimeRange();
        // With a movie of 10 seconds and a kept stretch from 2 to 5, the new start is 10 - 5 = 5
        // and the length stays 3, giving 5 to 8. A range ending past the movie, say at 11, would
        // give a start of -1; in such cases, or with an unknown length, the copied range is left
        // as it is.
        if (movieLength.isNumeric() && trim.isValid() && trim.end() <= movieLength)
            reversed->setTrimTimeRange(TimeRange::make(movieLength - trim.end(), trim.duration));
        auto project = me->m_videoProject;
        project->addClip(reversed, MNTAddClipOperationReverse, [weak, clip, reversed](const std::optional<foundation::Error>& error) {
            auto me = weak.lock();
            if (!me)
                return;
            if (error) {
                ui::ProgressOverlay::showError(error->message);
                return;
            }
            // Taken at the start of the mirrored trim range, so the picture is the first frame the
            // reversed clip shows. This needs the URL and the range to be set already.
            reversed->setThumbnailImage(MNTVideoHandler::getUIImageOfVideoAsset(reversed->asset(), reversed->trimTimeRange().start, { 190, 190 }));
            me->m_videoProject->removeVideoClip(clip, true, [weak, reversed](const std::optional<foundation::Error>& error) {
                auto me = weak.lock();
                if (!me)
                    return;
                if (error) {
                    ui::ProgressOverlay::showError(error->message);
                    return;
                }
                // Prepared after the removal, so the build holds the reversed clip without the
                // original beside it.
                me->m_videoProject->prepareWithCompletionBlock([weak, reversed](const std::optional<foundation::Error>& error) {
                    auto me = weak.lock();
                    if (!me)
                        return;
                    if (error) {
                        ui::ProgressOverlay::showError(error->message);
                        return;
                    }
                    me->reloadClipList();
                    // The clip that was selected no longer exists in the project, so the main menu
                    // replaces its options. The false leaves the full-screen button alone if there
                    // are no clips.
                    me->handOverAndSave(reversed->startTime(), true, [&] { me->showMainMenuOrNoClips(false); });
                });
            });
        });
    });
}

// ---- Overlay and filter ----

void MNTVideoProjectEditViewController::mainMenuViewSelectedOverlayStrength(MNTMainMenuView&, const std::shared_ptr<MNTOverlay>& overlay,
                                                                           double strength) {
    ui::ProgressOverlay::showWithStatus(L("Applying..."));
    // Without an overlay this stays null and is passed on like that, which is how the choice of no
    // overlay reaches the track.
    std::shared_ptr<MNTOverlayClip> clip;
    if (overlay) {
        clip = std::make_shared<MNTOverlayClip>(overlay, m_videoProject->projectID());
        clip->setStrength(strength);
    }
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    MNTOverlayTrack::setOverlayClip(m_videoProject, clip, [weak](const std::optional<foundation::Error>& error) {
        auto me = weak.lock();
        if (!me)
            return;
        if (error) {
            ui::ProgressOverlay::showError(error->message);
            return;
        }
        ui::ProgressOverlay::dismiss();
        // Read before the pause, which would otherwise hide whether playback has to be resumed on
        // the new build.
        const bool wasPlaying = me->m_isVideoPlaying;
        if (me->m_videoPlayerView)
            me->m_videoPlayerView->pause();
        me->attachBuild(true);
        if (me->m_videoPlayerView) {
            // The new build starts at its own time, so it is moved back to the playhead first. If
            // playback resumes, the repeated tries of holdPlayerAt end by themselves once
            // m_isVideoPlaying is set.
            me->holdPlayerAt(me->m_currentTime);
            if (wasPlaying)
                me->m_videoPlayerView->play();
        }
        saveProject(me->m_videoProject);
    });
}

void MNTVideoProjectEditViewController::mainMenuViewSelectedFilterStrength(MNTMainMenuView&, const std::shared_ptr<MNTVideoFilter>& filter,
                                                                          double strength) {
    // A filter is set on the project directly, without preparing a new build as the overlay needs.
    // No filter clears the earlier clip.
    if (filter) {
        auto clip = std::make_shared<MNTVideoFilterClip>();
        clip->setVideoFilter(filter);
        clip->setStrength(strength);
        m_videoProject->setVideoFilterClip(clip);
    } else {
        m_videoProject->setVideoFilterClip(nullptr);
    }
    // A paused preview keeps showing the frame drawn with the old filter until it is told to
    // redraw. During playback the redraw is skipped.
    if (!m_isVideoPlaying && m_videoPlayerView)
        m_videoPlayerView->refreshDisplay();
    saveProject(m_videoProject);
}

// ---- Panels closed, changed, removed ----

void MNTVideoProjectEditViewController::mainMenuViewAppliedSettingsToClip(MNTMainMenuView&, const std::shared_ptr<MNTClip>& clip) {
    // These resets come before the check on the clip: closing a panel without a clip still has to
    // bring back the play button and clear the selection, but has nothing to save.
    m_videoPlayerElementsView->deselectAllElements();
    m_videoScrubberView->resetTapCycling();
    m_bigPlayButton->setHidden(false);
    setBigPlayImage("New Play");
    if (!clip)
        return;
    const int32_t type = clip->type();
    // A voice-over's volume reaches the preview only through a new audio mix, as a sound's does.
    if (type != MNTClipTypeSound && type != MNTClipTypeMusic && type != MNTClipTypeVideoEffect && type != MNTClipTypeVoice) {
        // Text and image panels changed the clip in place; only the file is behind.
        saveProject(m_videoProject);
        return;
    }
    // Stays up through preparation and save. On an error the message takes its place, and neither
    // the preview nor the file is touched.
    ui::ProgressOverlay::show();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    m_videoProject->prepareWithCompletionBlock([weak](const std::optional<foundation::Error>& error) {
        auto me = weak.lock();
        if (!me)
            return;
        if (error) {
            ui::ProgressOverlay::showError(error->message);
            return;
        }
        // The whole build goes over (not only the mix), so picture and sound come from one build.
        me->attachBuild(true);
        me->holdPlayerAt(me->m_currentTime);
        // The scrubber's frames are reloaded after the save has reported back, in the same
        // callback that dismisses the overlay.
        saveProject(me->m_videoProject, [weak] {
            ui::ProgressOverlay::dismiss();
            if (auto me = weak.lock())
                me->m_videoScrubberView->updateWithReloadingVideoFrames(true);
        });
    });
}

// Called for changes while a panel is open. Texts update their view over the preview and effects
// redraw the player's picture; for other kinds of clip nothing is done or saved here.
void MNTVideoProjectEditViewController::mainMenuViewUpdatedClip(MNTMainMenuView&, const std::shared_ptr<MNTClip>& clip) {
    if (!clip)
        return;
    if (auto text = std::dynamic_pointer_cast<MNTTextClip>(clip)) {
        // The colour is optional. A text without one leaves the remembered colour as it was, so
        // the next added text still gets a usable value.
        if (text->textColor())
            m_lastTextClipColor = *text->textColor();
        m_lastTextClipFontName = text->fontName();
        m_videoPlayerElementsView->updateElementViewWithClip(clip);
        saveProject(m_videoProject);
    } else if (clip->type() == MNTClipTypeVideoEffect) {
        if (m_videoPlayerView)
            m_videoPlayerView->refreshDisplay();
        saveProject(m_videoProject);
    }
}

void MNTVideoProjectEditViewController::mainMenuViewChangedOpacityOfClip(MNTMainMenuView&, double opacity, const std::shared_ptr<MNTClip>& clip) {
    if (!clip)
        return;
    // A clip without a view over the preview skips this step, and the project is saved all the
    // same.
    if (auto view = m_videoPlayerElementsView->getElementViewWithClipID(clip->clipID()))
        view->setOpacity(opacity);
    saveProject(m_videoProject);
}

void MNTVideoProjectEditViewController::mainMenuViewToggledShadowOfClip(MNTMainMenuView&, bool shadow, const std::shared_ptr<MNTClip>& clip) {
    if (!clip)
        return;
    // The cast gives null both for a missing view and for one that isn't a text, so the shadow is
    // switched on text views alone.
    if (auto view = std::dynamic_pointer_cast<MNTTextElementView>(m_videoPlayerElementsView->getElementViewWithClipID(clip->clipID())))
        view->toggleShadow(shadow);
    saveProject(m_videoProject);
}

// The clip leaves the project first, then its view and scrubber icon go, and last the file is
// saved. Sounds, voices, music and effects are part of the build, so for them a new preparation
// comes before the save.
void MNTVideoProjectEditViewController::mainMenuViewRemovedClip(MNTMainMenuView&, const std::shared_ptr<MNTClip>& clip) {
    if (!clip)
        return;
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    m_bigPlayButton->setHidden(false);
    setBigPlayImage("New Play");
    const int32_t type = clip->type();
    // The casts rely on type() agreeing with the clip's class; a mismatch would pass null to the
    // remove call. A new clip type needs its own case here and a decision in both type checks
    // below.
    switch (type) {
    case MNTClipTypeSound: m_videoProject->removeSoundFXClip(std::dynamic_pointer_cast<MNTSoundClip>(clip)); break;
    case MNTClipTypeVoice: m_videoProject->removeVoiceClip(std::dynamic_pointer_cast<MNTVoiceClip>(clip)); break;
    case MNTClipTypeMusic: m_videoProject->removeMusicClip(std::dynamic_pointer_cast<MNTMusicClip>(clip)); break;
    case MNTClipTypeVideoEffect: m_videoProject->removeVideoFXClip(std::dynamic_pointer_cast<MNTVideoEffectClip>(clip)); break;
    case MNTClipTypeText: m_videoProject->removeTextClip(std::dynamic_pointer_cast<MNTTextClip>(clip)); break;
    case MNTClipTypeImage: m_videoProject->removeImageClip(std::dynamic_pointer_cast<MNTImageClip>(clip)); break;
    default: break;
    }
    if (type == MNTClipTypeVideoEffect || type == MNTClipTypeText || type == MNTClipTypeImage)
        m_videoPlayerElementsView->removeElementViewWithClipID(clip->clipID());
    m_videoScrubberView->removeClipIconWithClipID(clip->clipID());
    if (type == MNTClipTypeText || type == MNTClipTypeImage) {
        // Nothing to rebuild: texts and pictures are drawn over the preview.
        saveProject(m_videoProject);
        return;
    }
    ui::ProgressOverlay::show();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    m_videoProject->prepareWithCompletionBlock([weak](const std::optional<foundation::Error>& error) {
        auto me = weak.lock();
        if (!me)
            return;
        if (error) {
            ui::ProgressOverlay::showError(error->message);
            return;
        }
        // The video clips themselves are unchanged, so the scrubber's buffers aren't refreshed;
        // the final true reloads its frames once the save is done.
        me->handOverAndSave(me->m_currentTime, false, {}, true);
    });
}

// ---- Element overlay ----

void MNTVideoProjectEditViewController::elementsViewTappedElementView(MNTVideoPlayerElementsView&, MNTBaseElementView& view) {
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    // Keeps overlay and scrubber on the same clip. The play button stays hidden while an element
    // is selected and comes back in elementsViewDeselectedAllElementViews.
    if (auto clip = view.clip())
        m_videoScrubberView->makeIconWithClip(clip, true);
    m_bigPlayButton->setHidden(true);
}

void MNTVideoProjectEditViewController::elementsViewDoubleTappedElementView(MNTVideoPlayerElementsView&, MNTBaseElementView& view) {
    // The cast also filters: a double tap on a picture or another element without a text clip ends
    // here.
    auto text = std::dynamic_pointer_cast<MNTTextClip>(view.clip());
    if (!text)
        return;
    auto screen = makeTextEditScreen(text);
    // Keeps the editor visible behind the text screen; it has to be set before presenting.
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::OverCurrentContext);
    presentClipScreen(screen);
}

// Comes repeatedly while an element is being moved or changed, so it just redraws. The save waits
// for the end of the drag, in the next method, which spares writing the file at every step.
void MNTVideoProjectEditViewController::elementsViewElementViewChanged(MNTVideoPlayerElementsView&, MNTBaseElementView&) {
    if (m_videoPlayerView)
        m_videoPlayerView->refreshDisplay();
}

void MNTVideoProjectEditViewController::elementsViewElementViewDraggEndedAtPoint(MNTVideoPlayerElementsView&, MNTBaseElementView&, const ui::Point&) {
    saveProject(m_videoProject);
}

void MNTVideoProjectEditViewController::elementsViewDeselectedAllElementViews(MNTVideoPlayerElementsView&) {
    m_mainMenuView->showMainMenu();
    m_videoScrubberView->deselectAllClipIconViews();
    // The button reappears over the preview while the user is tapping there. It ignores touches
    // until the animation completes, so a quick second tap doesn't start playback by accident.
    m_bigPlayButton->setUserInteractionEnabled(false);
    m_bigPlayButton->setHidden(false);
    setBigPlayImage("New Play");
    std::weak_ptr<ui::Button> button = m_bigPlayButton;
    // The animation changes nothing; it is used for its completion, which makes the button respond
    // again. The button is held weakly, so a pending completion doesn't keep it alive.
    ui::Animator::animate(0.15, [] {}, [button](bool) {
        if (auto b = button.lock())
            b->setUserInteractionEnabled(true);
    });
}

// The screen may close without handing over a clip. Then there is no view to update, but the
// project is saved in either case.
void MNTVideoProjectEditViewController::textEditViewControllerDismissedWithClip(ui::ViewController&, const std::shared_ptr<MNTTextClip>& clip) {
    if (clip)
        m_videoPlayerElementsView->updateElementViewWithClip(clip);
    saveProject(m_videoProject);
}
