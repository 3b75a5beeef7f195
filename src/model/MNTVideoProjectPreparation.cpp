// Making a decoded project playable: drop clips whose media is gone, open every clip's media,
// wait for the main track, sound effects, music and video effects, then build.
#include <atomic>
#include <mutex>

#include "av/Asset.hpp"
#include "draw/Image.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/MNTVoiceClip.hpp"
#include "model/NRVUtilities.hpp"

using foundation::Error;
using foundation::Time;
namespace dispatch = foundation::dispatch;

namespace {

// In seconds, read once when a preparation schedules its timer, so a change does not affect a wait
// whose timer is already running.
std::atomic<double> g_preparationTimeout { 600.0 };

// Matched exactly, including case, against each text clip's font name during preparation; a match
// is replaced with "BebasNeueBold".
const char* const kRetiredFonts[] = {
    "LastParadise", "FaithAndGloryOne", "FaithAndGloryTwo", "ForftyScribble", "Hoverage", "TrueLies", "ItsHoliday-regular",
    "PeachMilk", "Adventure", "Riffic", "AlwaysForever-Bold", "Existence-Light", "RingbearerMedium", "Backtothefuture2002-Regular",
};

// The shared state of one preparation: which kinds are still pending and whether it has ended.
struct PreparationWait : std::enable_shared_from_this<PreparationWait> {
    // The order matters twice: the values index both the pending flags and the message table in
    // failWithPending, and the lowest pending kind is the one reported. Voice-overs have no kind
    // because nothing waits for them.
    enum Kind { MainTrack = 0, Sound, Music, Effects, KindCount };
    std::shared_ptr<MNTVideoProject> project;
    MNTErrorCompletion completion;
    bool pending[KindCount] { true, true, true, true };
    // Set once by end() and never cleared; it makes late callbacks and a second end harmless after
    // a time-out or failure.
    bool ended { false };
    std::shared_ptr<dispatch::Timer> timeout;

    // On main: ends the wait with the text naming the first pending kind.
    void failWithPending() {
        static const char* texts[KindCount] = { "Video clips couldn't be loaded", "Sound clips couldn't be loaded",
                                                "Music clips couldn't be loaded", "VFX clips couldn't be loaded" };
        // With Sound and Effects both pending the message names sound clips, as Sound comes first.
        // When a main-track clip fails, MainTrack is still pending, so the text is the video clip
        // one and the clip's own error is not passed on.
        for (int k = 0; k < KindCount; ++k) {
            if (pending[k]) {
                end(MNTConstants::createErrorWithText(std::string("Project could not be prepared in time!\n\n") + texts[k]));
                return;
            }
        }
    }

    // Delivers the result at most once. The flag is set before the completion runs, so a nested
    // call returns at once. Dropping the timer matters for ownership too: its block holds this
    // wait and the wait holds the timer, a cycle that would otherwise keep both alive.
    void end(std::optional<Error> error) {
        if (ended)
            return;
        ended = true;
        if (timeout) {
            timeout->invalidate();
            timeout.reset();
        }
        if (completion)
            completion(error);
    }

    // Marks one kind finished and starts the build when it was the last. With Sound, Music and
    // Effects done but MainTrack pending it just returns; the later MainTrack call goes on to
    // build.
    void kindDone(Kind kind) {
        pending[kind] = false;
        for (bool p : pending)
            if (p)
                return;
        if (ended)
            return;
        // The time limit covers opening media only, so it is lifted before the composition is
        // built.
        if (timeout) {
            timeout->invalidate();
            timeout.reset();
        }
        build();
    }

    // Makes sure the project has its silent audio asset, then rebuilds the composition and ends
    // the wait with that result. The lambdas hold the wait, which keeps it alive until the rebuild
    // reports back.
    void build() {
        auto self = shared_from_this();
        auto afterSilence = [self] {
            self->project->rebuildCompositionForPreparation([self](const std::optional<Error>& error) { self->end(error); });
        };
        if (project->silentAudioAsset()) {
            afterSilence();
            return;
        }
        auto asset = MNTVideoProject::makeSilentAudioAsset();
        project->setSilentAudioAsset(asset);
        // Tracks are loaded before the rebuild starts, and the hop brings the rebuild back to the
        // main queue.
        asset->loadValuesAsynchronously({ "tracks" }, [afterSilence] { dispatch::asyncMain(afterSilence); });
    }

