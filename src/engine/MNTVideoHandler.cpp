// Movie export and the clip file operations (trim, split, cut, frame-rate re-export).
#include "engine/MNTVideoHandler.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "engine/MNTVideoHandlerSlots.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Identifiers.hpp"
#include "foundation/KeyedArchive.hpp"
#include "foundation/Log.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/NRVUtilities.hpp"

using foundation::Error;
using foundation::Time;
using foundation::TimeRange;
namespace dispatch = foundation::dispatch;
namespace files = foundation::files;

namespace mntvideohandler {

// Built on the first call and shared from then on; C++ makes that first construction thread-safe.
// It does not lock anything itself, so callers hold slots().lock while they read or change a
// member.
Slots& slots() {
    static Slots s;
    return s;
}

// The path depends on the name alone: "tempFile" gives "<temp folder>/tempFile.mov" each time.
// Trim, cut and the first half of a split therefore write to the same path, and the next of them
// replaces what the previous one left there.
std::string temporaryMoviePath(const char* name) {
    return foundation::format("%s/%s%s", MNTConstants::getApplicationTempDirectory().c_str(), name, ".mov");
}

void ensureTemporaryFolder() { (void)files::createDirectory(MNTConstants::getApplicationTempDirectory()); }

}  // namespace mntvideohandler

using namespace mntvideohandler;

