/*
 * Draws each output frame of a project on request. The track table names the clips at the frame's
 * time; their pictures are placed on canvases, joined by a transition if two overlap, and then
 * passed through effects, the project filter, the overlay and, when exporting, the images and
 * texts. Every step takes the previous image and returns a new one, and a null image at the end
 * becomes a failed request. The project and the cached element pictures are shared between
 * requests and have a lock each.
 */
#include "engine/MNTVideoProjectCustomCompositor.hpp"

#include <cmath>

#include "draw/Context.hpp"
#include "draw/Screen.hpp"
#include "engine/CIImageExtensions.hpp"
#include "engine/MNTCompositionBuilder.hpp"
#include "engine/MNTEasing.hpp"
#include "engine/MNTElementAnimation.hpp"
#include "engine/MNTImageFiltersHandler.hpp"
#include "engine/MNTVideoClipCustomCompositor.hpp"
#include "foundation/Format.hpp"
#include "foundation/Log.hpp"
#include "imaging/Filter.hpp"
#include "model/MNTConstants.hpp"
#include "model/MNTImageClip.hpp"
#include "model/MNTOverlayClip.hpp"
#include "model/MNTTextClip.hpp"
#include "model/MNTTransitionClip.hpp"
#include "model/MNTVideoEffectClip.hpp"
#include "model/MNTVideoFilterClip.hpp"
#include "model/MNTVideoProject.hpp"
#include "model/MNTVideoProjectHandler.hpp"
#include "model/NRVImageRendering.hpp"

using foundation::AffineTransform;
using foundation::Point;
using foundation::Rect;
using foundation::Size;
using foundation::Time;
using foundation::Color;
using imaging::ImagePtr;

