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

bool sameTextRequest(const MNTTextRenderRequest& a, const MNTTextRenderRequest& b) {
    return a.text == b.text && a.fontName == b.fontName && a.fontSize == b.fontSize && a.textColor == b.textColor &&
           a.textAlignment == b.textAlignment && a.elementScale == b.elementScale && a.multiplier == b.multiplier &&
           a.hasShadow == b.hasShadow && a.screenScale == b.screenScale;
}

std::optional<imaging::FilterValue> filterValue(const MNTFilterValue& v) {
    if (auto i = std::get_if<int64_t>(&v))
        return static_cast<double>(*i);
    if (auto d = std::get_if<double>(&v))
        return *d;
    if (auto c = std::get_if<foundation::Color>(&v))
        return *c;
    return std::nullopt;
}

// The size an effect frame is sampled at: the effect's own shape at the output's height (or width).
Size effectIntermediateSize(const Size& R, const Size& resolution, const av::PixelBuffer& frame) {
    double w = resolution.width, h = resolution.height;
    if (!(w > 0) || !(h > 0)) {
        w = frame.width();
        h = frame.height();
    }
    if (R.width >= R.height || w > h)
        return { R.height * w / h, R.height };
    return { R.width, R.width * h / w };
}

ImagePtr placeEffectFrame(const av::PixelBufferPtr& frame, const MNTVideoClip& E, const Size& R, const Size& V) {
    ImagePtr image = CIImageExtensions::imageWithCVPixelBuffer(frame, effectIntermediateSize(R, E.resolution(), *frame));
    Point p = E.cropPosition();
    Size s = E.cropSize();
    Point center { p.x + s.width / 2, V.height - p.y - s.height / 2 };
    return CIImageExtensions::renderImageForFinalResolutionAtCenter(image, R, V, AffineTransform::identity(), center, s, E.rotationAngle(),
                                                                    E.sx(), E.sy(), 1);
}

ImagePtr transitionImage(const std::string& name, const ImagePtr& source, const ImagePtr& target, const Size& R, double p) {
    auto& f = filters();
    Point center { R.width / 2, R.height / 2 };
    if (name == "Dissolve")
        return f.dissolveTransitionWithImage(source, target, p);
    if (name == "Swipe")
        return f.swipeTransitionWithImage(source, target, 0, R, p);
    if (name == "Bars")
        return f.barsSwipeTransitionWithImage(source, target, 0, 0, 0, p);
    if (name == "Flash")
        return f.flashTransitionWithImage(source, target, center, Size {}, Color::black(), p);
    if (name == "Ripple")
        return f.rippleTransitionWithImage(source, target, center, p);
    if (name == "Pixellate")
        return f.pixellateTransitionImage(source, target, center, p);
    if (name == "Blur")
        return f.blurTransitionImage(source, target, p);
    if (name == "Zoom")
        return f.zoomBlurTransitionWithImage(source, target, center, p);
    if (name == "Fade")
        return f.colorFadeTransitionWithImage(source, target, Color::black(), p);
    return nullptr;
}

ImagePtr applyOverlay(const MNTOverlayClip& overlayClip, const av::PixelBufferPtr& frame, const Size& R, ImagePtr F) {
    auto& f = filters();
    double strength = overlayClip.strength();
    auto overlay = overlayClip.overlay();
    int32_t code = overlay ? overlay->blendMode() : 0;
    ImagePtr O = f.applyOpacity(strength, CIImageExtensions::imageWithCVPixelBuffer(frame, R));
    switch (code) {
    case 1: return f.screenBlendImage(O, F);
    case 2: return f.overlayBlendImage(O, F);
    case 4: return f.multiplyBlendImage(O, F);
    case 6: return f.applyDisplacementDistortionToImage(F, O, 1300);
    case 7: return f.exclusionBlendImage(O, F);
    case 8: return f.lightenBlendImage(O, F);
    case 9: return f.blurImage(F, strength * 10);
    case 10: return f.bloomImage(F, 10, strength);
    case 11: return f.applyVignetteToImage(F, 10, strength);
    case 12: {
        const Rect e = F->extent();
        return f.gradientBlendImage(F, Point { e.width() / 2, 0 }, Point { e.width() / 2, e.height() },
                                    Color::clear(), foundation::colorFromHexString("23b6e0").value_or(Color { 0.137, 0.714, 0.878, 1 }), strength);
    }
    default: return F;
    }
}

}  // namespace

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

