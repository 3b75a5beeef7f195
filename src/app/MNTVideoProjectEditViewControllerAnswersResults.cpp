// The editor's answers to the browsers, pickers and clip screens it presents: new effects,
// sounds, music, pictures and voice-overs at the play head, the video picker's new clips, the
// clip edit screen's result, and trims, cuts and splits of a main-track clip.
#include <algorithm>

#include "app/MNTVideoProjectEditViewController.hpp"
#include "av/Asset.hpp"
#include "editor/MNTImageElementView.hpp"
#include "editor/MNTVideoEffectElementView.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Log.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTSound.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/UIImageExtras.hpp"
#include "ui/AlertController.hpp"
#include "ui/Window.hpp"
#include "ui/ProgressOverlay.hpp"

using foundation::Time;
using foundation::TimeRange;

namespace {

std::string L(const std::string& key) { return MNTConstants::getLocalizedString(key); }

// Drops the handler's success flag, so the optional callback runs after a failed save as well as a
// good one.
void saveProject(const std::shared_ptr<MNTVideoProject>& project, std::function<void()> saved = {}) {
    MNTVideoProjectHandler::saveVideoProject(project, [saved](bool) {
        if (saved)
            saved();
    });
}

// Title and message are localization keys, looked up here; callers pass the plain text and must
// not localize it first.
std::shared_ptr<ui::AlertController> okAlert(const std::string& title, const std::string& message) {
    auto alert = ui::AlertController::make(L(title), L(message), ui::AlertControllerStyle::Alert);
    alert->addAction(ui::AlertAction::make(L("OK"), ui::AlertActionStyle::Default));
    return alert;
}

}  // namespace

// ---- Browsers and pickers ----

void MNTVideoProjectEditViewController::addVideoEffectViewControllerSelecteVideodEffect(MNTAddVideoEffectViewController&,
                                                                                       const std::shared_ptr<MNTVideoEffect>& effect) {
    if (!effect)
        return;
    auto clip = std::make_shared<MNTVideoEffectClip>(effect, m_videoProject->projectID());
    clip->setStartTime(m_currentTime);
    clip->setHasSound(true);
    clip->setVolume(1);
    clip->setScale(1);
    clip->setContentMode(effect->contentMode());
    clip->setName(effect->name());
    clip->setProductID(effect->productID());

    // The effect ends with the video clip under the play head, or at its own end when that comes
    // first. At or past the project's end no clip is there: the effect keeps its own length.
    TimeRange range;
    if (auto under = m_videoProject->getVideoClipAtTime(m_currentTime)) {
        range = clip->getTimeRangeByTrappingInside(*under, m_currentTime);
    } else {
        auto movie = av::URLAsset::make(clip->assetURLString());
        range = TimeRange::make(Time::zero(), movie->duration());
    }
    // A movie that cannot be opened has no length to place.
    if (!range.duration.isNumeric() || range.duration <= Time::zero()) {
        // The test above also catches a range of no length from the trapping call, not just a
        // movie without one. Returning here leaves the project untouched, as the clip has not been
        // added yet.
        ui::ProgressOverlay::showError(L("This video effect cannot be played"));
        return;
    }
    clip->setTrimTimeRange(range);
    // The trim range counts from the start of the effect's movie, while the limit concerns the
    // timeline. So only its length is used, laid at the play head: a 3 s range at 12 s is tested
    // as 12 s to 15 s.
    if (!checkIfAllowedToAddNewClip(nullptr, MNTClipTypeVideoEffect, TimeRange::make(m_currentTime, range.duration))) {
        presentViewController(okAlert("Can't add more video effects",
                                      "You can have at most 2 simultaneously running video effects. Consider adding this new one at a "
                                      "different time interval."),
                              true);
        return;
    }
    ui::ProgressOverlay::show();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    // The player view, the timeline icon and the menu all wait for the project to accept the clip,
    // so an error here leaves nothing on screen that would have to be taken back.
    m_videoProject->addClip(clip, MNTAddClipOperationAppendCopy, [weak, clip](const std::optional<foundation::Error>& error) {
        foundation::dispatch::asyncMain([weak, clip, error] {
            auto me = weak.lock();
            if (!me)
                return;
            if (error) {
                ui::ProgressOverlay::showError(error->message);
                return;
            }
            me->m_videoPlayerElementsView->addElementView(MNTVideoEffectElementView::initWithVideoEffectClip(clip, me->m_videoProject->videoPlayerSize()));
            // The lambda takes its locals by reference, so it may only be run before this block
            // returns. The other calls of handOverAndSave in these answers rely on the same thing.
            me->handOverAndSave(
                clip->startTime(), false,
                [&] {
                    me->m_videoScrubberView->addClipIconWithClip(clip, true, nullptr);
                    me->m_mainMenuView->showMenuForClip(clip);
                },
                true);
        });
    });
}

