/*
 * Works out the inner animation times of an element clip from its stored start, end and animation
 * lengths, shortens those lengths when the clip becomes too short for them, and archives the
 * shared fields. The inner times are computed anew at each call, so they follow any change of the
 * stored values. The registration at the end ties archived class names to the functions that
 * decode them.
 */
#include "model/MNTElementClip.hpp"

#include <mutex>

#include "foundation/Format.hpp"
#include "model/MNTArchivedImage.hpp"
#include "model/MNTArchiving.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTTextClip.hpp"

using foundation::Time;

Time MNTElementClip::animateInEndTime() const { return foundation::add(startTime(), animateInDuration()); }

// A clip ending at 10 s with a 1.5 s out-animation gives 8.5 s.
Time MNTElementClip::animateOutStartTime() const { return foundation::subtract(endTime(), animateOutDuration()); }

void MNTElementClip::setDuration(const Time& value) {
    MNTClip::setDuration(value);
    // With a new duration of 3 s, half is 1.5 s: a 2 s in-animation is cut to 1.5 s, while a 1 s
    // out-animation stays. The two together then take up at most the whole clip. The animation
    // setters do not apply this limit themselves.
    Time half = foundation::multiplyByFloat64(value, 0.5);
    if (foundation::compare(half, animateInDuration()) <= 0)
        setAnimateInDuration(half);
    if (foundation::compare(half, animateOutDuration()) <= 0)
        setAnimateOutDuration(half);
}

void MNTElementClip::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    MNTClip::encodeWithCoder(coder);
    coder.encodePoint("position", position());
    coder.encodeFloat("scale", static_cast<float>(scale()));
    // Each animation length is written twice, here under the fade key and below under the animate
    // key, with the same value.
    coder.encodeTime("fadeInTime", animateInDuration());
    coder.encodeTime("fadeOutTime", animateOutDuration());
    coder.encodeFloat("opacity", static_cast<float>(opacity()));
    coder.encodeFloat("rotationAngle", static_cast<float>(rotationAngle()));
    coder.encodeInt32("animateInType", animateInType());
    coder.encodeInt32("animateOutType", animateOutType());
    coder.encodeTime("animateInDuration", animateInDuration());
    coder.encodeTime("animateOutDuration", animateOutDuration());
}

void MNTElementClip::initWithCoder(foundation::KeyedUnarchiver& coder) {
    MNTClip::initWithCoder(coder);
    setPosition(coder.decodePoint("position"));
    setScale(coder.decodeFloat("scale"));
    // These two values last only until the animate keys are read below, which have the final word.
    setAnimateInDuration(coder.decodeTime("fadeInTime"));
    setAnimateOutDuration(coder.decodeTime("fadeOutTime"));
    setOpacity(coder.decodeFloat("opacity"));
    setRotationAngle(coder.decodeFloat("rotationAngle"));
    setAnimateInType(coder.decodeInt32("animateInType"));
    setAnimateOutType(coder.decodeInt32("animateOutType"));
    // Read again whether or not the archive holds them: an archive with only the old keys reads
    // back with invalid durations, as the stored files expect.
    setAnimateInDuration(coder.decodeTime("animateInDuration"));
    setAnimateOutDuration(coder.decodeTime("animateOutDuration"));
}

std::string MNTStringFromPoint(const foundation::Point& p) { return foundation::format("{%g, %g}", p.x, p.y); }
std::string MNTStringFromSize(const foundation::Size& s) {
    return foundation::format("{%g, %g}", s.width, s.height);
}

void MNTRegisterElementClipClasses() {
    // A second caller on another thread waits until the first has finished registering.
    static std::once_flag once;
    std::call_once(once, [] {
        using foundation::registerArchivableClass;
        registerArchivableClass("MNTElementClip", mntarchive::decode<MNTElementClip>);
        registerArchivableClass("MNTTextClip", mntarchive::decode<MNTTextClip>);
        registerArchivableClass("MNTImageClip", mntarchive::decode<MNTImageClip>);
        // Pictures archived under the name UIImage come back as MNTArchivedImage.
        registerArchivableClass("UIImage", mntarchive::decode<MNTArchivedImage>);
    });
}