namespace {

constexpr double kPi = 3.14159265358979323846;

MNTImageFiltersHandler& filters() { return MNTImageFiltersHandler::sharedManager(); }

// Decides whether a cached text picture can be used again. A new request field that changes the
// drawing has to be compared here as well, or old pictures would stay on screen.
bool sameTextRequest(const MNTTextRenderRequest& a, const MNTTextRenderRequest& b) {
    return a.text == b.text && a.fontName == b.fontName && a.fontSize == b.fontSize && a.textColor == b.textColor &&
           a.textAlignment == b.textAlignment && a.elementScale == b.elementScale && a.multiplier == b.multiplier &&
           a.hasShadow == b.hasShadow && a.screenScale == b.screenScale;
}

// The size an effect frame is sampled at: the effect's own shape at the output's height (or width).
Size effectIntermediateSize(const Size& renderSize, const Size& resolution, const av::PixelBuffer& frame) {
    // Without a usable resolution on the clip, the frame's own pixel size gives the shape.
    double w = resolution.width, h = resolution.height;
    if (!(w > 0) || !(h > 0)) {
        w = frame.width();
        h = frame.height();
    }
    // For a 1920 by 1080 output, an effect of 1000 by 500 is sampled at 2160 by 1080. A tall
    // output with a tall effect goes by width instead: 1080 by 1920 with 500 by 1000 also keeps
    // the shape, at 1080 by 2160.
    if (renderSize.width >= renderSize.height || w > h)
        return { renderSize.height * w / h, renderSize.height };
    return { renderSize.width, renderSize.width * h / w };
}

// Used for an effect frame and for its mask alike, so that both land on the same spot.
ImagePtr placeEffectFrame(const av::PixelBufferPtr& frame, const MNTVideoClip& effectClip, const Size& renderSize, const Size& playerSize) {
    ImagePtr image = CIImageExtensions::imageWithCVPixelBuffer(frame, effectIntermediateSize(renderSize, effectClip.resolution(), *frame));
    Point p = effectClip.cropPosition();
    Size s = effectClip.cropSize();
    // The crop rectangle is measured from the top of the player, the image from the bottom. In a
    // player 400 high, a crop at y = 50 with height 100 has its centre at 400 - 50 - 50 = 300.
    Point center { p.x + s.width / 2, playerSize.height - p.y - s.height / 2 };
    return CIImageExtensions::renderImageForFinalResolutionAtCenter(image, renderSize, playerSize, AffineTransform::identity(), center, s,
                                                                    effectClip.rotationAngle(), effectClip.sx(), effectClip.sy(), 1);
}

// The transition is chosen by its exact name, including case. An unknown name gives null, and the
// frame then fails instead of showing one of the two pictures.
ImagePtr transitionImage(const std::string& name, const ImagePtr& source, const ImagePtr& target, const Size& renderSize, double progress) {
    auto& f = filters();
    Point center { renderSize.width / 2, renderSize.height / 2 };
    if (name == "Dissolve")
        return f.dissolveTransitionWithImage(source, target, progress);
    if (name == "Swipe")
        return f.swipeTransitionWithImage(source, target, 0, renderSize, progress);
    if (name == "Bars")
        return f.barsSwipeTransitionWithImage(source, target, 0, 0, 0, progress);
    if (name == "Flash")
        return f.flashTransitionWithImage(source, target, center, Size {}, Color::black(), progress);
    if (name == "Ripple")
        return f.rippleTransitionWithImage(source, target, center, progress);
    if (name == "Pixellate")
        return f.pixellateTransitionImage(source, target, center, progress);
    if (name == "Blur")
        return f.blurTransitionImage(source, target, progress);
    if (name == "Zoom")
        return f.zoomBlurTransitionWithImage(source, target, center, progress);
    if (name == "Fade")
        return f.colorFadeTransitionWithImage(source, target, Color::black(), progress);
    return nullptr;
}

ImagePtr applyOverlay(const MNTOverlayClip& overlayClip, const av::PixelBufferPtr& frame, const Size& renderSize, ImagePtr image) {
    auto& f = filters();
    double strength = overlayClip.strength();
    auto overlay = overlayClip.overlay();
    // An overlay clip without an overlay gets code 0, which leaves the image unchanged, as does
    // any code not listed below.
    int32_t code = overlay ? overlay->blendMode() : 0;
    // The strength is applied as opacity before blending, so the blend modes below need no
    // strength of their own.
    ImagePtr overlayImage = f.applyOpacity(strength, CIImageExtensions::imageWithCVPixelBuffer(frame, renderSize));
    switch (code) {
    case 1: return f.screenBlendImage(overlayImage, image);
    case 2: return f.overlayBlendImage(overlayImage, image);
    case 4: return f.multiplyBlendImage(overlayImage, image);
    case 6: return f.applyDisplacementDistortionToImage(image, overlayImage, 1300);
    case 7: return f.exclusionBlendImage(overlayImage, image);
    case 8: return f.lightenBlendImage(overlayImage, image);
    // From here to the gradient the strength is given straight to the filter and the overlay's own
    // frame plays no part; a strength of 0.5 passes 5 here.
    case 9: return f.blurImage(image, strength * 10);
    case 10: return f.bloomImage(image, 10, strength);
    case 11: return f.applyVignetteToImage(image, 10, strength);
    case 12: {
        const Rect e = image->extent();
        // Runs along the vertical middle line over the image's full height. The fallback colour is
        // the same as the hex value: 0x23, 0xb6 and 0xe0 divided by 255 give 0.137, 0.714 and
        // 0.878.
        return f.gradientBlendImage(image, Point { e.width() / 2, 0 }, Point { e.width() / 2, e.height() },
                                    Color::clear(), foundation::colorFromHexString("23b6e0").value_or(Color { 0.137, 0.714, 0.878, 1 }), strength);
    }
    default: return image;
    }
}

}  // namespace

// If the track table can't be opened, the compositor still exists but finds no clips, so its
// requests end with an error. The log line is the only place where the cause appears.
MNTVideoProjectCustomCompositor::MNTVideoProjectCustomCompositor() : m_imagingContext(mntcompositing::sharedRenderContext()) {
    auto reader = MNTTrackTable::Reader::open(MNTCompositionBuilder::trackTablePath());
    if (reader.ok())
        m_db = std::move(reader.value());
    else
        foundation::logFormat("Error - %s", reader.error().description().c_str());
}

MNTVideoProjectCustomCompositor::~MNTVideoProjectCustomCompositor() = default;

av::PixelBufferAttributes MNTVideoProjectCustomCompositor::sourcePixelBufferAttributes() {
    return mntcompositing::workingFormatAttributes();
}

av::PixelBufferAttributes MNTVideoProjectCustomCompositor::requiredPixelBufferAttributesForRenderContext() {
    return mntcompositing::workingFormatAttributes();
}

// Nothing to keep: each request brings its render context along, and the output buffer is taken
// from there.
void MNTVideoProjectCustomCompositor::renderContextChanged(const av::RenderContextPtr&) {}

