#pragma once
// The compositor of the video-effect browser's preview: the store's current effect from track 1,
// stretched (or fitted, content mode 2) into the store's preview-area size; an alpha-blend effect
// is drawn through its mask (track 2) over a grey checkerboard.
#include <memory>
#include <mutex>

#include "av/VideoComposition.hpp"
#include "engine/MNTCompositorRendering.hpp"
#include "foundation/Geometry.hpp"
#include "model/MNTBaseObject.hpp"

// The one instruction of the effect browser's preview composition; it carries nothing of its own
// (its user sets the time range and the layer instructions).
class MNTVideoEffectPreviewCompositionInstruction : public av::VideoCompositionInstruction {
public:
    static std::shared_ptr<MNTVideoEffectPreviewCompositionInstruction> make() {
        return std::shared_ptr<MNTVideoEffectPreviewCompositionInstruction>(new MNTVideoEffectPreviewCompositionInstruction());
    }

private:
    MNTVideoEffectPreviewCompositionInstruction() = default;
};

class MNTVideoEffectPreviewCustomCompositor : public MNTBaseObject, public av::CustomVideoCompositor {
public:
    MNTVideoEffectPreviewCustomCompositor();

    av::PixelBufferAttributes sourcePixelBufferAttributes() override;
    av::PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() override;
    void renderContextChanged(const av::RenderContextPtr& newContext) override;
    void startVideoCompositionRequest(const av::CompositionRequestPtr& request) override;

    // The transform that puts a w x h picture into the area: the stretch, or for content mode 2
    // the uniform fit; then centred.
    static foundation::AffineTransform previewTransform(const foundation::Size& source, const foundation::Size& area, int32_t contentMode);

    // Made on the first request, then kept.
    imaging::ImagePtr checkerboardBackgroundCIImage();

private:
    imaging::ContextPtr m_imagingContext;
    std::once_flag m_checkerboardOnce;
    imaging::ImagePtr m_checkerboard;
};
