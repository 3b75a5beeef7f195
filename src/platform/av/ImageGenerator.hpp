#pragma once
// Image generator: the picture of an asset (a movie file or a composition) at a time, as a BGRA
// pixel buffer (premultiplied, cairo's byte order on little-endian machines).
#include <functional>
#include <mutex>
#include <memory>

#include "av/VideoComposition.hpp"

namespace av {

enum class ImageGeneratorResult { Succeeded, Failed, Cancelled };

class CompositionFrameSource;

// Pictures of one generator share one decoder, so that thumbnails at rising times decode forward.
class ImageGenerator : public std::enable_shared_from_this<ImageGenerator> {
public:
    static std::shared_ptr<ImageGenerator> make(const AssetPtr& asset);

    // Rotate the picture by the video track's preferred transform (off by default).
    void setAppliesPreferredTrackTransform(bool v) { m_appliesTransform = v; }
    bool appliesPreferredTrackTransform() const { return m_appliesTransform; }
    // The picture is scaled down (keeping its shape) to fit this size; zero = no limit.
    void setMaximumSize(Size s) { m_maximumSize = s; }
    Size maximumSize() const { return m_maximumSize; }
    // How far the picture's time may be from the requested one. Default: positive infinity on both
    // sides (the nearest key frame at or before the time may be taken); zero = the exact frame.
    void setRequestedTimeToleranceBefore(Time t) { m_toleranceBefore = t; }
    void setRequestedTimeToleranceAfter(Time t) { m_toleranceAfter = t; }
    // Renders compositions through this video composition (default: the asset's own properties).
    void setVideoComposition(VideoCompositionPtr vc) { m_videoComposition = std::move(vc); }

    // Synchronous. actualTime receives the picture's time.
    foundation::Result<PixelBufferPtr> copyImage(const Time& requestedTime, Time* actualTime = nullptr);
    // On a background thread, one call per time, in order.
    using Handler = std::function<void(Time requested, PixelBufferPtr image, Time actual, ImageGeneratorResult, std::optional<Error>)>;
    void generateImagesAsynchronously(std::vector<Time> times, Handler handler);
    void cancelAllImageGeneration();

    ~ImageGenerator();

private:
    ImageGenerator() = default;
    foundation::Result<PixelBufferPtr> copyImageLocked(const Time& requestedTime, Time* actualTime);
    std::mutex m_lock;
    std::unique_ptr<CompositionFrameSource> m_source;
    struct SourceKey {
        bool appliesTransform;
        Size maximumSize;
        VideoComposition* videoComposition;
        bool operator==(const SourceKey&) const = default;
    } m_sourceKey {};
    AssetPtr m_asset;
    bool m_appliesTransform { false };
    Size m_maximumSize;
    Time m_toleranceBefore { Time::positiveInfinity() };
    Time m_toleranceAfter { Time::positiveInfinity() };
    VideoCompositionPtr m_videoComposition;
    std::shared_ptr<std::atomic<bool>> m_cancel { std::make_shared<std::atomic<bool>>(false) };
};

using ImageGeneratorPtr = std::shared_ptr<ImageGenerator>;

}  // namespace av
