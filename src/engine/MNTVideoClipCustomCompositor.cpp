/*
 * Draws one frame of the clip held in the store: the source frame of track 1 becomes a picture
 * shaped by the clip's render parameters, is laid over a canvas background if there is one, and is
 * rendered into a buffer from the request's context. Each request is finished once, with a frame,
 * as cancelled or with an error. The pixel format and the drawing steps come from the
 * mntcompositing helpers.
 */
#include "engine/MNTVideoClipCustomCompositor.hpp"

#include "engine/MNTImageFiltersHandler.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"

MNTVideoClipCustomCompositor::MNTVideoClipCustomCompositor() : m_imagingContext(mntcompositing::sharedRenderContext()) {}

av::PixelBufferAttributes MNTVideoClipCustomCompositor::sourcePixelBufferAttributes() {
    return mntcompositing::workingFormatAttributes();
}

av::PixelBufferAttributes MNTVideoClipCustomCompositor::requiredPixelBufferAttributesForRenderContext() {
    return mntcompositing::workingFormatAttributes();
}

// Nothing is kept from the context, since each request supplies the one its buffer comes from.
void MNTVideoClipCustomCompositor::renderContextChanged(const av::RenderContextPtr&) {}

av::LayerInstructionPtr MNTVideoClipCustomCompositor::layerInstructionByTrackID(int32_t trackID, const av::InstructionPtr& instruction) {
    return mntcompositing::layerInstructionByTrackID(trackID, instruction);
}

std::shared_ptr<MNTVideoProject> MNTVideoClipCustomCompositor::videoProject() const {
    std::lock_guard lock(m_mutex);
    return m_videoProject;
}

void MNTVideoClipCustomCompositor::setVideoProject(std::shared_ptr<MNTVideoProject> project) {
    std::lock_guard lock(m_mutex);
    m_videoProject = std::move(project);
}

void MNTVideoClipCustomCompositor::startVideoCompositionRequest(const av::CompositionRequestPtr& request) {
    if (request->isCancelled()) {
        request->finishCancelledRequest();
        return;
    }
    std::shared_ptr<MNTVideoProject> project;
    {
        std::lock_guard lock(m_mutex);
        // The project is taken from the store once and kept until setVideoProject replaces it. The
        // clip is read again for each request, so a newly chosen clip shows on the next frame.
        if (!m_videoProject)
            m_videoProject = MNTVideoProjectHandler::sharedManager().getVideoProject();
        // The copy keeps the project alive for this frame and lets the lock go before the
        // rendering.
        project = m_videoProject;
    }
    auto clip = MNTVideoProjectHandler::sharedManager().getVideoClip();
    if (!project || !clip) {
        request->finishWithError(MNTConstants::createErrorWithText("No video clip found"));
        return;
    }
    av::PixelBufferPtr source = request->sourceFrameByTrackID(1);
    if (!source) {
        // As the project compositor does for a missing main-track frame.
        request->finishCancelledRequest();
        return;
    }
    const foundation::Size R = project->renderResolution();
    const foundation::Size V = project->videoPlayerSize();
    const auto& t = request->compositionTime();
    auto transform = mntcompositing::startTransformAtTime(1, request->videoCompositionInstruction(), t);
    // Read once, so that the picture and the background of a frame come from the same values.
    const auto parameters = clip->renderParameters();
    imaging::ImagePtr picture = mntcompositing::clipPicture(parameters, source, transform, R, V, true);
    imaging::ImagePtr background = mntcompositing::canvasBackground(clip->clipID(), parameters, picture, R, m_backgrounds);
    if (background)
        picture = MNTImageFiltersHandler::sharedManager().placeCIImage(picture, background);

    // A missing context, a missing buffer and an empty buffer all end in the same error.
    av::PixelBufferPtr output = request->renderContext() ? request->renderContext()->newPixelBuffer() : nullptr;
    if (!output || output->byteSize() == 0) {
        request->finishWithError(MNTConstants::createErrorWithText("No final buffer found"));
        return;
    }
    auto status = m_imagingContext->render(picture, *output);
    if (!status.ok()) {
        request->finishWithError(status.error());
        return;
    }
    request->finishWithComposedVideoFrame(std::move(output));
}
