#pragma once
// A movie of a video-effect pack laid over the main track, optionally with an alpha-mask movie.
#include <memory>

#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoEffect.hpp"

class MNTVideoEffectClip : public MNTVideoClip {
public:
    MNTVideoEffectClip() = default;
    explicit MNTVideoEffectClip(MNTDecoding tag) : MNTVideoClip(tag) {}
    MNTVideoEffectClip(const std::string& assetURLString, const std::string& projectID)
        : MNTVideoClip(assetURLString, projectID) {}
    // Made from the pack's files in the content folder; exposure 0.
    MNTVideoEffectClip(const std::shared_ptr<MNTVideoEffect>& videoEffect, const std::string& projectID);

    int32_t type() const override { return MNTClipTypeVideoEffect; }

    std::shared_ptr<MNTVideoEffect> videoEffect() const { return m_videoEffect.get(); }
    void setVideoEffect(std::shared_ptr<MNTVideoEffect> value) { m_videoEffect.set(std::move(value)); }
    double scale() const { return m_scale.get(); }
    void setScale(double value) { m_scale.set(value); }
    std::string maskAssetURLString() const { return m_maskAssetURLString.get(); }
    void setMaskAssetURLString(std::string value) { m_maskAssetURLString.set(std::move(value)); }
    std::shared_ptr<av::Asset> maskAsset() const { return m_maskAsset.get(); }

    // The effect's name and pack name (none without an effect).
    std::string name() const override;
    std::string packName() const;

    // Main-clip preparation (never trims), then the mask movie of an alpha-mask effect, which
    // must be there with a video track. Every report comes on the main queue.
    void prepareAssetWithCompletionBlock(MNTPrepareCompletion completion) override;

    // The trim range that keeps the effect inside `clip` when it starts at `startTime`.
    foundation::TimeRange getTimeRangeByTrappingInside(const MNTClip& clip, const foundation::Time& startTime) const;

    std::string className() const override { return "MNTVideoEffectClip"; }
    std::vector<std::string> classHierarchy() const override {
        return { "MNTVideoEffectClip", "MNTVideoClip", "MNTAssetClip", "MNTClip", "MNTBaseObject", "NSObject" };
    }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder) override;

    // Paths of the pack's movie and mask movie in the content folder.
    static std::string contentMediaPath(const MNTVideoEffect& effect);
    static std::string contentMaskPath(const MNTVideoEffect& effect);

private:
    MNTLocked<std::shared_ptr<MNTVideoEffect>> m_videoEffect;
    MNTAtomic<double> m_scale { 0 };
    MNTLocked<std::string> m_maskAssetURLString;
    MNTLocked<std::shared_ptr<av::Asset>> m_maskAsset;
};
