// The editor's clip operations: the per-kind limits and the timeline's icon gestures, adding
// sound effects, music and voice-overs, duplicating a main-track clip and replacing a clip by a
// trimmed copy.
#include <atomic>

#include "app/MNTVideoProjectEditViewController.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Identifiers.hpp"
#include "foundation/KeyedArchive.hpp"
#include "foundation/Log.hpp"
#include "media/MNTAddSoundEffectViewController.hpp"
#include "media/MNTNetworkHandler.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTSound.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/MNTVoiceClip.hpp"
#include "model/NRVUtilities.hpp"
#include "ui/ProgressOverlay.hpp"

using foundation::Error;
using foundation::Time;
using foundation::TimeRange;
namespace dispatch = foundation::dispatch;

namespace {

using ErrorCompletion = std::function<void(const std::optional<Error>&)>;

// Adds to count, so the caller starts it at zero. The moved clip is left out by its ID, or a clip
// dragged a little would collide with its own old place; with a null one all clips are compared.
// For a range of 2 to 5 s, a clip at 0 to 2 s is not counted and one at 4 to 8 s is. Clips count
// when they meet the range, whether or not they meet each other.
template <class T>
bool overlapsRange(const std::vector<std::shared_ptr<T>>& clips, const std::shared_ptr<MNTClip>& moved, const TimeRange& range, int& count) {
    for (const auto& x : clips) {
        if (!x || (moved && x->clipID() == moved->clipID()))
            continue;
        // Ranges that only touch share no time.
        Time start = foundation::maximum(x->startTime(), range.start);
        Time end = foundation::minimum(x->endTime(), range.end());
        if (start < end)
            ++count;
    }
    return true;
}

// "file:///a/b" and "/a/b" both name /a/b.
std::string fileSystemPath(const std::string& address) {
    const std::string scheme = "file://";
    // Only the seven characters of the scheme are cut, so the slash that starts the path stays. An
    // address without the scheme comes back unchanged.
    return address.compare(0, scheme.size(), scheme) == 0 ? address.substr(scheme.size()) : address;
}

// Dismisses the progress overlay when the last step of a chain lets go of it, unless an error
// text took its place; also when the editor went away in the middle.
class OverlayGuard {
public:
    // The callbacks of a chain share one guard through a shared_ptr, so this runs when the last of
    // them is destroyed, on whichever thread that happens. Hence the atomic flag and the hop to
    // the main queue.
    ~OverlayGuard() {
        if (m_armed)
            dispatch::asyncMain([] { ui::ProgressOverlay::dismiss(); });
    }
    void showError(const std::string& text) {
        // Disarmed before the text is queued; otherwise the destructor would queue a dismissal
        // behind it and take the message away.
        m_armed = false;
        dispatch::asyncMain([text] { ui::ProgressOverlay::showError(text); });
    }

private:
    std::atomic<bool> m_armed { true };
};

}  // namespace

// ---- Limits ----

int MNTVideoProjectEditViewController::clipLimitForType(int32_t type) {
    // Zero stands for kinds that are not limited this way, such as main-track clips, and
    // checkIfAllowedToAddNewClip turns it into a refusal. A new limited kind needs an entry here,
    // in the refusal text and in the check.
    switch (type) {
    case MNTClipTypeVideoEffect: return 2;
    case MNTClipTypeSound: return 5;
    case MNTClipTypeMusic: return 3;
    case MNTClipTypeText: return 20;
    case MNTClipTypeImage: return 5;
    case MNTClipTypeVoice: return 3;
    default: return 0;
    }
}