void MNTVideoProjectCustomCompositor::renderContextChanged(const av::RenderContextPtr&) {}

av::LayerInstructionPtr MNTVideoProjectCustomCompositor::layerInstructionByTrackID(int32_t trackID, const av::InstructionPtr& instruction) {
    return mntcompositing::layerInstructionByTrackID(trackID, instruction);
}

double MNTVideoProjectCustomCompositor::easingValueWithTime(double p, double start, double end, bool animateIn) {
    return ::easingValueWithTime(p, start, end, animateIn);
}

std::shared_ptr<MNTVideoProject> MNTVideoProjectCustomCompositor::videoProject() const {
    std::lock_guard lock(m_mutex);
    return m_videoProject;
}

void MNTVideoProjectCustomCompositor::setVideoProject(std::shared_ptr<MNTVideoProject> project) {
    std::lock_guard lock(m_mutex);
    m_videoProject = std::move(project);
}

std::shared_ptr<MNTVideoProject> MNTVideoProjectCustomCompositor::currentProject() {
    std::lock_guard lock(m_mutex);
    if (!m_videoProject)
        m_videoProject = MNTVideoProjectHandler::sharedManager().getVideoProject();
    return m_videoProject;
}

MNTVideoProjectCustomCompositor::Frame MNTVideoProjectCustomCompositor::frameGeometry(const MNTVideoProject& project, const Time& t) const {
    Frame frame;
    frame.t = t;
    frame.R = project.renderResolution();
    frame.V = project.videoPlayerSize();
    frame.k = CIImageExtensions::resolutionFactor(frame.R, frame.V);
    return frame;
}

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
    if (result.cancelled) {
        request->finishCancelledRequest();
        return;
    }
    if (!result.image) {
        request->finishWithError();
        return;
    }
    av::PixelBufferPtr output = request->renderContext() ? request->renderContext()->newPixelBuffer() : nullptr;
    if (!output || output->byteSize() == 0) {
        request->finishWithError(MNTConstants::createErrorWithText("No final buffer found"));
        return;
    }
    auto status = m_imagingContext->render(result.image, *output);
    if (!status.ok()) {
        request->finishWithError(status.error());
        return;
    }
    request->finishWithComposedVideoFrame(std::move(output));
}