    // Opens the main-track clips one at a time, in track order, saving after each.
    void prepareNextMainTrackClip() {
        // A clip may finish opening after the time-out has ended the wait; this stops the chain
        // from opening further clips.
        if (ended)
            return;
        // The scan restarts from the front each time instead of keeping an index, so it follows
        // the list as it is now. With A loaded and B and C not, this call opens B and returns; the
        // next call passes A and B and opens C.
        for (auto& clip : project->videoClips()) {
            if (clip->isAssetLoaded())
                continue;
            if (clip->isAssetLoading())
                return;
            auto self = shared_from_this();
            clip->prepareAssetWithCompletionBlock([self](const std::optional<Error>& error) {
                dispatch::asyncMain([self, error] {
                    // The chain neither waits for this save nor looks at its outcome, so a failed
                    // write does not stop the preparation. It also runs when the clip failed to
                    // open.
                    MNTVideoProjectHandler::saveVideoProject(self->project, [](bool) {});
                    if (error) {
                        // A clip that cannot be opened now will not open by waiting.
                        self->failWithPending();
                        return;
                    }
                    self->prepareNextMainTrackClip();
                });
            });
            return;
        }
        // Reached when no clip is left to open, which includes an empty track.
        kindDone(MainTrack);
    }
};

}  // namespace

void MNTVideoProject::setPreparationTimeoutForTesting(double seconds) { g_preparationTimeout = seconds; }

void MNTVideoProject::rebuildCompositionForPreparation(MNTErrorCompletion completion) { rebuildComposition(std::move(completion)); }

// Runs in two stages: main-track clips without a media file are removed, then the remaining media
// is opened under one shared PreparationWait. The completion is posted to the main queue even when
// the result is already known there, so it does not run inside the call that produced it.
void MNTVideoProject::prepareWithCompletionBlock(MNTErrorCompletion completion) {
    auto project = self();
    auto onMain = [completion](const std::optional<Error>& error) {
        dispatch::asyncMain([completion, error] {
            if (completion)
                completion(error);
        });
    };
    // A main-track clip that fails to open fails the whole preparation, whereas a failing sound,
    // music or effect clip is just removed. Clips with missing media therefore have to go before
    // the wait begins.
    removeVideoClipsWithoutAssetFromIndex(0, [project, onMain](const std::optional<Error>&) {
        auto wait = std::make_shared<PreparationWait>();
        wait->project = project;
        wait->completion = onMain;

        // The empty completion means the build can start while voice-overs are still opening.
        project->prepareVoiceClipsWithIndex(0, [](const std::optional<Error>&) {});
        // For an empty list the completion runs inside this call. The build still cannot start
        // early, since MainTrack stays pending until the overlay and font steps below are over.
        project->prepareSoundFXClipsWithIndex(0, [wait](const std::optional<Error>&) { wait->kindDone(PreparationWait::Sound); });
        project->prepareMusicClipsWithIndex(0, [wait](const std::optional<Error>&) { wait->kindDone(PreparationWait::Music); });
        project->prepareVideoEffectClipsWithIndex(0, [wait](const std::optional<Error>&) { wait->kindDone(PreparationWait::Effects); });

        auto overlay = project->overlayClip();
        auto overlayPath = overlay ? MNTConstants::getAssetPathWithProjectID(overlay->projectID(), *overlay) : std::nullopt;
        // A project with no overlay takes this branch as well. The engine's own removal is used
        // when installed; otherwise the overlay is simply cleared.
        if (!overlayPath || !foundation::files::exists(*overlayPath)) {
            if (auto remove = MNTVideoProject::engine().removeOverlayClips)
                remove(project);
            else
                project->setOverlayClip(nullptr);
        }

        for (auto& text : project->textClips()) {
            for (const char* retired : kRetiredFonts) {
                if (text->fontName() == retired) {
                    text->setFontName("BebasNeueBold");
                    break;
                }
            }
        }

        if (!wait->ended) {
            // The timer keeps the wait alive until it ends, even when a stuck preparation has
            // dropped its completion; ending the wait drops the timer.
            wait->timeout = dispatch::Timer::scheduled(g_preparationTimeout.load(), false, [wait](dispatch::Timer&) { wait->failWithPending(); });
            // Comes after the timer is set, because an empty or fully loaded track finishes inside
            // this call and kindDone must find the timer to cancel it.
            wait->prepareNextMainTrackClip();
        }
    });
}

