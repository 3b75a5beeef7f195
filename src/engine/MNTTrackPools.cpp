// The track pools of a build: sound effects, music and voice-overs on small pools of audio tracks,
// video effects on sets of video, mask and audio tracks.
#include <cmath>

#include "engine/MNTBuildContext.hpp"
#include "foundation/Log.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVoiceClip.hpp"

using foundation::Time;
using foundation::TimeRange;

// A failure is logged and the build goes on, so one bad insertion does not stop the steps after
// it.
void MNTBuildContext::check(const foundation::Status& status) {
    if (!status)
        foundation::logFormat("Error - %s", status.error().description().c_str());
}

// Looks first at the asset this build holds, then at the project's, and makes a new one only when
// both are missing. The result can be null, so callers have to test it.
av::AssetTrackPtr MNTBuildContext::silentTrack() {
    if (!silentAsset) {
        silentAsset = project->silentAudioAsset();
        if (!silentAsset) {
            // Kept by the project once the build's results reach it.
            silentAsset = MNTVideoProject::makeSilentAudioAsset();
            // The project is changed on the main thread, so the test is made again there: a silent
            // asset set in the meantime stays, and this build goes on with its own.
            onMain([project = project, silent = silentAsset] {
                if (!project->silentAudioAsset())
                    project->setSilentAudioAsset(silent);
            });
        }
    }
    return silentAsset ? silentAsset->firstTrackWithMediaType(av::MediaType::Audio) : nullptr;
}

// The factor multiplies the length, not the rate: 900/600 with 0.5 becomes 450/600, half as long
// and twice as fast. The timescale is kept and the value truncated. A length without a usable
// timescale leaves the track as it was.
void MNTBuildContext::scaleBySpeed(av::CompositionTrack& track, const Time& start, const Time& length, double factor) {
    if (factor == 1 || !length.isNumeric() || length.timescale <= 0)
        return;
    auto value = static_cast<int64_t>(std::trunc(factor * static_cast<double>(length.value)));
    track.scaleTimeRange(TimeRange::make(start, length), Time::make(value, length.timescale));
}

Time MNTBuildContext::clipDuration(const TimeRange& trim, double factor) {
    double value = trim.duration.seconds() * factor * 600;
    if (!std::isfinite(value))
        return Time::zero();
    return Time::make(static_cast<int64_t>(std::trunc(value)), 600);
}

bool isTrackFree(const av::CompositionTrack& track, const Time& a, const Time& b) {
    for (const auto& segment : track.segments()) {
        // Only media makes a track busy: a gap before later media is free.
        if (segment.empty)
            continue;
        Time s = segment.target.start;
        Time e = segment.target.end();
        // Both ranges are closed: the first two terms find a or b within the segment, the last two
        // find a segment end between a and b. Touching counts as busy, so with media on 0 to 2 s,
        // a clip from 2 to 4 s does not get this track.
        bool busy = (s <= a && a <= e) || (s <= b && b <= e) || (a <= s && s <= b) || (a <= e && e <= b);
        if (busy)
            return false;
    }
    return true;
}

