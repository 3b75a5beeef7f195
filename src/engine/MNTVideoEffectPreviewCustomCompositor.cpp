/*
 * Draws a preview frame of the store's current effect, scaled into the preview area. The source
 * frame comes from track 1; for blend mode 5 a mask frame from track 2 blends it with a
 * checkerboard, and otherwise the picture is rendered alone. Effect and area are read for each
 * request, so a change shows on the next frame. Each request is finished once, with a frame, as
 * cancelled or with an error.
 */
#include "engine/MNTVideoEffectPreviewCustomCompositor.hpp"

#include <algorithm>

#include "engine/CIImageExtensions.hpp"
#include "engine/MNTImageFiltersHandler.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTVideoEffect.hpp"
#include "model/MNTVideoProjectHandler.hpp"

using foundation::AffineTransform;
using foundation::Size;
using imaging::ImagePtr;

MNTVideoEffectPreviewCustomCompositor::MNTVideoEffectPreviewCustomCompositor() : m_imagingContext(mntcompositing::sharedRenderContext()) {}

av::PixelBufferAttributes MNTVideoEffectPreviewCustomCompositor::sourcePixelBufferAttributes() {
    return mntcompositing::workingFormatAttributes();
}

av::PixelBufferAttributes MNTVideoEffectPreviewCustomCompositor::requiredPixelBufferAttributesForRenderContext() {
    return mntcompositing::workingFormatAttributes();
}

void MNTVideoEffectPreviewCustomCompositor::renderContextChanged(const av::RenderContextPtr&) {}

ImagePtr MNTVideoEffectPreviewCustomCompositor::checkerboardBackgroundCIImage() {
    // call_once builds the image on first use and makes other threads wait for it, so later
    // requests share one image.
    std::call_once(m_checkerboardOnce, [this] { m_checkerboard = CIImageExtensions::createCheckerBoardImageWithSize({ 1280, 720 }, { 50, 50 }); });
    return m_checkerboard;
}

AffineTransform MNTVideoEffectPreviewCustomCompositor::previewTransform(const Size& source, const Size& area, int32_t contentMode) {
    double w = source.width, h = source.height, Wa = area.width, Ha = area.height;
    // The negated tests catch NaN as well as zero and negative sizes, none of which can be divided
    // by below.
    if (!(w > 0) || !(h > 0))
        return AffineTransform::identity();
    // Unless replaced below, each axis has its own scale and the picture fills the area: 100x100
    // in 400x200 gives 4 and 2.
    double sx = Wa / w, sy = Ha / h;
    if (contentMode == 2) {
        if (w == h) {
            sx = sy = Ha / h;
        } else if (w > h) {
            if (w > Wa || h > Ha) {
                double s = 1;
                if (w > Wa)
                    s = Wa / w;
                if (h > Ha)
                    s = Ha / h;
                sx = sy = s;
            } else {
                // A picture that already fits is scaled up to fit the area.
                sx = sy = std::min(Wa / w, Ha / h);
            }
        }
    }
    // In mode 2, a 400x200 picture in an 800x600 area is scaled by min(2, 3) = 2 to 800x400 and
    // moved by (0, 100). The offsets are worked out from the scaled size, so the translation has
    // to follow the scale.
    double nw = w * sx, nh = h * sy;
    return AffineTransform::makeScale(sx, sy).concat(AffineTransform::makeTranslation((Wa - nw) / 2, (Ha - nh) / 2));
}

void MNTVideoEffectPreviewCustomCompositor::startVideoCompositionRequest(const av::CompositionRequestPtr& request) {
    if (request->isCancelled()) {
        request->finishCancelledRequest();
        return;
    }
    auto& store = MNTVideoProjectHandler::sharedManager();
    auto effect = store.getVideoEffect();
    Size area = store.getPreviewAreaSize();
    av::PixelBufferPtr source = request->sourceFrameByTrackID(1);
    if (!source) {
        request->finishCancelledRequest();
        return;
    }
    ImagePtr image = imaging::Image::withPixelBuffer(source);
    // With no effect set, mode 0 stretches the picture over the area.
    AffineTransform transform = previewTransform(image->extent().size, area, effect ? effect->contentMode() : 0);
    ImagePtr checkerboard = checkerboardBackgroundCIImage();
    ImagePtr result = image->transformed(transform);
    if (effect && effect->blendMode() == 5) {
        if (av::PixelBufferPtr maskFrame = request->sourceFrameByTrackID(2)) {
            // The mask gets the picture's transform so that the two stay aligned.
            ImagePtr mask = imaging::Image::withPixelBuffer(maskFrame)->transformed(transform);
            result = MNTImageFiltersHandler::sharedManager().alphaMaskBlendImage(result, checkerboard, mask);
        }
    }
    av::PixelBufferPtr output = request->renderContext() ? request->renderContext()->newPixelBuffer() : nullptr;
    if (!output || output->byteSize() == 0) {
        request->finishWithError(MNTConstants::createErrorWithText("No final buffer found"));
        return;
    }
    auto status = m_imagingContext->render(result, *output);
    if (!status.ok()) {
        request->finishWithError(status.error());
        return;
    }
    request->finishWithComposedVideoFrame(std::move(output));
}
