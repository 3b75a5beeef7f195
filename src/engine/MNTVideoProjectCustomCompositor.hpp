#pragma once
// The compositor of a project's video composition: draws every output frame for the preview and
// for export. For each request it asks the track table which clips show at the frame time, draws
// each main-track clip on its canvas, blends a transition, lays the video effects, the project
// filter and the overlay over the result and, when exporting, the text and image elements.
//
// Threads: requests may run on several threads at once. The compositor reads the project and its
// clips through their thread-safe getters and never writes to them; its own caches (colour
// canvases, element pictures) are guarded by locks.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "av/VideoComposition.hpp"
#include "engine/MNTCompositorRendering.hpp"
#include "engine/MNTTrackTable.hpp"
#include "foundation/Geometry.hpp"
#include "foundation/Time.hpp"
#include "imaging/Image.hpp"
#include "model/MNTBaseObject.hpp"
#include "model/MNTTextRenderer.hpp"

class MNTVideoProject;
class MNTElementClip;
class MNTTextClip;
class MNTImageClip;
struct MNTElementAnimation;

class MNTVideoProjectCustomCompositor : public MNTBaseObject, public av::CustomVideoCompositor {
public:
    // Opens the track table "tmp.db" of the app's temporary folder.
    MNTVideoProjectCustomCompositor();
    ~MNTVideoProjectCustomCompositor() override;

    av::PixelBufferAttributes sourcePixelBufferAttributes() override;
    av::PixelBufferAttributes requiredPixelBufferAttributesForRenderContext() override;
    void renderContextChanged(const av::RenderContextPtr& newContext) override;
    void startVideoCompositionRequest(const av::CompositionRequestPtr& request) override;

    static av::LayerInstructionPtr layerInstructionByTrackID(int32_t trackID, const av::InstructionPtr& instruction);
    static double easingValueWithTime(double p, double start, double end, bool animateIn);

    // Element placement (y up, output pixels): the picture rotated by angle degrees clockwise and
    // centred on the point given in preview units, y down.
    imaging::ImagePtr centerTransformImage(const imaging::ImagePtr& image, const foundation::Point& initialPosition, double rotationAngle) const;
    // The element's picture placed and animated for time t (in or out).
    imaging::ImagePtr createAnimationImageFromImage(const imaging::ImagePtr& image, const foundation::Time& t, const MNTElementClip& clip,
                                                    bool animateIn) const;

    // The project drawn: the store's current one at the first request, then kept.
    std::shared_ptr<MNTVideoProject> videoProject() const;
    void setVideoProject(std::shared_ptr<MNTVideoProject> project);

    // The finished frame image at t of the project (none when the frame has nothing to show), or
    // the outcome "cancelled" when a main-track source frame is missing. For the request path
    // and for tests.
    struct FrameResult {
        imaging::ImagePtr image;
        bool cancelled { false };
    };
    FrameResult composeFrame(const av::AsynchronousVideoCompositionRequest& request, const std::shared_ptr<MNTVideoProject>& project);

private:
    // The geometry of one request.
    struct Frame {
        foundation::Time time;
        foundation::Size renderSize;  // R, output pixels
        foundation::Size playerSize;  // V, the preview's size the clips are placed in
        double resolutionFactor { 1 };  // k, output pixels per preview unit
    };
    Frame frameGeometry(const MNTVideoProject& project, const foundation::Time& t) const;

    // The clips the track table shows at the frame time, in stored order, with each main-track
    // clip drawn on its canvas; `missingSource` when a showing main-track clip has no frame.
    struct ActiveClips {
        std::vector<std::shared_ptr<MNTVideoClip>> mainClips;
        std::vector<imaging::ImagePtr> canvases;
        std::vector<std::shared_ptr<MNTVideoClip>> effectClips;
        bool missingSource { false };
    };
    ActiveClips activeClips(const av::AsynchronousVideoCompositionRequest& request, const MNTVideoProject& project, const Frame& frame);
    // One canvas (faded from black at the ends of the main track) or the transition between two.
    imaging::ImagePtr frameImage(const ActiveClips& active, const MNTVideoProject& project, const Frame& frame);
    imaging::ImagePtr applyVideoEffects(const av::AsynchronousVideoCompositionRequest& request, const ActiveClips& active, const Frame& frame,
                                        imaging::ImagePtr image);
    imaging::ImagePtr applyProjectFilter(const MNTVideoProject& project, imaging::ImagePtr image);
    imaging::ImagePtr applyProjectOverlay(const av::AsynchronousVideoCompositionRequest& request, const MNTVideoProject& project,
                                          const Frame& frame, imaging::ImagePtr image);
    imaging::ImagePtr centerTransform(const Frame& frame, const imaging::ImagePtr& image, const foundation::Point& position, double angle) const;
    imaging::ImagePtr animation(const Frame& frame, const imaging::ImagePtr& image, const MNTElementClip& clip, bool animateIn) const;
    imaging::ImagePtr placeElement(const Frame& frame, const imaging::ImagePtr& image, const MNTElementClip& clip,
                                   const MNTElementAnimation& animation) const;
    imaging::ImagePtr drawElements(const Frame& frame, const MNTVideoProject& project, imaging::ImagePtr image);
    imaging::ImagePtr textPicture(MNTTextClip& clip, double multiplier);
    imaging::ImagePtr imagePicture(MNTImageClip& clip, double multiplier);
    std::shared_ptr<MNTVideoProject> currentProject();

    std::unique_ptr<MNTTrackTable::Reader> m_db;
    imaging::ContextPtr m_imagingContext;
    mutable std::mutex m_mutex;
    std::shared_ptr<MNTVideoProject> m_videoProject;
    mntcompositing::BackgroundCanvasCache m_backgrounds;
    // Element pictures by clip, with everything the picture depends on.
    struct ElementPicture {
        MNTTextRenderRequest text;
        std::shared_ptr<const void> source;
        foundation::Size size;
        double multiplier { 0 };
        imaging::ImagePtr image;
    };
    std::mutex m_elementMutex;
    std::map<std::string, ElementPicture> m_elementPictures;
};

// Names the project and single-clip compositors in the compositions the builder makes.
void MNTInstallCompositors();
