/*
 * Lays a project's clips out on two alternating pairs of tracks, adds sounds, effects and an
 * overlay track, and hands the finished composition to the project. A build has three stages: the
 * clip lists are put in order on the main thread, tracks, layers, mix and table rows are made on a
 * background queue, and the results are set on the project back on the main thread.
 * MNTBuildContext links the stages: it counts track identifiers and holds model changes back until
 * the last one. Each path through a build has to end in finish, which reports to the caller and
 * lets the next queued build start.
 */
#include "engine/MNTCompositionBuilder.hpp"

#include <mutex>

#include "av/AudioMix.hpp"
#include "av/Composition.hpp"
#include "engine/MNTBuildContext.hpp"
#include "engine/MNTOverlayTrack.hpp"
#include "engine/MNTTrackTable.hpp"
#include "foundation/AsyncJobQueue.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"
#include "foundation/UserDefaults.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProjectHandler.hpp"

using foundation::Error;
using foundation::Time;
using foundation::TimeRange;
namespace dispatch = foundation::dispatch;

namespace {

// Guards both factories below, since a build reads the project one on a background queue while
// another thread may be setting it.
std::mutex g_factoryMutex;
av::CustomVideoCompositorFactory g_projectCompositor;
av::CustomVideoCompositorFactory g_clipCompositor;

// Builds run one after another; the next starts once the last one's completion has run.
dispatch::AsyncJobQueue& buildQueue() {
    // Allocated once and not deleted, so no destructor runs at process exit while another thread
    // may still be using the queue.
    static auto* q = new dispatch::AsyncJobQueue();
    return *q;
}

const char* kSeparator = "\n ------------------------------------------------------ \n";

// Clips alternate between two lanes, each with one video and one audio track: clips 0, 2, 4 go to
// tracks 1 and 3, clips 1, 3, 5 to tracks 2 and 4. Neighbours never share a track, so they may
// overlap in time. The clips of a lane share its layer instruction and mix parameters, which is
// why transforms and volumes are set at the clip's own times.
void placeMainTrack(MNTBuildContext& ctx) {
    auto clips = ctx.project->videoClips();
    if (clips.empty()) {
        // No tracks are made without clips, so no identifier is used up, and mainLayers and
        // mainParams stay empty.
        ctx.counter = 0;
        return;
    }
    av::CompositionTrackPtr videoTracks[2] = { ctx.composition->addMutableTrack(av::MediaType::Video, 1),
                                               ctx.composition->addMutableTrack(av::MediaType::Video, 2) };
    av::CompositionTrackPtr audioTracks[2] = { ctx.composition->addMutableTrack(av::MediaType::Audio, 3),
                                               ctx.composition->addMutableTrack(av::MediaType::Audio, 4) };
    // These identifiers must repeat those of the tracks above; the number is what ties a layer or
    // a set of mix parameters to its track.
    av::LayerInstructionPtr layers[2] = { av::VideoCompositionLayerInstruction::make(1), av::VideoCompositionLayerInstruction::make(2) };
    av::AudioMixInputParametersPtr params[2] = { av::AudioMixInputParameters::make(3), av::AudioMixInputParameters::make(4) };
    // Both lanes start silent; a clip sets its own level from its start time.
    for (auto& p : params)
        p->setVolume(0, Time::zero());
    ctx.mainLayers = { layers[0], layers[1] };
    ctx.mainParams = { params[0], params[1] };

    for (size_t i = 0; i < clips.size(); ++i) {
        auto& clip = clips[i];
        int lane = static_cast<int>(i % 2);
        // A clip that did not load is only logged. If it has no asset it gets no picture and no
        // table row, but still goes through the silent branch below.
        if (!clip->isAssetLoaded())
            foundation::logFormat("%s%s%s", kSeparator, foundation::format("clip number : %d couldn't be loaded|", static_cast<int>(i)).c_str(), kSeparator);
        auto asset = clip->asset();
        Time start = clip->startTime();
        Time end = clip->endTime();
        TimeRange trim = clip->trimTimeRange();
        double factor = clip->videoTimeScaleFactor();
        auto sourceVideo = asset ? asset->firstTrackWithMediaType(av::MediaType::Video) : nullptr;
        if (sourceVideo) {
            auto& track = videoTracks[lane];
            // The movie of an image clip is laid end to end until the clip is filled: a 5 s movie
            // in a 12 s clip gives pieces of 5, 5 and 2 s.
            if (clip->isCreatedFromImage()) {
                Time movie = asset->duration();
                Time t = start;
                // A movie of zero or non-numeric length could not move t forward, so the loop does
                // not start for it.
                while (movie.isNumeric() && foundation::compare(movie, Time::zero()) > 0 && t < end) {
                    Time length = foundation::minimum(movie, end - t);
                    ctx.check(track->insertTimeRange(TimeRange::make(Time::zero(), length), sourceVideo, t));
                    t = t + length;
                }
            } else {
                ctx.check(track->insertTimeRange(trim, sourceVideo, start));
            }
            // The speed is applied after insertion, to the media already on the track: a trim of 8
            // s at factor 0.5 goes in as 8 s and then shrinks to 4 s.
            MNTBuildContext::scaleBySpeed(*track, start, trim.duration, factor);
            int32_t trackID = track->trackID();
            // The capture copies the shared pointer, not the reference into clips, so the clip
            // stays alive until the change runs on the main thread.
            ctx.onMain([clip, trackID] { clip->setVideoCompositionTrackID(trackID); });
            // Only clips with a video track get an entry here and a row in the table.
            ctx.byID[clip->clipID()] = clip;
            bool last = i + 1 == clips.size();
            // Rows of all but the last clip end 6/6000 s, one millisecond, early, so a clip ending
            // at 5 s gets a row up to 4.999 s and does not share that instant with a clip starting
            // at 5 s.
            Time rowEnd = last ? end : end - Time::make(6, 6000);
            ctx.table->insert(clip->clipID(), trackID, start.seconds(), rowEnd.seconds());
            // The layer serves the whole lane, so the source's orientation is set from this clip's
            // start and the lane's next clip sets its own.
            layers[lane]->setTransform(sourceVideo->preferredTransform(), start);
        }

        auto& audioTrack = audioTracks[lane];
        auto sourceAudio = asset ? asset->firstTrackWithMediaType(av::MediaType::Audio) : nullptr;
        int32_t audioID = audioTrack->trackID();
        if (sourceAudio) {
            ctx.check(audioTrack->insertTimeRange(trim, sourceAudio, start));
            MNTBuildContext::scaleBySpeed(*audioTrack, start, trim.duration, factor);
            ctx.onMain([clip, audioID] { clip->setAudioCompositionTrackID(audioID); });
            float volume = static_cast<float>(clip->volume());
            params[lane]->setVolume(volume, start);
            params[lane]->setVolume(volume, end);
        } else {
            // A clip without sound gets the silent file at volume 0. The audio identifier is
            // recorded either way, even when no silent track could be opened.
            auto silentTrack = ctx.silentTrack();
            if (silentTrack) {
                TimeRange whole = TimeRange::make(Time::zero(), silentTrack->timeRange().duration);
                ctx.check(audioTrack->insertTimeRange(whole, silentTrack, start));
                MNTBuildContext::scaleBySpeed(*audioTrack, start, whole.duration, factor);
            }
            ctx.onMain([clip, audioID] { clip->setAudioCompositionTrackID(audioID); });
            params[lane]->setVolume(0, start);
            params[lane]->setVolume(0, end);
        }
        // Varispeed lets the pitch follow the speed: sped-up sound gets higher, slowed sound
        // lower.
        params[lane]->setAudioTimePitchAlgorithm(av::kAudioTimePitchAlgorithmVarispeed);
    }
    // Both lanes are created up front, so identifiers 1 to 4 are taken even by a project with a
    // single clip.
    ctx.counter = 4;
}

// Steps 2 to 7 on the build's queue; returns the error that ends the build early.
std::optional<Error> buildOnQueue(MNTBuildContext& ctx) {
    // The table is opened first: if that fails, the build ends before a track is made or a model
    // change is recorded.
    auto writer = MNTTrackTable::Writer::begin(MNTCompositionBuilder::trackTablePath());
    if (!writer)
        return MNTConstants::createErrorWithText(writer.error().message);
    // Borrowed from the local writer, so ctx.table must not be used once this function has
    // returned, in particular not by the recorded main-thread changes.
    ctx.table = writer.value().get();
    // The project gets the composition only when it is complete, on the main thread: the preview
    // never sees one half filled.
    ctx.composition = av::MutableComposition::make();
    // Recorded first, so the project already holds the new composition when the clips receive
    // identifiers that refer to its tracks.
    ctx.onMain([project = ctx.project, composition = ctx.composition] { project->setComposition(composition); });

    placeMainTrack(ctx);
    placeSoundEffects(ctx);
    placeMusic(ctx);
    placeVoices(ctx);
    placeVideoEffects(ctx);

    // Overlay track.
    int32_t overlayID = ctx.counter + 1;
    auto& defaults = foundation::UserDefaults::standard();
    // The identifier is not constant but depends on how many tracks came before: with the four
    // main tracks alone it is 4 + 1 = 5.
    defaults.setInteger(MNTCompositionBuilder::kOverlayTrackIDKey, overlayID);
    (void)defaults.synchronize();
    auto overlayTrack = ctx.composition->addMutableTrack(av::MediaType::Video, overlayID);
    Time duration = ctx.project->duration();
    // The track holds no media yet; addOverlay is called only after the track and its layer have
    // been set on the project.
    overlayTrack->insertEmptyTimeRange(TimeRange::make(Time::zero(), duration));
    auto overlayLayer = av::VideoCompositionLayerInstruction::make(overlayID);
    overlayLayer->setTransform(foundation::AffineTransform::identity(), Time::zero());
    ctx.onMain([project = ctx.project, overlayTrack, overlayLayer] {
        project->setOverlayVideoCompositionTrack(overlayTrack);
        project->setOverlayLayerInstruction(overlayLayer);
    });

    // Assembly.
    std::vector<av::LayerInstructionPtr> layers = ctx.mainLayers;
    // The groups keep this order: main lanes, effect videos, overlay, effect masks.
    // layerInstructionByTrackID returns the first match, so an earlier group would win if an
    // identifier were repeated.
    layers.insert(layers.end(), ctx.effectVideoLayers.begin(), ctx.effectVideoLayers.end());
    layers.push_back(overlayLayer);
    layers.insert(layers.end(), ctx.effectMaskLayers.begin(), ctx.effectMaskLayers.end());
    std::vector<av::AudioMixInputParametersPtr> params = ctx.mainParams;
    params.insert(params.end(), ctx.poolParams.begin(), ctx.poolParams.end());
    params.insert(params.end(), ctx.effectParams.begin(), ctx.effectParams.end());
    auto mix = av::AudioMix::make();
    mix->setInputParameters(params);

    Time compositionDuration = ctx.composition->duration();
    if (compositionDuration > duration) {
        for (auto& track : ctx.composition->compositionTracks())
            track->removeTimeRange(TimeRange::make(duration, compositionDuration));
    }
    auto instruction = MNTCustomVideoCompositionInstruction::make();
    // The composition's duration is read again here, after the cut above, so that the instruction
    // covers what is really left.
    instruction->setTimeRange(TimeRange::make(Time::zero(), ctx.composition->duration()));
    instruction->setLayerInstructions(layers);
    auto videoComposition = av::VideoComposition::make();
    // A project without a positive frame rate is built at 30 frames per second; at 25 a frame
    // lasts 1/25 s, or 0.04 s.
    int32_t fps = ctx.project->fps() > 0 ? ctx.project->fps() : 30;
    videoComposition->setFrameDuration(Time::make(1, fps));
    videoComposition->setRenderSize(ctx.project->renderResolution());
    if (auto factory = MNTCompositionBuilder::projectCompositorFactory())
        videoComposition->setCustomVideoCompositorFactory(factory);
    videoComposition->setInstructions({ instruction });
    // The results wait in the context and reach the project only if the commit below succeeds.
    ctx.audioMix = mix;
    ctx.videoComposition = videoComposition;

    // A table that could not be written fails the build: the compositor would read stale rows.
    auto committed = writer.value()->commit();
    // The commit comes after the steps that can reach ctx.table. On failure the recorded changes
    // are dropped with the context, so the project keeps its former composition and mix.
    if (!committed) {
        foundation::logFormat("Error - %s", committed.error().description().c_str());
        return MNTConstants::createErrorWithText(committed.error().message);
    }
    return std::nullopt;
}

}  // namespace