av::LayerInstructionPtr MNTVideoProjectCustomCompositor::layerInstructionByTrackID(int32_t trackID, const av::InstructionPtr& instruction) {
    return mntcompositing::layerInstructionByTrackID(trackID, instruction);
}

double MNTVideoProjectCustomCompositor::easingValueWithTime(double p, double start, double end, bool animateIn) {
    // The leading colons pick the free function; without them this method would call itself.
    return ::easingValueWithTime(p, start, end, animateIn);
}

// Hands out a shared pointer copied under the lock, so the project stays alive for the caller even
// if it is replaced meanwhile.
std::shared_ptr<MNTVideoProject> MNTVideoProjectCustomCompositor::videoProject() const {
    std::lock_guard lock(m_mutex);
    return m_videoProject;
}

void MNTVideoProjectCustomCompositor::setVideoProject(std::shared_ptr<MNTVideoProject> project) {
    std::lock_guard lock(m_mutex);
    m_videoProject = std::move(project);
}

// Takes the shared manager's project the first time one is needed and then keeps it until another
// is set. While there is none, each request asks again.
std::shared_ptr<MNTVideoProject> MNTVideoProjectCustomCompositor::currentProject() {
    std::lock_guard lock(m_mutex);
    if (!m_videoProject)
        m_videoProject = MNTVideoProjectHandler::sharedManager().getVideoProject();
    return m_videoProject;
}

// Collects the sizes once per frame, so that all steps of a frame work with the same numbers. The
// factor turns player coordinates into output pixels.
MNTVideoProjectCustomCompositor::Frame MNTVideoProjectCustomCompositor::frameGeometry(const MNTVideoProject& project, const Time& t) const {
    Frame frame;
    frame.time = t;
    frame.renderSize = project.renderResolution();
    frame.playerSize = project.videoPlayerSize();
    frame.resolutionFactor = CIImageExtensions::resolutionFactor(frame.renderSize, frame.playerSize);
    return frame;
}

// Every path ends the request exactly once, as cancelled, failed or finished, and returns right
// after doing so. A new early exit has to do the same, or the player or export would wait for this
// frame.
void MNTVideoProjectCustomCompositor::startVideoCompositionRequest(const av::CompositionRequestPtr& request) {
    if (request->isCancelled()) {
        request->finishCancelledRequest();
        return;
    }
    auto project = currentProject();
    if (!project) {
        request->finishWithError();
        return;
    }
    FrameResult result = composeFrame(*request, project);
    // Tested before the image, since a cancelled result has no image either and would otherwise be
    // reported as an error.
    if (result.cancelled) {
        request->finishCancelledRequest();
        return;
    }
    if (!result.image) {
        request->finishWithError();
        return;
    }
    // The request's own render context supplies the buffer, in the format and size the output
    // expects.
    av::PixelBufferPtr output = request->renderContext() ? request->renderContext()->newPixelBuffer() : nullptr;
    if (!output || output->byteSize() == 0) {
        request->finishWithError(MNTConstants::createErrorWithText("No final buffer found"));
        return;
    }
    // Exports are rendered with a context of their own, apart from the one used for the preview.
    const auto& context = project->renderMode() == MNTRenderModeExport ? mntcompositing::exportRenderContext() : m_imagingContext;
    auto status = context->render(result.image, *output);
    if (!status.ok()) {
        request->finishWithError(status.error());
        return;
    }
    request->finishWithComposedVideoFrame(std::move(output));
}