namespace {

// Hands out a reference to the one stored function, empty until a provider is set. Both users take
// g_providerLock around it.
std::function<uint64_t()>& freeSpaceProvider() {
    static std::function<uint64_t()> provider;
    return provider;
}
std::mutex g_providerLock;

uint64_t freeDiskspace() {
    std::function<uint64_t()> provider;
    {
        std::lock_guard lock(g_providerLock);
        // Copied under the lock and called after it is released, so a slow provider blocks nobody
        // and one that itself calls setFreeDiskspaceProvider does not deadlock on the
        // non-recursive mutex.
        provider = freeSpaceProvider();
    }
    return provider ? provider() : MNTConstants::getFreeDiskspaceInBytes();
}

void setExporter(const av::ExportSessionPtr& session) {
    std::lock_guard lock(slots().lock);
    slots().exporter = session;
}

// Swaps the timers under the lock but invalidates the old one after it, so nothing done by
// invalidate runs while this thread holds the slots lock. Passing null would just stop and drop
// the current timer.
void replaceProgressTimer(std::shared_ptr<dispatch::Timer> timer) {
    std::shared_ptr<dispatch::Timer> old;
    {
        std::lock_guard lock(slots().lock);
        old = std::move(slots().progressTimer);
        slots().progressTimer = std::move(timer);
    }
    if (old)
        old->invalidate();
}

void invalidateProgressTimer() {
    std::shared_ptr<dispatch::Timer> timer;
    {
        std::lock_guard lock(slots().lock);
        // Copied, not moved: the stopped timer stays in the slot until the next export replaces
        // it.
        timer = slots().progressTimer;
    }
    if (timer)
        timer->invalidate();
}

// A disk that ran full while writing: ENOSPC or ERANGE under the exporter's error.
bool isLowDiskError(const Error& error) {
    // The walk starts below the error passed in, whose own domain and code are not looked at. A
    // media error wrapping another error that wraps POSIX 28 gives true; a bare POSIX 28 with
    // nothing under it gives false.
    for (const Error* e = error.underlying.get(); e; e = e->underlying.get())
        if (e->domain == foundation::kPOSIXErrorDomain && (e->code == 28 || e->code == 34))
            return true;
    return false;
}

// A new clip from the source clip's archived form with a fresh identifier.
std::shared_ptr<MNTVideoClip> newClipFrom(const MNTVideoClip& source, const std::string& path, const Time& startTime, const Time& length) {
    // Going through the archive carries over whatever the clip archives, so the setters below are
    // needed just for what differs in the new clip. A failed copy gives null, which callers have
    // to check.
    auto copied = foundation::copyByArchiving(source);
    if (!copied)
        return nullptr;
    auto clip = copied.value();
    // The copy still has the source's identifier at this point; without a new one, the two halves
    // of a split would share it.
    clip->setClipID(foundation::format("%s-%s", nrv_generateRandomStringWithLength(10).c_str(), foundation::globallyUniqueString().c_str()));
    clip->setAssetURLString(path);
    clip->setStartTime(startTime);
    // The file at path holds nothing but the kept part, so the trim starts at zero; the source's
    // trim range refers to a different movie.
    clip->setTrimTimeRange(TimeRange::make(Time::zero(), length));
    // The new file is written in unscaled movie time, so the clip still needs the factor to play
    // at the source clip's speed.
    clip->setVideoTimeScaleFactor(source.videoTimeScaleFactor());
    return clip;
}

// The length of the first video track of the movie at path (precise timing); invalid without one.
Time videoLengthOfMovie(const std::string& path) {
    auto asset = av::URLAsset::make(path);
    auto track = asset->firstTrackWithMediaType(av::MediaType::Video);
    // Measures the picture track and not the whole movie, so a sound track that runs longer does
    // not lengthen the clip.
    return track ? track->timeRange().duration : Time::invalid();
}

Error clipWithoutMediaError() { return av::makeAVError(av::kAVErrorFileNotFound, "The clip's movie is not open"); }

// A finished export's status read in one place. Completed has no error; Cancelled carries the
// exporter's own error; Failed carries what `failedError` makes of the exporter's error (by
// default its own, else the export error); any other status ends as Unknown with the generic error.
struct ExportOutcome {
    av::ExportStatus status { av::ExportStatus::Unknown };
    std::optional<Error> error;
    bool completed() const { return status == av::ExportStatus::Completed; }
    bool cancelled() const { return status == av::ExportStatus::Cancelled; }
};

enum class ExportLogging { Quiet, Logged };

// Meant to be called from an export's completion handler, since a status that is not one of the
// three end states is reported as an error. Logging changes nothing in the result, and failedError
// is consulted for Failed alone.
ExportOutcome exportOutcome(const av::ExportSession& exporter, ExportLogging logging,
                            const std::function<Error(const std::optional<Error>&)>& failedError =
                                [](const std::optional<Error>& e) { return e.value_or(nrv_Error(NRVErrorCannotBeSaved)); }) {
    const bool log = logging == ExportLogging::Logged;
    switch (exporter.status()) {
    case av::ExportStatus::Completed:
        if (log)
            foundation::logMessage("Export Completed");
        return { av::ExportStatus::Completed, std::nullopt };
    case av::ExportStatus::Cancelled:
        if (log)
            foundation::logMessage("Export canceled");
        return { av::ExportStatus::Cancelled, exporter.error().value_or(nrv_Error(NRVErrorUnknown)) };
    case av::ExportStatus::Failed:
        if (log)
            foundation::logFormat("Export failed: %s", exporter.error() ? exporter.error()->description().c_str() : "");
        return { av::ExportStatus::Failed, failedError(exporter.error()) };
    default:
        return { av::ExportStatus::Unknown, nrv_Error(NRVErrorUnknown) };
    }
}

// Drops the exporter's error in favour of the general "cannot be saved" one. With this mapping,
// the detail of a failure survives only in the line that ExportLogging::Logged writes.
Error exportFailedError(const std::optional<Error>&) { return nrv_Error(NRVErrorCannotBeSaved); }

}  // namespace

// MARK: - Movie export

float MNTVideoHandler::freeSpaceFactorForOutputHeight(int height) {
    // Each factor is 2/3 scaled by height/1080: 360 gives 1/3 of it, 2/9, and 720 gives 2/3 of it,
    // 4/9. Heights between steps take the next step up, so 600 counts as 720. Zero, negative and
    // larger heights fall through to the full 2/3.
    if (height > 0 && height <= 360)
        return 2.0f / 9.0f;
    if (height > 0 && height <= 480)
        return 8.0f / 27.0f;
    if (height > 0 && height <= 720)
        return 4.0f / 9.0f;
    return 2.0f / 3.0f;
}

