#pragma once
// The preview of one main-track clip by itself: its whole source movie at its speed, handed to
// the single-clip compositor, with its volume. Makes the clip and its project the store's current
// clip and project, where that compositor reads them.
#include <memory>

#include "av/AudioMix.hpp"
#include "av/Composition.hpp"
#include "av/VideoComposition.hpp"
#include "foundation/Geometry.hpp"
#include "model/MNTBaseObject.hpp"

class MNTVideoClip;
class MNTVideoProject;

class MNTVideoClipComposition : public MNTBaseObject {
public:
    static std::shared_ptr<MNTVideoClipComposition> initWithVideoClip(const std::shared_ptr<MNTVideoClip>& clip, const std::shared_ptr<MNTVideoProject>& project);

    av::MutableCompositionPtr composition() const { return m_composition; }
    std::shared_ptr<av::VideoComposition> videoComposition() const { return m_videoComposition; }
    std::shared_ptr<av::AudioMix> audioMix() const { return m_audioMix; }  // none for a silent source
    foundation::AffineTransform videoTrackTransform() const { return m_videoTrackTransform; }

private:
    MNTVideoClipComposition() = default;
    av::MutableCompositionPtr m_composition;
    std::shared_ptr<av::VideoComposition> m_videoComposition;
    std::shared_ptr<av::AudioMix> m_audioMix;
    foundation::AffineTransform m_videoTrackTransform;
};
