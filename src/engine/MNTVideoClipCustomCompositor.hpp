#pragma once
// The compositor of the single-clip composition: draws the clip being edited (the store's
// current clip) on its canvas from track 1, exactly as the project compositor draws a clip, so
// the clip screens show crop, rotation, adjustments and background on the next frame.
#include <memory>
#include <mutex>

#include "av/VideoComposition.hpp"
#include "engine/MNTCompositorRendering.hpp"
#include "model/MNTBaseObject.hpp"

class MNTVideoProject;

class MNTVideoClipCustomCompositor : public MNTBaseObject, public av::CustomVideoCompositor {
public:
    MNTVideoClipCustomCompositor();

    av::PixelBufferAttributes sourcePixelBufferAttributes() override;
    av::PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() override;
    void renderContextChanged(const av::RenderContextPtr& newContext) override;
    void startVideoCompositionRequest(const av::CompositionRequestPtr& request) override;

    static av::LayerInstructionPtr layerInstructionByTrackID(int32_t trackID, const av::InstructionPtr& instruction);

    std::shared_ptr<MNTVideoProject> videoProject() const;
    void setVideoProject(std::shared_ptr<MNTVideoProject> project);

private:
    imaging::ContextPtr m_imagingContext;
    mutable std::mutex m_mutex;
    std::shared_ptr<MNTVideoProject> m_videoProject;
    mntcompositing::BackgroundCanvasCache m_backgrounds;
};