av::ExportSessionPtr MNTVideoHandler::currentExporter() {
    std::lock_guard lock(slots().lock);
    // The returned shared pointer keeps the exporter alive after the lock is released, even if
    // another operation takes over the slot.
    return slots().exporter;
}

void MNTVideoHandler::setFreeDiskspaceProvider(std::function<uint64_t()> provider) {
    std::lock_guard lock(g_providerLock);
    freeSpaceProvider() = std::move(provider);
}

// Edits the caller's composition, video composition and audio mix in place. The last two may be
// null; a null composition makes the call do nothing.
void MNTVideoHandler::removeEmptyTracksFromComposition(const av::MutableCompositionPtr& composition, const av::VideoCompositionPtr& videoComposition,
                                                       const av::AudioMixPtr& audioMix) {
    if (!composition)
        return;
    bool removed = true;
    // Removing a track can change the list being walked, so each removal breaks out and the walk
    // starts again; a pass that removes nothing ends the loop. With tracks 1, 2 and 3, of which 2
    // and 3 are empty, that takes three passes.
    while (removed) {
        removed = false;
        for (auto& track : composition->compositionTracks()) {
            if (track->hasSegments())
                continue;
            int64_t overlayID = foundation::UserDefaults::standard().integerForKey(kMNTOverlayTrackIDKey);
            if (track->trackID() == overlayID)
                continue;
            // Read before the removal, because track may refer into the list that removeTrack
            // changes. The identifier is then what ties the leftover instructions and parameters
            // to the removed track.
            int32_t id = track->trackID();
            composition->removeTrack(track);
            if (videoComposition) {
                for (auto& instruction : videoComposition->instructions()) {
                    auto layers = instruction->layerInstructions();
                    // Matches on the identifier and leaves null entries in the list untouched.
                    std::erase_if(layers, [id](const av::LayerInstructionPtr& l) { return l && l->trackID() == id; });
                    instruction->setLayerInstructions(std::move(layers));
                }
            }
            if (audioMix) {
                auto params = audioMix->inputParameters();
                std::erase_if(params, [id](const av::AudioMixInputParametersPtr& p) { return p && p->trackID() == id; });
                audioMix->setInputParameters(std::move(params));
            }
            removed = true;
            break;
        }
    }
}

void MNTVideoHandler::writeProgressBlockUpdate() {
    ProgressBlock block;
    av::ExportSessionPtr exporter;
    {
        std::lock_guard lock(slots().lock);
        // Both are copied in one locked step, so the block and the exporter are read as a pair,
        // and the exporter's progress is queried without holding the lock.
        block = slots().exportProgressBlock;
        exporter = slots().exporter;
    }
    if (!block || !exporter)
        return;
    float progress = exporter->progress();
    // The fraction is read now and captured by value, so the main queue reports the progress as of
    // this tick even if the block runs later.
    dispatch::asyncMain([block, progress] { block(progress); });
}

