/*
 * Builds a playable composition from one clip's whole source, with the picture on track 1 and the
 * sound on track 2, both stretched by the clip's speed factor. One instruction spans the result,
 * and the clip compositor draws it when a factory for it is set. That compositor asks for frames
 * by track ID 1 and reads the clip and project from the shared store, so both are set there before
 * the result is returned.
 */
#include "engine/MNTVideoClipComposition.hpp"

#include <cmath>

#include "engine/MNTCompositionBuilder.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"

using foundation::Time;
using foundation::TimeRange;

namespace {
// factor x the media duration's value, truncated, over its timescale.
Time scaled(const Time& duration, double factor) {
    // 6000/600 at factor 0.5 gives 3000/600, so 10 s of media play in 5 s. The caller checks the
    // timescale first.
    return Time::make(static_cast<int64_t>(std::trunc(factor * static_cast<double>(duration.value))), duration.timescale);
}
}  // namespace

// A null clip, or one without media, still gives a result with an empty composition. A null
// project leaves the render size unset.
std::shared_ptr<MNTVideoClipComposition> MNTVideoClipComposition::initWithVideoClip(const std::shared_ptr<MNTVideoClip>& clip, const std::shared_ptr<MNTVideoProject>& project) {
    auto result = std::shared_ptr<MNTVideoClipComposition>(new MNTVideoClipComposition());
    auto composition = av::MutableComposition::make();
    auto asset = clip ? clip->asset() : nullptr;
    double factor = clip ? clip->videoTimeScaleFactor() : 1;
    auto sourceVideo = asset ? asset->firstTrackWithMediaType(av::MediaType::Video) : nullptr;
    auto layer = av::VideoCompositionLayerInstruction::make(1);
    Time mediaDuration = asset ? asset->duration() : Time::zero();
    bool rescale = factor != 1 && mediaDuration.isNumeric() && mediaDuration.timescale > 0;
    if (sourceVideo) {
        auto track = composition->addMutableTrack(av::MediaType::Video, 1);
        (void)track->insertTimeRange(TimeRange::make(Time::zero(), sourceVideo->timeRange().duration), sourceVideo, Time::zero());
        if (rescale)
            track->scaleTimeRange(TimeRange::make(Time::zero(), mediaDuration), scaled(mediaDuration, factor));
        layer->setTransform(sourceVideo->preferredTransform(), Time::zero());
        result->m_videoTrackTransform = sourceVideo->preferredTransform();
    }
    auto sourceAudio = asset ? asset->firstTrackWithMediaType(av::MediaType::Audio) : nullptr;
    if (sourceAudio) {
        auto track = composition->addMutableTrack(av::MediaType::Audio, 2);
        auto params = av::AudioMixInputParameters::make(2);
        (void)track->insertTimeRange(TimeRange::make(Time::zero(), sourceAudio->timeRange().duration), sourceAudio, Time::zero());
        // Same length and factor as for the picture, so sound and picture stay in step.
        if (rescale)
            track->scaleTimeRange(TimeRange::make(Time::zero(), mediaDuration), scaled(mediaDuration, factor));
        params->setVolume(static_cast<float>(clip->volume()), Time::zero());
        // Varispeed changes the pitch along with the speed.
        params->setAudioTimePitchAlgorithm(av::kAudioTimePitchAlgorithmVarispeed);
        auto mix = av::AudioMix::make();
        mix->setInputParameters({ params });
        result->m_audioMix = mix;
    }
    auto instruction = MNTCustomVideoCompositionInstruction::make();
    MNTVideoProjectHandler::sharedManager().setVideoClip(clip);
    // Read after the inserts and the scaling; earlier, the duration would be that of an empty or
    // unscaled composition.
    instruction->setTimeRange(TimeRange::make(Time::zero(), composition->duration()));
    instruction->setLayerInstructions({ layer });
    MNTVideoProjectHandler::sharedManager().setVideoProject(project);

    auto videoComposition = av::VideoComposition::make();
    videoComposition->setFrameDuration(Time::make(1, 30));
    if (project)
        videoComposition->setRenderSize(project->renderResolution());
    if (auto factory = MNTCompositionBuilder::clipCompositorFactory())
        videoComposition->setCustomVideoCompositorFactory(factory);
    videoComposition->setInstructions({ instruction });
    result->m_composition = composition;
    result->m_videoComposition = videoComposition;
    return result;
}
