/*
 * Archives the source type and both fade flags after the asset clip's own fields, and reads them
 * back under the same three keys.
 */
#include "model/MNTMusicClip.hpp"

void MNTMusicClip::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    MNTAssetClip::encodeWithCoder(coder);
    coder.encodeInt32("musicClipSourceType", musicClipSourceType());
    coder.encodeBool("fadeIn", fadeIn());
    coder.encodeBool("fadeOut", fadeOut());
}

void MNTMusicClip::initWithCoder(foundation::KeyedUnarchiver& coder) {
    MNTAssetClip::initWithCoder(coder);
    setMusicClipSourceType(coder.decodeInt32("musicClipSourceType"));
    setFadeIn(coder.decodeBool("fadeIn"));
    setFadeOut(coder.decodeBool("fadeOut"));
}
