/*
 * Keeps the transition, its length and its placement in thread-aware holders, and overrides the
 * base duration so that callers holding an MNTAssetClip get this clip's length. The archive
 * methods save and restore the same fields.
 */
#pragma once
// A transition between two neighbouring main-track clips; it has no media and its own length.
#include <memory>

#include "model/MNTAssetClip.hpp"
#include "model/MNTTransition.hpp"

class MNTTransitionClip : public MNTAssetClip {
public:
    MNTTransitionClip() = default;
    // For a clip about to be decoded: initWithCoder fills the fields afterwards.
    explicit MNTTransitionClip(MNTDecoding tag) : MNTAssetClip(tag) {}

    int32_t type() const override { return MNTClipTypeTransition; }

    bool placedBetweenTwoVideoClips() const { return m_placedBetweenTwoVideoClips.get(); }
    void setPlacedBetweenTwoVideoClips(bool value) { m_placedBetweenTwoVideoClips.set(value); }
    int32_t videoCompositionTrackID() const { return m_videoCompositionTrackID.get(); }
    void setVideoCompositionTrackID(int32_t value) { m_videoCompositionTrackID.set(value); }
    std::shared_ptr<MNTTransition> transition() const { return m_transition.get(); }
    void setTransition(std::shared_ptr<MNTTransition> value) { m_transition.set(std::move(value)); }

    // The transition's own length; trim range and speed play no part.
    foundation::Time duration() const override { return m_ownDuration.get(); }
    // Writes only the clip's own length; the value kept by the base class is left as it was.
    void setDuration(const foundation::Time& value) override { m_ownDuration.set(value); }

    std::string description() const override;

    std::string className() const override { return "MNTTransitionClip"; }
    std::vector<std::string> classHierarchy() const override {
        // Runs from the class itself up to the root, so a change of base class has to be made here
        // too.
        return { "MNTTransitionClip", "MNTAssetClip", "MNTClip", "MNTBaseObject", "NSObject" };
    }
    void encodeWithCoder(foundation::KeyedArchiver& coder) const override;
    void initWithCoder(foundation::KeyedUnarchiver& coder) override;

private:
    MNTAtomic<bool> m_placedBetweenTwoVideoClips { false };
    MNTAtomic<int32_t> m_videoCompositionTrackID { 0 };
    // Null until setTransition or decoding supplies one, so readers have to check. Each holder
    // guards its own value alone: two getters called in a row may fall on either side of an edit.
    MNTLocked<std::shared_ptr<MNTTransition>> m_transition;
    MNTLocked<foundation::Time> m_ownDuration;
};