MNTVideoProjectCustomCompositor::FrameResult MNTVideoProjectCustomCompositor::composeFrame(
    const av::AsynchronousVideoCompositionRequest& request, const std::shared_ptr<MNTVideoProject>& project) {
    FrameResult result;
    const Frame frame = frameGeometry(*project, request.compositionTime());
    const Time& t = frame.t;
    const Size& R = frame.R;
    const Size& V = frame.V;
    const auto& instruction = request.videoCompositionInstruction();

    // Active clips from the track table, in stored order.
    std::vector<std::shared_ptr<MNTVideoClip>> mainClips;
    std::vector<std::shared_ptr<MNTVideoClip>> effectClips;
    std::vector<ImagePtr> canvases;
    auto transitionClip = project->getTransitionClipAtTime(t);
    std::vector<MNTTrackTable::Row> rows = m_db ? m_db->rowsAtTime(t.seconds()) : std::vector<MNTTrackTable::Row> {};
    for (auto& row : rows) {
        auto clip = project->getVideoClipWithClipID(row.clipID);
        if (!clip)
            continue;
        if (clip->type() == MNTClipTypeVideo) {
            av::PixelBufferPtr source = request.sourceFrameByTrackID(clip->videoCompositionTrackID());
            if (!source) {
                // The table's ranges include their end: at a cut the clip that just ended matches
                // too but shows nothing any more, and the next one is drawn alone.
                if (t < clip->startTime() || t >= clip->endTime())
                    continue;
                result.cancelled = true;
                return result;
            }
            AffineTransform transform = mntcompositing::startTransformAtTime(clip->videoCompositionTrackID(), instruction, t);
            ImagePtr M = mntcompositing::clipPicture(*clip, source, transform, R, V, false);
            ImagePtr background = mntcompositing::canvasBackground(*clip, M, R, m_backgrounds);
            canvases.push_back(filters().placeCIImage(M, background));
            mainClips.push_back(clip);
        } else if (clip->type() == MNTClipTypeVideoEffect) {
            effectClips.push_back(clip);
        }
    }

    // The frame image: one canvas (faded from black at the ends of the main track) or a transition.
    ImagePtr F;
    if (canvases.size() == 1) {
        F = canvases[0];
        if (transitionClip) {
            double duration = transitionClip->duration().seconds();
            auto list = project->videoAndTransitionClips();
            bool last = !list.empty() && list.back().get() == static_cast<MNTClip*>(transitionClip.get());
            const auto& clip = mainClips[0];
            double p = last ? (clip->endTime() - t).seconds() : (t - clip->startTime()).seconds();
            // A transition of no length shows the picture as it is.
            if (duration > 0)
                F = filters().colorFadeTransitionWithImage(F, nullptr, Color::black(), p / duration);
        }
    } else if (canvases.size() >= 2) {
        const auto& A = mainClips[mainClips.size() - 2];
        const auto& B = mainClips.back();
        double d = (A->endTime() - B->startTime()).seconds();
        double p = d > 0 ? (t - B->startTime()).seconds() / d : 0;
        auto transition = transitionClip ? transitionClip->transition() : nullptr;
        if (transition)
            F = transitionImage(transition->name(), canvases[0], canvases[1], R, p);
    }

    // Video effects, in table order.
    for (auto& E : effectClips) {
        av::PixelBufferPtr source = request.sourceFrameByTrackID(E->videoCompositionTrackID());
        if (!source)
            continue;
        ImagePtr effect = placeEffectFrame(source, *E, R, V);
        if (double ev = E->exposure(); ev != 0)
            effect = filters().applyExposure(ev, effect);
        if (!F || !effect)
            continue;
        auto effectClip = std::dynamic_pointer_cast<MNTVideoEffectClip>(E);
        auto videoEffect = effectClip ? effectClip->videoEffect() : nullptr;
        int32_t blendMode = videoEffect ? videoEffect->blendMode() : 0;
        switch (blendMode) {
        case MNTVideoEffectBlendModeScreen: F = filters().screenBlendImage(effect, F); break;
        case MNTVideoEffectBlendModeMultiply: F = filters().multiplyBlendImage(effect, F); break;
        case MNTVideoEffectBlendModeOverlay: F = filters().overlayBlendImage(effect, F); break;
        case MNTVideoEffectBlendModeAlphaBlend: {
            av::PixelBufferPtr maskFrame = request.sourceFrameByTrackID(E->maskVideoCompositionTrackID());
            if (!maskFrame)
                break;  // without its mask the effect layer is left out
            ImagePtr mask = placeEffectFrame(maskFrame, *E, R, V);
            F = filters().alphaMaskBlendImage(effect, F, mask);
            break;
        }
        default: break;  // none and chroma key: not drawn
        }
    }

    // Project filter at its strength.
    if (auto filterClip = project->videoFilterClip(); filterClip && F) {
        if (auto videoFilter = filterClip->videoFilter()) {
            imaging::Filter filter(videoFilter->filterName());
            filter.setValue(imaging::kInputImageKey, F);
            for (auto& [key, value] : videoFilter->properties())
                if (auto v = filterValue(value))
                    filter.setValue(key, *v);
            if (ImagePtr filtered = filter.outputImage())
                F = filters().placeCIImage(filters().applyOpacity(filterClip->strength(), filtered), F);
        }
    }

    // Overlay.
    if (auto overlayClip = project->overlayClip(); overlayClip && overlayClip->videoCompositionTrackID() != 0 && F) {
        if (av::PixelBufferPtr source = request.sourceFrameByTrackID(overlayClip->videoCompositionTrackID()))
            F = applyOverlay(*overlayClip, source, R, F);
    }

    // Elements, drawn into the frames only when exporting.
    if (F && project->renderMode() == MNTRenderModeExport)
        F = drawElements(frame, *project, F);

    result.image = F;
    return result;
}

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

ImagePtr MNTVideoProjectCustomCompositor::centerTransform(const Frame& frame, const ImagePtr& image, const Point& position, double angle) const {
    ImagePtr rotated = image->transformed(AffineTransform::makeRotation(-angle * kPi / 180));
    const Rect e = rotated->extent();
    if (e.isNull() || e.isInfinite())
        return rotated;
    double dx = e.origin.x < 0 ? -e.origin.x : 0;
    double dy = e.origin.y < 0 ? -e.origin.y : 0;
    return rotated->translated(dx + position.x * frame.k - e.width() / 2, dy + frame.R.height - position.y * frame.k - e.height() / 2);
}

