/*
 * Ties a video clip to an effect of a pack. The constructor turns the effect's identifier and file
 * names into paths under the content folder and hands the movie's path to MNTVideoClip; names are
 * looked up in the effect on each call, and the archive stores the effect as a nested object.
 */
#include "model/MNTVideoEffectClip.hpp"

#include "foundation/Files.hpp"
#include "foundation/Format.hpp"
#include "model/MNTConstants.hpp"

namespace {
// "<content>/VideoEffects/<identifier>/<file>.<ext>"; none when a part read from the backend is
// not a plain file name (it must not lead out of the pack's folder).
std::string packFilePath(const MNTVideoEffect& effect, const std::string& fileName) {
    auto file = fileName + "." + effect.fileExtension();
    // The extension is joined on before the check, so it is tested as part of the file name. If
    // either part fails, the path is empty.
    if (!foundation::files::isSafeFileName(effect.identifier()) || !foundation::files::isSafeFileName(file))
        return {};
    return foundation::format("%s/VideoEffects/%s/%s", MNTConstants::getApplicationContentDirectory().c_str(),
        effect.identifier().c_str(), file.c_str());
}
}  // namespace

std::string MNTVideoEffectClip::contentMediaPath(const MNTVideoEffect& effect) {
    return packFilePath(effect, effect.fileName());
}

// Uses the movie's extension for the mask as well.
std::string MNTVideoEffectClip::contentMaskPath(const MNTVideoEffect& effect) {
    return packFilePath(effect, effect.maskFileName());
}

// The base is constructed first and needs the path, so null is handled in the initializer too:
// without an effect the clip starts with an empty asset path and no mask path.
MNTVideoEffectClip::MNTVideoEffectClip(const std::shared_ptr<MNTVideoEffect>& videoEffect, const std::string& projectID)
    : MNTVideoClip(videoEffect ? contentMediaPath(*videoEffect) : std::string(), projectID) {
    setVideoEffect(videoEffect);
    if (videoEffect)
        setMaskAssetURLString(contentMaskPath(*videoEffect));
    setExposure(0);
}

std::string MNTVideoEffectClip::name() const {
    // One copy serves both the check and the read, so an effect replaced by another thread in
    // between cannot leave a null here.
    auto effect = videoEffect();
    return effect ? effect->name() : std::string();
}

std::string MNTVideoEffectClip::packName() const {
    auto effect = videoEffect();
    return effect ? effect->packName() : std::string();
}

void MNTVideoEffectClip::encodeWithCoder(foundation::KeyedArchiver& coder) const {
    MNTVideoClip::encodeWithCoder(coder);
    coder.encodeObject("videoEffect", videoEffect());
    // Stored as a float, so digits beyond float precision are lost on reopening.
    coder.encodeFloat("scale", static_cast<float>(scale()));
}

void MNTVideoEffectClip::initWithCoder(foundation::KeyedUnarchiver& coder) {
    MNTVideoClip::initWithCoder(coder);
    setVideoEffect(coder.decodeObjectOfClass<MNTVideoEffect>("videoEffect"));
    setScale(coder.decodeFloat("scale"));
}
