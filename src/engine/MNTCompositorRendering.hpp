#pragma once
// What the three custom compositors share: the rendering objects, the canvas of one main-track
// clip (placement, colour adjustments, orientation, background) and the per-clip caches of the
// render side. Render threads never change the model: the cached colour canvases live here,
// keyed by what they depend on, instead of in the clips.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "av/VideoComposition.hpp"
#include "foundation/Color.hpp"
#include "foundation/Geometry.hpp"
#include "imaging/Context.hpp"
#include "imaging/Image.hpp"

#include "model/MNTVideoClip.hpp"

namespace mntcompositing {

// The one working format of every source and output buffer.
inline constexpr av::PixelFormat kWorkingFormat = av::PixelFormat::YUV420BiPlanarVideoRange;

av::PixelBufferAttributes workingFormatAttributes();

// The context every compositor renders with (all cores, tiled), shared by the process.
const imaging::ContextPtr& sharedRenderContext();
// The context of a project exporting: each frame on the thread that asks for it. An export keeps
// several frames with the compositor at once, so they fill the cores without one frame being cut
// across all of them, which costs about twice the CPU in hand-overs and cache traffic.
const imaging::ContextPtr& exportRenderContext();

// The first layer instruction of the instruction for the track, or null.
av::LayerInstructionPtr layerInstructionByTrackID(int32_t trackID, const av::InstructionPtr& instruction);
// The start transform at t of the track's layer instruction; the identity without one.
foundation::AffineTransform startTransformAtTime(int32_t trackID, const av::InstructionPtr& instruction, const foundation::Time& t);

// Colour canvases of size R, one per clip, rebuilt when the colour or the size changes.
class BackgroundCanvasCache {
public:
    imaging::ImagePtr colorCanvas(const std::string& clipID, const std::optional<foundation::Color>& color, const foundation::Size& renderSize);

private:
    struct Entry {
        std::optional<foundation::Color> color;
        foundation::Size size;
        imaging::ImagePtr image;
    };
    std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
};

// What the functions below read of a clip: one consistent snapshot per frame
// (MNTVideoClip::renderParameters), taken once by the compositor.
using ClipParameters = MNTVideoClip::RenderParameters;

// The five colour adjustments in their order, each only when off its neutral value.
imaging::ImagePtr applyColorAdjustments(const ClipParameters& clip, imaging::ImagePtr image);

// The background of a clip picture M for the clip's background effect code: the cached colour
// canvas for code 1, otherwise a filtered copy of M scaled to cover R with a 10 % margin.
imaging::ImagePtr canvasBackground(const std::string& clipID, const ClipParameters& clip, const imaging::ImagePtr& picture, const foundation::Size& renderSize,
                                   BackgroundCanvasCache& cache);

// The clip picture of a main-track clip placed on the output canvas in canvas orientation (y up),
// before its background. flipByOwnHeight: the single-clip preview turns the picture by its own
// extent height instead of k x the crop height.
imaging::ImagePtr clipPicture(const ClipParameters& clip, const av::PixelBufferPtr& frame, const foundation::AffineTransform& transform,
                              const foundation::Size& renderSize, const foundation::Size& playerSize, bool flipByOwnHeight);

}  // namespace mntcompositing