std::string MNTVideoProjectEditViewController::clipLimitRefusalText(int32_t type) {
    const char* text = nullptr;
    switch (type) {
    case MNTClipTypeText: text = "You can't have more than %d text boxes at the same time range"; break;
    case MNTClipTypeVideoEffect: text = "You can't have more than %d video effects playing at the same time"; break;
    case MNTClipTypeSound: text = "You can't have more than %d sound effects playing at the same time"; break;
    case MNTClipTypeMusic: text = "You can't have more than %d music playing at the same time"; break;
    case MNTClipTypeImage: text = "You can't have more than %d images at the same time range"; break;
    case MNTClipTypeVoice: text = "You can't have more than %d voice-overs at the same time range"; break;
    default: return "";
    }
    // The number goes in by replacement: a translated text is never used as a format.
    std::string localized = MNTConstants::getLocalizedString(text);
    // For sound effects "%d" becomes "5". A translation without the placeholder is shown as it is,
    // without a number.
    if (auto at = localized.find("%d"); at != std::string::npos)
        localized.replace(at, 2, std::to_string(clipLimitForType(type)));
    return localized;
}

// Answers whether one more clip of this kind may cover the range. Pass the clip itself when it is
// already in the project, as the drag does, so that it is not counted against its own limit.
bool MNTVideoProjectEditViewController::checkIfAllowedToAddNewClip(const std::shared_ptr<MNTClip>& clip, int32_t type,
                                                                    const TimeRange& range) const {
    const int limit = clipLimitForType(type);
    if (limit == 0 || !m_videoProject)
        return false;
    int n = 0;
    switch (type) {
    case MNTClipTypeVideoEffect: overlapsRange(m_videoProject->videoFXclips(), clip, range, n); break;
    case MNTClipTypeSound: overlapsRange(m_videoProject->soundFXClips(), clip, range, n); break;
    case MNTClipTypeMusic: overlapsRange(m_videoProject->musicClips(), clip, range, n); break;
    case MNTClipTypeText: overlapsRange(m_videoProject->textClips(), clip, range, n); break;
    case MNTClipTypeImage: overlapsRange(m_videoProject->imageClips(), clip, range, n); break;
    case MNTClipTypeVoice: overlapsRange(m_videoProject->voiceClips(), clip, range, n); break;
    default: return false;
    }
    // The count is of the other clips, so it must stay below the limit: with one video effect in
    // the range a second is allowed (1 < 2), with two a third is refused.
    return n < limit;
}

// The range a clip would take if dropped at the time, without changing the clip. Both the drag
// feedback and the drop use it, so they agree on what is allowed.
TimeRange MNTVideoProjectEditViewController::timeRangeOfClipMovedToTime(const std::shared_ptr<MNTClip>& clip, const Time& time) const {
    Time length = clip->duration();
    if (clip->type() == MNTClipTypeVideoEffect && m_videoProject) {
        // Past the last video clip there is nothing to trap the effect in: it keeps its own length.
        if (auto under = m_videoProject->getVideoClipAtTime(time))
            if (auto fx = std::dynamic_pointer_cast<MNTVideoEffectClip>(clip))
                length = fx->getTimeRangeByTrappingInside(*under, time).duration;
    }
    return TimeRange::make(time, length);
}

// ---- Timeline icons ----

void MNTVideoProjectEditViewController::videoScrubberViewTappedIconOfClip(MNTVideoScrubberView&, const std::shared_ptr<MNTClip>& clip) {
    if (!clip)
        return;
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    setBigPlayImage("New Play");
    m_mainMenuView->showMenuForClip(clip);
    m_videoPlayerElementsView->makeElementViewWithClip(clip, true);
    // The scrubber gets the real start, but the elements view gets m_insteadOfkCMTimeZero in place
    // of an exact zero.
    m_videoScrubberView->setCurrentTimeAnimated(clip->startTime(), true);
    m_videoPlayerElementsView->setCurrentTime(clip->startTime() == Time::zero() ? m_insteadOfkCMTimeZero : clip->startTime());
}

void MNTVideoProjectEditViewController::videoScrubberViewIconWithClipDragBeganAtTime(MNTVideoScrubberView&, const std::shared_ptr<MNTClip>&,
                                                                                     const Time&) {
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    setBigPlayImage("New Play");
}

