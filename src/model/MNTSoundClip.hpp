/*
 * Adds no state of its own to the asset clip: it supplies its type code and class names, and
 * inherits archiving unchanged.
 */
#pragma once
// A sound effect laid over the main track.
#include "model/MNTAssetClip.hpp"

class MNTSoundClip : public MNTAssetClip {
public:
    MNTSoundClip() = default;
    explicit MNTSoundClip(MNTDecoding tag) : MNTAssetClip(tag) {}
    MNTSoundClip(const std::string& assetURLString, const std::string& projectID)
        : MNTAssetClip(assetURLString, projectID) {}

    int32_t type() const override { return MNTClipTypeSound; }

    std::string className() const override { return "MNTSoundClip"; }
    std::vector<std::string> classHierarchy() const override {
        return { "MNTSoundClip", "MNTAssetClip", "MNTClip", "MNTBaseObject", "NSObject" };
    }
};
