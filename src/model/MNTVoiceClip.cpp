#include "model/MNTVoiceClip.hpp"

// The fade flags are kept like a music clip's, so a saved voice-over keeps its fades.
void MNTVoiceClip::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    MNTAssetClip::encodeWithCoder(coder);
    coder.encodeBool("fadeIn", fadeIn());
    coder.encodeBool("fadeOut", fadeOut());
}

void MNTVoiceClip::initWithCoder(foundation::KeyedUnarchiver& coder) {
    MNTAssetClip::initWithCoder(coder);
    setFadeIn(coder.decodeBool("fadeIn"));
    setFadeOut(coder.decodeBool("fadeOut"));
}