void MNTVideoProjectEditViewController::videoScrubberViewIconWithClipDraggedToTime(MNTVideoScrubberView&, const std::shared_ptr<MNTClip>& clip,
                                                                                   const Time& time) {
    setBigPlayImage("New Play");
    if (!clip)
        return;
    m_videoPlayerElementsView->handleElementsVisibilityExcludingClip(clip, m_videoScrubberView->currentTime());
    // Dragging gives feedback only: the icon turns half transparent where a drop would be refused.
    // The clip's start time is not touched until the drop passes the same check.
    const bool allowed = checkIfAllowedToAddNewClip(clip, clip->type(), timeRangeOfClipMovedToTime(clip, time));
    m_videoScrubberView->setOpacity(allowed ? 1 : 0.5, clip);
}

void MNTVideoProjectEditViewController::videoScrubberViewIconWithClipDragEndedAtTime(MNTVideoScrubberView&, const std::shared_ptr<MNTClip>& clip,
                                                                                     const Time& time) {
    setBigPlayImage("New Play");
    if (!clip)
        return;
    // Checked before the start time is written, so a refused drop leaves the project as it was and
    // only the icon has to travel back.
    if (!checkIfAllowedToAddNewClip(clip, clip->type(), timeRangeOfClipMovedToTime(clip, time))) {
        ui::ProgressOverlay::showError(clipLimitRefusalText(clip->type()));
        m_videoScrubberView->moveClipIconToItsOriginalStartTimePosition(clip);
        return;
    }
    clip->setStartTime(time);
    saveDroppedClip(clip);
}

// For the other kinds the steps run one after another: save, build, attach, then put the player
// back at the current time. The build is started whatever the save reports.
void MNTVideoProjectEditViewController::saveDroppedClip(const std::shared_ptr<MNTClip>& clip) {
    // Texts and images are drawn over the preview, not by it: they need a save, not a build.
    if (clip->type() == MNTClipTypeText || clip->type() == MNTClipTypeImage) {
        MNTVideoProjectHandler::saveVideoProject(m_videoProject, [](bool saved) {
            if (!saved)
                ui::ProgressOverlay::showError("The project could not be saved. Try again.");
        });
        return;
    }
    ui::ProgressOverlay::show();
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    MNTVideoProjectHandler::saveVideoProject(m_videoProject, [weak](bool) {
        auto me = weak.lock();
        if (!me) {
            ui::ProgressOverlay::dismiss();
            return;
        }
        me->m_videoProject->prepareWithCompletionBlock([weak](const std::optional<Error>& error) {
            auto me = weak.lock();
            // Tested before the editor, so a failed build is reported even if the editor has gone.
            // The overlay is up from before the save, so each way out of the chain has to replace
            // or dismiss it.
            if (error) {
                ui::ProgressOverlay::showError(error->description());
                return;
            }
            if (!me) {
                ui::ProgressOverlay::dismiss();
                return;
            }
            // The new build must be attached before the time is set, so that the position applies
            // to it and not to the build it replaces.
            me->attachBuild(true);
            if (me->m_videoPlayerView)
                me->m_videoPlayerView->setCurrentTime(me->m_currentTime);
            ui::ProgressOverlay::dismiss();
            me->m_videoScrubberView->updateWithReloadingVideoFrames(true);
        });
    });
}

void MNTVideoProjectEditViewController::videoScrubberViewSelectedVideoClip(MNTVideoScrubberView&, const std::shared_ptr<MNTAssetClip>& clip) {
    m_bigPlayButton->setHidden(false);
    if (m_videoPlayerView)
        m_videoPlayerView->pause();
    // The button and the pause apply to whatever clip was tapped; the menu, element view and
    // selection need a video clip, so other asset clips stop here.
    auto video = std::dynamic_pointer_cast<MNTVideoClip>(clip);
    if (!video)
        return;
    m_videoPlayerElementsView->makeElementViewWithClip(video, true);
    m_videoScrubberView->deselectAllClipIconViews();
    showOptionsMenuForVideoClip(video);
    m_clipListView->selectItemForClip(video);
}