void MNTVideoHandler::writeCompositionToPath(const std::string& path, const av::MutableCompositionPtr& composition,
                                             const av::VideoCompositionPtr& videoComposition, const av::AudioMixPtr& audioMix,
                                             const Time& duration, ProgressBlock progressBlock, URLCompletion completion, int outputHeight) {
    // Done before the exporter is made, so that it sees the composition without its empty tracks.
    // A null composition passes through here and is turned into an error further down.
    removeEmptyTracksFromComposition(composition, videoComposition, audioMix);
    {
        std::lock_guard lock(slots().lock);
        slots().exportProgressBlock = progressBlock;
    }
    if (files::exists(path) && !files::removeItem(path)) {
        if (completion)
            completion(std::nullopt, nrv_Error(NRVErrorCannotBeCreated));
        return;
    }
    auto exporter = composition ? av::ExportSession::make(composition, av::kExportPresetHighestQuality) : nullptr;
    if (!exporter) {
        foundation::logFormat("Export failed: %s", "the composition cannot be read");
        if (completion)
            completion(std::nullopt, nrv_Error(NRVErrorCannotBeSaved));
        return;
    }
    // From here on cancelWriteCompositionToPath reaches this exporter. The slot is not cleared
    // afterwards, not even when the free-space check below ends the call.
    setExporter(exporter);
    exporter->setOutputPath(path);
    exporter->setOutputFileType(av::FileType::QuickTimeMovie);
    exporter->setVideoComposition(videoComposition);
    exporter->setTimeRange(TimeRange::make(Time::zero(), duration));
    exporter->setAudioMix(audioMix);

    // The shorter side makes portrait and landscape count alike: 1080 x 1920 gives 1080, 1280 x
    // 720 gives 720. The absolute values cover sides that came out negative. Without a video
    // composition the height stays 0 and the largest factor applies.
    if (outputHeight <= 0 && videoComposition) {
        auto size = videoComposition->renderSize();
        outputHeight = static_cast<int>(std::min(std::fabs(size.width), std::fabs(size.height)));
    }
    float factor = freeSpaceFactorForOutputHeight(outputHeight);
    float freeBytes = static_cast<float>(freeDiskspace());
    // Asked for only after the time range, composition and mix are set on the exporter, since the
    // length of the output depends on what is exported.
    float estimated = static_cast<float>(exporter->estimatedOutputFileLength());
    // Demands strictly more than twice the scaled estimate. For 720 and an estimate of 900 MB that
    // is 2 x 4/9 x 900 = 800 MB, so exactly 800 MB free is refused. Written as a negated "greater
    // than", it also refuses when the comparison involves a NaN.
    if (!(freeBytes > 2.0f * factor * estimated)) {
        if (completion)
            completion(std::nullopt, MNTConstants::createErrorWithText("Not enough free disk space"));
        return;
    }

    dispatch::globalQueue(dispatch::Priority::High)->async([exporter, path, completion] {
        exporter->exportAsynchronously([exporter, path, completion] {
            dispatch::asyncMain([exporter, path, completion] {
                // Stopped before the completion is called: a completion that starts another export
                // would otherwise have its new timer stopped here. It also runs for a cancelled
                // export, which returns just below without calling back.
                invalidateProgressTimer();
                auto outcome = exportOutcome(*exporter, ExportLogging::Logged, exportFailedError);
                if (outcome.cancelled() || !completion)
                    return;
                if (outcome.completed())
                    completion(path, std::nullopt);
                else
                    completion(std::nullopt, outcome.error);
            });
        });
    });
    // Takes the place of the timer of an earlier export. When the caller is on the main queue, the
    // timer is in its slot before the finishing block, queued there too, can run and look for it.
    replaceProgressTimer(dispatch::Timer::scheduled(0.25, true, [](dispatch::Timer&) { writeProgressBlockUpdate(); }));
}

void MNTVideoHandler::cancelWriteCompositionToPath() {
    // Works on a copy taken from the slot, so cancelExport runs without the slots lock. trimAsset
    // never stores its exporter in the slot, so trims and splits are not reached by this call.
    if (auto exporter = currentExporter())
        exporter->cancelExport();
}

// MARK: - Clip file operations

Time MNTVideoHandler::movieTimeForClipTime(const Time& time, double speedFactor) {
    // Invalid and indefinite times, and factors that are zero, negative or NaN, come back
    // unchanged instead of producing a meaningless division.
    if (!time.isNumeric() || !(speedFactor > 0) || speedFactor == 1.0)
        return time;
    // The timescale is kept and the value alone divided: 900/600 (1.5 s) at factor 2 becomes
    // 450/600 (0.75 s), and 901 also becomes 450. A factor of 2 thus means the clip lasts twice as
    // long as its movie.
    return Time::make(static_cast<int64_t>(std::trunc(static_cast<double>(time.value) / speedFactor)), time.timescale);
}

