/*
 * Puts a movie on the project's overlay track and repeats it until the project's length is filled.
 * Setting or adding an overlay copies the file on a background queue, then moves to the main
 * queue, where place loads the movie, fills the track and records the clip as the project's
 * overlay. Errors end the chain early and travel through reply, which calls the completion on the
 * main queue.
 */
#include "engine/MNTOverlayTrack.hpp"

#include "av/Composition.hpp"
#include "av/VideoComposition.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/NRVUtilities.hpp"

using foundation::Error;
using foundation::Time;
using foundation::TimeRange;
namespace dispatch = foundation::dispatch;

namespace {

void reply(const MNTErrorCompletion& completion, std::optional<Error> error) {
    // The completion and error are captured by value because the block runs after this function
    // has returned.
    dispatch::asyncMain([completion, error] {
        if (completion)
            completion(error);
    });
}

// Copies the clip's file into the project; the clip then points at the copy.
std::optional<Error> copyIntoProject(const std::shared_ptr<MNTOverlayClip>& clip) {
    auto target = MNTConstants::getAssetPathWithProjectID(clip->projectID(), *clip);
    if (!target)
        return MNTConstants::createErrorWithText("Video track for overlay could not be found!");
    // A clip already pointing at the project's copy needs no work. Without this return, a failed
    // copy of the file onto itself would reach the cleanup below and delete the only file.
    if (clip->assetURLString() == *target)
        return std::nullopt;
    (void)foundation::files::createDirectory(foundation::files::parentPath(*target));
    auto copied = foundation::files::copyItem(clip->assetURLString(), *target);
    if (!copied) {
        // Removes whatever a failed copy left behind. The clip's path is changed only after
        // success, so it still names the original file here.
        NRVFileUtils::nrv_deleteFileWithPath(*target);
        return copied.error();
    }
    clip->setAssetURLString(*target);
    return std::nullopt;
}

// Steps 3 to 7: load the movie and fill the track.
void place(const std::shared_ptr<MNTVideoProject>& project, const std::shared_ptr<MNTOverlayClip>& clip, MNTErrorCompletion completion) {
    clip->prepareAssetWithCompletionBlock([project, clip, completion](const std::optional<Error>& error) {
        if (error) {
            reply(completion, error);
            return;
        }
        auto asset = clip->asset();
        auto source = asset ? asset->firstTrackWithMediaType(av::MediaType::Video) : nullptr;
        if (!source) {
            reply(completion, MNTConstants::createErrorWithText("Video track for overlay could not be found!"));
            return;
        }
        auto track = project->overlayVideoCompositionTrack();
        Time duration = project->duration();
        Time movie = source->timeRange().duration;
        // The loop advances by the movie's length, so a zero length would never end it.
        if (track && movie.isNumeric() && movie > Time::zero()) {
            Time t = Time::zero();
            while (t < duration) {
                // The last piece is cut to fit: a 4 second movie in a 10 second project is
                // inserted at 0, 4 and 8 with lengths 4, 4 and 2.
                Time length = foundation::minimum(movie, duration - t);
                auto inserted = track->insertTimeRange(TimeRange::make(source->timeRange().start, length), source, t);
                if (!inserted)
                    break;
                t = t + length;
            }
        }
        if (track)
            clip->setVideoCompositionTrackID(track->trackID());
        // Carries over the orientation stored in the movie's track, from the start of the
        // composition.
        if (auto layer = project->overlayLayerInstruction())
            layer->setTransform(source->preferredTransform(), Time::zero());
        project->setOverlayClip(clip);
        reply(completion, std::nullopt);
    });
}

}  // namespace

void MNTOverlayTrack::removeTimeRangesFromOverlayVideoCompositionTrack(const std::shared_ptr<MNTVideoProject>& project) {
    auto track = project->overlayVideoCompositionTrack();
    // A track that is missing or has no segments has nothing to remove.
    if (!track || !track->hasSegments())
        return;
    track->removeTimeRange(TimeRange::make(Time::zero(), track->timeRange().duration));
}

void MNTOverlayTrack::removeOverlayClips(const std::shared_ptr<MNTVideoProject>& project) {
    // The track is emptied before the file is deleted, so its segments no longer refer to that
    // file.
    removeTimeRangesFromOverlayVideoCompositionTrack(project);
    if (auto clip = project->overlayClip()) {
        if (auto path = MNTConstants::getAssetPathWithProjectID(clip->projectID(), *clip))
            NRVFileUtils::nrv_deleteFileWithPath(*path);
    }
    project->setOverlayClip(nullptr);
}

void MNTOverlayTrack::addOverlay(const std::shared_ptr<MNTVideoProject>& project, const std::shared_ptr<MNTOverlayClip>& clip, MNTErrorCompletion completion) {
    dispatch::globalQueue(dispatch::Priority::High)->async([project, clip, completion] {
        std::shared_ptr<MNTOverlayClip> target = clip;
        if (target) {
            if (auto error = copyIntoProject(target)) {
                reply(completion, error);
                return;
            }
        } else {
            // Without a clip, the current overlay is placed again; its file is already there, so
            // only the track is emptied. Having no overlay at all counts as success.
            target = project->overlayClip();
            if (!target) {
                reply(completion, std::nullopt);
                return;
            }
            removeTimeRangesFromOverlayVideoCompositionTrack(project);
        }
        dispatch::asyncMain([project, target, completion] { place(project, target, completion); });
    });
}

void MNTOverlayTrack::setOverlayClip(const std::shared_ptr<MNTVideoProject>& project, const std::shared_ptr<MNTOverlayClip>& clip, MNTErrorCompletion completion) {
    if (!clip) {
        dispatch::asyncMain([project, completion] {
            removeOverlayClips(project);
            if (completion)
                completion(std::nullopt);
        });
        return;
    }
    dispatch::globalQueue(dispatch::Priority::High)->async([project, clip, completion] {
        // The new file first: a failed copy keeps the old overlay.
        auto old = project->overlayClip();
        // Worked out before the copy, while the old clip is still the project's overlay.
        std::optional<std::string> oldPath;
        if (old)
            oldPath = MNTConstants::getAssetPathWithProjectID(old->projectID(), *old);
        if (auto error = copyIntoProject(clip)) {
            reply(completion, error);
            return;
        }
        dispatch::asyncMain([project, clip, old, oldPath, completion] {
            removeTimeRangesFromOverlayVideoCompositionTrack(project);
            // If the new copy landed on the old overlay's path, deleting that path would remove
            // the new file.
            if (old && oldPath && *oldPath != clip->assetURLString())
                NRVFileUtils::nrv_deleteFileWithPath(*oldPath);
            // place records the new clip only once its movie has loaded, so until then, or if
            // loading fails, the project has no overlay.
            project->setOverlayClip(nullptr);
            place(project, clip, completion);
        });
    });
}
