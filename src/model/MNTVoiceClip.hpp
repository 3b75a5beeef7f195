/*
 * Extends the asset clip with two fade flags, both off by default, which the coder methods store
 * after the base class's own data.
 */
#pragma once
// A recorded voice-over laid over the main track.
#include "model/MNTAssetClip.hpp"

class MNTVoiceClip : public MNTAssetClip {
public:
    MNTVoiceClip() = default;
    explicit MNTVoiceClip(MNTDecoding tag) : MNTAssetClip(tag) {}
    MNTVoiceClip(const std::string& assetURLString, const std::string& projectID)
        : MNTAssetClip(assetURLString, projectID) {}

    // Lets code holding a base clip pointer tell voice-overs from other clips.
    int32_t type() const override { return MNTClipTypeVoice; }

    bool fadeIn() const { return m_fadeIn.get(); }
    void setFadeIn(bool value) { m_fadeIn.set(value); }
    bool fadeOut() const { return m_fadeOut.get(); }
    void setFadeOut(bool value) { m_fadeOut.set(value); }

    std::string className() const override { return "MNTVoiceClip"; }
    // Runs from this class up to the root, so it has to follow any change of base class.
    std::vector<std::string> classHierarchy() const override {
        return { "MNTVoiceClip", "MNTAssetClip", "MNTClip", "MNTBaseObject", "NSObject" };
    }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder) override;

private:
    MNTAtomic<bool> m_fadeIn { false };
    MNTAtomic<bool> m_fadeOut { false };
};