void MNTVideoProjectEditViewController::addSoundEffectViewControllerSelectedSoundEffect(MNTAddSoundEffectViewController&,
                                                                                       const std::shared_ptr<MNTSound>& sound) {
    if (!sound)
        return;
    // Measured before anything is added, because the limit check needs the whole stretch the sound
    // would cover and not just its start. An empty result means there is no length to test, and
    // the sound is refused.
    auto length = getAssetDurationOfTrackWithType(av::MediaType::Audio, sound->fileName(), sound->fileExtension());
    if (!length) {
        ui::ProgressOverlay::showError(L("The sound cannot be played"));
        return;
    }
    if (!checkIfAllowedToAddNewClip(nullptr, MNTClipTypeSound, TimeRange::make(m_currentTime, *length))) {
        presentViewController(okAlert("Can't add more sound effects",
                                      "You can have at most 5 simultaneous sound effects. Consider adding this new one at a different "
                                      "time interval."),
                              true);
        return;
    }
    addSoundAtTime(m_currentTime, sound);
}

void MNTVideoProjectEditViewController::addMusicViewControlerSelectedMusic(MNTAddMusicViewController&, const std::shared_ptr<MNTSound>& music) {
    if (!music)
        return;
    std::optional<Time> length;
    // Music comes in two forms: songs from the user's library are reached by their asset URL, all
    // others by file name and extension. Both branches leave a length or nothing, so the refusal
    // and the limit check below serve them alike.
    if (auto song = std::dynamic_pointer_cast<MNTiTunesMusic>(music)) {
        av::URLAssetOptions options;
        // Without this option the framework may give an estimated duration for some compressed
        // formats, and the limit check would then work with the wrong end time.
        options.preferPreciseDurationAndTiming = true;
        auto tracks = av::URLAsset::make(song->assetURL(), options)->tracksWithMediaType(av::MediaType::Audio);
        if (!tracks.empty())
            length = tracks.front()->timeRange().duration;
    } else {
        length = getAssetDurationOfTrackWithType(av::MediaType::Audio, music->fileName(), music->fileExtension());
    }
    // A song without sound has nothing to place.
    if (!length) {
        ui::ProgressOverlay::showError(L("The song cannot be played"));
        return;
    }
    if (!checkIfAllowedToAddNewClip(nullptr, MNTClipTypeMusic, TimeRange::make(m_currentTime, *length))) {
        presentViewController(okAlert("Can't add more music",
                                      "You can have at most 3 simultaneous music. Consider adding this new one at a different time interval."),
                              true);
        return;
    }
    addMusicAtTime(m_currentTime, music);
}