// Canvases and main clips are filled in step, so the same index means the same clip in both. Their
// order is the order of the table's rows, and the transition relies on the outgoing clip coming
// before the incoming one.
MNTVideoProjectCustomCompositor::ActiveClips MNTVideoProjectCustomCompositor::activeClips(const av::AsynchronousVideoCompositionRequest& request,
                                                                                          const MNTVideoProject& project, const Frame& frame) {
    ActiveClips active;
    const Time& time = frame.time;
    const auto& instruction = request.videoCompositionInstruction();
    std::vector<MNTTrackTable::Row> rows = m_db ? m_db->rowsAtTime(time.seconds()) : std::vector<MNTTrackTable::Row> {};
    for (auto& row : rows) {
        // The table is separate from the project, so a row can name a clip the project doesn't
        // have; it is skipped.
        auto clip = project.getVideoClipWithClipID(row.clipID);
        if (!clip)
            continue;
        // Effects are only collected here, as they are blended over the joined picture later.
        if (clip->type() == MNTClipTypeVideoEffect) {
            active.effectClips.push_back(clip);
            continue;
        }
        if (clip->type() != MNTClipTypeVideo)
            continue;
        av::PixelBufferPtr source = request.sourceFrameByTrackID(clip->videoCompositionTrackID());
        if (!source) {
            // The table's ranges include their end: at a cut the clip that just ended matches
            // too but shows nothing any more, and the next one is drawn alone.
            if (time < clip->startTime() || time >= clip->endTime())
                continue;
            // The clip should be visible but its frame has not arrived. Giving up the whole frame
            // avoids showing it with a clip missing.
            active.missingSource = true;
            return active;
        }
        AffineTransform transform = mntcompositing::startTransformAtTime(clip->videoCompositionTrackID(), instruction, time);
        const auto parameters = clip->renderParameters();
        ImagePtr picture = mntcompositing::clipPicture(parameters, source, transform, frame.renderSize, frame.playerSize, false);
        ImagePtr background = mntcompositing::canvasBackground(clip->clipID(), parameters, picture, frame.renderSize, m_backgrounds);
        active.canvases.push_back(filters().placeCIImage(picture, background));
        active.mainClips.push_back(clip);
    }
    return active;
}

// Reduces the canvases to one picture: a single one is returned as it is or faded, two are joined,
// and none gives null.
ImagePtr MNTVideoProjectCustomCompositor::frameImage(const ActiveClips& active, const MNTVideoProject& project, const Frame& frame) {
    const Time& time = frame.time;
    auto transitionClip = project.getTransitionClipAtTime(time);
    if (active.canvases.size() == 1) {
        ImagePtr image = active.canvases[0];
        if (!transitionClip)
            return image;
        // One canvas under a transition: faded from black at the ends of the main track.
        double duration = transitionClip->duration().seconds();
        auto list = project.videoAndTransitionClips();
        // Compared by identity: a transition at the very end of the list fades the picture out,
        // any other one fades it in.
        bool last = !list.empty() && list.back().get() == static_cast<MNTClip*>(transitionClip.get());
        const auto& clip = active.mainClips[0];
        // For the closing transition the time is counted back from the clip's end. With a clip
        // ending at 10 s and a transition of 2 s, the value at 9.5 s is 0.5 / 2 = 0.25, and it
        // falls to 0 at the end.
        double elapsed = last ? (clip->endTime() - time).seconds() : (time - clip->startTime()).seconds();
        // A transition of no length shows the picture as it is.
        if (duration > 0)
            image = filters().colorFadeTransitionWithImage(image, nullptr, Color::black(), elapsed / duration);
        return image;
    }
    if (active.canvases.size() < 2)
        return nullptr;
    // Two canvases: the transition from the outgoing clip (A) to the incoming one (B), at the
    // fraction p = (t - B.start) / (A.end - B.start) of their overlap.
    const auto& outgoing = active.mainClips[active.mainClips.size() - 2];
    const auto& incoming = active.mainClips.back();
    // With A ending at 12 s and B starting at 10 s, the overlap is 2 s, and at 10.5 s the progress
    // is 0.25. Clips that merely touch have no overlap and get 0 instead of a division by zero.
    double overlap = (outgoing->endTime() - incoming->startTime()).seconds();
    double progress = overlap > 0 ? (time - incoming->startTime()).seconds() / overlap : 0;
    auto transition = transitionClip ? transitionClip->transition() : nullptr;
    // Two pictures without a transition to join them give no frame at all.
    if (!transition)
        return nullptr;
    return transitionImage(transition->name(), active.canvases[0], active.canvases[1], frame.renderSize, progress);
}

