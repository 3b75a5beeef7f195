/*
 * Gives a media clip its length, its description and its archive form, and holds the one trim
 * handler shared by the whole process. Encoding and decoding both run the MNTClip part first and
 * must agree on each key and its kind of value. The opened asset is not written, so a decoded clip
 * starts as not loaded.
 */
#include "model/MNTAssetClip.hpp"

#include <cmath>
#include <mutex>

#include "foundation/Format.hpp"
#include "model/MNTArchiving.hpp"

MNTAssetClip::MNTAssetClip(const std::string& assetURLString, const std::string& projectID) {
    setProjectID(projectID);
    setAssetURLString(assetURLString);
    setVideoTimeScaleFactor(1);
}

foundation::Time MNTAssetClip::duration() const {
    // The factor stretches the length: a 2.5 s trim at factor 2 gives 2.5 * 2 * 600 = 3000 units,
    // or 5 s. A 1.001 s trim at factor 1 gives 600.6, cut to 600.
    double value = trimTimeRange().duration.seconds() * videoTimeScaleFactor() * 600;
    // A never-set trim range has no length rather than an undefined one.
    if (!std::isfinite(value))
        value = 0;
    // The value must be finite here, because casting NaN or infinity to an integer is undefined.
    return foundation::Time::make(static_cast<int64_t>(std::trunc(value)), 600);
}

std::string MNTAssetClip::description() const {
    auto range = trimTimeRange();
    return foundation::format("%s \nTrim Start: %f - \nTrim Duration: %f", MNTClip::description().c_str(),
        range.start.seconds(), range.duration.seconds());
}

namespace {
// Function-local statics are built on first use, so a handler can be installed during another
// file's static initialisation.
std::mutex& trimHandlerMutex() {
    static std::mutex mutex;
    return mutex;
}
MNTTrimHandler& trimHandlerSlot() {
    static MNTTrimHandler handler;
    return handler;
}
}  // namespace

void MNTAssetClip::setTrimHandler(MNTTrimHandler handler) {
    std::lock_guard lock(trimHandlerMutex());
    trimHandlerSlot() = std::move(handler);
}

MNTTrimHandler MNTAssetClip::trimHandler() {
    std::lock_guard lock(trimHandlerMutex());
    // The copy is made under the lock and called after its release, so a handler may itself call
    // setTrimHandler() without deadlock.
    return trimHandlerSlot();
}

void MNTAssetClip::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    MNTClip::encodeWithCoder(coder);
    // Takes storedName() because name() is virtual, and a subclass's answer would be archived in
    // place of the field.
    coder.encodeString("name", mntarchive::stringOrNone(storedName()));
    coder.encodeString("productID", mntarchive::stringOrNone(productID()));
    coder.encodeBoolNumber("hasSound", hasSound());
    coder.encodeFloatNumber("volume", static_cast<float>(volume()));
    coder.encodeIntegerNumber("audioCompositionTrackID", audioCompositionTrackID());
    coder.encodeSize("resolution", resolution());
    coder.encodeTimeRange("trimTimeRange", trimTimeRange());
    coder.encodeFloatNumber("videoScaleFactor", static_cast<float>(videoTimeScaleFactor()));
}

void MNTAssetClip::initWithCoder(foundation::KeyedUnarchiver& coder) {
    MNTClip::initWithCoder(coder);
    setAssetLoaded(false);
    setName(mntarchive::decodeString(coder, "name"));
    setProductID(mntarchive::decodeString(coder, "productID"));
    setHasSound(mntarchive::decodeBoolNumber(coder, "hasSound"));
    setVolume(mntarchive::decodeFloatNumber(coder, "volume"));
    setAudioCompositionTrackID(mntarchive::decodeInt32Number(coder, "audioCompositionTrackID"));
    setResolution(coder.decodeSize("resolution"));
    setTrimTimeRange(coder.decodeTimeRange("trimTimeRange"));
    // An absent key must mean normal speed: decodeFloatNumber() alone would return 0, and
    // duration() would then be 0 for every trim range.
    setVideoTimeScaleFactor(coder.containsValueForKey("videoScaleFactor") ? mntarchive::decodeFloatNumber(coder, "videoScaleFactor") : 1.0);
}
