/*
 * Builds the paths of a clip's movie, sound and mask from its project's assets folder, its
 * identifier and its class. The clip preparation code enters through MNTAssetClipMediaPath, which
 * adds the project's folder and ends in MNTClipMediaPath. Nothing here touches the disk, so a
 * returned path does not mean that the file exists.
 */
#include "model/MNTClipPaths.hpp"

#include "foundation/Format.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTMusicClip.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTSoundClip.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVoiceClip.hpp"

std::optional<std::string> MNTClipMediaPath(const std::string& assetsFolder, const MNTClip& clip) {
    const char* extension = nullptr;
    if (dynamic_cast<const MNTSoundClip*>(&clip)) {
        extension = "mp3";
    } else if (auto music = dynamic_cast<const MNTMusicClip*>(&clip)) {
        // A music clip of any other source type keeps a null extension and so ends up without a
        // path.
        if (music->musicClipSourceType() == MNTMusicClipSourceTypePack)
            extension = "mp3";
        else if (music->musicClipSourceType() == MNTMusicClipSourceTypeLibrary)
            extension = "m4a";
    } else if (dynamic_cast<const MNTVideoClip*>(&clip) || dynamic_cast<const MNTOverlayClip*>(&clip)) {
        extension = "mov";
    } else if (dynamic_cast<const MNTVoiceClip*>(&clip)) {
        extension = "m4a";
    }
    // With folder "/p/Assets" and identifier "ab", a voice clip gives "/p/Assets/ab.m4a".
    if (!extension)
        return std::nullopt;
    return foundation::format("%s/%s.%s", assetsFolder.c_str(), clip.clipID().c_str(), extension);
}

std::string MNTClipMaskPath(const std::string& assetsFolder, const MNTClip& clip) {
    return foundation::format("%s/%s_Mask.mov", assetsFolder.c_str(), clip.clipID().c_str());
}

std::optional<std::string> MNTConstants::getAssetPathWithProjectID(const std::string& projectID, const MNTClip& clip) {
    return MNTClipMediaPath(getProjectAssetPathWithProjectID(projectID), clip);
}

std::optional<std::string> MNTAssetClipMediaPath(const MNTClip& clip) {
    return MNTConstants::getAssetPathWithProjectID(clip.projectID(), clip);
}
