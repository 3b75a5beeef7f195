/*
 * Adds a shared overlay record and a strength to the video clip, and takes its name from that
 * record. The clip and its callers hold the same record, so a change made through one pointer is
 * seen through the others.
 */
#pragma once
// The project's single looping overlay movie with its blending strength.
#include <memory>

#include "model/MNTOverlay.hpp"
#include "model/MNTVideoClip.hpp"

class MNTOverlayClip : public MNTVideoClip {
public:
    // Strength stays 0 with this constructor and the next two, until it is set or decoded.
    MNTOverlayClip() = default;
    explicit MNTOverlayClip(MNTDecoding tag) : MNTVideoClip(tag) {}
    MNTOverlayClip(const std::string& assetURLString, const std::string& projectID)
        : MNTVideoClip(assetURLString, projectID) {}
    // Made from the overlay's movie in the content folder; strength 0.5.
    MNTOverlayClip(const std::shared_ptr<MNTOverlay>& overlay, const std::string& projectID);

    // Differs from the class it derives from: the clip reports itself as a video effect.
    int32_t type() const override { return MNTClipTypeVideoEffect; }

    std::shared_ptr<MNTOverlay> overlay() const { return m_overlay.get(); }
    void setOverlay(std::shared_ptr<MNTOverlay> value) { m_overlay.set(std::move(value)); }
    double strength() const { return m_strength.get(); }
    void setStrength(double value) { m_strength.set(value); }

    // The overlay's name (none without an overlay).
    std::string name() const override;

    std::string className() const override { return "MNTOverlayClip"; }
    std::vector<std::string> classHierarchy() const override {
        return { "MNTOverlayClip", "MNTVideoClip", "MNTAssetClip", "MNTClip", "MNTBaseObject", "NSObject" };
    }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder) override;

    // Static because the constructor needs the path before the base class exists. Empty when the
    // identifier or file name is refused.
    static std::string contentMediaPath(const MNTOverlay& overlay);

private:
    MNTLocked<std::shared_ptr<MNTOverlay>> m_overlay;
    MNTAtomic<double> m_strength { 0 };
};