// Does all its work on a background queue, including the removal of an old file at path, and
// reports on the main queue. Unlike the composition export, a cancelled trim does complete, with
// the exporter's error.
void MNTVideoHandler::trimAsset(const av::AssetPtr& asset, const std::string& path, const Time& start, const Time& end, URLCompletion completion) {
    dispatch::globalQueue(dispatch::Priority::High)->async([asset, path, start, end, completion] {
        (void)files::removeItem(path);
        auto exporter = asset ? av::ExportSession::make(asset, av::kExportPresetHighestQuality) : nullptr;
        if (!exporter) {
            Error error = av::makeAVError(av::kAVErrorFileFormatNotRecognized, "The movie cannot be read");
            dispatch::asyncMain([completion, error] {
                if (completion)
                    completion(std::nullopt, error);
            });
            return;
        }
        exporter->setOutputFileType(av::FileType::QuickTimeMovie);
        exporter->setOutputPath(path);
        exporter->setTimeRange(TimeRange::fromTimeToTime(start, end));
        exporter->exportAsynchronously([exporter, path, completion] {
            dispatch::asyncMain([exporter, path, completion] {
                // Replaces the exporter's error with a readable text when a full disk lies beneath
                // it; other failures reach the caller as they are.
                auto outcome = exportOutcome(*exporter, ExportLogging::Quiet, [](const std::optional<Error>& failure) {
                    Error error = failure.value_or(nrv_Error(NRVErrorUnknown));
                    if (!isLowDiskError(error))
                        return error;
                    return MNTConstants::createErrorWithText(
                        "You\u2019re running very low on disk space. Montaro might not work properly. Consider opening up some space before continuing");
                });
                // exportOutcome gives just a general error for an unexpected status, so the
                // exporter's own error is put in its place when there is one.
                if (outcome.status == av::ExportStatus::Unknown) {
                    foundation::logMessage("Didn't get export status");
                    outcome.error = exporter->error().value_or(nrv_Error(NRVErrorUnknown));
                }
                if (!completion)
                    return;
                if (outcome.completed())
                    completion(path, std::nullopt);
                else
                    completion(std::nullopt, outcome.error);
            });
        });
    });
}

// Trims the clip's movie into the temporary file, then builds a new clip around it; the clip
// passed in is not changed. The completion is called without a check for emptiness, so it must be
// set.
void MNTVideoHandler::trimVideoClip(const std::shared_ptr<MNTVideoClip>& clip, const Time& startTime, const Time& endTime, ClipCompletion completion) {
    auto asset = clip ? clip->asset() : nullptr;
    if (!asset) {
        dispatch::asyncMain([completion] { completion(nullptr, clipWithoutMediaError()); });
        return;
    }
    double factor = clip->videoTimeScaleFactor();
    Time start = movieTimeForClipTime(startTime, factor);
    Time end = movieTimeForClipTime(endTime, factor);
    ensureTemporaryFolder();
    std::string path = temporaryMoviePath("tempFile");
    trimAsset(asset, path, start, end, [clip, completion](const std::optional<std::string>& url, const std::optional<Error>& error) {
        if (!url) {
            completion(nullptr, error);
            return;
        }
        // Measured from the written file instead of computed as end minus start, since an export
        // can land on slightly different times than those asked for.
        Time length = videoLengthOfMovie(*url);
        // The new clip keeps the old start on the timeline, even when the trim took something off
        // the front.
        auto made = newClipFrom(*clip, *url, clip->startTime(), length);
        if (!made) {
            completion(nullptr, nrv_Error(NRVErrorUnknown));
            return;
        }
        completion(made, std::nullopt);
    });
}

