/*
 * Describes a transition clip as text and archives it on top of the fields of MNTAssetClip.
 * Encoding and decoding use the same keys, and both run the base class first.
 */
#include "model/MNTTransitionClip.hpp"

#include "foundation/Format.hpp"
#include "model/MNTArchiving.hpp"

std::string MNTTransitionClip::description() const {
    // The local copy keeps the transition alive while the text is built, even if another thread
    // replaces it; a clip without one prints "(null)".
    auto kind = transition();
    return foundation::format("Name: %s - \nStart Time: %f \nDuration: %f", kind ? kind->name().c_str() : "(null)",
        startTime().seconds(), duration().seconds());
}

void MNTTransitionClip::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    MNTAssetClip::encodeWithCoder(coder);
    coder.encodeObject("transition", transition());
    coder.encodeIntegerNumber("videoCompositionTrackID", videoCompositionTrackID());
    coder.encodeBool("placedBetweenTwoVideoClips", placedBetweenTwoVideoClips());
    // Replaces the stored base duration written above: the archive holds the transition's own.
    coder.encodeTime("duration", duration());
}

void MNTTransitionClip::initWithCoder(foundation::KeyedUnarchiver& coder) {
    MNTAssetClip::initWithCoder(coder);
    setTransition(coder.decodeObjectOfClass<MNTTransition>("transition"));
    setVideoCompositionTrackID(mntarchive::decodeInt32Number(coder, "videoCompositionTrackID"));
    setPlacedBetweenTwoVideoClips(coder.decodeBool("placedBetweenTwoVideoClips"));
    // Read after the base fields, to match the encoder, which writes this clip's own length under
    // the same key last.
    setDuration(coder.decodeTime("duration"));
}
