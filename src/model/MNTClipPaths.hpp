#pragma once
// Where a clip's media lives inside its project.
#include <optional>
#include <string>

class MNTClip;

// "<assets folder>/<clip identifier>.<ext>" with the extension by the clip's kind: sound ".mp3";
// music ".mp3" (pack) or ".m4a" (library), none for another source type; video, effect and
// overlay ".mov"; voice ".m4a"; none for every other kind (transition, text, image, filter).
std::optional<std::string> MNTClipMediaPath(const std::string& assetsFolder, const MNTClip& clip);

// "<assets folder>/<clip identifier>_Mask.mov": the mask movie of an alpha-mask effect clip.
std::string MNTClipMaskPath(const std::string& assetsFolder, const MNTClip& clip);

// The clip's media file in its project's Assets folder, or none for a kind without media.
std::optional<std::string> MNTAssetClipMediaPath(const MNTClip& clip);