ImagePtr MNTVideoProjectCustomCompositor::applyVideoEffects(const av::AsynchronousVideoCompositionRequest& request, const ActiveClips& active,
                                                            const Frame& frame, ImagePtr image) {
    // Each effect is blended onto the result of the one before, so the order of the clips matters.
    // An effect without a frame at this time is skipped and the rest go on.
    for (auto& effectVideo : active.effectClips) {
        av::PixelBufferPtr source = request.sourceFrameByTrackID(effectVideo->videoCompositionTrackID());
        if (!source)
            continue;
        ImagePtr effect = placeEffectFrame(source, *effectVideo, frame.renderSize, frame.playerSize);
        // An exposure of 0 changes nothing, so the filter is left out.
        if (double ev = effectVideo->exposure(); ev != 0)
            effect = filters().applyExposure(ev, effect);
        if (!image || !effect)
            continue;
        // The blend mode is known only to the effect clip type, hence the cast; without an effect
        // the mode is 0.
        auto effectClip = std::dynamic_pointer_cast<MNTVideoEffectClip>(effectVideo);
        auto videoEffect = effectClip ? effectClip->videoEffect() : nullptr;
        int32_t blendMode = videoEffect ? videoEffect->blendMode() : 0;
        switch (blendMode) {
        case MNTVideoEffectBlendModeScreen: image = filters().screenBlendImage(effect, image); break;
        case MNTVideoEffectBlendModeMultiply: image = filters().multiplyBlendImage(effect, image); break;
        case MNTVideoEffectBlendModeOverlay: image = filters().overlayBlendImage(effect, image); break;
        case MNTVideoEffectBlendModeAlphaBlend: {
            av::PixelBufferPtr maskFrame = request.sourceFrameByTrackID(effectVideo->maskVideoCompositionTrackID());
            if (!maskFrame)
                break;  // without its mask the effect layer is left out
            // Placed with the effect clip's own geometry, so the mask covers the effect exactly.
            ImagePtr mask = placeEffectFrame(maskFrame, *effectVideo, frame.renderSize, frame.playerSize);
            image = filters().alphaMaskBlendImage(effect, image, mask);
            break;
        }
        default: break;  // none and chroma key: not drawn
        }
    }
    return image;
}

ImagePtr MNTVideoProjectCustomCompositor::applyProjectFilter(const MNTVideoProject& project, ImagePtr image) {
    auto filterClip = project.videoFilterClip();
    auto videoFilter = filterClip ? filterClip->videoFilter() : nullptr;
    if (!videoFilter || !image)
        return image;
    ImagePtr filtered = filters().applyVideoFilter(*videoFilter, image);
    // A filter that can't be applied leaves the picture unfiltered rather than failing the frame.
    if (!filtered)
        return image;
    // The filtered picture over the unfiltered one at the clip's strength.
    return filters().placeCIImage(filters().applyOpacity(filterClip->strength(), filtered), image);
}

ImagePtr MNTVideoProjectCustomCompositor::applyProjectOverlay(const av::AsynchronousVideoCompositionRequest& request, const MNTVideoProject& project,
                                                              const Frame& frame, ImagePtr image) {
    auto overlayClip = project.overlayClip();
    // A track ID of 0 stands for an overlay that has no track in the composition, so there is no
    // frame to ask for.
    if (!overlayClip || overlayClip->videoCompositionTrackID() == 0 || !image)
        return image;
    av::PixelBufferPtr source = request.sourceFrameByTrackID(overlayClip->videoCompositionTrackID());
    return source ? applyOverlay(*overlayClip, source, frame.renderSize, image) : image;
}

// The order of the steps shows in the result: the project filter also changes the video effects
// below it, but not the overlay or the elements, which are added afterwards.
MNTVideoProjectCustomCompositor::FrameResult MNTVideoProjectCustomCompositor::composeFrame(
    const av::AsynchronousVideoCompositionRequest& request, const std::shared_ptr<MNTVideoProject>& project) {
    FrameResult result;
    const Frame frame = frameGeometry(*project, request.compositionTime());
    ActiveClips active = activeClips(request, *project, frame);
    // Reported as cancelled and not as an error, because a missing source frame says nothing
    // against the project itself.
    if (active.missingSource) {
        result.cancelled = true;
        return result;
    }
    ImagePtr image = frameImage(active, *project, frame);
    image = applyVideoEffects(request, active, frame, image);
    image = applyProjectFilter(*project, image);
    image = applyProjectOverlay(request, *project, frame, image);
    // Elements are drawn into the frames only when exporting; the preview shows them as views.
    if (image && project->renderMode() == MNTRenderModeExport)
        image = drawElements(frame, *project, image);
    result.image = image;
    return result;
}

// Works only with a project that has been set or already fetched; unlike a frame request it
// doesn't ask the manager. Without one the image comes back unchanged. The time is irrelevant for
// placing, so zero will do.
ImagePtr MNTVideoProjectCustomCompositor::centerTransformImage(const ImagePtr& image, const Point& position, double angle) const {
    auto project = videoProject();
    if (!project || !image)
        return image;
    return centerTransform(frameGeometry(*project, Time::zero()), image, position, angle);
}