void MNTVideoProjectEditViewController::showOptionsMenuForVideoClip(const std::shared_ptr<MNTVideoClip>& clip) {
    m_clipListView->selectItemForClip(clip);
    m_mainMenuView->showMenuForClip(clip);
}

// ---- Sound effects, music and voice-overs ----

std::string MNTVideoProjectEditViewController::bundleSoundPath(const MNTSound& sound) { return MNTAddSoundEffectViewController::soundFilePath(sound); }

// Gives the length of the first track of the wanted type in a bundled file, not that of the whole
// file. A missing file, a file without such a track and a track of no length all give nullopt.
std::optional<Time> MNTVideoProjectEditViewController::getAssetDurationOfTrackWithType(av::MediaType type, const std::string& fileName,
                                                                                     const std::string& extension) {
    // A throwaway item that only carries the name and extension, so the path is worked out by the
    // same code as for a real sound.
    MNTSoundEffect item;
    item.setFileName(fileName);
    item.setFileExtension(extension);
    std::string path = bundleSoundPath(item);
    if (path.empty() || !foundation::files::isRegularFile(path))
        return std::nullopt;
    av::URLAssetOptions options;
    options.preferPreciseDurationAndTiming = true;
    auto track = av::URLAsset::make(path, options)->firstTrackWithMediaType(type);
    if (!track || !(track->timeRange().duration > Time::zero()))
        return std::nullopt;
    return track->timeRange().duration;
}

// Common end of the sound, music and voice adds, called from addClip's completion. The adder put
// up the overlay, which stays until the save ends or is replaced by the error text. Music passes
// false for addIcon and gets no icon here.
void MNTVideoProjectEditViewController::finishAudioAdd(const std::shared_ptr<MNTClip>& clip, const std::optional<Error>& error, bool addIcon) {
    if (error) {
        // Nothing was placed: no icon, no panel, no save.
        ui::ProgressOverlay::showError(error->message);
        return;
    }
    Time start = clip->startTime();
    refreshScrubberAndPlayerWithTime(start, false, true);
    if (addIcon)
        m_videoScrubberView->addClipIconWithClip(clip, true, nullptr);
    if (clip->type() != MNTClipTypeSound)
        m_videoScrubberView->updateWithReloadingVideoFrames(true);
    m_mainMenuView->showMenuForClip(clip);
    MNTVideoProjectHandler::saveVideoProject(m_videoProject, [](bool) { ui::ProgressOverlay::dismiss(); });
}

void MNTVideoProjectEditViewController::addSoundAtTime(const Time& time, const std::shared_ptr<MNTSound>& soundEffect) {
    if (!m_videoProject || !soundEffect)
        return;
    ui::ProgressOverlay::show();
    m_bigPlayButton->setHidden(true);
    auto clip = std::make_shared<MNTSoundClip>(bundleSoundPath(*soundEffect), m_videoProject->projectID());
    clip->setName(soundEffect->name());
    clip->setProductID(soundEffect->productID());
    clip->setStartTime(time);
    clip->setVolume(1);
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    // The editor is held weakly, so closing it during the add does not keep it alive. In that case
    // finishAudioAdd cannot run, and after a successful add the callback dismisses the overlay
    // itself.
    m_videoProject->addClip(clip, MNTAddClipOperationInsertAfter, [weak, clip](const std::optional<Error>& error) {
        if (auto me = weak.lock())
            me->finishAudioAdd(clip, error, true);
        else if (!error)
            ui::ProgressOverlay::dismiss();
    });
}