// Writes the two halves one after the other and returns both clips or neither. As in
// trimVideoClip, the completion must be set.
void MNTVideoHandler::splitVideoClip(const std::shared_ptr<MNTVideoClip>& clip, const Time& time, SplitCompletion completion) {
    auto asset = clip ? clip->asset() : nullptr;
    if (!asset) {
        dispatch::asyncMain([completion] { completion(nullptr, nullptr, clipWithoutMediaError()); });
        return;
    }
    double factor = clip->videoTimeScaleFactor();
    // At factor 2, a clip of 4 s split at 3 s has a movie of 2 s split at 1.5 s, giving the files
    // [0, 1.5) and [1.5, 2).
    Time t = movieTimeForClipTime(time, factor);
    Time d = movieTimeForClipTime(clip->duration(), factor);
    ensureTemporaryFolder();
    std::string firstPath = temporaryMoviePath("tempFile");
    std::string secondPath = temporaryMoviePath("tempFileTwo");
    trimAsset(asset, firstPath, Time::zero(), t,
              [=](const std::optional<std::string>& firstURL, const std::optional<Error>& firstError) {
                  if (!firstURL) {
                      completion(nullptr, nullptr, firstError);
                      return;
                  }
                  // Started from the first trim's completion, so the second export begins only
                  // once the first file is complete. The captured asset stays alive through both.
                  trimAsset(asset, secondPath, t, d, [=](const std::optional<std::string>& secondURL, const std::optional<Error>& secondError) {
                      if (!secondURL) {
                          completion(nullptr, nullptr, secondError);
                          return;
                      }
                      auto first = newClipFrom(*clip, *firstURL, clip->startTime(), videoLengthOfMovie(*firstURL));
                      // Starts where the first clip ends by its measured length, not at the
                      // requested split time, so the halves meet without a gap or overlap. The
                      // test on first guards the endTime call.
                      auto second = first ? newClipFrom(*clip, *secondURL, first->endTime(), videoLengthOfMovie(*secondURL)) : nullptr;
                      if (!first || !second) {
                          completion(nullptr, nullptr, nrv_Error(NRVErrorUnknown));
                          return;
                      }
                      completion(first, second, std::nullopt);
                  });
              });
}

