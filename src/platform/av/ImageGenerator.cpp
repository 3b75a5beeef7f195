/*
 * Turns a requested time into one BGRA picture by way of a CompositionFrameSource that is kept
 * between calls. A request is checked, moved inside the duration, decoded by the source, composed,
 * and converted if its format or size still differs. Without a caller's video composition, one is
 * built here that draws the first video track turned and scaled to the output size. The
 * asynchronous path runs the same synchronous call once per time, so both share the lock and the
 * kept source.
 */
#include "av/ImageGenerator.hpp"

#include <cmath>

#include "av/FrameSource.hpp"
#include "foundation/Dispatch.hpp"

namespace av {

using foundation::compare;

// The constructor is private, hence the plain new. The result must be owned by a shared_ptr
// because generateImagesAsynchronously calls shared_from_this.
std::shared_ptr<ImageGenerator> ImageGenerator::make(const AssetPtr& asset) {
    auto g = std::shared_ptr<ImageGenerator>(new ImageGenerator());
    g->m_asset = asset;
    return g;
}

namespace {
// Shrinks by the tighter of the two ratios and never enlarges; a zero limit leaves that side free.
// For 1920x1080 in 640x640, k is min(1/3, 0.593), giving 640x360. The small addition keeps a
// product that lands just under a whole number from losing a pixel, and each side stays at least
// 1.
Size fitInside(Size s, Size max) {
    double k = 1;
    if (max.width > 0 && s.width > max.width)
        k = std::min(k, max.width / s.width);
    if (max.height > 0 && s.height > max.height)
        k = std::min(k, max.height / s.height);
    return { std::max(1.0, std::floor(s.width * k + 1e-6)), std::max(1.0, std::floor(s.height * k + 1e-6)) };
}
}  // namespace

// Defined here because the header only forward-declares CompositionFrameSource, and unique_ptr
// needs the complete type to delete it.
ImageGenerator::~ImageGenerator() = default;

// The lock is held through decoding and composing, since sourceFrames allows one caller at a time.
foundation::Result<PixelBufferPtr> ImageGenerator::copyImage(const Time& requested, Time* actualTime) {
    std::lock_guard lock(m_lock);
    return copyImageLocked(requested, actualTime);
}

// Expects m_lock to be held by the caller.
foundation::Result<PixelBufferPtr> ImageGenerator::copyImageLocked(const Time& requested, Time* actualTime) {
    if (!m_asset)
        return makeAVError(kAVErrorInvalidParameter, "No asset");
    if (!requested.isNumeric() || compare(requested, Time::zero()) < 0)
        return makeAVError(kAVErrorInvalidParameter, "The requested time is invalid");
    auto comp = compositionForAsset(m_asset);
    auto video = comp->firstTrackWithMediaType(MediaType::Video);
    if (!video)
        return makeAVError(kAVErrorNoVideoTrack, "The asset has no video track");
    Time duration = comp->duration();
    Time t = requested;
    // The very end (or later) shows the last frame.
    if (compare(t, duration) >= 0) {
        // A 10 s asset asked for 12 s is read at 9.999 s; one no longer than a tick is read at
        // zero.
        Time tick = Time::make(1, 1000);
        t = compare(duration, tick) > 0 ? duration - tick : Time::zero();
    }
    VideoCompositionPtr vc = m_videoComposition;
    PixelBufferPtr image;
    // These settings are baked into the source when it is made, so a change in one of them
    // discards it along with its open decoder.
    SourceKey key { m_appliesTransform, m_maximumSize, m_videoComposition.get() };
    if (m_source && !(key == m_sourceKey))
        m_source.reset();
    // With a kept source vc may stay null, as it is read only when a new source is made.
    if (!vc && !m_source) {
        Size natural = video->naturalSize();
        AffineTransform transform = m_appliesTransform ? video->preferredTransform() : AffineTransform::identity();
        foundation::Rect shown = foundation::applyTransform(foundation::Rect::make(0, 0, natural.width, natural.height), transform);
        Size display = { std::round(shown.width()), std::round(shown.height()) };
        Size out = fitInside(display, m_maximumSize);
        // Non-square pixels: the decoded frame is first stretched to the natural (display) size.
        auto sourceTrack = m_asset->firstTrackWithMediaType(MediaType::Video);
        // For example, 1440x1080 stored pixels with a natural size of 1920x1080 are widened by
        // 4/3.
        Size pixels = sourceTrack ? sourceTrack->pixelSize() : natural;
        AffineTransform stretch = pixels.width > 0 && pixels.height > 0
                                      ? AffineTransform::makeScale(natural.width / pixels.width, natural.height / pixels.height)
                                      : AffineTransform::identity();
        // Put the turned picture at the origin, then scale it into the output.
        AffineTransform place = stretch.concat(transform).concat(AffineTransform::makeTranslation(-shown.minX(), -shown.minY()))
                                    .concat(AffineTransform::makeScale(out.width / display.width, out.height / display.height));
        vc = VideoComposition::make();
        vc->setRenderSize(out);
        auto instruction = VideoCompositionInstruction::make();
        // Open-ended, so one instruction covers whatever time is asked of the kept source.
        instruction->setTimeRange(TimeRange::make(Time::zero(), Time::positiveInfinity()));
        std::vector<LayerInstructionPtr> layers;
        for (auto& track : comp->tracksWithMediaType(MediaType::Video)) {
            if (track != video)
                continue;
            auto l = VideoCompositionLayerInstruction::make(track->trackID());
            l->setTransform(place, Time::zero());
            layers.push_back(l);
        }
        instruction->setLayerInstructions(layers);
        instruction->setRequiredSourceTrackIDs({ video->trackID() });
        vc->setInstructions({ instruction });
    }
    if (!m_source) {
        CompositionFrameSource::Options opts;
        opts.outputFormat = PixelFormat::BGRA32;
        m_source = MNT_TRY(CompositionFrameSource::make(comp, vc, opts));
        m_sourceKey = key;
    }
    auto& source = m_source;
    auto set = MNT_TRY(source->sourceFrames(t));
    // An entry may hold a null frame, so a non-empty list does not yet mean there is a picture.
    auto anyFrame = [](const auto& frames) {
        for (auto& [id, f] : frames)
            if (f)
                return true;
        return false;
    };
    bool any = anyFrame(set.frames);
    // Before the first frame (a movie whose first edit is empty): the first frame, when the
    // tolerance after the requested time reaches it.
    if (!any) {
        auto assetVideo = m_asset->firstTrackWithMediaType(MediaType::Video);
        Time firstFrame = assetVideo ? assetVideo->timeRange().start : Time::zero();
        if (auto track = std::dynamic_pointer_cast<CompositionTrack>(video)) {
            for (auto& segment : track->segments()) {
                if (!segment.empty) {
                    firstFrame = foundation::maximum(firstFrame, segment.target.start);
                    break;
                }
            }
        }
        // If the first edit is empty for 2 s, a request at 0.5 s is 1.5 s early: the default
        // infinite tolerance moves it to 2 s, while a zero tolerance leaves it to fail below. A
        // gap later in the timeline is not bridged.
        if (compare(t, firstFrame) < 0 && compare(firstFrame - t, m_toleranceAfter) <= 0) {
            t = firstFrame;
            set = MNT_TRY(source->sourceFrames(t));
            any = anyFrame(set.frames);
        }
    }
    // Taken before the set is moved into composeAndWait.
    Time frameTime = set.frameTimes.empty() ? Time::invalid() : set.frameTimes.front();
    if (!any)
        return makeAVError(kAVErrorDecodeFailed, "There is no picture at this time");
    image = MNT_TRY(source->composeAndWait(std::move(set)));
    // A caller's video composition sets its own render size, so the limit is applied again here.
    Size out = fitInside({ static_cast<double>(image->width()), static_cast<double>(image->height()) }, m_maximumSize);
    if (image->format() != PixelFormat::BGRA32 || out.width != image->width() || out.height != image->height()) {
        image = convertedPixelBuffer(*image, PixelFormat::BGRA32, static_cast<int>(out.width), static_cast<int>(out.height));
        if (!image)
            return makeAVError(kAVErrorDecodeFailed, "The picture could not be converted");
    }
    // For a file the frame's own timestamp is reported. In a composition that would be a time
    // within the source clip, so the timeline time is given instead.
    if (actualTime)
        *actualTime = frameTime.isNumeric() && std::dynamic_pointer_cast<URLAsset>(m_asset) ? frameTime : t;
    return image;
}

void ImageGenerator::generateImagesAsynchronously(std::vector<Time> times, Handler handler) {
    // Keeps the generator alive until the queued block has finished.
    auto self = shared_from_this();
    auto cancel = m_cancel;
    // Cleared before queueing, so a cancel that arrives before the block starts still takes
    // effect.
    cancel->store(false);
    foundation::dispatch::globalQueue()->async([self, cancel, times = std::move(times), handler = std::move(handler)] {
        for (auto& t : times) {
            // Checked between pictures: one already under way is finished, and each remaining time
            // still gets its handler call, marked Cancelled.
            if (cancel->load()) {
                handler(t, nullptr, Time::invalid(), ImageGeneratorResult::Cancelled, makeAVError(kAVErrorOperationCancelled, "Cancelled"));
                continue;
            }
            Time actual;
            auto img = self->copyImage(t, &actual);
            if (img)
                handler(t, img.value(), actual, ImageGeneratorResult::Succeeded, std::nullopt);
            else
                handler(t, nullptr, Time::invalid(), ImageGeneratorResult::Failed, img.error());
        }
    });
}

// Takes no lock, so it returns without waiting for a picture being decoded.
void ImageGenerator::cancelAllImageGeneration() { m_cancel->store(true); }

}  // namespace av