// Music comes from two places. A bundled piece is added straight away as a copy, so the
// application's own file stays put. A library item is first written to a temporary file, and that
// file is then moved into the project.
void MNTVideoProjectEditViewController::addMusicAtTime(const Time& time, const std::shared_ptr<MNTSound>& music) {
    if (!m_videoProject || !music)
        return;
    ui::ProgressOverlay::show();
    m_bigPlayButton->setHidden(true);
    auto library = std::dynamic_pointer_cast<MNTiTunesMusic>(music);
    std::string path;
    int32_t sourceType = 1;
    if (library) {
        path = library->assetURL();
        sourceType = 2;
    } else if (std::dynamic_pointer_cast<MNTBundleMusic>(music)) {
        path = bundleSoundPath(*music);
    }
    auto clip = std::make_shared<MNTMusicClip>(path, m_videoProject->projectID());
    clip->setName(music->name());
    clip->setMusicClipSourceType(sourceType);
    // Library items get the fixed ID "iTunes" with source type 2; others keep their own product ID
    // with type 1.
    clip->setProductID(sourceType == 2 ? std::string("iTunes") : music->productID());
    clip->setStartTime(time);
    clip->setVolume(1);
    clip->setFadeIn(true);
    clip->setFadeOut(true);

    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    // The project is held strongly while the editor is only weak, so a long import can still reach
    // the project after the editor has closed.
    auto project = m_videoProject;
    auto added = [weak, clip](const std::optional<Error>& error) {
        if (auto me = weak.lock())
            me->finishAudioAdd(clip, error, false);
        else if (!error)
            ui::ProgressOverlay::dismiss();
    };
    if (!library) {
        project->addClip(clip, MNTAddClipOperationAppendCopy, added);
        return;
    }
    // Each import writes its own file, so two imports never share one.
    std::string temporary = foundation::files::join(MNTConstants::getApplicationTempDirectory(),
                                                    "music-" + nrv_generateRandomStringWithLength(10) + ".m4a");
    MNTNetworkHandler::sharedManager()->saveMusicFromURL(
        library->assetURL(), temporary, [project, clip, temporary, added](bool done, std::optional<Error> error) {
            if (!done) {
                // A failed import may have left part of a file behind. The clip was not added yet,
                // so deleting the file is all there is to undo.
                NRVFileUtils::nrv_deleteFileWithPath(temporary);
                ui::ProgressOverlay::showError(foundation::format("%s\n\n%s", "Music couldn't be imported",
                                                                  error ? error->message.c_str() : ""));
                return;
            }
            // The clip was made with the library address. It must point at the imported file
            // before addClip, since that file is the one to be moved.
            clip->setAssetURLString(temporary);
            project->addClip(clip, MNTAddClipOperationAppendMove, added);
        });
}

void MNTVideoProjectEditViewController::addVoiceAtTime(const Time& time, const std::shared_ptr<MNTVoice>& voice) {
    if (!m_videoProject || !voice)
        return;
    ui::ProgressOverlay::show();
    m_bigPlayButton->setHidden(true);
    // The recording may be given as a file address or a plain path, while the file check and the
    // clip both work with the path.
    const std::string recording = fileSystemPath(voice->assetURL());
    // A move of a missing file would place a clip without media.
    if (!foundation::files::isRegularFile(recording)) {
        ui::ProgressOverlay::showError(MNTConstants::getLocalizedString1("The recording could not be found."));
        return;
    }
    auto clip = std::make_shared<MNTVoiceClip>(recording, m_videoProject->projectID());
    clip->setName(voice->name());
    clip->setStartTime(time);
    clip->setVolume(1);
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    m_videoProject->addClip(clip, MNTAddClipOperationAppendMove, [weak, clip](const std::optional<Error>& error) {
        if (auto me = weak.lock())
            me->finishAudioAdd(clip, error, true);
        else if (!error)
            ui::ProgressOverlay::dismiss();
    });
}

// ---- Duplicates ----

