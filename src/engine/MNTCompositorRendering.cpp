/*
 * Works out the placed picture of a clip for one frame, and the background behind it. clipPicture
 * builds the picture from the frame; canvasBackground turns a finished picture into a backdrop, so
 * the picture has to be made first. Nothing here writes to a clip: the state kept between frames
 * is the two render contexts and the colour canvases, which the cache guards with its own mutex.
 */
#include "engine/MNTCompositorRendering.hpp"

#include <algorithm>

#include "engine/CIImageExtensions.hpp"
#include "engine/MNTImageFiltersHandler.hpp"

using foundation::AffineTransform;
using foundation::Point;
using foundation::Rect;
using foundation::Size;
using imaging::ImagePtr;

namespace mntcompositing {

av::PixelBufferAttributes workingFormatAttributes() {
    return { { kWorkingFormat } };
}

namespace {
// Wide tiles read each source row in longer runs (frames come from memory, not the cache). Both
// contexts cut frames alike, so an image renders to the same pixels in either.
constexpr int kTileWidth = 256;
constexpr int kTileHeight = 32;
}  // namespace

const imaging::ContextPtr& sharedRenderContext() {
    static const imaging::ContextPtr context = imaging::Context::create({ 0, kTileWidth, kTileHeight });
    return context;
}

const imaging::ContextPtr& exportRenderContext() {
    static const imaging::ContextPtr context = imaging::Context::create({ 1, kTileWidth, kTileHeight });
    return context;
}

av::LayerInstructionPtr layerInstructionByTrackID(int32_t trackID, const av::InstructionPtr& instruction) {
    if (!instruction)
        return nullptr;
    for (auto& layer : instruction->layerInstructions())
        if (layer && layer->trackID() == trackID)
            return layer;
    return nullptr;
}

AffineTransform startTransformAtTime(int32_t trackID, const av::InstructionPtr& instruction, const foundation::Time& t) {
    AffineTransform start = AffineTransform::identity();
    if (auto layer = layerInstructionByTrackID(trackID, instruction))
        layer->getTransformRamp(t, &start);
    return start;
}

ImagePtr BackgroundCanvasCache::colorCanvas(const std::string& clipID, const std::optional<foundation::Color>& color, const Size& size) {
    std::lock_guard lock(m_mutex);
    auto& entry = m_entries[clipID];
    // A new entry has no colour, just like a clip without one, so the image test is needed to get
    // the first canvas built.
    if (!entry.image || entry.color != color || entry.size != size) {
        // A clip without a colour gets a black canvas, but the entry stores the missing colour
        // itself, so that the next comparison matches.
        foundation::Color c = color.value_or(foundation::Color::black());
        entry = { color, size, CIImageExtensions::imageWithSize(size, c) };
    }
    return entry.image;
}

// Each filter works on the result of the one before, so the order affects the picture. Neutral is
// 1 for contrast and saturation and 0 for the other three.
ImagePtr applyColorAdjustments(const ClipParameters& clip, ImagePtr image) {
    auto& filters = MNTImageFiltersHandler::sharedManager();
    if (double v = clip.brightness; v != 0)
        image = filters.applyBrightness(v, image);
    if (double v = clip.contrast; v != 1)
        image = filters.applyContrast(v, image);
    if (double v = clip.saturation; v != 1)
        image = filters.applySaturation(v, image);
    if (double v = clip.exposure; v != 0)
        image = filters.applyExposure(v, image);
    if (double v = clip.vibrancy; v != 0)
        image = filters.applyVibrancy(v, image);
    return image;
}

ImagePtr canvasBackground(const std::string& clipID, const ClipParameters& clip, const ImagePtr& picture, const Size& R,
                          BackgroundCanvasCache& cache) {
    int32_t code = clip.backgroundEffect;
    if (code == 1)
        return cache.colorCanvas(clipID, clip.backgroundCanvasColor, R);
    auto& filters = MNTImageFiltersHandler::sharedManager();
    const Rect e = picture->extent();
    ImagePtr image = picture;
    switch (code) {
    case 2: image = filters.blurImage(image, 15); break;
    case 3: image = filters.pixellateImage(image, Point { e.width() / 2, e.height() / 2 }, 8); break;
    case 4: image = filters.bloomImage(image, 10, 1); break;
    case 5: image = filters.darkenImage(image, -2); break;
    case 6: image = filters.blackAndWhiteImage(image); break;
    case 7: image = filters.applyFilterWithName("CIColorInvert", image); break;
    // An unlisted code leaves the picture unfiltered, but it is still enlarged and centred as a
    // background.
    default: break;
    }
    // The scale is taken from the picture, not the filtered image, so a filter that changes the
    // extent does not change the zoom.
    const Rect me = picture->extent();
    // Without a finite, positive size there is nothing to divide by; the negated tests also catch
    // NaN.
    if (me.isNull() || me.isInfinite() || !(me.width() > 0) || !(me.height() > 0))
        return image;
    // The larger ratio covers both sides: a 960 x 1080 picture on a 1920 x 1080 canvas gives
    // max(2, 1) * 1.1 = 2.2, so 2112 x 2376.
    double s = std::max(R.width / me.width(), R.height / me.height()) * 1.1;
    image = image->transformed(AffineTransform::makeScale(s, s));
    const Rect se = image->extent();
    if (se.isNull() || se.isInfinite())
        return image;
    // Centres the image whatever its origin; at a width of 2112 on 1920 the left edge lands at
    // -96.
    return image->translated((R.width - se.width()) / 2 - se.origin.x, (R.height - se.height()) / 2 - se.origin.y);
}

ImagePtr clipPicture(const ClipParameters& clip, const av::PixelBufferPtr& frame, const AffineTransform& transform, const Size& R,
                     const Size& V, bool flipByOwnHeight) {
    ImagePtr image = imaging::Image::withPixelBuffer(frame);
    const Size cropSize = clip.cropSize;
    image = CIImageExtensions::renderImageForFinalResolutionAtPosition(image, R, V, transform, clip.cropPosition, cropSize,
                                                                       clip.rotationAngle, clip.sx, clip.sy, 1);
    image = applyColorAdjustments(clip, image);
    const Rect e = image->extent();
    if (e.isNull() || e.isInfinite())
        return image;
    // With a 1920 x 1080 canvas and a 960 x 540 player k is 2, so a crop height of 200 counts as
    // 400.
    double k = CIImageExtensions::resolutionFactor(R, V);
    double height = flipByOwnHeight ? e.height() : k * cropSize.height;
    // Turns the distance from the bottom into the same distance from the top, moving the picture
    // without mirroring it: on a canvas 1080 high, a picture 400 high at y 100 moves to 1080 - 100
    // - 400 = 580 and ends 100 below the top.
    return image->translated(0, R.height - 2 * e.origin.y - height);
}

}  // namespace mntcompositing