// Walks the main track by calling itself, one clip per step. File checks run on a background
// queue, while removals and the completion run on the main queue. The list is read again at each
// step, an index outside it ends the walk, and the completion gets no error.
void MNTVideoProject::removeVideoClipsWithoutAssetFromIndex(int32_t index, MNTErrorCompletion completion) {
    auto project = self();
    dispatch::globalQueue(dispatch::Priority::High)->async([project, index, completion] {
        auto clips = project->videoClips();
        if (clips.empty() || index < 0 || index >= static_cast<int32_t>(clips.size())) {
            dispatch::asyncMain([completion] {
                if (completion)
                    completion(std::nullopt);
            });
            return;
        }
        auto clip = clips[static_cast<size_t>(index)];
        auto path = MNTConstants::getAssetPathWithProjectID(clip->projectID(), *clip);
        if (path && foundation::files::exists(*path)) {
            dispatch::asyncMain([project, index, completion] { project->removeVideoClipsWithoutAssetFromIndex(index + 1, completion); });
            return;
        }
        dispatch::asyncMain([project, clip, index, completion] {
            // The index stays the same because the following clip moves into the gap. For A, B, C
            // with B's file missing, the steps are 0, 1 (B removed), 1 (now C), then 2, which is
            // past the end.
            project->removeVideoClipAndOtherClipsOnIt(clip, false, [project, index, completion](const std::vector<std::string>&, const std::optional<Error>&) {
                project->removeVideoClipsWithoutAssetFromIndex(index, completion);
            });
        });
    });
}

// Opens the clips of one kind in sequence; T selects both the list and the matching remove call,
// with video effects as the final else. A clip that fails is removed from the project, so the
// completion is called without an error.
template <class T>
void MNTVideoProject::prepareKindWithIndex(int32_t index, MNTErrorCompletion completion) {
    std::vector<std::shared_ptr<T>> list;
    if constexpr (std::is_same_v<T, MNTSoundClip>)
        list = soundFXClips();
    else if constexpr (std::is_same_v<T, MNTVoiceClip>)
        list = voiceClips();
    else if constexpr (std::is_same_v<T, MNTMusicClip>)
        list = musicClips();
    else
        list = videoFXclips();
    if (index < 0 || index >= static_cast<int32_t>(list.size())) {
        if (completion)
            completion(std::nullopt);
        return;
    }
    auto clip = list[static_cast<size_t>(index)];
    auto project = self();
    clip->prepareAssetWithCompletionBlock([project, clip, index, completion](const std::optional<Error>& error) {
        // The list is changed and the next step started on the main queue, wherever the clip
        // reported from.
        dispatch::asyncMain([project, clip, index, completion, error] {
            int32_t next = index + 1;
            if (error) {
                if constexpr (std::is_same_v<T, MNTSoundClip>)
                    project->removeSoundFXClip(clip);
                else if constexpr (std::is_same_v<T, MNTVoiceClip>)
                    project->removeVoiceClip(clip);
                else if constexpr (std::is_same_v<T, MNTMusicClip>)
                    project->removeMusicClip(clip);
                else
                    project->removeVideoFXClip(clip);
                // After a removal the next clip sits at this same index; adding one would skip it.
                next = index;
            }
            project->prepareKindWithIndex<T>(next, completion);
        });
    });
}

void MNTVideoProject::prepareSoundFXClipsWithIndex(int32_t index, MNTErrorCompletion completion) { prepareKindWithIndex<MNTSoundClip>(index, std::move(completion)); }
void MNTVideoProject::prepareVoiceClipsWithIndex(int32_t index, MNTErrorCompletion completion) { prepareKindWithIndex<MNTVoiceClip>(index, std::move(completion)); }
void MNTVideoProject::prepareMusicClipsWithIndex(int32_t index, MNTErrorCompletion completion) { prepareKindWithIndex<MNTMusicClip>(index, std::move(completion)); }
void MNTVideoProject::prepareVideoEffectClipsWithIndex(int32_t index, MNTErrorCompletion completion) { prepareKindWithIndex<MNTVideoEffectClip>(index, std::move(completion)); }

// Replaces the project's thumbnail with the opening frame of the first main-track clip. The old
// file is deleted first, so when the track is empty, the clip's asset is not open or no frame can
// be grabbed, the project is left without a thumbnail rather than with an outdated one.
void MNTVideoProject::updateThumbnailImage() {
    std::string path = MNTConstants::getProjectThumbnailPhotoPathWithProjectID(projectID());
    if (foundation::files::exists(path) && !NRVFileUtils::nrv_deleteFileWithPath(path))
        return;
    auto clips = videoClips();
    if (clips.empty() || !clips.front()->asset())
        return;
    auto grab = engine().imageOfAsset;
    if (!grab)
        return;
    auto image = grab(clips.front()->asset(), Time::zero(), { 640, 360 });
    if (!image)
        return;
    (void)draw::writePNG(*image, path);
}
