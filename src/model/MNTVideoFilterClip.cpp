/*
 * Writes the filter and its strength after the base clip's fields and reads them back under the
 * same keys; the strength is narrowed to a float.
 */
#include "model/MNTVideoFilterClip.hpp"

void MNTVideoFilterClip::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    MNTClip::encodeWithCoder(coder);
    coder.encodeObject("videoFilter", videoFilter());
    coder.encodeFloat("strength", static_cast<float>(strength()));
}

void MNTVideoFilterClip::initWithCoder(foundation::KeyedUnarchiver& coder) {
    MNTClip::initWithCoder(coder);
    setVideoFilter(coder.decodeObjectOfClass<MNTVideoFilter>("videoFilter"));
    setStrength(coder.decodeFloat("strength"));
}