ImagePtr MNTVideoProjectCustomCompositor::createAnimationImageFromImage(const ImagePtr& image, const Time& t, const MNTElementClip& clip,
                                                                        bool animateIn) const {
    auto project = videoProject();
    if (!project || !image)
        return image;
    return animation(frameGeometry(*project, t), image, clip, animateIn);
}

// Puts the rotated image's centre on the clip position. With k = 2, a render height of 1000 and
// position (100, 50), a 200 by 100 image turned by 90 degrees covers x 0 to 100 and y -200 to 0.
// It is moved by 150 and 1000, so its centre lands on (200, 900), which is 100 pixels below the
// top.
ImagePtr MNTVideoProjectCustomCompositor::centerTransform(const Frame& frame, const ImagePtr& image, const Point& position, double angle) const {
    // The angle is in degrees and clockwise on screen; with y pointing up that is a negative
    // rotation.
    ImagePtr rotated = image->transformed(AffineTransform::makeRotation(-angle * kPi / 180));
    const Rect e = rotated->extent();
    // Such an extent has no usable width or height to centre by.
    if (e.isNull() || e.isInfinite())
        return rotated;
    // Turning about the origin moves part of the image below zero. This shift brings the corner
    // back to the origin, which the centring below builds on.
    double dx = e.origin.x < 0 ? -e.origin.x : 0;
    double dy = e.origin.y < 0 ? -e.origin.y : 0;
    const double k = frame.resolutionFactor;
    return rotated->translated(dx + position.x * k - e.width() / 2, dy + frame.renderSize.height - position.y * k - e.height() / 2);
}

// The progress is the share of the animation that has passed: with a start at 4 s and a length of
// 2 s it is 0.5 at 5 s. It isn't limited to 0 and 1 here. An animation of no length counts as
// finished on the way in and as not yet begun on the way out.
ImagePtr MNTVideoProjectCustomCompositor::animation(const Frame& frame, const ImagePtr& image, const MNTElementClip& clip, bool animateIn) const {
    double progress;
    int32_t code;
    if (animateIn) {
        double duration = clip.animateInDuration().seconds();
        progress = duration > 0 ? (frame.time - clip.startTime()).seconds() / duration : 1;
        code = clip.animateInType();
    } else {
        double duration = clip.animateOutDuration().seconds();
        progress = duration > 0 ? (frame.time - clip.animateOutStartTime()).seconds() / duration : 0;
        code = clip.animateOutType();
    }
    return placeElement(frame, image, clip, MNTElementAnimationEffect(code, progress, animateIn, clip.opacity(), frame.renderSize));
}

ImagePtr MNTVideoProjectCustomCompositor::placeElement(const Frame& frame, const ImagePtr& image, const MNTElementClip& clip,
                                                       const MNTElementAnimation& a) const {
    // Scaled before it is placed, so that the centring measures the scaled size and the element
    // grows or shrinks around its own centre.
    ImagePtr picture = a.scale != 1 ? image->transformed(AffineTransform::makeScale(a.scale, a.scale)) : image;
    ImagePtr element = centerTransform(frame, picture, clip.position(), clip.rotationAngle());
    // The animation's offset is y down; output pixels are y up.
    if (a.offset.x != 0 || a.offset.y != 0)
        element = element->translated(a.offset.x, -a.offset.y);
    // At full opacity the filter is skipped.
    if (a.alpha < 1)
        element = filters().applyOpacity(a.alpha, element);
    return element;
}

// Keeps one drawn picture per clip and draws again only when something in the request has changed.
// A failed drawing isn't kept, so the next frame tries again.
ImagePtr MNTVideoProjectCustomCompositor::textPicture(MNTTextClip& clip, double multiplier) {
    MNTTextRenderRequest rq;
    rq.text = clip.text();
    rq.fontName = clip.fontName();
    rq.fontSize = clip.fontSize();
    rq.textColor = clip.textColor();
    rq.textAlignment = clip.textAlignment();
    rq.elementScale = clip.scale();
    rq.multiplier = multiplier;
    rq.hasShadow = clip.hasShadow();
    rq.screenScale = draw::mainScreenScale();
    // Held while drawing too, so two frames that need the same text don't both draw it, and the
    // entry can't change under either of them.
    std::lock_guard lock(m_elementMutex);
    auto& entry = m_elementPictures[clip.clipID()];
    // Texts and images share one table under the clip ID. An entry with a source was made for an
    // image and must not be taken for a text.
    if (entry.image && !entry.source && sameTextRequest(entry.text, rq))
        return entry.image;
    MNTTextRendering rendering = MNTTextRenderer::render(rq);
    entry = {};
    entry.text = rq;
    entry.image = rendering.image ? NRVImageRendering::filterImageFromImage(rendering.image) : nullptr;
    return entry.image;
}