// Joins what lies before and after the range in a new composition and exports that. The early
// failures complete at once on the calling thread; an export that ran completes on the main queue,
// and a cancelled one not at all.
void MNTVideoHandler::cutVideoClip(const std::shared_ptr<MNTVideoClip>& clip, const TimeRange& cutRange, ClipCompletion completion) {
    auto asset = clip ? clip->asset() : nullptr;
    auto sourceVideo = asset ? asset->firstTrackWithMediaType(av::MediaType::Video) : nullptr;
    if (!sourceVideo) {
        if (completion)
            completion(nullptr, asset ? av::makeAVError(av::kAVErrorNoVideoTrack, "The movie has no picture") : clipWithoutMediaError());
        return;
    }
    double factor = clip->videoTimeScaleFactor();
    Time s = movieTimeForClipTime(cutRange.start, factor);
    Time u = movieTimeForClipTime(cutRange.duration, factor);
    Time d = movieTimeForClipTime(clip->duration(), factor);
    // A range reaching past the clip's end cuts to the end.
    Time e = foundation::minimum(s + u, d);
    // The length before the cut plus the length after it. Cutting 4 s at 3 s from a 10 s movie
    // gives e = 7 and a total of 6 s; cutting 5 s at 8 s gives e = 10, an empty tail and a total
    // of 8 s.
    Time total = s + (d - e);

    auto composition = av::MutableComposition::make();
    auto video = composition->addMutableTrack(av::MediaType::Video, 1);
    // A new composition track does not take over the source's orientation, so without this a
    // rotated recording would come out turned.
    video->setPreferredTransform(sourceVideo->preferredTransform());
    (void)video->insertTimeRange(TimeRange::make(Time::zero(), s), sourceVideo, Time::zero());
    (void)video->insertTimeRange(TimeRange::make(e, d - e), sourceVideo, s);
    // Stays null for a movie without sound, in which case no audio track is added either.
    av::AudioMixPtr mix;
    if (auto sourceAudio = asset->firstTrackWithMediaType(av::MediaType::Audio)) {
        auto audio = composition->addMutableTrack(av::MediaType::Audio, 2);
        (void)audio->insertTimeRange(TimeRange::make(Time::zero(), s), sourceAudio, Time::zero());
        (void)audio->insertTimeRange(TimeRange::make(e, d - e), sourceAudio, s);
        // The new clip keeps the clip's volume, so the movie itself stays at full volume.
        auto params = av::AudioMixInputParameters::make(audio->trackID());
        params->setVolume(1.0f, Time::zero());
        params->setAudioTimePitchAlgorithm(av::kAudioTimePitchAlgorithmVarispeed);
        mix = av::AudioMix::make();
        mix->setInputParameters({ params });
    }

    ensureTemporaryFolder();
    std::string path = temporaryMoviePath("tempFile");
    if (files::exists(path) && !files::removeItem(path)) {
        if (completion)
            completion(nullptr, nrv_Error(NRVErrorCannotBeCreated));
        return;
    }
    auto exporter = av::ExportSession::make(composition, av::kExportPresetHighestQuality);
    if (!exporter) {
        if (completion)
            completion(nullptr, nrv_Error(NRVErrorCannotBeSaved));
        return;
    }
    exporter->setOutputPath(path);
    exporter->setOutputFileType(av::FileType::QuickTimeMovie);
    exporter->setTimeRange(TimeRange::make(Time::zero(), total));
    exporter->setAudioMix(mix);
    // Stored after the last early return, so a cut that fails in preparation leaves the previous
    // exporter in the slot. Once stored, cancelWriteCompositionToPath can stop this cut.
    setExporter(exporter);
    dispatch::globalQueue(dispatch::Priority::High)->async([exporter, clip, path, total, completion] {
        exporter->exportAsynchronously([exporter, clip, path, total, completion] {
            dispatch::asyncMain([exporter, clip, path, total, completion] {
                auto outcome = exportOutcome(*exporter, ExportLogging::Logged, exportFailedError);
                if (outcome.cancelled())
                    return;
                if (!outcome.completed()) {
                    if (completion)
                        completion(nullptr, outcome.error);
                    return;
                }
                // Uses the computed total as the length; trim and split measure the written file
                // instead.
                auto made = newClipFrom(*clip, path, clip->startTime(), total);
                if (completion)
                    completion(made, made ? std::nullopt : std::optional<Error>(nrv_Error(NRVErrorUnknown)));
            });
        });
    });
}

