/*
 * Builds one continuous movie from the pieces of a library video and hands it to the engine for
 * export. compositionForComposedVideo checks each piece, lays its picture and sound at a running
 * cursor, then scales that stretch to the piece's own duration, so the order insert, scale,
 * advance matters. exportComposedVideo takes the result or the error and sends either one back
 * through the main queue.
 */
#include "media/MNTComposedVideoExport.hpp"

#include "av/Asset.hpp"
#include "engine/MNTVideoHandler.hpp"
#include "foundation/Dispatch.hpp"
#include "foundation/Format.hpp"
#include "model/MNTConstants.hpp"

using foundation::Error;
using foundation::Time;
using foundation::TimeRange;

// The name is fixed, so exports that use the default path share one file. A finished movie must be
// moved or read before the next such export starts.
std::string MNTComposedVideoExport::slomoTempFilePath() {
    return foundation::format("%s/%s%s", MNTConstants::getApplicationTempDirectory().c_str(), "slomoTempFile", ".mov");
}

namespace {

// The numeric test comes first, so a time that is not a plain number is refused without being
// compared.
bool positive(const Time& t) { return t.isNumeric() && foundation::compare(t, Time::zero()) > 0; }

}  // namespace

foundation::Result<MNTComposedVideoExport::Composition> MNTComposedVideoExport::compositionForComposedVideo(const sys::ComposedVideo& video) {
    if (video.segments.empty())
        return av::makeAVError(av::kAVErrorInvalidParameter, "The video has no pieces");
    auto composition = av::MutableComposition::make();
    av::CompositionTrackPtr videoTrack = composition->addMutableTrack(av::MediaType::Video);
    av::CompositionTrackPtr audioTrack;
    Time cursor = Time::zero();
    bool first = true;
    for (const auto& segment : video.segments) {
        // Checked before the source movie is opened. A zero target duration would leave nothing to
        // scale to, and the cursor would not move on.
        if (!segment.sourceRange.isValid() || !positive(segment.sourceRange.duration) || !positive(segment.duration))
            return av::makeAVError(av::kAVErrorInvalidTimeRange, "A piece of the video has no length");
        auto asset = av::URLAsset::make(segment.sourcePath);
        if (auto e = asset->loadError())
            return *e;
        auto sourceVideo = asset->firstTrackWithMediaType(av::MediaType::Video);
        if (!sourceVideo)
            return av::makeAVError(av::kAVErrorNoVideoTrack, "A piece of the video has no picture");
        if (auto s = videoTrack->insertTimeRange(segment.sourceRange, sourceVideo, cursor); !s.ok())
            return s.error();
        // The track holds a single transform, so the first piece sets the orientation for the
        // whole movie.
        if (first) {
            videoTrack->setPreferredTransform(sourceVideo->preferredTransform());
            first = false;
        }
        // What was really inserted (the range is clipped to the source's own).
        Time inserted = foundation::subtract(videoTrack->timeRange().end(), cursor);
        // Sound is optional for each piece. The audio track is made when the first piece with
        // sound appears, so a wholly silent video gets no audio track and no mix.
        if (auto sourceAudio = asset->firstTrackWithMediaType(av::MediaType::Audio)) {
            if (!audioTrack)
                audioTrack = composition->addMutableTrack(av::MediaType::Audio);
            Time audioEnd = audioTrack->timeRange().end();
            // Silent pieces leave the audio track behind the cursor. With audio ending at 2 s and
            // the cursor at 4 s, 2 s of silence go in first, which keeps this piece's sound in
            // step with its picture.
            if (foundation::compare(audioEnd, cursor) < 0)
                audioTrack->insertEmptyTimeRange(TimeRange::fromTimeToTime(audioEnd, cursor));
            (void)audioTrack->insertTimeRange(segment.sourceRange, sourceAudio, cursor);
        }
        // Scaling uses the length really inserted, not the requested one. One second inserted at 0
        // with a duration of 4 s fills 0 to 4 s, and the next piece starts at 4 s.
        composition->scaleTimeRange(TimeRange::make(cursor, inserted), segment.duration);
        cursor = foundation::add(cursor, segment.duration);
    }
    Composition out;
    out.composition = composition;
    out.duration = composition->duration();
    if (audioTrack) {
        auto parameters = av::AudioMixInputParameters::make(audioTrack->trackID());
        parameters->setVolume(video.audioVolume, Time::zero());
        out.audioMix = av::AudioMix::make();
        out.audioMix->setInputParameters({ parameters });
    }
    return out;
}

void MNTComposedVideoExport::exportComposedVideo(const sys::ComposedVideo& video, URLCompletion completion, const std::string& path) {
    // Every answer goes through the main queue (the engine answers two early failures at once).
    auto answer = [completion](const std::optional<std::string>& url, const std::optional<Error>& error) {
        foundation::dispatch::asyncMain([completion, url, error] {
            if (completion)
                completion(url, error);
        });
    };
    auto made = compositionForComposedVideo(video);
    // A failed composition ends here, before the engine is asked to write anything to path.
    if (!made.ok()) {
        answer(std::nullopt, made.error());
        return;
    }
    const auto& c = made.value();
    MNTVideoHandler::writeCompositionToPath(path, c.composition, nullptr, c.audioMix, c.duration, [](float) {}, answer);
}