namespace {

// Tracks and parameters share an index, which is how a chosen track later finds its volume
// settings. IDs come from the build's counter, raised before each use. The tracks start muted, so
// a clip is heard only once its own volume is set.
std::vector<av::CompositionTrackPtr> makePool(MNTBuildContext& ctx, int count, std::vector<av::AudioMixInputParametersPtr>& params) {
    std::vector<av::CompositionTrackPtr> tracks;
    for (int i = 0; i < count; ++i) {
        auto track = ctx.composition->addMutableTrack(av::MediaType::Audio, ++ctx.counter);
        auto p = av::AudioMixInputParameters::make(track->trackID());
        p->setVolume(0, Time::zero());
        tracks.push_back(track);
        params.push_back(p);
    }
    return tracks;
}

// Places each clip on the first free track of its pool. Clips whose loaded media truly has no
// sound are removed from the project (on the main thread); clips whose media is not loaded are
// left alone and kept.
template <class Clip, class Place>
void placeAudioPool(MNTBuildContext& ctx, const std::vector<std::shared_ptr<Clip>>& clips, int trackCount,
                    std::function<void(const std::shared_ptr<Clip>&)> remove, Place place) {
    if (clips.empty())
        return;
    std::vector<av::AudioMixInputParametersPtr> params;
    auto tracks = makePool(ctx, trackCount, params);
    for (const auto& clip : clips) {
        Time a = clip->startTime();
        Time b = a + clip->trimTimeRange().duration;
        size_t chosen = tracks.size();
        for (size_t i = 0; i < tracks.size(); ++i) {
            if (isTrackFree(*tracks[i], a, b)) {
                chosen = i;
                break;
            }
        }
        // With every track busy, the clip is left out of this build but stays in the project. In a
        // pool of 3, the last of four playable clips that overlap at one moment is dropped, since
        // clips earlier in the list choose first.
        if (chosen == tracks.size())
            continue;
        auto asset = clip->asset();
        // This has to come before the sound test, or a clip could be removed for having no audio
        // track while its media is still not loaded.
        if (!asset || !clip->isAssetLoaded())
            continue;
        auto sourceAudio = asset->firstTrackWithMediaType(av::MediaType::Audio);
        if (!sourceAudio) {
            ctx.onMain([remove, clip] { remove(clip); });
            continue;
        }
        ctx.check(tracks[chosen]->insertTimeRange(clip->trimTimeRange(), sourceAudio, a));
        int32_t id = tracks[chosen]->trackID();
        ctx.onMain([clip, id] { clip->setAudioCompositionTrackID(id); });
        place(clip, *params[chosen], *sourceAudio);
    }
    ctx.poolParams.insert(ctx.poolParams.end(), params.begin(), params.end());
}

// Fades of music and voice-overs.
template <class Clip>
void placeFades(MNTBuildContext& ctx, const Clip& clip, av::AudioMixInputParameters& params, const av::AssetTrack& source, bool voice) {
    Time projectDuration = ctx.project->duration();
    Time start = clip.startTime();
    // Only the part before the project's end is heard: a clip from 20 s lasting 30 s in a 40 s
    // project has 20 s audible.
    Time audible = foundation::minimum(clip.duration(), projectDuration - start);
    int32_t scale = source.timeRange().duration.timescale > 0 ? source.timeRange().duration.timescale : 600;
    Time fade = Time::make(5 * static_cast<int64_t>(scale), scale);
    // Below 10 s, two fades of 5 s would overlap, so each takes a quarter of the audible length: 8
    // s gives 2 s in, 4 s at full volume and 2 s out.
    if (audible < Time::make(6000, 600))
        fade = foundation::multiplyByRatio(audible, 1, 4);
    float volume = static_cast<float>(clip.volume());
    if (voice)
        params.setVolume(0, start);
    if (clip.fadeIn())
        params.setVolumeRamp(0, volume, TimeRange::make(start, fade));
    else
        params.setVolume(volume, start);
    if (clip.fadeOut()) {
        // The ramp ends where the sound is cut off. For a clip from 20 to 50 s in a 40 s project
        // it runs from 35 to 40 s; counted from the clip's own end it would not be heard.
        Time end = foundation::minimum(clip.endTime(), projectDuration);
        params.setVolumeRamp(volume, 0, TimeRange::make(end - fade, fade));
    }
    params.setVolume(volume, clip.endTime());
}

}  // namespace

// Five tracks allow five sound effects at one moment, each at one steady volume without fades.
void placeSoundEffects(MNTBuildContext& ctx) {
    auto project = ctx.project;
    placeAudioPool<MNTSoundClip>(ctx, project->soundFXClips(), 5, [project](const std::shared_ptr<MNTSoundClip>& c) { project->removeSoundFXClip(c); },
                                 [](const std::shared_ptr<MNTSoundClip>& clip, av::AudioMixInputParameters& params, const av::AssetTrack&) {
                                     float volume = static_cast<float>(clip->volume());
                                     params.setVolume(volume, clip->startTime());
                                     params.setVolume(volume, clip->endTime());
                                 });
}

// The placing callback can hold the context by reference because placeAudioPool calls it before
// returning. The removal callback goes through onMain and holds the project instead.
void placeMusic(MNTBuildContext& ctx) {
    auto project = ctx.project;
    placeAudioPool<MNTMusicClip>(ctx, project->musicClips(), 3, [project](const std::shared_ptr<MNTMusicClip>& c) { project->removeMusicClip(c); },
                                 [&ctx](const std::shared_ptr<MNTMusicClip>& clip, av::AudioMixInputParameters& params, const av::AssetTrack& source) {
                                     placeFades(ctx, *clip, params, source, false);
                                 });
}

void placeVoices(MNTBuildContext& ctx) {
    auto project = ctx.project;
    placeAudioPool<MNTVoiceClip>(ctx, project->voiceClips(), 3, [project](const std::shared_ptr<MNTVoiceClip>& c) { project->removeVoiceClip(c); },
                                 [&ctx](const std::shared_ptr<MNTVoiceClip>& clip, av::AudioMixInputParameters& params, const av::AssetTrack& source) {
                                     placeFades(ctx, *clip, params, source, true);
                                 });
}