void MNTVideoProjectEditViewController::addImageViewControllerSelectedImage(MNTAddImageViewController&, const std::shared_ptr<const draw::Image>& image) {
    if (!image)
        return;
    auto clip = std::make_shared<MNTImageClip>();
    // The picture is scaled to a 1080 by 1080 box before it goes into the clip, so a large photo
    // is not carried through the project at full size.
    auto fitted = UIImageExtras::nrv_imageWithNewSize(*image, { 1080, 1080 }, true);
    clip->setImage(fitted);
    clip->setOpacity(1);
    clip->setStartTime(m_currentTime);
    // A picture has no length of its own, so it starts with three seconds; the limit check below
    // tests exactly that stretch.
    clip->setDuration(Time::make(3, 1));
    const ui::Size bounds = m_videoPlayerElementsView->bounds().size;
    clip->setPosition({ bounds.width / 2, bounds.height / 2 });
    const foundation::Size size = fitted ? fitted->size() : image->size();
    // The width is fixed at 100 and the height follows the picture's proportions: 1080 by 540
    // gives 100 by 50. A width of zero gives a square, which avoids dividing by zero. When scaling
    // returned no picture, the proportions come from the one passed in.
    clip->setSize({ 100, size.width > 0 ? 100 * size.height / size.width : 100 });
    clip->setScale(1);
    // Two tenths of a second each, so the two animations together take 0.4 s of the three seconds.
    clip->setAnimateInDuration(Time::make(2, 10));
    clip->setAnimateOutDuration(Time::make(2, 10));
    clip->setAnimateInType(0);
    clip->setAnimateOutType(0);
    // Checked here as well as on drags: a picture added over the limit could never be moved.
    if (!checkIfAllowedToAddNewClip(nullptr, MNTClipTypeImage, TimeRange::make(m_currentTime, clip->duration()))) {
        // Neither the player nor the project knows the clip yet, so a refusal has nothing to undo.
        ui::ProgressOverlay::showError(clipLimitRefusalText(MNTClipTypeImage));
        return;
    }
    // The picture appears over the player at once; its timeline icon and menu follow when the
    // project has answered.
    m_videoPlayerElementsView->addElementView(MNTImageElementView::initWithImageClip(clip));
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    m_videoProject->addClip(clip, MNTAddClipOperationInsertAfter, [weak, clip](const std::optional<foundation::Error>&) {
        foundation::dispatch::asyncMain([weak, clip] {
            auto me = weak.lock();
            if (!me)
                return;
            me->m_videoScrubberView->addClipIconWithClip(clip, true, nullptr);
            me->m_mainMenuView->showMenuForClip(clip);
            if (me->m_videoPlayerView)
                me->m_videoPlayerView->pause();
            me->m_bigPlayButton->setHidden(true);
            saveProject(me->m_videoProject);
            me->m_videoScrubberView->updateWithReloadingVideoFrames(true);
        });
    });
}

void MNTVideoProjectEditViewController::addVoiceViewControllerDidFinishWithAudioAtPath(MNTAddVoiceViewController&, const std::string& path) {
    auto voice = std::make_shared<MNTVoice>();
    voice->setName("Voice");
    voice->setAssetURL(path);
    // The recording's length, checked against the voice-over limit as every other kind is.
    auto tracks = av::URLAsset::make(path)->tracksWithMediaType(av::MediaType::Audio);
    // Only a recording with an audio track has a length to test. The first track's length, laid
    // from the play head, is the stretch that counts against the limit.
    if (!tracks.empty() &&
        !checkIfAllowedToAddNewClip(nullptr, MNTClipTypeVoice, TimeRange::make(m_currentTime, tracks.front()->timeRange().duration))) {
        ui::ProgressOverlay::showError(clipLimitRefusalText(MNTClipTypeVoice));
        return;
    }
    addVoiceAtTime(m_currentTime, voice);
}

void MNTVideoProjectEditViewController::assetPickerControllerCanceled(ui::ViewController& picker) {
    picker.dismissViewControllerAnimated(true);
}

// The picker passes no assets here. It was given the project when the add button opened it, so
// this answer only reads the project's clips again and brings the editor's views up to date.
void MNTVideoProjectEditViewController::assetPickerControllerFinishedPickingAssets(ui::ViewController& picker) {
    ui::ProgressOverlay::showWithStatus(L("CREATING CLIPS"));
    m_videoScrubberView->cancelBuildingVideoBufferThumbs();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    // The refresh waits until the picker is off the screen and then for another turn of the main
    // queue. The editor is held weakly throughout, so it may go away in the meantime.
    picker.dismissViewControllerAnimated(true, [weak] {
        foundation::dispatch::asyncMain([weak] {
            auto me = weak.lock();
            if (!me)
                return;
            me->reloadClipList();
            // The project's length before the picker opened. If it was 12 s, the editor comes back
            // at 12 s, where the first of the new clips begins.
            me->handOverAndSave(me->m_lastVideoClipEndTime, true, [&] {
                me->m_mainMenuView->showMainMenu();
                me->m_videoScrubberView->setHidden(false);
                if (me->m_videoPlayerView)
                    me->m_videoPlayerView->setHidden(false);
                me->m_bigPlayButton->setHidden(false);
                // On an iPad this button stays hidden even though the other controls are shown.
                me->m_fullScreenPreviewButton->setHidden(ui::Screen::main().idiom == ui::Screen::Idiom::Pad);
                me->m_saveVideoButton->setHidden(false);
                auto entries = me->m_videoProject->videoAndTransitionClips();
                // The last entry stands at the end of the track, where the view scrolls next. The
                // list can be empty, and back() on an empty vector is undefined.
                if (!entries.empty())
                    me->m_clipListView->showInstructionLabelForClip(entries.back());
                me->m_clipListView->scrollToFooterView();
            });
        });
    });
}