void MNTVideoProjectEditViewController::duplicateAsset(const std::shared_ptr<MNTVideoClip>& clip, ErrorCompletion completion) {
    auto project = m_videoProject;
    if (!project || !clip) {
        // Even a missing project or clip is answered through the main queue, like the other
        // outcomes, and not from inside the call.
        dispatch::asyncMain([completion] {
            if (completion)
                completion(MNTConstants::createErrorWithText("Invalid Clip Type!"));
        });
        return;
    }
    // The copy is made off the main thread; the project changes on it.
    dispatch::async(dispatch::globalQueue(dispatch::Priority::High), [project, clip, completion] {
        auto copied = foundation::copyByArchiving(*clip);
        // The path of the asset actually loaded wins over the stored string, which serves only
        // when the asset is not a URL asset.
        std::string loadedPath = clip->assetURLString();
        if (auto file = std::dynamic_pointer_cast<av::URLAsset>(clip->asset()))
            loadedPath = file->path();
        // The duplicate follows its source directly: a clip from 2 to 5 s gives a start of 5 s.
        Time start = clip->endTime();
        dispatch::asyncMain([project, copied, loadedPath, start, completion] {
            if (!copied) {
                if (completion)
                    completion(copied.error());
                return;
            }
            auto duplicate = copied.value();
            // Limits and element views tell clips apart by ID, so a duplicate sharing its source's
            // ID would be skipped in the count, and removing one view by ID could hit the other.
            // The new ID has to be set before the clip is added.
            duplicate->setClipID(nrv_generateRandomStringWithLength(10) + "-" + foundation::globallyUniqueString());
            duplicate->setAssetURLString(loadedPath);
            duplicate->setStartTime(start);
            project->addClip(duplicate, MNTAddClipOperationInsertAfter, [duplicate, completion](const std::optional<Error>& error) {
                // The picture is taken at the start of the trimmed part, so it shows the first
                // visible frame and not the first one in the file. It is set before completion, so
                // the caller can already draw it.
                if (auto asset = duplicate->asset())
                    duplicate->setThumbnailImage(MNTVideoHandler::getUIImageOfVideoAsset(asset, duplicate->trimTimeRange().start, { 190, 190 }));
                if (completion)
                    completion(error);
            });
        });
    });
}

// ---- Trim replacement ----