void placeVideoEffects(MNTBuildContext& ctx) {
    auto effects = ctx.project->videoFXclips();
    if (effects.empty())
        return;
    // One effect's tracks, used together: a set is picked by its video track, and the mask and
    // sound then go to the same set. Two sets let two effects run at once.
    struct Set {
        av::CompositionTrackPtr video, mask, audio;
        av::LayerInstructionPtr videoLayer, maskLayer;
        av::AudioMixInputParametersPtr params;
    };
    Set sets[2];
    for (auto& set : sets) {
        set.video = ctx.composition->addMutableTrack(av::MediaType::Video, ++ctx.counter);
        set.mask = ctx.composition->addMutableTrack(av::MediaType::Video, ++ctx.counter);
        set.audio = ctx.composition->addMutableTrack(av::MediaType::Audio, ++ctx.counter);
        set.videoLayer = av::VideoCompositionLayerInstruction::make(set.video->trackID());
        set.maskLayer = av::VideoCompositionLayerInstruction::make(set.mask->trackID());
        set.params = av::AudioMixInputParameters::make(set.audio->trackID());
        set.params->setVolume(0, Time::zero());
    }
    auto mainClips = ctx.project->videoClips();
    Time projectDuration = ctx.project->duration();
    Time lastMainStart = mainClips.empty() ? Time::zero() : mainClips.back()->startTime();

    for (const auto& effect : effects) {
        Time start = effect->startTime();
        // Fit the effect to the main-track clip under its start (every build, placed or not).
        TimeRange trim = effect->trimTimeRange();
        if (auto under = ctx.project->getVideoClipAtTime(start)) {
            trim = effect->getTimeRangeByTrappingInside(*under, start);
            // The effect is updated on the main thread, while the code below uses the local trim,
            // so the placement does not depend on when that update runs.
            ctx.onMain([effect, trim] { effect->setTrimTimeRange(trim); });
        }
        Time duration = MNTBuildContext::clipDuration(trim, effect->videoTimeScaleFactor());
        Time end = start + duration;

        Set* chosen = nullptr;
        for (auto& set : sets) {
            if (isTrackFree(*set.video, start, end)) {
                chosen = &set;
                break;
            }
        }
        if (!chosen)
            continue;
        auto asset = effect->asset();
        auto sourceVideo = asset ? asset->firstTrackWithMediaType(av::MediaType::Video) : nullptr;
        TimeRange range = TimeRange::make(Time::zero(), duration);
        if (sourceVideo) {
            ctx.check(chosen->video->insertTimeRange(range, sourceVideo, start));
            auto item = effect->videoEffect();
            // Blend mode 5 uses a mask movie. It is inserted with the same range and start as the
            // picture so that both advance together.
            if (item && item->blendMode() == 5) {
                auto mask = effect->maskAsset();
                auto maskVideo = mask ? mask->firstTrackWithMediaType(av::MediaType::Video) : nullptr;
                if (maskVideo) {
                    ctx.check(chosen->mask->insertTimeRange(range, maskVideo, start));
                    chosen->maskLayer->setTransform(maskVideo->preferredTransform(), start);
                }
                int32_t maskID = chosen->mask->trackID();
                ctx.onMain([effect, maskID] { effect->setMaskVideoCompositionTrackID(maskID); });
            }
            int32_t videoID = chosen->video->trackID();
            ctx.onMain([effect, videoID] { effect->setVideoCompositionTrackID(videoID); });
            // The table row below carries the same clip ID, so a row found for a frame time can
            // lead back to the effect through this map.
            ctx.byID[effect->clipID()] = effect;
            // The row ends 1 ms early, unless the effect runs to the end after the last clip starts.
            bool toTheEnd = start > lastMainStart && end >= projectDuration;
            // The table's query includes both ends. An effect from 2 to 4 s is stored as 2.000 to
            // 3.999, so at 4.000 it does not appear beside one that starts there. An effect that
            // closes the project keeps its full end, so the final moment still finds it.
            Time rowEnd = toTheEnd ? end : end - Time::make(6, 6000);
            ctx.table->insert(effect->clipID(), MNTTrackTable::kVideoEffectTrackID, start.seconds(), rowEnd.seconds());
            chosen->videoLayer->setTransform(sourceVideo->preferredTransform(), start);
        }
        auto sourceAudio = asset ? asset->firstTrackWithMediaType(av::MediaType::Audio) : nullptr;
        int32_t audioID = chosen->audio->trackID();
        if (sourceAudio) {
            ctx.check(chosen->audio->insertTimeRange(range, sourceAudio, start));
            float volume = static_cast<float>(effect->volume());
            chosen->params->setVolume(volume, start);
            chosen->params->setVolume(volume, end);
        } else if (auto silent = ctx.silentTrack()) {
            // The silent track is inserted at its own whole length, not the effect's, and stays at
            // volume 0.
            ctx.check(chosen->audio->insertTimeRange(TimeRange::make(Time::zero(), silent->timeRange().duration), silent, start));
            chosen->params->setVolume(0, start);
            chosen->params->setVolume(0, end);
        }
        ctx.onMain([effect, audioID] { effect->setAudioCompositionTrackID(audioID); });
    }
    // Both sets are passed on even when unused, and in the same order to the three lists.
    for (auto& set : sets) {
        ctx.effectVideoLayers.push_back(set.videoLayer);
        ctx.effectMaskLayers.push_back(set.maskLayer);
        ctx.effectParams.push_back(set.params);
    }
}