// ---- Clip edit screen ----

void MNTVideoProjectEditViewController::videoClipEditViewControllerAcceptedWithVideoClipTimeRangesForClipRemovalTimeRangesForShiftForward(
    ui::ViewController&, const std::shared_ptr<MNTVideoClip>& clip, const std::vector<TimeRange>& removalRanges,
    const std::vector<TimeRange>& shiftRanges) {
    // A null clip returns before the overlay is shown; otherwise the overlay would stay up with no
    // later step to end it.
    if (!clip)
        return;
    ui::ProgressOverlay::show();
    m_videoScrubberView->cancelBuildingVideoBufferThumbs();
    auto asset = clip->asset();
    // The asset and the trim start are read here, on the calling thread, so the background block
    // works on its own copies and does not read the clip while the editor may be changing it.
    const Time at = clip->trimTimeRange().start;
    // Drawing a frame from a movie can be slow, so it runs off the main queue, and the result goes
    // back there to be stored. Nothing below waits for it. If no frame comes back, the clip keeps
    // the thumbnail it had.
    foundation::dispatch::async(foundation::dispatch::globalQueue(foundation::dispatch::Priority::High), [clip, asset, at] {
        auto thumbnail = MNTVideoHandler::getUIImageOfVideoAsset(asset, at, { 190, 190 });
        foundation::dispatch::asyncMain([clip, thumbnail] {
            if (thumbnail)
                clip->setThumbnailImage(thumbnail);
        });
    });
    reloadClipList();
    m_mainMenuView->showMainMenu();

    // Both lists hold ranges of the timeline as it was. Removals go first (all judged on that
    // timeline, the model shifts from the latest range back); a shift range then starts earlier
    // by the removed time ahead of it, and shifts run from the latest start back, so no range
    // moves clips that a later one still has to find at their old times.
    std::vector<TimeRange> removals = removalRanges;
    std::sort(removals.begin(), removals.end(), [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
    m_videoProject->removeClipsAtTimeRanges(removals, true, [this](const std::vector<std::string>& removed) { removeElementViews(removed); });
    std::vector<TimeRange> shifts;
    for (auto range : shiftRanges) {
        // Only removals that end at or before the range's start count. With removals of 2 s to 3 s
        // and 5 s to 7 s, a shift given at 10 s starts at 7 s, because three seconds ahead of it
        // are gone. The range keeps its length; only its start moves.
        Time removedBefore = Time::zero();
        for (auto& r : removals)
            if (r.end() <= range.start)
                removedBefore = removedBefore + r.duration;
        range.start = range.start - removedBefore;
        shifts.push_back(range);
    }
    // Why the latest shift must go first: take shifts of 1 s at 4 s and 2 s at 8 s, and an
    // overlaid clip at 7.5 s. From the back, only the first shift reaches it and it ends at 8.5 s.
    // From the front it would already be at 8.5 s when the second came, and would be moved again.
    std::sort(shifts.begin(), shifts.end(), [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
    m_videoProject->shiftForwardClipsForTimeRanges(shifts, nullptr);

    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    // Comes after the removals and shifts, since a forward shift can push an overlaid clip past
    // the end of the project. Preparation is started from the completion, so it works on the final
    // set of clips.
    removeClipsOutsideProjectTimerangeWithCompletionBlock([weak, clip](const std::optional<foundation::Error>&) {
        auto me = weak.lock();
        if (!me)
            return;
        me->m_videoProject->prepareWithCompletionBlock([weak, clip](const std::optional<foundation::Error>& error) {
            auto me = weak.lock();
            if (!me)
                return;
            if (error) {
                ui::ProgressOverlay::showError(error->message);
                return;
            }
            // The clip may have moved, so its start is read only after preparation. A clip that
            // starts at exactly zero is shown at m_insteadOfkCMTimeZero instead.
            Time t = clip->startTime() == Time::zero() ? me->m_insteadOfkCMTimeZero : clip->startTime();
            me->handOverAndSave(t, true, [&] {
                // Clears the selection before the reload, so the strip comes back with no clip
                // selected, in keeping with the main menu shown above.
                me->m_clipListView->deselectAllItems();
                me->m_clipListView->reloadData();
            });
        });
    });
}

// ---- Trim, cut and split ----

void MNTVideoProjectEditViewController::videoClipTrimViewControllerVideoClipTrimStartTimeTrimEndTime(ui::ViewController&,
                                                                                                    const std::shared_ptr<MNTVideoClip>& clip,
                                                                                                    const Time& start, const Time& end) {
    if (!clip)
        return;
    ui::ProgressOverlay::showWithStatus(L("Trimming video..."));
    // Start and end count from the clip's own beginning, not from the project's, and name the part
    // to keep.
    trimVideoClip(clip, start, end);
}

// Start and end name the part to throw away, counted from the clip's beginning. A cut that touches
// either end is turned into a trim of what remains; only a cut in the middle has a new movie
// written. That one takes the original's place in a chain of steps, each of which returns with a
// message if it fails.
void MNTVideoProjectEditViewController::videoClipTrimViewControllerVideoClipCutStartTimeCutEndTime(ui::ViewController&,
                                                                                                  const std::shared_ptr<MNTVideoClip>& clip,
                                                                                                  const Time& start, const Time& end) {
    if (!clip)
        return;
    const Time length = clip->duration();
    // A cut of the whole clip would write an empty movie.
    if (start <= Time::zero() && end >= length) {
        ui::ProgressOverlay::showError(L("Can't trim videos shorter than 0.5 seconds"));
        return;
    }
    ui::ProgressOverlay::showWithStatus(L("Cutting video..."));
    m_videoScrubberView->cancelBuildingVideoBufferThumbs();
    if (start == Time::zero()) {
        // The part to keep is the rest of the clip: cutting 0 s to 3 s from a 10 s clip keeps 3 s
        // to 10 s.
        trimVideoClip(clip, end, length);
        return;
    }
    if (end == length) {
        // The same at the other end: cutting 7 s to 10 s keeps 0 s to 7 s.
        trimVideoClip(clip, Time::zero(), start);
        return;
    }
    // The cut stretch in project time, taken while the original is still in its place: for a clip
    // at 20 s, a cut of 3 s to 5 s is 23 s to 25 s. The overlaid clips there are removed later. If
    // start is not before end, the list stays empty.
    const Time a = clip->startTime() + start, b = clip->startTime() + end;
    std::vector<TimeRange> removal;
    if (a < b)
        removal.push_back(TimeRange::fromTimeToTime(a, b));
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    MNTVideoHandler::cutVideoClip(clip, TimeRange::make(start, end - start), [weak, clip, removal](const std::shared_ptr<MNTVideoClip>& cut,
                                                                                                   const std::optional<foundation::Error>& error) {
        auto me = weak.lock();
        if (!me)
            return;
        if (error || !cut) {
            ui::ProgressOverlay::showError(error ? error->message : L("Cutting video failed"));
            return;
        }
        // The new clip goes in before the original comes out, so if adding it fails the original
        // is still in the track.
        me->m_videoProject->addClip(cut, MNTAddClipOperationCut, [weak, clip, cut, removal](const std::optional<foundation::Error>& error) {
            auto me = weak.lock();
            if (!me)
                return;
            if (error) {
                ui::ProgressOverlay::showError(error->message);
                return;
            }
            cut->setThumbnailImage(MNTVideoHandler::getUIImageOfVideoAsset(cut->asset(), cut->trimTimeRange().start, { 190, 190 }));
            me->m_videoProject->removeVideoClip(clip, true, [weak, cut, removal](const std::optional<foundation::Error>& error) {
                auto me = weak.lock();
                if (!me)
                    return;
                if (error) {
                    ui::ProgressOverlay::showError(error->message);
                    return;
                }
                // Reached only when the new clip is in and the original is out. A failure in any
                // earlier step returns with the overlaid clips untouched.
                me->m_videoProject->removeClipsAtTimeRanges(removal, true, [me](const std::vector<std::string>& removed) { me->removeElementViews(removed); });
                // The project is now shorter, so overlaid clips may lie beyond its new end; they
                // are dealt with before the project is prepared.
                me->removeClipsOutsideProjectTimerangeWithCompletionBlock([weak, cut](const std::optional<foundation::Error>&) {
                    if (auto me = weak.lock())
                        me->finishClipFileOperation(cut);
                });
            });
        });
    });
}

// Writes two movies, adds the first, then the second, then removes the original. Unlike a cut, it
// leaves the overlaid clips alone, because the two halves together fill the same stretch of the
// timeline.
void MNTVideoProjectEditViewController::videoClipTrimViewControllerVideoClipSplitAtTime(ui::ViewController&, const std::shared_ptr<MNTVideoClip>& clip,
                                                                                       const Time& time) {
    if (!clip)
        return;
    // A split at either end would write an empty movie.
    if (time <= Time::zero() || time >= clip->duration()) {
        // The time counts from the clip's beginning. For a 10 s clip, 0 s and 10 s are refused,
        // while 4 s gives halves of 4 s and 6 s.
        ui::ProgressOverlay::showError(L("Can't trim videos shorter than 0.5 seconds"));
        return;
    }
    ui::ProgressOverlay::showWithStatus(L("Splitting video..."));
    m_videoScrubberView->cancelBuildingVideoBufferThumbs();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    MNTVideoHandler::splitVideoClip(clip, time, [weak, clip](const std::shared_ptr<MNTVideoClip>& first, const std::shared_ptr<MNTVideoClip>& second,
                                                            const std::optional<foundation::Error>& error) {
        auto me = weak.lock();
        if (!me)
            return;
        if (error || !first || !second) {
            ui::ProgressOverlay::showError(error ? error->message : L("Splitting video failed"));
            return;
        }
        me->m_videoProject->addClip(first, MNTAddClipOperationSplit, [weak, clip, first, second](const std::optional<foundation::Error>& error) {
            auto me = weak.lock();
            if (!me)
                return;
            if (error) {
                ui::ProgressOverlay::showError(error->message);
                return;
            }
            first->setThumbnailImage(MNTVideoHandler::getUIImageOfVideoAsset(first->asset(), first->trimTimeRange().start, { 190, 190 }));
            // Started from the first half's completion and not beside it, so the halves enter the
            // project in order and the second is not added if the first failed.
            me->m_videoProject->addClip(second, MNTAddClipOperationSplit, [weak, clip, second](const std::optional<foundation::Error>& error) {
                auto me = weak.lock();
                if (!me)
                    return;
                if (error) {
                    ui::ProgressOverlay::showError(error->message);
                    return;
                }
                second->setThumbnailImage(MNTVideoHandler::getUIImageOfVideoAsset(second->asset(), second->trimTimeRange().start, { 190, 190 }));
                // The original goes last, only when both halves are in the project.
                me->m_videoProject->removeVideoClip(clip, true, [weak, clip](const std::optional<foundation::Error>& error) {
                    auto me = weak.lock();
                    if (!me)
                        return;
                    if (error) {
                        ui::ProgressOverlay::showError(error->message);
                        return;
                    }
                    // The original is out of the project but still held by the lambda. It is
                    // passed on just for its start time, which is where the first half was put.
                    me->finishClipFileOperation(clip);
                });
            });
        });
    });
}

// Prepares the changed project, then refreshes at the clip's start and saves.
void MNTVideoProjectEditViewController::finishClipFileOperation(const std::shared_ptr<MNTVideoClip>& shownClip) {
    // The last step of both the cut and the split. The overlay their callers put up is still
    // showing; an error message replaces it, and in that case the views are not refreshed and
    // nothing is saved here.
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    // Read before preparation starts, so the completion needs only a time and does not have to
    // keep the clip, which after a split no longer belongs to the project.
    const Time start = shownClip->startTime();
    m_videoProject->prepareWithCompletionBlock([weak, start](const std::optional<foundation::Error>& error) {
        auto me = weak.lock();
        if (!me)
            return;
        if (error) {
            ui::ProgressOverlay::showError(error->message);
            return;
        }
        // The strip is reloaded first, so it already shows the new clips when the editor moves to
        // the start time and saves.
        me->reloadClipList();
        me->handOverAndSave(start, true, [&] { me->showMainMenuOrNoClips(false); });
    });
}