void MNTCompositionBuilder::setProjectCompositorFactory(av::CustomVideoCompositorFactory factory) {
    std::lock_guard lock(g_factoryMutex);
    g_projectCompositor = std::move(factory);
}

av::CustomVideoCompositorFactory MNTCompositionBuilder::projectCompositorFactory() {
    // The copy is made while the lock is held, so a later set does not change the factory a build
    // has already taken.
    std::lock_guard lock(g_factoryMutex);
    return g_projectCompositor;
}

void MNTCompositionBuilder::setClipCompositorFactory(av::CustomVideoCompositorFactory factory) {
    std::lock_guard lock(g_factoryMutex);
    g_clipCompositor = std::move(factory);
}

av::CustomVideoCompositorFactory MNTCompositionBuilder::clipCompositorFactory() {
    std::lock_guard lock(g_factoryMutex);
    return g_clipCompositor;
}

std::string MNTCompositionBuilder::trackTablePath() {
    // Each call also tries to create the folder; the path is returned even if that did not work.
    std::string folder = MNTConstants::getApplicationTempDirectory();
    (void)foundation::files::createDirectory(folder);
    return foundation::format("%s/%s", folder.c_str(), "tmp.db");
}

void MNTCompositionBuilder::createClipsComposition(const std::shared_ptr<MNTVideoProject>& project, MNTErrorCompletion completion) {
    // Reports first and releases the queue second, both in one main-thread block, so the next
    // build cannot start before the completion has run. A path that skipped finish would hold up
    // all later builds.
    auto finish = [completion](const std::optional<Error>& error) {
        dispatch::asyncMain([completion, error] {
            if (completion)
                completion(error);
            buildQueue().finished();
        });
    };
    buildQueue().submit([project, finish] {
        // Step 1 on the main thread, with the project as it is when this build starts.
        dispatch::asyncMain([project, finish] {
            if (!project->hasVideoAndTransitionClips())
                project->rebuildVideoAndTransitionClipsArray();
            // The combined list must exist before the clean-up and is rebuilt after the
            // rearranging, so that the build reads the final order.
            project->cleanUpVideoAndTransitionClipsArrays();
            project->rearrangeVideoAndTransitionArrays();
            project->rebuildVideoAndTransitionClipsArray();

            dispatch::globalQueue(dispatch::Priority::High)->async([project, finish] {
                // Shared, because the context outlives this block: the main-thread block below
                // still needs its changes and results.
                auto ctx = std::make_shared<MNTBuildContext>();
                ctx->project = project;
                auto error = buildOnQueue(*ctx);
                if (error) {
                    finish(error);
                    return;
                }
                // The build's changes to the model, then the results, on the main thread.
                dispatch::asyncMain([project, ctx, finish] {
                    // Must run before the overlay step and before composition() is read below,
                    // since it sets the new composition and the overlay track on the project.
                    ctx->applyMainThreadChanges();
                    project->setVideoClipsByID(ctx->byID);
                    project->setAudioMix(ctx->audioMix);
                    project->setVideoComposition(ctx->videoComposition);
                    MNTVideoProjectHandler::sharedManager().setVideoProject(project);
                    project->updateThumbnailImage();
                    MNTOverlayTrack::addOverlay(project, nullptr, [project, finish](const std::optional<Error>& error) {
                        if (error) {
                            finish(MNTConstants::createErrorWithText("Overlay applying error!"));
                            return;
                        }
                        auto composition = project->composition();
                        composition->loadValuesAsynchronously({ "tracks" }, [composition, finish] {
                            Error loadError;
                            auto status = composition->statusOfValue("tracks", &loadError);
                            // Only Loaded counts as success; a failed load and one that ended in
                            // another state get different messages.
                            if (status == av::KeyValueStatus::Loaded)
                                finish(std::nullopt);
                            else if (status == av::KeyValueStatus::Failed)
                                finish(MNTConstants::createErrorWithText("Could not creat composition!"));
                            else
                                finish(MNTConstants::createErrorWithText("Creating composition could not be completed"));
                        });
                    });
                });
            });
        });
    });
}

void MNTInstallCompositionBuilder() {
    // Works on a copy of the engine and replaces two hooks, so the others keep their values when
    // it is set back.
    auto engine = MNTVideoProject::engine();
    engine.createClipsComposition = [](const std::shared_ptr<MNTVideoProject>& project, MNTErrorCompletion completion) {
        MNTCompositionBuilder::createClipsComposition(project, std::move(completion));
    };
    engine.removeOverlayClips = [](const std::shared_ptr<MNTVideoProject>& project) { MNTOverlayTrack::removeOverlayClips(project); };
    MNTVideoProject::setEngine(engine);
}
