/*
 * Sets up, edits, snapshots and archives the picture settings of a video clip. Edits to the render
 * fields take m_renderMutex, and renderParameters() copies them under the same mutex, so a frame
 * works on one consistent set. New clips get their defaults from the constructors, whereas decoded
 * clips get their values, with fallbacks for some absent keys, from initWithCoder.
 */
#include "model/MNTVideoClip.hpp"

#include "model/MNTArchiving.hpp"

namespace {
// Needed because the members start at 0, which for contrast, saturation, sx and sy is not neutral.
// The setters lock m_renderMutex themselves, so this must not be called with it held.
void applyNewClipDefaults(MNTVideoClip& clip) {
    clip.setBrightness(0);
    clip.setContrast(1);
    clip.setSaturation(1);
    clip.setExposure(0);
    clip.setVibrancy(0);
    clip.setRotationAngle(0);
    clip.setSx(1);
    clip.setSy(1);
    clip.setBackgroundCanvasColor(foundation::Color::white());
    clip.setBackgroundEffect(1);
}
}  // namespace

MNTVideoClip::MNTVideoClip() {
    applyNewClipDefaults(*this);
}

MNTVideoClip::MNTVideoClip(const std::string& assetURLString, const std::string& projectID)
    : MNTAssetClip(assetURLString, projectID) {
    applyNewClipDefaults(*this);
}

void MNTVideoClip::setBackgroundCanvasColor(std::optional<foundation::Color> value) {
    std::lock_guard lock(m_renderMutex);
    // Allowed under the lock because this setter does not take m_renderMutex, which is not
    // recursive.
    setBackgroundCanvasImage(nullptr);
    m_backgroundCanvasColor.set(std::move(value));
}

// Writes the fields directly: setCropPosition and setCropSize would each lock m_renderMutex again.
// With one lock around both, a change from 100 by 100 at (0, 0) to 50 by 50 at (10, 10) is read as
// the old pair or the new one.
void MNTVideoClip::setCrop(const foundation::Point& position, const foundation::Size& size) {
    std::lock_guard lock(m_renderMutex);
    m_cropPosition.set(position);
    m_cropSize.set(size);
}

// Returns a copy, so the caller can draw without holding the lock. A new render field needs a line
// here and a setter that takes the mutex.
MNTVideoClip::RenderParameters MNTVideoClip::renderParameters() const {
    std::lock_guard lock(m_renderMutex);
    RenderParameters p;
    p.cropPosition = m_cropPosition.get();
    p.cropSize = m_cropSize.get();
    p.rotationAngle = m_rotationAngle.get();
    p.sx = m_sx.get();
    p.sy = m_sy.get();
    p.brightness = m_brightness.get();
    p.contrast = m_contrast.get();
    p.saturation = m_saturation.get();
    p.exposure = m_exposure.get();
    p.vibrancy = m_vibrancy.get();
    p.backgroundEffect = m_backgroundEffect.get();
    p.backgroundCanvasColor = m_backgroundCanvasColor.get();
    return p;
}

// The thumbnail, the canvas image and the track IDs are not written here.
void MNTVideoClip::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    MNTAssetClip::encodeWithCoder(coder);
    coder.encodeInt32("contentMode", contentMode());
    coder.encodePoint("cropPosition", cropPosition());
    coder.encodeSize("cropSize", cropSize());
    // Narrowed to float, so an angle of 0.1 comes back as about 0.1000000015.
    coder.encodeFloat("rotationAngle", static_cast<float>(rotationAngle()));
    coder.encodeFloat("sx", static_cast<float>(sx()));
    coder.encodeFloat("sy", static_cast<float>(sy()));
    // Stored as doubles and read back as floats: the float's value is written, so an opened
    // project archives to the bytes it was read from.
    coder.encodeRealNumber("brightness", mntarchive::asReadBack(brightness()));
    coder.encodeRealNumber("contrast", mntarchive::asReadBack(contrast()));
    coder.encodeRealNumber("saturation", mntarchive::asReadBack(saturation()));
    coder.encodeRealNumber("exposure", mntarchive::asReadBack(exposure()));
    coder.encodeRealNumber("vibrancy", mntarchive::asReadBack(vibrancy()));
    // The key is spelled without the second "g"; stored files use it.
    coder.encodeColor("backroundCanvasColor", backgroundCanvasColor());
    coder.encodeBool("isCreatedFromImage", isCreatedFromImage());
    coder.encodeInt32("backgroundEffect", backgroundEffect());
}

void MNTVideoClip::initWithCoder(foundation::KeyedUnarchiver& coder) {
    MNTAssetClip::initWithCoder(coder);
    setContentMode(coder.decodeInt32("contentMode"));
    setCropPosition(coder.decodePoint("cropPosition"));
    setCropSize(coder.decodeSize("cropSize"));
    setRotationAngle(coder.decodeFloat("rotationAngle"));
    // An archive without the flips gets 1, as a new clip does, instead of the member's initial 0.
    setSx(coder.containsValueForKey("sx") ? coder.decodeFloat("sx") : 1.0);
    setSy(coder.containsValueForKey("sy") ? coder.decodeFloat("sy") : 1.0);
    setBrightness(mntarchive::decodeFloatNumber(coder, "brightness"));
    // Contrast and saturation are neutral at 1: an archive without them means unadjusted.
    setContrast(coder.containsValueForKey("contrast") ? mntarchive::decodeFloatNumber(coder, "contrast") : 1.0);
    setSaturation(coder.containsValueForKey("saturation") ? mntarchive::decodeFloatNumber(coder, "saturation") : 1.0);
    setExposure(mntarchive::decodeFloatNumber(coder, "exposure"));
    setVibrancy(mntarchive::decodeFloatNumber(coder, "vibrancy"));
    // The key must keep the encoder's spelling, or stored colours would not be found. The setter
    // also drops the canvas image.
    setBackgroundCanvasColor(coder.decodeColor("backroundCanvasColor"));
    setIsCreatedFromImage(coder.decodeBool("isCreatedFromImage"));
    // Falls back to the new-clip value 1, since the member itself starts at 0.
    setBackgroundEffect(coder.containsValueForKey("backgroundEffect") ? coder.decodeInt32("backgroundEffect") : 1);
}