void MNTVideoProjectEditViewController::trimVideoClip(const std::shared_ptr<MNTVideoClip>& clip, const Time& s, const Time& e) {
    auto guard = std::make_shared<OverlayGuard>();
    if (!clip || !m_videoProject) {
        guard->showError(MNTConstants::getLocalizedString("Invalid Clip Type!"));
        return;
    }
    m_videoScrubberView->cancelBuildingVideoBufferThumbs();
    const Time a = clip->startTime(), b = clip->endTime();
    // s and e count from the clip's start, not from the project's. A clip at 10 to 20 s with s = 2
    // and e = 7 keeps 12 to 17 s, so 10 to 12 and 17 to 20 go on the removal list. This is worked
    // out now, from the original's place, before the project is changed. An untouched edge adds no
    // range.
    const Time a2 = a + s, b2 = a + e;
    std::vector<TimeRange> removed;
    if (a < a2)
        removed.push_back(TimeRange::fromTimeToTime(a, a2));
    if (b2 < b)
        removed.push_back(TimeRange::fromTimeToTime(b2, b));

    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    MNTVideoHandler::trimVideoClip(clip, s, e, [weak, guard, clip, removed](const std::shared_ptr<MNTVideoClip>& trimmed, const std::optional<Error>& error) {
        auto me = weak.lock();
        if (!me)
            return;
        // The missing clip, not the error, marks the failure; without an error text a general
        // message is shown.
        if (!trimmed) {
            guard->showError(error ? error->message : MNTConstants::getLocalizedString("The clip could not be trimmed"));
            return;
        }
        auto project = me->m_videoProject;
        // The copy goes in before the original comes out, so a failed trim or add ends before the
        // original is removed.
        project->addClip(trimmed, MNTAddClipOperationTrim, [weak, guard, clip, trimmed, removed, project](const std::optional<Error>& error) {
            auto me = weak.lock();
            if (!me)
                return;
            if (error) {
                guard->showError(error->message);
                return;
            }
            if (auto asset = trimmed->asset())
                trimmed->setThumbnailImage(MNTVideoHandler::getUIImageOfVideoAsset(asset, trimmed->trimTimeRange().start, { 190, 190 }));
            project->removeVideoClip(clip, true, [weak, guard, clip, trimmed, removed, project](const std::optional<Error>& error) {
                auto me = weak.lock();
                if (!me)
                    return;
                if (error) {
                    // Two clips for one would be saved: the new one and its file go again.
                    const std::string message = error->message;
                    project->removeVideoClip(trimmed, true, [weak, guard, message, project](const std::optional<Error>&) {
                        // The project is built again even if taking the copy out failed, so that
                        // the list and player follow what the project now holds. The first error
                        // is the one shown.
                        project->prepareWithCompletionBlock([weak, guard, message](const std::optional<Error>&) {
                            if (auto me = weak.lock()) {
                                me->reloadClipList();
                                me->attachBuild(true);
                            }
                            guard->showError(message);
                        });
                    });
                    return;
                }
                project->removeClipsAtTimeRanges(removed, true, [weak, guard, trimmed, project](const std::vector<std::string>& removedIDs) {
                    auto me = weak.lock();
                    if (!me)
                        return;
                    // The project has dropped these clips, but their views over the preview belong
                    // to the editor and must be removed by ID.
                    for (auto& id : removedIDs)
                        me->m_videoPlayerElementsView->removeElementViewWithClipID(id);
                    me->removeClipsOutsideProjectTimerangeWithCompletionBlock([weak, guard, trimmed, project](const std::optional<Error>&) {
                        // The trimmed project is saved before the build, so a build that fails
                        // does not prevent the save. The save's own result is not looked at.
                        MNTVideoProjectHandler::saveVideoProject(project, [weak, guard, trimmed, project](bool) {
                            project->prepareWithCompletionBlock([weak, guard, trimmed, project](const std::optional<Error>& error) {
                                if (error) {
                                    guard->showError(error->description());
                                    return;
                                }
                                auto me = weak.lock();
                                if (!me)
                                    return;
                                me->reloadClipList();
                                Time start = trimmed->startTime();
                                me->refreshScrubberAndPlayerWithTime(start, true, true);
                                // If the clean-up left no video clip, there is nothing to play,
                                // scrub or export, so those controls are hidden and the empty menu
                                // is shown.
                                if (!project->videoClips().empty()) {
                                    me->m_mainMenuView->showMainMenu();
                                } else {
                                    me->m_mainMenuView->showNoClipsView();
                                    if (me->m_videoPlayerView)
                                        me->m_videoPlayerView->setHidden(true);
                                    me->m_videoScrubberView->setHidden(true);
                                    me->m_bigPlayButton->setHidden(true);
                                    me->m_saveVideoButton->setHidden(true);
                                }
                            });
                        });
                    });
                });
            });
        });
    });
}

// Used after changes that may shorten the project. Without a project it reports success at once.
// The completion is held by the callback itself, so it is called even when the editor has gone;
// callers therefore check their own weak reference.
void MNTVideoProjectEditViewController::removeClipsOutsideProjectTimerangeWithCompletionBlock(ErrorCompletion completion) {
    if (!m_videoProject) {
        if (completion)
            completion(std::nullopt);
        return;
    }
    std::weak_ptr<MNTVideoProjectEditViewController> weak = self();
    m_videoProject->removeClipsOutsideProjectTimerange([weak, completion](const std::vector<std::string>& removedIDs, const std::optional<Error>& error) {
        // After an error no views are taken away; the error is handed on and the caller decides
        // whether to continue.
        if (!error) {
            // Queued, so the removal of the views runs after the caller went on.
            dispatch::asyncMain([weak, removedIDs] {
                if (auto me = weak.lock())
                    for (auto& id : removedIDs)
                        me->m_videoPlayerElementsView->removeElementViewWithClipID(id);
            });
        }
        if (completion)
            completion(error);
    });
}