// The cached picture is reused while the source object, the size and the multiplier stay the same.
// The source is compared as a pointer, so pixels changed inside the same object would go
// unnoticed.
ImagePtr MNTVideoProjectCustomCompositor::imagePicture(MNTImageClip& clip, double multiplier) {
    draw::ImagePtr source = clip.image();
    Size size = clip.size();
    if (!source)
        return nullptr;
    std::lock_guard lock(m_elementMutex);
    auto& entry = m_elementPictures[clip.clipID()];
    if (entry.image && entry.source == source && entry.size == size && entry.multiplier == multiplier)
        return entry.image;
    // The old entry is emptied first; if a step below fails, no outdated picture is left behind.
    entry = {};
    entry.source = source;
    entry.size = size;
    entry.multiplier = multiplier;
    // Turns the pixels upright first, since the scale factor and the bitmap size below are taken
    // from the turned picture.
    draw::ImagePtr picture = NRVImageRendering::nrv_fixOrientation(source);
    if (!picture)
        return nullptr;
    double f = MNTImageClip::renderScaleFactor(size, picture->size(), multiplier);
    // Rounds up so that no edge is cut off. The small allowance absorbs floating-point noise: 100
    // * 1.1 comes out slightly above 110 and would otherwise give 111 pixels.
    double w = std::ceil(picture->pixelWidth() * f - 1e-9), h = std::ceil(picture->pixelHeight() * f - 1e-9);
    // The limit keeps the conversion to int within range for absurdly large factors. If no bitmap
    // of that size can be made, the image is left out.
    auto ctx = draw::BitmapContext::create(static_cast<int>(std::min(w, 1e9)), static_cast<int>(std::min(h, 1e9)));
    if (!ctx)
        return nullptr;
    // Drawn at the unrounded size, so rounding the bitmap up doesn't stretch the picture.
    ctx->drawImage(*picture, Rect::make(0, 0, picture->pixelWidth() * f, picture->pixelHeight() * f));
    entry.image = NRVImageRendering::filterImageFromImage(ctx->makeImage());
    return entry.image;
}

// Images are drawn first and texts after them, so texts lie on top. Within each list a later clip
// covers an earlier one.
ImagePtr MNTVideoProjectCustomCompositor::drawElements(const Frame& frame, const MNTVideoProject& project, ImagePtr image) {
    const Time& time = frame.time;
    auto place = [&](const MNTElementClip& clip, const ImagePtr& picture) {
        if (!picture)
            return;
        ImagePtr element = placeElement(frame, picture, clip, MNTElementAnimationAtTime(clip, time, frame.renderSize));
        // Changes the image captured by reference, so each element goes onto the result of the
        // ones before.
        image = filters().placeCIImage(element, image);
    };
    for (auto& clip : project.imageClips()) {
        if (clip && clip->startTime() <= time && time < clip->endTime())
            place(*clip, imagePicture(*clip, frame.resolutionFactor));
    }
    // The text request carries the screen scale separately, so it is divided out of the multiplier
    // here: a factor of 3 on a screen of scale 2 passes 1.5.
    for (auto& clip : project.textClips()) {
        if (clip && clip->startTime() <= time && time <= clip->endTime())
            place(*clip, textPicture(*clip, frame.resolutionFactor / draw::mainScreenScale()));
    }
    return image;
}

// Has to run before a composition needs one of these compositors. Each call of a factory makes a
// new object, so the project pointer and the cached element pictures are not shared between two
// compositors.
void MNTInstallCompositors() {
    MNTCompositionBuilder::setProjectCompositorFactory([] { return std::make_shared<MNTVideoProjectCustomCompositor>(); });
    MNTCompositionBuilder::setClipCompositorFactory([] { return std::make_shared<MNTVideoClipCustomCompositor>(); });
}