void MNTVideoHandler::changeFrameDurationTo(const Time& frameDuration, const std::string& sourcePath, const std::string& destinationPath,
                                            const Time& start, const Time& end, FlagCompletion completion) {
    // The work below runs on a background queue, so early failures go through this helper to reach
    // the completion on the main queue.
    auto finish = [completion](bool ok, std::optional<Error> error) {
        dispatch::asyncMain([completion, ok, error] {
            if (completion)
                completion(ok, error);
        });
    };
    dispatch::globalQueue(dispatch::Priority::High)->async([=] {
        // Removing the destination first would otherwise remove the source itself.
        std::error_code same;
        // Compares the files themselves, so two spellings of one path or a link are caught as
        // well. With the error_code overload a destination that does not exist yet gives false
        // instead of throwing, and the work goes on.
        if (std::filesystem::equivalent(sourcePath, destinationPath, same)) {
            finish(false, av::makeAVError(av::kAVErrorInvalidParameter, "The source and the destination are the same file"));
            return;
        }
        (void)files::removeItem(destinationPath);
        auto source = av::URLAsset::make(sourcePath);
        auto sourceVideo = source->firstTrackWithMediaType(av::MediaType::Video);
        if (!sourceVideo) {
            finish(false, source->loadError().value_or(av::makeAVError(av::kAVErrorNoVideoTrack, "The movie has no picture")));
            return;
        }
        Time videoLength = sourceVideo->timeRange().duration;
        auto composition = av::MutableComposition::make();
        auto video = composition->addMutableTrack(av::MediaType::Video);
        video->setPreferredTransform(sourceVideo->preferredTransform());
        if (auto st = video->insertTimeRange(TimeRange::make(Time::zero(), videoLength), sourceVideo, Time::zero()); !st)
            foundation::logFormat("Insertion error: %s", st.error().description().c_str());
        av::AssetTrackPtr sourceAudio = source->firstTrackWithMediaType(av::MediaType::Audio);
        // A movie without sound borrows the track of the "silent" resource, so that the result
        // still gets an audio track. If that cannot be had either, the export goes on with the
        // picture alone.
        if (!sourceAudio)
            if (auto silent = mp4AssetWithResourceName("silent", "mp3"))
                sourceAudio = silent->firstTrackWithMediaType(av::MediaType::Audio);
        if (sourceAudio) {
            auto audio = composition->addMutableTrack(av::MediaType::Audio);
            if (auto st = audio->insertTimeRange(TimeRange::make(Time::zero(), videoLength), sourceAudio, Time::zero()); !st)
                foundation::logFormat("Insertion error: %s", st.error().description().c_str());
        } else {
            foundation::logFormat("Insertion error: %s", "no sound to insert");
        }
        auto videoComposition = av::VideoComposition::makeWithPropertiesOfAsset(composition);
        // The derived composition brings its own frame duration, so the requested one is set after
        // it is made.
        videoComposition->setFrameDuration(frameDuration);
        auto dims = getVideoTrackDimensions(*source);
        // A rotating track transform can make a side negative, while a render size has to be
        // positive.
        videoComposition->setRenderSize({ std::fabs(dims.width), std::fabs(dims.height) });

        auto presets = av::ExportSession::exportPresetsCompatibleWithAsset(source);
        if (std::find(presets.begin(), presets.end(), av::kExportPresetHighestQuality) == presets.end()) {
            finish(false, av::makeAVError(av::kAVErrorFileFormatNotRecognized, "The movie cannot be exported"));
            return;
        }
        auto exporter = av::ExportSession::make(composition, av::kExportPresetHighestQuality);
        if (!exporter) {
            finish(false, av::makeAVError(av::kAVErrorFileFormatNotRecognized, "The movie cannot be exported"));
            return;
        }
        setExporter(exporter);
        exporter->setOutputPath(destinationPath);
        exporter->setOutputFileType(av::FileType::QuickTimeMovie);
        exporter->setVideoComposition(videoComposition);
        TimeRange range = TimeRange::make(Time::zero(), videoLength);
        // An indefinite end is not numeric, so the range stays the whole video, whatever start is.
        // For a 10 s video, 2 s to 5 s gives a range of 3 s from 2 s, while 0 s to 12 s spans more
        // than the video and falls back to all of it.
        if (end.isNumeric() && start.isNumeric()) {
            Time span = end - start;
            range = compare(videoLength, span) < 0 ? TimeRange::make(Time::zero(), videoLength) : TimeRange::make(start, span);
        }
        exporter->setTimeRange(range);
        exporter->exportAsynchronously([exporter, sourcePath, completion] {
            dispatch::asyncMain([exporter, sourcePath, completion] {
                auto outcome = exportOutcome(*exporter, ExportLogging::Quiet);
                // The source is given up only after a completed export, and before the completion
                // runs, so the callback must not expect the file at sourcePath. A failed or
                // cancelled re-export keeps it.
                if (outcome.completed() && files::exists(sourcePath))
                    (void)files::removeItem(sourcePath);
                if (!completion)
                    return;
                // Cancelling is reported as false without an error, which lets the caller tell it
                // from a failure; the composition export and the cut do not call back at all in
                // that case.
                if (outcome.cancelled())
                    completion(false, std::nullopt);
                else
                    completion(outcome.completed(), outcome.error);
            });
        });
    });
}