ImagePtr MNTVideoProjectCustomCompositor::animation(const Frame& frame, const ImagePtr& image, const MNTElementClip& clip, bool animateIn) const {
    double p;
    int32_t code;
    if (animateIn) {
        double duration = clip.animateInDuration().seconds();
        p = duration > 0 ? (frame.t - clip.startTime()).seconds() / duration : 1;
        code = clip.animateInType();
    } else {
        double duration = clip.animateOutDuration().seconds();
        p = duration > 0 ? (frame.t - clip.animateOutStartTime()).seconds() / duration : 0;
        code = clip.animateOutType();
    }
    return placeElement(frame, image, clip, MNTElementAnimationEffect(code, p, animateIn, clip.opacity(), frame.R));
}

ImagePtr MNTVideoProjectCustomCompositor::placeElement(const Frame& frame, const ImagePtr& image, const MNTElementClip& clip,
                                                       const MNTElementAnimation& a) const {
    ImagePtr picture = a.scale != 1 ? image->transformed(AffineTransform::makeScale(a.scale, a.scale)) : image;
    ImagePtr element = centerTransform(frame, picture, clip.position(), clip.rotationAngle());
    // The animation's offset is y down; output pixels are y up.
    if (a.offset.x != 0 || a.offset.y != 0)
        element = element->translated(a.offset.x, -a.offset.y);
    if (a.alpha < 1)
        element = filters().applyOpacity(a.alpha, element);
    return element;
}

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
    std::lock_guard lock(m_elementMutex);
    auto& entry = m_elementPictures[clip.clipID()];
    if (entry.image && !entry.source && sameTextRequest(entry.text, rq))
        return entry.image;
    MNTTextRendering rendering = MNTTextRenderer::render(rq);
    entry = {};
    entry.text = rq;
    entry.image = rendering.image ? NRVImageRendering::filterImageFromImage(rendering.image) : nullptr;
    return entry.image;
}

ImagePtr MNTVideoProjectCustomCompositor::imagePicture(MNTImageClip& clip, double multiplier) {
    draw::ImagePtr source = clip.image();
    Size size = clip.size();
    if (!source)
        return nullptr;
    std::lock_guard lock(m_elementMutex);
    auto& entry = m_elementPictures[clip.clipID()];
    if (entry.image && entry.source == source && entry.size == size && entry.multiplier == multiplier)
        return entry.image;
    entry = {};
    entry.source = source;
    entry.size = size;
    entry.multiplier = multiplier;
    draw::ImagePtr picture = NRVImageRendering::nrv_fixOrientation(source);
    if (!picture)
        return nullptr;
    double f = MNTImageClip::renderScaleFactor(size, picture->size(), multiplier);
    double w = std::ceil(picture->pixelWidth() * f - 1e-9), h = std::ceil(picture->pixelHeight() * f - 1e-9);
    auto ctx = draw::BitmapContext::create(static_cast<int>(std::min(w, 1e9)), static_cast<int>(std::min(h, 1e9)));
    if (!ctx)
        return nullptr;
    ctx->drawImage(*picture, Rect::make(0, 0, picture->pixelWidth() * f, picture->pixelHeight() * f));
    entry.image = NRVImageRendering::filterImageFromImage(ctx->makeImage());
    return entry.image;
}

ImagePtr MNTVideoProjectCustomCompositor::drawElements(const Frame& frame, const MNTVideoProject& project, ImagePtr F) {
    const Time& t = frame.t;
    auto place = [&](const MNTElementClip& clip, const ImagePtr& picture) {
        if (!picture)
            return;
        ImagePtr element = placeElement(frame, picture, clip, MNTElementAnimationAtTime(clip, t, frame.R));
        F = filters().placeCIImage(element, F);
    };
    for (auto& clip : project.imageClips()) {
        if (clip && clip->startTime() <= t && t < clip->endTime())
            place(*clip, imagePicture(*clip, frame.k));
    }
    for (auto& clip : project.textClips()) {
        if (clip && clip->startTime() <= t && t <= clip->endTime())
            place(*clip, textPicture(*clip, frame.k / draw::mainScreenScale()));
    }
    return F;
}

void MNTInstallCompositors() {
    MNTCompositionBuilder::setProjectCompositorFactory([] { return std::make_shared<MNTVideoProjectCustomCompositor>(); });
    MNTCompositionBuilder::setClipCompositorFactory([] { return std::make_shared<MNTVideoClipCustomCompositor>(); });
}
