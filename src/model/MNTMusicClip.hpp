#pragma once
// A song laid over the main track, from a pack or from the user's music library.
#include "model/MNTAssetClip.hpp"

enum MNTMusicClipSourceType : int32_t {
    MNTMusicClipSourceTypePack = 1,     // a built-in or downloaded pack's song (".mp3")
    MNTMusicClipSourceTypeLibrary = 2,  // a song exported from the music library (".m4a")
};

class MNTMusicClip : public MNTAssetClip {
public:
    MNTMusicClip() = default;
    explicit MNTMusicClip(MNTDecoding tag) : MNTAssetClip(tag) {}
    MNTMusicClip(const std::string& assetURLString, const std::string& projectID)
        : MNTAssetClip(assetURLString, projectID) {}

    int32_t type() const override { return MNTClipTypeMusic; }

    bool fadeIn() const { return m_fadeIn.get(); }
    void setFadeIn(bool value) { m_fadeIn.set(value); }
    bool fadeOut() const { return m_fadeOut.get(); }
    void setFadeOut(bool value) { m_fadeOut.set(value); }
    int32_t musicClipSourceType() const { return m_musicClipSourceType.get(); }
    void setMusicClipSourceType(int32_t value) { m_musicClipSourceType.set(value); }

    std::string className() const override { return "MNTMusicClip"; }
    std::vector<std::string> classHierarchy() const override {
        return { "MNTMusicClip", "MNTAssetClip", "MNTClip", "MNTBaseObject", "NSObject" };
    }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder) override;

private:
    MNTAtomic<bool> m_fadeIn { false };
    MNTAtomic<bool> m_fadeOut { false };
    MNTAtomic<int32_t> m_musicClipSourceType { 0 };
};
